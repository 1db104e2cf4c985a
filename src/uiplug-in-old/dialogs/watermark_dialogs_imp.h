// What the two watermark dialogs share besides their public entry points.
#pragma once

#include "dialog_helpers.h"
#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

// Empties list box 911 (when the dialog has one) and refills it from the
// sheet's list; the edit copy becomes the DEVMODE's current watermark, or
// the no-watermark record when the watermark is off or its id is gone.
void FillWatermarkListBox(HWND dialog, UiContext* context);
// Refills and applies the selection without marking the page changed.
void RefreshWatermarkListDialog(HWND dialog, UiContext* context);
// Applies the list box's current entry, or entry 0 when wParam and lParam
// are both 0: edit copy, private DEVMODE part, preview and buttons.
void SelectWatermarkRecord(HWND dialog, WPARAM wParam, LPARAM lParam);
// A message box of the string with the driver's caption; its answer.
int ShowWatermarkMessage(HWND owner, const UiContext* context, UINT stringId, UINT type);
// WM_HELP and WM_CONTEXTMENU: the What's-this popup of the control.
void ShowWatermarkContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const UiContext* context,
                              const ContextHelpTable* table);
