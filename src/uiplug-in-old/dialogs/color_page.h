// The colour page of the document sheet: colour mode, the brightness,
// contrast and saturation sliders with the sample picture that follows
// them, colour matching (built-in choices or the user's settings from the
// model's CCM information file), halftone, black finish, dithering, the
// grey-level option and the colour-density switch. Every change goes into
// the DEVMODEs at once; Apply turns the matching choice into the colour
// tables.
#pragma once

#include "ui_context.h"

#include <private_devmode.h>

#include <win/types.h>

// Control ids the page's parts share.
enum : int {
  kColorModeAutomatic = 311,
  kColorModeMatched = 312,
  kColorModeMonochrome = 313,
  kColorModeVivid = 314,
  kColorModePhoto = 315,
  kColorDensityBox = 327,
  kColorSample = 320,
  kColorAdjustNone = 341,
  kColorAdjustMatching = 342,
  kColorAdjustScreen = 344,
  kColorAdjustUser = 345,
  kColorMatchingCombo = 346,
  kUserColorCombo = 347,
  kColorBrightnessEdit = 352,
  kColorBrightnessSlider = 353,
  kColorSaturationEdit = 357,
  kColorSaturationSlider = 358,
  kGreyBrightnessEdit = 2609,
  kGreyBrightnessSlider = 2610,
  kGreyContrastEdit = 2613,
  kGreyContrastSlider = 2614,
  kDitherFine = 2594,
  kDitherSmooth = 2595,
  kDitherLight = 2598,
  kDitherStandard = 2599,
  kDitherDark = 2600,
  kNoGreyscaleBox = 2629,
};

inline constexpr int kAdjustMinimum = -50;
inline constexpr int kAdjustMaximum = 50;
inline constexpr int kMostUserColorSettings = 100;

// Sample pictures.
inline constexpr UINT kSampleColor = 200;
inline constexpr UINT kSampleMonochrome = 210;
inline constexpr UINT kSampleVivid = 221;

// Range and position of one slider, trackbar or scroll bar.
void InitAdjustSlider(HWND page, int sliderId, int value);
// Stores one adjustment (held to -50..50) and moves the slider, the edit
// (when asked) and the sample after it.
void OnAdjustSlider(HWND page, UiContext* context, int sliderId, int value, BOOL scrollBar, BOOL rewriteEdit);
// BMPCTL_SETCOLORADJUST of one brightness and contrast for all three
// channels; `buffer` holds the seven values sent.
void SendColorAdjustToSample(HWND sample, const UiContext* context, SHORT* buffer, int brightness, int contrast);
// A picture of the dialog library into one of the page's picture controls.
void ShowPagePicture(HWND page, const UiContext* context, int controlId, UINT bitmap);
// The sample with one adjustment and picture.
void ShowSample(HWND page, UiContext* context, int brightness, int contrast, UINT picture);
// The monochrome sample for the checked dithering radios.
UINT MonochromeSamplePicture(BOOL fine, int densityRadio);
// Brightness sent to the sample in the colour modes without adjustment.
int DensitySampleBrightness(const UiContext* context);

// Fills the user-setting combo from the CCM information file and checks
// the stored choice against it.
void InitColorMatchingChoice(HWND page, UiContext* context);
// Sets every control from the DEVMODEs.
void InitColorPage(HWND page, UiContext* context);
// Shows the groups and the sample of the stored colour mode.
void ShowColorModeGroups(HWND page, UiContext* context);
// The sample for the stored settings after an adjustment moved.
void UpdateColorSample(HWND page, UiContext* context);
// The stored adjustments become the values a slider move is compared
// with; the grey ones can be forgotten, so the next move counts as a change.
void RememberAdjustments(const PrivateDevmode& part);
void ForgetLastGreyAdjustments();
// WM_HSCROLL from an adjustment slider; FALSE for any other control.
BOOL OnAdjustScroll(HWND page, UiContext* context, WPARAM wParam, HWND slider);
// EN_CHANGE of an adjustment's edit.
void OnAdjustEdit(HWND page, UiContext* context, int editId);
BOOL IsTrackbar(HWND control);
// The checked one of the dithering density radios, 0 for none.
int CheckedDensityRadio(HWND page);

// CBN_SELCHANGE of the user-setting combo.
void OnUserColorSettingChange(HWND page, UiContext* context);
// The dithering word's high byte as it prints: 0 stands for the model's
// own choice by resolution.
WORD EffectiveDitherHighByte(const UiContext* context, WORD high);

// WM_COMMAND of the page; TRUE when handled.
BOOL OnColorPageCommand(HWND page, UiContext* context, int id, UINT notification);
