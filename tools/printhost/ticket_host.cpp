#include "ticket_host.h"

#include <cstring>

namespace printhost {
namespace {

// The printer's global default DEVMODE, copied into `dm` when it has one
// whose private part has the plug-in's size.
bool GlobalDefault(HANDLE printer, HostDevmode* dm) {
  std::vector<BYTE> buffer;
  if (!AskSpooler([&](BYTE* at, DWORD size, DWORD* needed) { return GetPrinterW(printer, 8, at, size, needed); },
                  &buffer))
    return false;
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  if (!stored || stored->dmSize != sizeof(DEVMODEW) || stored->dmDriverExtra != dm->partSize()) return false;
  std::memcpy(dm->pub(), stored, dm->bytes());
  return true;
}

}  // namespace

std::string PrinterDefaultDevmode(IPrintOemUI2* plugin, HANDLE printer, HMODULE module,
                                  std::unique_ptr<HostDevmode>* dm) {
  DWORD size = 0;
  std::string error = PluginPartSize(plugin, printer, module, &size);
  if (!error.empty()) return error;
  *dm = std::make_unique<HostDevmode>(size);
  if (GlobalDefault(printer, dm->get())) return {};
  return FillPluginDefaults(plugin, printer, module, dm->get());
}

std::string BindTicketProvider(IPrintOemPrintTicketProvider* provider, HANDLE printer) {
  OEMPTOPTS options = OEMPT_DEFAULT;
  INT count = 0;
  BSTR* namespaces = nullptr;
  HRESULT hr = provider->BindPrinter(printer, 1, &options, &count, &namespaces);
  for (INT i = 0; namespaces && i < count; ++i) SysFreeString(namespaces[i]);
  CoTaskMemFree(namespaces);
  if (FAILED(hr)) return "the PrintTicket provider does not bind the printer: " + HResultText(hr);
  return {};
}

std::string LoadSchemaDocument(const std::u16string& xml, ComPtr<IXMLDOMDocument2>* doc) {
  HRESULT hr =
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc->ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return "cannot make an XML document: " + HResultText(hr);
  ComBstr source = ComBstr::Copy(xml.c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = source ? (*doc)->loadXML(source.Get(), &loaded) : E_OUTOFMEMORY;
  if (FAILED(hr) || loaded != VARIANT_TRUE) return "the document is not well-formed XML";
  return {};
}

std::string SchemaDocumentText(IXMLDOMDocument2* doc, std::string* text) {
  ComBstr xml;
  HRESULT hr = doc->get_xml(xml.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !xml) return "cannot serialise the document";
  *text = Utf8(xml.Get());
  if (!text->starts_with("<?xml")) *text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + *text;
  return {};
}

}  // namespace printhost
