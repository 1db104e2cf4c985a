// What every page and dialog of the sheets does the same way: telling the
// sheet that a page changed, texts and combo items from the string library,
// the sheet's font, the numeric and text edit filters, the range message
// boxes, the What's-this popups and the tab link to the model's web page.
// All of it runs on the sheet's thread.
#pragma once

#include "ui_context.h"

#include <win/gdi_types.h>
#include <win/types.h>
#include <win/user.h>

// A page's or dialog's control texts: {control id, string id} rows, ended
// by a row whose control id is kDialogItemTextEnd.
struct DialogItemTextTable {
  UINT controlId;
  UINT stringId;
};
inline constexpr UINT kDialogItemTextEnd = 0xFFFFFFFF;

// A page's or dialog's What's-this topics: {control id, help context id}
// rows, ended by a row whose control id is 0.
struct ContextHelpTable {
  UINT controlId;
  UINT helpId;
};

// Strings of the library that the helpers show.
inline constexpr UINT kMessageCaptionString = 3801;
inline constexpr UINT kNumberErrorFormatString = 3804;
inline constexpr UINT kCurrentSettingsString = 9606;
inline constexpr int kSavedSettingsCombo = 141;

// The link controls of the document pages.
inline constexpr int kTabLinkItem = 70;
inline constexpr int kPageLinkItem = 60;

// Longest texts the helpers read or load, without the terminator.
inline constexpr int kItemTextLength = 511;
inline constexpr int kComboItemLength = 127;
inline constexpr int kNumericTextLength = 64;
inline constexpr int kNumberMessageLength = 255;

// PSM_CHANGED to the page's sheet, which enables Apply.
void NotifyPageChanged(HWND page);

// A dialog item shown or hidden, enabled or disabled; an id the template
// lacks is passed over, since one procedure serves several templates.
void ShowDialogItem(HWND dialog, int id, BOOL show);
void EnableDialogItem(HWND dialog, int id, BOOL enable);
void ShowAndEnableDialogItem(HWND dialog, int id, BOOL on);
// Number edits take no input method: composed characters would only be
// refused by their filters.
void DisableInputMethod(HWND dialog, int id);
// The saved-settings choice becomes "current settings": index 1 in the
// private part with that entry's text as its name (the combo's text when
// `window` holds the saved-settings combo, else the library's string).
void SelectCurrentDriverSetting(HWND window, UiContext* context);
// Every change of a setting does both of the above.
void NotifySettingChanged(HWND page, UiContext* context);

// Sets each present control's text from the string library; rows for
// controls the dialog lacks are skipped, and a string that cannot be loaded
// leaves an empty text.
void SetDialogItemTexts(HWND dialog, const DialogItemTextTable* table, HMODULE stringLibrary);
// WM_SETFONT of the font to the dialog and all its children.
void SetDialogFont(HWND dialog, HFONT font);
BOOL CALLBACK SetChildFontProc(HWND child, LPARAM font);

// Refills the combo with strings first .. first + count - 1 (item data 0 ..
// count - 1); returns the list index of the item whose data is `current`,
// 0 when none is.
int FillComboFromStrings(HWND dialog, const UiContext* context, int comboId, int count, UINT firstStringId,
                         int current);

// The keyboard filter of a numeric edit box, given each EN_ notification of
// the box. `lastGood` holds kNumericTextLength + 1 characters.
void HandleNumericEdit(HWND dialog, UINT notification, int editId, int defaultValue, int minimum, int maximum,
                       LPWSTR lastGood, BOOL isSigned);

// A number box: an edit with an up-down (or a scroll bar) beside it. The
// spin control gets a range of its own that tells only the direction of a
// click; the dialog counts, wrapping at the row's limits.
struct SpinTableRow {
  WORD upDownId;
  WORD editId;
  INT minimum;
  INT maximum;
  INT isSigned;
  INT reserved;  // 0 in every row
};
// Up-downs get the range -1..0, scroll bars 0..1.
void InitSpinControls(HWND dialog, const SpinTableRow* rows, int count);
// One click on a spin control: up (SB_LINEUP, SB_PAGEUP, SB_THUMBPOSITION
// at 0) adds one, down (SB_LINEDOWN, SB_PAGEDOWN, SB_THUMBPOSITION
// elsewhere) takes one away; past a limit the value wraps to the other one.
// Other codes leave the value as it is.
int StepSpinValue(int value, UINT code, int position, int minimum, int maximum);
// WM_VSCROLL from a spin control of the table: steps the edit's integer
// and writes it back. FALSE when the control is not in the table.
BOOL HandleSpinScroll(HWND dialog, HWND control, WPARAM wParam, const SpinTableRow* rows, int count);

// The same for a length box in the user's unit: the row's limits are in
// 0.1 mm, shown with one decimal, or in inch units as hundredths of an inch
// with two; a text that cannot be read counts as 0.
BOOL HandleLengthSpinScroll(HWND dialog, HWND control, WPARAM wParam, const SpinTableRow* rows, int count, BOOL inch);
// A limit in 0.1 mm as hundredths of an inch, rounded.
int TenthsMillimetreToHundredthsInch(int value);

// Text filter modes: what a box refuses besides characters out of range.
inline constexpr int kTextEditPlain = 0;
inline constexpr int kTextEditNoQuote = 4;
inline constexpr int kTextEditNoComma = 8;
// The keyboard filter of a text edit box; `lastGood` holds bufferSize
// characters with the terminator.
void HandleTextEdit(HWND dialog, UINT notification, int editId, LPCWSTR defaultText, WCHAR lowest, WCHAR highest,
                    int maxLength, LPWSTR lastGood, int bufferSize, int mode);

// "The number must lie between minimum and maximum" for the labelled field.
int ShowNumberError(const UiContext* context, HWND owner, UINT labelStringId, int minimum, int maximum);
// The same for 0 .. maximum (in 0.1 mm), shown in the user's unit with
// `decimals` decimals.
int ShowNumberRangeError(const UiContext* context, HWND owner, UINT labelStringId, int maximum, BOOL inch,
                         int decimals);

// The What's-this popup of the control's topic in the help file; 0 when the
// control has no row.
HWND ShowContextHelp(HWND control, LPCWSTR helpFile, const ContextHelpTable* table);
// A page's or dialog's help topic, without the popup window.
HWND ShowHelpTopic(HWND owner, LPCWSTR helpFile, UINT helpId);

// The process-wide link font: the sheet's font, underlined, in Verdana.
// Made on first need; the pages drop it when they lose the sheet's focus so
// that the next page makes it from its own font.
HFONT CreateLinkFont(HWND page);
void DeleteLinkFont();
HFONT CurrentLinkFont();
// At page activation: the link cursor and font, and item 70 shown with the
// model's link name when the model has both a link name and a tab URL.
void InitTabLink(HWND page, HANDLE printer, LPCWSTR model);
// Opens the model's tab URL in the browser.
void OpenTabLink(HWND page, HANDLE printer, LPCWSTR model);
// WM_CTLCOLORSTATIC of item 70: the link font and colour; the null brush.
HBRUSH TabLinkCtlColor(HDC dc);
// WM_SETCURSOR over a link item: TRUE (and DWLP_MSGRESULT TRUE) when the
// model has a tab URL and the hand was set.
BOOL TabLinkSetCursor(HWND page);
// The link items' share of a page's messages: WM_SETCURSOR over item 60 or
// 70 and WM_CTLCOLORSTATIC of item 70. True, with the page's answer in
// *result, when the message was theirs.
bool AnswerTabLinkMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);
