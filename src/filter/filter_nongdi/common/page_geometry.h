// The page geometry the three filters share: the records hold 600-dpi
// units and 0.1 mm, the mark-up 1/96 inch; quarter turns of a page's
// content; where content goes beside a binding gutter; and which N-up
// sheets are landscape. The preprocess, finishing and rotation filters all
// compose the same page, so they must agree on every one of these.
#pragma once

#include <win/types.h>

// A 600-dpi length in 1/96 inch.
inline double From600Dpi(INT32 v) { return static_cast<double>(v) * 96.0 / 600.0; }
// The same in single precision, in which N-up sheets are laid out.
inline float From600DpiFloat(INT32 v) { return static_cast<float>(v) * 96.0f / 600.0f; }
// A length in 0.1 mm (page offsets, booklet gutter, poster overlap) in 1/96
// inch.
inline double FromTenthMm(INT32 v) { return v * 96.0 / 254.0; }
// A length in millimetres (the binding gutter) in 1/96 inch.
inline double FromMm(double mm) { return mm * 96.0 / 25.4; }

// A RenderTransform that turns content of `width` x `height` by quarter
// turns against the clock, as the page is seen (1 a quarter to the left,
// 2 a half turn, 3 a quarter to the right), and moves it back onto the box
// it then fills: `height` x `width` for an odd count, its own size
// otherwise.
struct QuarterTurn {
  int m11, m12, m21, m22;
  double dx, dy;
};
// Counts outside 0-3 are taken modulo 4.
QuarterTurn QuarterTurnOf(int quarterTurns, double width, double height);

// Binding edges as seen on the output page.
enum BindingEdgeCode : int { kBindNone = 0, kBindLeft = 1, kBindTop = 2, kBindRight = 3, kBindBottom = 4 };

// The gutter comes off the width for a left or right edge, off the height
// for a top or bottom one.
inline bool GutterAcross(int edge) { return edge == kBindLeft || edge == kBindRight; }
inline bool GutterDown(int edge) { return edge == kBindTop || edge == kBindBottom; }

struct PageSize {
  double width, height;
};

// The translation that puts content of size `content`, scaled by `scale`,
// into a box of size `box` with the margins `margin` so that it lies
// against the binding edge, moved off it by the gutter and centred along
// it. False, with the offset untouched, for no edge or an unknown one.
bool BindingGutterOffset(int edge, double scale, double gutter, PageSize margin, PageSize box, PageSize content,
                         double* dx, double* dy);

// Whether the finishing filter composes the sheets of an N-up job in
// landscape: two, six and eight pages of a portrait job sit side by side,
// four, nine and sixteen pages of a landscape job keep its orientation.
// Every other count gives a portrait sheet.
bool NupSheetIsLandscape(INT32 pagesPerSheet, INT32 firstPagePortrait);
