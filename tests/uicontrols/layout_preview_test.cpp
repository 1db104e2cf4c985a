// The layout preview control's protocol: every private message lands in
// its field, only 4380 repaints, the test menu sets what it names, and the
// page numbers of the N-up cells.
#include "layout_preview.h"
#include "custom_controls.h"

#include "../ui/ui_support.h"

#include <win/memory.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// A 200 by 180 preview in a visible parent. The tests talk to it with window messages and read the
// result from its state block, or from a pixel where the display itself matters.
class LayoutPreview : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 220, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    preview_ = CreateWindowExW(0, u"ZEMLAYOUTPREVIEW_CTL", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 180, parent_,
                               reinterpret_cast<HMENU>(30), nullptr, nullptr);
    ASSERT_NE(preview_, nullptr);
  }
  // The parent takes the preview with it, and no window of the class may be left when the class is
  // unregistered.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }
  // Fills the block with 0xCD before the call, so a byte that GetLayoutPreviewState fails to write
  // shows up as a wrong value instead of passing as zero.
  LayoutPreviewState State() {
    LayoutPreviewState s;
    std::memset(&s, 0xCD, sizeof s);
    EXPECT_TRUE(GetLayoutPreviewState(preview_, &s));
    return s;
  }
  // Has a pending paint carried out before reading, so the pixel shows the current state and not
  // the one before the last message.
  COLORREF PixelAt(int x, int y) {
    UpdateWindow(preview_);
    HDC dc = GetDC(preview_);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(preview_, dc);
    return c;
  }

  HWND parent_ = nullptr;
  HWND preview_ = nullptr;
};

TEST_F(LayoutPreview, StartsZeroed) {
  // memcmp looks at every byte of the block, so a field added later is covered without a change
  // here.
  LayoutPreviewState s = State(), zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

TEST_F(LayoutPreview, EveryValueMessageSetsItsField) {
  // A made-up handle that is never loaded. It needs more than 32 bits, so the check fails if the
  // control keeps just the low half of wParam.
  HMODULE module = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x12345678ABull));
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::function<bool(const LayoutPreviewState&)> check;
  };
  // Many rows carry extra bits to show which part of a value counts. Border 0x50001 has to arrive
  // as 1, while crop marks 0x10001 have to stay whole. In paper size, 0x0B9A0834 splits into width
  // 0x0834, or 2100, and height 0x0B9A, or 2970.
  const Case cases[] = {
      {"paper size", 4375, 9, 0x0B9A0834, [](auto& s) { return s.paperWidth == 0x0834 && s.paperHeight == 0x0B9A; }},
      {"orientation", 4376, 7, 2, [](auto& s) { return s.orientation == 2; }},
      {"border from the low word", 4377, 0, 0x50001, [](auto& s) { return s.border == 1; }},
      {"limits", 4378, 0, 0x0DE4086F, [](auto& s) { return s.limitWidth == 0x086F && s.limitHeight == 0x0DE4; }},
      {"grid and order", 4379, 0, 0x00020203, [](auto& s) { return s.nupCode == 0x0203 && s.pageOrder == 2; }},
      {"paper kind", 4381, 4, 0, [](auto& s) { return s.paperKind == 4; }},
      {"duplex", 4382, 2, 0, [](auto& s) { return s.duplex == 2; }},
      {"binding and gutter", 4383, 3, 0x70050, [](auto& s) { return s.binding == 3 && s.gutter == 0x50; }},
      {"output size", 4384, 0, 0x0AEA0897, [](auto& s) { return s.outputWidth == 0x0897 && s.outputHeight == 0x0AEA; }},
      {"mode", 4385, 2, 0, [](auto& s) { return s.mode == 2; }},
      {"staple", 4386, 0x102, 3, [](auto& s) { return s.stapleCode == 0x102 && s.stapleSide == 3; }},
      {"poster", 4390, 0xFFFF, 0x00030002,
       [](auto& s) { return s.posterPages == 0xFFFF && s.posterAcross == 2 && s.posterDown == 3; }},
      {"crop marks, 32 bits", 4392, 0x10001, 0, [](auto& s) { return s.cropMarks == 0x10001; }},
      {"overlap, 32 bits", 4393, 0x20001, 0, [](auto& s) { return s.overlap == 0x20001; }},
      {"overlap width", 4394, 150, 0, [](auto& s) { return s.overlapWidth == 150; }},
      {"poster sheet orientation", 4395, 2, 0, [](auto& s) { return s.posterSheetOrientation == 2; }},
      {"right to left", 4396, 1, 0, [](auto& s) { return s.rightToLeft == 1; }},
      {"two pages per booklet page", 4397, 1, 0, [](auto& s) { return s.twoPagesBooklet == 1; }},
      {"resource module, whole wParam", 4398, reinterpret_cast<WPARAM>(module), 0,
       [module](auto& s) { return s.resourceModule == module; }},
      {"colour from the low word", 4399, 0x30001, 0, [](auto& s) { return s.colour == 1; }},
      {"signature, 32 bits", 4400, 0, -1, [](auto& s) { return s.signature == -1; }},
      {"A3 frame from the low word", 4401, 0x40001, 0, [](auto& s) { return s.a3Frame == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages go to one control in turn without a reset, so each check looks at its own
    // fields and not at the whole block.
    EXPECT_EQ(SendMessageW(preview_, c.msg, c.wParam, c.lParam), 0);
    LayoutPreviewState s = State();
    EXPECT_TRUE(c.check(s));
  }
}

TEST_F(LayoutPreview, UnhandledNumbersChangeNothing) {
  // The unused numbers between the handled ones, and the neighbours on both sides of the range
  // 4375 to 4401. All bits of the low words are set, so a message stored by mistake would change
  // the block.
  for (UINT msg : {4387u, 4388u, 4389u, 4391u, 4374u, 4402u}) {
    SCOPED_TRACE(msg);
    LayoutPreviewState before = State();
    SendMessageW(preview_, msg, 0xFFFF, 0xFFFFFFFF);
    LayoutPreviewState after = State();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  }
}

// The preview is the button face until a picture is asked for; values
// alone, and a repaint request with wParam 0, leave what is shown.
TEST_F(LayoutPreview, OnlyARepaintRequestShowsNewValues) {
  HMODULE pictures = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(pictures, nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The middle of the 200 by 180 client area, where the sheet will lie once it is drawn.
  EXPECT_EQ(PixelAt(100, 90), face);
  SendMessageW(preview_, LPV_SETRESOURCES, reinterpret_cast<WPARAM>(pictures), 0);
  SendMessageW(preview_, LPV_SETORIENTATION, 0, 1);
  SendMessageW(preview_, LPV_SETLIMITSIZE, 0, MAKELPARAM(2970, 4200));
  SendMessageW(preview_, LPV_SETOUTPUTSIZE, 0, MAKELPARAM(2100, 2970));
  // One page on the sheet in the default order. By now the control has all it needs for a picture,
  // so the unchanged pixel below is due to the missing repaint request.
  SendMessageW(preview_, LPV_SETNUP, 0, MAKELPARAM(1, 0));
  EXPECT_EQ(PixelAt(100, 90), face);
  SendMessageW(preview_, LPV_REPAINT, 0, 0);
  EXPECT_EQ(PixelAt(100, 90), face);
  SendMessageW(preview_, LPV_REPAINT, 1, 0);
  EXPECT_NE(PixelAt(100, 90), face) << "the sheet covers the middle";
  // Freed after the last pixel is read, because painting takes its pictures from this library.
  FreeLibrary(pictures);
}

TEST_F(LayoutPreview, TheTestMenuSetsWhatItNames) {
  struct Case {
    UINT item;
    std::function<bool(const LayoutPreviewState&)> check;
  };
  // All rows run on one control, and their order matters. Item 10 follows 14 so that order 0 is a
  // real change, as 30 follows 31. Item 20 is a switch, so its three rows expect 1, 0 and 1. For
  // order, duplex and binding the last digit is the value: 44 sets binding 4.
  const Case cases[] = {
      {60, [](auto& s) { return s.nupCode == 1; }},     {61, [](auto& s) { return s.nupCode == 2; }},
      {62, [](auto& s) { return s.nupCode == 4; }},     {63, [](auto& s) { return s.nupCode == 6; }},
      {64, [](auto& s) { return s.nupCode == 9; }},     {65, [](auto& s) { return s.nupCode == 16; }},
      {66, [](auto& s) { return s.nupCode == 0x102; }}, {67, [](auto& s) { return s.nupCode == 0x402; }},
      {68, [](auto& s) { return s.nupCode == 0x204; }}, {69, [](auto& s) { return s.nupCode == 0x304; }},
      {70, [](auto& s) { return s.nupCode == 0x403; }}, {71, [](auto& s) { return s.nupCode == 0x505; }},
      {14, [](auto& s) { return s.pageOrder == 4; }},   {10, [](auto& s) { return s.pageOrder == 0; }},
      {12, [](auto& s) { return s.pageOrder == 2; }},   {32, [](auto& s) { return s.duplex == 2; }},
      {31, [](auto& s) { return s.duplex == 1; }},      {30, [](auto& s) { return s.duplex == 0; }},
      {44, [](auto& s) { return s.binding == 4; }},     {41, [](auto& s) { return s.binding == 1; }},
      {40, [](auto& s) { return s.binding == 0; }},     {20, [](auto& s) { return s.border == 1; }},
      {20, [](auto& s) { return s.border == 0; }},      {20, [](auto& s) { return s.border == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The choice has to be set up before the click, because the menu opens while the click is
    // being handled.
    winplat::ui::PickNextMenuItem(c.item);
    SendMessageW(preview_, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(20, 20));
    winplat::ui::Run();  // the choice comes as a posted WM_COMMAND
    EXPECT_TRUE(c.check(State()));
  }
}

TEST_F(LayoutPreview, TheMenuNeedsBothCtrlAndShift) {
  // Leaves out both keys, then Shift, then Ctrl.
  for (WPARAM keys : {WPARAM{MK_LBUTTON}, WPARAM{MK_LBUTTON | MK_CONTROL}, WPARAM{MK_LBUTTON | MK_SHIFT}}) {
    SCOPED_TRACE(keys);
    // Item 65 would set the count to 16, so a nupCode still at 0 shows that no menu took the
    // choice.
    winplat::ui::PickNextMenuItem(65);
    SendMessageW(preview_, WM_LBUTTONDOWN, keys, MAKELPARAM(20, 20));
    winplat::ui::Run();
    EXPECT_EQ(State().nupCode, 0);
  }
  // No menu used up the last choice, so it is replaced by 0 to keep it from reaching a menu opened
  // later.
  winplat::ui::PickNextMenuItem(0);
}

TEST_F(LayoutPreview, UnknownCommandsOnlyRepaint) {
  LayoutPreviewState before = State();
  // 99 lies far from the menu's items and 15 directly follows the last reading order, 14, so a
  // range test that is one too wide would show as a changed order.
  SendMessageW(preview_, WM_COMMAND, 99, 0);
  SendMessageW(preview_, WM_COMMAND, 15, 0);
  LayoutPreviewState after = State();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Without memory for its state the control closes itself: no window is
// left, and nothing that reaches it first is kept.
TEST_F(LayoutPreview, NoStateBlockNoControl) {
  // The fault is set right before the window is created and removed right after, so the checks and
  // TearDown run with normal memory.
  winplat::test::FailAllocation(1);
  HWND h = CreateWindowExW(0, u"ZEMLAYOUTPREVIEW_CTL", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent_, nullptr,
                           nullptr, nullptr);
  winplat::test::ResetFaults();
  // Creation may return null or a window that has not closed yet. In the second case there must be
  // no state to read, and the messages must pass without one.
  if (h && IsWindow(h)) {
    LayoutPreviewState s;
    EXPECT_FALSE(GetLayoutPreviewState(h, &s));
    SendMessageW(h, LPV_SETMODE, 2, 0);
    SendMessageW(h, LPV_REPAINT, 1, 0);
    DestroyWindow(h);
  }
  EXPECT_FALSE(h && IsWindow(h)) << "the control closed itself";
}

// Tests the numbering by itself, without a window. Rows and columns count from 0 at the top left,
// pages from 1.
TEST(NupPageNumber, FollowsTheOrderInEveryGrid) {
  struct Case {
    const char* name;
    int columns, rows, order;
    std::string pages;  // row by row
  };
  // In RRLL the columns fill from the right: the top left cell of the 4x4 grid has three full
  // columns of 4 before it, so it is page 13. In a single column, RLRL starts at the bottom.
  const Case cases[] = {
      {"2x2 LRLR", 2, 2, 1, "1 2 / 3 4"},
      {"2x2 default as LRLR", 2, 2, 0, "1 2 / 3 4"},
      {"2x2 LLRR", 2, 2, 2, "1 3 / 2 4"},
      {"2x2 RLRL", 2, 2, 3, "2 1 / 4 3"},
      {"2x2 RRLL", 2, 2, 4, "3 1 / 4 2"},
      {"3x2 LRLR", 3, 2, 1, "1 2 3 / 4 5 6"},
      {"3x2 LLRR", 3, 2, 2, "1 3 5 / 2 4 6"},
      {"3x2 RLRL", 3, 2, 3, "3 2 1 / 6 5 4"},
      {"3x2 RRLL", 3, 2, 4, "5 3 1 / 6 4 2"},
      {"2 side by side", 2, 1, 1, "1 2"},
      {"2 side by side, right first", 2, 1, 3, "2 1"},
      {"2 side by side, RRLL", 2, 1, 4, "2 1"},
      {"2 one above the other, LLRR", 1, 2, 2, "1 / 2"},
      {"2 one above the other, RLRL", 1, 2, 3, "2 / 1"},
      {"4x4 RRLL", 4, 4, 4, "13 9 5 1 / 14 10 6 2 / 15 11 7 3 / 16 12 8 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the grid as one string in the table's form, so a failure shows the whole order at
    // once and not just one wrong cell.
    std::string got;
    for (int r = 0; r < c.rows; ++r) {
      if (r) got += " / ";
      for (int col = 0; col < c.columns; ++col) {
        if (col) got += " ";
        got += std::to_string(GetNupPageNumber(c.columns, c.rows, c.order, r, col));
      }
    }
    EXPECT_EQ(got, c.pages);
  }
}

}  // namespace
