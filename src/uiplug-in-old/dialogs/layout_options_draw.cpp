// The owner-drawn combos of the layout options dialog: the border styles
// show the line each one prints, the page orders the path the pages take
// across the sheet.
#include "layout_options_state.h"

namespace layout_options {
namespace {

// How far each stroke of the head goes back from the tip, and how far to the side.
constexpr int kArrowHead = 3;

// The two members are of different kinds: `line` is a colour value, while `background` is a system
// colour index, as GetSysColorBrush expects.
struct Colours {
  COLORREF line;
  int background;
};

Colours ColoursOf(const DRAWITEMSTRUCT& d) {
  // Selection is tested before the disabled state, so an item with both gets the highlight pair.
  const bool selected = d.itemState & ODS_SELECTED;
  COLORREF line = selected                       ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                  : (d.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                                                 : GetSysColor(COLOR_WINDOWTEXT);
  return {line, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW};
}

void DrawBorderStyle(const DRAWITEMSTRUCT& d, COLORREF line) {
  // Item data 0 is shown as the item's own text; 1 to 5 choose a pen style, so 2 draws a dashed
  // line.
  if (d.itemData == 0) {
    WCHAR text[kComboItemLength + 1] = {};
    LRESULT length = SendMessageW(d.hwndItem, CB_GETLBTEXTLEN, d.itemID, 0);
    // CB_GETLBTEXT takes no buffer size, so the length has to be checked first. CB_ERR is negative
    // and ends here too.
    if (length < 0 || length > kComboItemLength) return;
    SendMessageW(d.hwndItem, CB_GETLBTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, line);
    TextOutW(d.hDC, d.rcItem.left + 4, d.rcItem.top + 2, text, static_cast<int>(length));
    return;
  }
  static constexpr int kPenStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  if (d.itemData > 5) return;
  // The dashed and dotted styles need a width of 1; a wider pen from CreatePen would draw them
  // solid.
  HPEN pen = CreatePen(kPenStyles[d.itemData - 1], 1, line);
  HGDIOBJ old = SelectObject(d.hDC, pen);
  // Leaves the item's background visible in the gaps of a broken line.
  SetBkMode(d.hDC, TRANSPARENT);
  int middle = (d.rcItem.top + d.rcItem.bottom) / 2;
  MoveToEx(d.hDC, d.rcItem.left + 4, middle, nullptr);
  LineTo(d.hDC, d.rcItem.right - 4, middle);
  SelectObject(d.hDC, old);
  DeleteObject(pen);
}

// Two strokes back from the path's end, against the way it last went.
void ArrowHead(HDC dc, POINT from, POINT to) {
  // The signs point back from the tip. A path going right from (20,10) to (50,10) gives dx -1 and
  // dy 0, and the strokes end at (47,7) and (47,13).
  int dx = to.x > from.x ? -1 : to.x < from.x ? 1 : 0;
  int dy = to.y > from.y ? -1 : to.y < from.y ? 1 : 0;
  // Square to the last stretch of the path.
  POINT side[2] = {{to.x + dx * kArrowHead - dy * kArrowHead, to.y + dy * kArrowHead + dx * kArrowHead},
                   {to.x + dx * kArrowHead + dy * kArrowHead, to.y + dy * kArrowHead - dx * kArrowHead}};
  for (const POINT& p : side) {
    MoveToEx(dc, to.x, to.y, nullptr);
    LineTo(dc, p.x, p.y);
  }
}

// Needs at least two points, as the last two give the arrow its direction.
void DrawPath(HDC dc, const POINT* points, int count) {
  Polyline(dc, points, count);
  ArrowHead(dc, points[count - 2], points[count - 1]);
}

void DrawPageOrder(const DRAWITEMSTRUCT& d, COLORREF line, bool twoUp) {
  const int h = d.rcItem.bottom - d.rcItem.top;
  const int left = d.rcItem.left + 8, right = d.rcItem.right - 8;
  // For an item 16 high the path runs from 4 to 10 below its top edge.
  const int top = d.rcItem.top + h / 4, bottom = d.rcItem.bottom - h / 4 - 2;
  const int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, line);
  HGDIOBJ old = SelectObject(d.hDC, pen);
  // With two pages on the sheet there is only one step to show: across for the portrait combo,
  // down for the landscape one.
  if (twoUp && static_cast<int>(d.CtlID) == kPortraitOrderCombo) {
    const bool leftwards = d.itemData == 4 || d.itemData == 8;
    POINT path[] = {{leftwards ? right : left, middleY}, {leftwards ? left : right, middleY}};
    DrawPath(d.hDC, path, 2);
  } else if (twoUp) {
    POINT path[] = {{middleX, top}, {middleX, bottom}};
    DrawPath(d.hDC, path, 2);
  } else {
    // Where the first page sits, and whether the pages go along rows.
    const bool fromRight = d.itemData == 4 || d.itemData == 8;
    // Data 1 and 4 go along rows, other values down columns. With 4 the path starts at the top
    // right, runs left, crosses to the lower right and runs left again.
    const bool rows = d.itemData == 1 || d.itemData == 4;
    const int near = fromRight ? right : left, far = fromRight ? left : right;
    POINT alongRows[] = {{near, top}, {far, top}, {near, bottom}, {far, bottom}};
    POINT downColumns[] = {{near, top}, {near, bottom}, {far, top}, {far, bottom}};
    DrawPath(d.hDC, rows ? alongRows : downColumns, 4);
  }
  // A pen must not be deleted while it is selected into a device context.
  SelectObject(d.hDC, old);
  DeleteObject(pen);
}

}  // namespace

// FALSE means the item is not one of these three combos; TRUE means it was dealt with, even when
// nothing had to be drawn.
BOOL OnDrawComboItem(const UiContext* context, const DRAWITEMSTRUCT* d) {
  if (!d || d->CtlType != ODT_COMBOBOX) return FALSE;
  const int id = static_cast<int>(d->CtlID);
  if (id != kBorderCombo && id != kPortraitOrderCombo && id != kLandscapeOrderCombo) return FALSE;
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return TRUE;
  const Colours colours = ColoursOf(*d);
  // The drawing changes the text colour and background mode; RestoreDC undoes both.
  int saved = SaveDC(d->hDC);
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush(colours.background));
  // An item ID of -1 stands for a combo without an item to show, so only the background and the
  // focus are drawn.
  if (d->itemID != static_cast<UINT>(-1)) {
    if (id == kBorderCombo)
      DrawBorderStyle(*d, colours.line);
    else
      DrawPageOrder(*d, colours.line, Part(context)->dwPagesPerSheet == 2);
  }
  // DrawFocusRect inverts pixels, so it must follow the fresh fill; when the focus leaves, the
  // repaint simply omits it.
  if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
  RestoreDC(d->hDC, saved);
  return TRUE;
}

}  // namespace layout_options
