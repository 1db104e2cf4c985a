#include "default_ticket.h"

#include "text.h"

#include <printhost.h>
#include <win/comptr.h>
#include <win/xmldom.h>

#include <cstring>
#include <memory>

namespace xpspipeline {
namespace {

// The document the provider writes into. It declares the schema's
// namespaces so that the plug-in's private one is the first it adds.
const char16_t kTicketSkeleton[] =
    u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\"/>";

// The printer's global default DEVMODE, if it has one: public and private
// part as stored, copied into `dm` when it fits the plug-in's part size.
bool GlobalDefault(HANDLE printer, printhost::HostDevmode* dm) {
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_8W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 8, buffer.data(), needed, &needed)) return false;
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  if (!stored || stored->dmSize != sizeof(DEVMODEW) || stored->dmDriverExtra != dm->partSize()) return false;
  std::memcpy(dm->pub(), stored, dm->bytes());
  return true;
}

// The printer's default DEVMODE: the global default, else the plug-in's.
std::string DefaultDevmode(printhost::ConfigModule& config, HANDLE printer,
                           std::unique_ptr<printhost::HostDevmode>* dm) {
  ComPtr<IPrintOemUI2> plugin;
  HRESULT hr = config.Make(IID_IPrintOemUI2, plugin.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return "the config module makes no plug-in object: " + printhost::HResultText(hr);
  auto helper = ComPtr<printhost::HostCoreHelper>::Adopt(new printhost::HostCoreHelper);
  plugin->PublishDriverInterface(helper.Get());
  DWORD size = 0;
  std::string error = printhost::PluginPartSize(plugin.Get(), printer, config.module(), &size);
  if (!error.empty()) return error;
  *dm = std::make_unique<printhost::HostDevmode>(size);
  if (GlobalDefault(printer, dm->get())) return {};
  return printhost::FillPluginDefaults(plugin.Get(), printer, config.module(), dm->get());
}

std::string Convert(printhost::ConfigModule& config, HANDLE printer, printhost::HostDevmode& dm, std::string* ticket) {
  ComPtr<IPrintOemPrintTicketProvider> provider;
  HRESULT hr = config.MakeTicketProvider(provider.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return "the plug-in gives no PrintTicket provider: " + printhost::HResultText(hr);
  OEMPTOPTS options = OEMPT_DEFAULT;
  INT count = 0;
  BSTR* namespaces = nullptr;
  hr = provider->BindPrinter(printer, 1, &options, &count, &namespaces);
  for (INT i = 0; namespaces && i < count; ++i) SysFreeString(namespaces[i]);
  CoTaskMemFree(namespaces);
  if (FAILED(hr)) return "the PrintTicket provider does not bind the printer: " + printhost::HResultText(hr);

  ComPtr<IXMLDOMDocument2> doc;
  hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return "cannot make an XML document: " + printhost::HResultText(hr);
  ComBstr source = ComBstr::Copy(kTicketSkeleton);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = source ? doc->loadXML(source.Get(), &loaded) : E_OUTOFMEMORY;
  if (FAILED(hr) || loaded != VARIANT_TRUE) return "cannot start the ticket document";
  hr = provider->ConvertDevModeToPrintTicket(sizeof(DEVMODEW), dm.pub(), dm.partSize(), dm.part(), doc.Get());
  if (FAILED(hr)) return "the PrintTicket provider cannot convert the default DEVMODE: " + printhost::HResultText(hr);
  ComBstr xml;
  hr = doc->get_xml(xml.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !xml) return "cannot serialise the default ticket";
  std::string text = Narrow(std::u16string(xml.Get()));
  *ticket = text.starts_with("<?xml") ? text : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text;
  return {};
}

}  // namespace

bool BuildDefaultTicket(HANDLE printer, std::string* ticket, std::string* error) {
  printhost::ConfigModule config;
  *error = config.Load(printer);
  if (!error->empty()) {
    // A driver without a plug-in has no defaults beyond the schema's.
    if (!config.named()) error->clear();
    return false;
  }
  std::unique_ptr<printhost::HostDevmode> dm;
  *error = DefaultDevmode(config, printer, &dm);
  if (error->empty()) *error = Convert(config, printer, *dm, ticket);
  return error->empty();
}

}  // namespace xpspipeline
