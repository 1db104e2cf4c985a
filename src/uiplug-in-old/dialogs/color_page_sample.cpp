// The four adjustment sliders of the colour page and the sample picture
// that follows them.
#include "bitmap_control.h"
#include "color_page.h"
#include "dialog_helpers.h"
#include "setting_conflicts.h"

#include <model_records.h>

#include <win/commctrl.h>
#include <win/strings.h>

#include <algorithm>

namespace {

// One row per adjustment. The row number also indexes gLastValue, so the two arrays run in step.
struct AdjustSlider {
  int slider;
  int edit;
  SHORT PrivateDevmode::*field;
};
// The grey rows must stay first: ForgetLastGreyAdjustments clears entries 0 and 1 by number.
constexpr AdjustSlider kSliders[] = {
    {kGreyBrightnessSlider, kGreyBrightnessEdit, &PrivateDevmode::sGreyBrightness},
    {kGreyContrastSlider, kGreyContrastEdit, &PrivateDevmode::sGreyContrast},
    {kColorBrightnessSlider, kColorBrightnessEdit, &PrivateDevmode::sColorBrightness},
    {kColorSaturationSlider, kColorSaturationEdit, &PrivateDevmode::sColorSaturation},
};

// The values stored last, process-wide as the page has always kept them:
// a slider that reports the value it already has changes nothing.
int gLastValue[std::size(kSliders)];

// Also serves as the test whether a control is an adjustment slider at all; -1 means it is not.
int SliderRow(int sliderId) {
  for (size_t i = 0; i < std::size(kSliders); ++i)
    if (kSliders[i].slider == sliderId) return static_cast<int>(i);
  return -1;
}

constexpr int kDensitySampleBrightness = 20;
constexpr int kScreenBrightnessShift = 5;

}  // namespace

void ShowPagePicture(HWND page, const UiContext* context, int controlId, UINT bitmap) {
  if (HWND picture = GetDlgItem(page, controlId))
    SendMessageW(picture, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), bitmap);
}

// Decides by window class, ignoring case. A slider of any other class is driven as a scroll bar
// control, which has different messages and does not move by itself.
BOOL IsTrackbar(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  return !lstrcmpiW(name, u"msctls_trackbar") || !lstrcmpiW(name, u"msctls_trackbar32");
}

// Both kinds run from 0 to 100, so a stored value is shifted by 50: -50 sits at 0, 0 in the middle
// and 50 at 100. OnAdjustScroll takes the 50 off again.
void InitAdjustSlider(HWND page, int sliderId, int value) {
  HWND slider = GetDlgItem(page, sliderId);
  if (!slider) return;
  if (IsTrackbar(slider)) {
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(slider, TBM_SETPOS, TRUE, value + 50);
  } else {
    SetScrollRange(slider, SB_CTL, 0, 100, FALSE);
    SetScrollPos(slider, SB_CTL, value + 50, TRUE);
  }
}

void RememberAdjustments(const PrivateDevmode& part) {
  for (size_t i = 0; i < std::size(kSliders); ++i) gLastValue[i] = part.*kSliders[i].field;
}

// The remembered values become 0, so the next grey value other than 0 is stored and reported.
void ForgetLastGreyAdjustments() { gLastValue[0] = gLastValue[1] = 0; }

// Slider moves and typed numbers both end here. Rewriting the edit raises EN_CHANGE, which comes
// back through OnAdjustEdit with the same value and without a rewrite, so it neither notifies
// twice nor loops.
void OnAdjustSlider(HWND page, UiContext* context, int sliderId, int value, BOOL scrollBar, BOOL rewriteEdit) {
  PrivateDevmode* part = PrivatePartOf(context);
  int row = SliderRow(sliderId);
  if (!part || row < 0) return;
  value = std::clamp(value, kAdjustMinimum, kAdjustMaximum);
  if (value != gLastValue[row]) {
    // Must be set before the edit is rewritten below, or the returning EN_CHANGE would count as
    // another change.
    gLastValue[row] = value;
    part->*kSliders[row].field = static_cast<SHORT>(value);
    NotifySettingChanged(page, context);
  }
  // Not asked for while the user types, as it would replace the text under the caret. A typed 80
  // therefore stays visible in the edit while 50 is stored.
  if (rewriteEdit) SetDlgItemInt(page, kSliders[row].edit, static_cast<UINT>(value), TRUE);
  if (HWND slider = GetDlgItem(page, sliderId)) {
    if (scrollBar)
      SetScrollPos(slider, SB_CTL, value + 50, TRUE);
    else
      SendMessageW(slider, TBM_SETPOS, TRUE, value + 50);
  }
  UpdateColorSample(page, context);
}

BOOL OnAdjustScroll(HWND page, UiContext* context, WPARAM wParam, HWND slider) {
  int id = slider ? GetDlgCtrlID(slider) : 0;
  if (SliderRow(id) < 0) return FALSE;
  const BOOL scrollBar = !IsTrackbar(slider);
  const int code = LOWORD(wParam);
  int position = 0;
  // Only while the thumb is dragged does the message carry the position used here; for the other
  // codes the control is asked.
  if (code == SB_THUMBTRACK)
    position = HIWORD(wParam);
  else if (scrollBar)
    position = GetScrollPos(slider, SB_CTL);
  else
    position = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
  int value = position - 50;
  // A trackbar has already moved when its message arrives, but a scroll bar leaves that to its
  // owner. At position 95, a page right gives 45 + 5 = 50, which moves the bar to 100; one more is
  // held at 50.
  if (scrollBar) {
    if (code == SB_LINELEFT) value -= 1;
    if (code == SB_LINERIGHT) value += 1;
    if (code == SB_PAGELEFT) value -= 5;
    if (code == SB_PAGERIGHT) value += 5;
  }
  OnAdjustSlider(page, context, id, value, scrollBar, TRUE);
  return TRUE;
}

void OnAdjustEdit(HWND page, UiContext* context, int editId) {
  for (const AdjustSlider& row : kSliders) {
    if (row.edit != editId) continue;
    // An emptied edit is a number about to be typed, so the stored value stays as it is.
    if (!GetWindowTextLengthW(GetDlgItem(page, editId))) return;
    BOOL read = FALSE;
    int value = static_cast<int>(GetDlgItemInt(page, editId, &read, TRUE));
    // A sign alone is no number yet.
    if (!read) return;
    HWND slider = GetDlgItem(page, row.slider);
    OnAdjustSlider(page, context, row.slider, value, slider && !IsTrackbar(slider), FALSE);
    return;
  }
}

// The buffer needs room for seven values: three brightnesses, three contrasts and a 0. Brightness
// 10 and contrast 20 with the screen choice are sent as 5, 5, 5, 20, 20, 20, 0. The shift affects
// the sample alone, not the stored value, and can take it below -50.
void SendColorAdjustToSample(HWND sample, const UiContext* context, SHORT* buffer, int brightness, int contrast) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!sample || !buffer) return;
  // The screen-matched colour prints a little darker than the others.
  if (part && part->wColorPrinting && part->wColorMode == 0 && part->wColorAdjust == 2)
    brightness -= kScreenBrightnessShift;
  for (int i = 0; i < 3; ++i) {
    buffer[i] = static_cast<SHORT>(brightness);
    buffer[3 + i] = static_cast<SHORT>(contrast);
  }
  buffer[6] = 0;
  SendMessageW(sample, BMPCTL_SETCOLORADJUST, 0, reinterpret_cast<LPARAM>(buffer));
}

void ShowSample(HWND page, UiContext* context, int brightness, int contrast, UINT picture) {
  HWND sample = GetDlgItem(page, kColorSample);
  if (!sample) return;
  SHORT buffer[7] = {};
  SendColorAdjustToSample(sample, context, buffer, brightness, contrast);
  ShowPagePicture(page, context, kColorSample, picture);
}

// With no density radio checked (0) the standard picture is used: 383 for fine, 380 for smooth.
UINT MonochromeSamplePicture(BOOL fine, int densityRadio) {
  if (fine) return densityRadio == kDitherDark ? 385 : densityRadio == kDitherLight ? 384 : 383;
  return densityRadio == kDitherDark ? 382 : densityRadio == kDitherLight ? 381 : 380;
}

int DensitySampleBrightness(const UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const bool capable = context && (context->model.dwCapabilityFlags & kCapOfficeDocument);
  // The stored switch counts only on a model with the capability, so a value left set on another
  // model does not brighten the sample.
  return capable && part && part->wColorDensity ? kDensitySampleBrightness : 0;
}

int CheckedDensityRadio(HWND page) {
  for (int id : {kDitherLight, kDitherStandard, kDitherDark})
    if (IsDlgButtonChecked(page, id) == BST_CHECKED) return id;
  return 0;
}

void UpdateColorSample(HWND page, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return;
  if (!part->wColorPrinting) {
    // The dithering is read from the radios, not from the stored word, so they must be set before
    // this runs.
    BOOL fine = IsDlgButtonChecked(page, kDitherFine) == BST_CHECKED;
    ShowSample(page, context, part->sGreyBrightness, part->sGreyContrast,
               MonochromeSamplePicture(fine, CheckedDensityRadio(page)));
  } else if (part->wColorMode == 0) {
    ShowSample(page, context, part->sColorBrightness, part->sColorSaturation, kSampleColor);
  } else {
    ShowSample(page, context, DensitySampleBrightness(context), 0, kSampleColor);
  }
}
