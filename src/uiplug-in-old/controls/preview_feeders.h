// What the document pages show beside their controls: the layout preview
// (item 30) fed from the sheet's settings, and the paper (31), settings
// (32) and cover-page (33) summaries. They read the public DEVMODE, the
// private part and the model through the sheet's context and change
// nothing, except that the poster orientation flag and its two radio
// buttons are brought into line with the orientation the preview shows.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

#include <vector>

inline constexpr int kLayoutPreviewItem = 30;
inline constexpr int kPaperSummaryItem = 31;
inline constexpr int kSettingsSummaryItem = 32;
inline constexpr int kCoverSummaryItem = 33;

// Sections of the settings summary.
enum : DWORD {
  kSummaryPaper = 0x1,    // paper, source and media lines
  kSummaryQuality = 0x2,  // the print-quality line
  kSummaryColor = 0x4,    // the colour line
};

// TRUE when the sheet stands portrait with the pages-per-sheet grid on it.
BOOL TestLayoutOrientation(const UiContext* context);

void UpdateLayoutPreview(HWND dialog, UiContext* context);
void UpdatePaperSummary(HWND dialog, UiContext* context, DWORD unused);
void UpdateSourceSummary(HWND dialog, UiContext* context, DWORD unused);
void UpdateSettingsSummary(HWND dialog, UiContext* context, DWORD sections);

// One message of the layout preview's protocol.
struct PreviewMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const PreviewMessage&) const = default;
};
// The whole protocol for the current settings, 4380 last, with the poster
// orientation `posterOrientation` (1 or 2) in its place.
std::vector<PreviewMessage> LayoutPreviewMessages(const UiContext* context, int posterOrientation);

// The texts, as the items get them (at most 63, 63 and 767 characters).
void FormatPaperSummary(const UiContext* context, LPWSTR text, int length);
void FormatSourceSummary(const UiContext* context, LPWSTR text, int length);
void FormatSettingsSummary(const UiContext* context, DWORD sections, LPWSTR text, int length);
