// A dialog's items: finding them, their texts, numbers and checks, the tab
// and group order, and the keyboard interface of IsDialogMessageW.
#include "user/dialogs.h"
#include "user/wm.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace winplat::user {

namespace {

LONG_PTR StyleOf(HWND c) { return GetWindowLongPtrW(c, GWL_STYLE); }
// A control's own state: the dialog itself may not be shown yet.
bool Usable(HWND c) { return (StyleOf(c) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The dialog's controls in tab order: its children in z-order, with the
// controls of child dialogs (WS_EX_CONTROLPARENT) in their place.
void Collect(HWND parent, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG_PTR ex = GetWindowLongPtrW(c, GWL_EXSTYLE);
    // A hidden or disabled container goes into the list as a single entry, and its controls are
    // left out. The searches below then pass over that entry, since it fails Usable itself.
    if ((ex & WS_EX_CONTROLPARENT) && Usable(c))
      Collect(c, out);
    else
      out->push_back(c);
  }
}

// Climbs from a window, such as the edit field inside a combo box, to the ancestor that is a
// direct child of the dialog.
HWND DlgItemOf(HWND dlg, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dlg) {
    // The climb must stop at a window without WS_CHILD, because GetParent on a popup returns its
    // owner and would lead out of the dialog.
    if (!(StyleOf(hwnd) & WS_CHILD)) return nullptr;
    hwnd = GetParent(hwnd);
  }
  return hwnd;
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  auto w = Find(hDlg);
  if (!w) return nullptr;
  // The list is copied under the lock and walked after its release, so a child may be gone when
  // its turn comes; the null check skips it. When ids repeat, the first child in the list wins.
  std::vector<HWND> children;
  {
    std::lock_guard lock(UserLock());
    children = w->children;
  }
  for (HWND c : children)
    if (auto cw = FindQuiet(c); cw && static_cast<int>(cw->id) == nIDDlgItem) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  // Emptied first, so that a missing control leaves an empty string in the buffer and not its old
  // contents.
  if (lpString && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? static_cast<UINT>(GetWindowTextW(item, lpString, cchMax)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  std::u16string text;
  // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  std::string digits = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
  text.assign(digits.begin(), digits.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  // Zero is both a valid number and the failure result, so this flag is what tells them apart. It
  // starts as FALSE to cover each early return below.
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR buffer[64];
  if (!GetDlgItem(hDlg, nIDDlgItem)) return 0;
  GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64);
  const WCHAR* p = buffer;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  if (bSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is. The
    // signed limit is one above the largest int to let -2147483648 through.
    if (value > (bSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  // The loop accepts 2147483648 for the sake of the negative case; without a minus sign it is out
  // of range and refused here.
  if (bSigned && !negative && value > 0x7FFFFFFF) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  // Negated in 64 bits, where 2147483648 has a valid negative. "-5" comes back as 0xFFFFFFFB,
  // which the caller casts to int.
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!Find(hDlg)) return FALSE;
  // Goes by id over the dialog's direct children, whatever their order. With the range 10 to 12
  // and 11 to check, 10 and 12 are cleared and 11 is set.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessageW(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!Find(hDlg)) return nullptr;
  std::vector<HWND> items;
  Collect(hDlg, &items);
  if (items.empty()) return nullptr;
  int n = static_cast<int>(items.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (items[i] == hCtl) at = i;
  // An unknown or null control starts just outside the list, so the first step lands on its end:
  // forward from n - 1 gives index 0, backward from 0 gives n - 1. FirstTabItem relies on this by
  // passing null.
  if (at < 0) at = bPrevious ? 0 : n - 1;
  // Running up to n steps tries the starting control last, after all the others. Adding n * 2
  // keeps the left side of the remainder from going negative.
  for (int step = 1; step <= n; ++step) {
    int i = bPrevious ? (at - step + n * 2) % n : (at + step) % n;
    if ((StyleOf(items[i]) & WS_TABSTOP) && Usable(items[i])) return items[i];
  }
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!Find(hDlg)) return nullptr;
  std::vector<HWND> items;
  Collect(hDlg, &items);
  int n = static_cast<int>(items.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (items[i] == hCtl) at = i;
  // With no known starting control there is no group to search, so the first control of the list
  // is returned.
  if (at < 0) return n ? items[0] : nullptr;
  // The group runs from the last WS_GROUP control at or before `at` to the
  // control before the next WS_GROUP one.
  int first = at;
  while (first > 0 && !(StyleOf(items[first]) & WS_GROUP)) --first;
  int last = at + 1;
  while (last < n && !(StyleOf(items[last]) & WS_GROUP)) ++last;
  int size = last - first;
  for (int step = 1; step < size; ++step) {
    // The index wraps inside the group. In a group at 3 to 6, forward from 6 gives 3 + (3 + 1) % 4
    // = 3, and backward from 3 gives 3 + (0 - 1 + 8) % 4 = 6.
    int i = first + (bPrevious ? (at - first - step + size * 2) % size : (at - first + step) % size);
    if (Usable(items[i])) return items[i];
  }
  return hCtl;
}

// TRUE means the message is used up, whether it was turned into a dialog action or dispatched
// normally here. The caller's loop must then not dispatch it again, as RunModal shows.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !Find(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  auto dispatch = [&] {
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
    return TRUE;
  };
  if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_CHAR) return dispatch();
  // The control is asked first which keys it wants for itself. It gets the message too, so its
  // answer can depend on the key.
  LRESULT code = SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
  if (code & DLGC_WANTALLKEYS) return dispatch();
  if (lpMsg->message == WM_CHAR) {
    WCHAR c = static_cast<WCHAR>(lpMsg->wParam);
    if (c == u'\t' || c == u'\r' || c == 0x1B) return TRUE;
    return dispatch();
  }
  HWND focus = GetFocus();
  switch (lpMsg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return dispatch();
      bool back = GetKeyState(VK_SHIFT) & 0x8000;
      HWND next = GetNextDlgTabItem(hDlg, DlgItemOf(hDlg, focus), back);
      // TRUE says that wParam is a window handle, not a direction. Going through the dialog also
      // gets the text of an edit field selected, which a bare SetFocus would not do.
      if (next) SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
      return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return dispatch();
      bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
      HWND next = GetNextDlgGroupItem(hDlg, DlgItemOf(hDlg, focus), back);
      // A group with no other usable control returns the starting one, and this test keeps it from
      // being clicked again.
      if (next && next != focus) {
        SetFocus(next);
        // An arrow key moves the choice among radio buttons, so the new one is clicked as well as
        // focused. Other controls only get the focus.
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
      }
      return TRUE;
    }
    case VK_RETURN: {
      int id = EnterId(hDlg);
      HWND button = GetDlgItem(hDlg, id);
      // Without such a button the command is still sent, with a null handle, so the dialog
      // procedure can act on Enter. A disabled button swallows the key.
      if (!button || IsWindowEnabled(button))
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return TRUE;
    }
    case VK_ESCAPE: {
      HWND button = GetDlgItem(hDlg, IDCANCEL);
      if (!button || IsWindowEnabled(button))
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return TRUE;
    }
  }
  return dispatch();
}
