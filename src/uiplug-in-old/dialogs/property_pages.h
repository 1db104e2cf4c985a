// The page procedures of the document and device sheets. What every page
// does alike (its context as DWLP_USER, the sheet's font, Apply, Reset,
// help, the refresh on activation and the read-only sheet) is
// HandlePageConvention; each page adds its own controls on top.
#pragma once

#include "ui_context.h"

struct DialogItemTextTable;

#include <win/prsht.h>
#include <win/user.h>

// The help topics that PSN_HELP opens.
inline constexpr DWORD kSetupPageHelp = 5029;
inline constexpr DWORD kJobOptionsPageHelp = 5173;
inline constexpr DWORD kColorPageHelp = 5283;
inline constexpr DWORD kInfoPageHelp = 1000;
inline constexpr DWORD kDevicePageHelp = 5312;

struct PageConvention {
  DWORD helpTopic;
  // The pages with the tab link drop the process-wide link font whenever
  // they give up the front, so the next page makes it from its own font.
  bool hasTabLink;
  // Refills the page's controls from the DEVMODEs; null while the page has
  // none of its own.
  void (*refresh)(HWND page, UiContext* context);
  // The page's control texts, set with the sheet's font on the page and
  // its children when the page is made; null for a page that sets its own.
  const DialogItemTextTable* itemTexts;
};

// The page's context, or null before WM_INITDIALOG.
UiContext* PageContext(HWND page);

// TRUE when the message was handled, with any answer in DWLP_MSGRESULT.
INT_PTR HandlePageConvention(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const PageConvention& convention);

INT_PTR CALLBACK SetupPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK JobOptionsPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColorPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceOptionsPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
