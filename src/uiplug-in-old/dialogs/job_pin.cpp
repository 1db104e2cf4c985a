/*
 * Keeps working copies of the job name, PIN text and option flags at file level while the dialog
 * is open. WM_INITDIALOG puts the UiContext in the dialog's DWLP_USER slot and fills the copies
 * from the private part; edit and check-box commands then change the copies. OK tests them before
 * it writes the option word and closes, while Cancel closes without a write. OK and Cancel both
 * wipe the PIN text as they close.
 */
#include "job_pin.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "setting_conflicts.h"

#include <win/strings.h>

#include <cstring>

namespace {

enum : int {
  kUserNameEdit = 1112,
  kLoginNameBox = 1113,
  kPinEdit = 1121,
  kKeepJobBox = 2808,
};

constexpr UINT kTitleString = 7900;
constexpr UINT kNoUserNameString = 7600;
constexpr UINT kShortPinString = 7601;
constexpr int kUserNameBuffer = 20;
constexpr int kUserNameTyped = 16;
constexpr int kUserNameRead = 49;
// The copy in OnOk may write this many characters and a terminator, so szJobUserName has to hold
// at least 40.
constexpr int kStoredUserName = 39;
constexpr int kPinBuffer = 10;
constexpr int kPinDigits = 4;

// Pairs of control id and string id, closed by the kDialogItemTextEnd entry; ids 1 and 2 are IDOK
// and IDCANCEL.
constexpr DialogItemTextTable kItemTexts[] = {{1120, 7901}, {1111, 7902}, {1113, 7903},
                                              {1122, 7904}, {1110, 7905}, {2808, 7906},
                                              {2, 2211},    {1, 2210},    {kDialogItemTextEnd, 0}};

// Process-wide, as the dialog has always kept them: one dialog at a time.
WCHAR gUserName[kUserNameBuffer];
WCHAR gPin[kPinBuffer];
// The check boxes flip bits here, and only OnOk copies the word back, so Cancel leaves the stored
// options alone.
DWORD gWorkingFlags;

// The PIN text must not outlive the dialog in memory that a later crash
// dump or a stray read could show.
void ForgetPinText() {
  // Stores through a volatile pointer must be carried out; plain ones could be dropped as dead
  // just before the dialog ends.
  volatile WCHAR* pin = gPin;
  for (int i = 0; i < kPinBuffer; ++i) pin[i] = 0;
}

// Null until OnInit has filled the slot, which is why WM_COMMAND tests the result.
UiContext* DialogContext(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void ShowWarning(HWND dialog, const UiContext* context, UINT stringId) {
  WCHAR text[kItemTextLength + 1] = {};
  WCHAR caption[kItemTextLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, stringId, text, kItemTextLength + 1);
  LoadLocalizedString(context->stringLibrary, kMessageCaptionString, caption, kItemTextLength + 1);
  MessageBoxW(dialog, text, caption, MB_ICONEXCLAMATION);
}

void CentreOnDesktop(HWND dialog) {
  RECT desktop{}, own{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(dialog, &own);
  // Half the desktop less half the dialog: 1920 and 400 pixels wide give 960 - 200 = 760.
  int x = (desktop.right - desktop.left) / 2 - (own.right - own.left) / 2;
  int y = (desktop.bottom - desktop.top) / 2 - (own.bottom - own.top) / 2;
  SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

void OnInit(HWND dialog, UiContext* context) {
  // Comes first because setting edit texts below can send notifications straight back to the
  // dialog procedure, which needs the context.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR title[kItemTextLength + 1] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, kItemTextLength + 1))
    SetWindowTextW(dialog, title);
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  const PrivateDevmode* part = PrivatePartOf(context);
  ForgetPinText();
  // A pending PIN, or one past 9999, leaves the text empty, so the box opens blank instead of
  // showing a number nobody entered.
  if (!(part->dwJobTypeOption & kJobOptionPinPending)) FormatJobPin(part->dwJobPin, gPin);
  SetDlgItemTextW(dialog, kPinEdit, gPin);
  std::memset(gUserName, 0, sizeof gUserName);
  lstrcpynW(gUserName, part->szJobUserName, kUserNameBuffer);
  SetDlgItemTextW(dialog, kUserNameEdit, gUserName);
  gWorkingFlags = part->dwJobTypeOption;
  CheckDlgButton(dialog, kLoginNameBox, (gWorkingFlags & kJobOptionLoginName) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kKeepJobBox, (gWorkingFlags & kJobOptionKeepJob) ? BST_CHECKED : BST_UNCHECKED);
  CentreOnDesktop(dialog);
}

void ToggleFlag(HWND dialog, int box, DWORD bit) {
  gWorkingFlags ^= bit;
  // The box is drawn from the flag, not the other way round, so the two cannot drift apart.
  CheckDlgButton(dialog, box, (gWorkingFlags & bit) ? BST_CHECKED : BST_UNCHECKED);
  NotifyPageChanged(GetParent(dialog));
}

void StayAt(HWND dialog, const UiContext* context, UINT stringId, int focus) {
  ShowWarning(dialog, context, stringId);
  SetFocus(GetDlgItem(dialog, focus));
}

// Reads the PIN box into *pin; FALSE when it is not a number.
BOOL ReadPin(HWND dialog, DWORD* pin) {
  BOOL read = FALSE;
  UINT value = GetDlgItemInt(dialog, kPinEdit, &read, FALSE);
  if (read) *pin = value;
  return read;
}

void OnOk(HWND dialog, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // An empty name passes only when the login name bit is set.
  if (!gUserName[0] && !(gWorkingFlags & kJobOptionLoginName)) {
    StayAt(dialog, context, kNoUserNameString, kUserNameEdit);
    return;
  }
  WCHAR typed[kUserNameRead + 1] = {};
  GetDlgItemTextW(dialog, kUserNameEdit, typed, kUserNameRead + 1);
  std::memset(part->szJobUserName, 0, sizeof part->szJobUserName);
  if (typed[0]) lstrcpynW(part->szJobUserName, typed, kStoredUserName + 1);
  // Counts typed characters, not the value: "0042" passes, "42" does not.
  if (lstrlenW(gPin) < kPinDigits) {
    StayAt(dialog, context, kShortPinString, kPinEdit);
    return;
  }
  if (GetWindowTextLengthW(GetDlgItem(dialog, kPinEdit)) > 0 && !ReadPin(dialog, &part->dwJobPin)) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  // With the bit cleared, the next OnInit shows the stored PIN again.
  gWorkingFlags &= ~kJobOptionPinPending;
  part->dwJobTypeOption = gWorkingFlags;
  ForgetPinText();
  EndDialog(dialog, IDOK);
}

BOOL OnCommand(HWND dialog, UiContext* context, int id, UINT notification) {
  switch (id) {
    case kUserNameEdit:
      HandleTextEdit(dialog, notification, kUserNameEdit, u"", u' ', u'~', kUserNameTyped, gUserName, kUserNameBuffer,
                     kTextEditNoQuote);
      return TRUE;
    case kPinEdit:
      HandleTextEdit(dialog, notification, kPinEdit, u"", u'0', u'9', kPinDigits, gPin, kPinBuffer, kTextEditPlain);
      return TRUE;
    case kLoginNameBox:
      ToggleFlag(dialog, kLoginNameBox, kJobOptionLoginName);
      return TRUE;
    case kKeepJobBox:
      ToggleFlag(dialog, kKeepJobBox, kJobOptionKeepJob);
      return TRUE;
    case IDOK:
      OnOk(dialog, context);
      return TRUE;
    case IDCANCEL:
      ForgetPinText();
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL FormatJobPin(DWORD pin, LPWSTR output) {
  output[0] = 0;
  if (pin > 9999) return FALSE;
  // Four digits always: a PIN is typed digit by digit at the printer, so
  // 0042 is not 42.
  DWORD value = pin;
  // Fills from the right: 42 gives '2', '4', '0', '0', which reads "0042".
  for (int i = kPinDigits - 1; i >= 0; --i, value /= 10) output[i] = static_cast<WCHAR>(u'0' + value % 10);
  output[kPinDigits] = 0;
  return TRUE;
}

INT_PTR CALLBACK JobPinDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* context = reinterpret_cast<UiContext*>(lParam);
      // OnInit and OnOk use the private part without a test, so a dialog without one ends here.
      if (!PrivatePartOf(context)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInit(dialog, context);
      return TRUE;
    }
    case WM_COMMAND: {
      UiContext* context = DialogContext(dialog);
      return context && OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
    }
  }
  return FALSE;
}
