// The setup page of the document sheet: paper, source, media, orientation,
// layout, two-sided printing, colour or monochrome and the saved settings,
// with the source picture, the layout preview and the summaries beside
// them. The page keeps no state of its own: every control is filled from
// the sheet's DEVMODEs, and every change that can clash with another
// setting is checked first and taken back when the user declines.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

// The page's own controls; the paper, source and media combos are in
// setup_page_combos.h.
enum : int {
  kRestoreDefaults = 20,
  kRestoreAll = 21,
  kPaperOptionsButton = 117,
  kLayoutCombo = 121,
  kLayoutOptionsButton = 122,
  kTwoSidedLabel = 130,
  kTwoSidedCombo = 131,
  kTwoSidedPicture = 132,
  kTwoSidedHelp = 133,
  kSaveButton = 142,
  kDeleteButton = 143,
  kMonochromeBox = 160,
  kPortraitRadio = 231,
  kLandscapeRadio = 232,
  kLandscapeReversedBox = 233,
  kPortraitReversedBox = 234,
  kOrientationPicture = 235,
  kVersionButton = 442,
};

// The dialogs the page's buttons open: {button, template, procedure}.
struct SetupDialogRow {
  int buttonId;
  UINT templateId;
  DLGPROC procedure;
};

// Fills every control; with `keepList` the saved-settings combo stays as
// it is.
void InitSetupPage(HWND page, UiContext* context, BOOL keepList);
// WM_COMMAND of the page; TRUE when the settings changed.
BOOL OnSetupPageCommand(HWND page, UiContext* context, int id, UINT notification, LPARAM lParam);

// What the layout combo's item `data` (0 normal, 1 booklet, 2 poster, 3-8
// N-up) stores: layout type, N-up code, pages per sheet, across and down.
struct LayoutChoice {
  DWORD layoutType;
  DWORD code;
  DWORD pages;
  DWORD across;
  DWORD down;
};
LayoutChoice LayoutChoiceOfItem(int data);

// The binding edge after two-sided printing changed to `duplex`.
WORD BindingEdgeForDuplex(WORD edge, SHORT duplex, WORD paperId, SHORT width, SHORT length);

// The orientation picture's bitmap.
UINT OrientationBitmap(SHORT orientation, WORD landscapeDirection, WORD portraitDirection);
