// The watermark edit dialog: text, size, angle, font, colour, trim,
// placement and offsets of the sheet's edit copy, with the preview
// following every change. Only OK reads the boxes back; the list dialog
// stores the copy.
#include "watermark_dialogs.h"
#include "watermark_dialogs_imp.h"

#include "custom_colors.h"
#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "watermark_preview.h"

#include <win/commctrl.h>
#include <win/commdlg.h>
#include <win/process.h>
#include <win/strings.h>

#include <algorithm>

namespace {

// The control ids of the dialog template. Code below does arithmetic on some of them, so the trim
// and item ranges cannot be renumbered one id at a time.
constexpr int kText = 1011;
constexpr int kSize = 1013;
constexpr int kSizeSlider = 1014;
constexpr int kAngle = 1016;
constexpr int kAngleSlider = 1017;
constexpr int kFontButton = 1018;
constexpr int kColorButton = 1019;
constexpr int kTrimLabel = 1020;
// A trim button's distance from this id is the stored trim value, so a click on 1023 stores 2. The
// four ids must stay consecutive and in this order.
constexpr int kFirstTrim = 1021;
constexpr int kLastTrim = 1024;
constexpr int kPositionCombo = 1031;
constexpr int kXOffset = 1034;
constexpr int kYOffset = 1037;
constexpr int kItemLabel = 1040;
// The distance from this id is the number of the style bit, so 1043 stands for 1 << 2 = 4. These
// ids must stay consecutive too.
constexpr int kFirstItem = 1041;
constexpr int kLastItem = 1044;
constexpr int kXSlider = 2721;
constexpr int kYSlider = 2722;
constexpr int kCentredRadio = 2719;
constexpr int kMovedRadio = 2720;
constexpr int kPreview = 912;
constexpr int kHelp = 50;
constexpr UINT kTitleString = 10400;
constexpr UINT kFirstPositionString = 10100;
constexpr UINT kEditHelpTopic = 5207;
// The highest position NormaliseRecord accepts. A tiled watermark has its trim set to 0, and its
// trim and offset controls are disabled.
constexpr WORD kTiled = 7;
constexpr WORD kItemBits = 0x000F;

// Pairs of item id and string id. The table is passed on without a count, so the
// kDialogItemTextEnd row has to stay last.
constexpr DialogItemTextTable kTexts[] = {
    {1010, 2700},  {2716, 2704},  {1012, 2707},  {1015, 2708},  {1019, 2709},           {1018, 2705},
    {1030, 2711},  {1032, 2710},  {1033, 2714},  {1036, 2715},  {2719, 2712},           {140, 9601},
    {142, 9602},   {143, 9603},   {50, 2209},    {2728, 10400}, {1020, 10401},          {1021, 10402},
    {1022, 10403}, {1023, 10404}, {1024, 10405}, {1040, 11600}, {1041, 11601},          {1042, 11602},
    {1043, 11603}, {1044, 11604}, {1, 2210},     {2, 2211},     {kDialogItemTextEnd, 0}};
constexpr ContextHelpTable kHelpTable[] = {
    {2716, 5200}, {1011, 5200}, {1012, 5201}, {1013, 5201}, {1014, 5201}, {1015, 5202}, {1016, 5202},
    {1017, 5202}, {1019, 5204}, {1018, 5203}, {912, 5181},  {1020, 5205}, {1021, 5205}, {1022, 5205},
    {1023, 5205}, {1024, 5205}, {1030, 5206}, {1031, 5206}, {1032, 5206}, {1033, 5206}, {1034, 5206},
    {1035, 5206}, {1036, 5206}, {1037, 5206}, {1038, 5206}, {1040, 5208}, {1041, 5208}, {1042, 5208},
    {1043, 5208}, {1044, 5208}, {50, 5047},   {1, 5011},    {2, 5012},    {0, 0}};
// InitWatermarkEditDialog pairs these rows by index with its values array. The order size, angle,
// x, y must be the same in both places.
constexpr SpinTableRow kSpins[] = {{2717, kSize, 1, 600, 0, 0},
                                   {2718, kAngle, -180, 180, 1, 0},
                                   {1035, kXOffset, -1000, 1000, 1, 0},
                                   {1038, kYOffset, -1000, 1000, 1, 0}};
constexpr int kSpinCount = 4;

// The numeric boxes' last accepted texts and the sliders' last values.
struct EditDialogState {
  WCHAR sizeText[kNumericTextLength + 1];
  WCHAR angleText[kNumericTextLength + 1];
  WCHAR xText[kNumericTextLength + 1];
  WCHAR yText[kNumericTextLength + 1];
  // OnSlider steps a scroll bar from these two values and ignores a scroll that does not change
  // them. Code that changes the size or the angle in the record must keep them in step, as OnFont
  // does.
  int lastSize;
  int lastAngle;
};
EditDialogState gEdit;

// Null until OnInit has stored the context. Windows sends messages to a dialog before
// WM_INITDIALOG, which is why WatermarkEditDlgProc tests the result.
UiContext* ContextOf(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

LRESULT Preview(HWND dialog, UINT message, WPARAM repaint, LPARAM value) {
  return SendDlgItemMessageW(dialog, kPreview, message, repaint, value);
}
// Packs x into the low and y into the high 16 bits. The masks stop a negative x from spilling into
// y: x = -5 and y = 10 give 0x000AFFFB.
LPARAM Offsets(const WatermarkRecord& r) {
  return static_cast<LPARAM>((r.xOffset & 0xFFFF) | ((r.yOffset & 0xFFFF) << 16));
}

// The slider may be a trackbar or a plain scroll bar, and the two need different messages. When no
// class name can be read, the name stays empty and the control is treated as a scroll bar.
bool IsTrackbar(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  return !_wcsicmp(name, u"msctls_trackbar") || !_wcsicmp(name, u"msctls_trackbar32");
}

void SetSlider(HWND dialog, int id, int minimum, int maximum, int position) {
  HWND slider = GetDlgItem(dialog, id);
  if (!slider) return;
  if (IsTrackbar(slider)) {
    // The range goes before the position, because a trackbar limits a position to the range it has
    // at that moment: under the default 0 to 100, a size of 300 would end at 100. The range
    // messages do not redraw; the position message does.
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(slider, TBM_SETRANGEMAX, FALSE, maximum);
    // The same step of 10 that OnSlider applies itself for the page codes of a plain scroll bar.
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
  } else {
    SetScrollRange(slider, SB_CTL, minimum, maximum, FALSE);
    SetScrollPos(slider, SB_CTL, position, TRUE);
  }
}

// Moves the thumb within the range SetSlider gave it. Setting a position from code sends no
// WM_HSCROLL, so this does not lead back into OnSlider.
void MoveSlider(HWND dialog, int id, int position) {
  HWND slider = GetDlgItem(dialog, id);
  if (!slider) return;
  if (IsTrackbar(slider))
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
  else
    SetScrollPos(slider, SB_CTL, position, TRUE);
}

// Reads a number box; FALSE for an empty or unreadable text.
BOOL ReadBox(HWND dialog, int id, int* value) {
  // An empty box returns before *value is written, while an unreadable one stores the 0 that
  // GetDlgItemInt gives. Callers must go by the result, not by the value.
  if (GetWindowTextLengthW(GetDlgItem(dialog, id)) == 0) return FALSE;
  BOOL ok = FALSE;
  *value = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
  return ok;
}

void SetItemBoxes(HWND dialog, WORD style) {
  for (int id = kFirstItem; id <= kLastItem; ++id)
    CheckDlgButton(dialog, id, style & (1u << (id - kFirstItem)) ? BST_CHECKED : BST_UNCHECKED);
}

// Tiling covers the page: no offsets and no trim to choose.
void EnableWatermarkPositionGroup(HWND dialog, BOOL enable) {
  for (int id : {1033, kXOffset, 1035, 1036, kYOffset, 1038}) EnableWindow(GetDlgItem(dialog, id), enable);
  for (int id = kFirstTrim; id <= kLastTrim; ++id) EnableWindow(GetDlgItem(dialog, id), enable);
}

// Replaces values out of range by defaults rather than moving them to the nearest limit: a size of
// 700 becomes 72, an angle of 200 becomes 45, an offset of 1500 becomes 0.
// ReadWatermarkNumberFields, by contrast, clamps what the user typed.
void NormaliseRecord(WatermarkRecord& r) {
  if (r.fontSize == 0 || r.fontSize > 600) r.fontSize = 72;
  if (r.angle < -180 || r.angle > 180) r.angle = 45;
  if (r.xOffset < -1000 || r.xOffset > 1000) r.xOffset = 0;
  if (r.yOffset < -1000 || r.yOffset > 1000) r.yOffset = 0;
  if (r.position > kTiled) r.position = 3;
  // Trim applies to neither a built-in watermark (any style bit set) nor a tiled one.
  if (r.style || r.position == kTiled) r.trim = 0;
}

// Finds the entry by its item data, not by its index. CB_SETCURSEL sends no CBN_SELCHANGE, so
// OnPositionChanged does not run here and the record's offsets survive.
void SelectPosition(HWND dialog, WORD position) {
  HWND combo = GetDlgItem(dialog, kPositionCombo);
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == position)
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// Fills the controls from the record, which is the sheet's edit copy itself and is normalised in
// place first. The sliders are set before the boxes, whose change notifications run the handlers
// below at once.
void ShowWatermarkEditControls(HWND dialog, WatermarkRecord& r) {
  NormaliseRecord(r);
  gEdit.lastSize = r.fontSize;
  gEdit.lastAngle = r.angle;
  SetSlider(dialog, kSizeSlider, 1, 600, r.fontSize);
  SetSlider(dialog, kAngleSlider, -180, 180, r.angle);
  SetSlider(dialog, kXSlider, -1000, 1000, r.xOffset);
  SetSlider(dialog, kYSlider, -1000, 1000, r.yOffset);
  const WatermarkRecord shown = r;  // the boxes' notifications store into r as they fill
  SetDlgItemInt(dialog, kSize, shown.fontSize, FALSE);
  SetDlgItemInt(dialog, kAngle, static_cast<UINT>(shown.angle), TRUE);
  SetDlgItemInt(dialog, kXOffset, static_cast<UINT>(shown.xOffset), TRUE);
  SetDlgItemInt(dialog, kYOffset, static_cast<UINT>(shown.yOffset), TRUE);
  SetDlgItemTextW(dialog, kText, shown.text);
  // Undoes whatever those notifications stored, since the lines below read r again.
  r = shown;
  CheckRadioButton(dialog, kCentredRadio, kMovedRadio, r.xOffset == 0 && r.yOffset == 0 ? kCentredRadio : kMovedRadio);
  SelectPosition(dialog, r.position);
  // A trim above 3 shows the last button: 5 gives 1021 + 3 = 1024.
  CheckRadioButton(dialog, kFirstTrim, kLastTrim, kFirstTrim + std::min<int>(r.trim, 3));
  // A style other than 0 marks the built-in watermark. Its text comes from the item check boxes,
  // so the text box is disabled and the trim group gives way to the items.
  const BOOL builtIn = r.style != 0;
  EnableWindow(GetDlgItem(dialog, kText), !builtIn);
  for (int id = kTrimLabel; id <= kLastTrim; ++id) ShowAndEnableDialogItem(dialog, id, !builtIn);
  for (int id = kItemLabel; id <= kLastItem; ++id) ShowAndEnableDialogItem(dialog, id, builtIn);
  SetItemBoxes(dialog, r.style);
  EnableWatermarkPositionGroup(dialog, r.position != kTiled);
  // For a position that is not tiled, the call above has just enabled the trim buttons again. The
  // built-in watermark needs them off, so this must come after it.
  if (builtIn)
    for (int id = kFirstTrim; id <= kLastTrim; ++id) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

void InitWatermarkEditDialog(HWND dialog, UiContext* context) {
  WatermarkRecord& r = context->watermarkEdit;
  const ModelDefaults* defaults = FindModelDefaults(context->driverName);
  // The eighth position is offered only without a watermark info file and for a model whose
  // defaults have UDJobInfo set. A model without defaults gets seven.
  const bool tiling = !context->watermarkInfoFilePresent && defaults && defaults->UDJobInfo != 0;
  FillComboFromStrings(dialog, context, kPositionCombo, tiling ? 8 : 7, kFirstPositionString, r.position);
  ShowWatermarkEditControls(dialog, r);
  // The direction-only range goes first: a position set under the default
  // range would make the first click of the other way read as this one.
  InitSpinControls(dialog, kSpins, kSpinCount);
  // Read after ShowWatermarkEditControls, so the values are already normalised, and listed in the
  // row order of kSpins.
  const int values[kSpinCount] = {r.fontSize, r.angle, static_cast<int>(r.xOffset), static_cast<int>(r.yOffset)};
  // UDM_SETPOS takes a 16-bit position in the low word: -180 travels as 0xFF4C and is read as a
  // signed short again.
  for (int i = 0; i < kSpinCount; ++i)
    SendDlgItemMessageW(dialog, kSpins[i].upDownId, UDM_SETPOS, 0, MAKELPARAM(values[i], 0));
  UpdateWatermarkPreview(dialog, context, r);
  // 63 units leave room for the terminator in the record's 64, and 5 units hold "-1000". The limit
  // applies to typing, not to text set by code.
  const int limits[][2] = {{kText, 63}, {kSize, 4}, {kAngle, 5}, {kXOffset, 5}, {kYOffset, 5}};
  for (const auto& limit : limits) SendDlgItemMessageW(dialog, limit[0], EM_LIMITTEXT, limit[1], 0);
}

void OnSizeChanged(HWND dialog, WatermarkRecord& r) {
  int value = 0;
  if (!ReadBox(dialog, kSize, &value)) return;
  // Clearing the box sends another EN_CHANGE, which ends at the ReadBox test above. The record
  // therefore keeps its last good size when 0 or a negative number is typed.
  if (value < 1) {
    if (value < 0) MessageBeep(MB_OK);
    SetDlgItemTextW(dialog, kSize, u"");
    return;
  }
  value = std::min(value, 600);
  Preview(dialog, WMPCTL_SETSIZE, 1, value);
  // After OnSlider or OnFont the record already holds this size, so nothing is left to do but the
  // preview update above. A typed size moves the slider here.
  if (value != r.fontSize) {
    MoveSlider(dialog, kSizeSlider, value);
    r.fontSize = static_cast<WORD>(value);
    gEdit.lastSize = value;
  }
}

void OnAngleChanged(HWND dialog, WatermarkRecord& r) {
  int value = 0;
  if (!ReadBox(dialog, kAngle, &value)) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  // A number outside the range is ignored while it is being typed, and the record and preview keep
  // the last accepted angle.
  if (value < -180 || value > 180) return;
  // The preview gets the angle as 0 to 359, so -45 is sent as 315, while the record keeps the
  // signed value.
  Preview(dialog, WMPCTL_SETANGLE, 1, value < 0 ? value + 360 : value);
  MoveSlider(dialog, kAngleSlider, value);
  r.angle = static_cast<SHORT>(value);
  gEdit.lastAngle = value;
}

void OnOffsetChanged(HWND dialog, int id, WatermarkRecord& r) {
  // A box emptied during typing is no error: the record keeps its offset until a number can be
  // read.
  if (GetWindowTextLengthW(GetDlgItem(dialog, id)) == 0) return;
  int value = 0;
  if (!ReadBox(dialog, id, &value)) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  (id == kXOffset ? r.xOffset : r.yOffset) = std::clamp(value, -1000, 1000);
  // The message carries both offsets, so a change of one sends the other along unchanged.
  Preview(dialog, WMPCTL_SETOFFSET, 1, Offsets(r));
}

void OnPositionChanged(HWND dialog, WatermarkRecord& r) {
  HWND combo = GetDlgItem(dialog, kPositionCombo);
  LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  r.position = static_cast<WORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  Preview(dialog, WMPCTL_SETPOSITION, 1, r.position);
  // A new position starts without offsets. Writing 0 into the boxes raises EN_CHANGE, and
  // OnOffsetChanged then clears the record's offsets and updates the preview.
  SetDlgItemInt(dialog, kXOffset, 0, TRUE);
  SetDlgItemInt(dialog, kYOffset, 0, TRUE);
  EnableWatermarkPositionGroup(dialog, r.position != kTiled);
}

void OnItemClicked(HWND dialog, UiContext* context, int id) {
  WatermarkRecord& r = context->watermarkEdit;
  // Id 1043 gives bit 4, so a style of 5 becomes 1. With a style of 4 the same click would clear
  // the last item and is refused.
  const WORD bit = static_cast<WORD>(1u << (id - kFirstItem));
  // At least one item stays on: the built-in watermark is never empty.
  if ((r.style ^ bit) & kItemBits) r.style ^= bit;
  // Redraws the boxes from the style, so that after a refused click the box shows its item as
  // still on.
  SetItemBoxes(dialog, r.style);
  SetBuiltinWatermarkText(dialog, context, r);
  NotifySettingChanged(WatermarkOwningPage(dialog), context);
}

void OnFont(HWND dialog, UiContext* context) {
  WatermarkRecord& r = context->watermarkEdit;
  LOGFONTW font{};
  lstrcpynW(font.lfFaceName, r.faceName, LF_FACESIZE);
  font.lfWeight = r.weight;
  font.lfItalic = r.italic;
  font.lfCharSet = r.charSet;
  font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  HDC dc = GetDC(dialog);
  // Converts points to pixels; the minus sign asks for the character height instead of the cell
  // height. 72 points at 96 dpi give -96, and 96 dpi is also assumed when there is no device
  // context.
  font.lfHeight = -MulDiv(r.fontSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
  // The dialog opens on the face the font mapper gives for the stored name.
  if (HFONT made = CreateFontIndirectW(&font)) {
    if (dc) {
      HGDIOBJ old = SelectObject(dc, made);
      GetTextFaceW(dc, LF_FACESIZE, font.lfFaceName);
      // The font must leave the device context before DeleteObject, which cannot delete a selected
      // font.
      SelectObject(dc, old);
    }
    DeleteObject(made);
  }
  if (dc) ReleaseDC(dialog, dc);
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = dialog;
  choose.lpLogFont = &font;
  choose.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
  choose.nFontType = SCREEN_FONTTYPE;
  choose.nSizeMin = 1;
  choose.nSizeMax = 600;
  // Cancel returns here with the record untouched, as everything so far went into the local
  // LOGFONTW.
  if (!ChooseFontW(&choose)) return;
  lstrcpynW(r.faceName, font.lfFaceName, 32);
  // iPointSize counts tenths of a point, so 485 becomes 48. The clamp keeps the result within the
  // range the size box and slider use.
  r.fontSize = static_cast<WORD>(std::clamp(choose.iPointSize / 10, 1, 600));
  r.weight = font.lfWeight;
  r.italic = font.lfItalic;
  r.charSet = font.lfCharSet;
  // Set by hand together with the slider, because the record already holds the new size when the
  // box's notification arrives and OnSizeChanged then leaves both alone.
  gEdit.lastSize = r.fontSize;
  SetDlgItemInt(dialog, kSize, r.fontSize, FALSE);
  MoveSlider(dialog, kSizeSlider, r.fontSize);
  UpdateWatermarkPreview(dialog, context, r);
}

void OnColor(HWND dialog, UiContext* context) {
  WatermarkRecord& r = context->watermarkEdit;
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = dialog;
  choose.rgbResult = r.color;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorWithCustomColors(choose, WatermarkCustomColors())) return;
  r.color = std::min<DWORD>(choose.rgbResult, 0xFFFFFF);
  Preview(dialog, WMPCTL_SETCOLOR, 1, static_cast<LPARAM>(r.color));
}

// Turns a scroll into a new size or angle, stores it and writes it into the number box. The box's
// EN_CHANGE then updates the preview, so there is no preview call here.
void OnSlider(HWND dialog, HWND slider, WPARAM wParam) {
  const int id = GetDlgCtrlID(slider);
  if (id != kSizeSlider && id != kAngleSlider) return;
  const bool size = id == kSizeSlider;
  int& last = size ? gEdit.lastSize : gEdit.lastAngle;
  int value = last;
  const UINT code = LOWORD(wParam);
  const bool trackbar = IsTrackbar(slider);
  if (trackbar) {
    value = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
  } else if (code == SB_LINELEFT || code == SB_LINERIGHT) {
    // A plain scroll bar does not move by itself, so its new position is worked out from the last
    // one: a page right from 100 gives 110. A trackbar has already moved and is asked instead.
    value += code == SB_LINELEFT ? -1 : 1;
  } else if (code == SB_PAGELEFT || code == SB_PAGERIGHT) {
    value += code == SB_PAGELEFT ? -10 : 10;
  } else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
    // The thumb position is the high 16 bits of wParam. The cast to SHORT brings back negative
    // angles: 0xFFD3 is -45.
    value = static_cast<SHORT>(HIWORD(wParam));
  }
  value = size ? std::clamp(value, 1, 600) : std::clamp(value, -180, 180);
  // Codes that change nothing, such as the end of a scroll, stop here, as does a step beyond a
  // limit.
  if (value == last) return;
  last = value;
  WatermarkRecord& r = ContextOf(dialog)->watermarkEdit;
  if (size)
    r.fontSize = static_cast<WORD>(value);
  else
    r.angle = static_cast<SHORT>(value);
  if (!trackbar) SetScrollPos(slider, SB_CTL, value, TRUE);
  SetDlgItemInt(dialog, size ? kSize : kAngle, static_cast<UINT>(value), !size);
}

// GetDlgItemInt gives 0 for an empty or unreadable box, so a size left empty is stored as 1, and
// an angle or offset as 0.
void ReadWatermarkNumberFields(HWND dialog, WatermarkRecord& r) {
  r.fontSize = static_cast<WORD>(std::clamp(static_cast<int>(GetDlgItemInt(dialog, kSize, nullptr, FALSE)), 1, 600));
  r.angle = static_cast<SHORT>(std::clamp(static_cast<int>(GetDlgItemInt(dialog, kAngle, nullptr, TRUE)), -180, 180));
  r.color = std::min<DWORD>(r.color, 0xFFFFFF);
  r.xOffset = std::clamp(static_cast<int>(GetDlgItemInt(dialog, kXOffset, nullptr, TRUE)), -1000, 1000);
  r.yOffset = std::clamp(static_cast<int>(GetDlgItemInt(dialog, kYOffset, nullptr, TRUE)), -1000, 1000);
  GetDlgItemTextW(dialog, kText, r.text, 64);
}

void OnInit(HWND dialog, UiContext* context) {
  // Must come first: filling the controls sends WM_COMMAND, and WatermarkEditDlgProc drops it
  // while no context is stored.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR title[128] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, 128) > 0) SetWindowTextW(dialog, title);
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kTexts, context->stringLibrary);
  // OK starts disabled. Filling the text box in InitWatermarkEditDialog raises EN_CHANGE, which
  // enables it again when there is a text, so this line must come before that call.
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  // Called for its effect on the edit copy, which it sets from the DEVMODE's current watermark.
  // The list dialog must therefore have applied its selection before it opens this one.
  FillWatermarkListBox(dialog, context);
  InitWatermarkEditDialog(dialog, context);
}

BOOL OnCommand(HWND dialog, UiContext* context, int id, UINT code) {
  WatermarkRecord& r = context->watermarkEdit;
  switch (id) {
    case kText:
      HandleTextEdit(dialog, code, kText, u"", 32, 0xFFFF, 63, r.text, 64, kTextEditNoComma);
      if (code == EN_CHANGE) {
        // For the built-in watermark, the preview's text comes from the checked items and not from
        // this box.
        if (!r.style) Preview(dialog, WMPCTL_SETTEXT, 1, reinterpret_cast<LPARAM>(r.text));
        EnableWindow(GetDlgItem(dialog, IDOK), r.text[0] != 0);
      }
      return TRUE;
    case kSize:
      HandleNumericEdit(dialog, code, kSize, 72, 1, 600, gEdit.sizeText, FALSE);
      if (code == EN_CHANGE) OnSizeChanged(dialog, r);
      return TRUE;
    case kAngle:
      HandleNumericEdit(dialog, code, kAngle, 45, -180, 180, gEdit.angleText, TRUE);
      if (code == EN_CHANGE) OnAngleChanged(dialog, r);
      return TRUE;
    case kXOffset:
    case kYOffset:
      HandleNumericEdit(dialog, code, id, 0, -1000, 1000, id == kXOffset ? gEdit.xText : gEdit.yText, TRUE);
      if (code == EN_CHANGE) OnOffsetChanged(dialog, id, r);
      return TRUE;
    case kPositionCombo:
      if (code == CBN_SELCHANGE) OnPositionChanged(dialog, r);
      return TRUE;
    case kFontButton:
      OnFont(dialog, context);
      return TRUE;
    case kColorButton:
      OnColor(dialog, context);
      return TRUE;
    case IDOK:
      ReadWatermarkNumberFields(dialog, r);
      EndDialog(dialog, IDOK);
      return TRUE;
    // The edit copy keeps the changes made so far. The list dialog discards them by applying its
    // current entry again.
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelp:
      ShowHelpTopic(dialog, context->helpFile, kEditHelpTopic);
      return TRUE;
  }
  if (id >= kFirstTrim && id <= kLastTrim && code == BN_CLICKED) {
    r.trim = static_cast<WORD>(id - kFirstTrim);
    Preview(dialog, WMPCTL_SETTRIM, 1, r.trim);
    return TRUE;
  }
  if (id >= kFirstItem && id <= kLastItem && code == BN_CLICKED) {
    OnItemClicked(dialog, context, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK WatermarkEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = ContextOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      // Without a context there is nothing to edit, so the dialog closes as cancelled.
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInit(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_COMMAND:
      return context ? OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case WM_HSCROLL:
      // A null lParam means the window's own scroll bar, not a slider control.
      if (context && lParam) OnSlider(dialog, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_VSCROLL:
      if (context) HandleSpinScroll(dialog, reinterpret_cast<HWND>(lParam), wParam, kSpins, kSpinCount);
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowWatermarkContextHelp(message, wParam, lParam, context, kHelpTable);
      return TRUE;
  }
  return FALSE;
}
