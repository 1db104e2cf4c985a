/*
 * Changes job options through a snapshot in the context. TakeSnapshot fills it when the dialog
 * opens, the controls read and change it, and StoreSnapshot writes it to the private part on OK
 * once CheckOffsets has passed. One table, kOptionBoxes, ties each option box to its snapshot bit
 * and its model default; drawing, clicks and the Default button all work from it. Image thinning
 * bypasses the snapshot and changes the private part at once, so Cancel has to restore it. The
 * trackbars and offset boxes are left to the print_options helpers called from here.
 */
#include "print_options.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "print_options_controls.h"
#include "private_devmode.h"

#include <win/strings.h>

#include <cstring>

using namespace print_options;

namespace {

enum : int {
  kDefaultButton = 20,
  kHelpButton = 50,
  kMatteBox = 1223,
  kSpoolEmfBox = 1226,
};

constexpr UINT kTitleString = 2005;
constexpr int kTitleLength = 127;

// Which snapshot word an option box edits.
enum class Word { kJob, kColor, kOverprint, kGreyscale, kHbrMode };

// How Default sets an option's bit from the model's defaults.
enum class DefaultRule {
  kNone,         // Default leaves it cleared
  kKeySet,       // set when the key is non-zero
  kKeyClear,     // the record keeps the key inverted: set when it is 0
  kKeySetMatte,  // as kKeySet, only on models with the matte capability
  kKeyLowBit,    // bit 0 of the key
};

// Ties a check box to one bit of a snapshot word. A null `key` means the row has no model default,
// so Default leaves the bit cleared. `inverted` affects only the tick on screen, not the stored
// bit.
struct OptionBox {
  int control;
  Word word;
  WORD bit;
  WORD ModelDefaults::*key;
  DefaultRule rule;
  bool inverted;  // the box is ticked when the bit is clear
};

// The spool row shows how rule and tick combine: with UDSpoolEMF at 1, kKeyClear leaves bit 0x8000
// clear and the inverted box counts as ticked; with 0 the bit is set and the tick is off. Rows
// that share a word need different bits, since a click flips its bit with XOR.
constexpr OptionBox kOptionBoxes[] = {
    {1221, Word::kJob, 0x0001, &ModelDefaults::UDfDriverExpand, DefaultRule::kKeySet, false},
    {2794, Word::kJob, 0x0002, nullptr, DefaultRule::kNone, false},
    {1225, Word::kJob, 0x0008, &ModelDefaults::UDAdjLine, DefaultRule::kKeySet, false},
    {1227, Word::kJob, 0x0010, &ModelDefaults::UDAP_Collate, DefaultRule::kKeySet, false},
    {1228, Word::kJob, 0x0020, &ModelDefaults::UDMaintenanceCycle, DefaultRule::kKeySet, false},
    {2796, Word::kJob, 0x0080, &ModelDefaults::UDTIFF, DefaultRule::kKeySet, false},
    {1242, Word::kJob, 0x0400, &ModelDefaults::UDBlackLetter, DefaultRule::kKeySet, false},
    {kSpoolEmfBox, Word::kJob, 0x8000, &ModelDefaults::UDSpoolEMF, DefaultRule::kKeyClear, true},
    {kMatteBox, Word::kColor, 0x0020, &ModelDefaults::UDAlMatte, DefaultRule::kKeySetMatte, false},
    {1222, Word::kColor, 0x0100, &ModelDefaults::UDRop_MultiColor, DefaultRule::kKeySet, false},
    {1231, Word::kColor, 0x0200, &ModelDefaults::UDGraphicsBlackCMYK, DefaultRule::kKeySet, false},
    {1224, Word::kOverprint, 0x0001, &ModelDefaults::UDfOverPrint, DefaultRule::kKeySet, false},
    {1235, Word::kGreyscale, 0x0001, &ModelDefaults::UDfColor, DefaultRule::kKeyLowBit, false},
    {1234, Word::kHbrMode, 0x0001, nullptr, DefaultRule::kNone, false},
};

// Boxes no model shows; their bits travel unchanged.
constexpr int kAlwaysHidden[] = {1221, 1226, 1222, 1231, 1227, 1234, 1235};
constexpr int kUnusedBoxes[] = {2789, 2790, 2791, 2792, 2793};

constexpr DialogItemTextTable kItemTexts[] = {
    {1210, 8200}, {1212, 8202}, {1213, 8201}, {1220, 9400}, {1221, 9402}, {1222, 9404},           {1223, 9405},
    {1224, 7300}, {1225, 9411}, {1226, 9403}, {1227, 9412}, {1228, 9413}, {1234, 9416},           {1235, 2600},
    {1236, 2413}, {1238, 2415}, {1239, 2416}, {1231, 9417}, {1242, 9418}, {1243, 9419},           {1244, 9420},
    {1245, 9421}, {1, 2210},    {2, 2211},    {50, 2209},   {20, 2207},   {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {
    {1210, 5260}, {1211, 5260}, {1212, 5260}, {1213, 5260}, {1220, 5262}, {1221, 5261}, {1222, 5262},
    {1223, 5263}, {1224, 5264}, {1225, 5265}, {1227, 5266}, {1226, 5267}, {1228, 5268}, {1234, 5132},
    {1231, 5272}, {1235, 5131}, {1236, 5159}, {1237, 5159}, {1238, 5159}, {1239, 5159}, {1242, 5273},
    {1243, 5274}, {1244, 5274}, {1245, 5274}, {1246, 5274}, {1247, 5274}, {1248, 5274}, {1249, 5274},
    {1250, 5274}, {1251, 5274}, {20, 5027},   {50, 5047},   {1, 5011},    {2, 5012},    {0, 0}};

UiContext* DialogContext(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

bool HasMatte(const UiContext* context) { return (context->model.dwCapabilityFlags & kCapMKK) != 0; }

// Returns a reference so that callers can change the bit in place. kHbrMode leaves the switch and
// uses the final return, so each path yields a word.
WORD& WordOf(PrintOptionsSnapshot& snapshot, Word word) {
  switch (word) {
    case Word::kJob:
      return snapshot.jobFlags;
    case Word::kColor:
      return snapshot.colorFlags;
    case Word::kOverprint:
      return snapshot.overprint;
    case Word::kGreyscale:
      return snapshot.greyscale;
    case Word::kHbrMode:
      break;
  }
  return snapshot.hbrMode;
}

const OptionBox* FindOptionBox(int control) {
  for (const OptionBox& box : kOptionBoxes)
    if (box.control == control) return &box;
  return nullptr;
}

void ShowBox(HWND dialog, const OptionBox& box, PrintOptionsSnapshot& snapshot) {
  bool set = (WordOf(snapshot, box.word) & box.bit) != 0;
  CheckDlgButton(dialog, box.control, set != box.inverted ? BST_CHECKED : BST_UNCHECKED);
}

// Hiding alone is not enough: a hidden but enabled control can still be reached by its keyboard
// mnemonic. A control missing from the dialog is skipped.
void HideAndDisable(HWND dialog, int id) {
  if (HWND item = GetDlgItem(dialog, id)) {
    ShowWindow(item, SW_HIDE);
    EnableWindow(item, FALSE);
  }
}

void TakeSnapshot(UiContext* context, const PrivateDevmode& part) {
  PrintOptionsSnapshot& s = context->printOptions;
  s.jobFlags = part.wJobFlags;
  s.colorFlags = part.wColorFlags;
  s.overprint = part.wOverprint;
  s.reservedNumber = part.wReservedNumber766;
  // The hidden halftone box toggles bit 0 of the word less one, so that
  // Default's 0 stores 1; OK adds the one back.
  s.hbrMode = static_cast<WORD>(part.wHbrMode - 1);
  s.greyscale = part.wGreyFlags & 0x1;
  // The sign of sDarkness is the on/off switch and its size is the step, so -3 means off with step
  // 3 remembered. Splitting the two lets the user turn darkness off and on again without losing
  // the step.
  s.darknessOn = part.sDarkness >= 0 ? 1 : 0;
  s.darkness = static_cast<WORD>(part.sDarkness < 0 ? -part.sDarkness : part.sDarkness);
  s.offsetX = part.wOffsetX;
  s.offsetY = part.wOffsetY;
  s.thinningAtOpen = part.wImageThinOut;
  s.savedSettingIndexAtOpen = part.sSavedSettingIndex;
  std::memcpy(s.savedSettingNameAtOpen, part.szSavedSettingName, sizeof s.savedSettingNameAtOpen);
}

// OK: the snapshot into the private part. The words derived from the
// colour flags and the public collate mirror are brought up to date only
// when what they follow changed, so that an OK without edits leaves the
// part as it was.
void StoreSnapshot(UiContext* context, PrivateDevmode* part) {
  const PrintOptionsSnapshot& s = context->printOptions;
  // Both comparisons have to be made before the assignments below, which would make the values
  // equal.
  const bool colorChanged = part->wColorFlags != s.colorFlags;
  const bool jobChanged = part->wJobFlags != s.jobFlags;
  part->wColorFlags = s.colorFlags;
  part->wJobFlags = s.jobFlags;
  part->wOverprint = s.overprint;
  // Only bit 0 comes from the snapshot; the other bits are kept, so 0x7 with greyscale 0 becomes
  // 0x6.
  part->wGreyFlags = static_cast<WORD>((part->wGreyFlags & ~0x1) | (s.greyscale & 0x1));
  // The addition wraps in 16 bits just as the subtraction did: a stored 0 became 0xFFFF in the
  // snapshot and, if untouched, returns to 0 here.
  part->wHbrMode = static_cast<WORD>(s.hbrMode + 1);
  part->sDarkness = static_cast<SHORT>(s.darknessOn ? s.darkness : -static_cast<int>(s.darkness));
  if (colorChanged) SyncDetailFlagWords(part);
  if (jobChanged) SetDevmodeCollate(context->params->pPublicDM, part, nullptr);
  part->wOffsetX = s.offsetX;
  part->wOffsetY = s.offsetY;
}

// Cancel: what the dialog stored before OK goes back.
void RestoreOnCancel(const UiContext* context, PrivateDevmode* part) {
  // Edits that live in the snapshot need no undoing, because they have not reached the part. Only
  // the thinning value and the saved-setting index and name are put back.
  const PrintOptionsSnapshot& s = context->printOptions;
  part->wImageThinOut = s.thinningAtOpen;
  part->sSavedSettingIndex = s.savedSettingIndexAtOpen;
  std::memcpy(part->szSavedSettingName, s.savedSettingNameAtOpen, sizeof part->szSavedSettingName);
}

// Works out one box's default bit. `key` is a pointer to a ModelDefaults member, so the same code
// reads a different field for each row. A key of 2 gives a clear bit under kKeyLowBit but a set
// one under kKeySet.
bool DefaultBit(const OptionBox& box, const ModelDefaults& md, bool matte) {
  if (!box.key) return false;
  WORD key = md.*box.key;
  switch (box.rule) {
    case DefaultRule::kKeySet:
      return key != 0;
    case DefaultRule::kKeyClear:
      return key == 0;
    case DefaultRule::kKeySetMatte:
      return matte && key != 0;
    case DefaultRule::kKeyLowBit:
      return (key & 0x1) != 0;
    case DefaultRule::kNone:
      break;
  }
  return false;
}

// Does nothing when the driver name has no model defaults. The new values go into the snapshot,
// except for thinning, which changes in the part at once and is still undone by Cancel.
void OnDefault(HWND dialog, UiContext* context) {
  PrivateDevmode* part = PrivatePart(context);
  const ModelDefaults* md = FindModelDefaults(context->driverName);
  if (!part || !md) return;
  PrintOptionsSnapshot& s = context->printOptions;
  part->wImageThinOut = md->UDImageThinOut;
  // Keeps the low four colour bits, which no box edits, and clears the rest before the loop sets
  // the defaults: 0x0123 becomes 0x0003. The loop covers the hidden boxes too.
  s.colorFlags &= 0xF;
  s.jobFlags = 0;
  s.overprint = 0;
  s.greyscale = 0;
  s.hbrMode = 0;
  for (const OptionBox& box : kOptionBoxes)
    if (DefaultBit(box, *md, HasMatte(context))) WordOf(s, box.word) |= box.bit;
  // A negative model density means off, as with sDarkness: -2 gives darknessOn 0 and darkness 2.
  s.darknessOn = md->UDPrDensity >= 0 ? 1 : 0;
  s.darkness = static_cast<WORD>(md->UDPrDensity < 0 ? -md->UDPrDensity : md->UDPrDensity);
  s.offsetX = md->UDOffsetX;
  s.offsetY = md->UDOffsetY;
  InitPrintOptionsDialog(dialog, context);
}

// The snapshot has to be taken before InitPrintOptionsDialog, which draws from it. The private
// part is used without a test because the dialog procedure has already turned away a context that
// lacks one.
void OnInitDialog(HWND dialog, UiContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  WCHAR title[kTitleLength + 1] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, kTitleLength + 1) > 0)
    SetWindowTextW(dialog, title);
  TakeSnapshot(context, *PrivatePart(context));
  // Later redraws change a box's tick but not its visibility, so hiding it once is enough.
  if (!HasMatte(context)) HideAndDisable(dialog, kMatteBox);
  for (int id : kUnusedBoxes) HideAndDisable(dialog, id);
  InitPrintOptionsDialog(dialog, context);
  HideAndDisable(dialog, kSpoolEmfBox);
}

// TRUE when the dialog has ended.
BOOL OnCommand(HWND dialog, UiContext* context, int id, UINT notification) {
  // The offset boxes come before the BN_CLICKED test, which would drop their edit notifications.
  if (id == kOffsetXEdit || id == kOffsetYEdit) {
    OnOffsetEdit(dialog, context, id, notification);
    return FALSE;
  }
  if (notification != BN_CLICKED) return FALSE;
  PrivateDevmode* part = PrivatePart(context);
  switch (id) {
    case IDOK:
      // A non-zero result is the id of the offset box that failed; the dialog then stays open and
      // nothing is stored.
      if (CheckOffsets(dialog, context) != 0) return FALSE;
      StoreSnapshot(context, part);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      RestoreOnCancel(context, part);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kDefaultButton:
      OnDefault(dialog, context);
      return FALSE;
    case kHelpButton:
      ShowHelpTopic(dialog, context->helpFile, kPrintOptionsHelp);
      return FALSE;
    case kDarknessBox:
      context->printOptions.darknessOn = context->printOptions.darknessOn ? 0 : 1;
      CheckDlgButton(dialog, kDarknessBox, context->printOptions.darknessOn ? BST_CHECKED : BST_UNCHECKED);
      EnableDarknessControls(dialog, context->printOptions.darknessOn);
      return FALSE;
  }
  if (const OptionBox* box = FindOptionBox(id)) {
    // The bit is flipped in the snapshot and the tick is then set from it, so the two agree
    // whatever the button did to its own tick.
    WordOf(context->printOptions, box->word) ^= box->bit;
    ShowBox(dialog, *box, context->printOptions);
  }
  return FALSE;
}

}  // namespace

void EnableDarknessControls(HWND dialog, BOOL on) {
  for (int id : {kDarknessBar, kLightLabel, kDarkLabel})
    if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on ? TRUE : FALSE);
}

// Runs at opening and again after Default, so it sets each state outright instead of toggling it.
void InitPrintOptionsDialog(HWND dialog, UiContext* context) {
  if (!context) return;
  InitTrackbars(dialog, context);
  for (const OptionBox& box : kOptionBoxes) ShowBox(dialog, box, context->printOptions);
  CheckDlgButton(dialog, kDarknessBox, context->printOptions.darknessOn ? BST_CHECKED : BST_UNCHECKED);
  EnableDarknessControls(dialog, context->printOptions.darknessOn);
  InitOffsets(dialog, context);
  for (int id : kAlwaysHidden) HideAndDisable(dialog, id);
}

INT_PTR CALLBACK PrintOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = DialogContext(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      auto* given = reinterpret_cast<UiContext*>(lParam);
      // Without both DEVMODEs the dialog ends before a context is stored, so later messages find a
      // null pointer and do nothing. Past this point the handlers rely on both parts being there.
      if (!PrivatePart(given) || !given->params->pPublicDM) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInitDialog(dialog, given);
      return TRUE;
    }
    case WM_COMMAND:
      if (!context) return FALSE;
      OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      if (context) OnTrackbarScroll(dialog, context, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_VSCROLL:
      if (context) OnOffsetSpin(dialog, context, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_HELP: {
      // F1 arrives as WM_HELP with the control's handle inside HELPINFO, while WM_CONTEXTMENU
      // carries the window in wParam; both lead to the same help table.
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info && context) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (context) ShowContextHelp(reinterpret_cast<HWND>(wParam), context->helpFile, kHelp);
      return TRUE;
  }
  return FALSE;
}
