// What the layout options dialog's files share: its controls, the state it
// keeps while it is open, and the steps of its initialisation that live
// beside their controls.
#pragma once

#include "dialog_helpers.h"
#include "layout_options.h"
#include "private_devmode.h"

#include <win/types.h>
#include <win/user.h>

namespace layout_options {

enum : int {
  kNupCombo = 721,
  kBorderLabel = 722,
  kBorderCombo = 723,
  kPortraitOrderCombo = 727,
  kLandscapeOrderCombo = 728,
  kLandscapeOrderLabel = 726,
  kBindingLabel = 729,
  kBindingCombo = 730,
  kSignatureCombo = 742,
  kTwoPagesBox = 744,
  kRightToLeftBox = 745,
  kBookletBindingBox = 746,
  kGutterEdit = 750,
  kGutterSpin = 751,
  kGutterUnit = 752,
  kPosterCombo = 761,
  kPosterDetail = 762,
  kCropMarksBox = 763,
  kCropColor = 764,
  kOverlapBox = 765,
  kMarginEdit = 766,
  kMarginSpin = 767,
  kMarginUnit = 768,
  kCoverFirstBox = 2746,
  kCoverBlankBox = 2747,
  kLayoutFlagBox = 2682,
  kRestoreDefaults = 21,
  kHelpButton = 50,
};

// Room for the edits' texts: ten characters and the terminator.
inline constexpr int kLengthTextChars = 11;

// The two length edits, 0 the gutter and 1 the overlap margin.
inline constexpr int kLengthCount = 2;

// The dialog's own block while it is open. Cancel puts the whole DEVMODE
// back, not only the layout fields: the dialog's "default for all" resets
// every group, and its flag at 626 lies outside the layout area.
struct DialogState {
  DEVMODEW publicPart;
  PrivateDevmode privatePart;
  // The text the dialog last wrote into each length edit and the stored
  // value it stands for. In inch units the text is rounded, so an edit
  // that still shows it was not edited and keeps the stored value.
  WCHAR shown[kLengthCount][kLengthTextChars];
  int shownValue[kLengthCount];
};

inline PrivateDevmode* Part(const UiContext* context) { return static_cast<PrivateDevmode*>(context->params->pOEMDM); }
inline BOOL InchUnits(const UiContext* context) { return context->measurementSystem == 1; }
inline bool IsBooklet(const UiContext* context) { return Part(context)->dwLayoutType == kLayoutBooklet; }

// Selects the combo's item whose data is `value`; FALSE when none is.
BOOL SelectComboData(HWND dialog, int id, LPARAM value);
LPARAM SelectedComboData(HWND dialog, int id);
// WM_HELP (the item of the HELPINFO) and WM_CONTEXTMENU (the window
// clicked): the control's What's-this topic.
BOOL OnContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const UiContext* context, const ContextHelpTable* table);

// The binding-edge combo for the current settings, with its item selected.
void FillBindingCombo(HWND dialog, UiContext* context);
// The two page-order combos for the current pages per sheet.
void FillPageOrderCombos(HWND dialog, UiContext* context);

// The length edits: their texts and units from the stored values, their
// typing stored as it goes, and their reading on OK (FALSE after the range
// message, with the focus on the edit).
void ShowLengths(HWND dialog, UiContext* context, DialogState* state);
void OnLengthEdit(HWND dialog, UiContext* context, int id, UINT notification);
BOOL StoreLengthsOnOk(HWND dialog, UiContext* context, const DialogState* state);
// WM_VSCROLL of either spin control.
void OnLengthSpin(HWND dialog, UiContext* context, HWND control, WPARAM wParam);
// WM_DRAWITEM of the owner-drawn combos (border style, page orders);
// FALSE for any other item.
BOOL OnDrawComboItem(const UiContext* context, const DRAWITEMSTRUCT* item);

}  // namespace layout_options
