// The watermark list dialog (template 901), opened by the job options page,
// and the watermark edit dialog (template 1000), opened from the list for a
// new or an existing watermark. The list dialog writes the selected
// watermark into the private DEVMODE part as it is selected and the list
// back to the shared INI file on OK; the edit dialog changes only the
// sheet's edit copy, which the list dialog stores when it ends with OK.
// One list dialog at a time per process: its Cancel state is process-wide.
#pragma once

#include "ui_context.h"

#include <win/gdi.h>
#include <win/types.h>
#include <win/user.h>

inline constexpr UINT kWatermarkListTemplate = 901;
inline constexpr UINT kWatermarkEditTemplate = 1000;

// Both answer IDOK or IDCANCEL; the page marks itself changed on IDOK.
INT_PTR CALLBACK WatermarkListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sends every value of `record` to the dialog's preview (item 912): text,
// size, angle, colour, placement, trim, font, and the job's paper with its
// printable and watermark margins.
void UpdateWatermarkPreview(HWND dialog, const UiContext* context, const WatermarkRecord& record);
// The built-in watermark's item text as the preview's text.
void SetBuiltinWatermarkText(HWND dialog, const UiContext* context, const WatermarkRecord& record);
// The built-in watermark's text: the item strings of its style bits 1, 2, 4
// and 8 joined by blanks, in the character set's strings, at most 63 units.
void BuiltinWatermarkText(HMODULE stringLibrary, const WatermarkRecord& record, LPWSTR text, int length);

// Font enumeration callback: copies the first LOGFONTW found into lParam
// and stops.
int CALLBACK EnumWatermarkFontProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);

// The owner's page (the job options page) that a change of the dialogs
// marks changed; null when the dialog was opened on its own.
HWND WatermarkOwningPage(HWND dialog);
