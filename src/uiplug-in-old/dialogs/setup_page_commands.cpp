// The setup page's commands. A change that can clash with another setting
// runs the conflict check with the new value in place of the current one;
// a declined resolution puts the control back and stores nothing.
#include "bitmap_control.h"
#include "device_page_notice.h"
#include "dialog_helpers.h"
#include "layout_options.h"
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "paper_options.h"
#include "preview_feeders.h"
#include "private_devmode.h"
#include "restore_groups.h"
#include "saved_settings.h"
#include "setting_conflicts.h"
#include "setup_page.h"
#include "setup_page_combos.h"
#include "version_dialog.h"

#include <win/devmode.h>

namespace {

constexpr UINT kTwoSidedHelpTopic = 5033;
constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr WORD kEnvelopeKindFlag = 0x2;
constexpr DWORD kFitToPage = 0x1;
constexpr DWORD kFitCustomFlag = 0x10;

// Tried after the switch in OnSetupPageCommand, so a button listed here must not have a case
// there.
constexpr SetupDialogRow kDialogs[] = {
    {kPaperOptionsButton, kPaperOptionsTemplate, PaperOptionsDlgProc},
    {kLayoutOptionsButton, kLayoutOptionsTemplate, LayoutOptionsDlgProc},
    {kVersionButton, kVersionDialogTemplate, VersionInfoDlgProc},
};

// What a handler needs for one command. The two DEVMODE pointers lead to the sheet's live
// settings, so a store through them takes effect at once; OnSetupPageCommand tests both for null
// before a handler runs.
struct Page {
  HWND page;
  UiContext* context;
  DEVMODEW* dm;
  PrivateDevmode* part;
};

// The check's arguments for the current settings.
ConflictSettings Current(const Page& p) {
  int paper =
      GetSelectedPaperIndex(p.context, static_cast<WORD>(p.dm->dmPaperSize), static_cast<WORD>(p.part->lFitPaperId));
  // Filled by position: the order must follow the members of ConflictSettings.
  return {paper,
          p.dm->dmDefaultSource,
          p.part->bMediaType,
          p.dm->dmDuplex,
          p.part->sOutputBin,
          p.part->dwLayoutType,
          p.part->wDeviceOption,
          p.part->wFeedFlags,
          p.part->dwStapleChoice};
}

// The kind of change and its new value travel in the context, the full set of settings as
// arguments. Callers put the new value into a copy from Current first, and take every result but
// kStoreChange as a refusal.
int Check(const Page& p, WORD kind, WORD value, const ConflictSettings& s) {
  p.context->conflictRequest = ConflictRequest(kind, value);
  return CheckSettingConflicts(p.page, p.context, s.paperIndex, s.source, s.media, s.duplex, s.outputBin, s.layout,
                               s.deviceOptions, s.feedBits, s.finishing);
}

// Refills the controls from the DEVMODEs, so new values have to be stored before this is called.
void Refresh(const Page& p) { InitSetupPage(p.page, p.context, TRUE); }

// After every accepted change.
void Accepted(const Page& p) {
  // Reached only once a change has been stored; the declined paths leave without it, so the page
  // is not marked as changed.
  NotifyPageChanged(p.page);
  if (QueryDriverSettingFlag(p.context)) SelectCurrentDriverSetting(p.page, p.context);
}

BOOL ManualDuplexPrinting(const Page& p) {
  if (!p.part->wManualDuplex) return FALSE;
  // A booklet counts as two-sided whatever dmDuplex says. Normal and N-up layouts count only with
  // duplex on, and a poster does not count.
  if (p.part->dwLayoutType == kLayoutBooklet) return TRUE;
  return p.part->dwLayoutType == kLayoutPagesPerSheet && p.dm->dmDuplex != DMDUP_SIMPLEX;
}

void StorePaper(const Page& p, WORD paperId) {
  p.dm->dmPaperSize = static_cast<short>(paperId);
  WORD width = 0, length = 0;
  if (paperId >= kFirstUserPaperId) {
    // A failed lookup keeps the size stored before.
    if (GetUserPaperSize(paperId, &width, &length)) {
      p.dm->dmPaperWidth = static_cast<short>(width);
      p.dm->dmPaperLength = static_cast<short>(length);
    }
    // User forms bring their own flags, while a model paper resets the word to 0 below. The custom
    // ids 256, 263 and 264 enter neither branch, so their size and flags stay as the user set
    // them.
    WORD flags = 0;
    if (QueryUserPaperList(&p.context->model, kUserPaperListAll | 9, &flags, sizeof flags, paperId) != -1)
      p.part->wUserDefPaper = flags;
  } else if (!IsCustomSizePaperId(paperId)) {
    int index = FindPaperIndex(&p.context->model, paperId);
    if (index >= 0 && GetPaperPhysicalSize(&p.context->model, index, &width, &length)) {
      p.dm->dmPaperWidth = static_cast<short>(width);
      p.dm->dmPaperLength = static_cast<short>(length);
    }
    p.part->wUserDefPaper = 0;
  }
}

void OnPaper(const Page& p) {
  LRESULT data = SelectedItemData(p.page, kPaperSizeCombo);
  if (data < 0) return;
  const WORD paperId = static_cast<WORD>(data);
  ConflictSettings s = Current(p);
  // The index is worked out from the new id together with the stored output paper, as Current does
  // for the old one.
  s.paperIndex = GetSelectedPaperIndex(p.context, paperId, static_cast<WORD>(p.part->lFitPaperId));
  if (Check(p, kChangePaper, paperId, s) == kStoreChange) {
    // The store comes first, because the refills below read the paper from the DEVMODE.
    StorePaper(p, paperId);
    Refresh(p);
    RefreshPaperCombos(p.page, p.context, kPaperSizeCombo);
    Accepted(p);
  } else {
    // The DEVMODE still holds the old paper, so refilling the list selects it again.
    FillPaperSizeCombo(p.page, p.context);
  }
  // Runs after a refusal too, and so tests the stored paper, not the chosen one. Only id 256 is
  // described by its width and length; for other ids the fields are cleared so that the id
  // decides.
  if (p.dm->dmPaperSize == kCustomPaperId)
    p.dm->dmFields |= kPaperSizeFields;
  else
    p.dm->dmFields &= ~kPaperSizeFields;
  // The output items begin with the paper's name and have to follow it.
  FillOutputSizeCombo(p.page, p.context);
  UpdateLayoutPreview(p.page, p.context);
  UpdatePaperSummary(p.page, p.context, 0);
  UpdateSettingsSummary(p.page, p.context, kSummaryQuality | kSummaryColor);
}

// A new source from the combo's item `item`.
void OnSource(const Page& p, int item, int changedId) {
  HWND combo = GetDlgItem(p.page, kPaperSourceCombo);
  if (!combo || item < 0) return;
  const int index = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
  const SHORT source = GetSourceIdAt(&p.context->model, index);
  const SHORT before = p.dm->dmDefaultSource;
  ConflictSettings s = Current(p);
  s.source = source;
  if (Check(p, kChangeSource, static_cast<WORD>(source), s) != kStoreChange) {
    // The combo already shows the refused item, so the old source is selected again by its id.
    SelectSourceComboItem(p.page, p.context, before);
    return;
  }
  // Comes before the store, so the new source is handed over directly.
  ShowManualDuplexNotice(p.page, p.context, static_cast<WORD>(source), ManualDuplexPrinting(p));
  p.dm->dmDefaultSource = source;
  // The id is passed on so that the item picked in the combo or the picture keeps its selection.
  RefreshPaperCombos(p.page, p.context, changedId);
  Refresh(p);
  Accepted(p);
}

void OnMedia(const Page& p) {
  LRESULT position = SelectedItemData(p.page, kMediaTypeCombo);
  // The item data is a position in the selectable list; it is tested against the count before it
  // is used as an index.
  if (position < 0 || static_cast<DWORD>(position) >= p.context->selectableMediaCount) return;
  const MediaTypeRow* row = GetMediaTypeRow(&p.context->model, static_cast<int>(p.context->selectableMedia[position]));
  if (!row) return;
  ConflictSettings s = Current(p);
  s.media = row->wMediaId;
  if (Check(p, kChangeMedia, row->wMediaId, s) != kStoreChange) {
    // The refill selects the media from bMediaType, which has not been changed yet.
    FillMediaTypeCombo(p.page, p.context, kMediaTypeCombo);
    return;
  }
  p.part->bMediaType = static_cast<BYTE>(row->wMediaId);
  RefreshPaperCombos(p.page, p.context, kMediaTypeCombo);
  Refresh(p);
  Accepted(p);
}

void OnTwoSided(const Page& p) {
  LRESULT data = SelectedItemData(p.page, kTwoSidedCombo);
  // The data are the DMDUP values: 1 simplex, 2 vertical, 3 horizontal. The test also stops the -1
  // of an empty selection.
  if (data < 1 || data > 3) return;
  const SHORT duplex = static_cast<SHORT>(data);
  ConflictSettings s = Current(p);
  s.duplex = duplex;
  if (Check(p, kChangeDuplex, static_cast<WORD>(duplex), s) != kStoreChange) {
    SelectItemByData(p.page, kTwoSidedCombo, p.dm->dmDuplex);
    UpdateSettingsSummary(p.page, p.context, kSummaryPaper | kSummaryQuality | kSummaryColor);
    UpdateLayoutPreview(p.page, p.context);
    return;
  }
  p.dm->dmDuplex = duplex;
  // ManualDuplexPrinting reads dmDuplex, so the new value must be stored before this call.
  ShowManualDuplexNotice(p.page, p.context, static_cast<WORD>(p.dm->dmDefaultSource), ManualDuplexPrinting(p));
  const WORD edge = BindingEdgeForDuplex(p.part->wBindingEdge, duplex, static_cast<WORD>(p.dm->dmPaperSize),
                                         p.dm->dmPaperWidth, p.dm->dmPaperLength);
  p.part->wBindingEdge = edge;
  // The N-up copy is kept in step, because OnLayout takes the edge from it on leaving a booklet.
  // The booklet's own edge is not touched.
  p.part->wBindingEdgeNup = edge;
  Refresh(p);
  Accepted(p);
}

void StoreLayout(const Page& p, const LayoutChoice& choice) {
  p.part->dwLayoutType = choice.layoutType;
  // Booklet and poster have no grid, so the N-up values stored last are kept.
  if (choice.layoutType != kLayoutPagesPerSheet) return;
  p.part->dwPagesPerSheetChoice = choice.code;
  p.part->dwPagesPerSheet = choice.pages;
  p.part->dwPagesAcross = choice.across;
  p.part->dwPagesDown = choice.down;
}

void OnLayout(const Page& p) {
  LRESULT data = SelectedItemData(p.page, kLayoutCombo);
  if (data < 0 || data > 8) return;
  const LayoutChoice choice = LayoutChoiceOfItem(static_cast<int>(data));
  ConflictSettings s = Current(p);
  // Stays 0 for the normal item, and for N-up without manual duplex; those are stored without a
  // check.
  WORD kind = 0;
  if (data == kLayoutBooklet) {
    kind = kChangeBooklet;
    s.layout = kLayoutBooklet;
  } else if (data == kLayoutPoster) {
    kind = kChangePoster;
    s.layout = kLayoutPoster;
  } else if (data >= 3 && p.part->wManualDuplex) {
    kind = kChangeNup;
    s.layout = static_cast<DWORD>(data);
  }
  if (kind && Check(p, kind, static_cast<WORD>(data), s) != kStoreChange) {
    // Nothing has been stored yet, so this puts the combo back to the old layout.
    InitSetupPage(p.page, p.context, TRUE);
    return;
  }
  StoreLayout(p, choice);
  if (data == kLayoutBooklet) {
    ShowManualDuplexNotice(p.page, p.context, static_cast<WORD>(p.dm->dmDefaultSource), p.part->wManualDuplex != 0);
    UpdateSettingsSummary(p.page, p.context, kSummaryPaper | kSummaryQuality | kSummaryColor);
  }
  // Booklets keep an edge and gutter of their own, and the other layouts share the N-up pair. The
  // working values are loaded from the matching pair, after StoreLayout has set the layout type.
  const bool booklet = p.part->dwLayoutType == kLayoutBooklet;
  p.part->wBindingEdge = booklet ? p.part->wBindingEdgeBooklet : p.part->wBindingEdgeNup;
  p.part->wGutter = booklet ? p.part->wGutterBooklet : p.part->wGutterNup;
  Refresh(p);
  UpdateLayoutPreview(p.page, p.context);
  Accepted(p);
}

// The paper-type flags of the paper the landscape direction is kept for.
WORD PaperKindFlags(const Page& p) {
  // With fit to page on, the output paper decides, not the paper of the document.
  const bool fit = (p.part->dwFitFlags & kFitToPage) != 0;
  const WORD paperId = static_cast<WORD>(fit ? p.part->lFitPaperId : p.dm->dmPaperSize);
  const int index = FindPaperIndex(&p.context->model, paperId);
  if (IsCustomSizePaperId(paperId) || index < 0) {
    const bool custom = fit ? (p.part->dwFitFlags & kFitCustomFlag) != 0 : p.part->wUserDefPaper != 0;
    // 7 contains the envelope bit 0x2 and 1 does not, so a custom paper lands in the envelope half
    // of the stored direction and other papers in the ordinary half.
    return custom ? 7 : 1;
  }
  return GetPaperTypeFlags(&p.context->model, index);
}

void OnLandscapeReversed(const Page& p) {
  WORD& direction = p.part->wLandscapeDirection;
  direction = direction ? 0 : 1;
  // The box is checked at direction 0, the reverse of the portrait box, which is checked at 1.
  CheckDlgButton(p.page, kLandscapeReversedBox, direction == 0 ? BST_CHECKED : BST_UNCHECKED);
  // Two directions share this word: bits 0 to 3 for ordinary papers and bits 4 to 7 for envelope
  // kinds. From 0x0011, a change to direction 0 gives 0x0001 on an envelope and 0x0010 on other
  // paper, so each kind keeps its own setting.
  WORD& byKind = p.part->wLandscapeDirectionByKind;
  if (PaperKindFlags(p) & kEnvelopeKindFlag)
    byKind = static_cast<WORD>((byKind & ~0x00F0) | ((direction & 0xF) << 4));
  else
    byKind = static_cast<WORD>((byKind & ~0x000F) | (direction & 0xF));
  Refresh(p);
}

// The public colour field and the private one change together. Monochrome sets the colour mode to
// 0, and the way back takes it from wColorModeCopy, which is not written here. A value other than
// 1 counts as monochrome and switches to colour.
void OnColor(const Page& p) {
  if (p.part->wColorPrinting != 1) {
    p.dm->dmColor = DMCOLOR_COLOR;
    p.part->wColorPrinting = 1;
    p.part->wColorMode = p.part->wColorModeCopy;
  } else {
    p.dm->dmColor = DMCOLOR_MONOCHROME;
    p.part->wColorPrinting = 0;
    p.part->wColorMode = 0;
  }
  Refresh(p);
}

void OnRestoreDefaults(const Page& p) {
  const PrinterInfoRecord& model = p.context->model;
  const int paperIndex = DefaultPaperIndex(p.context);
  ConflictSettings s = Current(p);
  s.paperIndex = paperIndex;
  // A source order of -1 means that the default is one of the paper types, so the id is read from
  // that list.
  s.source =
      model.source.order == static_cast<DWORD>(-1)
          ? static_cast<SHORT>(GetPaperTypeIdAt(&model, kPaperTypeIndexBase + static_cast<int>(model.paperType.order)))
          : GetSourceIdAt(&model, static_cast<int>(model.source.order));
  s.media = 0;
  // All defaults are checked at once, as a change of paper. On refusal no setting has changed and
  // no control needs to be put back.
  if (Check(p, kChangePaper, GetPaperIdAt(&model, paperIndex), s) != kStoreChange) return;
  RestoreSetupPageDefaults(p.context, FALSE);
  // FALSE refills the saved-settings combo as well, unlike Refresh.
  InitSetupPage(p.page, p.context, FALSE);
  NotifyPageChanged(p.page);
  if (p.part->sSavedSettingIndex != 0) SelectCurrentDriverSetting(p.page, p.context);
}

// Entries up to kCurrentSettingsEntry cannot be deleted. Selecting, saving and deleting can all
// move the index, so each of them calls this afterwards.
void UpdateDeleteButton(const Page& p) {
  if (HWND button = GetDlgItem(p.page, kDeleteButton))
    EnableWindow(button, p.part->sSavedSettingIndex > kCurrentSettingsEntry);
}

void OnDialogButton(const Page& p, const SetupDialogRow& row) {
  INT_PTR answer = LocalizedDialogBoxParam(static_cast<HINSTANCE>(p.context->params->hModule), p.context->dialogLibrary,
                                           row.templateId, p.page, row.procedure, reinterpret_cast<LPARAM>(p.context));
  // The version dialog changes no setting, and a cancelled or failed dialog leaves nothing to
  // show.
  if (answer != IDOK || row.buttonId == kVersionButton) return;
  InitSetupPage(p.page, p.context, TRUE);
  // One page per sheet is the normal item (data 0), not N-up code 0 + 2,
  // which is the poster item.
  if (row.buttonId == kLayoutOptionsButton && p.part->dwLayoutType == kLayoutPagesPerSheet) {
    // The inverse of LayoutChoiceOfItem: code 2, four pages, is item 4.
    const DWORD code = p.part->dwPagesPerSheetChoice;
    SelectItemByData(p.page, kLayoutCombo, code ? static_cast<LRESULT>(code) + 2 : 0);
  }
  UpdateLayoutPreview(p.page, p.context);
  NotifyPageChanged(p.page);
}

// The commands that only flip a setting of the page; TRUE when `id` was one.
BOOL OnToggle(const Page& p, int id) {
  switch (id) {
    case kPortraitRadio:
    case kLandscapeRadio: {
      const SHORT orientation = id == kPortraitRadio ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
      // A click on the orientation already set is no change, and FALSE keeps Accepted from
      // running.
      if (p.dm->dmOrientation == orientation) return FALSE;
      p.dm->dmOrientation = orientation;
      CheckRadioButton(p.page, kPortraitRadio, kLandscapeRadio, id);
      // Only the picture and the preview depend on this here, so both are updated directly without
      // refilling the page.
      if (HWND picture = GetDlgItem(p.page, kOrientationPicture))
        SendMessageW(picture, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(p.context->dialogLibrary),
                     OrientationBitmap(orientation, p.part->wLandscapeDirection, p.part->wPortraitDirection));
      UpdateLayoutPreview(p.page, p.context);
      return TRUE;
    }
    case kLandscapeReversedBox:
      OnLandscapeReversed(p);
      return TRUE;
    case kPortraitReversedBox:
      p.part->wPortraitDirection = p.part->wPortraitDirection ? 0 : 1;
      CheckDlgButton(p.page, kPortraitReversedBox, p.part->wPortraitDirection == 1 ? BST_CHECKED : BST_UNCHECKED);
      Refresh(p);
      return TRUE;
    case kMonochromeBox:
      OnColor(p);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

LayoutChoice LayoutChoiceOfItem(int data) {
  struct Grid {
    DWORD pages, across, down;
  };
  // The row number is the N-up code that gets stored, so the order of the rows must not change.
  static constexpr Grid kGrids[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
  if (data == kLayoutBooklet || data == kLayoutPoster) return {static_cast<DWORD>(data), 0, 0, 0, 0};
  // Item 3 gives code 1, two pages in one column; item 8 gives code 6, sixteen pages in a 4 by 4
  // grid. Item 0, and data out of range, give code 0 with one page.
  const DWORD code = data >= 3 && data <= 8 ? static_cast<DWORD>(data - 2) : 0;
  const Grid& g = kGrids[code];
  return {kLayoutPagesPerSheet, code, g.pages, g.across, g.down};
}

// Moves the edge between the pairs 17/19 and 18/20 when it does not suit the duplex mode. On an
// upright paper, horizontal duplex turns 17 or 19 into 18, and vertical turns 18 or 20 into 17. On
// a wide paper the two modes swap roles. Simplex, and an edge already in the right pair, change
// nothing.
WORD BindingEdgeForDuplex(WORD edge, SHORT duplex, WORD paperId, SHORT width, SHORT length) {
  // Only id 256 and user forms are judged by their size; other papers count as upright whatever
  // the size fields hold.
  const bool wide = (paperId == kCustomPaperId || paperId >= kFirstUserPaperId) && width > length;
  const bool firstPair = edge == 17 || edge == 19;
  const bool secondPair = edge == 18 || edge == 20;
  if (duplex == DMDUP_VERTICAL) {
    if (wide && firstPair) return 18;
    if (!wide && secondPair) return 17;
  } else if (duplex == DMDUP_HORIZONTAL) {
    if (wide && secondPair) return 17;
    if (!wide && firstPair) return 18;
  }
  return edge;
}

BOOL OnSetupPageCommand(HWND page, UiContext* context, int id, UINT notification, LPARAM lParam) {
  Page p{page, context, PublicPartOf(context), PrivatePartOf(context)};
  if (!p.dm || !p.part) return FALSE;
  const bool selChange = notification == CBN_SELCHANGE;
  switch (id) {
    case kPaperSizeCombo:
      if (selChange) OnPaper(p);
      // Other combo notifications, such as opening the list, must not count as a change.
      return selChange;
    case kPaperSourceCombo:
      if (selChange)
        OnSource(p, static_cast<int>(SendDlgItemMessageW(page, kPaperSourceCombo, CB_GETCURSEL, 0, 0)), id);
      return selChange;
    case kSourcePictureItem:
      // The picture sends the item's position in lParam. The combo is moved first so that it
      // agrees with the picture; OnSource moves it back on refusal.
      SendDlgItemMessageW(page, kPaperSourceCombo, CB_SETCURSEL, static_cast<WPARAM>(lParam), 0);
      OnSource(p, static_cast<int>(lParam), id);
      return TRUE;
    case kMediaTypeCombo:
      if (selChange) OnMedia(p);
      return selChange;
    case kTwoSidedCombo:
      if (selChange) OnTwoSided(p);
      return selChange;
    case kLayoutCombo:
      if (selChange) OnLayout(p);
      return selChange;
    case kSavedSettingsCombo:
      if (!selChange) return FALSE;
      // The list itself is kept, since the user has just picked from it.
      if (OnDriverSettingSelChange(page, context)) InitSetupPage(page, context, TRUE);
      UpdateDeleteButton(p);
      return TRUE;
    case kSaveButton:
      OnDriverSettingSave(page, context);
      UpdateDeleteButton(p);
      return TRUE;
    case kDeleteButton:
      OnDriverSettingDelete(page, context);
      UpdateDeleteButton(p);
      // Delete may have just been disabled, and a disabled button that keeps the focus takes no
      // keys.
      SetFocus(GetDlgItem(page, kSaveButton));
      // SetFocus does not move the default-button frame, so both buttons are restyled by hand.
      SendDlgItemMessageW(page, kDeleteButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      SendDlgItemMessageW(page, kSaveButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    case kRestoreDefaults:
      OnRestoreDefaults(p);
      return TRUE;
    case kRestoreAll:
      // Runs without a conflict check, unlike kRestoreDefaults.
      RestoreAllDefaults(context);
      InitSetupPage(page, context, FALSE);
      NotifyPageChanged(page);
      return TRUE;
    case kTwoSidedHelp:
      ShowHelpTopic(page, context->helpFile, kTwoSidedHelpTopic);
      // Showing help changes no setting.
      return FALSE;
  }
  for (const SetupDialogRow& row : kDialogs) {
    if (row.buttonId != id) continue;
    OnDialogButton(p, row);
    return TRUE;
  }
  // FALSE covers both an unknown id and a click that changed nothing.
  if (!OnToggle(p, id)) return FALSE;
  Accepted(p);
  return TRUE;
}
