// The messages the window manager sends of itself, in Windows' order:
// painting, help and context menus passed up to the parent, control
// colours, cursors, theme changes, child activation and timers.
#include "ui_support.h"

#include <win/process.h>

#include <functional>

namespace {

using ui_test::Journal;
using ui_test::SpyClass;
using ui_test::UiTest;

namespace ui = winplat::ui;

constexpr int kChildId = 41;
constexpr int kLabelId = 42;

// Gives each test a top-level Spy window with a bordered Spy child and a plain static beside it.
// Only the two Spy windows get names in the journal, so expected lists speak of "top" and "child";
// the static shows up only through what it sends to its parent.
class Messages : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The journal is shared between tests, so its ignore set is copied here and put back in
    // TearDown. The five messages below are taken out of the set because the rows need to see
    // them.
    ignored_ = Journal::Get().ignored;
    for (UINT m : {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_CTLCOLORSTATIC, WM_SETCURSOR})
      Journal::Get().ignored.erase(m);
    // Has to come before the windows, which are created from the class name Spy. TearDown goes the
    // other way round, since a class cannot be unregistered while one of its windows exists.
    spy_ = std::make_unique<SpyClass>();
    top_ = CreateWindowExW(0, u"Spy", u"Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    child_ = CreateWindowExW(0, u"Spy", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 60, top_,
                             reinterpret_cast<HMENU>(kChildId), nullptr, nullptr);
    label_ = CreateWindowExW(0, u"Static", u"Label", WS_CHILD | WS_VISIBLE, 120, 10, 100, 20, top_,
                             reinterpret_cast<HMENU>(kLabelId), nullptr, nullptr);
    Journal::Get().Name(top_, "top");
    Journal::Get().Name(child_, "child");
    // Paints everything once and drains the queue, so that no update region or message left from
    // creation reaches a test. The journal is cleared last, or it would still hold those first
    // paints.
    UpdateWindow(top_);
    ui::Run();
    Journal::Get().Clear();
  }
  void TearDown() override {
    DestroyWindow(top_);
    spy_.reset();
    Journal::Get().ignored = ignored_;
    UiTest::TearDown();
  }

 public:
  // Public because the row lambdas take a Messages&; a test class derived from the fixture could
  // not reach protected members through a reference to the base.
  std::set<UINT> ignored_;
  std::unique_ptr<SpyClass> spy_;
  HWND top_ = nullptr, child_ = nullptr, label_ = nullptr;
};

TEST_F(Messages, ArriveInWindowsOrder) {
  struct Row {
    const char* what;
    // Gets the fixture as an argument, so the lambdas need no capture.
    std::function<void(Messages&)> act;
    // Passed to Take as a filter. It may name messages that must not come: WM_NCPAINT is listed in
    // the first rows, so an unwanted frame paint would fail them.
    std::set<std::string> heard;  // the messages the row looks at
    std::vector<std::string> expected;
  } rows[] = {
      {"an invalidated window erases inside its WM_PAINT",
       [](Messages& t) {
         InvalidateRect(t.child_, nullptr, TRUE);
         UpdateWindow(t.child_);
       },
       {"WM_PAINT", "WM_ERASEBKGND", "WM_NCPAINT"},
       {"child WM_PAINT", "child WM_ERASEBKGND"}},
      {"invalidated without erasing",
       [](Messages& t) {
         InvalidateRect(t.child_, nullptr, FALSE);
         UpdateWindow(t.child_);
       },
       {"WM_PAINT", "WM_ERASEBKGND", "WM_NCPAINT"},
       {"child WM_PAINT"}},
      {"validated before the update",
       [](Messages& t) {
         InvalidateRect(t.child_, nullptr, TRUE);
         // Empties the update region. UpdateWindow sends WM_PAINT only when that region is not
         // empty, so nothing is expected.
         ValidateRect(t.child_, nullptr);
         UpdateWindow(t.child_);
       },
       {"WM_PAINT", "WM_ERASEBKGND", "WM_NCPAINT"},
       {}},
      {"a frame redrawn now is painted from BeginPaint",
       [](Messages& t) { RedrawWindow(t.child_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW); },
       {"WM_PAINT", "WM_ERASEBKGND", "WM_NCPAINT"},
       {"child WM_PAINT", "child WM_NCPAINT"}},
      {"F1 asks the focused child for help, which passes it up",
       [](Messages& t) {
         // Keyboard input goes to the focused window, so without this the child would not be the
         // first to hear WM_HELP.
         SetFocus(t.child_);
         ui::PressKey(VK_F1);
         ui::Run();
       },
       {"WM_HELP"},
       {"child WM_HELP", "top WM_HELP"}},
      {"a right click ends in a context menu, passed up",
       [](Messages&) {
         ui::Step([] {
           HWND child = ui::FindControl(kChildId);
           RECT r;
           GetWindowRect(child, &r);
           ui::RightClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
           return true;
         });
         ui::Run();
       },
       {"WM_RBUTTONDOWN", "WM_RBUTTONUP", "WM_CONTEXTMENU"},
       {"child WM_RBUTTONDOWN", "child WM_RBUTTONUP", "child WM_CONTEXTMENU", "top WM_CONTEXTMENU"}},
      {"a static asks its parent for its colours as it paints",
       [](Messages& t) {
         InvalidateRect(t.label_, nullptr, TRUE);
         UpdateWindow(t.label_);
       },
       {"WM_CTLCOLORSTATIC"},
       {"top WM_CTLCOLORSTATIC"}},
      {"the pointer over a child asks it for the cursor, and its parent",
       [](Messages&) {
         ui::HoverControl(kChildId);
         ui::Run();
       },
       {"WM_SETCURSOR"},
       {"child WM_SETCURSOR", "top WM_SETCURSOR"}},
      {"a theme change reaches every window, once a change",
       [](Messages&) {
         // Three calls but two changes, as the second sets what is already set. Two changes times
         // two named windows give the four entries expected, and the theme ends inactive.
         winplat::test::SetThemeActive(true);
         winplat::test::SetThemeActive(true);
         winplat::test::SetThemeActive(false);
       },
       {"WM_THEMECHANGED"},
       {"top WM_THEMECHANGED", "child WM_THEMECHANGED", "top WM_THEMECHANGED", "child WM_THEMECHANGED"}},
      {"a child placed without SWP_NOACTIVATE is activated",
       [](Messages& t) { SetWindowPos(t.child_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       {"WM_WINDOWPOSCHANGING", "WM_CHILDACTIVATE", "WM_WINDOWPOSCHANGED"},
       {"child WM_WINDOWPOSCHANGING", "child WM_CHILDACTIVATE", "child WM_WINDOWPOSCHANGED"}},
      {"with SWP_NOACTIVATE it is not",
       [](Messages& t) { SetWindowPos(t.child_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
       {"WM_WINDOWPOSCHANGING", "WM_CHILDACTIVATE", "WM_WINDOWPOSCHANGED"},
       {"child WM_WINDOWPOSCHANGING", "child WM_WINDOWPOSCHANGED"}},
  };
  // The theme change finds this thread's windows by their thread's id.
  EXPECT_EQ(GetWindowThreadProcessId(top_, nullptr), GetCurrentThreadId());
  // The rows run in order on the same windows, so focus and pointer position carry over from one
  // to the next; only the journal starts empty each time.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Journal::Get().Clear();
    row.act(*this);
    // Tells a failed input step apart from messages that came in the wrong order.
    EXPECT_EQ(ui::LastStepError(), "");
    EXPECT_EQ(Journal::Get().Take(row.heard), row.expected);
  }
}

TEST_F(Messages, WindowFromPointFindsWhereAClickGoes) {
  auto centre = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  RECT top;
  GetWindowRect(top_, &top);
  // All points are in screen coordinates. The top window spans (10, 10) to (310, 210), so the
  // caption point is (50, 18) and the last one, (810, 710), lies well outside it.
  struct Row {
    const char* what;
    POINT at;
    HWND expected;
  } rows[] = {{"a child", centre(child_), child_},
              {"a static lets the click through to its parent", centre(label_), top_},
              {"the caption", POINT{top.left + 40, top.top + 8}, top_},
              {"no window", POINT{top.right + 500, top.bottom + 500}, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(WindowFromPoint(row.at), row.expected);
  }
}

TEST_F(Messages, TimersComeUntilKilled) {
  ASSERT_EQ(SetTimer(top_, 7, 1, nullptr), 7u);
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) && msg.message != WM_TIMER) DispatchMessageW(&msg);
  EXPECT_EQ(msg.hwnd, top_);
  EXPECT_EQ(msg.wParam, 7u);
  // The loop above stops with the timer message fetched but not dispatched, so its fields can be
  // checked first. The window hears of it only now.
  DispatchMessageW(&msg);
  EXPECT_EQ(Journal::Get().Take({"WM_TIMER"}), std::vector<std::string>{"top WM_TIMER"});
  EXPECT_TRUE(KillTimer(top_, 7));
  // The filter covers WM_TIMER alone, so other queued messages cannot make this succeed.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(top_, 7));
  // A timer of a window that is not there is refused.
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x7777), 1, 1, nullptr), 0u);
}

// What a window asks for while it paints is painted next time; a window that
// answers WM_PAINT without painting is not asked again and again.
struct PaintCounter {
  // Static because a window procedure has no object to work on; the test sets these before each
  // row's measured paint.
  static inline int paints = 0;
  static inline bool beginPaint = true;
  static inline bool invalidateWhilePainting = false;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Counted before the early return, so a paint answered without BeginPaint counts too.
    ++paints;
    if (!beginPaint) return 0;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    // Must come after BeginPaint, which clears the update region and would swallow an earlier
    // request. Asking only in the first counted paint lets the message loop run dry.
    if (invalidateWhilePainting && paints == 1) {
      RECT late{5, 6, 25, 16};
      InvalidateRect(hwnd, &late, FALSE);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
};

TEST_F(Messages, AnInvalidationDuringPaintingIsKeptForTheNextPaint) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaintCounter::Proc;
  wc.lpszClassName = u"PaintCounter";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  struct Row {
    const char* what;
    bool beginPaint, invalidate, byUpdateWindow;
    int paintsAfterFirst;  // WM_PAINTs once the first delivery returned
    bool pendingAfterFirst;
    int paintsAtEnd;  // once the message loop ran dry
  } rows[] = {
      {"painted, asking again, by UpdateWindow", true, true, true, 1, true, 2},
      {"painted, asking again, by the message loop", true, true, false, 2, false, 2},
      {"painted, not asking again", true, false, true, 1, false, 1},
      {"answered without BeginPaint, by UpdateWindow", false, false, true, 1, false, 1},
      {"answered without BeginPaint, by the message loop", false, false, false, 1, false, 1},
  };
  // In the first row UpdateWindow delivers one WM_PAINT, leaving the late rectangle pending, and
  // ui::Run brings the second. In the second row the peek loop already delivers both, so nothing
  // is pending after it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND w = CreateWindowExW(0, u"PaintCounter", u"", WS_CHILD | WS_VISIBLE, 10, 80, 60, 40, top_, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    // Gets the new window's own first paint out of the way before the counter is set to zero.
    UpdateWindow(w);
    ui::Run();
    PaintCounter::paints = 0;
    PaintCounter::beginPaint = row.beginPaint;
    PaintCounter::invalidateWhilePainting = row.invalidate;
    InvalidateRect(w, nullptr, TRUE);
    RECT pending{};
    if (row.byUpdateWindow) {
      UpdateWindow(w);
    } else {
      MSG msg{};
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_EQ(PaintCounter::paints, row.paintsAfterFirst);
    EXPECT_EQ(GetUpdateRect(w, &pending, FALSE) != FALSE, row.pendingAfterFirst);
    // The same rectangle as in PaintCounter::Proc: only this 20 by 10 part may be pending, not the
    // whole client area.
    const RECT late{5, 6, 25, 16};
    if (row.pendingAfterFirst) {
      EXPECT_TRUE(EqualRect(&pending, &late));
    }
    ui::Run();
    EXPECT_EQ(PaintCounter::paints, row.paintsAtEnd);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    DestroyWindow(w);
  }
  // The flags outlive the test, so they go back to their initial values.
  PaintCounter::beginPaint = true;
  PaintCounter::invalidateWhilePainting = false;
  UnregisterClassW(u"PaintCounter", nullptr);
}

}  // namespace
