/*
 * Turns the stored print settings into the state of the job options page, one group of controls at
 * a time, and runs the outside watermark library. The steps read the private and public DEVMODE
 * through the context, while model flags, device options and capability-file keys decide which
 * controls appear. Some steps also write back: a quality, job type or copy count that does not fit
 * is corrected in the DEVMODE before it is shown. The combos carry their values as item data, so
 * an entry is found by value and not by position.
 */
#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "driver_data.h"
#include "job_options_page.h"
#include "job_options_page_controls.h"
#include "job_pin.h"
#include "localized_resources.h"
#include "model_helpers.h"
#include "model_resolution.h"
#include "module_paths.h"
#include "setting_conflicts.h"

#include <win/commctrl.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/spooler.h>

using namespace joboptions;

namespace {

constexpr UINT kLogoBitmap = 330;
constexpr UINT kNewLogoBitmap = 331;
constexpr UINT kFirstBinString = 4500;
// Base of five consecutive strings, 5400 to 5404, which must stay in the order of the values that
// StapleChoices returns.
constexpr UINT kFirstStapleString = 5400;
// Three digits are enough for both edits that use this limit: copies go up to 999 and scaling up
// to 400.
constexpr int kNumberLength = 3;

void Check(HWND page, int id, BOOL on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

void AddComboItem(HWND combo, const UiContext* context, UINT stringId, LPARAM data) {
  WCHAR text[kComboItemLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, stringId, text, kComboItemLength + 1);
  // The index that comes back is the one to tag, because a sorting combo need not append. CB_ERR
  // and CB_ERRSPACE are negative, and then there is no entry to give data to.
  LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// Selects the first entry whose item data matches. Without a match the selection stays as it was,
// so after a reset the combo shows no choice.
void SelectComboData(HWND combo, LPARAM data) {
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

const QualityRadio* RadioOf(int id) {
  for (const QualityRadio& radio : kQualityRadios)
    if (radio.id == id) return &radio;
  return nullptr;
}

void ShowQualityPicture(HWND page, UINT picture) {
  HWND control = GetDlgItem(page, kQualityPicture);
  if (!control) return;
  SendMessageW(control, BMPCTL_SETCHECK, 1, 0);
  SendMessageW(control, BMPCTL_SETCOLORADJUST, 0, 0);
  SendMessageW(control, BMPCTL_SETBITMAP, picture, 0);
}

// The ids from first to last must be one consecutive group, since CheckRadioButton clears every
// other button in that range. The picture follows from the radio's row in kQualityRadios.
void CheckQualityRadio(HWND page, int id, int first, int last) {
  CheckRadioButton(page, first, last, id);
  if (const QualityRadio* radio = RadioOf(id)) ShowQualityPicture(page, radio->picture);
}

// A quality code that no longer gives the public resolution is moved to the
// one that does, so that the page and the print path agree.
void FollowPublicResolution(UiContext* context, SHORT from, SHORT to) {
  PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  SHORT code = part->sUiQuality;
  // Values from 300 up are resolutions in dpi and not quality codes, so they are left for
  // QualityCodeOf or the callers to interpret.
  if (code >= 300 || GetResolutionDpi(&context->model, code) == static_cast<WORD>(dm->dmPrintQuality)) return;
  // Counts downwards, so from must not be below to, and the first match wins. With -1 and -4, a
  // stored -4 and a public 600 dpi, the codes -1, -2, -3 and -4 are tried; if -2 is the first to
  // give 600, it becomes the new quality. Without a match nothing changes.
  for (SHORT candidate = from; candidate >= to; --candidate) {
    if (GetResolutionDpi(&context->model, candidate) != static_cast<WORD>(dm->dmPrintQuality)) continue;
    part->sUiQuality = candidate;
    // sResolution holds either dpi or a code, depending on the model's default resolution code: a
    // default of 0 or more stores the dpi, a negative one stores the candidate itself.
    part->sResolution = GetDefaultResolutionCode(&context->model) >= 0
                            ? static_cast<SHORT>(GetResolutionDpi(&context->model, candidate))
                            : candidate;
    return;
  }
}

// A code in dpi as the quality code of that resolution.
SHORT QualityCodeOf(const UiContext* context, SHORT code) {
  if (code < 300) return code;
  WORD found = FindResolutionCode(&context->model, static_cast<WORD>(code));
  if (found != kNoResolutionCode) return static_cast<SHORT>(found);
  // The model has no code for this dpi. A negative sResolution is itself a quality code and serves
  // instead; otherwise the dpi goes back unchanged, and the callers' radio choice falls to its
  // default.
  SHORT stored = PrivatePartOf(context)->sResolution;
  return stored < 0 ? stored : code;
}

// The model's quality slots choose the radio group: -1 in slot 2 means two radios, a used slot 3
// means four, anything else three. In each branch the stored quality is read after
// FollowPublicResolution, which may have just replaced it.
void InitQuality(HWND page, UiContext* context) {
  const SHORT* slots = context->model.sQuality;
  if (slots[2] == -1) {
    ShowTwoQualityRadios(page);
    FollowPublicResolution(context, -2, -3);
    SHORT now = PrivatePartOf(context)->sUiQuality;
    CheckQualityRadio(page, now == -2 || now == 300 ? 237 : 236, 236, 237);
  } else if (slots[3] != -1) {
    ShowQualityRadios(page, TRUE);
    FollowPublicResolution(context, -1, -4);
    SHORT now = QualityCodeOf(context, PrivatePartOf(context)->sUiQuality);
    CheckQualityRadio(page, now == -4 ? 215 : now == -2 ? 217 : now == -1 ? 218 : 216, 215, 218);
  } else {
    ShowQualityRadios(page, FALSE);
    FollowPublicResolution(context, -2, -4);
    SHORT now = PrivatePartOf(context)->sUiQuality;
    // A stored 300 is taken as -2 before any lookup, so it selects radio 214 whatever code the
    // model has for 300 dpi.
    now = now == 300 ? -2 : QualityCodeOf(context, now);
    if (now >= -4 && now <= -2) {
      CheckQualityRadio(page, now == -4 ? 212 : now == -3 ? 213 : 214, 212, 214);
    } else {
      // A quality the three radios do not name shows as normal, with a
      // picture of its own.
      CheckRadioButton(page, 212, 214, 213);
      ShowQualityPicture(page, 22);
    }
  }
}

void InitLumakrom(HWND page, const UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  // Two conditions must hold for the box to appear: a nonzero capability key and colour printing.
  // The check mark is set either way, from the stored value.
  BOOL on =
      GetCapabilityInt(context->params->hPrinter, context->driverName, u"Lumakrom") != 0 && part->wColorPrinting != 0;
  ShowAndEnableDialogItem(page, kLumakromBox, on);
  Check(page, kLumakromBox, part->wLumakrom == 1);
}

// Toner saving has two forms, a box with radios or a combo, and the model's flag shows one and
// hides the other.
void InitToner(HWND page, const UiContext* context) {
  const WORD toner = PrivatePartOf(context)->wTonerSave;
  const BOOL combo = (context->model.dwCapabilityFlags & kCapTonerSave3) != 0;
  for (int id : {int{kTonerBox}, 2570, 2571, 2572, 2573}) ShowDialogItem(page, id, !combo);
  for (int id : {267, int{kTonerCombo}}) ShowDialogItem(page, id, combo);
  if (!combo) {
    Check(page, kTonerBox, toner != 0);
    // The radio ids run in step with the value: 0 gives 2571, 1 gives 2572 and 2 gives 2573.
    // Larger values belong to the combo form and show as off.
    CheckRadioButton(page, kTonerOff, kTonerStrong, kTonerOff + (toner <= 2 ? toner : 0));
    return;
  }
  HWND list = GetDlgItem(page, kTonerCombo);
  if (!list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 5; ++i) {
    // Skipping a row does not renumber the others, as the item data comes from the table index: on
    // a monochrome model the last entry sits at position 3 but still carries 5.
    if (kTonerEntries[i].value == 3 && (context->model.dwCapabilityFlags & kCapMonochrome)) continue;
    AddComboItem(list, context, kTonerEntries[i].string, i + 1);
  }
  WORD shown = toner <= 4 ? toner : 0;
  for (int i = 0; i < 5; ++i)
    if (kTonerEntries[i].value == shown) SelectComboData(list, i + 1);
}

void InitPrintMode(HWND page, const UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  CheckRadioButton(page, kPrintModeStandard, kPrintModeGraphics,
                   (part->wPrintModeCompanion & 1) ? kPrintModeGraphics : kPrintModeStandard);
  // The radios look at bit 0 alone, whereas the label compares the whole word: 1 disables it, 3
  // selects graphics and leaves it enabled.
  EnableDialogItem(page, kPrintModeLabel, part->wPrintModeCompanion != 1);
}

void InitJobType(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // The printer keeps held and secured jobs on its hard disk.
  const BOOL capable = (context->deviceOptions.DeviceOption & kDeviceOptionHardDisk) != 0;
  for (int id = kJobNormal; id <= kJobStore; ++id) EnableDialogItem(page, id, capable);
  // Resets the stored type before the radio is chosen, so a DEVMODE with a held job falls back to
  // normal when the option is absent.
  if (!capable) part->wJobType = 0;
  int radio = kJobNormal;
  if (part->wJobType == 1) radio = kJobProof;
  // Type 2 covers two radios; the keep-job bit in dwJobTypeOption tells store from secure.
  if (part->wJobType == 2) radio = (part->dwJobTypeOption & kJobOptionKeepJob) ? kJobStore : kJobSecure;
  CheckRadioButton(page, kJobNormal, kJobStore, radio);
  EnableDialogItem(page, kPinButton, capable && part->wJobType != 0);
  ShowCollateBox(page, part->wJobType != 1);
}

void InitCopies(HWND page, UiContext* context) {
  // Both spin controls are set up here, the scaling one too, although its edit gets its text later
  // in InitScalingAndButtons.
  static constexpr SpinTableRow kRows[] = {{kCopiesSpin, kCopiesEdit, 1, kCopiesMaximum, 0, 0},
                                           {kScalingSpin, kScalingEdit, kScalingMinimum, kScalingMaximum, 0, 0}};
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  SendDlgItemMessageW(page, kCopiesEdit, EM_LIMITTEXT, kNumberLength, 0);
  InitSpinControls(page, kRows, 2);
  Check(page, kCollateBox, part->wCollate != 0);
  // Manual two-sided printing has the user turn the stack over by hand: a
  // second copy would land on the backs of the first.
  const BOOL twoSided = part->dwLayoutType == kLayoutBooklet ||
                        (part->dwLayoutType == kLayoutPagesPerSheet && dm->dmDuplex != DMDUP_SIMPLEX);
  const BOOL oneCopy = part->wManualDuplex && twoSided;
  // The DEVMODE is changed as well as the edit, so the job and the page agree on one copy.
  if (oneCopy) dm->dmCopies = 1;
  SetDlgItemInt(page, kCopiesEdit, static_cast<UINT>(dm->dmCopies), FALSE);
  EnableDialogItem(page, kCopiesEdit, !oneCopy);
  EnableDialogItem(page, kCollateBox, !oneCopy);
}

void InitOutput(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const BOOL bins = (context->model.dwCapabilityFlags & kCapOutputBins) != 0;
  int index = FillOutputBinCombo(page, context);
  SendDlgItemMessageW(page, kOutputBinCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Without output bins the whole group goes, staple combo included. The combos are still filled,
  // and the finisher test below also requires bins, so it cannot bring the staple controls back.
  if (!bins)
    for (int id : {240, 241, 242, 243, int{kStapleCombo}}) ShowAndEnableDialogItem(page, id, FALSE);
  HWND staple = GetDlgItem(page, kStapleCombo);
  if (staple) {
    SendMessageW(staple, CB_RESETCONTENT, 0, 0);
    DWORD choices[5];
    StapleChoices(context->model.wInfoType, choices);
    for (int i = 0; i < 5; ++i) AddComboItem(staple, context, kFirstStapleString + i, static_cast<LPARAM>(choices[i]));
    // The selection works by value, so a choice stored with the bits of another model class
    // matches no entry and leaves the combo without a selection.
    SelectStapleEntry(page, part->dwStapleChoice);
  }
  const BOOL finisher = bins && (context->deviceOptions.DeviceOption & kDeviceOptionFinisher);
  ShowAndEnableDialogItem(page, 243, finisher);
  ShowAndEnableDialogItem(page, kStapleCombo, finisher);
}

// The tool is a library: its file may be the platform's module file for
// the name the capability file gives, which a data-file load finds.
BOOL WatermarkToolPresent(HANDLE printer, LPCWSTR model) {
  WCHAR path[kPathLength] = {};
  if (!GetJobInfoWMKPath(printer, model, path)) return FALSE;
  if (FileExists(path)) return TRUE;
  // Loading as a data file maps the library without running its entry code, which is enough to
  // learn whether it can be found. The handle still has to be released.
  HMODULE file = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (file) FreeLibrary(file);
  return file != nullptr;
}

void InitScalingAndButtons(HWND page, UiContext* context) {
  SendDlgItemMessageW(page, kScalingEdit, EM_LIMITTEXT, kNumberLength, 0);
  SetDlgItemInt(page, kScalingEdit, static_cast<UINT>(PrivatePartOf(context)->sScaling), FALSE);
  ShowAndEnableDialogItem(page, kScalingRange, FALSE);
  ShowAndEnableDialogItem(page, kPrintModeNote, FALSE);
  ShowAndEnableDialogItem(page, kWatermarkInfoButton,
                          WatermarkToolPresent(context->params->hPrinter, context->driverName));
  if (HWND logo = GetDlgItem(page, kPageLinkItem)) {
    // A value of exactly 1 selects the new logo; every other answer keeps the standard one.
    UINT bitmap = GetCapabilityInt(context->params->hPrinter, context->driverName, u"NewLogo") == 1 ? kNewLogoBitmap
                                                                                                    : kLogoBitmap;
    SendMessageW(logo, BMPCTL_SETCHECK, 1, 0);
    SendMessageW(logo, BMPCTL_SETBITMAP, bitmap, 0);
  }
}

}  // namespace

StapleBits StapleBitsOfModel(WORD infoType) {
  // The order of the tests matters: an info type of 0x6 has both class bits and takes the
  // two-staple values.
  if (infoType & kInfoClassTwoStaples) return {0x1000000, 0x2000000};
  if (infoType & kInfoClassFinisher) return {0x100000, 0x200000};
  return {0x10000, 0x20000};
}

void StapleChoices(WORD infoType, DWORD choices[5]) {
  StapleBits bits = StapleBitsOfModel(infoType);
  // For info type 0x4 the entries are 0, 1, 0x1000001, 0x1000000 and 0x2000000. The bits differ by
  // class, so a choice is meaningful only together with the model it was made for.
  const DWORD values[5] = {0, 1, bits.a | 1, bits.a, bits.b};
  for (int i = 0; i < 5; ++i) choices[i] = values[i];
}

void ApplyStapleBinding(DWORD staple, WORD* bindingEdge, WORD* bindingEdgeNup, short* duplex) {
  // The mask joins the A bits of all three classes, and 0x2220000 below joins the B bits, so no
  // info type is needed. Choices 0 and 1 match neither and change nothing. For example, 0x100001
  // with edge 19 and DMDUP_HORIZONTAL gives 17 for both edges and DMDUP_VERTICAL. Simplex stays
  // simplex, and an edge outside 17 to 20 is kept.
  if (staple & 0x1110000) {
    if (*bindingEdge >= 18 && *bindingEdge <= 20) *bindingEdge = *bindingEdgeNup = 17;
    if (*duplex == DMDUP_HORIZONTAL) *duplex = DMDUP_VERTICAL;
  } else if (staple & 0x2220000) {
    if (*bindingEdge == 17 || *bindingEdge == 19 || *bindingEdge == 20) *bindingEdge = *bindingEdgeNup = 18;
    if (*duplex == DMDUP_VERTICAL) *duplex = DMDUP_HORIZONTAL;
  }
}

void SelectStapleEntry(HWND page, DWORD staple) {
  HWND combo = GetDlgItem(page, kStapleCombo);
  if (combo) SelectComboData(combo, static_cast<LPARAM>(staple));
}

void ShowCollateBox(HWND page, BOOL show) { ShowAndEnableDialogItem(page, kCollateBox, show); }

void ShowQualityRadios(HWND page, BOOL fourRadios) {
  for (int id : {212, 213, 214}) ShowAndEnableDialogItem(page, id, !fourRadios);
  for (int id : {215, 216, 217, 218}) ShowAndEnableDialogItem(page, id, fourRadios);
  for (int id : {236, 237}) ShowAndEnableDialogItem(page, id, FALSE);
}

void ShowTwoQualityRadios(HWND page) {
  for (int id : {212, 213, 214, 215, 216, 217, 218}) ShowAndEnableDialogItem(page, id, FALSE);
  for (int id : {236, 237}) ShowAndEnableDialogItem(page, id, TRUE);
}

// Rebuilds the list and returns the index that fits the stored bin, but leaves the selecting to
// the caller. The item data is the bin code: 0, 17 and 18 with a finisher, 0 and 1 without.
int FillOutputBinCombo(HWND page, const UiContext* context) {
  HWND combo = GetDlgItem(page, kOutputBinCombo);
  if (!combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  AddComboItem(combo, context, kFirstBinString, 0);
  if (context->deviceOptions.DeviceOption & kDeviceOptionFinisher) {
    AddComboItem(combo, context, kFirstBinString + 2, 17);
    AddComboItem(combo, context, kFirstBinString + 3, 18);
  } else {
    AddComboItem(combo, context, kFirstBinString + 1, 1);
  }
  const SHORT bin = PrivatePartOf(context)->sOutputBin;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == bin) return static_cast<int>(i);
  // A stored bin that the list does not offer, such as 17 after the finisher was removed, falls
  // back to the first entry. The stored value is not changed.
  return 0;
}

// Without both DEVMODE parts the page is left untouched. InitJobType must run before InitCopies:
// both set the state of the collate box, and the one-copy rule has to be applied last.
void InitJobOptionsPage(HWND page, UiContext* context) {
  if (!PrivatePartOf(context) || !PublicPartOf(context)) return;
  InitQuality(page, context);
  InitLumakrom(page, context);
  InitToner(page, context);
  InitPrintMode(page, context);
  InitJobType(page, context);
  InitCopies(page, context);
  InitOutput(page, context);
  InitScalingAndButtons(page, context);
}

int RunJobInfoWmkSetting(HWND page, HANDLE printer, LPCWSTR model) {
  using SettingProc = INT(WINAPI*)(HWND, LPCWSTR);
  WCHAR path[kPathLength] = {};
  if (!GetJobInfoWMKPath(printer, model, path)) return 0;
  // A missing file fails the load.
  HMODULE library = LoadLibraryW(path);
  if (!library) return 0;
  // Stays 0 unless the library's function runs, so a caller cannot tell a failure from a 0 that
  // the function itself returned.
  int result = 0;
  auto setting = reinterpret_cast<SettingProc>(GetProcAddress(library, "JobInfoWMK_SettingW"));
  LPBYTE info = setting ? AllocPrinterInfo(printer, 1) : nullptr;
  if (info) {
    const auto* level1 = reinterpret_cast<const PRINTER_INFO_1W*>(info);
    // The name lies in the buffer that info points to and the function lies in the library, so
    // both are released only after the call returns.
    if (level1->pName) result = setting(page, level1->pName);
    GlobalFree(info);
  }
  FreeLibrary(library);
  return result;
}
