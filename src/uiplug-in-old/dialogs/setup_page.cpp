/*
 * Runs the setup page of the property sheet: it fills the controls from the public and private
 * parts of the DEVMODE in the UiContext and passes the user's commands on. A refresh goes through
 * InitSetupPage, which settles the saved setting first, since loading one can change what the
 * controls show, then fills the combos and pictures, and ends with the preview and summaries.
 * Combo items carry their setting value as item data, so selection doesn't depend on position.
 * Messages without special handling here go to the shared page convention, which is given the
 * refresh function and the item texts.
 */
#include "setup_page.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "driver_data.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "module_state.h"
#include "preview_feeders.h"
#include "private_devmode.h"
#include "property_pages.h"
#include "saved_settings.h"
#include "setting_conflicts.h"
#include "setup_page_combos.h"

#include <win/devmode.h>
#include <win/strings.h>
#include <win/sync.h>

#include <cstring>

namespace {

// Bases for consecutive ids: the layout or duplex index is added to them.
constexpr UINT kLayoutStrings = 4600;
constexpr UINT kTwoSidedStrings = 4700;
constexpr UINT kTwoSidedBitmaps = 120;
constexpr UINT kLogoBitmap = 330;
constexpr UINT kNewLogoBitmap = 331;
constexpr WORD kDuplexUnit = 0x08;
// Each mask covers one choice in its three possible positions, at bits 16, 20 and 24 here and one
// bit higher in the next mask. They take a binding edge out of the two-sided combo.
constexpr DWORD kStapleNoShortEdge = 0x1110000;
constexpr DWORD kStapleNoLongEdge = 0x2220000;
constexpr WORD kManualFeedBit = 0x100;
constexpr WORD kOpenTrayPicture = 0x8;

// Pairs of dialog item id and string id, closed by the end marker.
constexpr DialogItemTextTable kItemTexts[] = {{110, 2300}, {111, 2319},
                                              {113, 2317}, {115, 2306},
                                              {117, 9700}, {120, 5300},
                                              {122, 5315}, {230, 2302},
                                              {231, 2303}, {232, 2304},
                                              {233, 7707}, {234, 2305},
                                              {130, 4222}, {133, 4240},
                                              {140, 9601}, {142, 9602},
                                              {143, 9603}, {144, 9607},
                                              {160, 6551}, {442, 7700},
                                              {20, 2207},  {kDialogItemTextEnd, 0}};

// Pairs of control id and help topic, closed by a pair of zeros; related controls share a topic.
constexpr ContextHelpTable kHelp[] = {
    {110, 5020}, {111, 5020}, {112, 5020}, {113, 5021}, {114, 5021}, {150, 5021}, {115, 5022}, {116, 5022}, {117, 5030},
    {120, 5032}, {121, 5032}, {122, 5031}, {230, 5162}, {231, 5162}, {232, 5162}, {233, 5162}, {234, 5162}, {235, 5162},
    {130, 5025}, {131, 5025}, {132, 5025}, {133, 5025}, {140, 5026}, {141, 5026}, {142, 5026}, {143, 5026}, {144, 5026},
    {160, 5034}, {30, 5028},  {31, 5028},  {33, 5028},  {442, 5311}, {60, 5010},  {70, 5075},  {20, 5027},  {0, 0}};

// Items switched off when the user may look at the settings but not change them.
constexpr int kReadOnlyDisabled[] = {111, 112, 113, 114, 115, 116, 117, 121, 122, 231, 232, 233, 234,
                                     235, 131, 132, 141, 142, 143, 160, 150, 30,  31,  20,  21};

void SetBitmap(HWND page, const UiContext* context, int id, UINT bitmap) {
  if (HWND item = GetDlgItem(page, id))
    SendMessageW(item, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), bitmap);
}
void AddItem(HWND combo, const UiContext* context, UINT stringId, LRESULT data) {
  WCHAR text[kComboItemLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, stringId, text, kComboItemLength + 1);
  LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // Some entries are left out of the combos, so the position can't stand for the value. The value
  // is stored with the item, unless adding it failed and gave a negative position.
  if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// Makes the list's selection agree with the settings: a stored setting is loaded, then compared,
// and if the two differ the selection falls back to the current settings entry.
void InitSavedSettings(HWND page, UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  FillDriverSettingList(page, context);
  if (part->sSavedSettingIndex > kCurrentSettingsEntry) {
    WCHAR model[32] = {};
    // The model name kept in the DEVMODE is preferred, with the driver name as a stand-by; either
    // is cut to 31 characters.
    lstrcpynW(model, part->szModelName[0] ? part->szModelName : context->driverName, 32);
    if (ModelRecord* record = FindModelRecord(model)) {
      // The file is loaded under the module lock, which is held for this one call only.
      EnterCriticalSection(ModuleLock());
      LoadDriverSettingFile(context, record);
      LeaveCriticalSection(ModuleLock());
    }
  }
  if (DriverSettingsDiffer(context)) part->sSavedSettingIndex = kCurrentSettingsEntry;
  HWND combo = GetDlgItem(page, kSavedSettingsCombo);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(part->sSavedSettingIndex), 0);
  WCHAR text[kComboItemLength + 1] = {};
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(part->sSavedSettingIndex), 0);
  // CB_GETLBTEXT takes no buffer size, so the length is asked for first and a text that is too
  // long is not fetched. An invalid index gives a negative length and leaves the stored name
  // untouched.
  if (n >= 0 && n <= kComboItemLength) {
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(part->sSavedSettingIndex), reinterpret_cast<LPARAM>(text));
    std::memset(part->szSavedSettingName, 0, sizeof part->szSavedSettingName);
    lstrcpynW(part->szSavedSettingName, text, kDriverSettingNameLength + 1);
  }
}

void InitSourcePicture(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const SHORT source = PublicPartOf(context)->dmDefaultSource;
  int trays = part->wSourceOption;
  // Source 4 or 257 adds the open tray to the picture, unless the manual feed bit is set in the
  // source options.
  if (!(part->wSourceOption & kManualFeedBit) && (source == 4 || source == 257)) trays |= kOpenTrayPicture;
  SetSourcePictureRegions(page, trays, context);
  // The combo's position is used as the region to highlight, so the source combo must be filled
  // and selected before this runs.
  LRESULT selected = SendDlgItemMessageW(page, kPaperSourceCombo, CB_GETCURSEL, 0, 0);
  if (HWND picture = GetDlgItem(page, kSourcePictureItem)) SendMessageW(picture, RGNCTL_SELECT, selected, 0);
}

void InitLayoutCombo(HWND page, UiContext* context) {
  HWND combo = GetDlgItem(page, kLayoutCombo);
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const bool duplexUnit = (part->wDeviceOption & kDuplexUnit) != 0;
  // Entry 1 is offered only with the duplex unit installed; the others keep their numbers as item
  // data when it is left out.
  for (int i = 0; i <= 8; ++i)
    if (i != 1 || duplexUnit) AddItem(combo, context, kLayoutStrings + static_cast<UINT>(i), i);
  LRESULT wanted = part->dwLayoutType;
  // Pages-per-sheet choices follow the layout types in the list: choice 3 is item value 5 with
  // string 4605. Choice 0 selects the layout type itself.
  if (part->dwLayoutType == kLayoutPagesPerSheet && part->dwPagesPerSheetChoice != 0)
    wanted = static_cast<LRESULT>(part->dwPagesPerSheetChoice) + 2;
  SelectItemByData(page, kLayoutCombo, wanted);
}

// The controls are shown if the model can print on both sides and the layout is pages per sheet.
// They are enabled only if the duplex unit is installed, so a model without the unit shows them
// greyed.
void InitTwoSided(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  const BOOL normal = part->dwLayoutType == kLayoutPagesPerSheet;
  const BOOL shown = normal && (context->model.dwCapabilityFlags & kCapDuplex);
  const BOOL installed = (part->wDeviceOption & kDuplexUnit) != 0;
  for (int id : {kTwoSidedLabel, kTwoSidedCombo, kTwoSidedPicture}) {
    ShowDialogItem(page, id, shown);
    EnableDialogItem(page, id, installed);
  }
  const BOOL help = part->dwLayoutType != kLayoutPoster;
  ShowDialogItem(page, kTwoSidedHelp, help);
  EnableDialogItem(page, kTwoSidedHelp, help);
  HWND combo = GetDlgItem(page, kTwoSidedCombo);
  if (combo) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int j = 0; j < 3; ++j) {
      // A staple choice of 0x10000 hits the first mask and drops the entry with value 3; 0x20000
      // hits the second and drops value 2. One-sided is always offered.
      if (j == 2 && (part->dwStapleChoice & kStapleNoShortEdge)) continue;
      if (j == 1 && (part->dwStapleChoice & kStapleNoLongEdge)) continue;
      AddItem(combo, context, kTwoSidedStrings + static_cast<UINT>(j), j + 1);
    }
    // Item data equals dmDuplex, 1 to 3; a value other than 2 or 3 selects one-sided.
    SelectItemByData(page, kTwoSidedCombo, dm->dmDuplex == 2 || dm->dmDuplex == 3 ? dm->dmDuplex : 1);
  }
  // dmDuplex 1, 2 and 3 give bitmaps 120, 121 and 122; a field of 0 or less gets the one-sided
  // picture.
  SetBitmap(page, context, kTwoSidedPicture, dm->dmDuplex > 0 ? kTwoSidedBitmaps + dm->dmDuplex - 1 : kTwoSidedBitmaps);
}

void InitOrientation(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const SHORT orientation = PublicPartOf(context)->dmOrientation;
  CheckRadioButton(page, kPortraitRadio, kLandscapeRadio, orientation == 1 ? kPortraitRadio : kLandscapeRadio);
  SetBitmap(page, context, kOrientationPicture,
            OrientationBitmap(orientation, part->wLandscapeDirection, part->wPortraitDirection));
  // The two boxes read opposite values: landscape is reversed at direction 0, portrait at
  // direction 1.
  CheckDlgButton(page, kLandscapeReversedBox, part->wLandscapeDirection == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kPortraitReversedBox, part->wPortraitDirection == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void InitMonochromeAndLogo(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const BOOL shown = part->wMonoSetupDialog != 0;
  ShowDialogItem(page, kMonochromeBox, shown);
  EnableDialogItem(page, kMonochromeBox, shown);
  // The box stands for the absence of colour, so it is checked when wColorPrinting is 0.
  if (shown) CheckDlgButton(page, kMonochromeBox, part->wColorPrinting == 0 ? BST_CHECKED : BST_UNCHECKED);
  if (HWND logo = GetDlgItem(page, kPageLinkItem)) {
    // The driver's NewLogo capability picks the bitmap; an answer other than 1 keeps the older
    // one.
    const bool fresh = GetCapabilityInt(context->params->hPrinter, context->driverName, u"NewLogo") == 1;
    SendMessageW(logo, BMPCTL_SETCHECK, 1, 0);
    SetBitmap(page, context, kPageLinkItem, fresh ? kNewLogoBitmap : kLogoBitmap);
  }
}

void RefreshSetupPage(HWND page, UiContext* context) {
  InitSetupPage(page, context, FALSE);
  InitTabLink(page, context->params->hPrinter, context->driverName);
  // Has to come last, because filling the page enables several of these items again.
  if (!context->mayEdit)
    for (int id : kReadOnlyDisabled) EnableDialogItem(page, id, FALSE);
}

constexpr PageConvention kSetupPageConvention{kSetupPageHelp, true, RefreshSetupPage, kItemTexts};

INT_PTR OnHelpMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = PageContext(page);
  if (!context) return TRUE;
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // Pressing F1 or the question mark gives the control in the HELPINFO, while a right click
    // gives the window in wParam. The page link shows no help on a right click.
    if (info) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, kHelp);
  } else if (reinterpret_cast<HWND>(wParam) != GetDlgItem(page, kPageLinkItem)) {
    ShowContextHelp(reinterpret_cast<HWND>(wParam), context->helpFile, kHelp);
  }
  return TRUE;
}

}  // namespace

UINT OrientationBitmap(SHORT orientation, WORD landscapeDirection, WORD portraitDirection) {
  // The tests are not alike: portrait counts any direction above 0 as reversed, while landscape
  // gives 131 only for direction 1 and 132 for the rest.
  if (orientation == 1) return portraitDirection > 0 ? 133 : 130;
  return landscapeDirection == 1 ? 131 : 132;
}

// With keepList set, the saved settings list, its selection and the stored name are left alone
// while the other controls are refilled. Nothing happens unless both parts of the DEVMODE are
// there.
void InitSetupPage(HWND page, UiContext* context, BOOL keepList) {
  if (!PrivatePartOf(context) || !PublicPartOf(context)) return;
  if (!keepList) InitSavedSettings(page, context);
  // Only entries beyond the current settings entry can be deleted, so this follows the possible
  // fallback made in InitSavedSettings.
  EnableDialogItem(page, kDeleteButton, PrivatePartOf(context)->sSavedSettingIndex > kCurrentSettingsEntry);
  FillPaperSizeCombo(page, context);
  FillPaperSourceCombo(page, context, kPaperSourceCombo);
  InitSourcePicture(page, context);
  // The selectable list is rebuilt for the present settings before the media combo is filled.
  BuildSelectableMediaList(context);
  FillMediaTypeCombo(page, context, kMediaTypeCombo);
  InitLayoutCombo(page, context);
  InitTwoSided(page, context);
  InitOrientation(page, context);
  InitMonochromeAndLogo(page, context);
  UpdateLayoutPreview(page, context);
  UpdatePaperSummary(page, context, 0);
  UpdateSourceSummary(page, context, 0);
  UpdateSettingsSummary(page, context, kSummaryQuality | kSummaryColor);
}

INT_PTR CALLBACK SetupPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      HandlePageConvention(page, message, wParam, lParam, kSetupPageConvention);
      // FALSE tells the dialog manager not to set the keyboard focus itself.
      return FALSE;
    case WM_COMMAND: {
      UiContext* context = PageContext(page);
      // Without edit rights commands are swallowed, the links included, so controls that stay
      // enabled still change nothing.
      if (!context || !context->mayEdit) return TRUE;
      const int id = LOWORD(wParam);
      if ((id == kPageLinkItem || id == kTabLinkItem) && IsWindowEnabled(GetDlgItem(page, id))) {
        OpenTabLink(page, context->params->hPrinter, context->driverName);
        return TRUE;
      }
      OnSetupPageCommand(page, context, id, HIWORD(wParam), lParam);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      return OnHelpMessage(page, message, wParam, lParam);
    case WM_SETCURSOR:
    case WM_CTLCOLORSTATIC:
      // The answer is read only when the helper reports that it has handled the message.
      if (INT_PTR answer; AnswerTabLinkMessage(page, message, wParam, lParam, &answer)) return answer;
      return FALSE;
    case WM_NCPAINT:
      // Pending painting is finished first; the case then falls through so the source picture is
      // asked to realize its palette here as well.
      UpdateWindow(page);
      [[fallthrough]];
    case WM_QUERYNEWPALETTE:
      if (HWND picture = GetDlgItem(page, kSourcePictureItem)) SendMessageW(picture, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
  }
  return HandlePageConvention(page, message, wParam, lParam, kSetupPageConvention);
}
