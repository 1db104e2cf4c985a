// The number boxes: an edit and a spin control whose own position only
// says which way a click went, so that the dialog decides the step and the
// wrap at its limits for up-downs and scroll bars alike.
#include "dialog_helpers.h"

#include "number_text.h"

#include <win/commctrl.h>
#include <win/strings.h>

namespace {

// The class has one name in the old 16-bit style and one in the common controls library. Any other
// control in a spin row is handled as a scroll bar.
bool IsUpDown(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  return !_wcsicmp(name, u"msctls_updown") || !_wcsicmp(name, u"msctls_updown32");
}

const SpinTableRow* FindSpinRow(HWND control, const SpinTableRow* rows, int count) {
  if (!control || !rows) return nullptr;
  int id = GetDlgCtrlID(control);
  for (int i = 0; i < count; ++i)
    if (rows[i].upDownId == id) return &rows[i];
  return nullptr;
}

}  // namespace

void InitSpinControls(HWND dialog, const SpinTableRow* rows, int count) {
  for (int i = 0; rows && i < count; ++i) {
    HWND spin = GetDlgItem(dialog, rows[i].upDownId);
    if (!spin) continue;
    if (IsUpDown(spin)) {
      // The low word is the upper end and the high word the lower, so the position can only be 0
      // after an up click or -1 after a down click. StepSpinValue reads the direction from that.
      SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
    } else {
      SetScrollRange(spin, SB_CTL, 0, 1, FALSE);
    }
  }
}

// Moves by one and wraps at the limits; a value outside them is pulled back in. With 1 to 99, up
// turns 99 into 1 and 0 into 1, while down turns 1 into 99 and 150 into 99. Other codes leave the
// value alone.
int StepSpinValue(int value, UINT code, int position, int minimum, int maximum) {
  bool up = code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && position == 0);
  bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || (code == SB_THUMBPOSITION && position != 0);
  if (up) return value >= maximum ? minimum : value < minimum ? minimum : value + 1;
  if (down) return value <= minimum ? maximum : value > maximum ? maximum : value - 1;
  return value;
}

BOOL HandleSpinScroll(HWND dialog, HWND control, WPARAM wParam, const SpinTableRow* rows, int count) {
  const SpinTableRow* row = FindSpinRow(control, rows, count);
  if (!row) return FALSE;
  UINT code = LOWORD(wParam);
  // Dragging and end-of-scroll codes lie above this one. They belong to a known spin, so they
  // count as handled, but they must not add a second step.
  if (code > SB_THUMBPOSITION) return TRUE;
  BOOL isSigned = row->isSigned ? TRUE : FALSE;
  // An empty or unreadable box counts as 0.
  int value = static_cast<int>(GetDlgItemInt(dialog, row->editId, nullptr, isSigned));
  int next = StepSpinValue(value, code, static_cast<SHORT>(HIWORD(wParam)), row->minimum, row->maximum);
  // Setting the text makes the edit send EN_UPDATE and EN_CHANGE, so the dialog learns of a click
  // just as it does of typing.
  SetDlgItemInt(dialog, row->editId, static_cast<UINT>(next), isSigned);
  return TRUE;
}

// Adding 1270, half the divisor, rounds values from 0 up to the nearest: 2100 gives 2101270 / 2540
// = 827, where plain division gives 826.
int TenthsMillimetreToHundredthsInch(int value) {
  return static_cast<int>((static_cast<long long>(value) * 1000 + 1270) / 2540);
}

// The rows hold tenths of a millimetre whatever the unit shown. Limits are converted for inches,
// and one click moves the last shown decimal: 0.01 inch or 0.1 mm.
BOOL HandleLengthSpinScroll(HWND dialog, HWND control, WPARAM wParam, const SpinTableRow* rows, int count, BOOL inch) {
  const SpinTableRow* row = FindSpinRow(control, rows, count);
  if (!row) return FALSE;
  UINT code = LOWORD(wParam);
  if (code > SB_THUMBPOSITION) return TRUE;
  int decimals = inch ? 2 : 1;
  int minimum = inch ? TenthsMillimetreToHundredthsInch(row->minimum) : row->minimum;
  int maximum = inch ? TenthsMillimetreToHundredthsInch(row->maximum) : row->maximum;
  WCHAR text[kFixedPointTextLength + 8] = {};
  GetDlgItemTextW(dialog, row->editId, text, kFixedPointTextLength + 8);
  DWORD read = 0;
  // The parser returns 0 on success. Text it refuses, or a number above kFixedPointMax, counts as
  // 0 and steps from there.
  int value = ParseFixedPointNumber(text, decimals, &read) == 0 && read <= kFixedPointMax ? static_cast<int>(read) : 0;
  int next = StepSpinValue(value, code, static_cast<SHORT>(HIWORD(wParam)), minimum, maximum);
  WCHAR shown[kFixedPointTextLength] = {};
  FormatFixedPointNumber(shown, kFixedPointTextLength, static_cast<DWORD>(next < 0 ? 0 : next), decimals);
  SetDlgItemTextW(dialog, row->editId, shown);
  return TRUE;
}
