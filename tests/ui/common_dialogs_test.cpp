// The colour and font choosers, driven as a person drives them: what each
// returns in the caller's structure, the custom colours written back, the
// sizes refused, and the failures for structures that cannot be used.
#include "ui_support.h"

#include <win/commdlg.h>

#include <functional>

namespace {

using ui_test::SpyClass;
using ui_test::UiTest;

namespace ui = winplat::ui;

// The chooser's control, found when the step runs.
HWND Control(int id) { return GetDlgItem(GetActiveWindow(), id); }

// GetDlgItemInt gives 0 both for the number 0 and for text that is no number, and the null
// argument drops the flag that tells them apart. It reads the active window, so call it from a
// step, while the chooser is up.
int Value(int id) { return static_cast<int>(GetDlgItemInt(GetActiveWindow(), id, nullptr, FALSE)); }

// Replaces an edit's text by typing, as a person would.
void Retype(int id, const std::u16string& text) {
  // The click gives the edit the focus but may put the caret anywhere, so End comes first and the
  // backspaces then work from the end.
  ui::ClickControl(id);
  ui::PressKey(VK_END);
  // Four are enough for the fields used here, such as "255"; a longer text would keep its first
  // characters. Extra backspaces in an empty edit do nothing.
  for (int i = 0; i < 4; ++i) ui::PressKey(VK_BACK);
  ui::TypeText(text);
}

// The centre of a control, in the coordinates of its top-level window.
POINT CentreInWindow(HWND control) {
  RECT r, top;
  GetWindowRect(control, &r);
  // Both rectangles are in screen coordinates. Taking off the top-level window's corner, frame
  // included, gives the coordinates of a GetWindowDC device context, which is where the callers
  // read pixels.
  GetWindowRect(GetAncestor(control, GA_ROOT), &top);
  return POINT{(r.left + r.right) / 2 - top.left, (r.top + r.bottom) / 2 - top.top};
}

// Gives each test custom colours with known contents. The choosers are modal, so tests queue input
// and reading steps first and then call the chooser, which works through them in the order queued.
class CommonDialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (COLORREF& c : custom_) c = RGB(255, 255, 255);
    // One box differs from the white ones, so a test can tell that it picked this box and not a
    // neighbour.
    custom_[3] = RGB(9, 9, 9);
  }
  // The structure points at the fixture's own array, so what the chooser writes back lands in
  // custom_ and stays there for later calls in the same test.
  CHOOSECOLORW Colour(DWORD flags, COLORREF start) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = start;
    cc.lpCustColors = custom_;
    cc.Flags = flags;
    return cc;
  }
  // ChooseColorW requires room for exactly 16 colours.
  COLORREF custom_[16];
};

TEST_F(CommonDialogs, TheColourChooserGivesTheColourMade) {
  // CC_RGBINIT makes the chooser start from rgbResult; CC_FULLOPEN shows the number fields from
  // the start, so that steps can type into them and read them.
  const DWORD kFull = CC_RGBINIT | CC_FULLOPEN;
  COLORREF seen = CLR_INVALID;  // a colour read off the screen by a step
  struct Row {
    const char* what;
    DWORD flags;
    COLORREF start;
    std::function<void()> input;
    BOOL result;
    // A function rather than a value, because the colour of the basic box is known only after the
    // dialog has run.
    std::function<COLORREF()> colour;
    // Hue, saturation and luminosity use a scale of 240. For RGB(10, 20, 30) the luminosity is (30
    // + 10) * 240 / 510, about 19, the saturation 20 * 240 / 40 = 120, and the hue 160 + 20 - 40 =
    // 140. A grey has no hue of its own and shows 160. An empty list skips the check.
    std::vector<int> values;  // hue, sat, lum, red, green, blue before OK or Cancel
  } rows[] = {
      {"OK keeps the starting colour",
       kFull,
       RGB(10, 20, 30),
       [] {},
       TRUE,
       [] { return RGB(10, 20, 30); },
       {140, 120, 19, 10, 20, 30}},
      {"without CC_RGBINIT it starts black",
       CC_FULLOPEN,
       RGB(10, 20, 30),
       [] {},
       TRUE,
       [] { return RGB(0, 0, 0); },
       {160, 0, 0, 0, 0, 0}},
      {"red typed",
       kFull,
       RGB(0, 0, 0),
       [] { Retype(COLOR_RED, u"200"); },
       TRUE,
       [] { return RGB(200, 0, 0); },
       {0, 240, 94, 200, 0, 0}},
      {"a hue typed turns red to blue",
       kFull,
       RGB(255, 0, 0),
       [] { Retype(COLOR_HUE, u"160"); },
       TRUE,
       [] { return RGB(0, 0, 255); },
       {160, 240, 120, 0, 0, 255}},
      {"a grey has no saturation",
       kFull,
       RGB(0, 0, 0),
       [] {
         // All three must be typed: after the first the colour is still a dark red, and only equal
         // parts bring the saturation to 0 and the hue to 160.
         Retype(COLOR_RED, u"128");
         Retype(COLOR_GREEN, u"128");
         Retype(COLOR_BLUE, u"128");
       },
       TRUE,
       [] { return RGB(128, 128, 128); },
       {160, 0, 120, 128, 128, 128}},
      {"a value past its range counts as the largest",
       kFull,
       RGB(0, 0, 0),
       [] { Retype(COLOR_GREEN, u"999"); },
       TRUE,
       [] { return RGB(0, 255, 0); },
       {80, 240, 120, 0, 255, 0}},
      {"the bottom of the luminosity bar is black",
       kFull,
       RGB(255, 0, 0),
       [] {
         // The bar exists only while the chooser is open, so its place is measured in a step and
         // not when the row queues its input.
         ui::Step([] {
           RECT r;
           GetWindowRect(Control(COLOR_LUMSCROLL), &r);
           // A rectangle's bottom lies one past its last pixel row, hence the - 1. The colour
           // turns black, yet hue 0 and saturation 240 are expected to stay as they were.
           ui::ClickAt(POINT{r.left + 2, r.bottom - 1});
           return true;
         });
       },
       TRUE,
       [] { return RGB(0, 0, 0); },
       {0, 240, 0, 0, 0, 0}},
      {"the field's top left corner is red at the luminosity kept",
       kFull,
       RGB(0, 0, 255),
       [] {
         ui::Step([] {
           RECT r;
           GetWindowRect(Control(COLOR_RAINBOW), &r);
           // This corner stands for hue 0 and full saturation. The luminosity of 120 comes from
           // the blue the row starts with, so the result is pure red.
           ui::ClickAt(POINT{r.left, r.top});
           return true;
         });
       },
       TRUE,
       [] { return RGB(255, 0, 0); },
       {0, 240, 120, 255, 0, 0}},
      {"a basic box gives the colour it shows",
       kFull,
       RGB(0, 0, 0),
       [&seen] {
         // The pixel is read before the click queued behind it, so the expected colour is what the
         // box shows and no palette value is written into the test.
         ui::Step([&seen] {
           HWND box = Control(COLOR_BASIC_FIRST + 13);
           // The device context covers the whole window with its frame, matching CentreInWindow,
           // and must be released again.
           HDC dc = GetWindowDC(GetActiveWindow());
           POINT p = CentreInWindow(box);
           seen = GetPixel(dc, p.x, p.y);
           ReleaseDC(GetActiveWindow(), dc);
           return true;
         });
         ui::ClickControl(COLOR_BASIC_FIRST + 13);
       },
       TRUE,
       [&seen] { return seen; },
       {}},
      {"Cancel leaves the caller's colour",
       kFull,
       RGB(10, 20, 30),
       [] { Retype(COLOR_RED, u"1"); },
       FALSE,
       [] { return RGB(10, 20, 30); },
       {}},
      {"Escape cancels",
       kFull,
       RGB(10, 20, 30),
       [] { ui::PressKey(VK_ESCAPE); },
       FALSE,
       [] { return RGB(10, 20, 30); },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Otherwise a row whose step did not run could pass on a colour read earlier.
    seen = CLR_INVALID;
    CHOOSECOLORW cc = Colour(row.flags, row.start);
    row.input();
    std::vector<int> values;
    // Queued between the row's input and the closing click: the fields must already show the
    // change and still exist.
    ui::Step([&values] {
      for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE}) values.push_back(Value(id));
      return true;
    });
    // The Escape row closes the chooser by its own input, so it gets no click; it is recognised by
    // its name, which must match the table.
    if (row.result)
      ui::ClickControl(IDOK);
    else if (std::string(row.what) != "Escape cancels")
      ui::ClickControl(IDCANCEL);
    EXPECT_EQ(ChooseColorW(&cc), row.result);
    // A cancelled chooser also returns FALSE; error 0 is what tells it from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(ui::LastStepError(), "");
    EXPECT_EQ(cc.rgbResult, row.colour());
    if (!row.values.empty()) {
      EXPECT_EQ(values, row.values);
    }
    // Throws away steps left unused, which would otherwise run in the next row's dialog.
    ui::ClearSteps();
  }
}

TEST_F(CommonDialogs, TheColourChoosersKeyboard) {
  CHOOSECOLORW cc = Colour(CC_RGBINIT, RGB(255, 0, 0));
  std::vector<int> focus;
  COLORREF shown = CLR_INVALID;
  // Queues a step that records which control has the focus at that point of the key sequence.
  auto note = [&focus] {
    ui::Step([&focus] {
      focus.push_back(GetDlgCtrlID(GetFocus()));
      return true;
    });
  };
  note();  // on the box of the starting colour
  ui::PressKey(VK_RIGHT);
  note();
  ui::PressKey(VK_TAB);  // each set of boxes is one tab stop
  note();
  ui::PressKey(VK_TAB);
  note();
  // Two steps back from the mix button pass the custom boxes and reach the basic ones. The focus
  // is then expected on the first basic box, not on the one it left.
  ui::PressKey(VK_TAB, ui::kShift);
  ui::PressKey(VK_TAB, ui::kShift);
  note();
  // Reads the focused box before Space picks it, so the result can be compared with what was on
  // screen.
  ui::Step([&shown] {
    HDC dc = GetWindowDC(GetActiveWindow());
    POINT p = CentreInWindow(GetFocus());
    shown = GetPixel(dc, p.x, p.y);
    ReleaseDC(GetActiveWindow(), dc);
    return true;
  });
  ui::PressKey(VK_SPACE);  // picks the box with the focus
  ui::PressKey(VK_RETURN);
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(ui::LastStepError(), "");
  // One entry for each note: the box of the starting red, its right neighbour, the first custom
  // box, the mix button, and the first basic box.
  EXPECT_EQ(focus, (std::vector<int>{COLOR_BASIC_FIRST + 8, COLOR_BASIC_FIRST + 9, COLOR_CUSTOM_FIRST, COLOR_MIX,
                                     COLOR_BASIC_FIRST}));
  EXPECT_EQ(cc.rgbResult, shown);
}

TEST_F(CommonDialogs, CustomColoursAreWrittenBackEvenWhenCancelled) {
  CHOOSECOLORW cc = Colour(CC_RGBINIT | CC_FULLOPEN, RGB(0, 0, 0));
  ui::ClickControl(COLOR_CUSTOM_FIRST + 3);  // picks the box to fill, and its colour
  std::vector<int> picked;
  ui::Step([&picked] {
    // Picking a custom box must load its colour into the fields; 9, 9, 9 is the mark SetUp left in
    // box 3.
    picked = {Value(COLOR_RED), Value(COLOR_GREEN), Value(COLOR_BLUE)};
    return true;
  });
  Retype(COLOR_BLUE, u"77");
  // Each press fills the selected box and moves the selection on, so two presses put RGB(9, 9, 77)
  // into boxes 3 and 4.
  ui::ClickControl(COLOR_ADD);  // box 3, then the next one
  ui::ClickControl(COLOR_ADD);
  ui::ClickControl(IDCANCEL);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(picked, (std::vector<int>{9, 9, 9}));
  // Cancel discards the chosen colour but not the custom ones: rgbResult keeps its start while
  // custom_ has changed.
  EXPECT_EQ(cc.rgbResult, RGB(0, 0, 0));
  // Boxes 2 and 5 border the filled ones; still white, they show that nothing was written beside
  // them.
  EXPECT_EQ(custom_[2], RGB(255, 255, 255));
  EXPECT_EQ(custom_[3], RGB(9, 9, 77));
  EXPECT_EQ(custom_[4], RGB(9, 9, 77));
  EXPECT_EQ(custom_[5], RGB(255, 255, 255));
}

TEST_F(CommonDialogs, TheColourChooserOpensToItsFullWidthOnRequest) {
  SpyClass owner_class;
  HWND owner = CreateWindowExW(0, u"Spy", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  struct Row {
    const char* what;
    DWORD flags;
    bool opens;
  } rows[] = {{"narrow, opened by the button", 0, true}, {"CC_PREVENTFULLOPEN", CC_PREVENTFULLOPEN, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CHOOSECOLORW cc = Colour(row.flags, 0);
    cc.hwndOwner = owner;
    // Set by the first step and compared by the second. Both steps hold references to locals of
    // this pass, which is sound because ChooseColorW runs them before the pass ends.
    LONG narrow = 0;
    ui::Step([&] {
      EXPECT_FALSE(IsWindowEnabled(owner));  // a modal box
      EXPECT_FALSE(IsWindowVisible(Control(COLOR_RED)));
      // CC_PREVENTFULLOPEN shows as a disabled button, so the click queued below changes nothing
      // in that row.
      EXPECT_EQ(IsWindowEnabled(Control(COLOR_MIX)) != FALSE, row.opens);
      RECT r;
      GetWindowRect(GetActiveWindow(), &r);
      narrow = r.right - r.left;
      return true;
    });
    ui::ClickControl(COLOR_MIX);
    ui::Step([&] {
      RECT r;
      GetWindowRect(GetActiveWindow(), &r);
      EXPECT_EQ(r.right - r.left > narrow, row.opens);
      EXPECT_EQ(IsWindowVisible(Control(COLOR_RED)) != FALSE, row.opens);
      // Disabled in both rows: in one because the chooser is already at full width, in the other
      // because it was never allowed to open.
      EXPECT_FALSE(IsWindowEnabled(Control(COLOR_MIX)));
      if (row.opens) {
        auto picture = PictureDir() / "color_dialog.png";
        EXPECT_TRUE(ui::WriteWindowPicture(GetActiveWindow(), picture.string()));
      }
      return true;
    });
    ui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_TRUE(IsWindowEnabled(owner));
    ui::ClearSteps();
  }
  DestroyWindow(owner);
}

TEST_F(CommonDialogs, TheHookSeesTheCallersStructure) {
  // The hook is a plain function with no context argument, and a local class cannot use the
  // enclosing function's automatic variables, so the results go through statics.
  static const void* heard;
  static int messages;
  struct Hook {
    static UINT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM lParam) {
      ++messages;
      // A common dialog passes the caller's own structure in lParam of WM_INITDIALOG; comparing
      // addresses later shows that it is not a copy.
      if (msg == WM_INITDIALOG) heard = reinterpret_cast<const void*>(lParam);
      // 0 leaves the message to the dialog's own handling; without that the click on OK might not
      // close it.
      return 0;
    }
  };
  CHOOSECOLORW cc = Colour(CC_ENABLEHOOK, 0);
  cc.lpfnHook = Hook::Proc;
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_ENABLEHOOK;
  cf.lpfnHook = Hook::Proc;
  struct Row {
    const char* what;
    std::function<BOOL()> call;
    const void* structure;
  } rows[] = {{"the colour chooser", [&] { return ChooseColorW(&cc); }, &cc},
              {"the font chooser", [&] { return ChooseFontW(&cf); }, &cf}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The statics outlive a row, so the font chooser could otherwise pass on what the colour
    // chooser left.
    heard = nullptr;
    messages = 0;
    ui::ClickControl(IDOK);
    EXPECT_TRUE(row.call());
    EXPECT_EQ(heard, row.structure);
    // More than WM_INITDIALOG has to reach the hook.
    EXPECT_GT(messages, 1);
  }
}

TEST_F(CommonDialogs, UnusableStructuresFail) {
  COLORREF custom[16] = {};
  LOGFONTW lf{};
  struct Row {
    const char* what;
    // No input is queued for these calls, so each must fail before it waits for a person. Apart
    // from the null structures, each sets what it needs up to the one fault under test.
    std::function<BOOL()> call;
    DWORD error;
  } rows[] = {
      {"no colour structure", [] { return ChooseColorW(nullptr); }, CDERR_STRUCTSIZE},
      {"a colour structure of the wrong size",
       [&] {
         CHOOSECOLORW cc{};
         // Four bytes short, with the custom colours in place, so the size is the reason for the
         // failure.
         cc.lStructSize = sizeof cc - 4;
         cc.lpCustColors = custom;
         return ChooseColorW(&cc);
       },
       CDERR_STRUCTSIZE},
      {"no custom colours",
       [] {
         CHOOSECOLORW cc{};
         cc.lStructSize = sizeof cc;
         return ChooseColorW(&cc);
       },
       CDERR_INITIALIZATION},
      {"an owner that is not a window",
       [&] {
         CHOOSECOLORW cc{};
         cc.lStructSize = sizeof cc;
         cc.lpCustColors = custom;
         // Size and custom colours are valid; what fails is creating the dialog for this owner,
         // which has its own error code.
         cc.hwndOwner = reinterpret_cast<HWND>(0x7777);
         return ChooseColorW(&cc);
       },
       CDERR_DIALOGFAILURE},
      {"no font structure", [] { return ChooseFontW(nullptr); }, CDERR_STRUCTSIZE},
      {"a font structure of the wrong size",
       [&] {
         CHOOSEFONTW cf{};
         cf.lStructSize = 12;
         cf.lpLogFont = &lf;
         return ChooseFontW(&cf);
       },
       CDERR_STRUCTSIZE},
      {"no LOGFONTW",
       [] {
         CHOOSEFONTW cf{};
         cf.lStructSize = sizeof cf;
         return ChooseFontW(&cf);
       },
       CDERR_INITIALIZATION},
      {"size limits the wrong way round",
       [&] {
         CHOOSEFONTW cf{};
         cf.lStructSize = sizeof cf;
         cf.lpLogFont = &lf;
         // The limits count only with this flag; with it, a smallest size of 20 above a largest of
         // 10 leaves no size to choose.
         cf.Flags = CF_LIMITSIZE;
         cf.nSizeMin = 20;
         cf.nSizeMax = 10;
         return ChooseFontW(&cf);
       },
       CDERR_INITIALIZATION},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(row.call());
    // FALSE alone could also mean cancelled, so the code is what proves the failure and its kind.
    EXPECT_EQ(CommDlgExtendedError(), row.error);
  }
}

// The face of the machine's first family, as the font chooser lists it.
std::u16string AFace() {
  std::u16string face;
  LOGFONTW all{};
  // With this character set and no face name given, the enumeration goes through the families of
  // the machine.
  all.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(
      dc, &all,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) {
        *reinterpret_cast<std::u16string*>(p) = lf->lfFaceName;
        // 0 ends the enumeration after the first family, so the first name is the one kept.
        return 0;
      },
      reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, dc);
  return face;
}

TEST_F(CommonDialogs, TheFontChooserGivesTheFontPicked) {
  const std::u16string face = AFace();
  // Without a font on the machine the rows below would have nothing to pick.
  ASSERT_FALSE(face.empty());
  std::u16string secondFace;  // read off the list by a step
  struct Row {
    const char* what;
    std::function<void()> input;
    BOOL result;
    std::u16string face;  // empty: the face read off the list
    // A negative height is the character height in pixels, points * 96 / 72: 8 points give 10.67,
    // rounded to -11, 10.5 give -14 and 600 give -800.
    LONG height, weight;
    BYTE italic;
    // In tenths of a point, so 10.5 points are 105. On Cancel it keeps the 0 it was initialised
    // with.
    INT points;
    WORD type;
  } rows[] = {
      {"OK gives the caller's font back", [] {}, TRUE, face, -16, FW_BOLD, 1, 120,
       SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
      {"a style and a size picked",
       [] {
         // The first style is the regular one, which clears both the bold weight and the italic
         // the row starts with.
         ui::PickComboItem(cmb2, 0);
         ui::PickComboItem(cmb3, 0);  // 8 points
       },
       TRUE, face, -11, FW_NORMAL, 0, 80, SCREEN_FONTTYPE | REGULAR_FONTTYPE},
      {"a size typed in tenths", [] { Retype(cmb3, u"10.5"); }, TRUE, face, -14, FW_BOLD, 1, 105,
       SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
      {"the largest size allowed", [] { Retype(cmb3, u"600"); }, TRUE, face, -800, FW_BOLD, 1, 6000,
       SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
      {"another face",
       [&secondFace] {
         ui::PickComboItem(cmb1, 1);
         // Queued after the pick, so the combo box already holds the second face when its text is
         // read.
         ui::Step([&secondFace] {
           WCHAR text[LF_FACESIZE] = {};
           GetDlgItemTextW(GetActiveWindow(), cmb1, text, LF_FACESIZE);
           secondFace = text;
           return true;
         });
       },
       TRUE, u"", -16, FW_BOLD, 1, 120, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE},
      {"Cancel leaves the caller's structure", [] { ui::PickComboItem(cmb2, 0); }, FALSE, face, -16, FW_BOLD, 1, 0,
       SCREEN_FONTTYPE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LOGFONTW lf{};
    // Copies no terminator; the zeroed structure supplies it. The name came out of an lfFaceName,
    // so it fits.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    lf.lfHeight = -16;  // 12 points at 96 pixels an inch
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = DEFAULT_CHARSET;
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT makes the chooser start from lf, which is why untouched rows return
    // bold italic at 12 points. CF_LIMITSIZE puts the range 1 to 600 in force.
    cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY | CF_LIMITSIZE;
    // Set beforehand so that the Cancel row can show it unchanged; after OK the style's flag is
    // expected beside it.
    cf.nFontType = SCREEN_FONTTYPE;
    cf.nSizeMin = 1;
    cf.nSizeMax = 600;
    row.input();
    // The picture is taken after the typing and before the closing click, so it shows the typed
    // size.
    if (row.what == std::string("a size typed in tenths")) {
      ui::Step([this] {
        auto picture = PictureDir() / "font_dialog.png";
        EXPECT_TRUE(ui::WriteWindowPicture(GetActiveWindow(), picture.string()));
        return true;
      });
    }
    ui::ClickControl(row.result ? IDOK : IDCANCEL);
    EXPECT_EQ(ChooseFontW(&cf), row.result);
    EXPECT_EQ(ui::LastStepError(), "");
    EXPECT_EQ(std::u16string(lf.lfFaceName), row.face.empty() ? secondFace : row.face);
    EXPECT_EQ(lf.lfHeight, row.height);
    EXPECT_EQ(lf.lfWeight, row.weight);
    EXPECT_EQ(lf.lfItalic, row.italic);
    EXPECT_EQ(cf.iPointSize, row.points);
    EXPECT_EQ(cf.nFontType, row.type);
    ui::ClearSteps();
  }
  // If the second entry were the first face again, the row for another face would prove nothing.
  EXPECT_NE(secondFace, face);
}

TEST_F(CommonDialogs, TheFontChooserRefusesSizesItCannotUse) {
  struct Row {
    const char* what;
    std::u16string typed;
    std::u16string said;
  } rows[] = {
      {"past the largest", u"700", u"Size must be between 1 and 600 points."},
      {"not a number", u"big", u"Size must be a number."},
      {"nothing", u"", u"Size must be a number."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LOGFONTW lf{};
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_LIMITSIZE;
    cf.nSizeMin = 1;
    cf.nSizeMax = 600;
    Retype(cmb3, row.typed);
    // Arranged before the click on OK, because that click brings up the message box and waits for
    // its answer.
    ui::AnswerNextMessageBox(IDOK);
    ui::ClickControl(IDOK);
    // The chooser is still up after the message box.
    ui::Step([] {
      EXPECT_NE(Control(cmb3), nullptr);
      return true;
    });
    // The refused OK left the chooser open, so it takes a Cancel to end the call, which then
    // returns FALSE.
    ui::ClickControl(IDCANCEL);
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(ui::LastStepError(), "");
    auto shown = ui::MessageBoxesShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, row.said);
    // A refused size must not reach the caller: the face name is still the zero it started with.
    EXPECT_EQ(lf.lfFaceName[0], u'\0');
    ui::ClearSteps();
  }
}

}  // namespace
