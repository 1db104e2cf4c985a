// The custom controls keep their state in moveable global memory: the
// window word at index 0 holds the block's handle, not its address, and the
// block is locked for one message at a time.
#pragma once

#include <win/memory.h>
#include <win/user.h>

template <class State>
class LockedWindowState {
 public:
  explicit LockedWindowState(HWND hwnd) : handle_(reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(hwnd, 0))) {
    if (handle_) state_ = static_cast<State*>(GlobalLock(handle_));
  }
  ~LockedWindowState() {
    if (state_) GlobalUnlock(handle_);
  }
  LockedWindowState(const LockedWindowState&) = delete;
  LockedWindowState& operator=(const LockedWindowState&) = delete;
  State* get() const { return state_; }

 private:
  HGLOBAL handle_;
  State* state_ = nullptr;
};

// WM_CREATE of a preview: a zero-filled block, or the control closes itself
// (a preview without its state could only draw nothing).
template <class State>
LRESULT CreateWindowState(HWND hwnd) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(State));
  if (!h) {
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return 1;
  }
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(h));
  return 0;
}

// WM_DESTROY: the block goes with the window.
inline void FreeWindowState(HWND hwnd) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(hwnd, 0));
  if (!h) return;
  SetWindowLongPtrW(hwnd, 0, 0);
  GlobalFree(h);
}

// WM_PAINT: the painter sees the state only while it is locked.
template <class State, class Painter>
void PaintWindowState(HWND hwnd, Painter paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  {
    LockedWindowState<State> locked(hwnd);
    if (dc && locked.get()) paint(hwnd, dc, *locked.get());
  }
  EndPaint(hwnd, &ps);
}

// A copy of the state, for tests and the control's owners.
template <class State>
BOOL CopyWindowState(HWND hwnd, State* out) {
  LockedWindowState<State> locked(hwnd);
  if (!locked.get() || !out) return FALSE;
  *out = *locked.get();
  return TRUE;
}
