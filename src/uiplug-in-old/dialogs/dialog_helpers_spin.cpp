// The number boxes: an edit and a spin control whose own position only
// says which way a click went, so that the dialog decides the step and the
// wrap at its limits for up-downs and scroll bars alike.
#include "dialog_helpers.h"

#include <win/commctrl.h>
#include <win/strings.h>

namespace {

bool IsUpDown(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  return !_wcsicmp(name, u"msctls_updown") || !_wcsicmp(name, u"msctls_updown32");
}

}  // namespace

void InitSpinControls(HWND dialog, const SpinTableRow* rows, int count) {
  for (int i = 0; rows && i < count; ++i) {
    HWND spin = GetDlgItem(dialog, rows[i].upDownId);
    if (!spin) continue;
    if (IsUpDown(spin)) {
      SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
    } else {
      SetScrollRange(spin, SB_CTL, 0, 1, FALSE);
    }
  }
}

int StepSpinValue(int value, UINT code, int position, int minimum, int maximum) {
  bool up = code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && position == 0);
  bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || (code == SB_THUMBPOSITION && position != 0);
  if (up) return value >= maximum ? minimum : value < minimum ? minimum : value + 1;
  if (down) return value <= minimum ? maximum : value > maximum ? maximum : value - 1;
  return value;
}

BOOL HandleSpinScroll(HWND dialog, HWND control, WPARAM wParam, const SpinTableRow* rows, int count) {
  if (!control || !rows) return FALSE;
  int id = GetDlgCtrlID(control);
  for (int i = 0; i < count; ++i) {
    const SpinTableRow& row = rows[i];
    if (row.upDownId != id) continue;
    UINT code = LOWORD(wParam);
    if (code > SB_THUMBPOSITION) return TRUE;
    BOOL isSigned = row.isSigned ? TRUE : FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, row.editId, nullptr, isSigned));
    int position = static_cast<SHORT>(HIWORD(wParam));
    int next = StepSpinValue(value, code, position, row.minimum, row.maximum);
    SetDlgItemInt(dialog, row.editId, static_cast<UINT>(next), isSigned);
    return TRUE;
  }
  return FALSE;
}
