// The print options dialog of the job options page: image thinning, the
// printer darkness, the on/off options kept as bits of the private part,
// and the page offsets. Everything but the thinning value is edited in the
// context's snapshot and stored only on OK.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

inline constexpr UINT kPrintOptionsTemplate = 1201;
inline constexpr DWORD kPrintOptionsHelp = 5172;

// Runs with the sheet's UiContext as its parameter; ends with IDOK (1) or
// IDCANCEL (2).
INT_PTR CALLBACK PrintOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Every control from the context's snapshot and the private thinning value.
void InitPrintOptionsDialog(HWND dialog, UiContext* context);

// The darkness trackbar and its two labels follow the darkness-on box.
void EnableDarknessControls(HWND dialog, BOOL on);
