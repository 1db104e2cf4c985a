// Visual styles: off by default as on a Windows without themes, and the
// classic look when the test control turns them on.
#include "gdi_support.h"

#include <win/uxtheme.h>

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Rows;

namespace {

class GdiThemeTest : public GdiTest {
 protected:
  // The switch outlives a test, so it is put back to off here; the test without a theme relies on
  // finding it off.
  void TearDown() override {
    winplat::test::SetThemeActive(false);
    GdiTest::TearDown();
  }
};

TEST_F(GdiThemeTest, WithoutAThemeCallersFallBackToTheClassicLook) {
  EXPECT_FALSE(IsThemeActive());
  EXPECT_FALSE(IsAppThemed());
  SetLastError(0);
  EXPECT_EQ(OpenThemeData(nullptr, u"Button"), nullptr);
  // The last error holds a whole HRESULT here, not a plain Win32 code.
  EXPECT_EQ(GetLastError(), 0x80070490u) << "E_PROP_ID_UNSUPPORTED";
  Dib dib(4, 4);
  RECT r{0, 0, 4, 4}, out{};
  EXPECT_EQ(DrawThemeBackground(nullptr, dib.dc(), BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_HANDLE);
  EXPECT_EQ(GetThemeBackgroundContentRect(nullptr, dib.dc(), BP_PUSHBUTTON, PBS_NORMAL, &r, &out), E_HANDLE);
  EXPECT_EQ(DrawThemeText(nullptr, dib.dc(), BP_PUSHBUTTON, PBS_NORMAL, u"x", 1, 0, 0, &r), E_HANDLE);
  EXPECT_EQ(DrawThemeEdge(nullptr, dib.dc(), BP_PUSHBUTTON, PBS_NORMAL, &r, EDGE_RAISED, BF_RECT, &out), E_HANDLE);
  EXPECT_EQ(CloseThemeData(nullptr), E_HANDLE);
}

TEST_F(GdiThemeTest, TheClassicStyleDrawsClassicButtonsAndTabs) {
  winplat::test::SetThemeActive(true);
  ASSERT_TRUE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(nullptr, u"Scrollbar"), nullptr) << "a class it does not know";
  // The list is tried from left to right: Scrollbar is unknown, as the check above shows, so the
  // handle is for Button.
  HTHEME button = OpenThemeData(nullptr, u"Scrollbar;Button");
  HTHEME tab = OpenThemeData(nullptr, u"tab");
  ASSERT_NE(button, nullptr) << "the first known class of the list";
  ASSERT_NE(tab, nullptr) << "class names are matched without regard to case";
  // Turns colours into letters so that a drawing can be compared as rows of text. Green is the
  // bitmap's starting colour, so a g marks a pixel left alone. The button's inner face comes out
  // as l, the same letter as its outer top and left edge.
  std::map<COLORREF, char> legend{{GetSysColor(COLOR_3DLIGHT), 'l'},
                                  {GetSysColor(COLOR_3DDKSHADOW), 'd'},
                                  {GetSysColor(COLOR_BTNHIGHLIGHT), 'h'},
                                  {GetSysColor(COLOR_BTNSHADOW), 's'},
                                  {RGB(0, 255, 0), 'g'}};
  struct Row {
    const char* name;
    HTHEME theme;
    int part, state;
    std::string expected;
  } rows[] = {
      {"a push button is raised", button, BP_PUSHBUTTON, PBS_NORMAL,
       Rows({"llllld", "lhhhsd", "lhllsd", "lhllsd", "lssssd", "dddddd"})},
      {"a pressed one is flat and sunken", button, BP_PUSHBUTTON, PBS_PRESSED,
       Rows({"ssssss", "slllls", "slllls", "slllls", "slllls", "ssssss"})},
      {"a tab body is button face", tab, TABP_BODY, 0,
       Rows({"llllll", "llllll", "llllll", "llllll", "llllll", "llllll"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(6, 6, 24, RGB(0, 255, 0));
    RECT r{0, 0, 6, 6};
    EXPECT_EQ(DrawThemeBackground(row.theme, dib.dc(), row.part, row.state, &r, nullptr), S_OK);
    EXPECT_EQ(dib.Map(legend), row.expected);
  }
  // The clip rectangle limits the drawing.
  Dib clipped(6, 6, 24, RGB(0, 255, 0));
  RECT all{0, 0, 6, 6}, half{0, 0, 3, 6};
  // The second rectangle ends at x = 3, so columns 0 to 2 are painted and columns 3 to 5 stay
  // green.
  DrawThemeBackground(tab, clipped.dc(), TABP_BODY, 0, &all, &half);
  EXPECT_EQ(clipped.Map(legend), Rows({"lllggg", "lllggg", "lllggg", "lllggg", "lllggg", "lllggg"}));
  RECT content{};
  EXPECT_EQ(GetThemeBackgroundContentRect(button, clipped.dc(), BP_PUSHBUTTON, PBS_NORMAL, &all, &content), S_OK);
  // The content lies three pixels in from each side: 0 + 3 and 6 - 3 meet at 3. That leaves an
  // empty rectangle, which EqualRect still compares by its coordinates.
  RECT inset{3, 3, 3, 3};
  EXPECT_TRUE(EqualRect(&content, &inset));
  RECT edge{0, 0, 6, 6};
  EXPECT_EQ(DrawThemeEdge(button, clipped.dc(), BP_PUSHBUTTON, PBS_NORMAL, &all, EDGE_SUNKEN, BF_RECT, &edge), S_OK);
  // The edge is two pixels thick, which turns 0 and 6 into 2 and 4. The result replaces what the
  // output rectangle held before the call.
  RECT inside{2, 2, 4, 4};
  EXPECT_TRUE(EqualRect(&edge, &inside)) << "the content rectangle lies inside the edge";
  EXPECT_EQ(CloseThemeData(button), S_OK);
  EXPECT_EQ(CloseThemeData(button), E_HANDLE) << "closed once";
  EXPECT_EQ(CloseThemeData(tab), S_OK);
}

TEST_F(GdiThemeTest, ThemedTextIsGreyWhenDisabled) {
  winplat::test::SetThemeActive(true);
  HTHEME button = OpenThemeData(nullptr, u"Button");
  Dib dib(60, 20);
  SelectObject(dib.dc(), GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 60, 20};
  ASSERT_EQ(DrawThemeText(button, dib.dc(), BP_PUSHBUTTON, PBS_DISABLED, u"OK", -1, DT_CENTER | DT_SINGLELINE, 0, &r),
            S_OK);
  // Both counts are of exact colours: the system's grey must appear and the DC's default black
  // must not, so the disabled state has to set the colour.
  EXPECT_GT(dib.Count(GetSysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_EQ(dib.Count(RGB(0, 0, 0)), 0);
  EXPECT_EQ(GetBkMode(dib.dc()), OPAQUE) << "the DC's modes are given back";
  CloseThemeData(button);
}

}  // namespace
