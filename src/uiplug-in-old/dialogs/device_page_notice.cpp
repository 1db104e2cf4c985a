/*
 * Shows a modal notice before a manual two-sided print and remembers, in the printer's own data,
 * that the user wants it no more. ShowManualDuplexNotice checks the stored value and puts a
 * NoticeBlock on its stack; the dialog procedure keeps a pointer to it, which stays valid because
 * the dialog is modal. OnInit tries to obtain a writable printer handle, and closing the dialog
 * stores the choice and releases that handle.
 */
#include "device_page_notice.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "module_paths.h"

#include <win/spooler.h>
#include <win/strings.h>

namespace {

constexpr UINT kNoticeTemplate = 2300;
constexpr int kNoticeText = 2310;
constexpr int kDoNotShowBox = 2311;
constexpr UINT kNoticeString = 11701;
constexpr WORD kManualFeedSource = 1;

struct NoticeBlock {
  UiContext* context;
  UINT textId;
  DWORD doNotShow;
  LPCWSTR valueName;
  HANDLE printer;  // kept only when its data could be written
};

constexpr DialogItemTextTable kNoticeTexts[] = {{2311, 11700}, {1, 2210}, {kDialogItemTextEnd, 0}};

// A missing value, a failed read or a type other than REG_DWORD counts as 0, so in doubt the
// notice is shown.
DWORD ReadNoticeValue(HANDLE printer) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kManualDuplexNoticeValue), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof value, &needed) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return value;
}

BOOL WriteNoticeValue(HANDLE printer, LPCWSTR name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof value) == ERROR_SUCCESS;
}

void OnInit(HWND dialog, NoticeBlock* block) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(block));
  UiContext* context = block->context;
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kNoticeTexts, context->stringLibrary);
  if (GetDlgItem(dialog, kNoticeText)) {
    WCHAR text[512] = {};
    LoadLocalizedString(context->stringLibrary, block->textId, text, 512);
    if (text[0]) SetDlgItemTextW(dialog, kNoticeText, text);
  }
  CheckDlgButton(dialog, kDoNotShowBox, block->doNotShow ? BST_CHECKED : BST_UNCHECKED);
  // Only a printer whose data this user may write can remember the box.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (context->printerName[0] && OpenPrinterW(context->printerName, &printer, &access)) {
    // Writing is the test for the right to write. The notice appears only after ReadNoticeValue
    // gave 0, so writing 0 does not alter that answer.
    if (WriteNoticeValue(printer, block->valueName, 0))
      block->printer = printer;
    else
      ClosePrinter(printer);
  }
  if (!block->printer) ShowWindow(GetDlgItem(dialog, kDoNotShowBox), SW_HIDE);
}

}  // namespace

INT_PTR CALLBACK ManualDuplexNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* block = reinterpret_cast<NoticeBlock*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInit(dialog, reinterpret_cast<NoticeBlock*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (!block) return FALSE;
      switch (LOWORD(wParam)) {
        case kDoNotShowBox:
          block->doNotShow = !block->doNotShow;
          return TRUE;
        case IDOK:
        case IDCANCEL:
          if (block->printer) {
            // Only OK stores the box; Cancel leaves the 0 written by OnInit. The handle is closed
            // either way and cleared, so it cannot be closed twice.
            if (LOWORD(wParam) == IDOK) WriteNoticeValue(block->printer, block->valueName, block->doNotShow);
            ClosePrinter(block->printer);
            block->printer = nullptr;
          }
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR ShowManualDuplexNotice(HWND owner, UiContext* context, WORD sourceId, BOOL show) {
  if (!context || sourceId != kManualFeedSource || !show) return 0;
  if (ReadNoticeValue(context->params->hPrinter) != 0) return 0;
  // OnInit opens the printer by this name; without one the check box would be hidden.
  if (!context->printerName[0] && context->params->pPrinterName)
    lstrcpynW(context->printerName, context->params->pPrinterName, 256);
  NoticeBlock block{context, kNoticeString, 0, kManualDuplexNoticeValue, nullptr};
  return LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kNoticeTemplate, owner,
                                 ManualDuplexNoticeDlgProc, reinterpret_cast<LPARAM>(&block));
}
