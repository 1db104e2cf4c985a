// The overlay list dialog: the definitions on the left, the job's overlays
// in use on the right, the arrows between them, the Define and Test print
// buttons and the "print with overlays" box.
#include "overlays.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "module_paths.h"
#include "overlays_list.h"
#include "overlays_views.h"
#include "restore_groups.h"
#include "setting_conflicts.h"

#include <win/commctrl.h>
#include <win/memory.h>
#include <win/strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFlagBox = 1310;
constexpr int kInUseList = 1312;
constexpr int kAddButton = 1313;
constexpr int kRemoveButton = 1314;
constexpr int kDefinedList = 1321;
constexpr int kDefineButton = 1322;
constexpr int kTestPrintButton = 1323;
constexpr int kDefaultButton = 20;
constexpr int kAllDefaultsButton = 21;
constexpr int kHelpButton = 50;
constexpr WORD kAddPicture = 290;
constexpr WORD kRemovePicture = 291;
constexpr UINT kTitleString = 2010;
constexpr UINT kHelpContext = 5171;
constexpr UINT kTooManyInUseString = 8713;
constexpr UINT kPickOneString = 8716;
constexpr UINT kTestPrintedString = 8903;
constexpr UINT kTestPrintedCaption = 8904;
constexpr WORD kPrintWithOverlays = 0x0001;

// Pairs of control id and string id, closed by the kDialogItemTextEnd entry. A new control's pair
// must go before that entry.
constexpr DialogItemTextTable kItemTexts[] = {
    {1310, 8500}, {1311, 8501}, {1313, 8502}, {1314, 8503}, {1320, 8504},
    {1322, 8505}, {1323, 8506}, {140, 9601},  {142, 9602},  {143, 9603},
    {20, 2207},   {1, 2210},    {2, 2211},    {50, 2209},   {kDialogItemTextEnd, 0}};

// Pairs of control id and help topic, closed by a pair of zeros. Two controls may share a topic,
// as 1311 and 1312 do.
constexpr ContextHelpTable kHelp[] = {{1310, 5220}, {1311, 5221}, {1312, 5221}, {1313, 5222},
                                      {1314, 5223}, {1320, 5224}, {1321, 5224}, {1322, 5248},
                                      {1323, 5226}, {20, 5027},   {50, 5047},   {0, 0}};

// Cancel puts back the whole job as the dialog found it: the in-use slots
// and the flags word, and whatever the Default buttons restored.
constexpr const char16_t* kCancelCopyProperty = u"BrntOverlayCancelCopy";
// Holds the public and private settings only. The definitions in context->overlays are not part of
// it, so edits to them outlive Cancel.
struct CancelCopy {
  DEVMODEW pub;
  PrivateDevmode part;
};

// Stores the copy in a global block attached to the window as a property. Once SetPropW succeeds
// the window property owns the block and DropCancelCopy frees it; on failure it is freed here. The
// private part must exist, which the dialog procedure checks beforehand.
bool KeepCancelCopy(HWND dialog, const UiContext* context) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CancelCopy));
  auto* copy = block ? static_cast<CancelCopy*>(GlobalLock(block)) : nullptr;
  if (!copy) {
    if (block) GlobalFree(block);
    return false;
  }
  const DEVMODEW* pub = PublicPartOf(context);
  // dmSize limits the copy to what the structure really holds. Without a public part the zeroed
  // block keeps a dmSize of 0, and nothing would be copied back.
  if (pub) std::memcpy(&copy->pub, pub, std::min<size_t>(pub->dmSize, sizeof copy->pub));
  copy->part = *PrivatePartOf(context);
  GlobalUnlock(block);
  if (SetPropW(dialog, kCancelCopyProperty, block)) return true;
  GlobalFree(block);
  return false;
}

void PutBackCancelCopy(HWND dialog, UiContext* context) {
  HGLOBAL block = GetPropW(dialog, kCancelCopyProperty);
  const auto* copy = block ? static_cast<const CancelCopy*>(GlobalLock(block)) : nullptr;
  if (!copy) return;
  DEVMODEW* pub = PublicPartOf(context);
  // Uses the size saved in the copy, so the number of bytes put back matches the number kept,
  // whatever the live dmSize says by now.
  if (pub) std::memcpy(pub, &copy->pub, std::min<size_t>(copy->pub.dmSize, sizeof copy->pub));
  *PrivatePartOf(context) = copy->part;
  GlobalUnlock(block);
}

void DropCancelCopy(HWND dialog) {
  // Removing the property hands back the handle, so the block is freed once, and a dialog that
  // never got a copy passes through harmlessly.
  if (HGLOBAL block = RemovePropW(dialog, kCancelCopyProperty)) GlobalFree(block);
}

int SelectedCount(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, LVM_GETSELECTEDCOUNT, 0, 0));
}

// Each button follows the selection in its own list. Test print is enabled for several selected
// definitions too; TestPrint itself insists on exactly one.
void UpdateListButtons(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kRemoveButton), SelectedCount(dialog, kInUseList) > 0);
  bool defined = SelectedCount(dialog, kDefinedList) > 0;
  EnableWindow(GetDlgItem(dialog, kAddButton), defined);
  EnableWindow(GetDlgItem(dialog, kTestPrintButton), defined);
}

// Emptying the lists drops their selection, so the buttons are updated last.
void RefillBoth(HWND dialog, UiContext* context) {
  FillOverlayLists(dialog, context, GetDlgItem(dialog, kDefinedList), true);
  FillOverlayLists(dialog, context, GetDlgItem(dialog, kInUseList), false);
  UpdateListButtons(dialog);
}

// Also run after both Default buttons. Repeating it is harmless: MakeOverlayColumns leaves
// existing columns alone, and the lists and the box are set afresh from the job.
void InitOverlayListDialog(HWND dialog, UiContext* context) {
  MakeOverlayColumns(GetDlgItem(dialog, kInUseList), context);
  MakeOverlayColumns(GetDlgItem(dialog, kDefinedList), context);
  SendDlgItemMessageW(dialog, kAddButton, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary),
                      kAddPicture);
  SendDlgItemMessageW(dialog, kRemoveButton, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary),
                      kRemovePicture);
  RefillBoth(dialog, context);
  CheckDlgButton(dialog, kFlagBox,
                 (PrivatePartOf(context)->wOverlayMode & kPrintWithOverlays) ? BST_CHECKED : BST_UNCHECKED);
}

bool OnInit(HWND dialog, UiContext* context) {
  // Taken before anything else, so that Cancel has the untouched job to return to. Without the
  // copy the dialog does not open.
  if (!KeepCancelCopy(dialog, context)) return false;
  // From here on OverlayDialogContext finds the context. Messages that arrive earlier see null,
  // which is why the dialog procedure tests it.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  WCHAR title[128] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, 128) > 0) SetWindowTextW(dialog, title);
  // The section is rewritten from the list whenever definitions are
  // edited, so a sheet that has none yet takes what the file holds rather
  // than wiping what other jobs still name.
  if (!context->overlays.count) LoadOverlayList(&context->overlays, SharedIniPath());
  InitOverlayListDialog(dialog, context);
  return true;
}

// False when the dialog refused: more than four would be in use.
bool AddToUse(HWND dialog, UiContext* context) {
  HWND defined = GetDlgItem(dialog, kDefinedList);
  int inUse = static_cast<int>(SendDlgItemMessageW(dialog, kInUseList, LVM_GETITEMCOUNT, 0, 0));
  std::vector<DWORD> picked = SelectedOverlayIds(defined);
  // Counts rows on the right plus rows picked on the left: 2 + 2 is allowed, 3 + 2 is refused. A
  // picked definition already in use counts as well, although it would take no new slot.
  if (inUse + static_cast<int>(picked.size()) >= 5) {
    ShowOverlayMessage(dialog, context->stringLibrary, kOverlayMessageCaption, kTooManyInUseString, MB_ICONEXCLAMATION);
    return false;
  }
  PrivateDevmode* part = PrivatePartOf(context);
  // An id that already has a slot is turned down by PutOverlayInUse, so picking it again changes
  // nothing.
  for (DWORD id : picked) PutOverlayInUse(part->adwOverlayIds, id);
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED;
  // Item -1 addresses every row; with the selected bit in the mask and a state of 0, this clears
  // the selection on the left.
  SendMessageW(defined, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  FillOverlayLists(dialog, context, GetDlgItem(dialog, kInUseList), false);
  UpdateListButtons(dialog);
  return true;
}

void RemoveFromUse(HWND dialog, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // The ids are gathered before the first slot changes and the view is refilled only afterwards,
  // so the selection being read stays intact.
  for (DWORD id : SelectedOverlayIds(GetDlgItem(dialog, kInUseList))) TakeOverlayOutOfUse(part->adwOverlayIds, id);
  FillOverlayLists(dialog, context, GetDlgItem(dialog, kInUseList), false);
  UpdateListButtons(dialog);
}

// Edits whatever the caller placed in context->overlayEdit: a blank record for Define, a copy of
// the definition for a double-click. Both lists are refilled, because a changed definition can
// show in either.
void OpenEditDialog(HWND dialog, UiContext* context) {
  LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kOverlayEditTemplate, dialog, OverlayEditDlgProc,
                          reinterpret_cast<LPARAM>(context));
  RefillBoth(dialog, context);
}

void TestPrint(HWND dialog, UiContext* context) {
  std::vector<DWORD> picked = SelectedOverlayIds(GetDlgItem(dialog, kDefinedList));
  if (picked.size() != 1) {
    ShowOverlayMessage(dialog, context->stringLibrary, kOverlayMessageCaption, kPickOneString, MB_ICONEXCLAMATION);
    return;
  }
  // Only a result of 1 brings up the message; any other result returns without one.
  if (PrintOverlayTestPage(context, picked[0]) == 1)
    ShowOverlayMessage(dialog, context->stringLibrary, kTestPrintedCaption, kTestPrintedString, MB_ICONEXCLAMATION);
}

void ModelDefaultFlags(UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  WCHAR model[32] = {};
  // The job's own model name comes first, the driver's name standing in when it is empty. At most
  // 31 characters are kept.
  lstrcpynW(model, part->szModelName[0] ? part->szModelName : context->driverName, 32);
  // A model without defaults leaves the flags as they are. Otherwise the low 16 bits replace the
  // whole word, not just the bit behind the box: 0x00010001 would give 0x0001.
  if (const ModelDefaults* defaults = FindModelDefaults(model))
    PrivatePartOf(context)->wOverlayMode = static_cast<WORD>(defaults->dwNoKey608 & 0xFFFF);
}

// TRUE when the command changed the job's settings.
bool OnCommand(HWND dialog, UiContext* context, int id) {
  PrivateDevmode* part = PrivatePartOf(context);
  switch (id) {
    case kAddButton:
      return AddToUse(dialog, context);
    case kRemoveButton:
      RemoveFromUse(dialog, context);
      return true;
    case kDefineButton:
      // Clears the record left from an earlier edit, so the edit dialog starts with id 0 and empty
      // fields.
      context->overlayEdit = OverlayRecord{};
      OpenEditDialog(dialog, context);
      return true;
    case kTestPrintButton:
      TestPrint(dialog, context);
      return false;
    case kFlagBox:
      // The job's flag is toggled first and the box is then drawn from it, so the two cannot drift
      // apart.
      part->wOverlayMode ^= kPrintWithOverlays;
      CheckDlgButton(dialog, kFlagBox, (part->wOverlayMode & kPrintWithOverlays) ? BST_CHECKED : BST_UNCHECKED);
      return true;
    case kDefaultButton:
      // Resets the flags word only; the in-use slots keep their ids, unlike the button below,
      // which calls RestoreAllDefaults.
      ModelDefaultFlags(context);
      InitOverlayListDialog(dialog, context);
      return true;
    case kAllDefaultsButton:
      RestoreAllDefaults(context);
      InitOverlayListDialog(dialog, context);
      return true;
    case IDOK:
      // Nothing is left to store, since each command wrote its change into the job at once.
      EndDialog(dialog, IDOK);
      return false;
    case IDCANCEL:
      // Has to run while the window still exists, because the copy hangs on it as a property and
      // is freed on WM_DESTROY.
      PutBackCancelCopy(dialog, context);
      EndDialog(dialog, IDCANCEL);
      return false;
    case kHelpButton:
      ShowHelpTopic(dialog, context->helpFile, kHelpContext);
      return false;
  }
  return false;
}

void OnNotify(HWND dialog, UiContext* context, const NMHDR* header) {
  if (header->idFrom != kDefinedList && header->idFrom != kInUseList) return;
  if (header->code == NM_DBLCLK && header->idFrom == kDefinedList) {
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A double-click on the empty part of the list carries item -1.
    if (item->iItem < 0) return;
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = item->iItem;
    SendMessageW(header->hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    // Looks the definition up again by the id in the row's item data; if it is gone, no dialog
    // opens.
    if (!CopyOverlayDefinition(context, static_cast<DWORD>(row.lParam), &context->overlayEdit)) return;
    OpenEditDialog(dialog, context);
    return;
  }
  // LVN_ITEMCHANGED also catches selection made with the keyboard, which sends no click.
  if (header->code == NM_CLICK || header->code == LVN_ITEMCHANGED) UpdateListButtons(dialog);
}

}  // namespace

INT_PTR CALLBACK OverlayListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = OverlayDialogContext(dialog);
  switch (message) {
    case WM_INITDIALOG:
      // lParam carries the UiContext passed when the dialog was created. The later handlers use
      // its private part without testing it, so a context lacking one is turned away here.
      if (!lParam || !PrivatePartOf(reinterpret_cast<UiContext*>(lParam))) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (!OnInit(dialog, reinterpret_cast<UiContext*>(lParam))) EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_DESTROY:
      DropCancelCopy(dialog);
      return FALSE;
    case WM_COMMAND:
      // The parent is told of a change only when OnCommand reports one; Help, Test print, OK and
      // Cancel do not.
      if (context && HIWORD(wParam) == BN_CLICKED && OnCommand(dialog, context, LOWORD(wParam)))
        NotifyPageChanged(GetParent(dialog));
      return TRUE;
    case WM_NOTIFY:
      if (context && lParam) OnNotify(dialog, context, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
  }
  return HandleOverlayDialogHelp(dialog, message, wParam, lParam, kHelp) ? TRUE : FALSE;
}
