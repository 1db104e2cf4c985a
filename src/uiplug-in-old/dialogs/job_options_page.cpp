/*
 * Runs the job options page. OnCommand routes each control to a handler that writes the choice
 * into the private or public devmode part of the context and then reports the change. Lumakrom,
 * output bin, staple and the default button store only if the conflict check answers kStoreChange;
 * otherwise the old choice stays. Copies and scaling are held in their boxes until OnKillActive
 * has checked both. The file's flags and last-good texts are shared by all handlers. Messages not
 * answered here go to HandlePageConvention.
 */
#include "job_options_page.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "job_options_page_controls.h"
#include "job_pin.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_resolution.h"
#include "overlays.h"
#include "print_options.h"
#include "module_paths.h"
#include "preview_feeders.h"
#include "property_pages.h"
#include "restore_groups.h"
#include "setting_conflicts.h"
#include "watermark_dialogs.h"

#include <win/commctrl.h>

using namespace joboptions;

namespace {

// Goes into conflictRequest as a bare code, without a value packed in by ConflictRequest.
constexpr WORD kChangeTonerSave = 20;
// This and the next are string IDs, used to name the field in the range message box.
constexpr UINT kCopiesLabel = 4120;
constexpr UINT kScalingLabel = 3904;

// The count is written out as 2 at the WM_VSCROLL call, so a new row needs that number raised. The
// limits are the same ones the edit filters and OnKillActive use.
constexpr SpinTableRow kSpinRows[] = {{kCopiesSpin, kCopiesEdit, 1, kCopiesMaximum, 0, 0},
                                      {kScalingSpin, kScalingEdit, kScalingMinimum, kScalingMaximum, 0, 0}};

// The dialogs the page's buttons open. The watermark list (260, template
// 901), overlay list (261, 1300) and print options (262, 1201) dialogs join
// this table with their procedures.
struct PageDialogRow {
  int button;
  UINT templateId;
  DLGPROC procedure;
};
// OpenPageDialog takes the first row whose button matches. Each procedure must expect the
// UiContext as its creation parameter and end with IDOK only when it stored something.
constexpr PageDialogRow kPageDialogs[] = {
    {kPinButton, kJobPinTemplate, JobPinDlgProc},
    {kWatermarkButton, kWatermarkListTemplate, WatermarkListDlgProc},
    {kOverlayButton, kOverlayListTemplate, OverlayListDlgProc},
    {kPrintOptionsButton, kPrintOptionsTemplate, PrintOptionsDlgProc},
};

// Pairs of control ID and string ID, closed by the kDialogItemTextEnd row. Several controls may
// share a string, as 217 and 236 do with 10802.
constexpr DialogItemTextTable kItemTexts[] = {{210, 2400},
                                              {236, 10802},
                                              {237, 10803},
                                              {212, 10807},
                                              {213, 10808},
                                              {214, 10809},
                                              {215, 10800},
                                              {216, 10801},
                                              {217, 10802},
                                              {218, 10803},
                                              {382, 6550},
                                              {219, 2409},
                                              {2570, 2409},
                                              {2571, 2410},
                                              {2572, 2411},
                                              {2573, 2412},
                                              {267, 2425},
                                              {268, 2426},
                                              {220, 7500},
                                              {221, 7501},
                                              {222, 7503},
                                              {223, 7504},
                                              {224, 7505},
                                              {225, 7703},
                                              {226, 2316},
                                              {229, 7704},
                                              {240, 5310},
                                              {241, 5312},
                                              {243, 5311},
                                              {2688, 4200},
                                              {2689, 4201},
                                              {2690, 4202},
                                              {254, 2518},
                                              {260, 11000},
                                              {261, 11001},
                                              {262, 11002},
                                              {441, 11004},
                                              {265, 11007},
                                              {264, 11006},
                                              {20, 2207},
                                              {kDialogItemTextEnd, 0}};

// Pairs of control ID and help topic. ShowContextHelp stops at the row with ID 0, so that row must
// stay last. A group of controls shares one topic: 210 to 218 all open 5160.
constexpr ContextHelpTable kHelp[] = {
    {210, 5160},  {211, 5160},  {212, 5160}, {213, 5160}, {214, 5160}, {215, 5160},  {216, 5160},  {217, 5160},
    {218, 5160},  {236, 5160},  {237, 5160}, {382, 5178}, {219, 5161}, {2570, 5161}, {2571, 5161}, {2572, 5161},
    {2573, 5161}, {267, 5161},  {268, 5161}, {221, 5163}, {222, 5163}, {223, 5163},  {224, 5163},  {225, 5164},
    {220, 5165},  {226, 5165},  {227, 5165}, {228, 5165}, {229, 5166}, {240, 5167},  {241, 5167},  {242, 5167},
    {243, 5168},  {245, 5168},  {250, 5169}, {251, 5169}, {252, 5169}, {253, 5169},  {254, 5169},  {2688, 5128},
    {2689, 5128}, {2690, 5128}, {260, 5174}, {261, 5175}, {262, 5176}, {441, 5314},  {265, 5177},  {60, 5010},
    {70, 5075},   {20, 5027},   {0, 0}};

// Process-wide, as the page has always kept them (one sheet at a time).
bool gPinDialogOpen;
// Set when the PIN dialog is cancelled and cleared only by choosing the normal job. While it is
// set OnJobType does not ask again.
bool gPinDialogCancelled;
// Tells typing in the scaling box from text the page puts there while the focus is elsewhere.
bool gScalingFocused;
// The last accepted text of the box, which HandleNumericEdit puts back when it refuses a
// character. It fills up to kNumericTextLength + 1 characters, so neither buffer may be smaller.
WCHAR gCopiesLastGood[kNumericTextLength + 1];
WCHAR gScalingLastGood[kNumericTextLength + 1];

// Handed to the shared page handling through kConvention. InitTabLink is part of it because
// OnKillActive deletes the link font, and this call makes it again.
void Refresh(HWND page, UiContext* context) {
  InitJobOptionsPage(page, context);
  InitTabLink(page, context->params->hPrinter, context->driverName);
}

constexpr PageConvention kConvention{kJobOptionsPageHelp, true, Refresh, kItemTexts};

INT_PTR RunPageDialog(HWND page, UiContext* context, UINT templateId, DLGPROC procedure) {
  return LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, templateId, page, procedure,
                                 reinterpret_cast<LPARAM>(context));
}

// TRUE when the button opens a dialog of the table; the saved-settings
// choice follows only a dialog that stored something.
BOOL OpenPageDialog(HWND page, UiContext* context, int button) {
  for (const PageDialogRow& row : kPageDialogs) {
    if (row.button != button) continue;
    // A cancelled dialog skips the notification, yet the command still counts as handled.
    if (RunPageDialog(page, context, row.templateId, row.procedure) == IDOK) NotifySettingChanged(page, context);
    return TRUE;
  }
  return FALSE;
}

// Stores the chosen quality in three forms: the radio's code, the resolution field whose meaning
// depends on the model, and the public dpi fields. They have to change together, or the driver and
// applications would see different qualities.
void OnQuality(HWND page, UiContext* context, const QualityRadio& radio) {
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  const PrinterInfoRecord* model = &context->model;
  const WORD dpi = GetResolutionDpi(model, radio.code);
  context->conflictRequest = ConflictRequest(kChangeResolution, GetResolutionFlags(model, radio.code, radio.code));
  // The field holds the dpi for a model with a default resolution code and the radio's code for
  // one without. Code that reads it must make the same distinction; sUiQuality holds the code in
  // both cases.
  part->sResolution = GetDefaultResolutionCode(model) >= 0 ? static_cast<SHORT>(dpi) : radio.code;
  part->sUiQuality = radio.code;
  // A positive dmPrintQuality is the horizontal dpi and dmYResolution the vertical one, so both
  // are set for a square resolution.
  dm->dmPrintQuality = static_cast<short>(dpi);
  dm->dmYResolution = static_cast<short>(dpi);
  if (HWND picture = GetDlgItem(page, kQualityPicture)) {
    SendMessageW(picture, BMPCTL_SETCOLORADJUST, 0, 0);
    SendMessageW(picture, BMPCTL_SETBITMAP, radio.picture, 0);
  }
  NotifySettingChanged(page, context);
}

void OnLumakrom(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // The new value is the opposite of the stored one, not the state of the box.
  const WORD wanted = part->wLumakrom ? 0 : 1;
  context->conflictRequest = ConflictRequest(kChangeLumakrom, wanted);
  if (ShowConflictDialogWithFlag(page, context, part->wColorDensity, wanted) == kStoreChange) {
    part->wLumakrom = wanted;
    NotifySettingChanged(page, context);
  }
  // Runs after a refusal too, where it takes back the tick that the click may have changed.
  CheckDlgButton(page, kLumakromBox, part->wLumakrom ? BST_CHECKED : BST_UNCHECKED);
}

void StoreToner(HWND page, UiContext* context, WORD value) {
  PrivateDevmode* part = PrivatePartOf(context);
  // Choosing the value already stored must not mark the page as changed.
  if (part->wTonerSave == value) return;
  part->wTonerSave = value;
  CheckDlgButton(page, kTonerBox, value ? BST_CHECKED : BST_UNCHECKED);
  // Values 0 to 2 pick the radio that many IDs after kTonerOff; a larger value, which only the
  // combo can store, shows as off.
  CheckRadioButton(page, kTonerOff, kTonerStrong, kTonerOff + (value <= 2 ? value : 0));
  NotifySettingChanged(page, context);
}

void OnTonerCombo(HWND page, UiContext* context) {
  LRESULT at = SendDlgItemMessageW(page, kTonerCombo, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  LRESULT data = SendDlgItemMessageW(page, kTonerCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  // The item data is a one-based index into kTonerEntries: 3 picks element 2. The test also turns
  // away the -1 of a failed query before it could index the table.
  if (data < 1 || data > 5) return;
  PrivatePartOf(context)->wTonerSave = kTonerEntries[data - 1].value;
  context->conflictRequest = kChangeTonerSave;
  InitJobOptionsPage(page, context);
  NotifySettingChanged(page, context);
}

// Radios other than normal and proof share type 2. The stored job differs from them only by
// kJobOptionKeepJob, which OnJobType sets separately.
WORD JobTypeOf(int radio) { return radio == kJobNormal ? 0 : radio == kJobProof ? 1 : 2; }

// The job user name and PIN dialog that a held or secured type asks for
// before the printer can keep the job; FALSE when it was cancelled.
BOOL AskForPin(HWND page, UiContext* context) {
  // The dialog is modal but the page still receives messages meanwhile; the flag keeps a command
  // that arrives then from opening a second one.
  gPinDialogOpen = true;
  INT_PTR result = RunPageDialog(page, context, kJobPinTemplate, JobPinDlgProc);
  gPinDialogOpen = false;
  return result == IDOK;
}

// Writes the new type first, because the PIN dialog works on the same context, and puts the old
// type and options back if the dialog is cancelled. The radio buttons are corrected last.
void OnJobType(HWND page, UiContext* context, int radio) {
  PrivateDevmode* part = PrivatePartOf(context);
  const WORD previousType = part->wJobType;
  const DWORD previousOption = part->dwJobTypeOption;
  part->wJobType = JobTypeOf(radio);
  if (radio == kJobStore)
    part->dwJobTypeOption |= kJobOptionKeepJob;
  else
    part->dwJobTypeOption &= ~kJobOptionKeepJob;
  if (radio == kJobNormal) {
    // The one place where the flag is cleared: going back to a normal job lets the next held type
    // ask again.
    gPinDialogCancelled = false;
    EnableDialogItem(page, kPinButton, FALSE);
    ShowCollateBox(page, TRUE);
  } else {
    bool cancelled = false;
    // The PIN is asked for only while the option bit says it is still pending; a type whose PIN
    // has been given switches without a dialog.
    if ((part->dwJobTypeOption & kJobOptionPinPending) && !gPinDialogOpen && !gPinDialogCancelled)
      cancelled = !AskForPin(page, context);
    if (cancelled) {
      part->wJobType = previousType;
      part->dwJobTypeOption = previousOption;
      gPinDialogCancelled = true;
    } else {
      EnableDialogItem(page, kPinButton, TRUE);
      // Type 1, the proof job, is the one that gets FALSE here.
      ShowCollateBox(page, part->wJobType != 1);
    }
  }
  NotifySettingChanged(page, context);
  // Also true when an earlier cancel is still remembered, not just after one in this call.
  if (gPinDialogCancelled) {
    CheckRadioButton(page, kJobNormal, kJobStore, kJobNormal);
    SetFocus(GetDlgItem(page, kJobNormal));
  }
}

// A number the edit holds that can be read, or -1.
int EditNumber(HWND page, int id) {
  // GetDlgItemInt returns 0 for an empty box as well as for a real 0, so the separate success flag
  // decides. Read as unsigned, a text with a minus sign gives -1.
  BOOL read = FALSE;
  UINT value = GetDlgItemInt(page, id, &read, FALSE);
  return read ? static_cast<int>(value) : -1;
}

// One keystroke sends EN_UPDATE and then EN_CHANGE. The first reports the change, the second calls
// SelectCurrentDriverSetting. Both still see a difference, because dmCopies is not written until
// the page is left.
void OnCopies(HWND page, UiContext* context, UINT notification) {
  HandleNumericEdit(page, notification, kCopiesEdit, 1, 1, kCopiesMaximum, gCopiesLastGood, FALSE);
  if (notification != EN_CHANGE && notification != EN_UPDATE) return;
  // Read after the filter, which may have put back the old text or replaced a number outside the
  // limits.
  int copies = EditNumber(page, kCopiesEdit);
  // An empty box gives -1 and is ignored, so the user can clear it before typing. Text equal to
  // the stored number changes nothing, which covers the page filling its own box.
  if (copies < 0 || copies == PublicPartOf(context)->dmCopies) return;
  if (notification == EN_UPDATE)
    NotifySettingChanged(page, context);
  else
    SelectCurrentDriverSetting(page, context);
}

void OnScaling(HWND page, UiContext* context, UINT notification) {
  HandleNumericEdit(page, notification, kScalingEdit, 100, kScalingMinimum, kScalingMaximum, gScalingLastGood, FALSE);
  if (notification == EN_SETFOCUS) gScalingFocused = true;
  if (notification == EN_KILLFOCUS) gScalingFocused = false;
  // Text set while the box lacks the focus, for example when the page fills its controls, does not
  // count as a change.
  if (notification != EN_UPDATE || !gScalingFocused) return;
  int scaling = EditNumber(page, kScalingEdit);
  if (scaling >= 0 && scaling != PrivatePartOf(context)->sScaling) NotifySettingChanged(page, context);
}

void OnCollate(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  const WORD value = part->wCollate ? 0 : 1;
  SetDevmodeCollate(PublicPartOf(context), part, &value);
  // The box follows what SetDevmodeCollate left in the private part, not the value that was asked
  // for.
  CheckDlgButton(page, kCollateBox, part->wCollate ? BST_CHECKED : BST_UNCHECKED);
  NotifySettingChanged(page, context);
}

void RefreshOutputPreview(HWND page, UiContext* context) {
  UpdateLayoutPreview(page, context);
  UpdateSettingsSummary(page, context, kSummaryPaper);
  NotifyPageChanged(page);
}

void OnOutputBin(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  LRESULT at = SendDlgItemMessageW(page, kOutputBinCombo, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  auto bin = static_cast<SHORT>(SendDlgItemMessageW(page, kOutputBinCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // The new bin is tested together with the present staple choice and stored only if it passes.
  if (CheckConflictsForPage(page, context, bin, part->dwStapleChoice) == kStoreChange) {
    part->sOutputBin = bin;
    SelectStapleEntry(page, part->dwStapleChoice);
    SelectCurrentDriverSetting(page, context);
  } else {
    // Goes back to the stored bin's entry, using the bin number without bit 0x10 as the list
    // position: 0x12 selects entry 2.
    SendDlgItemMessageW(page, kOutputBinCombo, CB_SETCURSEL, static_cast<WPARAM>(part->sOutputBin & ~0x10), 0);
  }
  RefreshOutputPreview(page, context);
}

void OnStaple(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  LRESULT at = SendDlgItemMessageW(page, kStapleCombo, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  auto staple = static_cast<DWORD>(SendDlgItemMessageW(page, kStapleCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // The request carries the position in the list, while the check below gets the entry's staple
  // value.
  context->conflictRequest = ConflictRequest(kChangeFinishing, static_cast<WORD>(at));
  int paper = GetSelectedPaperIndex(context, static_cast<WORD>(dm->dmPaperSize), static_cast<WORD>(part->lFitPaperId));
  // The staple value is the only new one; everything else is the present setting, so the answer is
  // about this one change.
  if (CheckSettingConflicts(page, context, paper, dm->dmDefaultSource, part->bMediaType, dm->dmDuplex, part->sOutputBin,
                            part->dwLayoutType, part->wDeviceOption, part->wFeedFlags, staple) == kStoreChange) {
    part->dwStapleChoice = staple;
    // The bin list is filled again only after the new staple choice is stored, since the fill
    // works from the context. It returns the entry to select.
    int index = FillOutputBinCombo(page, context);
    SendDlgItemMessageW(page, kOutputBinCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A staple position may call for another binding edge or duplex mode, so these are passed by
    // address and can change along with it.
    ApplyStapleBinding(staple, &part->wBindingEdge, &part->wBindingEdgeNup, &dm->dmDuplex);
    SelectCurrentDriverSetting(page, context);
  } else {
    SelectStapleEntry(page, part->dwStapleChoice);
  }
  RefreshOutputPreview(page, context);
}

void OnPrintMode(HWND page, UiContext* context, WORD mode) {
  PrivateDevmode* part = PrivatePartOf(context);
  part->wPrintMode = mode;
  // Both fields always get the same mode.
  part->wPrintModeCompanion = mode;
  EnableDialogItem(page, kPrintModeLabel, mode != 1);
  NotifySettingChanged(page, context);
}

void OnDefault(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // Asks about bin 0 and staple 0, the values proposed for the reset. Both this check and the
  // Lumakrom one below come before the first write, so a refusal at either leaves the settings
  // untouched.
  if (CheckConflictsForPage(page, context, 0, 0) != kStoreChange) return;
  const ModelDefaults* defaults = FindModelDefaults(context->driverName);
  // A model without a defaults row is treated as having Lumakrom off.
  const DWORD lumakrom = defaults ? defaults->UDLumakrom : 0;
  context->conflictRequest = kChangeLumakrom;
  if (ShowConflictDialogWithFlag(page, context, part->wColorDensity, lumakrom) != kStoreChange) return;
  if (part->sSavedSettingIndex > 1) SelectCurrentDriverSetting(page, context);
  RestoreJobOptionDefaults(context, FALSE);
  // The restore changes only the stored settings, so the controls have to be filled again from
  // them.
  InitJobOptionsPage(page, context);
  NotifyPageChanged(page);
}

// TRUE when the page handled the command.
BOOL OnCommand(HWND page, UiContext* context, int id, UINT notification) {
  for (const QualityRadio& radio : kQualityRadios)
    if (radio.id == id) return OnQuality(page, context, radio), TRUE;
  // The distance from kTonerOff is the value stored, so these radio IDs must stay consecutive and
  // in order of strength.
  if (id >= kTonerOff && id <= kTonerStrong) return StoreToner(page, context, static_cast<WORD>(id - kTonerOff)), TRUE;
  if (id >= kJobNormal && id <= kJobStore) return OnJobType(page, context, id), TRUE;
  switch (id) {
    case kLumakromBox:
      OnLumakrom(page, context);
      return TRUE;
    case kTonerBox:
      StoreToner(page, context, PrivatePartOf(context)->wTonerSave ? 0 : 1);
      return TRUE;
    case kTonerCombo:
      if (notification == CBN_SELCHANGE) OnTonerCombo(page, context);
      return TRUE;
    case kCopiesEdit:
      OnCopies(page, context, notification);
      return TRUE;
    case kScalingEdit:
      OnScaling(page, context, notification);
      return TRUE;
    case kCollateBox:
      OnCollate(page, context);
      return TRUE;
    case kOutputBinCombo:
      if (notification == CBN_SELCHANGE) OnOutputBin(page, context);
      return TRUE;
    case kStapleCombo:
      if (notification == CBN_SELCHANGE) OnStaple(page, context);
      return TRUE;
    case kPrintModeStandard:
    case kPrintModeGraphics:
      OnPrintMode(page, context, id == kPrintModeGraphics ? 1 : 0);
      return TRUE;
    case kWatermarkInfoButton:
      RunJobInfoWmkSetting(page, context->params->hPrinter, context->driverName);
      return TRUE;
    case kDefaultButton:
      OnDefault(page, context);
      return TRUE;
    case kPageLinkItem:
    case kTabLinkItem:
      // The tab link works only while InitTabLink has enabled it. The page link has no such state,
      // but OpenTabLink opens nothing without an address.
      if (id == kPageLinkItem || IsWindowEnabled(GetDlgItem(page, kTabLinkItem)))
        OpenTabLink(page, context->params->hPrinter, context->driverName);
      return TRUE;
  }
  // An ID without a row gives FALSE, and the command is reported as not handled.
  return OpenPageDialog(page, context, id);
}

// Returning TRUE makes the dialog manager pass on the value in DWLP_MSGRESULT. For PSN_KILLACTIVE
// a TRUE there keeps the page in front and FALSE lets it go.
INT_PTR Answer(HWND page, LONG_PTR result) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
  return TRUE;
}

// Copies and scaling are stored only when the page is left with both
// readable and in range.
INT_PTR OnKillActive(HWND page, UiContext* context) {
  DeleteLinkFont();
  // A template without the two fields has nothing to check; refusing would
  // keep the page at the front for good.
  if (!GetDlgItem(page, kCopiesEdit) || !GetDlgItem(page, kScalingEdit)) return Answer(page, FALSE);
  int copies = EditNumber(page, kCopiesEdit);
  // An empty or unreadable box arrives as -1 and fails the same test as 0.
  if (copies < 1 || copies > kCopiesMaximum) {
    ShowNumberError(context, page, kCopiesLabel, 1, kCopiesMaximum);
    SetFocus(GetDlgItem(page, kCopiesEdit));
    return Answer(page, TRUE);
  }
  int scaling = EditNumber(page, kScalingEdit);
  if (scaling < kScalingMinimum || scaling > kScalingMaximum) {
    ShowNumberError(context, page, kScalingLabel, kScalingMinimum, kScalingMaximum);
    SetFocus(GetDlgItem(page, kScalingEdit));
    return Answer(page, TRUE);
  }
  // Both numbers have passed by now, so a bad scaling value never leaves a new copy count stored
  // by itself.
  PublicPartOf(context)->dmCopies = static_cast<short>(copies);
  PrivatePartOf(context)->sScaling = static_cast<SHORT>(scaling);
  return Answer(page, FALSE);
}

}  // namespace

INT_PTR CALLBACK JobOptionsPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = PageContext(page);
  switch (message) {
    case WM_INITDIALOG:
      HandlePageConvention(page, message, wParam, lParam, kConvention);
      // FALSE tells the dialog manager not to set the focus to its default control.
      return FALSE;
    case WM_COMMAND:
      // Edits send notifications as soon as they receive text, even before the page has a context,
      // so commands without a context or a private part are ignored.
      return context && PrivatePartOf(context) && OnCommand(page, context, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (context && header && header->code == PSN_KILLACTIVE && PrivatePartOf(context))
        return OnKillActive(page, context);
      break;
    }
    case WM_VSCROLL:
      // Only the text of the edit changes here; its own EN_UPDATE and EN_CHANGE then bring
      // OnCopies or OnScaling into play.
      HandleSpinScroll(page, reinterpret_cast<HWND>(lParam), wParam, kSpinRows, 2);
      return TRUE;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info && context) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      HWND control = reinterpret_cast<HWND>(wParam);
      if (!context || control == GetDlgItem(page, kPageLinkItem)) return TRUE;
      // The watermark info button has no row in kHelp and opens context 0 of the help file as a
      // full topic instead of a popup.
      if (control == GetDlgItem(page, kWatermarkInfoButton))
        ShowHelpTopic(page, context->helpFile, 0);
      else
        ShowContextHelp(control, context->helpFile, kHelp);
      return TRUE;
    }
    case WM_SETCURSOR:
    case WM_CTLCOLORSTATIC:
      // The answer is set only when the call returns true; for other controls FALSE leaves cursor
      // and colours to the default handling.
      if (INT_PTR answer; AnswerTabLinkMessage(page, message, wParam, lParam, &answer)) return answer;
      return FALSE;
    case WM_DESTROY:
      // A sheet closed without leaving the page still drops the link font.
      DeleteLinkFont();
      break;
    case WM_NCPAINT:
      // A repaint of the page's frame repaints its whole client area too, and then goes on to the
      // picture's palette.
      InvalidateRect(page, nullptr, TRUE);
      [[fallthrough]];
    case WM_QUERYNEWPALETTE:
      // Windows sends palette messages to top-level windows, not to controls, so the picture has
      // to be told by its page.
      if (HWND picture = GetDlgItem(page, kQualityPicture)) SendMessageW(picture, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
  }
  return HandlePageConvention(page, message, wParam, lParam, kConvention);
}
