// Focus, activation and capture, the keyboard state and the cursor, each
// kept per thread as Windows keeps them, with the messages in Windows'
// order: WM_KILLFOCUS to the window losing the focus before WM_SETFOCUS to
// the one gaining it; WM_NCACTIVATE before WM_ACTIVATE.
#include "user/messages.h"
#include "user/wm.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace winplat::user {

// One counter shared by all threads, so it is atomic where the rest of this input state is per
// thread.
std::atomic<int>& Beeps() {
  static std::atomic<int> beeps{0};
  return beeps;
}

int BeepCount() { return Beeps().load(); }

// Clears the window's roles silently, with no WM_KILLFOCUS or WM_CAPTURECHANGED, so that no stale
// handle stays behind. It touches only the calling thread's state and queue.
void ForgetWindow(HWND hwnd) {
  ThreadInput& in = Input();
  if (in.focus == hwnd) in.focus = nullptr;
  if (in.active == hwnd) in.active = nullptr;
  if (in.capture == hwnd) in.capture = nullptr;
  if (in.tracked == hwnd) in.tracked = nullptr;
  DropTimers(hwnd);
}

}  // namespace winplat::user

using namespace winplat::user;

// Returns the window that had the focus, or null both when there was none and when the call fails.
// Handlers run inside each Deliver and may move the focus or destroy windows, which is why the
// state is read again after them.
HWND WINAPI SetFocus(HWND hWnd) {
  ThreadInput& in = Input();
  HWND old = in.focus;
  if (hWnd) {
    auto w = Find(hWnd);
    if (!w) return nullptr;
    if (w->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return nullptr;
    }
    HWND root = RootOf(hWnd);
    // A window can hold the focus only under the active root, so the root is activated first. Its
    // handlers may destroy hWnd or set the focus themselves; old is therefore read again before
    // the comparison below.
    if (in.active != root) {
      SetActiveWindow(root);
      if (!IsWindow(hWnd)) return nullptr;
      old = in.focus;
    }
  }
  if (old == hWnd) return old;
  if (old && IsWindow(old)) {
    Deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (in.focus != old) return old;  // the focus moved while it was being taken
  }
  // The WM_KILLFOCUS handler may have destroyed hWnd, in which case nothing gets the focus.
  in.focus = hWnd && IsWindow(hWnd) ? hWnd : nullptr;
  if (in.focus) Deliver(in.focus, WM_SETFOCUS, reinterpret_cast<WPARAM>(IsWindow(old) ? old : nullptr), 0);
  return IsWindow(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) { return Input().focus; }

// Activates the root of the given window, so passing a child activates its top-level window. Null
// deactivates the current one.
HWND WINAPI SetActiveWindow(HWND hWnd) {
  ThreadInput& in = Input();
  HWND old = in.active;
  if (hWnd) {
    auto w = Find(hWnd);
    if (!w) return nullptr;
    hWnd = RootOf(hWnd);
  }
  if (old == hWnd) return old;
  if (old && IsWindow(old)) {
    Deliver(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hWnd));
    Deliver(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
  }
  in.active = hWnd;
  if (hWnd) {
    Deliver(hWnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    Deliver(hWnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(IsWindow(old) ? old : nullptr));
  } else if (in.focus) {
    // With no active window left the focus goes too. SetFocus(nullptr) skips its activation step,
    // so the two functions do not call each other endlessly.
    SetFocus(nullptr);
  }
  return IsWindow(old) ? old : nullptr;
}

HWND WINAPI GetActiveWindow(void) { return Input().active; }
HWND WINAPI GetForegroundWindow(void) { return Input().active; }
// SetActiveWindow returns null when no window was active before, so success is also read from the
// resulting state.
BOOL WINAPI SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) || GetActiveWindow() == hWnd; }

HWND WINAPI SetCapture(HWND hWnd) {
  ThreadInput& in = Input();
  HWND old = in.capture;
  if (hWnd && !Find(hWnd)) return nullptr;
  // Stored before the message goes out, so a WM_CAPTURECHANGED handler that calls GetCapture sees
  // the new owner.
  in.capture = hWnd;
  if (old && old != hWnd && IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  ThreadInput& in = Input();
  HWND old = in.capture;
  in.capture = nullptr;
  if (old && IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return Input().capture; }

SHORT WINAPI GetKeyState(int nVirtKey) {
  BYTE k = Input().keys[nVirtKey & 0xFF];
  // Moves the down bit 0x80 to the sign bit and keeps bit 0: a stored 0x81 gives 0x8001, which is
  // negative as a SHORT.
  return static_cast<SHORT>((k & 0x80) ? 0x8000 | (k & 1) : (k & 1));
}

SHORT WINAPI GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  *lpPoint = Input().cursorPos;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  Input().cursorPos = POINT{X, Y};
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR old = Input().cursor;
  Input().cursor = hCursor;
  return old;
}

HCURSOR WINAPI GetCursor(void) { return Input().cursor; }

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadInput& in = Input();
  // A query is answered before hwndTrack is checked, since the caller needs to fill in only the
  // size and the flag.
  if (lpEventTrack->dwFlags & TME_QUERY) {
    lpEventTrack->dwFlags = in.tracked ? TME_LEAVE : 0;
    lpEventTrack->hwndTrack = in.tracked;
    return TRUE;
  }
  if (!Find(lpEventTrack->hwndTrack)) return FALSE;
  if (lpEventTrack->dwFlags & TME_CANCEL) {
    if (in.tracked == lpEventTrack->hwndTrack) in.tracked = nullptr;
    return TRUE;
  }
  if (lpEventTrack->dwFlags & TME_LEAVE) {
    // A pointer that is not over the window any more leaves at once.
    POINT p = in.cursorPos;
    RECT r;
    GetWindowRect(lpEventTrack->hwndTrack, &r);
    if (!PtInRect(&r, p)) {
      PostMessageW(lpEventTrack->hwndTrack, WM_MOUSELEAVE, 0, 0);
      return TRUE;
    }
    // One window is tracked per thread, so a new request replaces the last.
    in.tracked = lpEventTrack->hwndTrack;
  }
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT) {
  ++winplat::user::Beeps();
  return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) { return 500; }
