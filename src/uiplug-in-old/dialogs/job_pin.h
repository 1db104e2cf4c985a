// The job user name and PIN of held and secured jobs: a modal dialog over
// the job options page that stores both, with the job type option word, in
// the private part. The PIN is the user's secret: it lives only in the
// private part's PIN field and in the dialog's masked PIN box.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

inline constexpr UINT kJobPinTemplate = 1100;

// Bits of the job type option word.
inline constexpr DWORD kJobOptionLoginName = 0x1;   // the printer takes the login name; no name needed
inline constexpr DWORD kJobOptionPinPending = 0x2;  // a name and PIN are still to be entered
inline constexpr DWORD kJobOptionKeepJob = 0x4;

// The dialog, run with the UiContext as its parameter: IDOK when the name,
// PIN and flags were stored, IDCANCEL when nothing was.
INT_PTR CALLBACK JobPinDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "%04d" of a stored PIN; the output holds at least five characters. A
// value past 9999 cannot be a PIN: the output is left empty and the answer
// is FALSE, so that the user enters a new one.
BOOL FormatJobPin(DWORD pin, LPWSTR output);
