// The overlay dialogs that the job options page opens: the list dialog
// (the definitions, and up to four of them in use for the job) and, from
// it, the edit dialog where definitions are made, changed and deleted; and
// the test page printed with one definition.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

inline constexpr UINT kOverlayListTemplate = 1300;
inline constexpr UINT kOverlayEditTemplate = 1400;

// The list dialog ends with 1 (OK) or 2 (Cancel). Cancel puts back the
// job's overlay flags and in-use slots as the dialog found them.
INT_PTR CALLBACK OverlayListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends with 1 when closed; the definitions are saved to the shared INI file.
INT_PTR CALLBACK OverlayEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Prints one page that tells the printer to print the overlay `id` alone;
// the private part is as it was afterwards. 1 when the page was printed.
int PrintOverlayTestPage(UiContext* context, DWORD id);
