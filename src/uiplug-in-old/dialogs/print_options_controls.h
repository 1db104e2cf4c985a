// The print options dialog's two trackbars and its offset boxes, beside the
// dialog procedure in print_options.cpp.
#pragma once

#include "private_devmode.h"
#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

namespace print_options {

enum : int {
  kThinningBar = 1211,
  kThinningValue = 2703,
  kDarknessBox = 1236,
  kDarknessBar = 1237,
  kLightLabel = 1238,
  kDarkLabel = 1239,
  kOffsetXEdit = 1246,
  kOffsetXSpin = 1247,
  kOffsetYEdit = 1248,
  kOffsetYSpin = 1249,
  kOffsetXUnit = 1250,
  kOffsetYUnit = 1251,
};

// The largest offset, in 0.1 mm.
inline constexpr WORD kMaximumOffset = 300;

// The sheet's private part, or null when the context has none.
PrivateDevmode* PrivatePart(const UiContext* context);

// Offsets are shown in inches for users of the U.S. measurement system.
BOOL ShowsInches(const UiContext* context);

void InitTrackbars(HWND dialog, const UiContext* context);
// WM_HSCROLL from either trackbar (or a scroll bar in its place).
void OnTrackbarScroll(HWND dialog, UiContext* context, HWND control, WPARAM wParam);

void InitOffsets(HWND dialog, const UiContext* context);
// An EN_ notification of either offset box.
void OnOffsetEdit(HWND dialog, UiContext* context, int editId, UINT notification);
// WM_VSCROLL from either offset spin control; FALSE for another control.
BOOL OnOffsetSpin(HWND dialog, const UiContext* context, HWND control, WPARAM wParam);
// 0 when both boxes hold an offset that can be stored; else the range error
// has been shown and the id of the box to correct comes back.
int CheckOffsets(HWND dialog, const UiContext* context);

}  // namespace print_options
