/*
 * Runs the colour page of the property sheet, turning clicks, edits and scrolling into changes of
 * the sheet's DEVMODE. ColorPageDlgProc fetches the page's UiContext and hands commands to
 * OnColorPageCommand, which picks a handler by control id; messages not answered here go on to
 * HandlePageConvention. A handler writes the private part first, then updates dependent controls
 * and the sample, and reports the change last. Both default buttons end in AfterDefaults, which
 * sets the page up again from the restored values.
 */
#include "color_page.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "property_pages.h"
#include "restore_groups.h"
#include "setting_conflicts.h"

#include <model_cache.h>
#include <model_helpers.h>
#include <model_records.h>

#include <win/commctrl.h>
#include <win/devmode.h>
#include <win/strings.h>

namespace {

constexpr DialogItemTextTable kItemTexts[] = {
    {310, 5800},  {311, 5904},  {312, 5900},  {313, 5901},  {327, 7002},  {314, 5902},  {315, 5903},
    {316, 7000},  {1224, 7300}, {330, 6000},  {331, 6101},  {332, 6102},  {333, 6100},  {370, 8003},
    {371, 8007},  {372, 8004},  {373, 8005},  {340, 6300},  {341, 6400},  {342, 6401},  {343, 6402},
    {344, 6403},  {345, 6404},  {350, 6200},  {351, 6600},  {356, 6601},  {2593, 2500}, {2594, 2501},
    {2595, 2502}, {2597, 2503}, {2598, 2504}, {2599, 2505}, {2600, 2506}, {2629, 2510}, {2606, 7200},
    {2607, 7201}, {2611, 7202}, {380, 7001},  {21, 2208},   {20, 2207},   {50, 2209},   {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {
    {310, 5280},  {311, 5280},  {312, 5280},  {313, 5280},  {314, 5280},  {327, 5280},  {1224, 5264}, {340, 5284},
    {341, 5284},  {342, 5284},  {343, 5284},  {344, 5284},  {345, 5284},  {346, 5284},  {347, 5284},  {350, 5286},
    {351, 5286},  {352, 5286},  {353, 5286},  {354, 5286},  {355, 5286},  {2606, 5286}, {2607, 5286}, {2609, 5286},
    {2610, 5286}, {356, 5287},  {357, 5287},  {358, 5287},  {361, 5287},  {362, 5287},  {2611, 5288}, {2613, 5288},
    {2614, 5288}, {359, 5288},  {360, 5288},  {370, 5285},  {2698, 5285}, {2699, 5285}, {374, 5285},  {371, 5285},
    {372, 5285},  {373, 5285},  {320, 5281},  {380, 5282},  {60, 5010},   {70, 5075},   {20, 5027},   {2593, 5121},
    {2594, 5121}, {2595, 5121}, {2597, 5122}, {2598, 5122}, {2599, 5122}, {2600, 5122}, {2629, 5125}, {0, 0}};

constexpr int kDefaultButton = 20;
constexpr int kDefaultForAllButton = 21;
constexpr int kHelpButton = 50;

// The last good texts of the four adjustment edits.
WCHAR gEditLastGood[4][kNumericTextLength + 1];

// Null for other ids, which is how OnColorPageCommand tells the four adjustment edits from the
// rest of the controls.
LPWSTR EditLastGood(int editId) {
  switch (editId) {
    case kGreyBrightnessEdit:
      return gEditLastGood[0];
    case kGreyContrastEdit:
      return gEditLastGood[1];
    case kColorBrightnessEdit:
      return gEditLastGood[2];
    case kColorSaturationEdit:
      return gEditLastGood[3];
  }
  return nullptr;
}

void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Sets the colour mode in the private part and keeps the public dmColor in step with it.
// wColorMode is 0 for both monochrome and matched colour, so wColorPrinting is what tells these
// two apart.
void OnColorMode(HWND page, UiContext* context, int id) {
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  if (id == kColorModeMonochrome) {
    // Monochrome records its change request and clears the conflict bits directly; no conflict
    // dialog is opened here, unlike for colour density.
    context->conflictRequest = ConflictRequest(kChangeColor, 0);
    context->conflictBits = 0;
    part->wColorPrinting = 0;
    part->wColorMode = 0;
    dm->dmColor = DMCOLOR_MONOCHROME;
  } else {
    part->wColorPrinting = 1;
    dm->dmColor = DMCOLOR_COLOR;
    switch (id) {
      case kColorModeVivid:
        part->wColorMode = 1;
        break;
      case kColorModePhoto:
        part->wColorMode = 2;
        break;
      // Matched and automatic set wReservedFlag608 and wColorManagement to opposite values (0 and
      // 1 against 1 and 0). Vivid and photo leave both as they were.
      case kColorModeMatched:
        part->wColorMode = 0;
        part->wReservedFlag608 = 0;
        part->wColorManagement = 1;
        break;
      // Automatic lands here, being the one remaining id that OnColorPageCommand passes in.
      default:
        part->wColorMode = 3;
        part->wReservedFlag608 = 1;
        part->wColorManagement = 0;
    }
  }
  // Has to follow the switch, so that the copy takes the new mode and not the previous one.
  part->wColorModeCopy = part->wColorMode;
  ShowColorModeGroups(page, context);
  SyncDetailFlagWords(part);
  NotifySettingChanged(page, context);
}

void OnColorDensity(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // The click flips the stored value, not the box's state: any nonzero density asks for 0, and 0
  // asks for 1.
  const WORD wanted = part->wColorDensity ? 0 : 1;
  context->conflictRequest = ConflictRequest(kChangeColorDensity, wanted);
  // The new density is stored only if the conflict dialog answers kStoreChange; any other answer
  // leaves the part unchanged.
  if (ShowConflictDialogWithFlag(page, context, wanted, part->wLumakrom) == kStoreChange) {
    part->wColorDensity = wanted;
    NotifySettingChanged(page, context);
  }
  // Sets the box from the stored value, so after a refused change it shows the old state again.
  Check(page, kColorDensityBox, part->wColorDensity == 1);
  ShowSample(page, context, DensitySampleBrightness(context), 0, kSampleColor);
}

void OnColorAdjust(HWND page, UiContext* context, WORD value) {
  PrivateDevmode* part = PrivatePartOf(context);
  const bool changed = part->wColorAdjust != value;
  part->wColorAdjust = value;
  // The combos are set before the test for a change, so a click on the option already chosen still
  // leaves them correctly enabled: matching for value 1, user settings for value 3. A combo the
  // page doesn't have is skipped.
  if (HWND combo = GetDlgItem(page, kColorMatchingCombo)) EnableWindow(combo, value == 1);
  if (HWND combo = GetDlgItem(page, kUserColorCombo)) EnableWindow(combo, value == 3);
  if (!changed) return;
  ShowSample(page, context, part->sColorBrightness, part->sColorSaturation, kSampleColor);
  NotifySettingChanged(page, context);
}

void OnMatchingChoice(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  LRESULT index = SendDlgItemMessageW(page, kColorMatchingCombo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected; the stored choice then stays.
  if (index < 0) return;
  // The stored choice is the item's data, not its position, so the list's order does not affect
  // what is saved.
  WORD choice = static_cast<WORD>(SendDlgItemMessageW(page, kColorMatchingCombo, CB_GETITEMDATA, index, 0));
  if (choice == part->wColorMatchingChoice) return;
  part->wColorMatchingChoice = choice;
  NotifyPageChanged(page);
}

// Repeats the state of the dithering controls on the boxes 2624 to 2628. It reads the controls
// rather than the private part, so they must already show the new choice.
void ShowDitheringCopy(HWND page) {
  Check(page, 2624, IsDlgButtonChecked(page, kDitherFine) == BST_CHECKED);
  Check(page, 2625, IsDlgButtonChecked(page, kDitherSmooth) == BST_CHECKED);
  const int density = CheckedDensityRadio(page);
  Check(page, 2626, density == kDitherStandard);
  Check(page, 2627, density == kDitherLight);
  Check(page, 2628, density == kDitherDark);
}

// wMonoDithering packs two independent choices: the low byte holds fine (1) or smooth (3), the
// high byte light (0xFE), standard (0xFF) or dark (0xFD). A click replaces one byte and keeps the
// other: smooth with standard is 0xFF03, and clicking light makes it 0xFE03.
void OnDithering(HWND page, UiContext* context, int id) {
  PrivateDevmode* part = PrivatePartOf(context);
  WORD low = part->wMonoDithering & 0xFF;
  WORD high = part->wMonoDithering >> 8;
  // The comparison uses the high byte as EffectiveDitherHighByte sees it, both before and after
  // the click.
  const WORD before = static_cast<WORD>(low | EffectiveDitherHighByte(context, high) << 8);
  switch (id) {
    case kDitherFine:
      low = 1;
      break;
    case kDitherSmooth:
      low = 3;
      break;
    case kDitherLight:
      high = 0xFE;
      break;
    case kDitherStandard:
      high = 0xFF;
      break;
    default:
      high = 0xFD;
  }
  part->wMonoDithering = static_cast<WORD>(low | high << 8);
  // The word is already stored here; a click that changes the stored byte but not the effective
  // one skips the redrawing and the notification.
  if (static_cast<WORD>(low | EffectiveDitherHighByte(context, high) << 8) == before) return;
  ShowDitheringCopy(page);
  UpdateColorSample(page, context);
  NotifySettingChanged(page, context);
}

void OnHalftone(HWND page, UiContext* context, int id) {
  PrivateDevmode* part = PrivatePartOf(context);
  // The ids 331, 332 and 333 become the values 0, 1 and 2, so the three must stay consecutive and
  // in this order.
  const WORD value = static_cast<WORD>(id - 331);
  const bool changed = part->wHalftone != value;
  // Cleared on every halftone click, even when the halftone value itself stays the same.
  part->wBlackFinish = 0;
  part->wHalftone = value;
  SyncDetailFlagWords(part);
  if (changed) NotifySettingChanged(page, context);
}

void OnBlackFinish(HWND page, UiContext* context, int id) {
  PrivateDevmode* part = PrivatePartOf(context);
  // One bit per choice: 371 gives 1, 372 gives 2 and 373 gives 4.
  const WORD bits = id == 371 ? 1 : id == 372 ? 2 : 4;
  const bool changed = (part->wColorFlags & 0xF) != bits;
  // Replaces the low four bits and keeps the others: 0x0032 with button 373 becomes 0x0034.
  part->wColorFlags = static_cast<WORD>((part->wColorFlags & ~0xF) | bits);
  SyncDetailFlagWords(part);
  ShowPagePicture(page, context, 374, id == 373 ? 293 : 292);
  if (changed) NotifySettingChanged(page, context);
}

void OnNoGreyscale(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  // Flips bit 1 and leaves the other grey flags alone; the box is then set from the stored bit, so
  // the two cannot drift apart.
  part->wGreyFlags ^= 0x2;
  Check(page, kNoGreyscaleBox, (part->wGreyFlags & 0x2) != 0);
  NotifySettingChanged(page, context);
}

// The common end of both default buttons. It must run after the restore, since it works from the
// restored private part.
void AfterDefaults(HWND page, UiContext* context) {
  // The restore sets the colour mode alone; its copy follows it here.
  PrivatePartOf(context)->wColorModeCopy = PrivatePartOf(context)->wColorMode;
  ForgetLastGreyAdjustments();
  InitColorPage(page, context);
  // An index of 0 or below skips the selection of a saved setting.
  if (PrivatePartOf(context)->sSavedSettingIndex > 0) SelectCurrentDriverSetting(page, context);
  NotifyPageChanged(page);
}

void OnDefault(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  WCHAR model[32] = {};
  // Copies at most 31 characters and a terminator, so the name used for the lookup is terminated
  // whatever the stored one looks like.
  lstrcpynW(model, part->szModelName, 32);
  const ModelDefaults* defaults = FindModelDefaults(model);
  // A model without a defaults entry is checked with density 0.
  const WORD density = defaults ? defaults->UDColorDensity : 0;
  context->conflictRequest = ConflictRequest(kChangeColorDensity, density);
  // The question comes before the restore: unless the answer is kStoreChange, the page's settings
  // stay as they were.
  if (ShowConflictDialogWithFlag(page, context, density, part->wLumakrom) != kStoreChange) return;
  RestoreColorDefaults(context, FALSE);
  AfterDefaults(page, context);
}

void RefreshColorPage(HWND page, UiContext* context) {
  InitColorMatchingChoice(page, context);
  InitColorPage(page, context);
  InitTabLink(page, context->params->hPrinter, context->driverName);
}

constexpr PageConvention kColorPageConvention{kColorPageHelp, true, RefreshColorPage, kItemTexts};

void ShowHelp(HWND page, HWND control) {
  if (UiContext* context = PageContext(page)) ShowContextHelp(control, context->helpFile, kHelp);
}

}  // namespace

BOOL OnColorPageCommand(HWND page, UiContext* context, int id, UINT notification) {
  // The handlers below use both DEVMODE parts without checking them, so a command is turned away
  // here if either is absent.
  if (!PrivatePartOf(context) || !PublicPartOf(context)) return FALSE;
  if (LPWSTR lastGood = EditLastGood(id)) {
    // HandleNumericEdit gets every notification of the edit, with the allowed range and the last
    // good text; OnAdjustEdit follows only when the text has changed.
    HandleNumericEdit(page, notification, id, 0, kAdjustMinimum, kAdjustMaximum, lastGood, TRUE);
    if (notification == EN_CHANGE) OnAdjustEdit(page, context, id);
    return TRUE;
  }
  if (id == kUserColorCombo || id == kColorMatchingCombo) {
    if (notification != CBN_SELCHANGE) return FALSE;
    if (id == kUserColorCombo)
      OnUserColorSettingChange(page, context);
    else
      OnMatchingChoice(page, context);
    return TRUE;
  }
  // From here on only button clicks count. Edits and combos have to be handled above, because
  // their notifications would be turned away at this point.
  if (notification != BN_CLICKED) return FALSE;
  switch (id) {
    case kColorModeAutomatic:
    case kColorModeMatched:
    case kColorModeMonochrome:
    case kColorModeVivid:
    case kColorModePhoto:
      OnColorMode(page, context, id);
      return TRUE;
    case kColorDensityBox:
      OnColorDensity(page, context);
      return TRUE;
    case kColorAdjustNone:
    case kColorAdjustMatching:
    case kColorAdjustScreen:
    case kColorAdjustUser:
      // The value is the id's distance from kColorAdjustNone, except for the user choice, which is
      // set to 3 outright, the value for which OnColorAdjust enables kUserColorCombo.
      OnColorAdjust(page, context, static_cast<WORD>(id == kColorAdjustUser ? 3 : id - kColorAdjustNone));
      return TRUE;
    case kDitherFine:
    case kDitherSmooth:
    case kDitherLight:
    case kDitherStandard:
    case kDitherDark:
      OnDithering(page, context, id);
      return TRUE;
    case 331:
    case 332:
    case 333:
      OnHalftone(page, context, id);
      return TRUE;
    case 371:
    case 372:
    case 373:
      OnBlackFinish(page, context, id);
      return TRUE;
    case kNoGreyscaleBox:
      OnNoGreyscale(page, context);
      return TRUE;
    case kDefaultButton:
      OnDefault(page, context);
      return TRUE;
    case kDefaultForAllButton:
      // Goes straight to the restore, without the density question that OnDefault asks first.
      RestoreAllDefaults(context);
      AfterDefaults(page, context);
      return TRUE;
    case kHelpButton:
      ShowHelpTopic(page, context->helpFile, kColorPageHelp);
      return TRUE;
    case kPageLinkItem:
      OpenTabLink(page, context->params->hPrinter, context->driverName);
      return TRUE;
    case kTabLinkItem:
      // A disabled or absent link item opens nothing, but the command still counts as handled.
      if (IsWindowEnabled(GetDlgItem(page, kTabLinkItem)))
        OpenTabLink(page, context->params->hPrinter, context->driverName);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ColorPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      HandlePageConvention(page, message, wParam, lParam, kColorPageConvention);
      // FALSE tells the dialog manager not to set the keyboard focus itself; the convention
      // handler's own result is not used.
      return FALSE;
    case WM_COMMAND: {
      UiContext* context = PageContext(page);
      if (context && OnColorPageCommand(page, context, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
    }
    case WM_HSCROLL: {
      UiContext* context = PageContext(page);
      // Scrolling does not pass through OnColorPageCommand, so the private part is checked here
      // separately.
      if (context && PrivatePartOf(context) && OnAdjustScroll(page, context, wParam, reinterpret_cast<HWND>(lParam)))
        return TRUE;
      break;
    }
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowHelp(page, static_cast<HWND>(info->hItemHandle));
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      HWND control = reinterpret_cast<HWND>(wParam);
      // A right click on the link item is swallowed: no help opens, yet the message counts as
      // handled.
      if (control != GetDlgItem(page, kPageLinkItem)) ShowHelp(page, control);
      return TRUE;
    }
    case WM_SETCURSOR:
    case WM_CTLCOLORSTATIC:
      // The answer is returned as it is, because for WM_CTLCOLORSTATIC a dialog procedure's return
      // value is the brush itself.
      if (INT_PTR answer; AnswerTabLinkMessage(page, message, wParam, lParam, &answer)) return answer;
      break;
    case WM_DESTROY:
      // A sheet closed without the page losing the front would otherwise
      // keep the link font for good.
      DeleteLinkFont();
      break;
    case WM_NCPAINT:
    case WM_QUERYNEWPALETTE:
      // The sample gets the palette message on frame painting too. Returning FALSE leaves the
      // page's default processing in place.
      if (HWND sample = GetDlgItem(page, kColorSample)) SendMessageW(sample, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
  }
  return HandlePageConvention(page, message, wParam, lParam, kColorPageConvention);
}
