// DefWindowProcW: what Windows does for a message a window procedure leaves
// to it, as far as the windows here need.
#include "user/frame.h"
#include "user/wm.h"

#include <algorithm>
#include <vector>

namespace winplat::user {

namespace {

// A null text is stored as an empty string. The inner scope releases the lock before the frame is
// invalidated, so only the assignment runs under it.
LRESULT SetText(Window& w, LPCWSTR text) {
  {
    std::lock_guard lock(UserLock());
    w.text = text ? std::u16string(text) : std::u16string();
  }
  // WS_CAPTION is two style bits together, WS_BORDER and WS_DLGFRAME, so the test compares for
  // equality: a window with a border alone has no title to redraw.
  if ((w.style & WS_CAPTION) == WS_CAPTION) InvalidateFrame(w.handle);
  return TRUE;
}

LRESULT GetText(const Window& w, WPARAM size, LPWSTR out) {
  if (!out || size == 0) return 0;
  std::lock_guard lock(UserLock());
  // `size` counts the terminator, so "Hello" with a size of 4 copies three characters and returns
  // 3. The zero test above has to come first, because size - 1 would wrap round.
  size_t n = std::min(w.text.size(), static_cast<size_t>(size - 1));
  std::copy_n(w.text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

HBRUSH BackgroundBrush(HBRUSH brush) {
  // A class brush may be a system colour index plus one.
  auto value = reinterpret_cast<ULONG_PTR>(brush);
  // Values 1 to 31 mean colour indexes 0 to 30, so COLOR_WINDOW + 1, which is 6, gives the brush
  // of colour 5. Null and real handles pass through unchanged.
  if (value > 0 && value <= 31) return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

LRESULT CtlColor(UINT msg, HDC dc) {
  int back = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
             : msg == WM_CTLCOLORSCROLLBAR                         ? COLOR_SCROLLBAR
                                                                   : COLOR_BTNFACE;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(back));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

void SendHelp(HWND hwnd) {
  HWND focus = GetFocus();
  // The focused control is the one help is asked for; the window itself stands in when nothing has
  // the focus.
  HWND target = focus ? focus : hwnd;
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(target), target, 0, {}};
  GetCursorPos(&info.MousePos);
  SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindQuiet(hWnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // A title can also be a resource ordinal, either packed into the pointer or written as
      // 0xFFFF and an id, the form CreateItem builds for dialog controls. Neither is text to
      // store.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) {
        std::lock_guard lock(UserLock());
        w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      RECT in = NonClientInsets(w->style, w->exStyle);
      r->left += in.left;
      r->top += in.top;
      // The rectangle arrives as the window's and leaves as the client area. The clamp keeps a
      // tiny window from turning inside out: left 0, right 10 and insets of 8 give left 8 and
      // right 8, not 2.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCHITTEST:
      return HitTestFrame(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      PaintFrame(hWnd);
      return 0;
    case WM_NCACTIVATE:
      InvalidateFrame(hWnd);
      return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH brush = BackgroundBrush(w->cls->background);
      // With no class brush the zero answer reports that the background is still not erased.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hWnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty begin and end pair validates the update region; without it WM_PAINT would keep
      // coming back.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      return SetText(*w, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(*w, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(UserLock());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system and must be masked off:
      // 0xF063 still means SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCLBUTTONUP:
      // Closing goes by messages, WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow, so the
      // window's own procedure can step in at either message.
      if (wParam == HTCLOSE) SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      if (wParam == HTHELP) SendMessageW(hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lParam);
      return 0;
    case WM_SETCURSOR:
      if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent) {
        LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        // A nonzero answer from the parent decides; zero leaves the child to the default,
        // MA_ACTIVATE.
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_CHILD)) SetFocus(hWnd);
      return 0;
    // WM_MOVE and WM_SIZE are produced here, from the client rectangle. A procedure that keeps
    // this message to itself therefore gets neither from this path.
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOMOVE)) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
      if (!(pos->flags & SWP_NOSIZE))
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return CtlColor(Msg, reinterpret_cast<HDC>(wParam));
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The click comes in client coordinates, while WM_CONTEXTMENU carries screen coordinates.
      ClientToScreen(hWnd, &p);
      SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Each child hands the message to its parent, so an unanswered request climbs until it
      // reaches a window that is not a child.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, Msg, wParam, lParam);
      return Msg == WM_HELP ? TRUE : 0;
    case WM_KEYF1:
      SendHelp(hWnd);
      return 0;
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(w->cls->smallIcon ? w->cls->smallIcon : w->cls->icon);
  }
  return 0;
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
