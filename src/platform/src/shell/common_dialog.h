// What the colour and font choosers share: the reason the last one on this
// thread ended without a result, and the caller's hook, which sees each
// message before the chooser does.
#pragma once

#include <win/user.h>

namespace winplat::shell {

void SetCommonDialogError(DWORD code);

// The hook, when the caller enabled one: WM_INITDIALOG goes to it after the
// chooser's own set-up (with the caller's structure as lParam); any other
// message it answers non-zero is not seen by the chooser.
struct Hook {
  UINT_PTR(CALLBACK* proc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
  bool Takes(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) const {
    return proc && msg != WM_INITDIALOG && proc(dlg, msg, wParam, lParam) != 0;
  }
};

}  // namespace winplat::shell
