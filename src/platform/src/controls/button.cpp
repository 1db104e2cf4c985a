// Buttons: push, default push, check boxes, radio buttons, group boxes and
// owner-drawn ones. A click (mouse or space bar) changes an automatic
// button's check first and then sends BN_CLICKED, as Windows does.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

// The pushed flag is how the button looks, while tracking says that a mouse press is being
// followed. They differ when the pointer is dragged off a held button, and when the space bar or
// BM_SETSTATE pushes it without the mouse.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;
  bool focused = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

// The type is read from the style each time, so a change made by BM_SETSTYLE takes effect at once.
UINT TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsPush(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX; }

std::u16string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  // GetWindowTextW writes a terminator, so the buffer has room for one more character, which the
  // resize then drops.
  std::u16string text(n + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(n);
  return text;
}

// Unchecks the other automatic radio buttons of the button's group.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HWND first = hwnd;
  // A group starts at a control with WS_GROUP and runs up to the next one. With four siblings
  // where the first and fourth have WS_GROUP, a click on the third walks back to the first, clears
  // the first and second, and stops at the fourth. Without any WS_GROUP before it, the group
  // starts at the first sibling.
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c != first && (StyleOf(c) & WS_GROUP)) break;
    // Going through BM_SETCHECK also repaints the other button and takes away its WS_TABSTOP.
    if (c != hwnd && (StyleOf(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The parent may destroy the button while it handles BN_CLICKED, which frees s. So the
// notification comes last here, and the callers return without touching s again.
void Click(HWND hwnd, ButtonState* s) {
  UINT type = TypeOf(hwnd);
  if (type == BS_AUTOCHECKBOX)
    SendMessageW(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  // The check cycles through unchecked (0), checked (1) and indeterminate (2), then back to 0.
  if (type == BS_AUTO3STATE) SendMessageW(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
  if (type == BS_AUTORADIOBUTTON) {
    SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    UncheckGroup(hwnd);
  }
  Command(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState* s, bool pushed) {
  // Mouse moves call this over and over, so an unchanged state must not cause a repaint.
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The parent draws the whole button. The action is ODA_DRAWENTIRE even if just the focus or the
// pushed state changed, so the owner has to rely on itemState.
void PaintOwnerDrawn(HWND hwnd, HDC dc, ButtonState* s) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(IdOf(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState =
      (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void PaintGroup(HWND hwnd, HDC dc, ButtonState* s, const RECT& r) {
  HBRUSH brush = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  std::u16string text = TextOf(hwnd);
  int line = LineHeight(s->font);
  RECT frame = r;
  // Lowering the frame by half a line makes its top edge run through the middle of the caption:
  // with a line height of 16 it starts 8 pixels down.
  frame.top += line / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  // The label's background is filled over the frame to break the edge behind the caption, with 2
  // pixels to spare on each side. For a text 40 wide and r.left at 0, it covers 8 to 52 and the
  // text starts at 10.
  RECT label{r.left + 8, r.top, r.left + 8 + TextWidth(dc, text) + 4, r.top + line};
  SelectObject(dc, old);
  FillRect(dc, &label, brush);
  label.left += 2;
  PaintLabel(dc, label, text, s->font, DT_LEFT | DT_SINGLELINE, !IsWindowEnabled(hwnd));
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, ButtonState* s, const RECT& r, bool radio) {
  HBRUSH brush = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &r, brush);
  bool left = StyleOf(hwnd) & BS_LEFTTEXT;
  int cy = (r.top + r.bottom) / 2;
  // The box is 13 pixels square and centred on the row: in a client area 20 high, cy is 10 and the
  // box spans 4 to 17.
  RECT box = left ? RECT{r.right - 13, cy - 6, r.right, cy + 7} : RECT{r.left, cy - 6, r.left + 13, cy + 7};
  if (StyleOf(hwnd) & BS_PUSHLIKE) {
    // A push-like check box or radio button stays down while it is checked. The indeterminate
    // state doesn't press it.
    ButtonLook look{s->pushed || s->check == BST_CHECKED, false, s->focused, !IsWindowEnabled(hwnd)};
    PaintPushButton(dc, r, look, TextOf(hwnd), s->font);
    return;
  }
  PaintCheckMark(dc, box, s->check, radio, !IsWindowEnabled(hwnd), s->pushed);
  RECT text = r;
  if (left)
    text.right = box.left - 4;
  else
    text.left = box.right + 4;
  UINT format = DT_LEFT | DT_VCENTER | ((StyleOf(hwnd) & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
  RECT drawn = PaintLabel(dc, text, TextOf(hwnd), s->font, format, !IsWindowEnabled(hwnd));
  if (s->focused) {
    int h = drawn.bottom - drawn.top;
    // The focus rectangle goes one pixel around the text as drawn, not around the whole row. With
    // cy at 10 and a text height of 14, it spans 2 to 18.
    RECT f{text.left - 1, cy - h / 2 - 1, text.left + (drawn.right - drawn.left) + 1, cy - h / 2 + h + 1};
    PaintFocus(dc, f);
  }
}

void Paint(HWND hwnd, HDC dc, ButtonState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  UINT type = TypeOf(hwnd);
  if (type == BS_OWNERDRAW) return PaintOwnerDrawn(hwnd, dc, s);
  if (type == BS_GROUPBOX) return PaintGroup(hwnd, dc, s, r);
  // Whatever is neither owner-drawn, a group box, a check box nor a radio button is painted as a
  // push button below.
  if (IsCheck(type) || IsRadio(type)) return PaintCheckOrRadio(hwnd, dc, s, r, IsRadio(type));
  ParentBrush(hwnd, dc, WM_CTLCOLORBTN);
  ButtonLook look{s->pushed, type == BS_DEFPUSHBUTTON, s->focused, !IsWindowEnabled(hwnd)};
  PaintPushButton(dc, r, look, TextOf(hwnd), s->font);
}

// The dialog manager uses these codes to find the default button and the radio buttons, and to
// treat a group box as static text. Check boxes and owner-drawn buttons get the plain DLGC_BUTTON.
LRESULT DialogCode(HWND hwnd) {
  UINT type = TypeOf(hwnd);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (IsPush(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  return DLGC_BUTTON;
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The signed macros matter here: with the mouse captured, a pointer left of or above the button
  // has negative coordinates.
  return PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ButtonState>(hwnd);
  // Messages that arrive before WM_NCCREATE has attached the state get the default handling.
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE:
      AttachState<ButtonState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<ButtonState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // The frame lets the mouse through, so that the controls it surrounds get their clicks.
      if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DialogCode(hwnd);
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling goes first, so the repaint sees the new text.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Command(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      SetPushed(hwnd, s, false);
      // ReleaseCapture sends WM_CAPTURECHANGED, and that case clears tracking.
      if (s->tracking) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Command(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // These types report the second press of a double click as such. For the others it counts as
      // another press, so clicking a check box twice quickly toggles it twice.
      if ((StyleOf(hwnd) & BS_NOTIFY) || IsRadio(TypeOf(hwnd)) || TypeOf(hwnd) == BS_OWNERDRAW) {
        Command(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetCapture(hwnd);
      s->tracking = true;
      SetPushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lets it up and dragging back presses it again; the capture keeps
      // the moves coming.
      if (s->tracking) SetPushed(hwnd, s, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      bool inside = Inside(hwnd, lParam);
      // Tracking ends before ReleaseCapture, so the WM_CAPTURECHANGED it sends finds nothing left
      // to cancel. Click goes last because it may destroy the window.
      s->tracking = false;
      SetPushed(hwnd, s, false);
      ReleaseCapture();
      if (inside) Click(hwnd, s);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Something else took the capture during a press, so the press is dropped without a click.
      if (s->tracking) {
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetPushed(hwnd, s, true);
      return 0;
    case WM_KEYUP:
      // The click comes on release, and only if the button is still pushed. A space bar pressed
      // before the focus arrived, or a press cancelled by losing the focus, does nothing.
      if (wParam == VK_SPACE && s->pushed) {
        SetPushed(hwnd, s, false);
        Click(hwnd, s);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case BM_CLICK: {
      HWND self = hwnd;
      SendMessageW(self, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      // The press at 0,0 moves the focus and can send notifications, and a handler may destroy the
      // button before the release is sent.
      if (IsWindow(self)) SendMessageW(self, WM_LBUTTONUP, 0, 0);
      return 0;
    }
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK: {
      UINT type = TypeOf(hwnd);
      if (!IsCheck(type) && !IsRadio(type)) return 0;
      UINT check = static_cast<UINT>(wParam) & 3;
      // A button with two states can't be indeterminate, so a request for 2 checks it instead.
      if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
      if (check != s->check) {
        s->check = check;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      // A checked radio button is the one the Tab key stops at.
      if (IsRadio(type)) {
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        LONG_PTR want = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (want != style) SetWindowLongPtrW(hwnd, GWL_STYLE, want);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The three parts use separate bits: a checked button that is held down and has the focus
      // answers 1 | 4 | 8 = 13.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(hwnd, s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      // Just the low 16 bits, which hold the button styles, are replaced. Window styles such as
      // WS_VISIBLE, WS_GROUP and WS_TABSTOP lie above them and stay.
      SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~0xFFFF) | (wParam & 0xFFFF));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_SETIMAGE: {
      // The old image goes back to the caller and isn't deleted here, so freeing it is the
      // caller's job.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// Without CS_DBLCLKS the system would send a second WM_LBUTTONDOWN, and the WM_LBUTTONDBLCLK case
// would never run.
void RegisterButton() { RegisterControlClass(u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC, nullptr, nullptr); }

}  // namespace winplat::controls
