#include "default_ticket.h"

#include <printhost.h>
#include <ticket_host.h>
#include <win/comptr.h>
#include <win/xmldom.h>

#include <memory>

namespace xpspipeline {
namespace {

// The printer's default DEVMODE: the global default, else the plug-in's.
std::string DefaultDevmode(printhost::ConfigModule& config, HANDLE printer,
                           std::unique_ptr<printhost::HostDevmode>* dm) {
  ComPtr<IPrintOemUI2> plugin;
  HRESULT hr = config.Make(IID_IPrintOemUI2, plugin.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return "the config module makes no plug-in object: " + printhost::HResultText(hr);
  auto helper = ComPtr<printhost::HostCoreHelper>::Adopt(new printhost::HostCoreHelper);
  plugin->PublishDriverInterface(helper.Get());
  return printhost::PrinterDefaultDevmode(plugin.Get(), printer, config.module(), dm);
}

std::string Convert(printhost::ConfigModule& config, HANDLE printer, printhost::HostDevmode& dm, std::string* ticket) {
  ComPtr<IPrintOemPrintTicketProvider> provider;
  HRESULT hr = config.MakeTicketProvider(provider.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return "the plug-in gives no PrintTicket provider: " + printhost::HResultText(hr);
  std::string error = printhost::BindTicketProvider(provider.Get(), printer);
  if (!error.empty()) return error;
  ComPtr<IXMLDOMDocument2> doc;
  error = printhost::LoadSchemaDocument(printhost::kCoreTicket, &doc);
  if (!error.empty()) return "cannot start the ticket document: " + error;
  hr = provider->ConvertDevModeToPrintTicket(sizeof(DEVMODEW), dm.pub(), dm.partSize(), dm.part(), doc.Get());
  if (FAILED(hr)) return "the PrintTicket provider cannot convert the default DEVMODE: " + printhost::HResultText(hr);
  error = printhost::SchemaDocumentText(doc.Get(), ticket);
  return error.empty() ? error : error + " of the default ticket";
}

}  // namespace

bool BuildDefaultTicket(printhost::ConfigModule& config, const std::string& loadError, HANDLE printer,
                        std::string* ticket, std::string* error) {
  *error = loadError;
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
