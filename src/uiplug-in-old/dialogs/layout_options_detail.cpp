// The poster detail dialog: the sheet orientation of the tiles and the grid
// of a custom poster. Its saved values are process-wide, as the layout
// options dialog that opens it is modal on the sheet's thread.
#include "dialog_helpers.h"
#include "layout_options_state.h"
#include "localized_resources.h"
#include "preview_feeders.h"

namespace {

using layout_options::OnContextHelp;
using layout_options::Part;

enum : int {
  kAutomaticBox = 811,
  kLandscapeRadio = 812,
  kPortraitRadio = 813,
  kAcrossCombo = 822,
  kDownCombo = 824,
  kHelpButton = 50,
};

constexpr DWORD kAutomaticSheet = 0x1;
constexpr DWORD kLandscapeSheet = 0x2;
constexpr UINT kCaptionString = 10600;
constexpr UINT kFirstCountString = 10700;
constexpr UINT kHelpTopic = 5340;

constexpr DialogItemTextTable kItemTexts[] = {{810, 10601}, {811, 10607}, {812, 10602},           {813, 10603},
                                              {820, 10604}, {821, 10605}, {823, 10606},           {50, 2209},
                                              {2, 2211},    {1, 2210},    {kDialogItemTextEnd, 0}};
constexpr ContextHelpTable kHelp[] = {{810, 5341}, {811, 5341}, {812, 5341}, {813, 5341}, {820, 5342},
                                      {821, 5342}, {822, 5342}, {823, 5342}, {824, 5342}, {30, 5028},
                                      {50, 5047},  {1, 5011},   {2, 5012},   {0, 0}};

// The three values as the dialog found them, for Cancel to write back. The dialog changes the
// private part directly while it is open, so these are the only copy it has of the old settings.
LONG gSavedAcross;  // less 1, as the combos count
LONG gSavedDown;
DWORD gSavedFlags;

// There is no portrait bit: portrait is the absence of kLandscapeSheet. While the automatic bit is
// set both radios are disabled but still show the stored orientation, so clearing the box brings
// back the earlier choice.
void ShowOrientation(HWND dialog, const UiContext* context) {
  const DWORD flags = Part(context)->dwPosterFlags;
  const BOOL automatic = (flags & kAutomaticSheet) != 0;
  CheckDlgButton(dialog, kAutomaticBox, automatic ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, kLandscapeRadio, kPortraitRadio,
                   (flags & kLandscapeSheet) ? kLandscapeRadio : kPortraitRadio);
  EnableDialogItem(dialog, kLandscapeRadio, !automatic);
  EnableDialogItem(dialog, kPortraitRadio, !automatic);
}

// The count is 1-based and the combo strings 0-based, so a stored 3 asks for string index 2. The
// index that comes back is the one selected.
void FillCount(HWND dialog, const UiContext* context, int id, LONG value) {
  int index = FillComboFromStrings(dialog, context, id, 4, kFirstCountString, static_cast<int>(value - 1));
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void OnInitDialog(HWND dialog, UiContext* context) {
  // Later messages find the context here; until it is set the dialog procedure ignores them.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR caption[kItemTextLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, kCaptionString, caption, kItemTextLength + 1);
  SetWindowTextW(dialog, caption);
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  const PrivateDevmode* part = Part(context);
  // Taken before the controls are filled, and so before the user can change the private part
  // through them.
  gSavedAcross = part->lPosterAcross - 1;
  gSavedDown = part->lPosterDown - 1;
  gSavedFlags = part->dwPosterFlags;
  ShowOrientation(dialog, context);
  FillCount(dialog, context, kAcrossCombo, part->lPosterAcross);
  FillCount(dialog, context, kDownCombo, part->lPosterDown);
}

// TRUE when a setting changed.
BOOL OnSetting(HWND dialog, UiContext* context, int id, UINT notification) {
  PrivateDevmode* part = Part(context);
  switch (id) {
    case kAutomaticBox:
      // The bit is flipped rather than read from the box, and ShowOrientation then sets the check
      // mark from the bit so that the two agree. The landscape bit is left alone: 0x2 becomes 0x3,
      // and a second click gives 0x2 again.
      part->dwPosterFlags ^= kAutomaticSheet;
      ShowOrientation(dialog, context);
      return TRUE;
    case kLandscapeRadio:
      part->dwPosterFlags |= kLandscapeSheet;
      return TRUE;
    case kPortraitRadio:
      part->dwPosterFlags &= ~kLandscapeSheet;
      return TRUE;
    case kAcrossCombo:
    case kDownCombo: {
      // The combos also notify when they drop down, close or take the focus; only a new selection
      // is a change.
      if (notification != CBN_SELCHANGE) return FALSE;
      LPARAM data = layout_options::SelectedComboData(dialog, id);
      // The item data is the count less one, so data 2 stores a count of 3. A negative result
      // stores nothing.
      if (data < 0) return FALSE;
      (id == kAcrossCombo ? part->lPosterAcross : part->lPosterDown) = static_cast<LONG>(data + 1);
      return TRUE;
    }
  }
  return FALSE;
}

void OnCommand(HWND dialog, UiContext* context, int id, UINT notification) {
  switch (id) {
    case IDOK:
      // Each setting was stored as it was made, so OK has nothing left to write.
      EndDialog(dialog, IDOK);
      return;
    case IDCANCEL: {
      PrivateDevmode* part = Part(context);
      part->lPosterAcross = gSavedAcross + 1;
      part->lPosterDown = gSavedDown + 1;
      part->dwPosterFlags = gSavedFlags;
      EndDialog(dialog, IDCANCEL);
      return;
    }
    case kHelpButton:
      ShowHelpTopic(dialog, context->helpFile, kHelpTopic);
      return;
  }
  if (OnSetting(dialog, context, id, notification)) {
    // The preview is the layout options dialog's, behind this one.
    if (HWND owner = GetParent(dialog)) UpdateLayoutPreview(owner, context);
  }
}

}  // namespace

INT_PTR CALLBACK LayoutDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* context = reinterpret_cast<UiContext*>(lParam);
    // Checked once, here: Part() dereferences params without a test of its own, and the handlers
    // rely on the private part being there.
    if (!context || !context->params || !context->params->pOEMDM) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    OnInitDialog(dialog, context);
    return TRUE;
  }
  // A dialog receives messages such as WM_SETFONT before WM_INITDIALOG, when this slot is still
  // zero.
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return OnContextHelp(message, wParam, lParam, context, kHelp);
  }
  return FALSE;
}
