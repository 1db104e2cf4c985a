// The two sheet handlers behind the plug-in object's DocumentPropertySheets
// and DevicePropertySheets: one call per reason of the common property-sheet
// protocol; the set-up makes the sheet's UiContext and adds the pages.
#pragma once

#include <win/prcomoem.h>
#include <win/printoem.h>

// S_OK for every handled reason; E_FAIL with last error
// ERROR_INVALID_PARAMETER for a missing block or one of another version;
// E_FAIL when the set-up cannot make its context (or, for the document
// sheet, load the watermark list).
HRESULT HandleDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper);
HRESULT HandleDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper);

// What GET_INFO_HEADER gives as the sheet's title.
inline constexpr WCHAR kSheetHeaderTitle[] = u"OEM UI Page";

// Templates, titles and icons of the pages.
inline constexpr WORD kSetupPageTemplate = 100;
inline constexpr WORD kJobOptionsPageTemplate = 200;
inline constexpr WORD kColorPageTemplate = 301;
inline constexpr WORD kInfoPageTemplate = 800;
inline constexpr WORD kDevicePageTemplate = 400;
inline constexpr UINT kSetupPageTitle = 2014;
inline constexpr UINT kJobOptionsPageTitle = 2015;
inline constexpr UINT kColorPageTitle = 2004;
inline constexpr UINT kDevicePageTitle = 2013;
inline constexpr WORD kInfoPageIcon = 1102;
