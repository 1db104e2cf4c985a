// The keyboard filters of the numeric and text edit boxes. Each keystroke
// arrives as EN_UPDATE with the new text already in the box and the caret
// just behind the typed character; a refused character is taken back by
// putting the last text the box accepted back in.
#include "dialog_helpers.h"

#include <win/strings.h>

#include <string>

namespace {

// The caret, which after a keystroke stands just behind what was typed.
int CaretOf(HWND edit) {
  DWORD start = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void Refuse(HWND edit, LPCWSTR lastGood, int caret) {
  MessageBeep(0xFFFFFFFF);
  SetWindowTextW(edit, lastGood);
  SendMessageW(edit, EM_SETSEL, caret - 1, caret - 1);
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsSign(WCHAR c) { return c == u'+' || c == u'-'; }

// Leading blanks, a sign and digits, as the C library reads an integer;
// the value stops growing past the range of an int.
long long ReadInteger(LPCWSTR text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = *text == u'-';
  if (IsSign(*text)) ++text;
  long long value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - u'0');
    if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;
  }
  return negative ? -value : value;
}

// Whether the character just typed at `caret` (1-based) may stay.
bool NumericCharAccepted(LPCWSTR text, int length, int caret, BOOL isSigned) {
  WCHAR c = text[caret - 1];
  if (isSigned && caret == 1 && IsSign(c)) return !IsSign(text[1]);
  if (c >= u'1' && c <= u'9') return true;
  return c == u'0' && !(caret == 1 && length > 1);
}

}  // namespace

void HandleNumericEdit(HWND dialog, UINT notification, int editId, int defaultValue, int minimum, int maximum,
                       LPWSTR lastGood, BOOL isSigned) {
  HWND edit = GetDlgItem(dialog, editId);
  if (!edit || !lastGood) return;
  switch (notification) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      GetWindowTextW(edit, lastGood, kNumericTextLength + 1);
      return;
    case EN_KILLFOCUS:
      if (GetWindowTextLengthW(edit) == 0) SetDlgItemInt(dialog, editId, static_cast<UINT>(defaultValue), isSigned);
      return;
    case EN_UPDATE:
      break;
    default:
      return;
  }
  int caret = CaretOf(edit);
  if (caret <= 0) return;
  WCHAR text[kNumericTextLength + 1] = {};
  int length = GetWindowTextW(edit, text, kNumericTextLength + 1);
  if (length == 0) return;
  if (caret > length) caret = length;
  if (!NumericCharAccepted(text, length, caret, isSigned)) {
    Refuse(edit, lastGood, caret);
    return;
  }
  long long value = ReadInteger(text);
  if (value < minimum) {
    SetDlgItemInt(dialog, editId, static_cast<UINT>(minimum), isSigned);
  } else if (value > maximum) {
    SetDlgItemInt(dialog, editId, static_cast<UINT>(maximum), isSigned);
  }
}

void HandleTextEdit(HWND dialog, UINT notification, int editId, LPCWSTR defaultText, WCHAR lowest, WCHAR highest,
                    int maxLength, LPWSTR lastGood, int bufferSize, int mode) {
  HWND edit = GetDlgItem(dialog, editId);
  if (!edit || !lastGood || bufferSize <= 0) return;
  switch (notification) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      GetWindowTextW(edit, lastGood, bufferSize);
      return;
    case EN_KILLFOCUS:
      if (GetWindowTextLengthW(edit) == 0) SetWindowTextW(edit, defaultText ? defaultText : u"");
      return;
    case EN_UPDATE:
      break;
    default:
      return;
  }
  int length = GetWindowTextLengthW(edit);
  int caret = CaretOf(edit);
  bool accepted = true;
  if (caret > 0 && length > 0) {
    // The box may hold more than the caller's limit for a moment: read it
    // all, so that a paste past the limit is seen as too long.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    WCHAR c = text[static_cast<size_t>(caret > length ? length - 1 : caret - 1)];
    accepted = c >= lowest && c <= highest;
    if (mode == kTextEditNoQuote && c == u'"') accepted = false;
    if (mode == kTextEditNoComma && c == u',') accepted = false;
  }
  if (accepted && length <= maxLength) return;
  if (caret <= 0) caret = 1;
  Refuse(edit, lastGood, caret);
}
