// The paper options dialog of the setup page: fit-to-page printing with
// its output paper, the cover page with its own source and media, and the
// paper-feed switches. It edits the sheet's DEVMODEs in place as the user
// goes, and Cancel puts back what they held when it opened.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

inline constexpr UINT kPaperOptionsTemplate = 600;

// Fills every control from the DEVMODEs.
void InitPaperOptionsDialog(HWND dialog, UiContext* context);
// Keeps and puts back what the dialog may change, the conflict check's
// resolutions included.
void SavePaperOptionValues(UiContext* context);
void RestorePaperOptionValues(UiContext* context);

INT_PTR CALLBACK PaperOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
