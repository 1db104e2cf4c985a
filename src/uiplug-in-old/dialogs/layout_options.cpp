/*
 * Edits the private part in place: each command writes its setting at once, and the preview and
 * summaries are redrawn from the result. WM_INITDIALOG first saves a snapshot of both devmode
 * parts in a window property, which Cancel copies back and WM_DESTROY frees. OnCommand deals with
 * length edits, buttons and closing itself and passes the rest to OnSetting, whose TRUE asks for a
 * redraw. InitLayoutOptionsDialog loads the controls from the settings, both at the start and
 * after a restore of the defaults.
 */
#include "layout_options.h"

#include "custom_colors.h"
#include "dialog_helpers.h"
#include "layout_options_state.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "preview_feeders.h"
#include "restore_groups.h"

#include <win/commdlg.h>
#include <win/memory.h>

#include <cstring>

namespace layout_options {

namespace {

constexpr LPCWSTR kStateProperty = u"BrntLayoutOptions";

constexpr int kNupGroup[] = {720, 721, 722, 723, 724, 725, 726, 727, 728, 729, 730};
// Also part of kNupGroup, so the whole group is switched first and ShowNupDetails narrows this
// part afterwards.
constexpr int kPageOrderGroup[] = {724, 725, 726, 727, 728};
constexpr int kBookletGroup[] = {740, 741, 742, 743, 744, 745, 746, 2744, 2745, 2746, 2747};
constexpr int kPosterGroup[] = {760, 761, 762, 763, 764, 765, 766, 767, 768};
constexpr int kGutterGroup[] = {250, 251, 252, 253, 750, 751, 752};
// The part of kGutterGroup that is enabled and disabled with the binding; the group as a whole is
// only shown or hidden.
constexpr int kGutterControls[] = {750, 751, 752};
// Also part of kPosterGroup, which ShowGroups enables as a whole; ShowPoster then disables these
// again when overlap is off.
constexpr int kMarginControls[] = {766, 767, 768};

constexpr DialogItemTextTable kItemTexts[] = {{710, 5316},
                                              {120, 5300},
                                              {2742, 5300},
                                              {720, 5301},
                                              {722, 2312},
                                              {724, 5500},
                                              {725, 5501},
                                              {726, 5502},
                                              {2744, 5302},
                                              {741, 5303},
                                              {745, 5304},
                                              {2747, 5305},
                                              {2746, 5306},
                                              {744, 5314},
                                              {760, 10500},
                                              {762, 10505},
                                              {763, 10506},
                                              {764, 10507},
                                              {765, 10508},
                                              {250, 5308},
                                              {729, 5309},
                                              {746, 5309},
                                              {251, 2515},
                                              {240, 5310},
                                              {243, 5311},
                                              {241, 5312},
                                              {130, 4222},
                                              {2748, 5313},
                                              {140, 9601},
                                              {142, 9602},
                                              {143, 9603},
                                              {21, 2208},
                                              {20, 2207},
                                              {50, 2209},
                                              {2, 2211},
                                              {1, 2210},
                                              {kDialogItemTextEnd, 0}};

// Pairs of control id and help topic, closed by the zero pair. Controls of one group mostly share
// a topic.
constexpr ContextHelpTable kHelp[] = {
    {120, 5024}, {2742, 5024}, {121, 5024}, {710, 5080}, {720, 5080}, {721, 5080},  {722, 5080},  {723, 5080},
    {724, 5080}, {725, 5080},  {726, 5080}, {727, 5080}, {728, 5080}, {2744, 5100}, {2745, 5100}, {741, 5100},
    {742, 5100}, {743, 5100},  {744, 5100}, {745, 5100}, {746, 5100}, {760, 5120},  {761, 5120},  {762, 5120},
    {763, 5120}, {764, 5120},  {765, 5120}, {767, 5120}, {768, 5120}, {729, 5081},  {730, 5081},  {750, 5081},
    {751, 5081}, {752, 5081},  {250, 5169}, {251, 5169}, {252, 5169}, {253, 5169},  {240, 5167},  {241, 5167},
    {242, 5167}, {243, 5168},  {245, 5168}, {130, 5025}, {131, 5025}, {132, 5025},  {30, 5028},   {20, 5027},
    {50, 5047},  {140, 5026},  {141, 5026}, {142, 5026}, {143, 5026}, {1, 5011},    {2, 5012},    {0, 0}};

struct Grid {
  DWORD pages, across, down;
};
// Indexed by the pages-per-sheet choice, with pages equal to across times down: choice 4 is 8
// pages, 2 across and 4 down.
constexpr Grid kGrids[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
// Indexed by the poster choice; the last entry, kCustomPoster, stores -1 in place of a page count.
constexpr LONG kPosterPages[] = {2, 4, 9, -1};
constexpr DWORD kCustomPoster = 3;

constexpr DWORD kBookletRightToLeft = 0x2;
constexpr DWORD kBookletCoverFirst = 0x1;
constexpr DWORD kBookletCoverBlank = 0x10;
constexpr DWORD kBookletTwoPages = 0x20;
constexpr DWORD kPosterCropMarks = 0x4;
constexpr DWORD kPosterOverlap = 0x8;

UiContext* ContextOf(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
// Null when the snapshot could not be allocated or has already been removed, so callers must test
// it.
DialogState* StateOf(HWND dialog) { return static_cast<DialogState*>(GetPropW(dialog, kStateProperty)); }

template <size_t N>
void ShowAll(HWND dialog, const int (&ids)[N], BOOL show) {
  for (int id : ids) ShowDialogItem(dialog, id, show);
}
template <size_t N>
void EnableAll(HWND dialog, const int (&ids)[N], BOOL enable) {
  for (int id : ids) EnableDialogItem(dialog, id, enable);
}
template <size_t N>
void ShowAndEnableAll(HWND dialog, const int (&ids)[N], BOOL on) {
  ShowAll(dialog, ids, on);
  EnableAll(dialog, ids, on);
}

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void SetCaption(HWND dialog, const UiContext* context) {
  DWORD type = Part(context)->dwLayoutType;
  UINT id = type == kLayoutBooklet ? 4601 : type == kLayoutPoster ? 4602 : 4600;
  WCHAR caption[kItemTextLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, id, caption, kItemTextLength + 1);
  SetWindowTextW(dialog, caption);
}

void RefreshPreview(HWND dialog, UiContext* context) {
  UpdateLayoutPreview(dialog, context);
  UpdatePaperSummary(dialog, context, 0);
  UpdateSettingsSummary(dialog, context, 7);
}

void EnableGutter(HWND dialog, BOOL on) { EnableAll(dialog, kGutterControls, on); }

void ShowBinding(HWND dialog, UiContext* context) {
  FillBindingCombo(dialog, context);
  // Read after the list is rebuilt. Entry 0 is "off", which LayoutBindingEdges puts first, so any
  // later entry means binding is on; the negative answer for no selection counts as off.
  BOOL on = SendDlgItemMessageW(dialog, kBindingCombo, CB_GETCURSEL, 0, 0) > 0;
  Check(dialog, kBookletBindingBox, on);
  EnableGutter(dialog, on);
}

void FillCombo(HWND dialog, UiContext* context, int id, int count, UINT first, int current) {
  int index = FillComboFromStrings(dialog, context, id, count, first, current);
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The border and page-order controls follow the pages per sheet.
void ShowNupDetails(HWND dialog, UiContext* context) {
  const bool nup = Part(context)->dwPagesPerSheetChoice != 0;
  EnableDialogItem(dialog, kBorderLabel, nup);
  EnableDialogItem(dialog, kBorderCombo, nup);
  if (nup) FillPageOrderCombos(dialog, context);
  ShowAndEnableAll(dialog, kPageOrderGroup, nup);
  // Two pages have a single landscape order, so there is nothing to choose. This must follow the
  // call above, which has just enabled the whole group.
  if (nup && Part(context)->dwPagesPerSheet == 2) {
    EnableDialogItem(dialog, kLandscapeOrderLabel, FALSE);
    EnableDialogItem(dialog, kLandscapeOrderCombo, FALSE);
  }
}

void ShowGroups(HWND dialog, UiContext* context) {
  const DWORD type = Part(context)->dwLayoutType;
  const bool poster = type == kLayoutPoster;
  // Items 120 and 2742 carry the same string, and exactly one of them is visible: 2742 for a
  // poster, 120 otherwise.
  ShowDialogItem(dialog, 120, !poster);
  ShowDialogItem(dialog, 2742, poster);
  ShowAndEnableAll(dialog, kNupGroup, type == kLayoutPagesPerSheet);
  ShowAndEnableAll(dialog, kBookletGroup, type == kLayoutBooklet);
  ShowAndEnableAll(dialog, kPosterGroup, poster);
  // Shown or hidden without touching the enabled state, which ShowBinding has set from the
  // binding.
  ShowAll(dialog, kGutterGroup, !poster);
  // Runs last, since it hides and disables the page-order controls that the kNupGroup call has
  // just switched on.
  if (type == kLayoutPagesPerSheet) ShowNupDetails(dialog, context);
}

void FillSignatureCombo(HWND dialog, UiContext* context) {
  const PrivateDevmode* part = Part(context);
  // The two-pages flag swaps the five texts, not the positions, so the same signature value
  // selects the matching entry in either set.
  UINT first = (part->dwBookletFlags & kBookletTwoPages) ? 4905 : 4900;
  // A stored -1 is shown as entry 0; OnSetting turns entry 0 back into -1.
  FillCombo(dialog, context, kSignatureCombo, 5, first, part->lBookletSignature < 0 ? 0 : part->lBookletSignature);
}

void ShowBooklet(HWND dialog, UiContext* context) {
  FillSignatureCombo(dialog, context);
  const DWORD flags = Part(context)->dwBookletFlags;
  Check(dialog, kRightToLeftBox, flags & kBookletRightToLeft);
  Check(dialog, kCoverFirstBox, flags & kBookletCoverFirst);
  Check(dialog, kCoverBlankBox, flags & kBookletCoverBlank);
  Check(dialog, kTwoPagesBox, flags & kBookletTwoPages);
}

void ShowPoster(HWND dialog, UiContext* context) {
  const PrivateDevmode* part = Part(context);
  const bool poster = part->dwLayoutType == kLayoutPoster;
  FillCombo(dialog, context, kPosterCombo, 4, 10501, static_cast<int>(part->dwPosterChoice));
  // The test for a poster keeps these controls disabled under other layouts; without it, a stored
  // flag or choice would enable what ShowGroups has just hidden and disabled.
  EnableDialogItem(dialog, kPosterDetail, poster && part->dwPosterChoice == kCustomPoster);
  Check(dialog, kCropMarksBox, part->dwPosterFlags & kPosterCropMarks);
  EnableDialogItem(dialog, kCropColor, poster && (part->dwPosterFlags & kPosterCropMarks));
  Check(dialog, kOverlapBox, part->dwPosterFlags & kPosterOverlap);
  EnableAll(dialog, kMarginControls, poster && (part->dwPosterFlags & kPosterOverlap));
}

void InitLayoutOptionsDialog(HWND dialog, UiContext* context) {
  PrivateDevmode* part = Part(context);
  SetCaption(dialog, context);
  const bool booklet = IsBooklet(context);
  // Booklets and the other layouts remember their own edge and gutter, and wBindingEdge and
  // wGutter are the pair in effect. They are loaded before ShowBinding, because the combo's
  // selection is taken from wBindingEdge.
  part->wBindingEdge = booklet ? part->wBindingEdgeBooklet : part->wBindingEdgeNup;
  part->wGutter = booklet ? part->wGutterBooklet : part->wGutterNup;
  ShowBinding(dialog, context);
  ShowLengths(dialog, context, StateOf(dialog));
  FillCombo(dialog, context, kNupCombo, 7, 5200, static_cast<int>(part->dwPagesPerSheetChoice));
  FillCombo(dialog, context, kBorderCombo, 6, 1100, static_cast<int>(part->dwPageBorder));
  FillPageOrderCombos(dialog, context);
  // Comes before ShowPoster, because it enables a layout's controls wholesale and the later call
  // disables those that the flags rule out.
  ShowGroups(dialog, context);
  ShowBooklet(dialog, context);
  ShowPoster(dialog, context);
  Check(dialog, kLayoutFlagBox, part->wLayoutOptionFlag != 0);
  RefreshPreview(dialog, context);
}

void OnNupChosen(HWND dialog, UiContext* context) {
  PrivateDevmode* part = Part(context);
  const LPARAM code = SelectedComboData(dialog, kNupCombo);
  // A code outside 1 to 6 takes the one-page grid, so the table is never read out of range. Code 3
  // gives 6 pages, 2 across and 3 down.
  const Grid& grid = kGrids[code >= 1 && code <= 6 ? code : 0];
  part->dwPagesPerSheetChoice = static_cast<DWORD>(code);
  part->dwPagesPerSheet = grid.pages;
  part->dwPagesAcross = grid.across;
  part->dwPagesDown = grid.down;
  ShowNupDetails(dialog, context);
  ShowBinding(dialog, context);
}

void OnBindingChosen(HWND dialog, UiContext* context) {
  PrivateDevmode* part = Part(context);
  const LPARAM k = SelectedComboData(dialog, kBindingCombo);
  // Bit 0x10 means binding is on and the low four bits name the edge. Off clears just the bit, so
  // the edge is remembered: from 0x13, entry 0 gives 0x03, entry 5 gives 0x13 again and edge 2
  // gives 0x12.
  const WORD edge = part->wBindingEdgeNup & 0x0F;
  if (k == 0)
    part->wBindingEdgeNup = edge;
  else if (k == 5)
    part->wBindingEdgeNup = static_cast<WORD>(edge | 0x10);
  else
    part->wBindingEdgeNup = static_cast<WORD>(k | 0x10);
  // The remembered value and the one in effect must change together, since a reload of the dialog
  // copies the first over the second.
  part->wBindingEdge = part->wBindingEdgeNup;
  EnableGutter(dialog, k != 0);
}

void OnBookletBinding(HWND dialog, UiContext* context) {
  PrivateDevmode* part = Part(context);
  const bool on = IsDlgButtonChecked(dialog, kBookletBindingBox) == BST_CHECKED;
  // 16 is the "on" bit with no edge in the low bits; a booklet's edge is implied, and CurrentEdge
  // reports it as 5.
  part->wBindingEdgeBooklet = on ? 16 : 0;
  part->wBindingEdge = part->wBindingEdgeBooklet;
  EnableGutter(dialog, on);
}

void OnPosterChosen(HWND dialog, UiContext* context) {
  PrivateDevmode* part = Part(context);
  const LPARAM item = SelectedComboData(dialog, kPosterCombo);
  // Keeps a missing selection, -1, from becoming an index into kPosterPages; the old choice then
  // stays.
  if (item < 0 || item > 3) return;
  part->dwPosterChoice = static_cast<DWORD>(item);
  part->lPosterPages = kPosterPages[item];
  EnableDialogItem(dialog, kPosterDetail, item == static_cast<LPARAM>(kCustomPoster));
}

void OnCropColor(HWND dialog, UiContext* context) {
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dialog;
  cc.hInstance = reinterpret_cast<HWND>(GetPluginModule());
  cc.rgbResult = Part(context)->crCropMarkColor;
  // CC_RGBINIT makes the stored colour the one first selected. The result is taken over only when
  // the user confirms.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (ChooseColorWithCustomColors(cc, LayoutCustomColors())) Part(context)->crCropMarkColor = cc.rgbResult;
}

void OnPosterDetail(HWND dialog, UiContext* context) {
  LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kLayoutDetailTemplate, dialog, LayoutDetailDlgProc,
                          reinterpret_cast<LPARAM>(context));
}

void OnHelpButton(HWND dialog, const UiContext* context) {
  DWORD type = Part(context)->dwLayoutType;
  ShowHelpTopic(dialog, context->helpFile, type == kLayoutBooklet ? 5100 : type == kLayoutPoster ? 5120 : 5080);
}

void OnCancel(HWND dialog, UiContext* context) {
  if (const DialogState* state = StateOf(dialog)) {
    // Changes went straight into the live settings, so undoing them means copying the whole
    // snapshot back. Just the DEVMODEW structure itself is covered in the public part, matching
    // what OnInitDialog saved.
    std::memcpy(context->params->pPublicDM, &state->publicPart, sizeof(DEVMODEW));
    std::memcpy(Part(context), &state->privatePart, sizeof(PrivateDevmode));
  }
  EndDialog(dialog, IDCANCEL);
}

void Invert(DWORD& word, DWORD bit) { word ^= bit; }

// The selection and check-box commands; TRUE when a setting changed.
BOOL OnSetting(HWND dialog, UiContext* context, int id, UINT notification) {
  PrivateDevmode* part = Part(context);
  // A combo box also reports focus and drop-down events; only a new selection may write a setting
  // and cause a redraw.
  const bool chosen = notification == CBN_SELCHANGE;
  switch (id) {
    case kNupCombo:
      if (chosen) OnNupChosen(dialog, context);
      return chosen;
    case kBorderCombo:
      if (chosen) part->dwPageBorder = static_cast<DWORD>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
      return chosen;
    case kPortraitOrderCombo:
      // The word packs two orders: portrait in bits 0 to 3, landscape in bits 16 to 19. Each combo
      // replaces its own half, so 0x20001 with portrait order 4 becomes 0x20004.
      if (chosen) part->dwPageOrder = (part->dwPageOrder & 0xF0000) | static_cast<DWORD>(SelectedComboData(dialog, id));
      return chosen;
    case kLandscapeOrderCombo:
      if (chosen)
        part->dwPageOrder = (part->dwPageOrder & 0xF) | (static_cast<DWORD>(SelectedComboData(dialog, id)) << 16);
      return chosen;
    case kBindingCombo:
      if (chosen) OnBindingChosen(dialog, context);
      return chosen;
    case kSignatureCombo:
      if (chosen) {
        LONG signature = static_cast<LONG>(SelectedComboData(dialog, id));
        part->lBookletSignature = signature == 0 ? -1 : signature;
      }
      return chosen;
    case kPosterCombo:
      if (chosen) OnPosterChosen(dialog, context);
      return chosen;
    case kBookletBindingBox:
      OnBookletBinding(dialog, context);
      return TRUE;
    case kTwoPagesBox:
      Invert(part->dwBookletFlags, kBookletTwoPages);
      // The flag decides which set of strings the list uses, so the list is built again and the
      // signature selected anew.
      FillSignatureCombo(dialog, context);
      return TRUE;
    case kRightToLeftBox:
      Invert(part->dwBookletFlags, kBookletRightToLeft);
      return TRUE;
    case kCoverFirstBox:
      Invert(part->dwBookletFlags, kBookletCoverFirst);
      return TRUE;
    case kCoverBlankBox:
      Invert(part->dwBookletFlags, kBookletCoverBlank);
      return TRUE;
    case kLayoutFlagBox:
      part->wLayoutOptionFlag = part->wLayoutOptionFlag ? 0 : 1;
      return TRUE;
    case kCropMarksBox:
      Invert(part->dwPosterFlags, kPosterCropMarks);
      EnableDialogItem(dialog, kCropColor, (part->dwPosterFlags & kPosterCropMarks) != 0);
      return TRUE;
    case kOverlapBox:
      Invert(part->dwPosterFlags, kPosterOverlap);
      EnableAll(dialog, kMarginControls, (part->dwPosterFlags & kPosterOverlap) != 0);
      return TRUE;
  }
  return FALSE;
}

void OnCommand(HWND dialog, UiContext* context, int id, UINT notification) {
  switch (id) {
    case kGutterEdit:
    case kMarginEdit:
      OnLengthEdit(dialog, context, id, notification);
      // While a length is being typed just the preview follows; the summaries are left to
      // RefreshPreview.
      if (notification == EN_UPDATE || notification == EN_KILLFOCUS) UpdateLayoutPreview(dialog, context);
      return;
    case kCropColor:
      OnCropColor(dialog, context);
      return;
    case kPosterDetail:
      OnPosterDetail(dialog, context);
      return;
    case kRestoreDefaults:
      RestoreAllDefaults(context);
      // Reloads every control from the restored settings. The snapshot is not taken again, so
      // Cancel still returns to the settings the dialog opened with.
      InitLayoutOptionsDialog(dialog, context);
      return;
    case kHelpButton:
      OnHelpButton(dialog, context);
      return;
    case IDOK:
      // A zero answer from StoreLengthsOnOk keeps the dialog open.
      if (const DialogState* state = StateOf(dialog); state && StoreLengthsOnOk(dialog, context, state))
        EndDialog(dialog, IDOK);
      return;
    case IDCANCEL:
      OnCancel(dialog, context);
      return;
  }
  if (OnSetting(dialog, context, id, notification)) RefreshPreview(dialog, context);
}

void OnInitDialog(HWND dialog, UiContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // The DWLP_USER slot already holds the context, so the snapshot hangs on a window property. GPTR
  // returns zeroed memory, and OnDestroy releases it.
  auto* state = static_cast<DialogState*>(GlobalAlloc(GPTR, sizeof(DialogState)));
  if (state) {
    std::memcpy(&state->publicPart, context->params->pPublicDM, sizeof(DEVMODEW));
    // Must happen before InitLayoutOptionsDialog, which already writes the binding edge and gutter
    // in effect.
    std::memcpy(&state->privatePart, Part(context), sizeof(PrivateDevmode));
    SetPropW(dialog, kStateProperty, state);
  }
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  for (int id : {kGutterEdit, kMarginEdit}) DisableInputMethod(dialog, id);
  // A booklet has a binding check box where the other layouts have a labelled list, so the text of
  // the unused one is blanked. This follows SetDialogItemTexts so that the table cannot put the
  // text back.
  SetDlgItemTextW(dialog, IsBooklet(context) ? kBindingLabel : kBookletBindingBox, u"");
  InitLayoutOptionsDialog(dialog, context);
}

void OnDestroy(HWND dialog) {
  // RemovePropW detaches the handle and returns it, so the block is freed once and StateOf finds
  // nothing afterwards.
  if (HANDLE state = RemovePropW(dialog, kStateProperty)) GlobalFree(state);
}

}  // namespace

// Looks for the item data, not the list position, and takes the first match. FALSE leaves the
// selection as it was, so the caller can choose a fallback. CB_SETCURSEL sends no CBN_SELCHANGE,
// so selecting here does not run the change handlers.
BOOL SelectComboData(HWND dialog, int id, LPARAM value) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != value) continue;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return TRUE;
  }
  return FALSE;
}

BOOL OnContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const UiContext* context,
                   const ContextHelpTable* table) {
  // WM_CONTEXTMENU passes the control in wParam, whereas WM_HELP passes a HELPINFO in lParam that
  // names it.
  HWND control = reinterpret_cast<HWND>(wParam);
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    control = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
  }
  if (control) ShowContextHelp(control, context->helpFile, table);
  return TRUE;
}

LPARAM SelectedComboData(HWND dialog, int id) {
  LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  // Item data is asked for only with a valid index; -1 tells callers that nothing is selected.
  if (index < 0) return -1;
  return SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

}  // namespace layout_options

INT_PTR CALLBACK LayoutOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace layout_options;
  if (message == WM_INITDIALOG) {
    auto* context = reinterpret_cast<UiContext*>(lParam);
    // The handlers follow these pointers without testing them again. Ending here leaves DWLP_USER
    // empty, so later messages stop at the null test below.
    if (!context || !context->params || !context->params->pOEMDM || !context->params->pPublicDM) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    OnInitDialog(dialog, context);
    return TRUE;
  }
  UiContext* context = ContextOf(dialog);
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the context.
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL:
      OnLengthSpin(dialog, context, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_DRAWITEM:
      return OnDrawComboItem(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
      return OnContextHelp(message, wParam, lParam, context, kHelp);
    case WM_DESTROY:
      OnDestroy(dialog);
      // FALSE lets the default handling of WM_DESTROY go on.
      return FALSE;
  }
  return FALSE;
}
