// The setup page's saved-settings combo, its save and delete buttons and
// the dialog that asks for a new set's name.
#include "saved_settings.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "module_paths.h"
#include "module_state.h"
#include "private_devmode.h"
#include "restore_groups.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>
#include <win/sync.h>

#include <cstring>

namespace {

// Fills the saved-settings combo from the model's section of the shared INI file, applies the
// entry the user picks, and adds or removes saved sets. The handlers share the selection through
// the private DEVMODE: sSavedSettingIndex, szSavedSettingName and wSavedSettingCount. The entry
// helpers are given only the context, so a handler stores the name there before it calls them. A
// picked set goes from its file into the model record and from there into the DEVMODEs; saving
// runs the other way, from the DEVMODEs through the record to the file.
constexpr UINT kModelDefaultsString = 9604;
constexpr UINT kIncludePaperString = 9600;
constexpr UINT kNameLabelString = 9605;
constexpr UINT kNameTooLongString = 10300;
constexpr UINT kListFullString = 10301;
constexpr UINT kNameTakenString = 10302;
constexpr UINT kNameEmptyString = 10303;
constexpr UINT kNameDialogTitle = 10304;
constexpr UINT kDeleteQuestionString = 4119;
constexpr int kNameEdit = 2111;
constexpr int kIncludePaperCheck = 2112;
constexpr int kNameTyped = 48;
constexpr int kTextLength = 128;

PrivateDevmode* Part(UiContext* context) { return static_cast<PrivateDevmode*>(context->params->pOEMDM); }

// The name in the private DEVMODE wins, and the driver name stands in when it is empty. The result
// is cut to 31 characters plus the terminator, so `name` needs room for 32.
void ModelName(UiContext* context, LPWSTR name /* 32 */) {
  lstrcpynW(name, Part(context)->szModelName[0] ? Part(context)->szModelName : context->driverName, 32);
}

// The text is emptied first, so a load that writes nothing leaves an empty string instead of
// uninitialized stack contents.
void FixedText(UiContext* context, UINT id, LPWSTR text /* kTextLength */) {
  text[0] = 0;
  LoadLocalizedString(context->stringLibrary, id, text, kTextLength);
}

HWND Combo(HWND page) { return GetDlgItem(page, kSavedSettingsCombo); }

// Creates the model's section when it has no count yet: the two fixed
// entries. TRUE when it was created.
BOOL EnsureSection(UiContext* context, LPCWSTR section) {
  // A missing key gives back the default of -1, which tells a section that was never created from
  // one holding a count.
  if (GetPrivateProfileIntW(section, u"numDefine", -1, SharedIniPath()) != static_cast<UINT>(-1)) return FALSE;
  LPCWSTR ini = SharedIniPathForWrite();
  if (!ini) return FALSE;
  WCHAR text[kTextLength];
  FixedText(context, kModelDefaultsString, text);
  WritePrivateProfileStringW(section, u"FILE1", text, ini);
  FixedText(context, kCurrentSettingsString, text);
  WritePrivateProfileStringW(section, u"FILE2", text, ini);
  WritePrivateProfileStringW(section, u"Entry", u"1,2,", ini);
  // Written last because numDefine is the key tested above: a section left half written has no
  // count and is created again on the next call.
  WritePrivateProfileStringW(section, u"numDefine", u"2", ini);
  return TRUE;
}

void ComboText(HWND combo, int index, LPWSTR text /* kTextLength */) {
  text[0] = 0;
  // CB_GETLBTEXT takes no buffer size, so the length is asked for first. At most 127 characters
  // fit beside the terminator; a longer text, or CB_ERR for a bad index, leaves the text empty.
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n >= 0 && n < kTextLength)
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}

// The whole field is cleared before the copy so that no tail of a longer earlier name stays behind
// in the DEVMODE. Names are cut to 31 characters.
void SetSelectedName(UiContext* context, LPCWSTR name) {
  PrivateDevmode* part = Part(context);
  std::memset(part->szSavedSettingName, 0, sizeof part->szSavedSettingName);
  lstrcpynW(part->szSavedSettingName, name, kDriverSettingNameLength + 1);
}

void ShowMessage(UiContext* context, HWND owner, UINT id, LPCWSTR caption, UINT flags) {
  WCHAR text[kItemTextLength + 1] = {};
  LoadLocalizedString(context->stringLibrary, id, text, kItemTextLength + 1);
  MessageBoxW(owner, text, caption, flags);
}

// The name and the check box while the name dialog is open.
WCHAR g_typedName[kNameTyped + 1];
// Both values live outside the dialog procedure because they must last from one message to the
// next. WM_INITDIALOG sets them afresh, and they reach the DEVMODE only on OK.
WORD g_includePaper;

}  // namespace

// Rebuilds the list and then brings the stored count and index into line with it. It selects
// nothing in the combo itself.
void FillDriverSettingList(HWND page, UiContext* context) {
  if (!context) return;
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  // A section just created has no saved sets, so an index kept in the DEVMODE cannot refer to one
  // and goes back to the model defaults.
  if (EnsureSection(context, section)) Part(context)->sSavedSettingIndex = 0;
  HWND combo = Combo(page);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  WCHAR text[kTextLength];
  FixedText(context, kModelDefaultsString, text);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  FixedText(context, kCurrentSettingsString, text);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  WCHAR entries[64] = {};
  GetPrivateProfileStringW(section, u"Entry", u"", entries, 64, SharedIniPath());
  int numbers[kMostDriverSettingEntries];
  int count = ParseDriverSettingEntries(entries, numbers);
  int listed = 2;
  for (int i = 0; i < count; ++i) {
    // Numbers 1 and 2 are the fixed entries, added above from the string resources. An Entry value
    // of "1,2,5,3," adds FILE5 and then FILE3, so an entry's number is not its combo index.
    if (numbers[i] < 3) continue;
    WCHAR key[16] = {};
    StringCchPrintfW(key, 16, u"FILE%d", numbers[i]);
    WCHAR name[kDriverSettingNameLength + 1] = {};
    // A number whose FILE key is missing or empty returns length 0; it is neither shown nor
    // counted.
    if (!GetPrivateProfileStringW(section, key, u"", name, kDriverSettingNameLength + 1, SharedIniPath())) continue;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ++listed;
  }
  // A count the list does not bear out is not believed.
  int defined = static_cast<int>(GetPrivateProfileIntW(section, u"numDefine", 2, SharedIniPath()));
  // With three entries listed, a stored count of 5 or 1 becomes 3, while a stored 2 is kept.
  if (defined > listed || defined < 2) defined = listed;
  PrivateDevmode* part = Part(context);
  part->wSavedSettingCount = static_cast<WORD>(defined);
  if (part->sSavedSettingIndex < 0 || part->sSavedSettingIndex >= defined) part->sSavedSettingIndex = 0;
}

int OnDriverSettingSelChange(HWND page, UiContext* context) {
  if (!context) return 0;
  PrivateDevmode* part = Part(context);
  HWND combo = Combo(page);
  LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative: with nothing selected, the DEVMODE keeps its index and name.
  if (index < 0) return 0;
  SHORT before = part->sSavedSettingIndex;
  WCHAR text[kTextLength];
  ComboText(combo, static_cast<int>(index), text);
  // Index and name are stored before anything is loaded, since LoadDriverSettingFile learns the
  // selected entry from the context. The current-settings entry matches neither branch below, so
  // only these two fields change and the result stays 0.
  part->sSavedSettingIndex = static_cast<SHORT>(index);
  SetSelectedName(context, text);
  int result = 0;
  if (index == kModelDefaultsEntry) {
    RestoreAllDefaults(context);
    result = 1;
  } else if (index > kCurrentSettingsEntry) {
    WCHAR model[32] = {};
    ModelName(context, model);
    ModelRecord* record = FindModelRecord(model);
    if (record) {
      EnterCriticalSection(ModuleLock());
      result = LoadDriverSettingFile(context, record);
      LeaveCriticalSection(ModuleLock());
      // Runs even when the load returned 0, because the record's saved set is then the model's
      // own. The result tells the caller only whether the file was used.
      RestoreAllFromSavedSet(context);
    }
  }
  if (before != part->sSavedSettingIndex) NotifyPageChanged(page);
  return result;
}

void OnDriverSettingSave(HWND page, UiContext* context) {
  if (!context) return;
  PrivateDevmode* part = Part(context);
  // The count includes the two fixed entries, so the limit of 16 is reached with fourteen saved
  // sets.
  if (part->wSavedSettingCount >= kMostDriverSettingEntries) {
    ShowMessage(context, page, kListFullString, nullptr, MB_ICONEXCLAMATION);
    return;
  }
  INT_PTR answer = LocalizedDialogBoxParam(static_cast<HINSTANCE>(context->params->hModule), context->dialogLibrary,
                                           kSaveSettingsNameTemplate, page, SaveSettingsNameDlgProc,
                                           reinterpret_cast<LPARAM>(context));
  // On OK the dialog has already put the name and the paper choice into the private DEVMODE. The
  // capture below needs that choice there, as it copies it into the set.
  if (answer != IDOK) return;
  HWND combo = Combo(page);
  WCHAR name[kDriverSettingNameLength + 1] = {};
  lstrcpynW(name, part->szSavedSettingName, kDriverSettingNameLength + 1);
  LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  if (index >= 0) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    part->sSavedSettingIndex = static_cast<SHORT>(index);
  }
  ++part->wSavedSettingCount;
  AddDriverSettingEntry(context);
  WCHAR model[32] = {};
  ModelName(context, model);
  if (ModelRecord* record = FindModelRecord(model)) {
    EnterCriticalSection(ModuleLock());
    // The capture fills the record's saved set under the lock and has to come before the save,
    // which is handed that record. The file is written after the lock is released.
    CaptureDriverSettings(context, record);
    LeaveCriticalSection(ModuleLock());
    SaveDriverSettingFile(context, record);
  }
  SetFocus(combo);
  NotifyPageChanged(page);
}

void OnDriverSettingDelete(HWND page, UiContext* context) {
  if (!context) return;
  WCHAR question[kItemTextLength + 1] = {};
  if (LoadLocalizedString(context->stringLibrary, kDeleteQuestionString, question, kItemTextLength + 1) > 0) {
    WCHAR caption[kTextLength];
    FixedText(context, kMessageCaptionString, caption);
    if (MessageBoxW(page, question, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDNO) return;
  }
  HWND combo = Combo(page);
  LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // Keeps the two fixed entries from being deleted, and also catches CB_ERR when nothing is
  // selected.
  if (index < 2) return;
  PrivateDevmode* part = Part(context);
  WCHAR text[kTextLength];
  ComboText(combo, static_cast<int>(index), text);
  part->sSavedSettingIndex = static_cast<SHORT>(index);
  // The name has to be in the DEVMODE before the entry is removed, as the call below gets nothing
  // but the context.
  SetSelectedName(context, text);
  RemoveDriverSettingEntry(context);
  if (SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0) != CB_ERR) {
    SelectCurrentDriverSetting(page, context);
  }
  // The count is a WORD; taking one from 0 would wrap it to 65535.
  if (part->wSavedSettingCount > 0) --part->wSavedSettingCount;
  NotifyPageChanged(page);
}

// For a saved set the answer comes from the record's savedDefaults, so it holds for the selected
// entry only once that set has been loaded or captured there. A model without a record gives 0.
int QueryDriverSettingFlag(UiContext* context) {
  if (!context) return 0;
  SHORT index = Part(context)->sSavedSettingIndex;
  if (index == kModelDefaultsEntry) return 1;
  if (index == kCurrentSettingsEntry) return 0;
  WCHAR model[32] = {};
  ModelName(context, model);
  const ModelRecord* record = FindModelRecord(model);
  return record && record->savedDefaults.UDDriverSetting_Pinfof != 0 ? 1 : 0;
}

// The context arrives as the lParam of WM_INITDIALOG and is kept in DWLP_USER. Messages sent
// before that see a null context, hence the test in the OK branch.
INT_PTR CALLBACK SaveSettingsNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr DialogItemTextTable kTexts[] = {{2110, kNameLabelString},
                                                   {kIncludePaperCheck, kIncludePaperString},
                                                   {IDOK, 2210},
                                                   {IDCANCEL, 2211},
                                                   {kDialogItemTextEnd, 0}};
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      context = reinterpret_cast<UiContext*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!context) return TRUE;
      SetDialogFont(dialog, context->sheetFont);
      SetDialogItemTexts(dialog, kTexts, context->stringLibrary);
      WCHAR title[kTextLength];
      FixedText(context, kNameDialogTitle, title);
      SetWindowTextW(dialog, title);
      SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kDriverSettingNameLength, 0);
      g_typedName[0] = 0;
      g_includePaper = Part(context)->wSavedSettingPaperInfo ? 1 : 0;
      CheckDlgButton(dialog, kIncludePaperCheck, g_includePaper ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == kNameEdit && HIWORD(wParam) == EN_CHANGE) {
        // The buffer takes 48 characters although a name may have only 31. EM_LIMITTEXT restricts
        // what the user enters, not text set by a program, so a longer text can still be measured
        // and refused on OK.
        GetDlgItemTextW(dialog, kNameEdit, g_typedName, kNameTyped + 1);
      } else if (id == kIncludePaperCheck) {
        // g_includePaper is the state and the check box is redrawn from it, so the two agree after
        // each click.
        g_includePaper = g_includePaper ? 0 : 1;
        CheckDlgButton(dialog, kIncludePaperCheck, g_includePaper ? BST_CHECKED : BST_UNCHECKED);
      } else if (id == IDOK && context) {
        UINT refusal = 0;
        if (FindDriverSettingEntry(context, g_typedName)) {
          refusal = kNameTakenString;
        } else if (lstrlenW(g_typedName) > kDriverSettingNameLength) {
          refusal = kNameTooLongString;
        } else if (!g_typedName[0]) {
          refusal = kNameEmptyString;
        }
        if (refusal) {
          ShowMessage(context, dialog, refusal, nullptr, MB_ICONEXCLAMATION);
          // Returning without EndDialog keeps the dialog open, so the user can correct the name.
          return TRUE;
        }
        // The DEVMODE is written only here, after the name has passed the tests; Cancel leaves its
        // name and paper choice as they were.
        SetSelectedName(context, g_typedName);
        Part(context)->wSavedSettingPaperInfo = g_includePaper;
        EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
