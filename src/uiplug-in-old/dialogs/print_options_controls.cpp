// The trackbars and offset boxes of the print options dialog. The offsets
// are kept in 0.1 mm; users of inches see hundredths of an inch, which
// cannot hold every 0.1 mm value, so a box's text is converted back only
// when the user changed it: an offset that was merely shown keeps its exact
// stored value.
#include "print_options_controls.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "number_text.h"
#include "private_devmode.h"

#include <win/commctrl.h>
#include <win/strings.h>

#include <algorithm>
#include <cstdint>

namespace print_options {

namespace {

constexpr WORD kThinningSteps[] = {33, 50, 66, 100};
constexpr WORD kDarknessSteps[] = {1, 2, 3, 4, 5};
constexpr int kThinningLast = 3;
constexpr int kDarknessLast = 4;
// A value that is none of the steps shows at this position.
constexpr int kThinningFallback = 2;
constexpr int kDarknessFallback = 3;

constexpr UINT kMillimetreString = 9422;
constexpr UINT kInchString = 9423;
constexpr UINT kOffsetXLabel = 9424;
constexpr UINT kOffsetYLabel = 9425;

// The boxes take ten characters; the text kept to notice a real change is
// the first nine of them.
constexpr int kOffsetTextLimit = 10;
constexpr int kKeptTextLength = 9;

constexpr SpinTableRow kOffsetSpins[] = {
    {kOffsetXSpin, kOffsetXEdit, 0, kMaximumOffset, 0, 0},
    {kOffsetYSpin, kOffsetYEdit, 0, kMaximumOffset, 0, 0},
};

// Process-wide, as the dialog has always kept them: the last text of each
// offset box.
WCHAR gKeptOffsetText[2][kKeptTextLength + 1];

bool IsScrollBar(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  return !_wcsicmp(name, u"scrollbar");
}

template <size_t N>
int PositionOf(const WORD (&steps)[N], WORD value, int fallback) {
  for (size_t i = 0; i < N; ++i)
    if (steps[i] == value) return static_cast<int>(i);
  return fallback;
}

void SetBar(HWND dialog, int id, int last, int position) {
  HWND bar = GetDlgItem(dialog, id);
  if (!bar) return;
  if (IsScrollBar(bar)) {
    SetScrollRange(bar, SB_CTL, 0, last, FALSE);
    SetScrollPos(bar, SB_CTL, position, TRUE);
  } else {
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, last));
    SendMessageW(bar, TBM_SETPOS, TRUE, position);
  }
}

void ShowThinningValue(HWND dialog, const UiContext* context) {
  if (const PrivateDevmode* part = PrivatePart(context))
    SetDlgItemInt(dialog, kThinningValue, part->wImageThinOut, FALSE);
}

// The value under the position, taken when the user lets go of the bar.
void TakePosition(HWND dialog, UiContext* context, bool darkness, int position) {
  if (darkness) {
    WORD value = kDarknessSteps[position];
    if (value == context->printOptions.darkness) return;
    context->printOptions.darkness = value;
  } else {
    PrivateDevmode* part = PrivatePart(context);
    WORD value = kThinningSteps[position];
    if (!part || value == part->wImageThinOut) return;
    part->wImageThinOut = value;
  }
  NotifyPageChanged(dialog);
}

int Slot(int editId) { return editId == kOffsetYEdit ? 1 : 0; }

WORD& SnapshotOffset(UiContext* context, int editId) {
  return editId == kOffsetYEdit ? context->printOptions.offsetY : context->printOptions.offsetX;
}

int Decimals(BOOL inch) { return inch ? 2 : 1; }

void FormatOffset(WORD tenths, BOOL inch, LPWSTR text, DWORD length) {
  DWORD shown = inch ? static_cast<DWORD>(TenthsMillimetreToHundredthsInch(tenths)) : tenths;
  FormatFixedPointNumber(text, length, shown, Decimals(inch));
}

// A typed offset in 0.1 mm, inches rounded to the nearest tenth of a
// millimetre; FALSE when the text is no number.
BOOL ReadOffset(LPCWSTR text, BOOL inch, DWORD* tenths) {
  DWORD value = 0;
  if (ParseFixedPointNumber(text, Decimals(inch), &value) != 0) return FALSE;
  uint64_t converted = inch ? (static_cast<uint64_t>(value) * 2540 + 500) / 1000 : value;
  *tenths = static_cast<DWORD>(std::min<uint64_t>(converted, UINT32_MAX));
  return TRUE;
}

}  // namespace

PrivateDevmode* PrivatePart(const UiContext* context) {
  return context && context->params ? static_cast<PrivateDevmode*>(context->params->pOEMDM) : nullptr;
}

BOOL ShowsInches(const UiContext* context) { return context && context->measurementSystem == 1; }

void InitTrackbars(HWND dialog, const UiContext* context) {
  if (const PrivateDevmode* part = PrivatePart(context))
    SetBar(dialog, kThinningBar, kThinningLast, PositionOf(kThinningSteps, part->wImageThinOut, kThinningFallback));
  ShowThinningValue(dialog, context);
  SetBar(dialog, kDarknessBar, kDarknessLast,
         PositionOf(kDarknessSteps, context->printOptions.darkness, kDarknessFallback));
}

void OnTrackbarScroll(HWND dialog, UiContext* context, HWND control, WPARAM wParam) {
  if (!control || !context) return;
  const int id = GetDlgCtrlID(control);
  if (id != kThinningBar && id != kDarknessBar) return;
  const bool darkness = id == kDarknessBar;
  const int last = darkness ? kDarknessLast : kThinningLast;
  const bool scrollBar = IsScrollBar(control);
  const UINT code = LOWORD(wParam);
  int position = scrollBar ? GetScrollPos(control, SB_CTL) : static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
  switch (code) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      if (scrollBar) position = static_cast<SHORT>(HIWORD(wParam));
      break;
    case SB_LINELEFT:
    case SB_PAGELEFT:
      if (scrollBar) --position;
      SelectCurrentDriverSetting(dialog, context);
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      if (scrollBar) ++position;
      SelectCurrentDriverSetting(dialog, context);
      break;
    case SB_LEFT:
      position = 0;
      break;
    case SB_RIGHT:
      position = last;
      break;
  }
  position = std::clamp(position, 0, last);
  if (code == TB_ENDTRACK) TakePosition(dialog, context, darkness, position);
  ShowThinningValue(dialog, context);
  if (scrollBar)
    SetScrollPos(control, SB_CTL, position, TRUE);
  else if (code == TB_ENDTRACK)
    SendMessageW(control, TBM_SETPOS, TRUE, position);
}

void InitOffsets(HWND dialog, const UiContext* context) {
  const BOOL inch = ShowsInches(context);
  WCHAR unit[64] = {};
  LoadLocalizedString(context->stringLibrary, inch ? kInchString : kMillimetreString, unit, 64);
  SetDlgItemTextW(dialog, kOffsetXUnit, unit);
  SetDlgItemTextW(dialog, kOffsetYUnit, unit);
  for (int id : {kOffsetXEdit, kOffsetYEdit}) {
    WCHAR text[kFixedPointTextLength] = {};
    FormatOffset(id == kOffsetYEdit ? context->printOptions.offsetY : context->printOptions.offsetX, inch, text,
                 kFixedPointTextLength);
    // Filling the box is no edit: the text it is about to show is already
    // the kept one, so its EN_CHANGE changes nothing.
    lstrcpynW(gKeptOffsetText[Slot(id)], text, kKeptTextLength + 1);
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kOffsetTextLimit, 0);
    SetDlgItemTextW(dialog, id, text);
  }
  InitSpinControls(dialog, kOffsetSpins, 2);
}

void OnOffsetEdit(HWND dialog, UiContext* context, int editId, UINT notification) {
  if (!context) return;
  WCHAR text[kOffsetTextLimit + 1] = {};
  GetDlgItemTextW(dialog, editId, text, kOffsetTextLimit + 1);
  WCHAR brief[kKeptTextLength + 1] = {};
  lstrcpynW(brief, text, kKeptTextLength + 1);
  LPWSTR kept = gKeptOffsetText[Slot(editId)];
  if (notification == EN_SETFOCUS) {
    lstrcpynW(kept, brief, kKeptTextLength + 1);
    return;
  }
  if (notification != EN_CHANGE && notification != EN_UPDATE) return;
  if (!lstrcmpW(brief, kept)) return;
  lstrcpynW(kept, brief, kKeptTextLength + 1);
  DWORD tenths = 0;
  if (!ReadOffset(text, ShowsInches(context), &tenths)) tenths = 0;
  const WORD limited = static_cast<WORD>(std::min<DWORD>(tenths, kMaximumOffset));
  WORD& stored = SnapshotOffset(context, editId);
  if (limited == stored) return;
  SelectCurrentDriverSetting(dialog, context);
  NotifyPageChanged(dialog);
  stored = limited;
}

BOOL OnOffsetSpin(HWND dialog, const UiContext* context, HWND control, WPARAM wParam) {
  return HandleLengthSpinScroll(dialog, control, wParam, kOffsetSpins, 2, ShowsInches(context));
}

int CheckOffsets(HWND dialog, const UiContext* context) {
  const BOOL inch = ShowsInches(context);
  const struct {
    int edit;
    UINT label;
  } boxes[] = {{kOffsetXEdit, kOffsetXLabel}, {kOffsetYEdit, kOffsetYLabel}};
  for (const auto& box : boxes) {
    WCHAR text[kOffsetTextLimit + 1] = {};
    GetDlgItemTextW(dialog, box.edit, text, kOffsetTextLimit + 1);
    DWORD tenths = 0;
    if (ReadOffset(text, inch, &tenths) && tenths <= kMaximumOffset) continue;
    ShowNumberRangeError(context, dialog, box.label, kMaximumOffset, inch, Decimals(inch));
    SetFocus(GetDlgItem(dialog, box.edit));
    return box.edit;
  }
  return 0;
}

}  // namespace print_options
