// Windows: creation and destruction in Windows' message order, the tree of
// parents, children and owners, window longs, text, state and geometry.
#include "user/wm.h"

#include "base/faults.h"

#include <win/process.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace winplat::user {

namespace {

constexpr int kCaption = 19;  // caption bar and the line under it
// The one screen there is. The desktop's rectangle, GetSystemMetrics and the default window size
// follow from these two.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Hands out values above the desktop's fixed 0x10010. CreateWindowExW reads and advances it under
// UserLock, so no two windows share a handle.
uintptr_t& NextHandle() {
  static uintptr_t next = 0x10020;
  return next;
}

// Takes the window out of its parent's list but leaves w.parent set; SetParent gives it a new
// value afterwards.
void Unlink(Window& w) {
  if (!w.parent) return;
  auto p = FindQuiet(w.parent);
  if (!p) return;
  auto& c = p->children;
  c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
}

// Sends WM_PARENTNOTIFY up the chain of parents, as Windows does for a
// child that is made or goes, unless the child asked for none.
void NotifyParents(const Window& w, UINT event) {
  if (!(w.style & WS_CHILD) || (w.exStyle & WS_EX_NOPARENTNOTIFY)) return;
  HWND parent = w.parent;
  HWND child = w.handle;
  while (parent) {
    Deliver(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, w.id), reinterpret_cast<LPARAM>(child));
    // Looked up after the delivery, because the handler may have destroyed this parent. The climb
    // ends after the first parent that is not itself a child.
    auto p = FindQuiet(parent);
    if (!p || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
    parent = p->parent;
  }
}

// The last step of a window's life. Code that still holds the shared pointer keeps a valid object
// marked kGone, but the handle is no longer found. The class's window count goes down here to
// match the increment in CreateWindowExW.
void Remove(const std::shared_ptr<Window>& w) {
  std::lock_guard lock(UserLock());
  Unlink(*w);
  w->state = WindowState::kGone;
  w->cls->windows--;
  Windows().erase(w->handle);
  w->props.clear();
}

// Destroys `hwnd` and what it holds: WM_DESTROY to the window and then to
// its children, each child gone whole, then WM_NCDESTROY, as Windows does.
void DestroyTree(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard lock(UserLock());
    // Set before any message goes out, so that a DestroyWindow call from a handler returns at once
    // instead of starting a second destruction.
    w->state = WindowState::kDestroying;
  }
  Deliver(w->handle, WM_DESTROY, 0, 0);
  // The list is read afresh for each child, because handlers can add or destroy children in
  // between. Every child destroyed here leaves the list, and those already being destroyed are
  // passed over, so the loop comes to an end.
  for (;;) {
    HWND child = nullptr;
    {
      std::lock_guard lock(UserLock());
      for (HWND c : w->children) {
        auto cw = FindQuiet(c);
        if (cw && cw->state != WindowState::kDestroying) {
          child = c;
          break;
        }
      }
    }
    if (!child) break;
    if (auto cw = FindQuiet(child)) DestroyTree(cw);
  }
  ForgetWindow(w->handle);
  Deliver(w->handle, WM_NCDESTROY, 0, 0);
  // Only after WM_NCDESTROY, so the window procedure can still use the handle in its last message.
  Remove(w);
}

// Returns a copy, since destroying the owned windows changes the map that it was read from.
std::vector<HWND> OwnedBy(HWND owner) {
  std::lock_guard lock(UserLock());
  std::vector<HWND> owned;
  for (auto& [h, w] : Windows())
    if (w->owner == owner && !w->parent && w->state != WindowState::kDestroying) owned.push_back(h);
  return owned;
}

LONG_PTR ReadExtra(const Window& w, int index) {
  LONG_PTR v = 0;
  // Copied bytewise, because a program may choose an offset that is not aligned for LONG_PTR.
  std::memcpy(&v, w.extra.data() + index, sizeof v);
  return v;
}

// The sign is checked before the cast, which would make a negative index huge. With 16 extra bytes
// and a value of 8, index 8 fits and index 9 does not.
bool ExtraFits(const Window& w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w.extra.size();
}

// Messages go out before and after the change, both without the lock. What is stored is
// change.newStyle, so a WM_STYLECHANGING handler can alter the new style.
void SetStyle(HWND hwnd, int index, DWORD value) {
  DWORD old;
  {
    auto w = FindQuiet(hwnd);
    if (!w) return;
    std::lock_guard lock(UserLock());
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  struct {
    DWORD oldStyle;
    DWORD newStyle;
  } change{old, value};
  Deliver(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  // Looked up again, as the handler may have destroyed the window.
  if (auto w = FindQuiet(hwnd)) {
    std::lock_guard lock(UserLock());
    (index == GWL_STYLE ? w->style : w->exStyle) = change.newStyle;
  }
  Deliver(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
}

// A window that is hidden gives up the activation (to its owner) and the
// focus (a child's goes to its parent).
void LoseActivation(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) return;
  if (!(w->style & WS_CHILD)) {
    if (GetActiveWindow() != hwnd) return;
    // A hidden owner cannot take the activation, so then no window is active.
    HWND next = w->owner && IsWindowVisible(w->owner) ? w->owner : nullptr;
    SetActiveWindow(next);
    return;
  }
  HWND focus = GetFocus();
  // The focus may be on the hidden child itself or on a window deeper inside it; in both cases it
  // would be out of sight.
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(w->parent);
}

}  // namespace

// Recursive because functions that hold it call others that take it, as ClientOrigin does with
// FindQuiet. Deliver is called with it released throughout this file, so that window procedures do
// not run under it.
std::recursive_mutex& UserLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

std::map<HWND, std::shared_ptr<Window>>& Windows() {
  static auto* windows = new std::map<HWND, std::shared_ptr<Window>>;
  return *windows;
}

// The shared pointer keeps the Window's data alive after the lock is released, but not the window
// itself. After delivering a message, callers look the handle up again to learn whether the window
// still exists.
std::shared_ptr<Window> FindQuiet(HWND hwnd) {
  std::lock_guard lock(UserLock());
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

// For calls that must report a bad handle through the last error; FindQuiet leaves the last error
// alone.
std::shared_ptr<Window> Find(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

int LiveWindowCount() {
  std::lock_guard lock(UserLock());
  return static_cast<int>(Windows().size());
}

// The border widths on each side. WS_CAPTION with WS_THICKFRAME gives 4 left, right and below, and
// 4 + 19 = 23 on top; WS_EX_CLIENTEDGE adds 2 to each side.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
  RECT in{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE)
    frame += 2;
  else if ((exStyle & WS_EX_STATICEDGE) && frame == 0)
    frame = 1;
  in.left = in.top = in.right = in.bottom = frame;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border
  // has no caption bar.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += kCaption;
  if (style & WS_VSCROLL) in.right += 16;
  if (style & WS_HSCROLL) in.bottom += 16;
  return in;
}

// Each client rectangle is relative to the parent's client area, so the sum up the parent chain
// gives screen coordinates. For a top-level window the rectangle is in screen coordinates already.
POINT ClientOrigin(const Window& w) {
  std::lock_guard lock(UserLock());
  POINT p{w.client.left, w.client.top};
  HWND parent = w.parent;
  while (parent) {
    auto pw = FindQuiet(parent);
    if (!pw) break;
    p.x += pw->client.left;
    p.y += pw->client.top;
    parent = pw->parent;
  }
  return p;
}

RECT ScreenRect(const Window& w) {
  std::lock_guard lock(UserLock());
  POINT origin{0, 0};
  if (w.parent) {
    if (auto p = FindQuiet(w.parent)) origin = ClientOrigin(*p);
  }
  return RECT{w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x, w.rect.bottom + origin.y};
}

// Follows parents and not owners, so an owned popup is its own root. An unknown handle gives null.
HWND RootOf(HWND hwnd) {
  std::lock_guard lock(UserLock());
  auto w = FindQuiet(hwnd);
  while (w && w->parent) {
    auto p = FindQuiet(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// A child shows only if every window above it has WS_VISIBLE too; a parent that can no longer be
// found counts as hidden.
bool ReallyVisible(const Window& w) {
  std::lock_guard lock(UserLock());
  if (!(w.style & WS_VISIBLE)) return false;
  HWND parent = w.parent;
  while (parent) {
    auto p = FindQuiet(parent);
    if (!p || !(p->style & WS_VISIBLE)) return false;
    parent = p->parent;
  }
  return true;
}

bool IsDialog(const Window& w) { return w.dialog != nullptr; }

}  // namespace winplat::user

using namespace winplat::user;

// Messages go out in the order WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, with the
// parents told next and the window shown last. A handler may refuse the window or destroy it on
// the way, so the handle is checked again before it is returned.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  if (winplat::detail::FailNow("CreateWindowExW")) return nullptr;
  auto cls = FindClass(lpClassName, hInstance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only window is made as an ordinary top-level window without an owner.
  if (hWndParent == HWND_MESSAGE) hWndParent = nullptr;
  std::shared_ptr<Window> parent;
  if (hWndParent && !(parent = Find(hWndParent))) return nullptr;
  // A child has no surface of its own and needs a parent to draw on.
  if ((dwStyle & WS_CHILD) && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  {
    std::lock_guard lock(UserLock());
    w->handle = reinterpret_cast<HWND>(NextHandle());
    NextHandle() += 2;
    w->cls = cls;
    w->cls->windows++;
    w->thread = std::this_thread::get_id();
    w->threadId = GetCurrentThreadId();
    // WS_VISIBLE is held back until the window is fully made, so nothing can be invalidated or
    // painted before WM_CREATE has run.
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    w->proc = cls->proc;
    w->extra.assign(cls->windowExtra, 0);
    if (dwStyle & WS_CHILD) {
      w->parent = hWndParent;
      // For a child, the menu argument carries the control's id.
      w->id = reinterpret_cast<LONG_PTR>(hMenu);
      // Goes to the end of the list, which is the bottom of the order: a later sibling lies
      // beneath an earlier one.
      parent->children.push_back(w->handle);
    } else {
      // Only top-level windows serve as owners here, so a control passed as the parent stands for
      // the window it sits in.
      w->owner = hWndParent ? RootOf(hWndParent) : nullptr;
      w->menu = hMenu;
      // A window that is neither child nor popup is an overlapped one and gets a caption even if
      // the program did not ask for it.
      if (!(dwStyle & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    // CW_USEDEFAULT in X replaces Y as well, and in the width it replaces the height. A top-level
    // window then gets (40,40) and 768 x 576, three quarters of the screen.
    if (X == CW_USEDEFAULT) X = Y = (dwStyle & WS_CHILD) ? 0 : 40;
    if (nWidth == CW_USEDEFAULT) {
      nWidth = (dwStyle & WS_CHILD) ? 0 : kScreenWidth * 3 / 4;
      nHeight = (dwStyle & WS_CHILD) ? 0 : kScreenHeight * 3 / 4;
    }
    w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
    w->client = w->rect;
    // Entered in the map before the first message, since the window procedure may call back with
    // this handle at once.
    Windows()[w->handle] = w;
  }
  HWND hwnd = w->handle;
  // Holds the position and size after defaults, but the style as the caller passed it, WS_VISIBLE
  // included.
  CREATESTRUCTW cs{lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  // A refusal here ends the window with WM_NCDESTROY alone; it has had no WM_CREATE, so it gets no
  // WM_DESTROY.
  if (!Deliver(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (auto live = FindQuiet(hwnd)) {
      ForgetWindow(hwnd);
      Deliver(hwnd, WM_NCDESTROY, 0, 0);
      Remove(live);
    }
    SetLastError(ERROR_INVALID_PARAMETER);  // refused by its window procedure
    return nullptr;
  }
  // Goes in as the window rectangle and comes back as the client rectangle, in the same
  // coordinates.
  RECT calc = w->rect;
  Deliver(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  {
    std::lock_guard lock(UserLock());
    w->client = calc;
    // Only a window without a parent has a surface; children draw on their root's.
    if (!w->parent) ResizeSurface(*w);
  }
  // By now the window counts as created, so a refusal goes through the full DestroyWindow, unless
  // the handler has already destroyed it.
  if (Deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (FindQuiet(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!FindQuiet(hwnd)) return nullptr;  // destroyed itself while being made
  {
    std::lock_guard lock(UserLock());
    w->state = WindowState::kAlive;
  }
  Deliver(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  Deliver(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  NotifyParents(*w, WM_CREATE);
  // The parents' handlers have just run and may have destroyed the new window.
  if (!FindQuiet(hwnd)) return nullptr;
  if (dwStyle & WS_VISIBLE) {
    // A child only gets the style bit and a repaint. A top-level window goes through ShowWindow,
    // which sends WM_SHOWWINDOW and activates it.
    if (dwStyle & WS_CHILD) {
      {
        std::lock_guard lock(UserLock());
        w->style |= WS_VISIBLE;
      }
      InvalidateWindow(hwnd, nullptr, true, true, true);
    } else {
      ShowWindow(hwnd, SW_SHOW);
    }
  }
  return FindQuiet(hwnd) ? hwnd : nullptr;
}

// The windows it owns go first, then the parents are told, then it is hidden, and last its tree is
// destroyed. Handlers run in each of these steps, so the handle and the state are checked again
// before going on.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  // A window may be destroyed only by the thread that made it.
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A window already on its way out is left to the destruction under way.
  if (w->state == WindowState::kDestroying) return TRUE;
  for (HWND owned : OwnedBy(hWnd)) DestroyWindow(owned);
  NotifyParents(*w, WM_DESTROY);
  if (!FindQuiet(hWnd) || w->state == WindowState::kDestroying) return TRUE;
  // Hiding goes through SetWindowPos, which passes the activation and the focus on while the
  // window still exists.
  if (w->style & WS_VISIBLE) {
    if (w->style & WS_CHILD)
      ShowWindow(hWnd, SW_HIDE);
    else
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (!FindQuiet(hWnd) || w->state == WindowState::kDestroying) return TRUE;
  }
  HWND parent = w->parent;
  DestroyTree(w);
  // Brings back what the child covered; the whole parent is repainted, not just that part.
  if (parent) InvalidateWindow(parent, nullptr, true, true, false);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindQuiet(hWnd) != nullptr; }

// Climbs while the window has WS_CHILD, so owners do not count and a window is not its own child.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard lock(UserLock());
  auto w = FindQuiet(hWnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == hWndParent) return TRUE;
    w = FindQuiet(w->parent);
  }
  return FALSE;
}

HWND WINAPI GetParent(HWND hWnd) {
  auto w = Find(hWnd);
  if (!w) return nullptr;
  // A child gives its parent and a popup its owner; an overlapped window gives null even if it has
  // an owner.
  return (w->style & WS_CHILD) ? w->parent : ((w->style & WS_POPUP) ? w->owner : nullptr);
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  auto w = Find(hWndChild);
  if (!w) return nullptr;
  std::shared_ptr<Window> np;
  // Checked before anything changes, so a bad new parent leaves the window where it was.
  if (hWndNewParent && !(np = Find(hWndNewParent))) return nullptr;
  std::lock_guard lock(UserLock());
  HWND old = w->parent;
  Unlink(*w);
  w->parent = hWndNewParent;
  // Joins at the bottom of the new siblings. The style bits stay as they are; setting or clearing
  // WS_CHILD is up to the caller.
  if (np) np->children.push_back(hWndChild);
  // Without a parent the window can no longer draw on another's surface and needs its own.
  if (!np) ResizeSurface(*w);
  return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  switch (gaFlags) {
    case GA_PARENT:
      return w->parent;
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND h = RootOf(hwnd);
      // Climbs from owner to owner until a window has none.
      for (auto r = FindQuiet(h); r && r->owner; r = FindQuiet(r->owner)) h = r->owner;
      return h;
    }
  }
  return nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  auto w = Find(hWnd);
  if (!w) return nullptr;
  std::lock_guard lock(UserLock());
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (uCmd == GW_OWNER) return w->owner;
  // The sibling commands work through a parent's list, so they give null for a top-level window.
  if (!w->parent) return nullptr;
  auto p = FindQuiet(w->parent);
  if (!p) return nullptr;
  auto& s = p->children;
  auto it = std::find(s.begin(), s.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST:
      return s.front();
    case GW_HWNDLAST:
      return s.back();
    case GW_HWNDNEXT:
      // Next means further down the order, since the front of the list is the top.
      return it + 1 < s.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
      return it > s.begin() ? *(it - 1) : nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND WINAPI GetDesktopWindow(void) {
  // The desktop is no window of ours: a fixed handle that owns nothing and
  // answers the screen's size.
  return reinterpret_cast<HWND>(0x10010);
}

HWND WINAPI GetTopWindow(HWND hWnd) { return hWnd ? GetWindow(hWnd, GW_CHILD) : nullptr; }

namespace {

// Visits each child before that child's own children. It works on a copy, because the callback may
// create or destroy windows, and skips those that have gone. A false result from the callback ends
// the whole walk, not just this level.
bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(UserLock());
    auto p = FindQuiet(parent);
    if (!p) return true;
    children = p->children;
  }
  for (HWND c : children) {
    if (!FindQuiet(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumTree(c, proc, lParam)) return false;
  }
  return true;
}

}  // namespace

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  if (!hWndParent) return EnumWindows(lpEnumFunc, lParam);
  if (!Find(hWndParent)) return FALSE;
  EnumTree(hWndParent, lpEnumFunc, lParam);
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> top;
  {
    std::lock_guard lock(UserLock());
    for (auto& [h, w] : Windows())
      if (!w->parent) top.push_back(h);
  }
  // The handles were copied under the lock; the callback runs without it and may change the set of
  // windows.
  for (HWND h : top)
    if (FindQuiet(h) && !lpEnumFunc(h, lParam)) break;
  return TRUE;
}

HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  std::vector<HWND> list;
  {
    std::lock_guard lock(UserLock());
    if (hWndParent) {
      auto p = FindQuiet(hWndParent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      list = p->children;
    } else {
      for (auto& [h, w] : Windows())
        if (!w->parent) list.push_back(h);
    }
  }
  auto it = list.begin();
  if (hWndChildAfter) {
    // If the given child is not in the list, the search starts at the end and finds nothing.
    it = std::find(list.begin(), list.end(), hWndChildAfter);
    if (it != list.end()) ++it;
  }
  auto cls = lpszClass ? FindClass(lpszClass, nullptr) : nullptr;
  for (; it != list.end(); ++it) {
    auto w = FindQuiet(*it);
    if (!w) continue;
    // No class name matches every window, but a name that is not registered matches none. Classes
    // are compared by name, because FindClass is asked without an instance here and may return
    // another class of that name.
    if (lpszClass && (!cls || w->cls->name != cls->name)) continue;
    if (lpszWindow && w->text != lpszWindow) continue;
    return *it;
  }
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  auto w = Find(hWnd);
  if (!w) return 0;
  // Every window in the map was made in this process.
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->threadId;
}

// The negative indexes name fixed fields, and the rest are byte offsets into the extra bytes that
// the class asked for. Zero can be a stored value as well as a failure, so only the last error
// tells them apart.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  auto w = Find(hWnd);
  if (!w) return 0;
  std::lock_guard lock(UserLock());
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
      // A child's id and a top-level window's menu share one index, as they share one argument of
      // CreateWindowExW.
      return (w->style & WS_CHILD) ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
  }
  if (!ExtraFits(*w, nIndex, sizeof(LONG_PTR))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return ReadExtra(*w, nIndex);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto w = Find(hWnd);
  if (!w) return 0;
  // Handled before the lock is taken, because SetStyle delivers messages.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    LONG_PTR old = GetWindowLongPtrW(hWnd, nIndex);
    SetStyle(hWnd, nIndex, static_cast<DWORD>(dwNewLong));
    return old;
  }
  std::lock_guard lock(UserLock());
  LONG_PTR old = 0;
  switch (nIndex) {
    case GWLP_WNDPROC:
      // A window without a procedure could not take messages, so null is refused and the old one
      // stays.
      if (!dwNewLong) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // Changes only an owner. A child keeps its parent, since moving it also means changing the
      // lists, which SetParent does.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(dwNewLong);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = dwNewLong;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
  }
  if (!ExtraFits(*w, nIndex, sizeof(LONG_PTR))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  old = ReadExtra(*w, nIndex);
  std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
  return old;
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  // Offsets are handled here with four bytes, not passed on, so that the last four can be reached:
  // with 12 extra bytes, index 8 holds a LONG (8 + 4 = 12) but not an eight-byte LONG_PTR.
  if (nIndex >= 0) {
    auto w = Find(hWnd);
    if (!w) return 0;
    std::lock_guard lock(UserLock());
    if (!ExtraFits(*w, nIndex, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    auto w = Find(hWnd);
    if (!w) return 0;
    std::lock_guard lock(UserLock());
    if (!ExtraFits(*w, nIndex, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
    std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  // A named index takes the value widened with its sign and gives the old one back cut to 32 bits.
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  auto w = Find(hWnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!Find(hWnd)) return FALSE;
  // The text goes by message, so a control can keep or refuse it in its own way.
  return static_cast<BOOL>(SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!Find(hWnd)) return 0;
  if (!lpString || nMaxCount <= 0) return 0;
  // Ends the string first, so a window procedure that ignores WM_GETTEXT leaves an empty text and
  // not stray characters.
  lpString[0] = 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
  if (!Find(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  auto w = FindQuiet(hWnd);
  return w && ReallyVisible(*w);
}

// Returns whether the window was disabled before, not whether the call worked.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard lock(UserLock());
    wasDisabled = w->style & WS_DISABLED;
  }
  // Sent while the window is still enabled, so it can end a drag or a capture; after that the
  // focus leaves it, as a disabled window must not get the keyboard.
  if (!bEnable && !wasDisabled) {
    Deliver(hWnd, WM_CANCELMODE, 0, 0);
    if (hWnd == GetFocus()) SetFocus(nullptr);
  }
  // Equal values mean a real change: enabling (true) a window that was disabled (true), or
  // disabling one that was enabled. Otherwise WM_ENABLE is not sent.
  if (static_cast<bool>(bEnable) == wasDisabled) {
    {
      std::lock_guard lock(UserLock());
      if (bEnable)
        w->style &= ~WS_DISABLED;
      else
        w->style |= WS_DISABLED;
    }
    // Nothing is invalidated here: each control repaints itself on
    // WM_ENABLE. Repainting a dialog's whole tree would leave the dialog's
    // erase pending behind children that repaint sooner (as an owner's
    // controls do when its modal dialog returns) and cover them.
    Deliver(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  auto w = FindQuiet(hWnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  bool was = w->style & WS_VISIBLE;
  bool show = nCmdShow != SW_HIDE;
  // No change means no message, so showing a window that is already visible does not activate it
  // either.
  if (show == was) return was;
  Deliver(hWnd, WM_SHOWWINDOW, show, 0);
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // Children are left out, and so are the commands that ask to show a window without activating
  // it.
  bool activate = show && !(w->style & WS_CHILD) && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                  nCmdShow != SW_SHOWMINNOACTIVE;
  if (!activate) flags |= SWP_NOACTIVATE;
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, flags);
  return was;
}

// The common path for moving, sizing, reordering, showing and hiding. It asks with
// WM_WINDOWPOSCHANGING, applies the change under the lock, measures the client area again if
// needed, activates, invalidates, and reports with WM_WINDOWPOSCHANGED.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  {
    std::lock_guard lock(UserLock());
    // The flagged-off values are filled with the current ones, so the handler sees real numbers
    // and the code below can apply pos as a whole.
    if (uFlags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (uFlags & SWP_NOSIZE) {
      pos.cx = w->rect.right - w->rect.left;
      pos.cy = w->rect.bottom - w->rect.top;
    }
  }
  Deliver(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!FindQuiet(hWnd)) return FALSE;
  HWND parent = w->parent;
  // Marks the place the window is leaving, so it must run before the rectangle changes; the call
  // near the end marks the new place.
  if (parent && !(uFlags & SWP_NOREDRAW)) InvalidateWindow(parent, &w->rect, true, true, false);
  bool sized = false;
  {
    std::lock_guard lock(UserLock());
    RECT old = w->rect;
    w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    sized =
        old.right - old.left != w->rect.right - w->rect.left || old.bottom - old.top != w->rect.bottom - w->rect.top;
    bool moved = old.left != w->rect.left || old.top != w->rect.top;
    // In a plain move the client area shifts with the window: left from 10 to 30 takes a client
    // left of 12 to 32. After a size change WM_NCCALCSIZE works it out anew.
    if (!sized && moved) OffsetRect(&w->client, w->rect.left - old.left, w->rect.top - old.top);
    if (!(uFlags & SWP_NOZORDER) && parent) {
      if (auto p = FindQuiet(parent)) {
        auto& s = p->children;
        // Taken out first, so the window cannot appear twice. From A, B, C, placing C after A
        // gives A, C, B.
        s.erase(std::remove(s.begin(), s.end(), hWnd), s.end());
        if (hWndInsertAfter == HWND_BOTTOM) {
          s.push_back(hWnd);
        } else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST ||
                   hWndInsertAfter == HWND_NOTOPMOST) {
          s.insert(s.begin(), hWnd);
        } else {
          auto it = std::find(s.begin(), s.end(), hWndInsertAfter);
          // An unknown sibling puts the window at the bottom.
          s.insert(it == s.end() ? s.end() : it + 1, hWnd);
        }
      }
    }
    if (uFlags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (uFlags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  }
  if (sized || (uFlags & SWP_FRAMECHANGED)) {
    RECT calc = w->rect;
    Deliver(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    std::lock_guard lock(UserLock());
    w->client = calc;
    if (!w->parent) ResizeSurface(*w);
  }
  // After the style bit is set, so the window is already visible when it becomes active.
  if ((uFlags & SWP_SHOWWINDOW) && !(uFlags & SWP_NOACTIVATE) && !(w->style & WS_CHILD)) SetActiveWindow(hWnd);
  // A child placed without SWP_NOACTIVATE counts as activated; a property
  // sheet page hears it each time it is shown.
  if ((w->style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE) && !(uFlags & SWP_NOACTIVATE))
    Deliver(hWnd, WM_CHILDACTIVATE, 0, 0);
  if (!FindQuiet(hWnd)) return FALSE;
  {
    std::lock_guard lock(UserLock());
    // The handlers above may have moved the window again, so the position reported is read afresh.
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (!(uFlags & SWP_NOREDRAW)) {
    if (w->style & WS_VISIBLE) InvalidateWindow(hWnd, nullptr, true, true, true);
    if (parent) InvalidateWindow(parent, &w->rect, true, true, false);
  }
  // A hidden window has nothing to paint, and what was pending is dropped; showing it invalidates
  // all of it again.
  if (!(w->style & WS_VISIBLE)) ValidateAll(*w);
  Deliver(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // Comes last, when the window is already marked hidden, so the activation and focus go to what
  // remains.
  if (uFlags & SWP_HIDEWINDOW) LoseActivation(hWnd);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // Neither the order nor the activation changes.
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  // The desktop's handle is not in the map, so Find would reject it.
  if (hWnd == GetDesktopWindow()) {
    *lpRect = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  auto w = Find(hWnd);
  if (!w) return FALSE;
  *lpRect = ScreenRect(*w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (hWnd == GetDesktopWindow()) {
    *lpRect = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  auto w = Find(hWnd);
  if (!w) return FALSE;
  std::lock_guard lock(UserLock());
  *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // Scroll bars are left out of the sum, as the caller has to add them. With WS_CAPTION and
  // WS_THICKFRAME, (0,0)-(200,100) becomes (-4,-23)-(204,104).
  RECT in = NonClientInsets(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle);
  lpRect->left -= in.left;
  lpRect->top -= in.top;
  lpRect->right += in.right;
  lpRect->bottom += in.bottom;
  return TRUE;
}

namespace {

// Null and the desktop both stand for the screen, whose origin is zero.
bool OriginOf(HWND hwnd, POINT* origin) {
  if (!hwnd || hwnd == GetDesktopWindow()) {
    *origin = POINT{0, 0};
    return true;
  }
  auto w = Find(hwnd);
  if (!w) return false;
  *origin = ClientOrigin(*w);
  return true;
}

}  // namespace

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  POINT o;
  if (!lpPoint || !OriginOf(hWnd, &o)) return FALSE;
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  POINT o;
  if (!lpPoint || !OriginOf(hWnd, &o)) return FALSE;
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  POINT from, to;
  if (!OriginOf(hWndFrom, &from) || !OriginOf(hWndTo, &to)) return 0;
  // With client origins at (100,50) and (40,20) the shift is (60,30), so the point (5,5) becomes
  // (65,35).
  int dx = from.x - to.x;
  int dy = from.y - to.y;
  for (UINT i = 0; i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // Two windows with the same origin also give zero, so a cleared last error marks that zero as a
  // success.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Looks one level down, from the top, so the highest visible child at the point wins; disabled
// ones count too. A point outside the client area gives null, and one that hits no child gives the
// parent.
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  auto p = Find(hWndParent);
  if (!p) return nullptr;
  std::lock_guard lock(UserLock());
  RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&client, Point)) return nullptr;
  for (HWND c : p->children) {
    auto cw = FindQuiet(c);
    if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, Point)) return c;
  }
  return hWndParent;
}

BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  auto w = Find(hWnd);
  if (!w || !lpString) return FALSE;
  // An integer name becomes "#" and the character with that code, so 65 is stored as "#A". PropKey
  // must build the same form, or GetPropW and RemovePropW would not find the entry.
  std::u16string key = IS_INTRESOURCE(lpString)
                           ? u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(lpString)))
                           : std::u16string(lpString);
  std::lock_guard lock(UserLock());
  // A name that is already there gets the new value, so each name has one entry.
  for (auto& [k, v] : w->props)
    if (k == key) {
      v = hData;
      return TRUE;
    }
  w->props.emplace_back(key, hData);
  return TRUE;
}

namespace {

std::u16string PropKey(LPCWSTR s) {
  return IS_INTRESOURCE(s) ? u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(s)))
                           : std::u16string(s);
}

}  // namespace

HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString) {
  auto w = FindQuiet(hWnd);
  if (!w || !lpString) return nullptr;
  std::lock_guard lock(UserLock());
  std::u16string key = PropKey(lpString);
  for (auto& [k, v] : w->props)
    if (k == key) return v;
  return nullptr;
}

// Hands the stored value back to the caller; removing the entry does not free what the handle
// refers to.
HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString) {
  auto w = FindQuiet(hWnd);
  if (!w || !lpString) return nullptr;
  std::lock_guard lock(UserLock());
  std::u16string key = PropKey(lpString);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      HANDLE v = it->second;
      w->props.erase(it);
      return v;
    }
  return nullptr;
}

// The frame widths 1, 3 and 4, the caption height and the 16 for scroll bars are the numbers
// NonClientInsets uses, so change them together. An index not listed gives 0.
int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
      return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
  }
  return 0;
}
