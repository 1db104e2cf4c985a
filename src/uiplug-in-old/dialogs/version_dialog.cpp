/*
 * Shows the model name, driver version, data file versions, a notice and a logo in a modal dialog.
 * Initialization stores the caller's UiContext in DWLP_USER and fills the controls from it once;
 * later messages fetch it from there. A double-click on the version line with Ctrl and Shift held
 * also paints an internal version string below the top of the notice. ModelDataVersions needs no
 * window and can be called on its own.
 */
#include "version_dialog.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "driver_data.h"
#include "localized_resources.h"
#include "model_paths.h"
#include "module_paths.h"
#include "version_text.h"

#include <win/gdi.h>
#include <win/profile.h>
#include <win/resource.h>
#include <win/strings.h>

namespace {

enum : int {
  kLogo = 1810,
  kModelLine = 1811,
  kVersionLine = 1812,
  kNoticeLine = 1813,
  kDataVersions = 1814,
};

constexpr UINT kCaptionString = 2007;
constexpr UINT kModelFormatString = 2001;
// The notice is the plug-in's own, not the localized library's (whose
// 2108 names a tray).
constexpr UINT kNoticeString = 2108;
constexpr UINT kLogoBitmap = 1;
constexpr UINT kNewLogoBitmap = 4;
constexpr DWORD kNoLogo = 0xFFFFFFFF;
constexpr int kDataVersionLength = 128;
constexpr int kInternalVersionLength = 512;
constexpr int kTextLength = 256;

constexpr DialogItemTextTable kItemTexts[] = {{2731, 2800}, {1, 2210}, {kDialogItemTextEnd, 0}};

// Null before WM_INITDIALOG has stored the context, which OnDoubleClick checks for.
UiContext* DialogContext(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// FALSE when the context has no params or no file name can be had. The path buffer must hold
// MAX_PATH characters.
BOOL VersionFile(const UiContext* context, LPWSTR path) {
  return context->params && GetVersionFileName(context->params->hPrinter, path, MAX_PATH);
}

// Reads Ver from the file's [VERSION] section. An empty path, a missing file or a missing key all
// give an empty string.
std::u16string DataFileVersion(LPCWSTR file) {
  WCHAR version[kDataVersionLength] = {};
  if (file[0]) GetPrivateProfileStringW(u"VERSION", u"Ver", u"", version, kDataVersionLength, file);
  return version;
}

void ShowLogo(HWND dialog, const UiContext* context) {
  HWND logo = GetDlgItem(dialog, kLogo);
  if (!logo) return;
  // This id marks a model without a logo; the control is hidden and no bitmap is requested.
  if (context->model.dwLogoBmpId == kNoLogo) {
    ShowWindow(logo, SW_HIDE);
    return;
  }
  // Just a capability value of 1 selects bitmap 4; any other value, or a context without params,
  // gives bitmap 1.
  const BOOL newLogo =
      context->params && GetCapabilityInt(context->params->hPrinter, context->driverName, u"NewLogo") == 1;
  SendMessageW(logo, BMPCTL_SETCHECK, 1, 0);
  SendMessageW(logo, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary),
               newLogo ? kNewLogoBitmap : kLogoBitmap);
}

void FillLines(HWND dialog, const UiContext* context) {
  WCHAR path[MAX_PATH] = {};
  WCHAR version[kVersionTextLength] = {};
  // If the file name cannot be had, version stays empty and the line is blanked instead of keeping
  // its template text.
  if (VersionFile(context, path)) ReadVersionStrings(path, version);
  SetDlgItemTextW(dialog, kVersionLine, version);
  WCHAR format[kTextLength] = {}, line[kTextLength] = {};
  if (LoadLocalizedString(context->stringLibrary, kModelFormatString, format, kTextLength))
    swprintf_s(line, kTextLength, format, context->driverName);
  SetDlgItemTextW(dialog, kModelLine, line);
  SetDlgItemTextW(dialog, kDataVersions, ModelDataVersions(context->driverName).c_str());
  WCHAR notice[kTextLength] = {};
  LoadStringW(GetPluginModule(), kNoticeString, notice, kTextLength);
  SetDlgItemTextW(dialog, kNoticeLine, notice);
}

void OnInitDialog(HWND dialog, UiContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR caption[kTextLength] = {};
  if (LoadLocalizedString(context->stringLibrary, kCaptionString, caption, kTextLength))
    SetWindowTextW(dialog, caption);
  if (context->sheetFont) SetDialogFont(dialog, context->sheetFont);
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  FillLines(dialog, context);
  ShowLogo(dialog, context);
}

// The item's rectangle in the dialog's client coordinates.
BOOL ItemRect(HWND dialog, int id, RECT* rect) {
  HWND item = GetDlgItem(dialog, id);
  if (!item || !GetWindowRect(item, rect)) return FALSE;
  // GetWindowRect answers in screen coordinates, while mouse messages and drawing use client ones.
  // The RECT is converted as two points, its top-left and bottom-right corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
}

// Drawn straight onto the dialog and kept nowhere, so that the next paint
// takes it away again.
void DrawInternalVersion(HWND dialog, const UiContext* context) {
  WCHAR path[MAX_PATH] = {};
  // DT_MODIFYSTRING lets DrawTextW write the shortened text back, and with an ellipsis it may add
  // up to four characters; the extra four elements leave room for them.
  WCHAR text[kInternalVersionLength + 4] = {};
  if (!VersionFile(context, path)) return;
  GetPrivateProfileStringW(u"Version", u"InternalVer", u"", text, kInternalVersionLength, path);
  RECT notice{}, client{};
  if (!ItemRect(dialog, kNoticeLine, &notice) || !GetClientRect(dialog, &client)) return;
  // With the notice's top at 100 and a client width of 300, the band runs from 10 to 290 across
  // and from 120 to 140 down.
  RECT band{client.left + 10, notice.top + 20, client.right - 10, notice.top + 40};
  HDC dc = GetDC(dialog);
  if (!dc) return;
  auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  int mode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text, -1, &band, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  // The mode and font are put back before the DC is released, so that the dialog's font is no
  // longer selected into it.
  SetBkMode(dc, mode);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
}

void OnDoubleClick(HWND dialog, WPARAM keys, LPARAM where) {
  constexpr WPARAM kBoth = MK_CONTROL | MK_SHIFT;
  UiContext* context = DialogContext(dialog);
  RECT line{};
  // The button's own flag also arrives in keys, so the mask is compared instead of the whole
  // value: Ctrl (8), Shift (4) and the left button (1) make 13, and 13 & 12 is 12. One modifier
  // alone is not enough.
  if (!context || (keys & kBoth) != kBoth || !ItemRect(dialog, kVersionLine, &line)) return;
  const int x = GET_X_LPARAM(where), y = GET_Y_LPARAM(where);
  // Strict comparisons leave the rectangle's border pixels out.
  if (x > line.left && x < line.right && y > line.top && y < line.bottom) DrawInternalVersion(dialog, context);
}

}  // namespace

// Joins the model file's version and the common file's with a dash, such as "1.20 - 3.05". A
// version that cannot be read leaves its side empty, so the separator is there even when both are
// missing.
std::u16string ModelDataVersions(LPCWSTR model) {
  WCHAR modelFile[kModelPathLength] = {}, commonFile[kModelPathLength] = {};
  GetDriverDataFilePath(model, u"DefaultFile", modelFile, kModelPathLength, TRUE);
  GetInitDataFile3Path(commonFile);
  return DataFileVersion(modelFile) + u" - " + DataFileVersion(commonFile);
}

INT_PTR CALLBACK VersionInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInitDialog(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(dialog, wParam, lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The button's id becomes the dialog's result, so the caller can tell OK from Cancel.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_NCPAINT:
    case WM_QUERYNEWPALETTE:
      // Passes the message on so that the logo control can handle its palette; returning FALSE
      // leaves the default processing, including the frame's painting, in place.
      if (HWND logo = GetDlgItem(dialog, kLogo)) SendMessageW(logo, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Reported as handled, so help requests end here without opening anything.
      return TRUE;
  }
  return FALSE;
}
