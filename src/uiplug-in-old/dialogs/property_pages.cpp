/*
 * Gives the property pages one shared way to handle the messages they have in common.
 * WM_INITDIALOG stores the sheet's UiContext, taken from the PROPSHEETPAGEW, in DWLP_USER;
 * activation and notifications read it back through PageContext and do nothing while it is null.
 * The PageConvention passed with each message supplies what differs between pages.
 */
#include "property_pages.h"

#include "dialog_helpers.h"
#include "ui_context_setup.h"

namespace {

BOOL CALLBACK DisableChild(HWND child, LPARAM) {
  EnableWindow(child, FALSE);
  return TRUE;
}

// The return value only says that the message was handled; the sheet reads the actual answer from
// DWLP_MSGRESULT.
INT_PTR Answer(HWND page, LONG_PTR result) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR OnNotify(HWND page, const NMHDR* header, const PageConvention& convention) {
  UiContext* context = PageContext(page);
  if (!header || !context) return FALSE;
  if (convention.hasTabLink &&
      (header->code == PSN_APPLY || header->code == PSN_RESET || header->code == PSN_KILLACTIVE)) {
    DeleteLinkFont();
  }
  switch (header->code) {
    case PSN_APPLY:
      context->sheetFlags |= kSheetApplyRequested;
      ApplyUiContext(context);
      return Answer(page, PSNRET_NOERROR);
    case PSN_RESET:
      context->sheetFlags &= static_cast<WORD>(~kSheetApplyRequested);
      return Answer(page, PSNRET_NOERROR);
    case PSN_KILLACTIVE:
      // FALSE lets the page lose the activation; TRUE would hold the user on it.
      return Answer(page, FALSE);
    case PSN_HELP:
      ShowHelpTopic(header->hwndFrom, context->helpFile, convention.helpTopic);
      return Answer(page, 0);
  }
  return FALSE;
}

void OnInitDialog(HWND page, LPARAM lParam, const PageConvention& convention) {
  const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* context = sheetPage ? reinterpret_cast<UiContext*>(sheetPage->lParam) : nullptr;
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // Later messages find the same null in DWLP_USER and are left unhandled.
  if (!context) return;
  context->sheetFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(page), WM_GETFONT, 0, 0));
  if (!convention.itemTexts) return;
  if (context->sheetFont) SetDialogFont(page, context->sheetFont);
  SetDialogItemTexts(page, convention.itemTexts, context->stringLibrary);
}

// The page comes to the front: what another page changed shows, and a
// read-only sheet keeps every control out of reach.
void OnChildActivate(HWND page, const PageConvention& convention) {
  UiContext* context = PageContext(page);
  if (!context) return;
  if (convention.refresh) convention.refresh(page, context);
  // Comes after the refresh, so controls that a refresh enables end up disabled too. The
  // enumeration also reaches children of children.
  if (!context->mayEdit) EnumChildWindows(page, DisableChild, 0);
}

}  // namespace

UiContext* PageContext(HWND page) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(page, DWLP_USER)); }

INT_PTR HandlePageConvention(HWND page, UINT message, WPARAM, LPARAM lParam, const PageConvention& convention) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(page, lParam, convention);
      return TRUE;
    case WM_CHILDACTIVATE:
      OnChildActivate(page, convention);
      // Not claimed as handled, so the default processing of the activation still takes place.
      return FALSE;
    case WM_NOTIFY:
      return OnNotify(page, reinterpret_cast<const NMHDR*>(lParam), convention);
  }
  return FALSE;
}
