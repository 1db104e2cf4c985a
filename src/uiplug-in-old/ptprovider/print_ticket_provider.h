// The plug-in's PrintTicket provider: the print core binds it to one
// printer and hands it its PrintTicket helper; the provider hands that
// binding to the capabilities builder and the two conversions, which never
// see the provider itself.
#pragma once

#include "device_options.h"
#include "model_records.h"
#include "ticket_document.h"

#include <win/comptr.h>
#include <win/prcomoem.h>

// The one PrintSchema version this provider speaks.
inline constexpr INT kPrintSchemaVersion = 1;
// Installed options that the PrintTicket work looks at: finisher, hard
// disk, duplex unit, job spool.
inline constexpr WORD kProviderDeviceOptionMask = 0x2B;

class OemPrintTicketProvider final : public IPrintOemPrintTicketProvider {
 public:
  OemPrintTicketProvider();
  OemPrintTicketProvider(const OemPrintTicketProvider&) = delete;
  OemPrintTicketProvider& operator=(const OemPrintTicketProvider&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetSupportedVersions(HANDLE printer, INT* versions[], INT* count) override;
  STDMETHODIMP BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* namespaceCount,
                           BSTR** namespaces) override;
  STDMETHODIMP PublishPrintTicketHelperInterface(IUnknown* helper) override;
  STDMETHODIMP QueryDeviceDefaultNamespace(BSTR* namespaceUri) override;
  STDMETHODIMP ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmodeSize, PDEVMODEW devmode,
                                           ULONG privateSize, PVOID privatePart) override;
  STDMETHODIMP ConvertDevModeToPrintTicket(ULONG devmodeSize, PDEVMODEW devmode, ULONG privateSize, PVOID privatePart,
                                           IXMLDOMDocument2* ticket) override;
  STDMETHODIMP CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) override;
  STDMETHODIMP ExpandIntentOptions(IXMLDOMDocument2* ticket) override;
  STDMETHODIMP ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

  // The bound printer (not owned), or null before BindPrinter.
  HANDLE Printer() const { return printer_; }
  // The print core's helper, or null when none was published.
  IPrintCoreHelperUni* Helper() const { return helper_.Get(); }
  // The bound model's record in the model-data cache (borrowed), or null
  // when the printer names no known model.
  const PrinterInfoRecord* ModelRecord() const { return modelRecord_; }
  // The printer's installed options as read at binding.
  const DeviceOptionRecord& DeviceOptions() const { return deviceOptions_; }

 private:
  ~OemPrintTicketProvider();
  void BindModel(HANDLE printer);
  ConversionContext Context() const;

  LONG refCount_ = 1;
  HANDLE printer_ = nullptr;
  ComPtr<IPrintCoreHelperUni> helper_;
  const PrinterInfoRecord* modelRecord_ = nullptr;
  DeviceOptionRecord deviceOptions_{};
};

// Makes the PrintTicket provider object and asks it for riid (one
// reference on success): the creator the module registers with the class
// factory.
HRESULT CreatePrintTicketProvider(REFIID riid, void** ppv);
