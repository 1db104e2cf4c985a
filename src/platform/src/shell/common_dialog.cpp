// What the colour and font choosers share: the last one's error, the
// checks of the caller's structure, and the modal run over the owner.
#include "shell/common_dialog.h"

#include "user/dialogs.h"

#include <win/commdlg.h>

namespace winplat::shell {

namespace {

thread_local DWORD lastError = 0;

}  // namespace

void SetCommonDialogError(DWORD code) { lastError = code; }

bool UsableRequest(bool sized, bool given, HWND owner) {
  DWORD error = !sized ? CDERR_STRUCTSIZE : !given ? CDERR_INITIALIZATION : 0;
  if (!error && owner && !IsWindow(owner)) error = CDERR_DIALOGFAILURE;
  SetCommonDialogError(error);
  return error == 0;
}

BOOL RunChooser(const std::vector<BYTE>& data, HWND owner, DLGPROC proc, LPARAM param) {
  HWND modalOwner = user::ModalOwner(owner);
  HWND dlg = user::CreateDialogFromTemplate(nullptr, data.data(), data.size(), modalOwner, proc, param);
  if (!dlg) {
    SetCommonDialogError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  INT_PTR result = user::RunModal(dlg, modalOwner);
  SetCommonDialogError(0);
  return result > 0 ? TRUE : FALSE;
}

}  // namespace winplat::shell

DWORD WINAPI CommDlgExtendedError(void) { return winplat::shell::lastError; }
