// The host's input: steps queued per thread and run when the thread has no
// message waiting, raw mouse and keyboard input routed to its window when
// it is taken from the queue, and pictures of windows.
#include "user/answers.h"
#include "user/messages.h"
#include "user/wm.h"

#include <win/commctrl.h>
#include <win/process.h>
#include <winplat/picture.h>
#include <winplat/ui_host.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace winplat::user {

int BeepCount();
void PaintPending(HWND hwnd);

namespace {

// One thread's script of input. A step returns false to stop the script, which drops every step
// still waiting.
struct Steps {
  std::deque<std::function<bool()>> queue;
  std::string error;
  bool hooked = false;
  // Steps queued by a step while it runs come right after it, in order.
  bool running = false;
  std::vector<std::function<bool()>> added;
  // Asked when the queue is empty and no timer is pending; its result tells the idle hook whether
  // anything was done.
  std::function<bool()> runOut;
};

// Being thread-local, the steps need no lock, but a step queued on one thread can run on that
// thread only.
Steps& MySteps() {
  thread_local Steps steps;
  return steps;
}

// A window counts as disabled if any window up its parent chain is, so a control in a disabled
// dialog takes no clicks.
bool Disabled(HWND hwnd) {
  for (HWND h = hwnd; h; h = GetAncestor(h, GA_PARENT))
    if (!IsWindowEnabled(h)) return true;
  return false;
}

// Top-level windows under the point, the one in front first: topmost ones,
// then owned ones above their owners, then the later made.
std::vector<HWND> TopLevelsAt(POINT p) {
  // The key is topmost flag, owner depth, handle value, compared in that order and sorted
  // descending. A topmost window of depth 0 thus comes before an ordinary one of depth 3, and
  // between equals the higher handle wins.
  std::vector<std::pair<std::tuple<int, int, uintptr_t>, HWND>> found;
  std::lock_guard lock(UserLock());
  for (auto& [h, w] : Windows()) {
    if (w->parent || !(w->style & WS_VISIBLE) || w->thread != std::this_thread::get_id()) continue;
    if (!PtInRect(&w->rect, p)) continue;
    int depth = 0;
    // The limit of 16 also ends the walk should owners form a loop.
    for (auto o = FindQuiet(w->owner); o && depth < 16; o = FindQuiet(o->owner)) ++depth;
    found.push_back({{(w->exStyle & WS_EX_TOPMOST) ? 1 : 0, depth, reinterpret_cast<uintptr_t>(h)}, h});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<HWND> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

// Finds the deepest visible child under a point by recursion, trying siblings in list order. The
// list is copied under the lock and the lock let go before SendMessageW, since a window procedure
// may run any code and change the tree. Each child's rect is relative to the parent's client area,
// hence the converted point.
HWND ChildAt(HWND parent, POINT screen) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(UserLock());
    auto p = FindQuiet(parent);
    if (!p) return nullptr;
    children = p->children;
  }
  POINT local = screen;
  ScreenToClient(parent, &local);
  for (HWND c : children) {
    auto cw = FindQuiet(c);
    if (!cw || !(cw->style & WS_VISIBLE) || !PtInRect(&cw->rect, local)) continue;
    // A transparent answer passes the point on to the next sibling, and the child's own children
    // are not tried.
    if (SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
    HWND deeper = ChildAt(c, screen);
    return deeper ? deeper : c;
  }
  return nullptr;
}

// Turns raw mouse input into the message a window receives, filling in the target, the time and
// the coordinates. False means there is nothing to deliver. The cursor position is updated even
// then.
bool ResolveMouse(MSG* m) {
  ThreadInput& in = Input();
  POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  in.cursorPos = p;
  m->pt = p;
  // A window with the capture gets the input wherever the point is, and is later treated as if hit
  // in its client area.
  HWND target = in.capture ? in.capture : ui::WindowAt(p);
  if (in.tracked && in.tracked != target) {
    // The leave message is sent once per request, so the tracking is cleared along with it.
    PostMessageW(in.tracked, WM_MOUSELEAVE, 0, 0);
    in.tracked = nullptr;
  }
  if (!target) return false;
  bool down = m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN;
  if (Disabled(target)) {
    if (down) MessageBeep(0);
    return false;
  }
  LRESULT hit = in.capture ? HTCLIENT : SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  // The hit test ran the window's own code, which may have destroyed it. The same check follows
  // the activation and cursor messages.
  if (!IsWindow(target)) return false;
  HWND root = RootOf(target);
  // Only a press can activate, and only if the target's root is not active yet. The two EAT
  // answers swallow the press after any activation is done.
  if (down && root != GetActiveWindow()) {
    LRESULT how = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, m->message));
    if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) SetActiveWindow(root);
    if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return false;
  }
  if (!in.capture) SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, m->message));
  if (!IsWindow(target)) return false;
  // The time field carries a mark from PostClick here, not a time. Without CS_DBLCLKS the second
  // press stays an ordinary button-down. The real tick count replaces the mark below, so the mark
  // must be read first.
  if (m->message == WM_LBUTTONDOWN && m->time == kSecondClick) {
    auto w = FindQuiet(target);
    if (w && (w->cls->style & CS_DBLCLKS)) m->message = WM_LBUTTONDBLCLK;
  }
  m->time = GetTickCount();
  m->hwnd = target;
  if (hit != HTCLIENT) {
    // Client and non-client mouse messages are numbered in the same order, so shifting the base is
    // enough: WM_LBUTTONDOWN, 0x201, becomes 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN. lParam
    // keeps screen coordinates, as non-client messages require.
    m->message = m->message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m->wParam = static_cast<WPARAM>(hit);
    return true;
  }
  POINT local = p;
  ScreenToClient(target, &local);
  m->lParam = MAKELPARAM(local.x, local.y);
  return true;
}

// The window field holds kRawInput instead of a target. The real one is chosen when the message is
// taken out, so input posted earlier can first move the focus or open a window.
void Raw(UINT msg, WPARAM wParam, LPARAM lParam, DWORD time = 0) {
  PostTo(std::this_thread::get_id(), MSG{kRawInput, msg, wParam, lParam, time, {}});
}

POINT CentreOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Keeps the message for LastStepError and drops the waiting steps. The calling step should still
// return false, so that RunOneStep also discards what that step had added.
void Fail(const std::string& what) {
  MySteps().error = what;
  MySteps().queue.clear();
}

// True means a step ran, even one that failed; the script's end shows in the empty queue.
bool RunOneStep() {
  Steps& s = MySteps();
  // With a timer set, the wait ends of itself: not yet run out.
  if (s.queue.empty()) return s.runOut && !TimersPending() && s.runOut();
  // The step is moved out and popped before it runs, because it may clear or extend the queue
  // itself.
  auto step = std::move(s.queue.front());
  s.queue.pop_front();
  s.running = true;
  bool ok = step();
  s.running = false;
  if (!ok) {
    s.queue.clear();
    s.added.clear();
    return true;
  }
  // If A runs with B and C waiting and adds X and Y, the queue becomes X, Y, B, C.
  s.queue.insert(s.queue.begin(), std::make_move_iterator(s.added.begin()), std::make_move_iterator(s.added.end()));
  s.added.clear();
  return true;
}

void Hook() {
  if (MySteps().hooked) return;
  MySteps().hooked = true;
  // Requiring an empty message queue means that all the input one step posted is handled before
  // the next step looks at the windows.
  SetIdleWork([] { return QueueEmpty() && RunOneStep(); });
}

void Queue(std::function<bool()> step) {
  Hook();
  if (MySteps().running)
    MySteps().added.push_back(std::move(step));
  else
    MySteps().queue.push_back(std::move(step));
}

// A step that must run right after the current one.
void Next(std::function<bool()> step) { Queue(std::move(step)); }

void PostClick(POINT p, UINT down, UINT up, WPARAM button, bool second = false) {
  // The move comes first, as with a real mouse, so that cursor and leave handling happen before
  // the press.
  Raw(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  Raw(down, button, MAKELPARAM(p.x, p.y), second ? kSecondClick : 0);
  Raw(up, 0, MAKELPARAM(p.x, p.y));
}

WPARAM ButtonKeys(WPARAM button, UINT modifiers) {
  return button | ((modifiers & ui::kShift) ? MK_SHIFT : 0) | ((modifiers & ui::kControl) ? MK_CONTROL : 0);
}

// Takes a rectangle in client coordinates and clicks its centre. The result is true so that a step
// can return it directly.
bool ClickItemRect(HWND hwnd, RECT r, WPARAM keys = MK_LBUTTON) {
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &p);
  PostClick(p, WM_LBUTTONDOWN, WM_LBUTTONUP, keys);
  return true;
}

// The control is looked up when the step runs, not when it is queued, so a script may name
// controls of a dialog that an earlier step opens.
std::function<bool()> WithControl(int id, std::function<bool(HWND)> then) {
  return [id, then] {
    HWND h = ui::FindControl(id);
    if (!h) {
      Fail("no visible control with id " + std::to_string(id));
      return false;
    }
    return then(h);
  };
}

// A dropped list is a window without a parent, so searching the combo box's children would not
// find it.
HWND DroppedList() {
  std::lock_guard lock(UserLock());
  for (auto& [h, w] : Windows())
    if (!w->parent && (w->style & WS_VISIBLE) && w->cls->name == u"ComboLBox") return h;
  return nullptr;
}

// Searches depth first below root, not root itself, and skips hidden windows with everything
// inside them. A nonzero id decides alone; the class name counts only when the id is 0.
HWND FindDeep(HWND root, int id, const char16_t* cls) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(UserLock());
    auto w = FindQuiet(root);
    if (!w) return nullptr;
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = FindQuiet(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    if ((id && cw->id == id) || (!id && cls && cw->cls->name == cls)) return c;
    if (HWND deeper = FindDeep(c, id, cls)) return deeper;
  }
  return nullptr;
}

}  // namespace

bool ResolveRawInput(MSG* m) {
  if (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST) return ResolveMouse(m);
  // Keyboard input goes to the focus window, or to the active window when nothing has the focus.
  // With neither, it is not delivered.
  HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
  if (!target) return false;
  m->hwnd = target;
  m->time = GetTickCount();
  m->pt = Input().cursorPos;
  return true;
}

}  // namespace winplat::user

using namespace winplat::user;

namespace winplat::ui {

HWND WindowAt(POINT screen) {
  for (HWND top : TopLevelsAt(screen)) {
    // A hit on the frame belongs to the top-level window, so children are searched only for a
    // client hit. The window in front always settles the answer.
    if (SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) != HTCLIENT) return top;
    HWND child = ChildAt(top, screen);
    return child ? child : top;
  }
  return nullptr;
}

HWND FindControl(int id, HWND root) {
  if (!root) root = GetActiveWindow();
  return root ? FindDeep(root, id, nullptr) : nullptr;
}

void ClickAt(POINT screen) {
  Queue([screen] {
    PostClick(screen, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
    return true;
  });
}

void RightClickAt(POINT screen) {
  Queue([screen] {
    PostClick(screen, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
    return true;
  });
}

void ClickControl(int id) {
  Queue(WithControl(id, [](HWND h) {
    PostClick(CentreOf(h), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
    return true;
  }));
}

void DoubleClickControl(int id, UINT modifiers) {
  const WPARAM keys = ButtonKeys(MK_LBUTTON, modifiers);
  Queue(WithControl(id, [keys](HWND h) {
    POINT p = CentreOf(h);
    PostClick(p, WM_LBUTTONDOWN, WM_LBUTTONUP, keys);
    // The second press carries the mark that lets ResolveMouse turn it into a double click.
    PostClick(p, WM_LBUTTONDOWN, WM_LBUTTONUP, keys, true);
    return true;
  }));
}

void ClickWindow(HWND hwnd) {
  Queue([hwnd] {
    // The handle was captured when the step was queued, and the window may have been destroyed
    // since.
    if (!IsWindow(hwnd)) {
      Fail("the window to click is gone");
      return false;
    }
    PostClick(CentreOf(hwnd), WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
    return true;
  });
}

void HoverControl(int id) {
  if (!id) {
    Queue([] {
      // Id 0 moves the pointer away from the controls. 0x7000 is 28672, still positive when read
      // back as a signed 16-bit coordinate.
      Raw(WM_MOUSEMOVE, 0, MAKELPARAM(0x7000, 0x7000));
      return true;
    });
    return;
  }
  Queue(WithControl(id, [](HWND h) {
    POINT p = CentreOf(h);
    Raw(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    return true;
  }));
}

void TypeText(const std::u16string& text) {
  Queue([text] {
    // One WM_CHAR per UTF-16 unit, so a character outside the basic plane arrives as two messages.
    // No key-down or key-up goes with them.
    for (char16_t c : text) Raw(WM_CHAR, c, 1);
    return true;
  });
}

void PressKey(UINT vk, UINT modifiers) {
  Queue([vk, modifiers] {
    // Modifiers go down before the key and up after it. With Alt the key itself uses the WM_SYSKEY
    // messages.
    const std::pair<UINT, UINT> mods[] = {{kShift, VK_SHIFT}, {kControl, VK_CONTROL}, {kAlt, VK_MENU}};
    for (auto [bit, key] : mods)
      if (modifiers & bit) Raw(WM_KEYDOWN, key, 1);
    Raw((modifiers & kAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
    // Key-up flags: bits 31 and 30 mark a release of a key that was down, and the low bits hold a
    // repeat count of 1.
    Raw((modifiers & kAlt) ? WM_SYSKEYUP : WM_KEYUP, vk, 0xC0000001);
    for (auto [bit, key] : mods)
      if (modifiers & bit) Raw(WM_KEYUP, key, 0xC0000001);
    return true;
  });
}

void PickComboItem(int id, int index) {
  Queue(WithControl(id, [index](HWND combo) {
    if (index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0)) {
      Fail("combo box " + std::to_string(GetDlgCtrlID(combo)) + " has no item " + std::to_string(index));
      return false;
    }
    // The arrow drops the list of either kind of combo box; a click in a
    // drop-down's edit would only put the caret there.
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      RECT r;
      GetWindowRect(combo, &r);
      // Half a button's width in from the right edge: with right at 200 and a width of 16, x is
      // 191.
      POINT arrow{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, (r.top + r.bottom) / 2};
      PostClick(arrow, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
    }
    // The list appears only after the click on the arrow has been handled, so the choice must be a
    // step of its own. It runs ahead of steps queued earlier by the caller.
    Next([index] {
      HWND list = DroppedList();
      if (!list) {
        Fail("the combo box did not drop its list");
        return false;
      }
      // Scrolling must come before asking for the rectangle, or the click could land outside the
      // list.
      SendMessageW(list, LB_SETTOPINDEX, index, 0);
      RECT r;
      SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
      return ClickItemRect(list, r);
    });
    return true;
  }));
}

void PickListItem(int id, int index) {
  Queue(WithControl(id, [index](HWND list) {
    RECT r;
    if (SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR) {
      Fail("list box " + std::to_string(GetDlgCtrlID(list)) + " has no item " + std::to_string(index));
      return false;
    }
    RECT client;
    GetClientRect(list, &client);
    if (r.top < 0 || r.bottom > client.bottom) {
      SendMessageW(list, LB_SETTOPINDEX, index, 0);
      // Scrolling moved the item, so its rectangle is read again.
      SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    }
    return ClickItemRect(list, r);
  }));
}

void PickListViewItem(int id, int index, UINT modifiers) {
  Queue(WithControl(id, [index, modifiers](HWND view) {
    RECT r;
    if (!SendMessageW(view, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r))) {
      Fail("list view " + std::to_string(GetDlgCtrlID(view)) + " has no row " + std::to_string(index));
      return false;
    }
    // Narrows the row so that the click lands near its left end: a row from 0 to 300 is clicked at
    // 10, not 150.
    r.right = std::min<LONG>(r.right, r.left + 20);
    return ClickItemRect(view, r, ButtonKeys(MK_LBUTTON, modifiers));
  }));
}

void PickTab(int id, int index) {
  Queue([id, index] {
    HWND root = GetActiveWindow();
    // Id 0 means the first visible tab control in the active window, whatever its id.
    HWND tab = root ? FindDeep(root, id, id ? nullptr : u"SysTabControl32") : nullptr;
    RECT r;
    if (!tab || !SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r))) {
      Fail("no tab " + std::to_string(index) + " to pick");
      return false;
    }
    return ClickItemRect(tab, r);
  });
}

void Step(std::function<bool()> step) { Queue(std::move(step)); }
void ClearSteps() { MySteps().queue.clear(); }
void WhenStepsRunOut(std::function<bool()> work) {
  // The hook is needed even if no step is ever queued, since the idle work is what calls runOut.
  Hook();
  MySteps().runOut = std::move(work);
}
bool StepsPending() { return !MySteps().queue.empty(); }
std::string LastStepError() { return MySteps().error; }

// Handles messages until none is left, runs one step, and repeats. After a failed step it goes
// round once more for the messages already posted, then finds no steps and returns.
void Run() {
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND root = msg.hwnd ? RootOf(msg.hwnd) : nullptr;
      auto w = FindQuiet(root);
      // Dialogs get their keyboard handling, such as Tab and Enter, here; a message used that way
      // must not be dispatched again.
      if (w && w->dialog && IsDialogMessageW(root, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Run does not wait, so what runs when steps run out is not for it.
    if (!StepsPending() || !RunOneStep()) break;
  }
}

void AnswerNextMessageBox(int id) { ArrangeMessageBoxAnswer(id); }
void PickNextMenuItem(UINT id) { ArrangeMenuPick(id); }

std::vector<MessageBoxSeen> MessageBoxesShown() {
  std::vector<MessageBoxSeen> out;
  for (const auto& r : user::MessageBoxesShown()) out.push_back({r.text, r.caption, r.type, r.result});
  return out;
}

int BeepCount() { return user::BeepCount(); }

bool WriteWindowPicture(HWND hwnd, const std::string& hostPath) {
  if (!IsWindow(hwnd)) return false;
  // Paints what is still outstanding first, so that the picture shows the window's current state.
  PaintPending(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return false;
  bool ok = WritePicture(dc, hostPath);
  ReleaseDC(hwnd, dc);
  return ok;
}

}  // namespace winplat::ui

// A click's window is the one a point is on.
HWND WINAPI WindowFromPoint(POINT Point) { return winplat::ui::WindowAt(Point); }
