// The overlay edit dialog: the definitions in a list, and a name, form
// numbers and the pages for the one being made or changed. It has no
// Cancel; Close saves the definitions to the shared INI file.
#include "overlays.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "overlays_list.h"
#include "overlays_views.h"
#include "setting_conflicts.h"

#include <win/commctrl.h>
#include <win/strings.h>

#include <string>

namespace {

constexpr int kDefinedList = 1411;
constexpr int kAddButton = 1412;
constexpr int kDeleteButton = 1413;
constexpr int kModifyButton = 1414;
constexpr int kNameEdit = 1421;
constexpr int kFormsEdit = 1423;
constexpr int kModeCombo = 1425;
constexpr int kPagesEdit = 1427;
constexpr int kHelpButton = 50;
constexpr UINT kTitleString = 8609;
constexpr UINT kHelpContext = 5225;
constexpr UINT kFirstPageModeString = 8400;
constexpr int kPageModes = 5;
constexpr UINT kNameCaption = 8700;
constexpr UINT kNameEmpty = 8701;
constexpr UINT kNameHasMark = 8702;
constexpr UINT kFormsCaption = 8703;
constexpr UINT kPagesCaption = 8709;
constexpr UINT kPagesMissing = 8712;
constexpr UINT kListFull = 8714;
constexpr UINT kDeleteInUse = 8715;
constexpr UINT kModifyFirst = 4313;

// Bit 0: a definition is selected in the list; bit 1: a field was edited
// since.
constexpr DWORD kStateSelected = 0x1;
// Modify is enabled only while both bits are set.
constexpr DWORD kStateEdited = 0x2;

constexpr DialogItemTextTable kItemTexts[] = {
    {1410, 8600}, {1412, 8601}, {1413, 8602}, {1414, 8608}, {1420, 8603},
    {1422, 8604}, {1424, 8605}, {1426, 8606}, {1428, 8610}, {140, 9601},
    {142, 9602},  {143, 9603},  {1, 8607},    {50, 2209},   {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {
    {1410, 5224}, {1411, 5224}, {1412, 5241}, {1413, 5243}, {1414, 5242}, {1420, 5244}, {1421, 5244}, {1422, 5245},
    {1423, 5245}, {1424, 5246}, {1425, 5246}, {1426, 5247}, {1427, 5247}, {1428, 5247}, {50, 5047},   {0, 0}};

// One edit dialog is open at a time, on the sheet's thread.
OverlayRecord g_working;
// Replaced as a whole by the result of UpdateEditButtons after the list or its selection may have
// changed, which also drops the edited bit.
DWORD g_state = 0;
// Setting an edit's text sends EN_CHANGE before the call returns, so without this flag the
// dialog's own writing would enable Modify as if the user had typed.
bool g_showing = false;  // the controls are being filled, not edited

int Message(HWND dialog, const UiContext* context, UINT caption, UINT text, UINT style = MB_ICONEXCLAMATION) {
  return ShowOverlayMessage(dialog, context->stringLibrary, caption, text, style);
}

// 0 stands for no selection, so it cannot serve as a definition's ID. When several are reported
// the first is taken.
DWORD SelectedId(HWND dialog) {
  std::vector<DWORD> ids = SelectedOverlayIds(GetDlgItem(dialog, kDefinedList));
  return ids.empty() ? 0 : ids.front();
}

// Modify waits for an edit; Delete needs a selection. The new state bits.
DWORD UpdateEditButtons(HWND dialog) {
  bool selected = SelectedId(dialog) != 0;
  // Modify starts disabled whatever was typed before. Callers store the returned bits in g_state,
  // which keeps the button and the edited bit in step.
  EnableWindow(GetDlgItem(dialog, kModifyButton), FALSE);
  EnableWindow(GetDlgItem(dialog, kDeleteButton), selected);
  return selected ? kStateSelected : 0;
}

// An edit made with nothing selected sets its bit but leaves Modify disabled, as there is no
// definition to change; the text can still be used by Add.
void MarkEdited(HWND dialog) {
  if (g_showing) return;
  g_state |= kStateEdited;
  if ((g_state & (kStateSelected | kStateEdited)) == (kStateSelected | kStateEdited))
    EnableWindow(GetDlgItem(dialog, kModifyButton), TRUE);
}

// Fills the controls from g_working. The page mode doubles as the index of its combo string, and
// g_showing covers the whole filling so that none of it counts as typing.
void ShowWorkingRecord(HWND dialog, const UiContext* context) {
  g_showing = true;
  SetDlgItemTextW(dialog, kNameEdit, g_working.name);
  SetDlgItemTextW(dialog, kFormsEdit, g_working.formNumbers);
  int at = FillComboFromStrings(dialog, context, kModeCombo, kPageModes, kFirstPageModeString,
                                static_cast<int>(g_working.pageMode));
  SendDlgItemMessageW(dialog, kModeCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SetDlgItemTextW(dialog, kPagesEdit, g_working.customPages);
  g_showing = false;
}

void ClearWorkingRecord() { g_working = OverlayRecord{}; }

void FillDefinitions(HWND dialog, UiContext* context) {
  FillOverlayLists(dialog, context, GetDlgItem(dialog, kDefinedList), true);
}

void OnInit(HWND dialog, UiContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR title[128] = {};
  if (LoadLocalizedString(context->stringLibrary, kTitleString, title, 128) > 0) SetWindowTextW(dialog, title);
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  HWND list = GetDlgItem(dialog, kDefinedList);
  MakeOverlayColumns(list, context);
  FillDefinitions(dialog, context);
  // The limits match the record's fields, so typed text fits them with the terminator.
  SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kOverlayNameLength, 0);
  SendDlgItemMessageW(dialog, kFormsEdit, EM_LIMITTEXT, kOverlayFormNumbersLength, 0);
  SendDlgItemMessageW(dialog, kPagesEdit, EM_LIMITTEXT, kOverlayPagesLength, 0);
  ClearWorkingRecord();
  // The dialog opens on the definition last clicked, which OnListClick keeps in the context. When
  // the ID is 0 or can no longer be copied, the fields show an empty record. The list has to be
  // filled by now for the item to be selected.
  if (context->overlayEdit.id && CopyOverlayDefinition(context, context->overlayEdit.id, &g_working))
    SelectOverlayItem(list, g_working.id);
  ShowWorkingRecord(dialog, context);
  // Comes last because it reads the list's selection.
  g_state = UpdateEditButtons(dialog);
}

// The working record from the controls, each text checked and written back
// in the form it is kept in; false (with the message shown and the focus
// on the box) when a text is refused.
bool ValidateFields(HWND dialog, const UiContext* context) {
  WCHAR name[kOverlayNameLength + 1] = {};
  GetDlgItemTextW(dialog, kNameEdit, name, kOverlayNameLength + 1);
  // A name may be neither empty nor contain an exclamation mark; each case has its own message.
  UINT nameError = !name[0] ? kNameEmpty : std::u16string(name).find(u'!') != std::u16string::npos ? kNameHasMark : 0;
  if (nameError) {
    Message(dialog, context, kNameCaption, nameError);
    SetFocus(GetDlgItem(dialog, kNameEdit));
    return false;
  }
  WCHAR forms[kOverlayFormNumbersLength + 1] = {};
  GetDlgItemTextW(dialog, kFormsEdit, forms, kOverlayFormNumbersLength + 1);
  WCHAR normalForms[32] = {};
  // The result is the string ID of the message to show, or 0 when the text was accepted.
  if (UINT error = NormalizeFormNumbers(forms, normalForms)) {
    Message(dialog, context, kFormsCaption, error);
    SetFocus(GetDlgItem(dialog, kFormsEdit));
    return false;
  }
  // Gives -1 when nothing is selected, which is stored as mode 0 below.
  int mode = static_cast<int>(SendDlgItemMessageW(dialog, kModeCombo, CB_GETCURSEL, 0, 0));
  WCHAR pages[kOverlayPagesLength + 1] = {};
  GetDlgItemTextW(dialog, kPagesEdit, pages, kOverlayPagesLength + 1);
  WCHAR normalPages[256] = {};
  UINT pagesError = NormalizeOverlayPages(pages, normalPages);
  // The custom mode needs at least one page. An error in the text itself takes precedence over
  // this one.
  if (!pagesError && mode == static_cast<int>(kOverlayCustomPages) && !normalPages[0]) pagesError = kPagesMissing;
  if (pagesError) {
    Message(dialog, context, kPagesCaption, pagesError);
    SetFocus(GetDlgItem(dialog, kPagesEdit));
    return false;
  }
  // Nothing is written before all three texts have passed, so a refusal leaves the user's typing
  // as it was. The flag keeps the rewritten pages from reaching OnPagesChange, which could change
  // the mode.
  g_showing = true;
  SetDlgItemTextW(dialog, kFormsEdit, normalForms);
  SetDlgItemTextW(dialog, kPagesEdit, normalPages);
  g_showing = false;
  lstrcpynW(g_working.name, name, kOverlayNameLength + 1);
  lstrcpynW(g_working.formNumbers, normalForms, kOverlayFormNumbersLength + 1);
  g_working.pageMode = mode >= 0 && mode < kPageModes ? static_cast<DWORD>(mode) : 0;
  lstrcpynW(g_working.customPages, normalPages, kOverlayPagesLength + 1);
  return true;
}

// Modify overwrites the selected definition and keeps its ID; any other button adds a new
// definition under the ID that AddOverlayDefinition returns. An ID of 0 in either case ends
// without touching the list.
void StoreOverlayDefinition(HWND dialog, UiContext* context, const OverlayRecord& working, int button) {
  HWND list = GetDlgItem(dialog, kDefinedList);
  DWORD id = 0;
  if (button == kModifyButton) {
    id = SelectedId(dialog);
    if (!id || !ChangeOverlayDefinition(&context->overlays, id, working)) return;
  } else {
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= kMostOverlayDefinitions) {
      Message(dialog, context, kOverlayMessageCaption, kListFull);
      return;
    }
    id = AddOverlayDefinition(&context->overlays, working);
    if (!id) return;
  }
  // Callers pass g_working itself as `working`, so the ID is set only after the definition has
  // been stored.
  g_working.id = id;
  FillDefinitions(dialog, context);
  // The item is found again by its ID once the list has been refilled; the buttons are then set
  // from that selection, with the edited bit cleared.
  SelectOverlayItem(list, id);
  g_state = UpdateEditButtons(dialog);
}

void DeleteOverlayDefinition(HWND dialog, UiContext* context) {
  DWORD id = SelectedId(dialog);
  if (!id) return;
  PrivateDevmode* part = PrivatePartOf(context);
  // A definition in use is deleted only after a confirmation, and leaves the job's slots first, so
  // that no slot names an ID that is gone.
  if (IsOverlayInUse(part->adwOverlayIds, id)) {
    if (Message(dialog, context, kOverlayMessageCaption, kDeleteInUse, MB_YESNO | MB_ICONEXCLAMATION) == IDNO) return;
    TakeOverlayOutOfUse(part->adwOverlayIds, id);
  }
  RemoveOverlayDefinition(&context->overlays, id);
}

void OnListClick(HWND dialog, UiContext* context) {
  DWORD id = SelectedId(dialog);
  // The copy goes through the context so that the next opening of the dialog can start from it. A
  // click that leaves nothing selected keeps the fields as they are and only updates the buttons.
  if (id && CopyOverlayDefinition(context, id, &context->overlayEdit)) {
    g_working = context->overlayEdit;
    ShowWorkingRecord(dialog, context);
  }
  g_state = UpdateEditButtons(dialog);
}

void OnModeChange(HWND dialog) {
  int mode = static_cast<int>(SendDlgItemMessageW(dialog, kModeCombo, CB_GETCURSEL, 0, 0));
  if (mode < 0) return;
  g_working.pageMode = static_cast<DWORD>(mode);
  // Page numbers belong to the custom mode alone, so choosing another mode empties them in the
  // record and in the box.
  if (g_working.pageMode != kOverlayCustomPages) {
    g_working.customPages[0] = 0;
    g_showing = true;
    SetDlgItemTextW(dialog, kPagesEdit, u"");
    g_showing = false;
  }
  // Has to follow the reset of g_showing, as MarkEdited does nothing while that is set.
  MarkEdited(dialog);
}

// Keeps the mode in line with the typed pages. Typing 2 while the mode is 0 selects the custom
// mode, and deleting it again returns to mode 0; an empty box leaves any other mode alone.
void OnPagesChange(HWND dialog) {
  if (g_showing) return;
  WCHAR pages[kOverlayPagesLength + 1] = {};
  GetDlgItemTextW(dialog, kPagesEdit, pages, kOverlayPagesLength + 1);
  if (pages[0])
    g_working.pageMode = kOverlayCustomPages;
  else if (g_working.pageMode == kOverlayCustomPages)
    g_working.pageMode = 0;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not run OnModeChange.
  SendDlgItemMessageW(dialog, kModeCombo, CB_SETCURSEL, g_working.pageMode, 0);
  MarkEdited(dialog);
}

void OnClose(HWND dialog, UiContext* context) {
  // An enabled Modify button is the sign of edits to a selected definition that were not stored.
  // Yes stores them, and a refused field keeps the dialog open; No closes without them. Text typed
  // with nothing selected raises no question.
  if (IsWindowEnabled(GetDlgItem(dialog, kModifyButton))) {
    int answer = Message(dialog, context, kOverlayMessageCaption, kModifyFirst, MB_YESNO | MB_ICONEXCLAMATION);
    if (answer == IDYES) {
      if (!ValidateFields(dialog, context)) return;
      StoreOverlayDefinition(dialog, context, g_working, kModifyButton);
    }
  }
  // Additions, changes and deletions so far are only in the context's list, and this writes them
  // out, whatever was answered above. Without a path the dialog still closes and the list stays in
  // memory.
  if (LPCWSTR ini = SharedIniPathForWrite()) SaveOverlayList(&context->overlays, ini);
  EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, UiContext* context, int id, int code) {
  switch (id) {
    case kNameEdit:
    case kFormsEdit:
      if (code == EN_CHANGE) MarkEdited(dialog);
      return;
    case kPagesEdit:
      if (code == EN_CHANGE) OnPagesChange(dialog);
      return;
    case kModeCombo:
      if (code == CBN_SELCHANGE) OnModeChange(dialog);
      return;
    case kDeleteButton:
      DeleteOverlayDefinition(dialog, context);
      // The list is refilled before the buttons are updated, since they depend on what is selected
      // in it.
      FillDefinitions(dialog, context);
      ClearWorkingRecord();
      ShowWorkingRecord(dialog, context);
      g_state = UpdateEditButtons(dialog);
      return;
    case kAddButton:
    case kModifyButton:
      // The button's ID tells StoreOverlayDefinition whether to change or to add; the fields go
      // through the same checks for both.
      if (ValidateFields(dialog, context)) StoreOverlayDefinition(dialog, context, g_working, id);
      return;
    // IDCANCEL, which the Escape key sends, has no case here, so only this button closes the
    // dialog once it is set up.
    case IDOK:
      OnClose(dialog, context);
      return;
    case kHelpButton:
      ShowHelpTopic(dialog, context->helpFile, kHelpContext);
      return;
  }
}

}  // namespace

INT_PTR CALLBACK OverlayEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  UiContext* context = OverlayDialogContext(dialog);
  switch (message) {
    case WM_INITDIALOG:
      // The context comes from lParam here because OnInit has yet to store it in the window. The
      // private part is required at this point, as deleting a definition reads its slots without a
      // further test.
      if (!lParam || !PrivatePartOf(reinterpret_cast<UiContext*>(lParam))) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInit(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (context) OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (context && header && header->idFrom == kDefinedList && header->code == NM_CLICK) OnListClick(dialog, context);
      return TRUE;
    }
  }
  return HandleOverlayDialogHelp(dialog, message, wParam, lParam, kHelp) ? TRUE : FALSE;
}
