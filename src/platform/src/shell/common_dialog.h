// What the colour and font choosers share: the reason the last one on this
// thread ended without a result, and the caller's hook, which sees each
// message before the chooser does.
#pragma once

#include <win/user.h>

#include <vector>

namespace winplat::shell {

void SetCommonDialogError(DWORD code);

// The checks both choosers make first: a structure of the right size, the
// part the caller must give, and an owner that is a window (or none). False,
// with the error set, when one fails.
bool UsableRequest(bool sized, bool given, HWND owner);
// Shows the chooser made from `data` modally over the owner; TRUE when it
// ended with OK.
BOOL RunChooser(const std::vector<BYTE>& data, HWND owner, DLGPROC proc, LPARAM param);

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
