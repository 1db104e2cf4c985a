// The window manager's own records: classes, windows and the lock that
// guards them. Window procedures are never called with the lock held, so a
// procedure may create, destroy and send as it likes; a window stays in
// memory while a call is under way even when its handle has gone.
#pragma once

#include <win/errors.h>
#include <win/imm.h>
#include <win/user.h>

#include "gdi/pixels.h"
#include "gdi/regions.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace winplat::user {

std::recursive_mutex& UserLock();

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menuName;
  int windowExtra = 0;
  std::vector<BYTE> extra;
  bool system = false;  // registered by the platform for every module
  int windows = 0;      // live windows of this class
};

// What a dialog keeps beside its window extra bytes.
struct DialogState {
  HFONT font = nullptr;
  bool ownsFont = false;
  int baseX = 0;  // dialog base units of its font
  int baseY = 0;
  bool ended = false;
  INT_PTR result = 0;
  bool modal = false;
  HWND lastFocus = nullptr;  // focus to give back when the dialog is activated
};

enum class WindowState { kCreating, kAlive, kDestroying, kGone };

// The input context every window starts with, as Windows gives each thread's
// windows the thread's default context.
HIMC DefaultInputContext();

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::thread::id thread;
  DWORD threadId = 0;  // as GetCurrentThreadId gives it on that thread
  WindowState state = WindowState::kCreating;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // the topmost first
  RECT rect{};                 // window rectangle in the parent's client coordinates (screen for top-level)
  RECT client{};               // client rectangle in the same coordinates
  WNDPROC proc = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  // Painting: the update region in client coordinates.
  gdi::RegionData update;
  bool erase = false;
  bool frame = false;
  bool internalPaint = false;
  bool painting = false;
  unsigned beginPaints = 0;  // BeginPaint calls so far: tells a WM_PAINT that painted from one that did not
  std::shared_ptr<gdi::PixelStore> surface;  // top-level windows
  std::unique_ptr<DialogState> dialog;
  bool trackingLeave = false;
  HMENU menu = nullptr;
  HIMC inputContext = DefaultInputContext();
};

// Every live window, by handle. A handle is never reused.
std::map<HWND, std::shared_ptr<Window>>& Windows();
// The window behind a handle, or null with ERROR_INVALID_WINDOW_HANDLE. Takes
// the lock itself.
std::shared_ptr<Window> Find(HWND hwnd);
std::shared_ptr<Window> FindQuiet(HWND hwnd);
// The class of that name (an atom as MAKEINTATOM, or a string) visible to
// `instance`: the module's own classes first, then the global and system
// ones.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);
// Registers the platform's window classes (dialog, controls) once.
void EnsureSystemClasses();
// Adds a system class (the dialog class and the controls), with its fixed
// atom or 0 for a new one.
void AddSystemClass(const WNDCLASSEXW& wc, ATOM atom = 0);

// Calls the window's procedure (on its own thread, from another thread
// through its queue).
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry.
POINT ClientOrigin(const Window& w);  // screen position of the client area's (0, 0)
RECT ScreenRect(const Window& w);
HWND RootOf(HWND hwnd);               // the top-level window holding `hwnd`
bool ReallyVisible(const Window& w);  // visible with every ancestor visible
RECT NonClientInsets(DWORD style, DWORD exStyle);

// The surface of a top-level window, made or resized to its rectangle.
void ResizeSurface(Window& w);
// Painting bookkeeping for a window that moved, appeared or vanished.
void InvalidateWindow(HWND hwnd, const RECT* rect, bool erase, bool children, bool frame);
// Only the frame (caption, borders) to repaint: the client area and the
// children keep what they show.
void InvalidateFrame(HWND hwnd);
void ValidateAll(Window& w);
// Sends WM_PAINT. A window procedure that answered without BeginPaint would
// get it again at once forever, so its window is taken as painted; one that
// painted keeps whatever was invalidated while it painted.
LRESULT DeliverPaint(HWND hwnd);
// The next window of this thread that needs WM_PAINT (parents before their
// children), or null.
HWND NextToPaint(std::thread::id thread);

// Focus and input state kept per thread.
struct ThreadInput {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND tracked = nullptr;  // TrackMouseEvent's window
  HCURSOR cursor = nullptr;
  BYTE keys[256] = {};
  POINT cursorPos{0, 0};
  bool inMenu = false;
};
ThreadInput& Input();
// Forgets a window that is going: focus, activation, capture.
void ForgetWindow(HWND hwnd);

// Live counts for the test control.
int LiveWindowCount();
int LiveClassCount();

// Dialog helpers shared by the dialog and control code.
bool IsDialog(const Window& w);
// The dialog's font and base units, or the system font's.
void DialogUnits(HWND dlg, int* baseX, int* baseY);

}  // namespace winplat::user
