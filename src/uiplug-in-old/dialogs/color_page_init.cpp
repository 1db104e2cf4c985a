// Filling the colour page from the DEVMODEs: the user colour settings of
// the CCM information file, every control, and the groups each colour mode
// shows.
#include "bitmap_control.h"
#include "color_page.h"
#include "color_tables.h"
#include "dialog_helpers.h"
#include "driver_data.h"
#include "module_paths.h"
#include "saved_settings.h"
#include "setting_conflicts.h"

#include <model_records.h>
#include <model_resolution.h>

#include <win/profile.h>
#include <win/strings.h>
#include <win/user.h>

#include <cstring>
#include <iterator>

namespace {

// Process-wide, as the page has always kept them: what the last
// InitColorMatchingChoice found in the CCM information file.
int gColorSettingCount = 0;
// The user-setting combo lists the readable colour settings first and the gamma settings after
// them, so an entry below gColorSettingCount is a colour setting and the rest are gamma settings.
int gGammaSettingCount = 0;
// Ids by position among the entries that could be read, not by their index in the file;
// AddUserSettings closes the gaps.
LONG gColorSettingIds[kMostUserColorSettings];
LONG gGammaSettingIds[kMostUserColorSettings];
// Set by InitColorMatchingChoice and read by ShowAdjustGroup. While it is FALSE, showing the
// adjustment group hides the user choice and resets a stored wColorAdjust of 3 to 0.
BOOL gHaveUserSettings = FALSE;

constexpr int kMatchingChoiceCount = 5;
constexpr UINT kFirstMatchingString = 6500;
// Values of wColorAdjust: 0 is no adjustment, 1 the built-in matching, 2 the screen and 3 the
// user's setting, as InitChoiceRadios maps them to the radios.
constexpr WORD kAdjustFromIni = 3;
constexpr WORD kAdjustFromFile = 1;
constexpr WORD kHighByteFine300 = 0xFE;
constexpr WORD kHighByteAbove300 = 0xFD;
// Both ends are included, and every id between them is touched, so a control given a new id inside
// a range is switched along with its group.
void ShowRange(HWND page, int first, int last, BOOL on) {
  for (int id = first; id <= last; ++id) ShowAndEnableDialogItem(page, id, on);
}
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

void ShowGreyGroup(HWND page, BOOL on) {
  ShowRange(page, 2606, 2614, on);
  ShowAndEnableDialogItem(page, 359, on);
  ShowAndEnableDialogItem(page, 360, on);
  ShowAndEnableDialogItem(page, 2621, on);
  ShowRange(page, 2624, 2628, on);
  // Stays hidden whether the group is shown or not.
  ShowAndEnableDialogItem(page, 380, FALSE);
}
void ShowHalftoneGroup(HWND page, BOOL on) { ShowRange(page, 330, 333, on); }
// These two pictures serve the monochrome sliders as well as the matched ones. They are switched
// apart from both groups, since whichever group is off would otherwise hide them from the one that
// is on.
void ShowSlidersPictures(HWND page, BOOL on) {
  ShowAndEnableDialogItem(page, 354, on);
  ShowAndEnableDialogItem(page, 355, on);
}

// At most one of the two combos is enabled; with no adjustment (0) or the screen choice (2) both
// are disabled.
void EnableMatchingCombos(HWND page, const PrivateDevmode& part) {
  EnableDialogItem(page, kColorMatchingCombo, part.wColorAdjust == kAdjustFromFile);
  EnableDialogItem(page, kUserColorCombo, part.wColorAdjust == kAdjustFromIni);
}

// Without any user setting there is nothing to choose from the file: a
// choice of it falls back to no adjustment.
void HideUserSettings(HWND page, PrivateDevmode* part) {
  ShowAndEnableDialogItem(page, kColorAdjustUser, FALSE);
  ShowAndEnableDialogItem(page, kUserColorCombo, FALSE);
  // Either the checked radio or the stored value is enough to trigger the fallback, so the page
  // and the DEVMODE agree afterwards.
  if (IsDlgButtonChecked(page, kColorAdjustUser) == BST_CHECKED || part->wColorAdjust == kAdjustFromIni) {
    Check(page, kColorAdjustUser, false);
    Check(page, kColorAdjustNone, true);
    part->wColorAdjust = 0;
  }
}

// Shows or hides everything that belongs to the matched colour mode. Hiding leaves the stored
// adjustment alone; showing may change it, when it names a user setting and there are none.
void ShowAdjustGroup(HWND page, PrivateDevmode* part, BOOL on) {
  ShowRange(page, 340, 347, on);
  // A choice the page does not offer: its radio stays out of sight.
  ShowAndEnableDialogItem(page, 343, FALSE);
  ShowRange(page, 350, 353, on);
  ShowRange(page, 356, 358, on);
  ShowAndEnableDialogItem(page, 361, on);
  ShowAndEnableDialogItem(page, 362, on);
  ShowAndEnableDialogItem(page, 2615, on);
  ShowAndEnableDialogItem(page, 2618, on);
  ShowRange(page, 370, 374, on);
  if (!on) return;
  // Has to follow the range 340 to 347 above, which covers both combos and would undo this choice.
  EnableMatchingCombos(page, *part);
  // Also after the range, which has just brought the user radio and its combo back into view.
  if (!gHaveUserSettings) HideUserSettings(page, part);
}

// The saved-settings selection shown, its name copied into the part.
void InitSavedSettingsChoice(HWND page, UiContext* context, PrivateDevmode* part) {
  FillDriverSettingList(page, context);
  HWND combo = GetDlgItem(page, kSavedSettingsCombo);
  if (!combo) return;
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(part->sSavedSettingIndex), 0);
  // An index the list does not have gives CB_ERR, which is negative, and the stored name is then
  // kept. The length is checked first because CB_GETLBTEXT takes no buffer size and would write
  // past the end of a longer text.
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(part->sSavedSettingIndex), 0);
  WCHAR text[kComboItemLength + 1] = {};
  if (n < 0 || n > kComboItemLength) return;
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(part->sSavedSettingIndex), reinterpret_cast<LPARAM>(text));
  // The whole field is cleared so that nothing of a longer earlier name remains behind the new
  // one; the copy below cuts a name that does not fit and still ends it with a null.
  std::memset(part->szSavedSettingName, 0, sizeof part->szSavedSettingName);
  lstrcpynW(part->szSavedSettingName, text, static_cast<int>(std::size(part->szSavedSettingName)));
}

// Splits the dithering word: a low byte of 3 checks the smooth radio and any other value the fine
// one, while the high byte picks the density. 0xFD03 gives smooth and dark. A high byte other than
// 0xFD, 0xFE or 0xFF goes by resolution, so 0x0000 at 600 dpi gives fine and dark.
void InitDitheringRadios(HWND page, const UiContext* context, const PrivateDevmode& part) {
  const WORD low = part.wMonoDithering & 0xFF;
  const WORD high = part.wMonoDithering >> 8;
  Check(page, kDitherFine, low != 3);
  Check(page, kDitherSmooth, low == 3);
  int density = kDitherLight;
  if (high == 0xFD)
    density = kDitherDark;
  else if (high == 0xFE)
    density = kDitherLight;
  else if (high == 0xFF)
    density = kDitherStandard;
  else
    density = GetResolutionDpi(&context->model, part.sResolution) > 300 ? kDitherDark : kDitherLight;
  for (int id : {kDitherLight, kDitherStandard, kDitherDark}) Check(page, id, id == density);
  // The same word shown a second time, for reading only.
  Check(page, 2624, low != 3);
  // These five must follow the same rules as the radios above, or the page would contradict
  // itself.
  Check(page, 2625, low == 3);
  Check(page, 2626, density == kDitherStandard);
  Check(page, 2627, density == kDitherLight);
  Check(page, 2628, density == kDitherDark);
}

// Works in two passes: first all four stored values are put in range and remembered, then the
// controls are filled. Each row ties a slider to its edit, its DEVMODE field and the two pictures
// beside it.
void InitSliders(HWND page, const UiContext* context, PrivateDevmode* part) {
  const struct {
    int slider, edit;
    SHORT PrivateDevmode::*field;
    int pictures[2];
    UINT bitmaps[2];
  } rows[] = {
      {kGreyBrightnessSlider, kGreyBrightnessEdit, &PrivateDevmode::sGreyBrightness, {354, 355}, {15, 16}},
      {kGreyContrastSlider, kGreyContrastEdit, &PrivateDevmode::sGreyContrast, {359, 360}, {17, 18}},
      {kColorBrightnessSlider, kColorBrightnessEdit, &PrivateDevmode::sColorBrightness, {2616, 2617}, {15, 16}},
      {kColorSaturationSlider, kColorSaturationEdit, &PrivateDevmode::sColorSaturation, {361, 362}, {24, 25}},
  };
  for (const auto& row : rows) {
    SHORT& value = part->*row.field;
    // A value out of range is replaced by 0 in the DEVMODE itself, not held to the nearest limit
    // as OnAdjustSlider does: a stored 60 becomes 0 here, while a typed 60 becomes 50.
    if (value < kAdjustMinimum || value > kAdjustMaximum) value = 0;
  }
  // Before the edits are written: their EN_CHANGE must find the stored
  // values as the last ones, or filling the page would count as a change.
  RememberAdjustments(*part);
  for (const auto& row : rows) {
    const SHORT value = part->*row.field;
    InitAdjustSlider(page, row.slider, value);
    // Four characters are enough for -50; a larger number that still fits, such as 999, is held to
    // the range when OnAdjustSlider gets it.
    SendDlgItemMessageW(page, row.edit, EM_LIMITTEXT, 4, 0);
    // The cast keeps the bits of a negative value, and TRUE makes the call read them as signed, so
    // -5 appears as -5.
    SetDlgItemInt(page, row.edit, static_cast<UINT>(value), TRUE);
    for (int i = 0; i < 2; ++i) {
      SendDlgItemMessageW(page, row.pictures[i], BMPCTL_SETCHECK, 1, 0);
      ShowPagePicture(page, context, row.pictures[i], row.bitmaps[i]);
    }
  }
}

void InitChoiceRadios(HWND page, UiContext* context, const PrivateDevmode& part) {
  int matching = FillComboFromStrings(page, context, kColorMatchingCombo, kMatchingChoiceCount, kFirstMatchingString,
                                      part.wColorMatchingChoice);
  SendDlgItemMessageW(page, kColorMatchingCombo, CB_SETCURSEL, static_cast<WPARAM>(matching), 0);
  // Radios 331 to 333 stand for wHalftone 0 to 2; with any other value none of them is checked.
  for (int id : {331, 332, 333}) Check(page, id, part.wHalftone == id - 331);
  const int adjust = part.wColorAdjust == 1   ? kColorAdjustMatching
                     : part.wColorAdjust == 2 ? kColorAdjustScreen
                     : part.wColorAdjust == 3 ? kColorAdjustUser
                                              : kColorAdjustNone;
  // The loop passes 343 too, the radio that is never offered; no stored value maps to it, so it
  // ends up unchecked.
  for (int id = kColorAdjustNone; id <= kColorAdjustUser; ++id) Check(page, id, id == adjust);
  // Only the low four bits of the flags hold the finish: 2 checks 372, 4 checks 373 and any other
  // value 371. A flag word of 0x14 therefore counts as 4.
  const WORD finish = part.wColorFlags & 0xF;
  const int finishRadio = finish == 2 ? 372 : finish == 4 ? 373 : 371;
  for (int id : {371, 372, 373}) Check(page, id, id == finishRadio);
  SendDlgItemMessageW(page, 374, BMPCTL_SETCHECK, 1, 0);
  ShowPagePicture(page, context, 374, finishRadio == 373 ? 293 : 292);
}

// wColorPrinting is tested first, so in monochrome the stored wColorMode is ignored but not lost.
// A mode other than 0, 1 or 2 counts as automatic.
int ColorModeRadio(const PrivateDevmode& part) {
  if (!part.wColorPrinting) return kColorModeMonochrome;
  switch (part.wColorMode) {
    case 0:
      return kColorModeMatched;
    case 1:
      return kColorModeVivid;
    case 2:
      return kColorModePhoto;
  }
  return kColorModeAutomatic;
}

// The entry of the user setting list for the stored choice; -1 when the
// file no longer lists it.
int StoredUserSettingEntry(const PrivateDevmode& part) {
  // Turns the stored kind and id into a combo position, which holds as long as the combo keeps its
  // items in the order they were added. With three colour settings, the second gamma setting is
  // entry 3 + 1 = 4.
  if (part.wUserColorKind == 1) {
    for (int i = 0; i < gGammaSettingCount; ++i)
      if (gGammaSettingIds[i] == part.wUserColorId) return gColorSettingCount + i;
  } else {
    for (int i = 0; i < gColorSettingCount; ++i)
      if (gColorSettingIds[i] == part.wUserColorId) return i;
  }
  return -1;
}

// Adds the settings of one section; returns how many could be read.
int AddUserSettings(HWND combo, const UiContext* context, int count, LONG* ids, int firstItem,
                    BOOL (*entry)(HANDLE, LPCWSTR, int, LPWSTR, LONG*, int)) {
  // The reader is handed the whole array and puts the id of entry i at index i, so this buffer
  // follows the file's numbering while `ids` follows the combo's.
  LONG read[kMostUserColorSettings] = {};
  int kept = 0;
  for (int i = 0; i < count && i < kMostUserColorSettings; ++i) {
    WCHAR name[kColorSettingNameLength] = {};
    // An entry that cannot be read leaves no gap: if the second of three fails, entries 0 and 2 of
    // the file become ids[0] and ids[1].
    if (!entry(context->params->hPrinter, context->driverName, i, name, read, kMostUserColorSettings)) continue;
    ids[kept] = read[i];
    LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), firstItem + kept);
    ++kept;
  }
  return kept;
}

// Reached only after the list has been filled and an entry selected; with no usable setting the
// caller returns before it.
void WriteCcmUpdated(const UiContext* context) {
  WCHAR file[kPathLength];
  if (GetCCMInfoFilePath(context->params->hPrinter, context->driverName, file))
    WritePrivateProfileStringW(u"Config", u"Update", u"0", file);
}

}  // namespace

// Reads both lists, then finds the stored choice among them. It should run before
// ShowColorModeGroups, which relies on the counts and the flag set here.
void InitColorMatchingChoice(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return;
  HANDLE printer = context->params->hPrinter;
  int colors = GetColorSettingCount(printer, context->driverName);
  int gammas = GetGammaSettingCount(printer, context->driverName);
  HWND combo = GetDlgItem(page, kUserColorCombo);
  // Cleared before the test below, so that a file without settings does not leave the counts of an
  // earlier run in force.
  gColorSettingCount = gGammaSettingCount = 0;
  if (combo && (colors > 0 || gammas > 0)) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Colour settings have to be added first: the number kept here is the first item number of the
    // gamma settings.
    gColorSettingCount = AddUserSettings(combo, context, colors, gColorSettingIds, 0, GetColorSettingEntry);
    gGammaSettingCount =
        AddUserSettings(combo, context, gammas, gGammaSettingIds, gColorSettingCount, GetGammaSettingEntry);
  }
  // Judged by the entries actually read, not by the counts the file reports. It is also FALSE when
  // the page has no combo, so the code below can use `combo` unchecked.
  gHaveUserSettings = gColorSettingCount + gGammaSettingCount > 0;
  if (!gHaveUserSettings) {
    HideUserSettings(page, part);
    return;
  }
  int entry = StoredUserSettingEntry(*part);
  if (entry < 0) {
    // The file no longer has the stored setting: the first one it has is
    // taken, and the page goes back to no adjustment until the user picks.
    part->wUserColorKind = gColorSettingCount ? 0 : 1;
    // Colour settings come first in the combo, so the setting taken is entry 0 whichever kind it
    // is.
    part->wUserColorId = static_cast<WORD>(gColorSettingCount ? gColorSettingIds[0] : gGammaSettingIds[0]);
    entry = 0;
    // Done here rather than through HideUserSettings because the user radio has to stay on the
    // page; just its combo is disabled until the choice is made again.
    Check(page, kColorAdjustUser, false);
    Check(page, kColorAdjustNone, true);
    part->wColorAdjust = 0;
    EnableDialogItem(page, kUserColorCombo, FALSE);
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  WriteCcmUpdated(context);
}

void OnUserColorSettingChange(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  LRESULT index = SendDlgItemMessageW(page, kUserColorCombo, CB_GETCURSEL, 0, 0);
  if (!part || index < 0) return;
  WORD kind = 0;
  LONG id = 0;
  // Undoes the numbering of StoredUserSettingEntry: with three colour settings, index 4 is gamma
  // setting 1, kind 1.
  if (index >= gColorSettingCount) {
    if (index - gColorSettingCount >= gGammaSettingCount) return;
    kind = 1;
    id = gGammaSettingIds[index - gColorSettingCount];
  } else {
    id = gColorSettingIds[index];
  }
  // Picking the entry already stored does not mark the page as changed. The id is compared as a
  // WORD because that is the width it is stored in.
  if (part->wUserColorKind == kind && part->wUserColorId == static_cast<WORD>(id)) return;
  part->wUserColorKind = kind;
  part->wUserColorId = static_cast<WORD>(id);
  NotifyPageChanged(page);
}

// The monochrome and matched modes each have a group of their own, and the other modes show
// neither. Besides the visibility this settles the mode radios, the density box and the sample, so
// it can be called again whenever the stored mode changes.
void ShowColorModeGroups(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return;
  const bool density = (context->model.dwCapabilityFlags & kCapOfficeDocument) != 0;
  const int mode = ColorModeRadio(*part);
  for (int id : {kColorModeAutomatic, kColorModeMatched, kColorModeMonochrome, kColorModeVivid, kColorModePhoto})
    Check(page, id, id == mode);
  ShowGreyGroup(page, mode == kColorModeMonochrome);
  ShowAdjustGroup(page, part, mode == kColorModeMatched);
  ShowHalftoneGroup(page, mode == kColorModeMatched);
  ShowSlidersPictures(page, mode == kColorModeMonochrome || mode == kColorModeMatched);
  // The density switch is usable in automatic mode alone, and there only on models with the
  // capability.
  EnableDialogItem(page, kColorDensityBox, mode == kColorModeAutomatic && density);
  switch (mode) {
    case kColorModeMonochrome:
      ShowSample(page, context, part->sGreyBrightness, part->sGreyContrast, kSampleMonochrome);
      break;
    case kColorModeVivid:
      ShowSample(page, context, 0, 0, kSampleVivid);
      break;
    case kColorModePhoto:
      ShowSample(page, context, 0, 0, kSampleColor);
      break;
    case kColorModeMatched:
      // In colour the second value sent to the sample is the saturation, where monochrome sends
      // the contrast.
      ShowSample(page, context, part->sColorBrightness, part->sColorSaturation, kSampleColor);
      break;
    default:
      ShowSample(page, context, DensitySampleBrightness(context), 0, kSampleColor);
  }
  if (context->model.dwCapabilityFlags & kCapMonochrome) {
    for (int id : {kColorModeAutomatic, kColorModeMatched, kColorModeVivid}) EnableDialogItem(page, id, FALSE);
  }
}

// The order matters. The dithering radios come before the sliders, because filling an edit can
// lead to UpdateColorSample, which reads those radios. The sliders come before
// ShowColorModeGroups, which sends the stored adjustments to the sample and needs them in range.
// InitColorMatchingChoice is not called from here.
void InitColorPage(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return;
  InitSavedSettingsChoice(page, context, part);
  InitDitheringRadios(page, context, *part);
  Check(page, kNoGreyscaleBox, (part->wGreyFlags & 0x2) != 0);
  InitSliders(page, context, part);
  InitChoiceRadios(page, context, *part);
  if (HWND sample = GetDlgItem(page, kColorSample)) SendMessageW(sample, BMPCTL_SETCHECK, 1, 0);
  const bool density = (context->model.dwCapabilityFlags & kCapOfficeDocument) != 0;
  // Without the capability the box is hidden altogether; ShowColorModeGroups only enables or
  // disables it.
  if (HWND box = GetDlgItem(page, kColorDensityBox)) ShowWindow(box, density ? SW_SHOW : SW_HIDE);
  Check(page, kColorDensityBox, part->wColorDensity == 1);
  ShowColorModeGroups(page, context);
  // Either of the two low bits is enough to check the box.
  Check(page, 1224, (part->wOverprint & 0x3) != 0);
}

// With 0 the result is 0xFE up to and including 300 dpi and 0xFD above, the same limit
// InitDitheringRadios uses for its radios; change both together. A `high` of 0 needs a context
// with a private part, since its resolution is read.
WORD EffectiveDitherHighByte(const UiContext* context, WORD high) {
  if (high != 0) return high;
  return GetResolutionDpi(&context->model, PrivatePartOf(context)->sResolution) > 300 ? kHighByteAbove300
                                                                                      : kHighByteFine300;
}
