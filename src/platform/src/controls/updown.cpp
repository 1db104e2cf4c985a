// Up-down controls. A press asks the parent first (UDN_DELTAPOS, which may
// refuse the change), then moves the position, writes it into the buddy
// (UDS_SETBUDDYINT) and tells the parent with WM_VSCROLL (WM_HSCROLL for
// UDS_HORZ) SB_THUMBPOSITION; letting go sends SB_ENDSCROLL. At a limit
// without UDS_WRAP the position stays but the parent is told all the same,
// so that a dialog counting clicks by itself (a range of -1 to 0 that only
// says the direction) hears every one. The range starts as 100 to 0, so
// that "up" counts down until the owner sets one.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

// Each control keeps its range, position and buddy in an UpDownState attached to its window, which
// UpDownProc looks up for the message at hand. Mouse presses and the arrow keys that BuddyProc
// catches in the buddy meet in Step, so both follow the same rules for limits, wrapping and
// notification. With UDS_SETBUDDYINT the buddy's text counts as the newest position, and Step and
// the position queries read it back first. SetBuddy and ReleaseBuddy are a pair: window properties
// on the buddy hold its former procedure and its owner for as long as BuddyProc is installed.
constexpr const char16_t* kBuddyProp = u"winplat.updown.buddyproc";
constexpr const char16_t* kBuddyOwner = u"winplat.updown.owner";

// min may be larger than max, which reverses the counting direction; code that needs ordered
// bounds goes through Lowest and Highest, since std::clamp requires them in order.
struct UpDownState {
  int min = 100;
  int max = 0;
  int pos = 0;
  HWND buddy = nullptr;
  int pressed = 0;  // +1 up, -1 down, 0 none
  int base = 10;
};

bool Horizontal(HWND hwnd) { return StyleOf(hwnd) & UDS_HORZ; }

std::u16string Format(HWND hwnd, int value, int base) {
  std::string digits;
  if (base == 16) {
    char buf[16];
    // Pads to at least four digits, so 255 becomes 0x00FF; a negative value shows its 32-bit
    // pattern, -1 as 0xFFFFFFFF, which still fits the buffer.
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(value));
    digits = buf;
  } else {
    // Separators go in from the right, so the earlier insert positions stay valid: 1234567 becomes
    // 1234,567 and then 1,234,567. The sign is added last because it would otherwise count as a
    // digit and turn -123 into -,123.
    digits = std::to_string(std::abs(value));
    if (!(StyleOf(hwnd) & UDS_NOTHOUSANDS))
      for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    if (value < 0) digits.insert(0, "-");
  }
  return std::u16string(digits.begin(), digits.end());
}

// The buddy's text as a number; false when it is none.
bool ReadBuddy(HWND buddy, int* value) {
  WCHAR text[64] = {};
  GetWindowTextW(buddy, text, 64);
  std::u16string t;
  for (WCHAR* p = text; *p; ++p)
    if (*p != u',' && *p != u' ') t.push_back(*p);
  if (t.empty()) return false;
  size_t i = 0;
  bool negative = t[0] == u'-';
  if (negative) i = 1;
  // A lone minus sign is not a number.
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = v * 10 + (t[i] - u'0');
    // Checked after each digit, so v cannot overflow however long the text is.
    if (v > 0x7FFFFFFF) return false;
  }
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

int Lowest(const UpDownState* s) { return std::min(s->min, s->max); }
int Highest(const UpDownState* s) { return std::max(s->min, s->max); }

void WriteBuddy(HWND hwnd, UpDownState* s) {
  if (s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) SetWindowTextW(s->buddy, Format(hwnd, s->pos, s->base).c_str());
}

// Only the low 16 bits of the position fit into the message: 70000 arrives as 4464. A parent with
// a larger range has to ask with UDM_GETPOS32.
void Tell(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// A new range takes the position in with it: a dialog that sets its dummy
// range after the position must not have its first click measured from a
// position the range no longer holds, where a step either way lands on the
// same limit.
void SetRange(UpDownState* s, int minimum, int maximum) {
  s->min = minimum;
  s->max = maximum;
  s->pos = std::clamp(s->pos, Lowest(s), Highest(s));
}

// One step towards the maximum (up) or the minimum (down).
void Step(HWND hwnd, UpDownState* s, int direction) {
  s->pos = std::clamp(s->pos, Lowest(s), Highest(s));
  // The user may have typed into the buddy since the last step, so its text replaces the stored
  // position, clamped to the range. Text that is no number leaves the position as it was.
  if (s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
    int typed;
    if (ReadBuddy(s->buddy, &typed)) s->pos = std::clamp(typed, Lowest(s), Highest(s));
  }
  // Up means towards max. With the initial range of 100 to 0, up gives a delta of -1 and down a
  // delta of +1.
  int delta = s->min <= s->max ? direction : -direction;
  NMUPDOWN nm{{}, s->pos, delta};
  if (Notify(hwnd, UDN_DELTAPOS, &nm.hdr)) return;
  // The parent may have changed iDelta during the notification, so the step uses the value left in
  // nm. The sum is 64 bits wide because a large delta could overflow an int.
  long long next = static_cast<long long>(s->pos) + nm.iDelta;
  // Wrapping lands on the opposite limit and drops the excess: in a range of 0 to 10, position 8
  // with a delta of 5 gives 0, not 2.
  if (next > Highest(s)) next = (StyleOf(hwnd) & UDS_WRAP) ? Lowest(s) : Highest(s);
  if (next < Lowest(s)) next = (StyleOf(hwnd) & UDS_WRAP) ? Highest(s) : Lowest(s);
  if (next == s->pos) {
    Tell(hwnd, SB_THUMBPOSITION, s->pos);
    return;
  }
  s->pos = static_cast<int>(next);
  WriteBuddy(hwnd, s);
  Tell(hwnd, SB_THUMBPOSITION, s->pos);
}

// Splits the client area at the same midpoint as Paint, so the half that reacts is the half that
// is drawn pressed. At a height of 21, rows 0 to 9 are up and 10 to 20 are down.
int DirectionAt(HWND hwnd, LPARAM lParam) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (Horizontal(hwnd)) return GET_X_LPARAM(lParam) >= r.right / 2 ? 1 : -1;
  return GET_Y_LPARAM(lParam) < r.bottom / 2 ? 1 : -1;
}

void Paint(HWND hwnd, HDC dc, UpDownState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  bool disabled = !IsWindowEnabled(hwnd);
  if (Horizontal(hwnd)) {
    int mid = r.right / 2;
    PaintArrowButton(dc, RECT{0, 0, mid, r.bottom}, Arrow::kLeft, s->pressed < 0, disabled);
    PaintArrowButton(dc, RECT{mid, 0, r.right, r.bottom}, Arrow::kRight, s->pressed > 0, disabled);
  } else {
    int mid = r.bottom / 2;
    PaintArrowButton(dc, RECT{0, 0, r.right, mid}, Arrow::kUp, s->pressed > 0, disabled);
    PaintArrowButton(dc, RECT{0, mid, r.right, r.bottom}, Arrow::kDown, s->pressed < 0, disabled);
  }
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kBuddyProp));
  auto owner = reinterpret_cast<HWND>(GetPropW(hwnd, kBuddyOwner));
  // The keys are swallowed here, so the buddy's own procedure does not act on them as well. Each
  // key message is a full click, a step followed by SB_ENDSCROLL.
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(owner)) {
    if (auto* s = StateOf<UpDownState>(owner)) {
      Step(owner, s, wParam == VK_UP ? 1 : -1);
      Tell(owner, SB_ENDSCROLL, s->pos);
      return 0;
    }
  }
  // The buddy is going away before its control. The properties are removed and the former
  // procedure restored, and this last message is still passed on through old, which was read
  // beforehand.
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kBuddyProp);
    RemovePropW(hwnd, kBuddyOwner);
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ReleaseBuddy(UpDownState* s) {
  if (!s->buddy || !IsWindow(s->buddy)) return;
  // The property exists only while BuddyProc is installed, so a buddy that was never hooked, or
  // has been released already, is left alone.
  if (auto old = reinterpret_cast<WNDPROC>(GetPropW(s->buddy, kBuddyProp))) {
    SetWindowLongPtrW(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(s->buddy, kBuddyProp);
    RemovePropW(s->buddy, kBuddyOwner);
  }
}

// Sits beside the buddy, taking the room from it, as UDS_ALIGNRIGHT and
// UDS_ALIGNLEFT ask.
void Align(HWND hwnd, UpDownState* s) {
  DWORD style = StyleOf(hwnd);
  if (!s->buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  RECT b;
  GetWindowRect(s->buddy, &b);
  // MoveWindow takes a child's position in its parent's coordinates, while GetWindowRect gives
  // screen ones.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&b), 2);
  RECT me;
  GetWindowRect(hwnd, &me);
  int width = me.right - me.left;
  int height = b.bottom - b.top;
  if (style & UDS_ALIGNRIGHT) {
    // The two windows overlap by 2 pixels. A buddy from 10 to 110 with a control 20 wide shrinks
    // to 10 to 92, and the control covers 90 to 110.
    MoveWindow(s->buddy, b.left, b.top, b.right - b.left - width + 2, height, TRUE);
    MoveWindow(hwnd, b.right - width, b.top, width, height, TRUE);
  } else {
    MoveWindow(s->buddy, b.left + width - 2, b.top, b.right - b.left - width + 2, height, TRUE);
    MoveWindow(hwnd, b.left, b.top, width, height, TRUE);
  }
}

HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy) {
  HWND old = s->buddy;
  // Must come before the hook below: setting the same buddy again would otherwise save BuddyProc
  // as its own former procedure, and it would call itself without end.
  ReleaseBuddy(s);
  s->buddy = buddy;
  if (!buddy) return old;
  if (StyleOf(hwnd) & UDS_ARROWKEYS) {
    SetPropW(buddy, kBuddyOwner, hwnd);
    // The former procedure is stored before BuddyProc is installed, because BuddyProc reads it for
    // each message it receives.
    SetPropW(buddy, kBuddyProp, reinterpret_cast<HANDLE>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)));
    SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
  }
  Align(hwnd, s);
  return old;
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<UpDownState>(hwnd);
  // Messages can arrive before WM_NCCREATE has attached the state and after WM_NCDESTROY has freed
  // it; those get the default handling.
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      AttachState<UpDownState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // The automatic buddy is the previous window in the z-order, in a dialog usually the control
      // created just before this one.
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_DESTROY:
      // Unhooks the buddy while the state still exists, since the buddy may outlive this control.
      ReleaseBuddy(s);
      return 0;
    case WM_NCDESTROY:
      FreeState<UpDownState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Skips erasing, as the two arrow rectangles in Paint together span the client area.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (s->buddy && IsWindow(s->buddy)) SetFocus(s->buddy);
      s->pressed = DirectionAt(hwnd, lParam);
      // With the capture, the button-up arrives even if the mouse has left the control, so the
      // press is ended and SB_ENDSCROLL sent.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      Step(hwnd, s, s->pressed);
      return 0;
    case WM_LBUTTONUP:
      // A release without a press that began here sends nothing.
      if (!s->pressed) return 0;
      s->pressed = 0;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      Tell(hwnd, SB_ENDSCROLL, s->pos);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case UDM_SETRANGE:
      // The low word is the maximum and the high word the minimum, both signed: 0xFFFF means -1.
      SetRange(s, static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam)));
      return 0;
    case UDM_SETRANGE32:
      SetRange(s, static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(s->max), static_cast<WORD>(s->min));
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      int want = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
      // Setting the position updates the buddy but does not notify the parent; only Step does
      // that.
      s->pos = std::clamp(want, Lowest(s), Highest(s));
      WriteBuddy(hwnd, s);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // A valid number in the buddy becomes the position. Text that is no number or lies outside
      // the range keeps the old position and sets the error flag, which UDM_GETPOS returns in the
      // high word.
      if (s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
        int typed;
        if (ReadBuddy(s->buddy, &typed) && typed >= Lowest(s) && typed <= Highest(s))
          s->pos = typed;
        else
          error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return s->pos;
      }
      return MAKELONG(static_cast<WORD>(s->pos), error ? 1 : 0);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETBASE: {
      int old = s->base;
      // Other bases are refused with 0, which can't be mistaken for a previous base.
      if (wParam != 10 && wParam != 16) return 0;
      s->base = static_cast<int>(wParam);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    case UDM_SETACCEL:
      return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The redraw styles repaint the whole control on a resize, because the midpoint between the arrows
// moves.
void RegisterUpDown() { RegisterControlClass(UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr); }

}  // namespace winplat::controls
