/*
 * Builds and tears down the document and device sheets as the property-sheet host asks for it.
 * HandleReason checks the block, then on INIT calls the set-up it was given, which creates the
 * UiContext, fills it, adds pages through the host's callback and parks the context in
 * info->UserData. DESTROY takes it from there and frees it, so the context lives exactly between
 * those two calls. The pages receive the same pointer as their lParam.
 */
#include "property_sheets.h"

#include "custom_controls.h"
#include "driver_data.h"
#include "forms.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "property_pages.h"
#include "ui_context_setup.h"

#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/errors.h>
#include <win/module.h>
#include <win/resource.h>

namespace {

using SetUp = HRESULT (*)(PPROPSHEETUI_INFO info, IPrintCoreHelper* helper);

constexpr int kPageTitleLength = 128;

// What differs between the titled pages; AddTitledPage fills in the rest. The title is a string
// id, looked up in the string library.
struct PageRow {
  WORD templateId;
  DLGPROC procedure;
  UINT title;
};

// The tabs appear in this order, with the information page added after them.
constexpr PageRow kDocumentPages[] = {
    {kSetupPageTemplate, SetupPageDlgProc, kSetupPageTitle},
    {kJobOptionsPageTemplate, JobOptionsPageDlgProc, kJobOptionsPageTitle},
    {kColorPageTemplate, ColorPageDlgProc, kColorPageTitle},
};
constexpr PageRow kDevicePage{kDevicePageTemplate, DeviceOptionsPageDlgProc, kDevicePageTitle};

// A page whose creation fails is left out; the others still come.
void AddPage(UiContext* context, const PROPSHEETPAGEW& page) {
  HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
  // The handle goes to the host, which shows the page as a child of context->sheet.
  if (handle) context->sheetFunction(context->sheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0);
}

void AddTitledPage(UiContext* context, const PageRow& row, DWORD flags) {
  WCHAR title[kPageTitleLength] = {};
  LoadLocalizedString(context->stringLibrary, row.title, title, kPageTitleLength);
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = flags;
  page.hInstance = context->dialogLibrary;
  page.pszTemplate = MAKEINTRESOURCEW(row.templateId);
  page.pszTitle = title;
  page.pfnDlgProc = row.procedure;
  // Reaches the page as the lParam of the PROPSHEETPAGEW at WM_INITDIALOG, where it becomes the
  // page's context.
  page.lParam = reinterpret_cast<LPARAM>(context);
  AddPage(context, page);
}

// The information page comes from its own library, named with its web
// address in the capability file; without both, or when the library does
// not load, the sheet has no such page.
void AddInfoPage(UiContext* context) {
  HANDLE printer = context->params->hPrinter;
  WCHAR url[kPathLength + 1] = {};
  WCHAR library[kPathLength] = {};
  // The address is only tested for here; the library name is what gets loaded.
  if (!GetAskZemURL(printer, context->driverName, url) || !GetAskZemRES(printer, context->driverName, library)) return;
  // Loaded as data: its resources can be read, but none of its code runs.
  context->infoPageLibrary = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!context->infoPageLibrary) return;
  // A library without the page's template would give a tab that cannot
  // show; the sheet goes without it.
  if (!FindResourceW(context->infoPageLibrary, MAKEINTRESOURCEW(kInfoPageTemplate), RT_DIALOG)) {
    FreeLibrary(context->infoPageLibrary);
    // Cleared along with the release, so the context never keeps a handle to a library that is
    // gone.
    context->infoPageLibrary = nullptr;
    return;
  }
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  // Without PSP_USETITLE the tab takes its caption from the dialog template.
  page.dwFlags = PSP_USEHICON | PSP_HASHELP;
  page.hInstance = context->infoPageLibrary;
  page.pszTemplate = MAKEINTRESOURCEW(kInfoPageTemplate);
  page.hIcon = LoadIconW(context->infoPageLibrary, MAKEINTRESOURCEW(kInfoPageIcon));
  page.pfnDlgProc = InfoPageDlgProc;
  page.lParam = reinterpret_cast<LPARAM>(context);
  AddPage(context, page);
}

// Must run before a page is created, because a dialog template that names an unregistered window
// class cannot be opened. A failed registration is only recorded in controlsRegistered and does
// not stop the set-up.
void RegisterControls(UiContext* context) {
  context->controlsRegistered = RegisterCustomControls(GetPluginModule(), context->dialogLibrary) ? 1 : 0;
  InitCommonControls();
}

HRESULT SetUpDocumentSheet(PPROPSHEETUI_INFO info, IPrintCoreHelper* helper) {
  UiContext* context = CreateUiContext(info, FALSE);
  if (!context) return E_FAIL;
  context->coreHelper = helper;
  // A caller without permission still gets the full sheet; the pages then disable their controls
  // when they are activated.
  context->mayEdit = (context->params->dwFlags & DM_NOPERMISSION) ? 0 : 1;
  context->forms = BuildFormTable(context->params->hPrinter, &context->model, &context->formCount);
  // Keeps the count in step with the table, so a null table is passed on as zero forms.
  if (!context->forms) context->formCount = 0;
  MapPaperToModel(context);
  PublishCustomForms(context->forms, context->formCount, context->params->pPrinterName);
  // The last step that can fail the set-up comes before any page is added, so no page is left
  // holding a freed context.
  if (LoadSheetWatermarkList(context) != 0) {
    FreeUiContext(context);
    return E_FAIL;
  }
  RegisterControls(context);
  if (context->sheetFunction) {
    for (const PageRow& row : kDocumentPages) AddTitledPage(context, row, PSP_USETITLE | PSP_HASHELP);
    AddInfoPage(context);
  }
  // Set only on success; this is the pointer that PROPSHEETUI_REASON_DESTROY frees.
  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  return S_OK;
}

HRESULT SetUpDeviceSheet(PPROPSHEETUI_INFO info, IPrintCoreHelper* helper) {
  UiContext* context = CreateUiContext(info, TRUE);
  if (!context) return E_FAIL;
  context->coreHelper = helper;
  context->sheetFlags |= kSheetIsDevice;
  context->networkLibrary = LoadNetworkExtensionDll(context->driverName);
  // The device sheet tests its own flag, DPS_NOPERMISSION, where the document sheet tests
  // DM_NOPERMISSION.
  context->mayEdit = (context->params->dwFlags & DPS_NOPERMISSION) ? 0 : 1;
  RegisterControls(context);
  if (context->sheetFunction) AddTitledPage(context, kDevicePage, PSP_USETITLE);
  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  return S_OK;
}

// The set-up function is the only difference between the two sheets; the other reasons are
// answered alike.
HRESULT HandleReason(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper, SetUp setUp) {
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      HRESULT hr = setUp(info, helper);
      if (FAILED(hr)) return hr;
      info->Result = 0;
      return S_OK;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam))
        header->pTitle = const_cast<LPWSTR>(kSheetHeaderTitle);
      info->Result = 1;
      return S_OK;
    case PROPSHEETUI_REASON_DESTROY:
      FreeUiContext(reinterpret_cast<UiContext*>(info->UserData));
      // Cleared so that the block no longer points at the freed context.
      info->UserData = 0;
      info->Result = 1;
      return S_OK;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      // Hands the result reported for the pages on to the owner of the sheet; a missing block
      // counts as 0.
      info->Result = result ? static_cast<ULONG_PTR>(result->Result) : 0;
      return S_OK;
    }
  }
  // Reasons without a case of their own succeed with a result of 0.
  info->Result = 0;
  return S_OK;
}

}  // namespace

HRESULT HandleDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper) {
  return HandleReason(info, lParam, helper, SetUpDocumentSheet);
}

HRESULT HandleDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper) {
  return HandleReason(info, lParam, helper, SetUpDeviceSheet);
}
