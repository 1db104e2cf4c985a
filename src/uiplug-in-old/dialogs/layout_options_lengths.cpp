// The gutter and overlap-margin edits of the layout options dialog. The
// stored values are 0.1 mm; in inch units the edits show hundredths of an
// inch, which cannot hold every stored value, so the dialog reads an edit
// back only when its text is no longer the one it wrote.
#include "dialog_helpers.h"
#include "layout_options_state.h"
#include "number_text.h"

#include <win/strings.h>

#include <algorithm>

namespace layout_options {

namespace {

struct LengthBox {
  int editId;
  int spinId;
  int unitId;
  int maximum;  // 0.1 mm
  UINT rangeLabel;
};

constexpr LengthBox kBoxes[kLengthCount] = {
    {kGutterEdit, kGutterSpin, kGutterUnit, 300, 4302},
    {kMarginEdit, kMarginSpin, kMarginUnit, 200, 4316},
};

constexpr SpinTableRow kSpinRows[kLengthCount] = {
    {kGutterSpin, kGutterEdit, 0, 300, 0, 0},
    {kMarginSpin, kMarginEdit, 0, 200, 0, 0},
};

// The last accepted texts, process-wide as the edits have always kept
// them: a focus that comes and goes without typing stores nothing.
WCHAR gLastAccepted[kLengthCount][kLengthTextChars];

int BoxOf(int editId) { return editId == kGutterEdit ? 0 : editId == kMarginEdit ? 1 : -1; }

int StoredLength(const UiContext* context, int box) {
  const PrivateDevmode* part = Part(context);
  return box == 0 ? part->wGutter : part->lOverlapMargin;
}

void StoreLength(UiContext* context, int box, int value) {
  PrivateDevmode* part = Part(context);
  if (box == 1) {
    part->lOverlapMargin = value;
    return;
  }
  part->wGutter = static_cast<WORD>(value);
  (IsBooklet(context) ? part->wGutterBooklet : part->wGutterNup) = static_cast<WORD>(value);
}

void EditText(HWND dialog, int id, LPWSTR text) {
  text[0] = 0;
  GetDlgItemTextW(dialog, id, text, kLengthTextChars);
}

}  // namespace

void ShowLengths(HWND dialog, UiContext* context, DialogState* state) {
  const BOOL inch = InchUnits(context);
  for (int box = 0; box < kLengthCount; ++box) {
    const LengthBox& b = kBoxes[box];
    int value = StoredLength(context, box);
    FormatLayoutLength(value, inch, state->shown[box], kLengthTextChars);
    state->shownValue[box] = value;
    // Remembered before it is set, so that the edit's own notice of the
    // new text is not taken for typing.
    lstrcpynW(gLastAccepted[box], state->shown[box], kLengthTextChars);
    SendDlgItemMessageW(dialog, b.editId, EM_LIMITTEXT, kLengthTextChars - 1, 0);
    SetDlgItemTextW(dialog, b.editId, state->shown[box]);
    SetDlgItemTextW(dialog, b.unitId, inch ? u"inch" : u"mm");
  }
  InitSpinControls(dialog, kSpinRows, kLengthCount);
}

void OnLengthEdit(HWND dialog, UiContext* context, int id, UINT notification) {
  const int box = BoxOf(id);
  if (box < 0) return;
  WCHAR text[kLengthTextChars];
  EditText(dialog, id, text);
  if (notification == EN_SETFOCUS) {
    lstrcpynW(gLastAccepted[box], text, kLengthTextChars);
    return;
  }
  if (notification != EN_KILLFOCUS && notification != EN_UPDATE) return;
  if (!lstrcmpW(text, gLastAccepted[box])) return;
  lstrcpynW(gLastAccepted[box], text, kLengthTextChars);
  const BOOL inch = InchUnits(context);
  DWORD read = 0;
  if (ParseFixedPointNumber(text, inch ? 2 : 1, &read) != 0) return;
  long long value = inch ? (static_cast<long long>(read) * 2540 + 500) / 1000 : read;
  StoreLength(context, box, static_cast<int>(std::clamp<long long>(value, 0, kBoxes[box].maximum)));
}

BOOL StoreLengthsOnOk(HWND dialog, UiContext* context, const DialogState* state) {
  const BOOL inch = InchUnits(context);
  int values[kLengthCount] = {};
  for (int box = 0; box < kLengthCount; ++box) {
    const LengthBox& b = kBoxes[box];
    WCHAR text[kLengthTextChars];
    EditText(dialog, b.editId, text);
    if (!lstrcmpW(text, state->shown[box])) {
      values[box] = state->shownValue[box];
      continue;
    }
    if (!ReadLayoutLength(text, inch, &values[box]) || values[box] > b.maximum) {
      ShowNumberRangeError(context, dialog, b.rangeLabel, b.maximum, inch, inch ? 2 : 1);
      SetFocus(GetDlgItem(dialog, b.editId));
      return FALSE;
    }
  }
  for (int box = 0; box < kLengthCount; ++box) StoreLength(context, box, values[box]);
  return TRUE;
}

void OnLengthSpin(HWND dialog, UiContext* context, HWND control, WPARAM wParam) {
  HandleLengthSpinScroll(dialog, control, wParam, kSpinRows, kLengthCount, InchUnits(context));
}

}  // namespace layout_options

void FormatLayoutLength(int tenthsMillimetre, BOOL inch, LPWSTR text, int length) {
  const int shown = inch ? TenthsMillimetreToHundredthsInch(tenthsMillimetre) : tenthsMillimetre;
  FormatFixedPointNumber(text, static_cast<DWORD>(length), static_cast<DWORD>(std::max(shown, 0)), inch ? 2 : 1);
}

BOOL ReadLayoutLength(LPCWSTR text, BOOL inch, int* tenthsMillimetre) {
  DWORD read = 0;
  if (ParseFixedPointNumber(text, inch ? 2 : 1, &read) != 0 || read > kFixedPointMax) return FALSE;
  *tenthsMillimetre = static_cast<int>(inch ? static_cast<long long>(read) * 254 / 100 : read);
  return TRUE;
}
