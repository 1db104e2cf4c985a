// The watermark list dialog: the sheet's watermark list in a list box, the
// selection written into the private DEVMODE part as it changes, New, Edit
// and Delete through the edit dialog, and the list written back to the
// shared INI file on OK only.
#include "watermark_dialogs.h"
#include "watermark_dialogs_imp.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "private_devmode.h"
#include "restore_groups.h"
#include "ui_context_setup.h"
#include "watermark_list.h"

#include <win/profile.h>
#include <win/strings.h>

#include <cstring>
#include <string>

namespace {

constexpr int kList = 911;
constexpr int kNew = 913;
constexpr int kDelete = 914;
constexpr int kEdit = 915;
constexpr int kFirstPageOnly = 916;
constexpr int kDefault = 20;
constexpr int kDefaultAll = 21;
constexpr int kHelp = 50;
constexpr UINT kTitleString = 2006;
constexpr UINT kNoWatermarkString = 1702;
constexpr UINT kListFullString = 3905;
constexpr UINT kDeleteQuestionString = 3802;
constexpr UINT kListHelpTopic = 5170;
constexpr WORD kFirstPageOnlyBit = 0x0002;
// OnNew refuses another watermark once the list's count has reached this number.
constexpr int kMostEntries = 17;

constexpr DialogItemTextTable kTexts[] = {{910, 10406}, {913, 2701}, {915, 2719}, {914, 2718}, {916, 2716},
                                          {20, 2207},   {50, 2209},  {1, 2210},   {2, 2211},   {kDialogItemTextEnd, 0}};
constexpr ContextHelpTable kHelpTable[] = {{910, 5180}, {1010, 5180}, {911, 5180}, {912, 5181}, {913, 5182},
                                           {914, 5183}, {915, 5184},  {916, 5185}, {20, 5027},  {50, 5047},
                                           {1, 5011},   {2, 5012},    {0, 0}};

// What Cancel puts back. One list dialog is open at a time.
struct ListDialogState {
  WCHAR openedId[64];
  WORD openedFirstPageOnly;
  // While set, SelectWatermarkRecord applies an entry without marking the page changed.
  BOOL refilling;
  DEVMODEW openedPublic;
  PrivateDevmode openedPrivate;
  std::u16string openedSection;  // key=value lines, each terminated
};
ListDialogState gList;

constexpr const char16_t* kWatermarkSection = u"Watermark";

// The shared INI file's watermark section as the profile functions give
// it, read with room to spare so that nothing is cut.
std::u16string ReadWatermarkSection() {
  LPCWSTR ini = SharedIniPath();
  if (!ini || !ini[0]) return {};
  // Tries buffers of 4096, 16384 and so on up to 4194304 units. The profile function returns size
  // - 2 when it had to cut the section, so that result leads to the next size.
  for (DWORD size = 4096; size <= (1u << 22); size *= 4) {
    std::u16string buffer(size, u'\0');
    DWORD n = GetPrivateProfileSectionW(kWatermarkSection, buffer.data(), size, ini);
    if (n < size - 2) return buffer.substr(0, n);
  }
  return {};
}

// The restore groups merge the driver's predefined watermarks into the
// file; Cancel writes back what the section held when the dialog opened.
void RestoreWatermarkSection(const std::u16string& saved) {
  // An unchanged section is left alone, so an ordinary Cancel does not write to the shared file.
  if (ReadWatermarkSection() == saved) return;
  LPCWSTR ini = SharedIniPathForWrite();
  if (!ini) return;
  // A null key deletes the whole section, which also removes keys added since the dialog opened.
  // If the section was empty then, this is all there is to do.
  WritePrivateProfileStringW(kWatermarkSection, nullptr, nullptr, ini);
  if (saved.empty()) return;
  std::u16string lines = saved;
  // The section text must end with two terminators. Each saved line brings its own, as in "a=1"
  // plus one, and this adds the closing one.
  lines.push_back(u'\0');
  WritePrivateProfileSectionW(kWatermarkSection, lines.c_str(), ini);
}

UiContext* ContextOf(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Null when the context, its params or the private part is missing, so callers test the result
// before they use it.
PrivateDevmode* PartOf(UiContext* context) {
  return context && context->params ? static_cast<PrivateDevmode*>(context->params->pOEMDM) : nullptr;
}

LRESULT ListMessage(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(dialog, kList, message, wParam, lParam);
}

// The line a record shows: its text, or the no-watermark entry's name.
void AddLine(HWND dialog, UiContext* context, const WatermarkRecord& record, int at = -1) {
  WCHAR line[64] = {};
  if (record.id[0])
    lstrcpynW(line, record.text, 64);
  else
    LoadLocalizedString(context->stringLibrary, kNoWatermarkString, line, 64);
  // A negative index appends the line; otherwise it goes in at that index, which
  // StoreEditedWatermark uses to keep an edited entry in its place.
  if (at < 0)
    ListMessage(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  else
    ListMessage(dialog, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line));
}

// LB_SETCURSEL sends no notification, so this sends the LBN_SELCHANGE a click would have caused.
// With refill the page is not marked changed; without it, a flag set by an outer call stays in
// force. SendMessageW returns after the handling, so the flag can be put back at once.
void ApplySelection(HWND dialog, bool refill) {
  BOOL was = gList.refilling;
  gList.refilling = refill ? TRUE : was;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, kList)));
  gList.refilling = was;
}

void SetFirstPageOnlyBox(HWND dialog, UiContext* context) {
  const PrivateDevmode* part = PartOf(context);
  CheckDlgButton(dialog, kFirstPageOnly,
                 part && (part->wWatermarkFlags & kFirstPageOnlyBit) ? BST_CHECKED : BST_UNCHECKED);
}

void MarkChanged(HWND dialog, UiContext* context) { NotifySettingChanged(WatermarkOwningPage(dialog), context); }

int CurrentIndex(HWND dialog) { return static_cast<int>(ListMessage(dialog, LB_GETCURSEL)); }

// The index of the record with this id; 0 (the no-watermark entry) when
// none has it.
int IndexOfId(UiContext* context, const WCHAR* id) {
  // Ids are compared exactly, and the first match wins. The loop ends when GetWatermarkRecordAt
  // finds no record at the index.
  WatermarkRecord r;
  for (int i = 0; GetWatermarkRecordAt(&context->watermarks, i, &r); ++i)
    if (!std::u16string(r.id).compare(id)) return i;
  return 0;
}

INT_PTR OpenEditDialog(HWND dialog, UiContext* context) {
  return LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kWatermarkEditTemplate, dialog,
                                 WatermarkEditDlgProc, reinterpret_cast<LPARAM>(context));
}

void OnNew(HWND dialog, UiContext* context) {
  // Applies entry 0 without moving the list box cursor. The edit dialog takes its record from the
  // DEVMODE, so it now starts from the no-watermark record and not from the entry chosen before.
  SelectWatermarkRecord(dialog, 0, 0);
  if (context->watermarks.count >= static_cast<DWORD>(kMostEntries)) {
    ShowWatermarkMessage(dialog, context, kListFullString, MB_OK | MB_ICONEXCLAMATION);
    // The list box still shows the entry chosen before; so must the DEVMODE.
    ApplySelection(dialog, true);
  } else if (OpenEditDialog(dialog, context) == IDOK) {
    // A new watermark is handed over with an empty id, whereas StoreEditedWatermark insists on one
    // that is set.
    context->watermarkEdit.id[0] = 0;
    if (StoreWatermarkRecord(&context->watermarks, context->watermarkEdit)) {
      EnableWindow(GetDlgItem(dialog, kDelete), TRUE);
      AddLine(dialog, context, context->watermarkEdit);
      // The new line was appended, so its index is the count less one: with 5 lines it is 4.
      ListMessage(dialog, LB_SETCURSEL, static_cast<WPARAM>(ListMessage(dialog, LB_GETCOUNT) - 1));
    }
    // Runs after a failed store as well. The cursor is then still on the earlier entry, and this
    // brings the edit copy and the DEVMODE back to it.
    ApplySelection(dialog, false);
  } else {
    // After Cancel, the entry still shown in the list box replaces the abandoned edit copy and the
    // switched-off watermark in the DEVMODE.
    ApplySelection(dialog, true);
  }
  SetFocus(GetDlgItem(dialog, kList));
}

void StoreEditedWatermark(HWND dialog, UiContext* context) {
  const int index = CurrentIndex(dialog);
  if (context->watermarkEdit.id[0] && StoreWatermarkRecord(&context->watermarks, context->watermarkEdit) &&
      index != LB_ERR) {
    // A list box line cannot be changed in place, so it is deleted and inserted again at the same
    // index. Deleting it also drops the selection, which is then set anew.
    ListMessage(dialog, LB_DELETESTRING, static_cast<WPARAM>(index));
    AddLine(dialog, context, context->watermarkEdit, index);
    ListMessage(dialog, LB_SETCURSEL, static_cast<WPARAM>(index));
  }
}

void OnEdit(HWND dialog, UiContext* context) {
  const int index = CurrentIndex(dialog);
  // Entry 0 is no watermark at all, so it can be neither edited nor deleted.
  if (index == LB_ERR || index == 0) return;
  if (OpenEditDialog(dialog, context) == IDOK) {
    StoreEditedWatermark(dialog, context);
    ApplySelection(dialog, false);
  } else {
    // Puts the stored record back over the edit copy, which the cancelled dialog may have changed.
    ApplySelection(dialog, true);
  }
  SetFocus(GetDlgItem(dialog, kList));
}

void SelectAfterWatermarkDelete(HWND dialog, UiContext* context) {
  // After a deletion the no-watermark entry becomes current, and applying it also updates the
  // DEVMODE, which still names the deleted watermark.
  ListMessage(dialog, LB_SETCURSEL, 0);
  if (ListMessage(dialog, LB_GETCOUNT) > 0) {
    ApplySelection(dialog, false);
  } else {
    UpdateWatermarkPreview(dialog, context, context->watermarkEdit);
  }
}

void DeleteSelectedWatermark(HWND dialog, UiContext* context) {
  const int index = CurrentIndex(dialog);
  if (index == LB_ERR || index == 0) return;
  WCHAR question[512] = {};
  // Loaded here to see whether the question exists; ShowWatermarkMessage loads it again to show
  // it.
  if (LoadLocalizedString(context->stringLibrary, kDeleteQuestionString, question, 512) > 0 &&
      ShowWatermarkMessage(dialog, context, kDeleteQuestionString, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // The edit copy holds the current entry's id, because SelectWatermarkRecord copies each record
  // it applies. Record and line both go before the next selection, which relies on matching
  // indexes.
  RemoveWatermarkRecord(&context->watermarks, context->watermarkEdit.id);
  ListMessage(dialog, LB_DELETESTRING, static_cast<WPARAM>(index));
  SelectAfterWatermarkDelete(dialog, context);
  MarkChanged(dialog, context);
}

void ReloadWatermarkList(HWND dialog, UiContext* context) {
  ListClear(&context->watermarks);
  LoadSheetWatermarkList(context);
  FillWatermarkListBox(dialog, context);
  // Overrides the entry FillWatermarkListBox has just selected: after a reset to defaults the
  // dialog stands on the no-watermark entry.
  ListMessage(dialog, LB_SETCURSEL, 0);
  SetFirstPageOnlyBox(dialog, context);
  ApplySelection(dialog, false);
}

void SelectSavedWatermark(HWND dialog, UiContext* context, const WCHAR* id) {
  ListMessage(dialog, LB_SETCURSEL, static_cast<WPARAM>(IndexOfId(context, id)));
  ApplySelection(dialog, true);
}

void OnInit(HWND dialog, UiContext* context) {
  // Must come before the refresh below, whose WM_COMMAND reaches SelectWatermarkRecord, and that
  // finds the context through DWLP_USER.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kTexts, context->stringLibrary);
  WCHAR title[128] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, 128) > 0) SetWindowTextW(dialog, title);
  // Opening applies the selection, which turns off a watermark whose id
  // the list lacks: Cancel must give back what was there before.
  const PrivateDevmode* part = PartOf(context);
  if (part) gList.openedPrivate = *part;
  if (context->params->pPublicDM) gList.openedPublic = *context->params->pPublicDM;
  gList.openedSection = ReadWatermarkSection();
  RefreshWatermarkListDialog(dialog, context);
  gList.openedFirstPageOnly = part ? part->wWatermarkFlags & kFirstPageOnlyBit : 0;
  // Taken after the refresh, so it is the id in effect: that of the no-watermark entry when the
  // DEVMODE's watermark is off or not in the list.
  lstrcpynW(gList.openedId, context->watermarkEdit.id, 64);
}

// The order matters: first the file's section, then the list loaded anew, then the selection, and
// last the DEVMODE copies. Selecting an entry writes into the private part, so copies put back
// earlier would be altered again.
void OnCancel(HWND dialog, UiContext* context) {
  RestoreWatermarkSection(gList.openedSection);
  if (context->watermarks.count) ListClear(&context->watermarks);
  LoadSheetWatermarkList(context);
  PrivateDevmode* part = PartOf(context);
  if (part)
    part->wWatermarkFlags = static_cast<WORD>((part->wWatermarkFlags & ~kFirstPageOnlyBit) | gList.openedFirstPageOnly);
  // The list box and the edit copy need refilling only when another entry is current than at the
  // start.
  if (std::u16string(gList.openedId) != context->watermarkEdit.id) {
    FillWatermarkListBox(dialog, context);
    SelectSavedWatermark(dialog, context, gList.openedId);
  }
  // Edit and Default change the settings in place, also under the id
  // selected at the start: only the copies taken then give them back.
  if (part) *part = gList.openedPrivate;
  if (context->params->pPublicDM) *context->params->pPublicDM = gList.openedPublic;
}

BOOL OnCommand(HWND dialog, UiContext* context, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kList:
      // Handles user clicks as well as the message ApplySelection sends.
      if (HIWORD(wParam) == LBN_SELCHANGE) SelectWatermarkRecord(dialog, wParam, lParam);
      // The test for more than 0 leaves out both the no-watermark entry and LB_ERR, which is -1.
      if (HIWORD(wParam) == LBN_DBLCLK && CurrentIndex(dialog) > 0) OnEdit(dialog, context);
      return TRUE;
    case kNew:
      OnNew(dialog, context);
      return TRUE;
    case kEdit:
      OnEdit(dialog, context);
      return TRUE;
    case kDelete:
      DeleteSelectedWatermark(dialog, context);
      return TRUE;
    case kFirstPageOnly:
      // The flag in the private part is what counts. It is toggled first and the box then drawn
      // from it, so without a private part the box stays clear.
      if (PrivateDevmode* part = PartOf(context)) part->wWatermarkFlags ^= kFirstPageOnlyBit;
      SetFirstPageOnlyBox(dialog, context);
      MarkChanged(dialog, context);
      return TRUE;
    case kDefault:
    case kDefaultAll:
      if (LOWORD(wParam) == kDefault)
        RestoreWatermarkDefaults(context, FALSE);
      else
        RestoreAllDefaults(context);
      ReloadWatermarkList(dialog, context);
      return TRUE;
    case IDOK:
      // The only place that saves the list to the file. Without a path for writing the list is not
      // saved, and the dialog still ends with OK.
      if (LPCWSTR ini = SharedIniPathForWrite()) SaveWatermarkList(&context->watermarks, ini);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      OnCancel(dialog, context);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelp:
      ShowHelpTopic(dialog, context->helpFile, kListHelpTopic);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int ShowWatermarkMessage(HWND owner, const UiContext* context, UINT stringId, UINT type) {
  WCHAR text[512] = {}, caption[128] = {};
  LoadLocalizedString(context->stringLibrary, stringId, text, 512);
  LoadLocalizedString(context->stringLibrary, kMessageCaptionString, caption, 128);
  return MessageBoxW(owner, text, caption, type);
}

void ShowWatermarkContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const UiContext* context,
                              const ContextHelpTable* table) {
  if (!context) return;
  // WM_CONTEXTMENU passes the control's window in wParam, while WM_HELP passes it inside the
  // HELPINFO that lParam points to.
  HWND control = reinterpret_cast<HWND>(wParam);
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    control = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
  }
  if (control) ShowContextHelp(control, context->helpFile, table);
}

// Also run by the edit dialog for its effect on the edit copy.
void FillWatermarkListBox(HWND dialog, UiContext* context) {
  ListMessage(dialog, LB_RESETCONTENT);
  const PrivateDevmode* part = PartOf(context);
  // The part's id may lack its terminator; it is read within its field.
  WCHAR selectedId[20] = {};
  if (part) lstrcpynW(selectedId, part->szWatermarkId, 20);
  WatermarkRecord record;
  int selected = 0;
  for (int i = 0; GetWatermarkRecordAt(&context->watermarks, i, &record); ++i) {
    // Record 0 is the fallback for the edit copy; a matching record found later replaces it.
    if (i == 0) context->watermarkEdit = record;
    AddLine(dialog, context, record);
    // Entry 0 is never matched by id, a watermark that is switched off matches nothing, and of
    // several records with the same id the first is taken.
    if (i > 0 && part && (part->wWatermarkFlags & kWatermarkOn) && !selected &&
        std::u16string(record.id) == selectedId) {
      selected = i;
      context->watermarkEdit = record;
    }
  }
  ListMessage(dialog, LB_SETCURSEL, static_cast<WPARAM>(selected));
  EnableWindow(GetDlgItem(dialog, kDelete), selected != 0);
}

void RefreshWatermarkListDialog(HWND dialog, UiContext* context) {
  FillWatermarkListBox(dialog, context);
  // Carries the selection made above into the DEVMODE, the preview and the buttons, without
  // marking the page changed.
  ApplySelection(dialog, true);
  SetFirstPageOnlyBox(dialog, context);
}

void SelectWatermarkRecord(HWND dialog, WPARAM wParam, LPARAM lParam) {
  UiContext* context = ContextOf(dialog);
  if (!context) return;
  // A real notification has the list box id in wParam, so two zeros come only from a direct call
  // such as the one in OnNew. That call means entry 0, wherever the cursor stands.
  const int index = wParam == 0 && lParam == 0 ? 0 : CurrentIndex(dialog);
  if (index == LB_ERR) return;
  WatermarkRecord record;
  if (!GetWatermarkRecordAt(&context->watermarks, index, &record)) return;
  UpdateWatermarkPreview(dialog, context, record);
  // From here on Edit, Delete and Cancel's comparison work with this record, so it must follow the
  // selection.
  context->watermarkEdit = record;
  // Index 0 is passed on as a flag of its own, since that entry stands for no watermark.
  if (PrivateDevmode* part = PartOf(context)) SelectWatermarkIntoDevmode(record, index == 0, *part);
  for (int id : {kDelete, kEdit, kFirstPageOnly}) EnableWindow(GetDlgItem(dialog, id), index != 0);
  // Without an info file, a built-in watermark in the first place after the no-watermark entry can
  // be edited but not deleted. This must follow the loop above, which has just enabled Delete for
  // it.
  if (index == 1 && !context->watermarkInfoFilePresent && (record.style & kBuiltInWatermark))
    EnableWindow(GetDlgItem(dialog, kDelete), FALSE);
  if (!gList.refilling) MarkChanged(dialog, context);
}

INT_PTR CALLBACK WatermarkListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = ContextOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInit(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // Commands that arrive before OnInit has stored the context are left to the default
      // handling.
      return context ? OnCommand(dialog, context, wParam, lParam) : FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowWatermarkContextHelp(message, wParam, lParam, context, kHelpTable);
      return TRUE;
  }
  return FALSE;
}
