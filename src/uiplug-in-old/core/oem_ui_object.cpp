#include "oem_ui_object.h"

#include "device_caps.h"
#include "devmode_defaults.h"
#include "devmode_validate.h"
#include "module_state.h"
#include "printer_init.h"
#include "private_devmode.h"

#include <win/errors.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace {

std::atomic<DocumentEventHandler> g_documentEventHandler{nullptr};
std::atomic<PropertySheetHandler> g_documentSheetHandler{nullptr};
std::atomic<PropertySheetHandler> g_deviceSheetHandler{nullptr};

HRESULT FailWithLastError(DWORD error) {
  SetLastError(error);
  return E_FAIL;
}

bool IsInfoMode(DWORD mode) {
  return mode == OEMGI_GETSIGNATURE || mode == OEMGI_GETVERSION || mode == OEMGI_GETREQUESTEDHELPERINTERFACES;
}

}  // namespace

void SetDocumentEventHandler(DocumentEventHandler handler) { g_documentEventHandler.store(handler); }

void SetPropertySheetHandlers(PropertySheetHandler document, PropertySheetHandler device) {
  g_documentSheetHandler.store(document);
  g_deviceSheetHandler.store(device);
}

OemUiObject::OemUiObject() { CountObjectCreated(); }

OemUiObject::~OemUiObject() { CountObjectDestroyed(); }

STDMETHODIMP OemUiObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemUI2) {
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) OemUiObject::AddRef() { return SharedAddRef(&refCount_); }

STDMETHODIMP_(ULONG) OemUiObject::Release() {
  ULONG count = SharedRelease(&refCount_);
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP OemUiObject::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (!needed || !IsInfoMode(mode)) return FailWithLastError(ERROR_INVALID_PARAMETER);
  *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return FailWithLastError(ERROR_INSUFFICIENT_BUFFER);
  DWORD value = mode == OEMGI_GETSIGNATURE ? kPrivateDevmodeSignature
                : mode == OEMGI_GETVERSION ? kPluginVersion
                                           : DWORD{OEMPUBLISH_IPRINTCOREHELPER};
  std::memcpy(buffer, &value, sizeof value);
  return S_OK;
}

STDMETHODIMP OemUiObject::DevMode(DWORD mode, POEMDMPARAM param) {
  if (!param) return FailWithLastError(ERROR_INVALID_PARAMETER);
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = kPrivateDevmodeSize;
      return S_OK;
    case OEMDM_DEFAULT:
      return SetDefaultPrivateDevmode(param) ? S_OK : E_FAIL;
    // A part that could not be converted or validated is not good to use:
    // the print core hears so instead of a success.
    case OEMDM_CONVERT:
      return ConvertPrivateDevmode(param) ? S_OK : E_FAIL;
    case OEMDM_MERGE:
      return ConvertPrivateDevmode(param) && ValidatePrivateDevmode(param) ? S_OK : E_FAIL;
    default:
      return FailWithLastError(ERROR_INVALID_PARAMETER);
  }
}

STDMETHODIMP OemUiObject::PublishDriverInterface(IUnknown* unknown) {
  if (coreHelper_) return S_OK;
  if (!unknown) return E_FAIL;
  ComPtr<IPrintCoreHelper> helper;
  HRESULT hr = unknown->QueryInterface(IID_IPrintCoreHelper, helper.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !helper) return E_FAIL;
  coreHelper_ = std::move(helper);
  return hr;
}

STDMETHODIMP OemUiObject::CommonUIProp(DWORD, POEMCUIPPARAM) { return S_OK; }

// The property sheets come with the pages that fill them.
STDMETHODIMP OemUiObject::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  PropertySheetHandler handler = g_documentSheetHandler.load();
  return handler ? handler(info, lParam, coreHelper_.Get()) : E_NOTIMPL;
}

STDMETHODIMP OemUiObject::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  PropertySheetHandler handler = g_deviceSheetHandler.load();
  return handler ? handler(info, lParam, coreHelper_.Get()) : E_NOTIMPL;
}

STDMETHODIMP OemUiObject::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) { return E_NOTIMPL; }

STDMETHODIMP OemUiObject::DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE printer, PWSTR deviceName, WORD capability,
                                             PVOID output, PDEVMODEW publicDevmode, PVOID privateDevmode,
                                             DWORD oldResult, DWORD* result) {
  return OemDeviceCapabilities(poemuiobj, printer, deviceName, capability, output, publicDevmode, privateDevmode,
                               oldResult, result);
}

STDMETHODIMP OemUiObject::UpgradePrinter(DWORD, PBYTE) { return E_NOTIMPL; }

STDMETHODIMP OemUiObject::PrinterEvent(PWSTR printerName, INT event, DWORD, LPARAM) {
  if (event == PRINTER_EVENT_INITIALIZE && printerName) OnPrinterInitialize(printerName);
  return S_OK;
}

STDMETHODIMP OemUiObject::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return E_NOTIMPL; }

STDMETHODIMP OemUiObject::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG queryMode, VOID* profileData,
                                            ULONG* profileSize, FLONG* profileFlags) {
  if (queryMode != QCP_DEVICEPROFILE) return E_FAIL;
  if (!profileSize || !profileFlags) return FailWithLastError(ERROR_INVALID_PARAMETER);
  if (!profileData || *profileSize < kColorProfileBufferSize) {
    *profileSize = kColorProfileBufferSize;
    return FailWithLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  static_assert(sizeof kColorProfileName <= kColorProfileBufferSize);
  std::memcpy(profileData, kColorProfileName, sizeof kColorProfileName);
  *profileSize = kColorProfileBufferSize;
  *profileFlags = QCP_PROFILEDISK;
  return S_OK;
}

STDMETHODIMP OemUiObject::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }
STDMETHODIMP OemUiObject::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return E_NOTIMPL; }
STDMETHODIMP OemUiObject::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) { return E_NOTIMPL; }
STDMETHODIMP OemUiObject::HideStandardUI(DWORD) { return S_OK; }

STDMETHODIMP OemUiObject::DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                        PVOID out, PINT result) {
  DocumentEventHandler handler = g_documentEventHandler.load();
  if (!handler) return E_NOTIMPL;
  return handler(printer, hdc, escape, inSize, in, outSize, out, result, coreHelper_.Get());
}
