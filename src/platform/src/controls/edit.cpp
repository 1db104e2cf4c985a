// Edit controls. A change to the text sends EN_UPDATE before the control
// shows it and EN_CHANGE after; WM_SETTEXT sends both too on a single-line
// edit. A character the control refuses (a letter in an ES_NUMBER box, any
// key in a read-only one) beeps and changes nothing.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

constexpr int kMargin = 2;

// Positions count UTF-16 units from 0 to text.size(). The anchor may lie on either side of the
// caret, and equal values mean that nothing is selected; SelLow and SelHigh give the ordered pair.
struct EditState {
  std::u16string text;
  int selStart = 0;  // the anchor
  int caret = 0;     // the other end of the selection
  int limit = 0x7FFFFFFE;
  bool modified = false;
  bool focused = false;
  bool dragging = false;
  int scroll = 0;  // pixels of text scrolled off on the left
  HFONT font = nullptr;
};

bool Multi(HWND hwnd) { return StyleOf(hwnd) & ES_MULTILINE; }

int SelLow(const EditState* s) { return std::min(s->selStart, s->caret); }
int SelHigh(const EditState* s) { return std::max(s->selStart, s->caret); }

// A password shows one asterisk per unit, so an index into the text is also a valid index into the
// shown string. Painting and hit testing rely on that.
std::u16string Shown(HWND hwnd, const EditState* s) {
  if (StyleOf(hwnd) & ES_PASSWORD) return std::u16string(s->text.size(), u'*');
  return s->text;
}

// Distance from the start of the text to `index`, without margin or scroll. The font has to be
// selected here because this also runs outside WM_PAINT.
int PixelOf(HWND hwnd, const EditState* s, int index) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  int x = TextWidth(dc, Shown(hwnd, s).substr(0, index));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return x;
}

// Picks the last position that starts no more than 2 pixels right of the target. With positions at
// 0, 8 and 16 and no scroll, x = 9 gives target 7 and index 1. A point left of the text gives 0.
// Each step measures a prefix again, so the cost grows quickly with long text.
int IndexAt(HWND hwnd, const EditState* s, int x) {
  int target = x - kMargin + s->scroll;
  int best = 0;
  for (int i = 0; i <= static_cast<int>(s->text.size()); ++i) {
    int px = PixelOf(hwnd, s, i);
    if (px <= target + 2) best = i;
  }
  return best;
}

// Past the right edge, the caret is brought just to that edge; past the left edge, a third of the
// width is left before it. With a width of 100, a caret at 150 sets the scroll to 50; moving it to
// 40 then sets 40 - 33 = 7.
void KeepCaretVisible(HWND hwnd, EditState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  int width = r.right - 2 * kMargin;
  int x = PixelOf(hwnd, s, s->caret);
  if (x - s->scroll > width) s->scroll = x - width;
  if (x < s->scroll) s->scroll = std::max(0, x - width / 3);
}

// Call this after the text and selection are in their final state, since the parent may read them
// back while it handles either notification.
void Changed(HWND hwnd, EditState* s) {
  s->modified = true;
  Command(hwnd, EN_UPDATE);
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  Command(hwnd, EN_CHANGE);
}

// A negative start drops the selection at the caret. A negative or too large end means the end of
// the text, so 0 and -1 select everything, and 2 and 9 in a text of 5 give anchor 2 and caret 5.
void SetSel(HWND hwnd, EditState* s, int start, int end) {
  int n = static_cast<int>(s->text.size());
  if (start < 0) {
    s->selStart = s->caret;
  } else {
    if (end < 0 || end > n) end = n;
    s->selStart = std::clamp(start, 0, n);
    s->caret = std::clamp(end, 0, n);
  }
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Puts `insert` in place of the selection; false when the limit refuses it.
bool Replace(HWND hwnd, EditState* s, std::u16string insert) {
  DWORD style = StyleOf(hwnd);
  // Just the ASCII letters are converted. With both styles set, the lower-case pass runs last and
  // wins.
  if (style & ES_UPPERCASE)
    for (auto& c : insert) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
  if (style & ES_LOWERCASE)
    for (auto& c : insert) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
  int low = SelLow(s), high = SelHigh(s);
  size_t after = s->text.size() - (high - low) + insert.size();
  if (after > static_cast<size_t>(s->limit)) {
    // An insertion that is too long is cut to fit. With limit 5, a text of 4 and 1 unit selected,
    // 3 units stay, so "abcd" is cut to "ab". If the remaining text alone exceeds the limit, the
    // unsigned subtraction wraps, and the next line turns that into no room.
    size_t room = s->limit - (s->text.size() - (high - low));
    if (room >= insert.size() || s->text.size() - (high - low) > static_cast<size_t>(s->limit)) room = 0;
    insert.resize(room);
    Command(hwnd, EN_MAXTEXT);
    // The text and the selection are still untouched at this point.
    if (insert.empty()) return false;
  }
  s->text.replace(low, high - low, insert);
  s->selStart = s->caret = low + static_cast<int>(insert.size());
  return true;
}

void TypeChar(HWND hwnd, EditState* s, WCHAR c) {
  DWORD style = StyleOf(hwnd);
  if (c == u'\b') {
    if (style & ES_READONLY) return;
    // With nothing selected, Backspace first selects the unit before the caret, so one Replace
    // call serves both cases. At the start of the text there is nothing to delete and no
    // notification.
    if (SelLow(s) == SelHigh(s)) {
      if (s->caret == 0) return;
      s->selStart = s->caret - 1;
    }
    Replace(hwnd, s, u"");
    Changed(hwnd, s);
    return;
  }
  // Enter is stored as two units, \r\n. Unless the edit is multi-line and has ES_WANTRETURN, the
  // character falls through to the control-character test below and is dropped without a beep.
  if (c == u'\r' && Multi(hwnd) && (style & ES_WANTRETURN)) {
    if (!(style & ES_READONLY) && Replace(hwnd, s, u"\r\n")) Changed(hwnd, s);
    return;
  }
  if (c < u' ') return;
  if ((style & ES_READONLY) || ((style & ES_NUMBER) && (c < u'0' || c > u'9'))) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  if (Replace(hwnd, s, std::u16string(1, c))) Changed(hwnd, s);
}

// Moves the caret or deletes forward. Shift leaves the anchor in place and so extends the
// selection; without it the anchor follows the caret.
void Key(HWND hwnd, EditState* s, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  int n = static_cast<int>(s->text.size());
  int to = s->caret;
  switch (vk) {
    case VK_LEFT:
      // A plain arrow key collapses a selection to its near end instead of stepping. With anchor 2
      // and caret 6, Left goes to 2 and Right to 6, while Shift+Left moves the caret to 5.
      to = (!shift && SelLow(s) != SelHigh(s)) ? SelLow(s) : std::max(0, to - 1);
      break;
    case VK_RIGHT:
      to = (!shift && SelLow(s) != SelHigh(s)) ? SelHigh(s) : std::min(n, to + 1);
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = n;
      break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) return;
      if (SelLow(s) == SelHigh(s)) {
        if (s->caret == n) return;
        s->selStart = s->caret + 1;
      }
      Replace(hwnd, s, u"");
      Changed(hwnd, s);
      return;
    default:
      return;
  }
  s->caret = to;
  if (!shift) s->selStart = to;
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, HDC dc, EditState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  // A read-only edit asks for the static colours as a disabled one does, but the grey text below
  // is for the disabled state alone.
  bool grey = (StyleOf(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
  HBRUSH brush = ParentBrush(hwnd, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Read the colours after ParentBrush, because the parent sets them on the DC while it answers.
  COLORREF text = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  COLORREF back = GetBkColor(dc);
  FillRect(dc, &r, brush);
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  std::u16string shown = Shown(hwnd, s);
  int line = LineHeight(s->font);
  int y = Multi(hwnd) ? 1 : std::max(0, (r.bottom - line) / 2);
  int x = kMargin - s->scroll;
  int low = SelLow(s), high = SelHigh(s);
  bool showSel = s->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  // Each call draws at x and then advances it, so the pieces must be drawn from left to right.
  // Empty ranges draw nothing.
  auto run = [&](int from, int to, bool selected) {
    if (to <= from) return;
    std::u16string part = shown.substr(from, to - from);
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
    SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
    TextOutW(dc, x, y, part.c_str(), static_cast<int>(part.size()));
    x += TextWidth(dc, part);
  };
  int n = static_cast<int>(shown.size());
  if (showSel && low != high) {
    run(0, low, false);
    run(low, high, true);
    run(high, n, false);
  } else {
    run(0, n, false);
  }
  // The caret is a one-pixel bar drawn as part of the painting, so a move of the caret or a change
  // of focus has to invalidate the window to show.
  if (s->focused && low == high) {
    int cx = kMargin - s->scroll + TextWidth(dc, shown.substr(0, s->caret));
    RECT caret{cx, y, cx + 1, y + line};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
}

// The pointers receive full 32-bit positions. The packed result has 16 bits for each, so 70000 is
// returned there as 65535.
LRESULT GetSel(EditState* s, WPARAM wParam, LPARAM lParam) {
  DWORD low = static_cast<DWORD>(SelLow(s)), high = static_cast<DWORD>(SelHigh(s));
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = low;
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = high;
  return MAKELONG(std::min<DWORD>(low, 0xFFFF), std::min<DWORD>(high, 0xFFFF));
}

// Messages that arrive before WM_NCCREATE attaches the state, or after WM_NCDESTROY clears it, go
// to the default procedure. Painting and font messages are answered next, and the rest in the
// switch.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<EditState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE: {
      s = AttachState<EditState>(hwnd);
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // A title that begins with 0xFFFF names a resource and is not text.
      if (cs->lpszName && cs->lpszName[0] != 0xFFFF) s->text = cs->lpszName;
      if (!(cs->style & ES_MULTILINE)) s->limit = 0x7FFFFFFE;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      FreeState<EditState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line edit takes every key from the dialog's navigation; a single-line one leaves
      // Enter to the dialog.
      if (Multi(hwnd)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      s->text = text ? text : u"";
      s->selStart = s->caret = 0;
      s->scroll = 0;
      // Text set by the program counts as unmodified, which is why this does not go through
      // Changed.
      s->modified = false;
      if (!Multi(hwnd)) Command(hwnd, EN_UPDATE);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!Multi(hwnd)) Command(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || !wParam) return 0;
      // wParam counts the terminator: a buffer of 4 gets "hel" and a null from "hello", and 3 is
      // returned. Zero was refused above because wParam - 1 would wrap.
      size_t n = std::min(s->text.size(), static_cast<size_t>(wParam - 1));
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy_n(s->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      Command(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Command(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_CHAR:
      TypeChar(hwnd, s, static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, s, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      int at = IndexAt(hwnd, s, GET_X_LPARAM(lParam));
      s->caret = at;
      if (!(wParam & MK_SHIFT)) s->selStart = at;
      s->dragging = true;
      // Capture keeps the mouse moves coming when the drag leaves the window.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        s->caret = IndexAt(hwnd, s, GET_X_LPARAM(lParam));
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      SetSel(hwnd, s, 0, -1);
      return 0;
    case EM_GETSEL:
      return GetSel(s, wParam, lParam);
    case EM_SETSEL:
      SetSel(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      // ES_READONLY is not tested here: it holds back typing, not a program's own replacement.
      if (Replace(hwnd, s, text ? text : u"")) Changed(hwnd, s);
      return 0;
    }
    case WM_CLEAR:
    case WM_CUT:
      if (!(StyleOf(hwnd) & ES_READONLY) && SelLow(s) != SelHigh(s) && Replace(hwnd, s, u"")) Changed(hwnd, s);
      return 0;
    case EM_LIMITTEXT:
      // Zero means the largest limit. Text already longer than the new limit is kept.
      s->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return s->limit;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      // The style bit is the sole record of the read-only state; typing and painting read it
      // afresh through StyleOf.
      SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterEdit() {
  // CS_DBLCLKS is needed for the double click that selects all. No class background is given,
  // since Paint fills the client area.
  RegisterControlClass(u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, LoadCursorW(nullptr, IDC_IBEAM), nullptr);
}

}  // namespace winplat::controls
