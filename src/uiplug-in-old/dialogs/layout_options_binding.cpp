// The layout options dialog's lists that depend on the sheet: the binding
// edges the paper, two-sided mode and finishing allow, and the page orders
// of the pages-per-sheet grid.
#include "dialog_helpers.h"
#include "layout_options_state.h"
#include "localized_resources.h"

#include <algorithm>

namespace layout_options {

namespace {

constexpr UINT kBindingEdgeFirstString = 5100;
// Splits a stored binding word: 0x13 is binding on at edge 3, and 0x03 is off with edge 3
// remembered.
constexpr int kBindingOn = 0x10;
constexpr int kBindingEdgeBits = 0x0F;
constexpr int kBookletEdge = 5;

// The order is the value kept in four bits of dwPageOrder; it goes into the item data because it
// differs from the list position.
struct OrderItem {
  DWORD order;
  UINT stringId;
};
constexpr OrderItem kPortraitOrders[] = {{1, 5600}, {2, 5601}, {4, 5602}, {8, 5603}};
constexpr OrderItem kPortraitOrdersTwoUp[] = {{1, 5600}, {4, 5601}};
constexpr OrderItem kLandscapeOrders[] = {{1, 5700}, {2, 5701}, {4, 5702}, {8, 5703}};
constexpr OrderItem kLandscapeOrdersTwoUp[] = {{2, 5700}};

bool WideCustomPaper(const DEVMODEW* dm) {
  // Only custom sizes are compared; a named paper is never wide here, whatever its stored width
  // and length.
  return (dm->dmPaperSize == 256 || dm->dmPaperSize >= 356) && dm->dmPaperWidth > dm->dmPaperLength;
}

bool LeftOut(const UiContext* context, int k) {
  const DEVMODEW* dm = context->params->pPublicDM;
  const PrivateDevmode* part = Part(context);
  const bool wide = WideCustomPaper(dm);
  const bool oddEdge = k == 1 || k == 3;
  const bool evenEdge = k == 2 || k == 4;
  // Two-sided printing leaves one opposite pair of edges, and wide paper swaps which pair. With
  // DMDUP_VERTICAL on paper that is not wide, edges 2 and 4 go, leaving 0, 1 and 3 if nothing is
  // stapled.
  if (dm->dmDuplex == DMDUP_VERTICAL && (wide ? oddEdge : evenEdge)) return true;
  if (dm->dmDuplex == DMDUP_HORIZONTAL && (wide ? evenEdge : oddEdge)) return true;
  // A booklet keeps just "off" and its own entry 5, which the other layouts never get.
  if (IsBooklet(context) ? (k >= 1 && k <= 4) : k == kBookletEdge) return true;
  // Each staple mask leaves a single edge, 1 here and 2 below. Bits from both masks rule out all
  // four.
  if ((part->dwStapleChoice & 0x1110000) && (k == 2 || k == 3 || k == 4)) return true;
  if ((part->dwStapleChoice & 0x2220000) && (k == 1 || k == 3 || k == 4)) return true;
  return false;
}

int CurrentEdge(const UiContext* context) {
  const WORD edge = Part(context)->wBindingEdge;
  if (!(edge & kBindingOn)) return 0;
  // The booklet's word has no edge in its low bits, so the entry number is supplied here.
  return IsBooklet(context) ? kBookletEdge : edge & kBindingEdgeBits;
}

template <size_t N>
void FillOrderCombo(HWND dialog, const UiContext* context, int id, const OrderItem (&items)[N], DWORD current) {
  HWND combo = GetDlgItem(dialog, id);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const OrderItem& item : items) {
    WCHAR text[kComboItemLength + 1] = {};
    LoadLocalizedString(context->stringLibrary, item.stringId, text, kComboItemLength + 1);
    LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A failed add returns a negative index, which must not be used to set item data.
    if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), item.order);
  }
  // An order that the list lacks falls back to the first entry.
  if (!SelectComboData(dialog, id, current)) SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

}  // namespace

void FillBindingCombo(HWND dialog, UiContext* context) {
  HWND combo = GetDlgItem(dialog, kBindingCombo);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int k : LayoutBindingEdges(context)) {
    WCHAR text[kComboItemLength + 1] = {};
    LoadLocalizedString(context->stringLibrary, LayoutBindingEdgeString(context, k), text, kComboItemLength + 1);
    LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), k);
  }
  // The edge in effect may be one that the paper, two-sided mode or staples now rule out; the list
  // then shows its first entry, "off".
  if (!SelectComboData(dialog, kBindingCombo, CurrentEdge(context))) SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void FillPageOrderCombos(HWND dialog, UiContext* context) {
  const DWORD order = Part(context)->dwPageOrder;
  const DWORD portrait = order & 0xF;
  const DWORD landscape = (order >> 16) & 0xF;
  if (Part(context)->dwPagesPerSheet == 2) {
    // Two pages have just two portrait orders, so the four values fold in pairs: 1 and 2 select 1,
    // while 4 and 8 select 4.
    FillOrderCombo(dialog, context, kPortraitOrderCombo, kPortraitOrdersTwoUp, (portrait & 0x3) ? 1 : 4);
    FillOrderCombo(dialog, context, kLandscapeOrderCombo, kLandscapeOrdersTwoUp, 2);
  } else {
    FillOrderCombo(dialog, context, kPortraitOrderCombo, kPortraitOrders, portrait);
    FillOrderCombo(dialog, context, kLandscapeOrderCombo, kLandscapeOrders, landscape);
  }
}

}  // namespace layout_options

std::vector<int> LayoutBindingEdges(const UiContext* context) {
  std::vector<int> edges;
  // Entry 0 passes every test in LeftOut, so the list is never empty and starts with "off". A
  // booklet yields 0 and 5.
  for (int k = 0; k <= 5; ++k)
    if (!layout_options::LeftOut(context, k)) edges.push_back(k);
  return edges;
}

UINT LayoutBindingEdgeString(const UiContext* context, int k) {
  // Rows are the sheet's turn and columns the edge k. Edges 1 to 4 rotate, while 0 and 5 stay put:
  // in the third row, edge 1 maps to 4 and so to string 5104.
  static constexpr int kRows[4][6] = {
      {0, 1, 2, 3, 4, 5},  // portrait
      {0, 2, 3, 4, 1, 5},  // landscape, turned the other way
      {0, 4, 1, 2, 3, 5},  // landscape
      {0, 3, 4, 1, 2, 5},  // portrait, turned
  };
  const PrivateDevmode* part = layout_options::Part(context);
  int row = 0;
  if (context->params->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE)
    row = part->wLandscapeDirection == 1 ? 1 : 2;
  else if (part->wPortraitDirection != 0)
    row = 3;
  // The clamp keeps an edge outside 0 to 5 within the row.
  return layout_options::kBindingEdgeFirstString + static_cast<UINT>(kRows[row][std::clamp(k, 0, 5)]);
}
