// Static controls: text, icons, bitmaps, frames and rectangles. A static is
// transparent to the mouse unless it has SS_NOTIFY.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

// Implements the window class for static controls. Creation may load a picture named by the dialog
// template, and later messages can replace the picture, the icon or the text. Painting branches on
// the kind held in the low style bits: owner-drawn controls are handed to the parent, frames and
// rectangles are drawn at once, and the rest get the parent's background first. Bitmap ownership
// runs through the whole life of the control: the one loaded here is deleted here, while those
// handed in by a message stay the caller's.
struct StaticState {
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP ownBitmap = nullptr;  // loaded from the template's ordinal; deleted with the control
};

// The kind is a number within the style and not a set of flags, so compare it with == and do not
// test it with &.
UINT TypeOf(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

std::u16string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  // One place more than the text, as GetWindowTextW also writes a terminator; the resize below
  // takes it off again.
  std::u16string text(n + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(n);
  return text;
}

// Resizes the control to the bitmap's size without moving it. Nothing happens for a null handle or
// one GetObjectW cannot describe, and the two styles tested below keep the size the control was
// given.
void FitToBitmap(HWND hwnd, HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return;
  if (StyleOf(hwnd) & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) return;
  SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The template's text of an icon or bitmap static is the picture's id.
void LoadPicture(HWND hwnd, StaticState* s, const CREATESTRUCTW* cs) {
  // A first unit of 0xFFFF says that the next one is a resource number: 0xFFFF, 101 loads resource
  // 101. An ordinary string is left alone as the window text.
  if (!cs->lpszName || cs->lpszName[0] != 0xFFFF) return;
  LPCWSTR id = MAKEINTRESOURCEW(cs->lpszName[1]);
  HINSTANCE instance = cs->hInstance;
  // Icons from LoadIconW are shared and must not be destroyed, so unlike the bitmap below this one
  // needs no owner field.
  if (TypeOf(hwnd) == SS_ICON) s->icon = LoadIconW(instance, id);
  if (TypeOf(hwnd) == SS_BITMAP) {
    s->ownBitmap = LoadBitmapW(instance, id);
    s->bitmap = s->ownBitmap;
  }
}

void PaintFrameKind(HDC dc, RECT r, UINT type) {
  switch (type) {
    case SS_BLACKRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYRECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    case SS_WHITERECT:
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      break;
    case SS_BLACKFRAME:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYFRAME:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    case SS_WHITEFRAME:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      break;
    case SS_ETCHEDFRAME:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    case SS_ETCHEDHORZ:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    case SS_ETCHEDVERT:
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
  }
}

void PaintBitmap(HDC dc, RECT r, HBITMAP bitmap, bool center) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // A bitmap larger than the control gets a negative offset and is cropped evenly on both sides:
  // 120 wide in a client area of 100 starts at -10.
  int x = center ? (r.right - bm.bmWidth) / 2 : 0;
  int y = center ? (r.bottom - bm.bmHeight) / 2 : 0;
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before that is deleted, since it outlives this call and
  // can be selected into just one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd, HDC dc, StaticState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  UINT type = TypeOf(hwnd);
  DWORD style = StyleOf(hwnd);
  // The parent draws everything here, background included, so this comes before the brush and font
  // are set up.
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_STATIC,
                       static_cast<UINT>(IdOf(hwnd)),
                       0,
                       ODA_DRAWENTIRE,
                       IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED),
                       hwnd,
                       dc,
                       r,
                       0};
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // Both range tests rely on the Windows headers numbering these kinds in a row: 4 to 9 for
  // rectangles and frames, 16 to 18 for the etched ones.
  if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME && type != SS_SIMPLE) return PaintFrameKind(dc, r, type);
  if (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME) return PaintFrameKind(dc, r, type);
  // The control's font goes in before the parent is asked for its colours,
  // so that a font the parent selects there (a link's underlined one) is
  // the one the text is drawn in.
  HGDIOBJ oldFont = SelectObject(dc, FontOr(s->font));
  HBRUSH brush = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  if (brush) FillRect(dc, &r, brush);
  if (type == SS_ICON) {
    // Zero width and height with DI_DEFAULTSIZE mean the system's icon size, not the size stored
    // in the icon.
    if (s->icon) DrawIconEx(dc, 0, 0, s->icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
  } else if (type == SS_BITMAP) {
    PaintBitmap(dc, r, s->bitmap, style & SS_CENTERIMAGE);
  } else {
    UINT format = DT_EXPANDTABS;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
      format |= DT_SINGLELINE;
    else
      format |= DT_WORDBREAK;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so centred text gives up word
    // wrapping.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
    PaintLabel(dc, r, TextOf(hwnd), static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)), format, !IsWindowEnabled(hwnd));
  }
  // The control's font may be deleted by its owner later, so it must not stay selected in the DC.
  SelectObject(dc, oldFont);
  if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<StaticState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Messages answered here do not reach the switch. s is still null when WM_NCCREATE passes
  // through.
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE:
      AttachState<StaticState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // Waits for WM_CREATE because the state is attached in WM_NCCREATE; the name and the
      // instance come from the creation data.
      LoadPicture(hwnd, s, reinterpret_cast<CREATESTRUCTW*>(lParam));
      if (s->bitmap) FitToBitmap(hwnd, s->bitmap);
      return 0;
    case WM_NCDESTROY:
      // Must run before FreeState, which ends the life of s. A bitmap set with STM_SETIMAGE is not
      // deleted.
      if (s->ownBitmap) DeleteObject(s->ownBitmap);
      FreeState<StaticState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // HTTRANSPARENT makes Windows offer the click to the windows underneath that belong to the
      // same thread.
      return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      // Stores the text first; the repaint then reads it back through TextOf.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      if (StyleOf(hwnd) & SS_NOTIFY) Command(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) Command(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Command(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->icon);
    // Swaps the picture and returns the previous one, which callers commonly delete. A bitmap
    // loaded from the template is therefore answered with null, though it stays in ownBitmap until
    // WM_NCDESTROY.
    case STM_SETIMAGE: {
      HANDLE old = nullptr;
      if (wParam == IMAGE_BITMAP) {
        old = s->bitmap;
        s->bitmap = reinterpret_cast<HBITMAP>(lParam);
        if (old == s->ownBitmap) {
          // The picture from the template stays the control's until it goes.
          old = nullptr;
        }
        FitToBitmap(hwnd, s->bitmap);
      } else if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) {
        old = s->icon;
        s->icon = reinterpret_cast<HICON>(lParam);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    // The bitmap returned may be the control's own, so the caller must not delete it.
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(wParam == IMAGE_BITMAP ? static_cast<HANDLE>(s->bitmap)
                                                              : static_cast<HANDLE>(s->icon));
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, and so what makes STN_DBLCLK possible.
void RegisterStatic() { RegisterControlClass(u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, nullptr, nullptr); }

}  // namespace winplat::controls
