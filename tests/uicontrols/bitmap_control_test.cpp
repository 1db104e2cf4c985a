// The bitmap control in a window: its messages, the push button's clicks
// and what it paints, checked by the pixels of the parent window.
#include "bitmap_control.h"
#include "custom_controls.h"

#include "../ui/ui_support.h"

#include <utility>
#include <vector>

namespace {

constexpr int kId = 77;
constexpr WORD kRing = 1;      // 8 x 8: a red 4 x 4 square in a magenta ring
constexpr WORD kQuarters = 2;  // 40 x 40 in red, green, blue and yellow quarters

// The window procedure is a free function and cannot reach the fixture, so the commands are
// collected here. The list outlives each test and has to be emptied before it is counted.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

// Commands are recorded and still passed on. The default procedure also erases the background with
// the class brush, which gives the window colour that transparent pixels are compared with.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_commands.emplace_back(wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class BitmapControl : public ui_test::UiTest {
 protected:
  // The control classes must be registered before Make can create a control, and the parent must
  // exist before it can hold one. A failed step leaves the handles after it null, and TearDown
  // allows for that.
  void SetUp() override {
    UiTest::SetUp();
    g_commands.clear();
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    // A system colour plus one stands for its brush in a window class, so the parent's background
    // is exactly GetSysColor(COLOR_WINDOW).
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"TstPictureParent";
    ASSERT_NE(RegisterClassW(&wc), 0);
    parent_ = CreateWindowExW(0, u"TstPictureParent", u"Pictures", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    UpdateWindow(parent_);  // shown and painted before its controls come
    pictures_ = LoadLibraryW(u"TstCtlPictures.dll");
    ASSERT_NE(pictures_, nullptr);
  }
  // This also runs when SetUp stopped halfway, hence the checks for null. The parent goes first
  // and takes its remaining controls with it, because a class cannot be unregistered while a
  // window of it exists. The picture library is released only after the controls that were given
  // it are gone.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    UnregisterClassW(u"TstPictureParent", nullptr);
    if (pictures_) FreeLibrary(pictures_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }

  // A null parent means the fixture's own window, and a bitmap id of 0 leaves the control without
  // a picture. For a child window the menu argument carries the control id, which is the id Clicks
  // expects in each command.
  HWND Make(DWORD style, WORD bitmap, int x = 10, int y = 10, int cx = 20, int cy = 20, HWND parent = nullptr) {
    HWND c = CreateWindowExW(0, u"ZEMBITMAP_CTL", u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy,
                             parent ? parent : parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr,
                             nullptr);
    if (c && bitmap) SendMessageW(c, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(pictures_), bitmap);
    return c;
  }

  // The parent's pixel at a point of the control's client area.
  COLORREF At(HWND control, int x, int y) {
    // GetPixel reads only what has already been drawn, so pending painting has to be finished
    // first.
    Settle(control);
    POINT p{x, y};
    // A control made at 10, 10 has its point 4, 4 at 14, 14 in the parent. Reading through the
    // parent shows the result as seen, including the background behind transparent pixels.
    MapWindowPoints(control, GetParent(control), &p, 1);
    HDC dc = GetDC(GetParent(control));
    COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(GetParent(control), dc);
    return c;
  }

  // Paints what is pending, the parent first, as a message loop would.
  static void Settle(HWND control) {
    // The parent does not clip its children out, so erasing it after the control had painted would
    // wipe the control's pixels.
    UpdateWindow(GetParent(control));
    UpdateWindow(control);
  }

  // A failed write is reported as a failure, but it leaves only this function; the calling test
  // goes on to its pixel checks.
  void Keep(const char* name) { ASSERT_TRUE(winplat::ui::WriteWindowPicture(parent_, (PictureDir() / name).string())); }

  // Each recorded command counts as a click, even one with a wrong id or value, which is reported
  // as well. The total covers everything since g_commands was last cleared.
  int Clicks() const {
    int n = 0;
    for (auto& [w, l] : g_commands) {
      EXPECT_EQ(LOWORD(w), kId);
      EXPECT_EQ(l, kBitmapControlClick) << "a click reports 2, not the control's handle";
      ++n;
    }
    return n;
  }

  HWND parent_ = nullptr;
  HMODULE pictures_ = nullptr;
};

// Mouse messages carry their position packed into lParam, in client coordinates of the control.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// The 8 x 8 picture is centred in a 20 x 20 control and covers 6 to 14, so 10, 10 and 11, 11 are
// on it and 1, 1 is beside it. A click needs both the press and the release on the picture,
// whatever the mouse does in between. The space bar clicks when it is released.
TEST_F(BitmapControl, PushButtonClicks) {
  struct Input {
    UINT msg;
    WPARAM wParam;
    int x, y;
  };
  struct Row {
    const char* what;
    DWORD style;
    bool disabled;
    std::vector<Input> inputs;
    int clicks;
  } rows[] = {
      {"press and release on the picture",
       BMPS_PUSHBUTTON | 0x2 | 0x8,
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10}, {WM_LBUTTONUP, 0, 11, 11}},
       1},
      {"press inside, release outside",
       BMPS_PUSHBUTTON | 0x2 | 0x8,
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10}, {WM_MOUSEMOVE, MK_LBUTTON, 1, 1}, {WM_LBUTTONUP, 0, 1, 1}},
       0},
      {"press outside the picture, release on it",
       BMPS_PUSHBUTTON | 0x2 | 0x8,
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 1, 1}, {WM_LBUTTONUP, 0, 10, 10}},
       0},
      {"out and back in before the release",
       BMPS_PUSHBUTTON | 0x2 | 0x8,
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10},
        {WM_MOUSEMOVE, MK_LBUTTON, 1, 1},
        {WM_MOUSEMOVE, MK_LBUTTON, 10, 10},
        {WM_LBUTTONUP, 0, 10, 10}},
       1},
      {"a picture that is no push button",
       0x2 | 0x8,
       false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10}, {WM_LBUTTONUP, 0, 10, 10}},
       0},
      {"a disabled push button",
       BMPS_PUSHBUTTON | 0x2 | 0x8,
       true,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10}, {WM_LBUTTONUP, 0, 10, 10}, {WM_KEYUP, VK_SPACE, 0, 0}},
       0},
      {"the space bar", BMPS_PUSHBUTTON | 0x2 | 0x8, false, {{WM_KEYUP, VK_SPACE, 0, 0}}, 1},
      {"another key", BMPS_PUSHBUTTON | 0x2 | 0x8, false, {{WM_KEYUP, VK_RETURN, 0, 0}}, 0},
      {"a release without a press", BMPS_PUSHBUTTON | 0x2 | 0x8, false, {{WM_LBUTTONUP, 0, 10, 10}}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new control for each row keeps a press left over from one row out of the next.
    HWND c = Make(row.style, kRing);
    ASSERT_NE(c, nullptr);
    SendMessageW(c, BMPCTL_SETDISABLED, row.disabled, 0);
    // Only commands caused by the row's own inputs may count, not those from creating or disabling
    // the control.
    g_commands.clear();
    for (const Input& in : row.inputs) SendMessageW(c, in.msg, in.wParam, Point(in.x, in.y));
    EXPECT_EQ(Clicks(), row.clicks);
    // A captured mouse would send later input to this control, so the capture has to be gone after
    // every sequence, also when the release was outside the picture.
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse stays captured";
    DestroyWindow(c);
  }
}

TEST_F(BitmapControl, StateMessages) {
  HWND c = Make(0x2 | 0x8, kRing);
  EXPECT_NE(SendMessageW(c, BMPCTL_GETBITMAP, 0, 0), 0) << "the picture did not load";
  EXPECT_EQ(SendMessageW(c, BMPCTL_GETCHECK, 0, 0), 0);
  SendMessageW(c, BMPCTL_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessageW(c, BMPCTL_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageW(c, 0x405, 9, 9), 1);
  // The control holds a picture at this point. An id the library does not have must drop it, not
  // leave the old one showing.
  SendMessageW(c, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(pictures_), 99);
  EXPECT_EQ(SendMessageW(c, BMPCTL_GETBITMAP, 0, 0), 0) << "a missing id leaves no picture";
  SendMessageW(c, BMPCTL_SETBITMAP, 0, kRing);
  EXPECT_EQ(SendMessageW(c, BMPCTL_GETBITMAP, 0, 0), 0) << "no module, no picture";
  DestroyWindow(c);
}

// The control is exactly as large as the picture, so control points are picture points: the ring
// is two pixels wide and the red square runs from 2 to 5. Points on both sides of that edge show
// that only the magenta is left out.
TEST_F(BitmapControl, MagentaShowsTheParent) {
  HWND c = Make(0x2 | 0x8, kRing, 10, 10, 8, 8);
  Keep("bitmap_control_ring.png");
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  struct Row {
    const char* what;
    int x, y;
    COLORREF expected;
  } rows[] = {{"the ring's corner", 0, 0, window},
              {"the ring's right edge", 7, 4, window},
              {"the square's corner", 2, 2, RGB(200, 0, 0)},
              {"the square's middle", 4, 4, RGB(200, 0, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(At(c, row.x, row.y), row.expected);
  }
  DestroyWindow(c);
}

// The same picture at the same size as in the test above, but with the opaque style the corner
// shows the ring's own colour where the window showed before.
TEST_F(BitmapControl, OpaquePicturesKeepTheirMagenta) {
  HWND c = Make(0x2 | 0x8 | BMPS_OPAQUE, kRing, 10, 10, 8, 8);
  EXPECT_EQ(At(c, 0, 0), RGB(255, 0, 255));
  EXPECT_EQ(At(c, 4, 4), RGB(200, 0, 0));
  DestroyWindow(c);
}

// The visible part starts at 10, 10 of the picture, so the point 15, 4 is picture point 25, 14 in
// the second quarter. Were the picture shown from its top-left corner, all four points would lie
// below 20 and come out red.
TEST_F(BitmapControl, ALargerCentredPictureShowsItsMiddle) {
  HWND c = Make(0x2 | 0x8, kQuarters, 10, 10, 20, 20);
  Keep("bitmap_control_quarters.png");
  struct Row {
    const char* what;
    int x, y;
    COLORREF expected;
  } rows[] = {{"top left", 4, 4, RGB(255, 0, 0)},
              {"top right", 15, 4, RGB(0, 160, 0)},
              {"bottom left", 4, 15, RGB(0, 0, 255)},
              {"bottom right", 15, 15, RGB(255, 255, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(At(c, row.x, row.y), row.expected);
  }
  DestroyWindow(c);
}

TEST_F(BitmapControl, ColourAdjustmentNeedsItsStyle) {
  // Contrast -128 in every channel moves any level to 128, so the square's 200, 0, 0 becomes 128,
  // 128, 128.
  const BitmapColorAdjust grey{{0, 0, 0}, {-128, -128, -128}, 0};
  struct Row {
    const char* what;
    DWORD style;
    COLORREF expected;
  } rows[] = {{"with the adjustment style the square turns grey", BMPS_COLORADJUST, RGB(128, 128, 128)},
              {"without it the adjustment has no effect", 0, RGB(200, 0, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND c = Make(0x2 | 0x8 | row.style, kRing, 10, 10, 8, 8);
    SendMessageW(c, BMPCTL_SETCOLORADJUST, 0, reinterpret_cast<LPARAM>(&grey));
    // Make has already loaded the picture without an adjustment, so it is set once more with the
    // adjustment in place. Keep this order; the test says nothing about a picture loaded before
    // the adjustment.
    SendMessageW(c, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(pictures_), kRing);
    EXPECT_EQ(At(c, 4, 4), row.expected);
    DestroyWindow(c);
  }
}

// The 8 x 8 picture sits at 4 to 12 in the 16 x 16 control, with two frame lines around it: the
// outer at 2 and 13, the inner at 3 and 12. Raised and sunken differ in which sides are lit. The
// point 10, 10 is 6 into the picture, on its ring, so the face colour behind the button shows
// there.
TEST_F(BitmapControl, ClassicFrameRaisedAndSunken) {
  HWND c = Make(BMPS_PUSHBUTTON | BMPS_FRAME | 0x2 | 0x8, kRing, 10, 10, 16, 16);
  Keep("bitmap_control_button.png");
  // The frame hugs the 8 x 8 picture two pixels out: from 2 to 14.
  EXPECT_EQ(At(c, 3, 3), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised: the inner top-left is lit";
  EXPECT_EQ(At(c, 12, 12), GetSysColor(COLOR_BTNSHADOW)) << "raised: the inner bottom-right is shadowed";
  EXPECT_EQ(At(c, 10, 10), GetSysColor(COLOR_BTNFACE)) << "the magenta ring shows the button's face";
  // Checking the button sinks the frame and moves the picture to start at 5. The point 10, 10 is
  // then 5 into the picture, the square's last row and column.
  SendMessageW(c, BMPCTL_SETCHECK, 1, 1);
  Keep("bitmap_control_button_checked.png");
  EXPECT_EQ(At(c, 2, 2), GetSysColor(COLOR_BTNSHADOW)) << "sunken: the outer top-left is shadowed";
  EXPECT_EQ(At(c, 13, 13), GetSysColor(COLOR_BTNHIGHLIGHT)) << "sunken: the outer bottom-right is lit";
  // Checked push buttons draw the picture one pixel right and down (and
  // one smaller), so the square reaches where the ring was.
  EXPECT_EQ(At(c, 10, 10), RGB(200, 0, 0));
  DestroyWindow(c);
}

// Two sheets share the classes: when one closes, the other's pictures
// still paint, and new ones can still be made.
TEST_F(BitmapControl, ASecondSheetKeepsPaintingWhenTheFirstCloses) {
  // SetUp made the first registration and this makes the second. The unregistration below gives
  // back only this one, and TearDown gives back the first.
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));  // the second sheet
  HWND other = CreateWindowExW(0, u"TstPictureParent", u"Other", WS_POPUP | WS_VISIBLE, 200, 0, 60, 40, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  UpdateWindow(other);
  HWND kept = Make(0x2 | 0x8, kRing, 10, 10, 8, 8);
  ASSERT_NE(Make(0x2 | 0x8, kRing, 10, 10, 8, 8, other), nullptr);
  // The second window and its control must be gone before its registration is given back.
  DestroyWindow(other);
  UnregisterCustomControls(nullptr, nullptr);  // the second sheet closes

  // Everything is erased and painted again, so the pixels checked next cannot be left over from
  // before the second sheet closed.
  InvalidateRect(parent_, nullptr, TRUE);
  EXPECT_EQ(At(kept, 4, 4), RGB(200, 0, 0)) << "the open sheet's picture no longer paints";
  EXPECT_EQ(At(kept, 0, 0), GetSysColor(COLOR_WINDOW));
  // Placed at 40, clear of the first control, which covers 10 to 18.
  HWND fresh = Make(0x2 | 0x8, kRing, 40, 10, 8, 8);
  EXPECT_NE(fresh, nullptr) << "the open sheet cannot make a new picture";
  DestroyWindow(fresh);
  DestroyWindow(kept);
}

}  // namespace
