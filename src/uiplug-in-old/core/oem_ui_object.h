// The print-core plug-in object. It answers the print core's identification
// and sizing questions itself and hands every other call to the code that
// owns the work, with the core helper it keeps.
#pragma once

#include <win/comptr.h>
#include <win/prcomoem.h>

// What GetInfo(OEMGI_GETVERSION) reports.
inline constexpr DWORD kPluginVersion = 1;
// QueryColorProfile's answer: a profile file, by name, and the buffer size
// it always asks for.
inline constexpr WCHAR kColorProfileName[] = u"OEMPROFILE.icm";
inline constexpr ULONG kColorProfileBufferSize = 32;

// Document events are handled above the core (they convert tickets); the
// module registers the handler when it starts. Without one DocumentEvent
// answers E_NOTIMPL.
using DocumentEventHandler = HRESULT (*)(HANDLE printer, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize,
                                         PVOID out, PINT result, IPrintCoreHelper* helper);
void SetDocumentEventHandler(DocumentEventHandler handler);

// The property sheets are the dialogs' work; the module registers the two
// sheet handlers when it starts. Without them both calls answer E_NOTIMPL.
using PropertySheetHandler = HRESULT (*)(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreHelper* helper);
void SetPropertySheetHandlers(PropertySheetHandler document, PropertySheetHandler device);

class OemUiObject final : public IPrintOemUI2 {
 public:
  OemUiObject();
  OemUiObject(const OemUiObject&) = delete;
  OemUiObject& operator=(const OemUiObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  STDMETHODIMP DevMode(DWORD mode, POEMDMPARAM param) override;

  STDMETHODIMP PublishDriverInterface(IUnknown* unknown) override;
  STDMETHODIMP CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
  STDMETHODIMP DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
  STDMETHODIMP DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
  STDMETHODIMP DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO info, PDEVMODEW publicDevmode,
                               PVOID privateDevmode) override;
  STDMETHODIMP DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE printer, PWSTR deviceName, WORD capability, PVOID output,
                                  PDEVMODEW publicDevmode, PVOID privateDevmode, DWORD oldResult,
                                  DWORD* result) override;
  STDMETHODIMP UpgradePrinter(DWORD level, PBYTE upgradeInfo) override;
  STDMETHODIMP PrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam) override;
  STDMETHODIMP DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam) override;
  STDMETHODIMP QueryColorProfile(HANDLE printer, POEMUIOBJ poemuiobj, PDEVMODEW publicDevmode, PVOID privateDevmode,
                                 ULONG queryMode, VOID* profileData, ULONG* profileSize, FLONG* profileFlags) override;
  STDMETHODIMP FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  STDMETHODIMP UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) override;

  STDMETHODIMP QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attributeInfo) override;
  STDMETHODIMP HideStandardUI(DWORD mode) override;
  STDMETHODIMP DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                             PINT result) override;

  // The helper kept by the first successful PublishDriverInterface, or null.
  IPrintCoreHelper* CoreHelper() const { return coreHelper_.Get(); }

 private:
  ~OemUiObject();

  LONG refCount_ = 1;
  ComPtr<IPrintCoreHelper> coreHelper_;
};
