/*
 * Keeps what is known of one printer (handle, model record, installed options, core helper) and
 * lends it to the workers that convert tickets and build capabilities. BindPrinter fills in all
 * but the helper, which PublishPrintTicketHelperInterface stores separately. Both conversions
 * refuse with E_UNEXPECTED until a binding has found a model record, then build a fresh context
 * for each call. Capabilities get the same state as a PrintTicketBinding and need no record to
 * start. Intent expansion and validation merely check their argument.
 */
#include "print_ticket_provider.h"

#include "conversion_model.h"
#include "forms.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "module_state.h"
#include "print_capabilities.h"
#include "ticket_document.h"

#include <keyword_table.h>

#include <win/errors.h>
#include <win/memory.h>
#include <win/spooler.h>

#include <new>

OemPrintTicketProvider::OemPrintTicketProvider() { CountObjectCreated(); }

OemPrintTicketProvider::~OemPrintTicketProvider() { CountObjectDestroyed(); }

STDMETHODIMP OemPrintTicketProvider::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemPrintTicketProvider) {
    *ppv = static_cast<IPrintOemPrintTicketProvider*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) OemPrintTicketProvider::AddRef() { return SharedAddRef(&refCount_); }

STDMETHODIMP_(ULONG) OemPrintTicketProvider::Release() {
  // The count is kept in a local because the object, refCount_ included, is gone after delete
  // this.
  ULONG count = SharedRelease(&refCount_);
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP OemPrintTicketProvider::GetSupportedVersions(HANDLE, INT* versions[], INT* count) {
  // The printer handle is ignored: the answer is the same one-entry array for every printer. It
  // comes from CoTaskMemAlloc and is the caller's to free.
  if (!versions || !count) return E_INVALIDARG;
  *versions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (!*versions) {
    *count = 0;
    return E_OUTOFMEMORY;
  }
  (*versions)[0] = kPrintSchemaVersion;
  *count = 1;
  return S_OK;
}

// A model the cache does not hold yet is loaded once; a printer whose
// driver names no model stays bound without a record.
void OemPrintTicketProvider::BindModel(HANDLE printer) {
  // Cleared first, so that binding again to a printer without a known model does not leave the
  // previous printer's record in place.
  modelRecord_ = nullptr;
  // The driver name lies in this block, so the block is freed only after the last lookup by that
  // name.
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!info) return;
  if (info->pDriverName) {
    PrinterInfoRecord* record = GetLocalizedPrinterInfo(info->pDriverName);
    // The load's own result is not looked at; the second lookup decides, and a model that is still
    // unknown leaves the record null.
    if (!record) {
      LoadModelData(info->pDriverName, FALSE);
      record = GetLocalizedPrinterInfo(info->pDriverName);
    }
    modelRecord_ = record;
  }
  GlobalFree(info);
  if (!modelRecord_) return;
  DeviceOptionRecord options{};
  ReadDeviceOptions(printer, &options, modelRecord_->szModelName);
  // 0x2B is binary 101011, so bits 0, 1, 3 and 5 survive: 0x3F becomes 0x2B, and 0x14 becomes 0.
  options.DeviceOption &= kProviderDeviceOptionMask;
  options.SourceOption = ClampSourceOption(options.SourceOption);
  deviceOptions_ = options;
}

STDMETHODIMP OemPrintTicketProvider::BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* namespaceCount,
                                                 BSTR** namespaces) {
  if (!printer || !options || !namespaceCount || !namespaces) return E_INVALIDARG;
  *namespaceCount = 0;
  *namespaces = nullptr;
  // Tested before anything is stored, so a refused version leaves an earlier binding as it was.
  if (version != kPrintSchemaVersion) return E_VERSION_NOT_SUPPORTED;
  printer_ = printer;
  // Reports nothing back: a printer without a model record still binds with S_OK, and it is the
  // conversions that refuse later.
  BindModel(printer);
  // The plug-in reads no configuration snapshot.
  *options = OEMPT_NOSNAPSHOT;
  auto* list = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  // Running out of memory for the namespace list does not undo the binding. The call still
  // succeeds, with a count of 0 and a null list, as both outputs are set only once the array and
  // its string exist.
  if (!list) return S_OK;
  list[0] = SysAllocString(PrivateNamespace);
  if (!list[0]) {
    CoTaskMemFree(list);
    return S_OK;
  }
  *namespaces = list;
  *namespaceCount = 1;
  return S_OK;
}

STDMETHODIMP OemPrintTicketProvider::PublishPrintTicketHelperInterface(IUnknown* helper) {
  if (!helper) return E_INVALIDARG;
  // The first helper is kept until the object goes; later ones are ignored with S_OK.
  if (helper_) return S_OK;
  HRESULT hr = helper->QueryInterface(IID_IPrintCoreHelperUni, helper_.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) helper_.Reset();
  // An object without IPrintCoreHelperUni is no error: helper_ stays null, and the workers are
  // handed that null. Other failures go back to the caller.
  return hr == E_NOINTERFACE ? S_OK : hr;
}

STDMETHODIMP OemPrintTicketProvider::QueryDeviceDefaultNamespace(BSTR* namespaceUri) {
  if (!namespaceUri) return E_INVALIDARG;
  *namespaceUri = SysAllocString(PrivateNamespace);
  return *namespaceUri ? S_OK : E_OUTOFMEMORY;
}

// The model with the units the binding found installed, as the
// capabilities offer them, and the printer's forms for the fit targets.
ConversionContext OemPrintTicketProvider::Context() const {
  // Callers must have tested modelRecord_, which is dereferenced below. The forms are read anew on
  // each call.
  DWORD formCount = 0;
  LPFORM_INFO_1W forms = AllocFormList(printer_, &formCount);
  ConversionContext context{printer_, helper_.Get(),
                            ConversionModelOf(*modelRecord_, deviceOptions_.DeviceOption, forms, formCount)};
  // The list has to outlive ConversionModelOf, which reads it, and is freed straight after, so the
  // context must not point into it.
  if (forms) GlobalFree(forms);
  return context;
}

STDMETHODIMP OemPrintTicketProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmodeSize,
                                                                 PDEVMODEW devmode, ULONG privateSize,
                                                                 PVOID privatePart) {
  if (!ticket || devmodeSize == 0 || !devmode) return E_INVALIDARG;
  if (!modelRecord_) return E_UNEXPECTED;
  return ConvertPrintTicketToDevModeWorker(Context(), ticket, devmodeSize, devmode, privateSize, privatePart);
}

STDMETHODIMP OemPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG devmodeSize, PDEVMODEW devmode,
                                                                 ULONG privateSize, PVOID privatePart,
                                                                 IXMLDOMDocument2* ticket) {
  if (!ticket || devmodeSize == 0 || !devmode) return E_INVALIDARG;
  if (!modelRecord_) return E_UNEXPECTED;
  return ConvertDevModeToPrintTicketWorker(Context(), devmodeSize, devmode, privateSize, privatePart, ticket);
}

STDMETHODIMP OemPrintTicketProvider::CompletePrintCapabilities(IXMLDOMDocument2* ticket,
                                                               IXMLDOMDocument2* capabilities) {
  if (!capabilities) return E_INVALIDARG;
  // With neither ticket nor printer the capabilities are left untouched and the call succeeds. A
  // bound printer is enough to go on, since the ticket is used for nothing but this test.
  if (!ticket && !printer_) return S_OK;
  PrintTicketBinding binding;
  binding.printer = printer_;
  binding.helper = helper_.Get();
  // May be null, as there is no record check here like the one in the conversions.
  binding.info = modelRecord_;
  binding.options = deviceOptions_;
  return BuildPrintCapabilitiesFor(binding, capabilities);
}

STDMETHODIMP OemPrintTicketProvider::ExpandIntentOptions(IXMLDOMDocument2* ticket) {
  return ticket ? S_OK : E_INVALIDARG;
}

STDMETHODIMP OemPrintTicketProvider::ValidatePrintTicket(IXMLDOMDocument2* ticket) {
  // Any ticket passes unread and unchanged; the answer is S_NO_CONFLICT rather than S_OK.
  return ticket ? S_NO_CONFLICT : E_INVALIDARG;
}

HRESULT CreatePrintTicketProvider(REFIID riid, void** ppv) {
  *ppv = nullptr;
  // The new object's own reference is the holder's; the caller gets one of
  // its own, or none when riid is not answered.
  auto provider = ComPtr<OemPrintTicketProvider>::Adopt(new (std::nothrow) OemPrintTicketProvider);
  if (!provider) return E_OUTOFMEMORY;
  // On success the count goes from 1 to 2 and back to 1 as provider goes out of scope. For an
  // unknown riid it drops from 1 to 0, and Release deletes the object.
  return provider->QueryInterface(riid, ppv);
}
