// Who the driver is: its version line, the model, the versions of the model
// data files and the notice line; the internal build name is shown only to
// whoever double-clicks the version line with Ctrl and Shift held.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

#include <string>

inline constexpr UINT kVersionDialogTemplate = 1800;

// "%s - %s" of the Ver values of the model's DefaultFile and of the common
// InitDataFile3; a missing value stays empty.
std::u16string ModelDataVersions(LPCWSTR model);

// Modal, with the sheet's context as its parameter.
INT_PTR CALLBACK VersionInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
