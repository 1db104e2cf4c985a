// The layout options dialog, opened from the setup page, and the poster
// detail dialog it opens: the pages-per-sheet, booklet and poster settings
// of the private part, over a preview that follows every change. Both put
// back on Cancel what they changed.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

#include <vector>

inline constexpr UINT kLayoutOptionsTemplate = 700;
inline constexpr UINT kLayoutDetailTemplate = 800;

INT_PTR CALLBACK LayoutOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LayoutDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The binding edges (k = 0 off, 1..4 an edge, 5 the booklet's binding) that
// the binding combo offers for the sheet's paper, two-sided mode, layout
// and finishing, in list order.
std::vector<int> LayoutBindingEdges(const UiContext* context);
// The string of binding edge k as the sheet is turned: 5100 + the edge's
// place in the row of the orientation and its rotation.
UINT LayoutBindingEdgeString(const UiContext* context, int k);

// A length of the dialog (0.1 mm) as its edit shows it: one decimal in mm,
// or two as hundredths of an inch, rounded, in inch units.
void FormatLayoutLength(int tenthsMillimetre, BOOL inch, LPWSTR text, int length);
// The length a text typed into the dialog stands for when the dialog
// closes with OK: mm with one decimal, or hundredths of an inch times
// 254 / 100. FALSE when the text is no number.
BOOL ReadLayoutLength(LPCWSTR text, BOOL inch, int* tenthsMillimetre);
