// Which printer picture the setup page shows, and its source areas, by the
// model and the installed trays.
#include "region_select_tables.h"
#include "ui_context.h"

#include <win/memory.h>

namespace {

// Chooses the printer picture and its clickable areas from the model, its capability flags and the
// installed trays, and hands both to the picture control. The model id selects a table row and the
// tray option a column, and the same pair then finds the polygon set, so picture and areas match.
// SetSourcePictureRegions turns the polygons into GDI regions and sends them to the control, which
// owns them from then on.
struct SourcePictureRow {
  SourceRow row;
  WORD models[3];  // 0 ends the list
  // Picture ids of tray options 0-3 and 8-11; 0 where the option falls
  // back to option 0. With the operation panel, `panelPictures` in their
  // place where it is not 0.
  WORD pictures[8];
  WORD panelPictures[8];
};

const SourcePictureRow kRows[] = {
    {SourceRow::k3, {3}, {301, 302, 303, 0, 311, 312, 313, 0}, {}},
    {SourceRow::k4, {4}, {301, 0, 0, 0, 311, 0, 0, 0}, {}},
    {SourceRow::k5, {5}, {301, 302, 303, 0, 311, 312, 313, 0}, {}},
    {SourceRow::k6, {6}, {301, 302, 303, 0, 311, 312, 313, 0}, {}},
    {SourceRow::k7, {7}, {440, 441, 442, 0, 443, 444, 445, 0}, {}},
    {SourceRow::k8, {8}, {446, 447, 448, 0, 449, 450, 451, 0}, {}},
    {SourceRow::k17, {17}, {411, 412, 0, 0, 413, 414, 0, 0}, {401, 402, 0, 0, 403, 404, 0, 0}},
    {SourceRow::k19, {19}, {321, 322, 0, 0, 324, 325, 0, 0}, {}},
    {SourceRow::k20, {20}, {391, 392, 0, 0, 393, 394, 0, 0}, {}},
    {SourceRow::k21, {21}, {431, 432, 0, 0, 433, 434, 0, 0}, {}},
    {SourceRow::k22, {22}, {431, 432, 0, 0, 433, 434, 0, 0}, {}},
    {SourceRow::k23, {23}, {321, 0, 0, 0, 324, 0, 0, 0}, {}},
    {SourceRow::k24, {24}, {321, 0, 0, 0, 324, 0, 0, 0}, {}},
    {SourceRow::k44, {44, 50, 53}, {468, 469, 0, 0, 470, 471, 0, 0}, {}},
    {SourceRow::k45, {45, 51, 52}, {472, 473, 0, 0, 474, 475, 0, 0}, {}},
    {SourceRow::k46, {46, 47}, {476, 477, 478, 479, 480, 481, 482, 483}, {}},
    {SourceRow::k48, {48}, {468, 469, 0, 0, 470, 471, 0, 0}, {}},
    {SourceRow::k49, {49}, {472, 473, 0, 0, 474, 475, 0, 0}, {}},
};
const SourcePictureRow kDefaultRow = {
    SourceRow::kDefault, {}, {391, 392, 0, 0, 393, 394, 0, 0}, {321, 322, 0, 0, 324, 325, 0, 0}};

const SourcePictureRow& RowOf(WORD modelId) {
  // Zero entries are skipped, so model id 0 matches no row and gets the default row.
  for (const SourcePictureRow& r : kRows)
    for (WORD m : r.models)
      if (m && m == modelId) return r;
  return kDefaultRow;
}

// Options 0-3 and 8-11 are columns 0-7; anything else is option 0.
int Column(int trayOption) {
  if (trayOption >= 0 && trayOption <= 3) return trayOption;
  if (trayOption >= 8 && trayOption <= 11) return trayOption - 4;
  return 0;
}

// Reverses Column, since the polygon sets are keyed by option and not by column: option 10 is
// column 6, and column 6 is option 10 again.
int OptionOf(int column) { return column < 4 ? column : column + 4; }

const SourcePolygonSet* PolygonsOf(SourceRow row, int trayOption) {
  for (int k = 0; k < kSourcePolygonSetCount; ++k)
    if (kSourcePolygonSets[k].row == row && kSourcePolygonSets[k].trayOption == trayOption)
      return &kSourcePolygonSets[k];
  return nullptr;
}

}  // namespace

SourcePicture ChooseSourcePicture(WORD modelId, DWORD capabilityFlags, int trayOption) {
  const SourcePictureRow& row = RowOf(modelId);
  int column = Column(trayOption);
  // The fallback comes before the polygon lookup, so the areas belong to the picture really shown.
  // For model 17, option 9 is column 5 and picture 414, while option 10 is column 6, which holds
  // 0, and so ends at column 0 and picture 411.
  if (!row.pictures[column]) column = 0;
  const SourcePolygonSet* set = PolygonsOf(row.row, OptionOf(column));
  WORD picture = row.pictures[column];
  // Only the picture changes with the panel, not the areas: model 17 with option 9 shows 404
  // instead of 414 over the same polygons.
  if ((capabilityFlags & kCapOperationPanel) && row.panelPictures[column]) picture = row.panelPictures[column];
  if (!set) return SourcePicture{picture, 0, nullptr};
  return SourcePicture{picture, set->regionCount, set->regions};
}

// The regions travel in movable global memory, as the control expects a
// caller's array; once sent they are the control's.
void SetSourcePictureRegions(HWND dialog, int trayOption, const UiContext* context) {
  if (!context) return;
  SourcePicture picture = ChooseSourcePicture(context->model.wModelID, context->model.dwCapabilityFlags, trayOption);
  HWND control = GetDlgItem(dialog, kSourcePictureItem);
  HGLOBAL block =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(picture.regionCount ? picture.regionCount : 1) * sizeof(HRGN));
  HRGN* regions = block ? static_cast<HRGN*>(GlobalLock(block)) : nullptr;
  int made = 0;
  // If the block could not be had, `regions` is null and `made` stays 0, which makes the control
  // drop its old regions.
  for (; regions && made < picture.regionCount; ++made)
    regions[made] = CreatePolygonRgn(picture.regions[made].points, picture.regions[made].pointCount, WINDING);
  SendMessageW(control, RGNCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), picture.bitmapId);
  // The control copies the handles out of the array during this call, so the block can be freed
  // below while the regions live on. Without a control nobody takes them over, and they are
  // deleted here.
  if (control) {
    SendMessageW(control, RGNCTL_SETREGIONS, static_cast<WPARAM>(made), reinterpret_cast<LPARAM>(regions));
  } else {
    for (int k = 0; k < made; ++k) DeleteObject(regions[k]);
  }
  if (regions) GlobalUnlock(block);
  if (block) GlobalFree(block);
}
