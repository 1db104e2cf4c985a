// Window classes and windows: registration per module, the messages of
// creation and destruction in Windows' order, window longs and subclassing,
// text, properties, geometry, and what calls on a destroyed window answer.
#include "ui_support.h"

#include <win/imm.h>

namespace {

using ui_test::Journal;
using ui_test::SpyClass;
using ui_test::UiTest;

// Checks the window manager mostly by listening: windows of the class "Spy" write what they hear
// to the Journal, and a test takes the lines after each call and compares them in order. A
// SpyClass must exist before MakeTop or any "Spy" window is created, and must outlast those
// windows. Tests that need a window to refuse creation or destroy itself register a class with
// their own procedure. Each test destroys what it made, because the fixture counts windows and
// classes afterwards.
class Windows : public UiTest {};

// With the default style the window is shown at once and takes activation and focus; tests that
// want neither pass WS_POPUP alone.
HWND MakeTop(const char* name, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  HWND h = CreateWindowExW(0, u"Spy", u"Top", style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  Journal::Get().Name(h, name);
  return h;
}

TEST_F(Windows, ClassesBelongToTheirModule) {
  SpyClass spy;
  ASSERT_NE(spy.atom(), 0);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ui_test::SpyProc;
  wc.lpszClassName = u"spy";  // the same name without regard to case
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASSW info{};
  EXPECT_TRUE(GetClassInfoW(nullptr, u"SPY", &info));
  // The 16 extra bytes SpyClass asked for, which shows that the lookup found that class.
  EXPECT_EQ(info.cbWndExtra, 16);
  EXPECT_EQ(info.lpfnWndProc, ui_test::SpyProc);
  EXPECT_FALSE(GetClassInfoW(nullptr, u"Nobody", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  // The system's classes are there for every module.
  EXPECT_TRUE(GetClassInfoW(nullptr, u"Button", &info));
  EXPECT_TRUE(GetClassInfoW(nullptr, MAKEINTRESOURCEW(0x8002), &info));

  HWND w = CreateWindowExW(0, u"Spy", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Refused while w exists, and the class stays registered. Once w is destroyed, SpyClass can
  // unregister it at the end of the test.
  EXPECT_FALSE(UnregisterClassW(u"Spy", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
}

TEST_F(Windows, CreationAndDestructionInWindowsOrder) {
  // The windows are named once made: what they hear while being made is
  // under "?".
  SpyClass spy;
  // From here on the journal holds just what creating the window causes. Painting messages are in
  // the ignored set and so are missing from the list.
  Journal::Get().Clear();
  HWND top = MakeTop("top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Journal::Get().Take(),
            (std::vector<std::string>{"? WM_NCCREATE", "? WM_NCCALCSIZE", "? WM_CREATE", "? WM_SIZE", "? WM_MOVE",
                                      "? WM_SHOWWINDOW", "? WM_WINDOWPOSCHANGING", "? WM_NCACTIVATE", "? WM_ACTIVATE",
                                      "? WM_SETFOCUS", "? WM_WINDOWPOSCHANGED"}));
  // A child does not take the focus when it is made, so its list ends with the parent hearing
  // WM_PARENTNOTIFY.
  HWND child = CreateWindowExW(0, u"Spy", u"", WS_CHILD | WS_VISIBLE, 1, 2, 50, 40, top, reinterpret_cast<HMENU>(7),
                               nullptr, nullptr);
  Journal::Get().Name(child, "child");
  EXPECT_EQ(Journal::Get().Take(), (std::vector<std::string>{"? WM_NCCREATE", "? WM_NCCALCSIZE", "? WM_CREATE",
                                                             "? WM_SIZE", "? WM_MOVE", "top WM_PARENTNOTIFY"}));
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_TRUE(IsChild(top, child));

  // Activation and focus are lost first. Then WM_DESTROY goes from parent to child, while
  // WM_NCDESTROY goes the other way, so the parent is the last to go.
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Journal::Get().Take(),
            (std::vector<std::string>{"top WM_WINDOWPOSCHANGING", "top WM_WINDOWPOSCHANGED", "top WM_NCACTIVATE",
                                      "top WM_ACTIVATE", "top WM_KILLFOCUS", "top WM_DESTROY", "child WM_DESTROY",
                                      "child WM_NCDESTROY", "top WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
}

LRESULT CALLBACK Refuse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Journal::Get().Add(hwnd, msg, wParam, lParam);
  // The creation parameter chooses where to refuse: a non-null one stops at WM_NCCREATE, a null
  // one gets as far as WM_CREATE. The test on msg comes first because lParam is a CREATESTRUCTW
  // just for those two messages.
  if (msg == WM_NCCREATE && GetPropW(hwnd, u"x") == nullptr && reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams)
    return FALSE;
  if (msg == WM_CREATE && !reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams) return -1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, RefusedCreationCleansUp) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Refuse;
  wc.lpszClassName = u"Refuser";
  ASSERT_TRUE(RegisterClassExW(&wc));
  struct Row {
    const char* what;
    void* param;
    std::vector<std::string> messages;
  } rows[] = {
      {"WM_NCCREATE answers FALSE", reinterpret_cast<void*>(1), {"? WM_NCCREATE", "? WM_NCDESTROY"}},
      {"WM_CREATE answers -1",
       nullptr,
       {"? WM_NCCREATE", "? WM_NCCALCSIZE", "? WM_CREATE", "? WM_DESTROY", "? WM_NCDESTROY"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Counted anew for each row, so a window left behind is reported under the row that left it.
    int live = winplat::ui::LiveWindows();
    EXPECT_EQ(CreateWindowExW(0, u"Refuser", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, row.param), nullptr);
    // A window refused at WM_NCCREATE gets no WM_DESTROY, while one refused at WM_CREATE gets
    // both. The name is "?" because the caller receives no handle to name.
    EXPECT_EQ(Journal::Get().Take(), row.messages);
    EXPECT_EQ(winplat::ui::LiveWindows(), live);
  }
  UnregisterClassW(u"Refuser", nullptr);
}

TEST_F(Windows, FailureResults) {
  SpyClass spy;
  HWND top = MakeTop("top", WS_POPUP);
  HWND child = CreateWindowExW(0, u"Spy", u"", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  // Takes the child with it. Both handles are kept on purpose, as the stale ones the rows below
  // use.
  DestroyWindow(top);
  struct Row {
    const char* what;
    // Returns true when the call failed in the way expected.
    std::function<bool()> call;
    DWORD error;  // 0: the call checks its own error
  } rows[] = {
      {"an unknown class",
       [] {
         return CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr) ==
                nullptr;
       },
       ERROR_CANNOT_FIND_WND_CLASS},
      {"a child without a parent",
       [] {
         return CreateWindowExW(0, u"Spy", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr) == nullptr;
       },
       ERROR_TLW_WITH_WSCHILD},
      {"a message to a destroyed window", [&] { return SendMessageW(top, WM_USER, 1, 2) == 0; },
       ERROR_INVALID_WINDOW_HANDLE},
      {"posting to a destroyed child", [&] { return !PostMessageW(child, WM_USER, 0, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroying it again", [&] { return !DestroyWindow(top); }, ERROR_INVALID_WINDOW_HANDLE},
      {"its text", [&] { return !SetWindowTextW(top, u"x"); }, ERROR_INVALID_WINDOW_HANDLE},
      {"a window long past the extra bytes",
       [] {
         HWND w = CreateWindowExW(0, u"Spy", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
         // The last long in the 16 bytes begins at 8, so 16 is out of range. The error is read
         // before DestroyWindow can change it.
         bool failed = GetWindowLongPtrW(w, 16) == 0 && GetLastError() == ERROR_INVALID_INDEX;
         DestroyWindow(w);
         return failed;
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared so that an error left by the row before cannot pass for this row's.
    SetLastError(0);
    EXPECT_TRUE(row.call());
    if (row.error) {
      EXPECT_EQ(GetLastError(), row.error);
    }
  }
}

TEST_F(Windows, LongsSubclassingTextAndProperties) {
  SpyClass spy;
  HWND w = MakeTop("w", WS_POPUP);
  // The call returns the value it replaces, which is 0 in a new window.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 42);
  // Offset 8 is the second of the two longs in the class's extra bytes.
  EXPECT_EQ(SetWindowLongPtrW(w, 8, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, 8), 0x1234);

  // Static because the procedure below must become a plain function pointer, which a lambda that
  // captures cannot.
  static WNDPROC previous;
  static std::vector<UINT> seen;
  // A static keeps its contents if the test is run again in the same process.
  seen.clear();
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(m);
        if (m == WM_USER) return 99;
        // Passes the rest on to SpyProc, so the text calls below still work.
        return CallWindowProcW(previous, h, m, wp, lp);
      })));
  EXPECT_EQ(previous, ui_test::SpyProc);
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 99);
  EXPECT_TRUE(SetWindowTextW(w, u"Hello"));
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(w, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Hello");
  // Room for three characters holds two and the terminator, so the text is cut to "He" and the
  // length is 2.
  EXPECT_EQ(GetWindowTextW(w, text, 3), 2);
  EXPECT_EQ(std::u16string(text), u"He");
  // Nothing was sent to the window between the subclassing and the WM_USER above.
  EXPECT_EQ(seen.front(), static_cast<UINT>(WM_USER));

  EXPECT_TRUE(SetPropW(w, u"Key", reinterpret_cast<HANDLE>(5)));
  EXPECT_EQ(GetPropW(w, u"Key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropW(w, u"Key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropW(w, u"Key"), nullptr);
  DestroyWindow(w);
}

TEST_F(Windows, EachWindowKeepsItsInputContext) {
  HWND a = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  HIMC shared = ImmGetContext(a);
  EXPECT_NE(shared, nullptr) << "a new window has the default context";
  EXPECT_EQ(ImmGetContext(b), shared);
  // Returns the context being replaced. The same rule gives null further down, when the shared one
  // is put back.
  EXPECT_EQ(ImmAssociateContext(b, nullptr), shared) << "the one it had";
  EXPECT_EQ(ImmGetContext(b), nullptr) << "its input method is off";
  EXPECT_EQ(ImmGetContext(a), shared) << "the others keep theirs";
  EXPECT_EQ(ImmAssociateContext(b, shared), nullptr);
  EXPECT_EQ(ImmGetContext(b), shared) << "and on again";
  EXPECT_TRUE(ImmReleaseContext(b, shared));
  // Destroys b as well, as its child, so the calls below work on a stale handle.
  DestroyWindow(a);
  SetLastError(0);
  EXPECT_EQ(ImmGetContext(b), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(ImmAssociateContext(b, shared), nullptr);
  EXPECT_FALSE(ImmReleaseContext(b, shared));
}

TEST_F(Windows, GeometryAndCoordinates) {
  SpyClass spy;
  HWND top =
      CreateWindowExW(0, u"Spy", u"", WS_POPUP | WS_BORDER, 100, 50, 202, 102, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(WS_EX_CLIENTEDGE, u"Spy", u"", WS_CHILD | WS_VISIBLE, 10, 20, 54, 44, top, nullptr,
                               nullptr, nullptr);
  RECT r;
  GetClientRect(top, &r);
  // The border takes one pixel on each side: 202 - 2 = 200 and 102 - 2 = 100.
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 100);
  GetWindowRect(child, &r);
  // The child's place is counted from the parent's client area: 100 for the window, 1 for the
  // border and 10 for the child make 111.
  EXPECT_EQ(r.left, 100 + 1 + 10);
  EXPECT_EQ(r.top, 50 + 1 + 20);
  GetClientRect(child, &r);
  // The client edge takes two pixels on each side: 54 - 4 = 50.
  EXPECT_EQ(r.right, 50);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 100 + 1 + 10 + 2);
  EXPECT_EQ(p.y, 50 + 1 + 20 + 2);
  POINT q{3, 4};
  MapWindowPoints(child, top, &q, 1);
  // The child's client area starts 10 + 2 = 12 across and 20 + 2 = 22 down in the parent, so (3,
  // 4) becomes (15, 26).
  EXPECT_EQ(q.x, 3 + 12);
  EXPECT_EQ(q.y, 4 + 22);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
  // A point in the parent that no child covers gives the parent itself and not null.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{5, 5}), top);
  DestroyWindow(top);
}

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<std::string>*>(lp)->push_back(Journal::Get().NameOf(h));
  // TRUE keeps the enumeration going to the end.
  return TRUE;
}

TEST_F(Windows, EnumChildWindowsWalksTheTreeInZOrder) {
  SpyClass spy;
  HWND top = MakeTop("top", WS_POPUP);
  auto make = [](HWND parent, const char* name) {
    HWND h = CreateWindowExW(0, u"Spy", u"", WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr);
    Journal::Get().Name(h, name);
    return h;
  };
  HWND a = make(top, "a");
  make(a, "a1");
  make(top, "b");
  std::vector<std::string> seen;
  EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&seen));
  // Goes down into a before moving on to b, so the grandchild comes straight after its parent.
  // Siblings come in the order they were made.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "b"}));
  DestroyWindow(top);
}

LRESULT CALLBACK DestroyInDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Journal::Get().Add(hwnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) {
    // The nested call must not start a second round of WM_DESTROY, or this procedure would call
    // itself without end.
    DestroyWindow(hwnd);                    // again, while it goes
    SendMessageW(hwnd, WM_USER + 1, 0, 0);  // still answered until WM_NCDESTROY
  }
  if (msg == WM_USER) DestroyWindow(hwnd);  // destroys itself inside a message
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, ReentrantDestructionGoesOnce) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DestroyInDestroy;
  wc.lpszClassName = u"Selfish";
  ASSERT_TRUE(RegisterClassExW(&wc));
  HWND w = CreateWindowExW(0, u"Selfish", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  Journal::Get().Name(w, "w");
  // Drops the creation messages, leaving just those of the destruction.
  Journal::Get().Clear();
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
  // The window hears WM_DESTROY once, although DestroyWindow is called twice. "0x0401" is WM_USER
  // + 1, sent from within WM_DESTROY and still delivered.
  EXPECT_EQ(Journal::Get().Take(),
            (std::vector<std::string>{"w WM_USER", "w WM_DESTROY", "w 0x0401", "w WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(w));
  UnregisterClassW(u"Selfish", nullptr);
}

TEST_F(Windows, FocusMovesWithKillBeforeSet) {
  SpyClass spy;
  HWND top = MakeTop("top");
  HWND a = CreateWindowExW(0, u"Spy", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"Spy", u"", WS_CHILD | WS_VISIBLE, 9, 0, 5, 5, top, nullptr, nullptr, nullptr);
  Journal::Get().Name(a, "a");
  Journal::Get().Name(b, "b");
  // The rows depend on their order: each starts with the focus where the last one left it, and the
  // first with top, which took it when it was shown.
  struct Row {
    const char* what;
    HWND to;
    std::vector<std::string> messages;
  } rows[] = {
      {"top to a", a, {"top WM_KILLFOCUS", "a WM_SETFOCUS"}},
      {"a to b", b, {"a WM_KILLFOCUS", "b WM_SETFOCUS"}},
      {"b to b", b, {}},
      {"b to nothing", nullptr, {"b WM_KILLFOCUS"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Journal::Get().Clear();
    SetFocus(row.to);
    EXPECT_EQ(Journal::Get().Take(), row.messages);
    EXPECT_EQ(GetFocus(), row.to);
  }
  // Disabling the window with the focus takes the focus away.
  SetFocus(a);
  Journal::Get().Clear();
  EnableWindow(a, FALSE);
  // The focus is lost before WM_ENABLE arrives, and no other window is given it.
  EXPECT_EQ(Journal::Get().Take(), (std::vector<std::string>{"a WM_CANCELMODE", "a WM_KILLFOCUS", "a WM_ENABLE"}));
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(top);
}

TEST_F(Windows, PostedMessagesQuitAndPeek) {
  SpyClass spy;
  HWND w = MakeTop("w", WS_POPUP);
  PostMessageW(w, WM_USER, 1, 0);
  PostMessageW(w, WM_USER + 1, 2, 0);
  PostQuitMessage(3);
  MSG msg;
  // The filter looks past the WM_USER in front, and PM_NOREMOVE leaves the message queued, so the
  // loop below still gets both in posting order.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // The quit was asked for before any message was read, yet it comes after the posted ones.
  // GetMessageW answers it with 0, which is what ends a message loop, and wParam carries the exit
  // code 3.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // The messages were removed as they were read, so none is left in this range.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 5, PM_REMOVE));
  DestroyWindow(w);
}

TEST_F(Windows, MouseLeaveAfterTracking) {
  SpyClass spy;
  HWND top = MakeTop("top");
  HWND a = CreateWindowExW(0, u"Spy", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, reinterpret_cast<HMENU>(5),
                           nullptr, nullptr);
  Journal::Get().Name(a, "a");
  // The pointer has to be over the window before leaving it can be tracked.
  winplat::ui::HoverControl(5);
  winplat::ui::Run();
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, a, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // Drops what the hover and the tracking caused, so the line checked below comes from the move
  // away.
  Journal::Get().Clear();
  winplat::ui::HoverControl(0);
  winplat::ui::Run();
  // Other messages the move brings are filtered out; exactly one WM_MOUSELEAVE is expected from
  // one tracking request.
  EXPECT_EQ(Journal::Get().Take({"WM_MOUSELEAVE"}), (std::vector<std::string>{"a WM_MOUSELEAVE"}));
  DestroyWindow(top);
}

}  // namespace
