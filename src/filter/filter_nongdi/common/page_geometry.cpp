#include "page_geometry.h"

QuarterTurn QuarterTurnOf(int quarterTurns, double width, double height) {
  switch (quarterTurns & 3) {
    case 1:
      return {0, -1, 1, 0, 0, width};
    case 2:
      return {-1, 0, 0, -1, width, height};
    case 3:
      return {0, 1, -1, 0, height, 0};
    default:
      return {1, 0, 0, 1, 0, 0};
  }
}

bool BindingGutterOffset(int edge, double scale, double gutter, PageSize margin, PageSize box, PageSize content,
                         double* dx, double* dy) {
  double x, y;
  switch (edge) {
    case kBindLeft:
      x = (1 - scale) * margin.width + gutter;
      y = (box.height - content.height * scale) / 2;
      break;
    case kBindRight:
      x = (1 - scale) * margin.width;
      y = (box.height - content.height * scale) / 2;
      break;
    case kBindTop:
      x = (box.width - content.width * scale) / 2;
      y = (1 - scale) * margin.height + gutter;
      break;
    case kBindBottom:
      x = (box.width - content.width * scale) / 2;
      y = (1 - scale) * margin.height;
      break;
    default:
      return false;
  }
  *dx = x;
  *dy = y;
  return true;
}

bool NupSheetIsLandscape(INT32 pagesPerSheet, INT32 firstPagePortrait) {
  INT32 n = pagesPerSheet;
  if (firstPagePortrait) return n == 2 || n == 6 || n == 8;
  return n == 4 || n == 9 || n == 16;
}
