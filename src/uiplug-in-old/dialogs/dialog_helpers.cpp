/*
 * Gives the dialogs null-tolerant wrappers for showing, enabling, labelling and filling controls,
 * and marks a page as changed. Texts come from the context's string library through
 * LoadLocalizedString. SelectCurrentDriverSetting writes to the caller's private devmode part, and
 * NotifySettingChanged does that before it tells the sheet.
 */
#include "dialog_helpers.h"

#include "localized_resources.h"
#include "private_devmode.h"

#include <win/imm.h>
#include <win/prsht.h>
#include <win/strings.h>
#include <win/strsafe.h>

namespace {

// The result points into the caller's pOEMDM and is not owned here; it can be null, so it has to
// be tested.
PrivateDevmode* PrivatePart(UiContext* context) {
  if (!context || !context->params) return nullptr;
  return static_cast<PrivateDevmode*>(context->params->pOEMDM);
}

}  // namespace

void ShowDialogItem(HWND dialog, int id, BOOL show) {
  if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void EnableDialogItem(HWND dialog, int id, BOOL enable) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enable);
}

void ShowAndEnableDialogItem(HWND dialog, int id, BOOL on) {
  ShowDialogItem(dialog, id, on);
  EnableDialogItem(dialog, id, on);
}

void DisableInputMethod(HWND dialog, int id) {
  if (HWND item = GetDlgItem(dialog, id)) ImmAssociateContext(item, nullptr);
}

void NotifyPageChanged(HWND page) {
  if (page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void SelectCurrentDriverSetting(HWND window, UiContext* context) {
  PrivateDevmode* part = PrivatePart(context);
  if (!part) return;
  part->sSavedSettingIndex = 1;
  constexpr int kNameLength = sizeof part->szSavedSettingName / sizeof(WCHAR);
  WCHAR name[kComboItemLength + 1] = {};
  HWND combo = window ? GetDlgItem(window, kSavedSettingsCombo) : nullptr;
  // Item 1 exists only when the combo has at least two entries; otherwise the name comes from the
  // string library.
  if (combo && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 1) {
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // CB_GETLBTEXT has no length: take the text only when it fits.
    LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0);
    // A text that is too long is not read, which leaves the saved name empty.
    if (n >= 0 && n <= kComboItemLength) SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
  } else {
    LoadLocalizedString(context->stringLibrary, kCurrentSettingsString, name, kComboItemLength + 1);
  }
  StringCchCopyW(part->szSavedSettingName, kNameLength, name);
}

void NotifySettingChanged(HWND page, UiContext* context) {
  SelectCurrentDriverSetting(page, context);
  NotifyPageChanged(page);
}

void SetDialogItemTexts(HWND dialog, const DialogItemTextTable* table, HMODULE stringLibrary) {
  if (!dialog || !table) return;
  for (const DialogItemTextTable* row = table; row->controlId != kDialogItemTextEnd; ++row) {
    HWND control = GetDlgItem(dialog, static_cast<int>(row->controlId));
    if (!control) continue;
    WCHAR text[kItemTextLength + 1] = {};
    LoadLocalizedString(stringLibrary, row->stringId, text, kItemTextLength + 1);
    SetWindowTextW(control, text);
  }
}

// Returning TRUE keeps EnumChildWindows going; FALSE would stop after the first child.
BOOL CALLBACK SetChildFontProc(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

void SetDialogFont(HWND dialog, HFONT font) {
  if (!dialog) return;
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EnumChildWindows(dialog, SetChildFontProc, reinterpret_cast<LPARAM>(font));
}

// Returns the index without selecting it, so the caller has to do that.
int FillComboFromStrings(HWND dialog, const UiContext* context, int comboId, int count, UINT firstStringId,
                         int current) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int selected = 0;
  HMODULE strings = context ? context->stringLibrary : nullptr;
  for (int i = 0; i < count; ++i) {
    WCHAR text[kComboItemLength + 1] = {};
    LoadLocalizedString(strings, firstStringId + static_cast<UINT>(i), text, kComboItemLength + 1);
    LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0) continue;
    // A sorted combo may place a string elsewhere than at i, so the item data keeps the original
    // number. If number 2 sorts to the top and is current, the result is 0.
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), i);
    if (i == current) selected = static_cast<int>(index);
  }
  return selected;
}
