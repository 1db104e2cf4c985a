// ticket-provider: the plug-in's PrintTicket provider as the print core
// meets it: made by the class factory, given the host's helper, bound to
// the printer; and what it writes, for a user to look at.
#include "commands.h"
#include "devmode_commands.h"
#include "plugin_session.h"

#include <ticket_host.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace printcore {
namespace {

using printhost::HostDevmode;

// What the provider answers about itself.
int ShowProvider(PluginSession& session, IPrintOemPrintTicketProvider* provider) {
  INT* versions = nullptr;
  INT versionCount = 0;
  HRESULT hr = provider->GetSupportedVersions(session.printer(), &versions, &versionCount);
  std::printf("versions:");
  for (INT i = 0; SUCCEEDED(hr) && i < versionCount; ++i) std::printf(" %d", versions[i]);
  std::printf("\n");
  CoTaskMemFree(versions);

  OEMPTOPTS options = OEMPT_DEFAULT;
  INT count = 0;
  BSTR* namespaces = nullptr;
  hr = provider->BindPrinter(session.printer(), 1, &options, &count, &namespaces);
  std::printf("bind: %s, options %d\n", HResultText(hr).c_str(), static_cast<int>(options));
  for (INT i = 0; i < count; ++i) {
    std::printf("namespace: %s\n", Utf8(namespaces[i]).c_str());
    SysFreeString(namespaces[i]);
  }
  CoTaskMemFree(namespaces);
  ComBstr uri;
  hr = provider->QueryDeviceDefaultNamespace(uri.ReleaseAndGetAddressOf());
  std::printf("default namespace: %s\n", SUCCEEDED(hr) ? Utf8(uri.Get()).c_str() : HResultText(hr).c_str());
  return 0;
}

// The core's part of the document: the file's text, else the skeleton.
int CoreDocument(const std::optional<std::string>& path, const char16_t* skeleton, ComPtr<IXMLDOMDocument2>* doc) {
  std::u16string xml = skeleton;
  if (path) {
    std::ifstream in(*path, std::ios::binary);
    if (!in) return PluginFail("cannot read " + *path);
    xml = Utf16(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::string error = printhost::LoadSchemaDocument(xml, doc);
  if (!error.empty()) return PluginFail((path ? *path : std::string("the core's document")) + ": " + error);
  return 0;
}

int PrintDocument(IXMLDOMDocument2* doc) {
  std::string text;
  std::string error = printhost::SchemaDocumentText(doc, &text);
  if (!error.empty()) return PluginFail(error);
  std::printf("%s\n", text.c_str());
  return 0;
}

int ShowCapabilities(IPrintOemPrintTicketProvider* provider, const std::optional<std::string>& into) {
  ComPtr<IXMLDOMDocument2> capabilities;
  if (int rc = CoreDocument(into, printhost::kCoreCapabilities, &capabilities)) return rc;
  HRESULT hr = provider->CompletePrintCapabilities(nullptr, capabilities.Get());
  if (FAILED(hr)) return PluginFail("the provider does not complete the PrintCapabilities: " + HResultText(hr));
  return PrintDocument(capabilities.Get());
}

int ShowTicket(PluginSession& session, IPrintOemPrintTicketProvider* provider,
               const std::optional<std::string>& devmodeFile, const std::optional<std::string>& into) {
  std::unique_ptr<HostDevmode> dm;
  if (devmodeFile) {
    // A DEVMODE the plug-in does not merge (one without its private part)
    // leaves the plug-in's defaults behind its public part, as the print
    // core's merge would; the merge's result is said on stderr.
    HRESULT merged = E_FAIL;
    if (int rc = ReadMergedDevmode(session, *devmodeFile, stderr, &dm, &merged)) return rc;
  } else {
    std::string error = printhost::PrinterDefaultDevmode(session.plugin(), session.printer(), session.module(), &dm);
    if (!error.empty()) return PluginFail(error);
  }
  ComPtr<IXMLDOMDocument2> ticket;
  if (int rc = CoreDocument(into, printhost::kCoreTicket, &ticket)) return rc;
  HRESULT hr =
      provider->ConvertDevModeToPrintTicket(sizeof(DEVMODEW), dm->pub(), dm->partSize(), dm->part(), ticket.Get());
  if (FAILED(hr)) return PluginFail("the provider does not convert the DEVMODE: " + HResultText(hr));
  return PrintDocument(ticket.Get());
}

}  // namespace

int TicketProvider(const Args& args) {
  enum class Show { kProvider, kCapabilities, kTicket } show = Show::kProvider;
  std::optional<std::string> devmodeFile, into;
  Args names;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--capabilities" || args[i] == "--ticket") {
      if (show != Show::kProvider) return PluginUsage("ticket-provider shows the capabilities or a ticket, not both");
      show = args[i] == "--ticket" ? Show::kTicket : Show::kCapabilities;
      if (show == Show::kTicket && i + 1 < args.size() && !args[i + 1].starts_with("--")) devmodeFile = args[++i];
    } else if (args[i] == "--into") {
      if (i + 1 >= args.size()) return PluginUsage("--into needs a file");
      into = args[++i];
    } else {
      names.push_back(args[i]);
    }
  }
  if (names.size() != 1) return PluginUsage("ticket-provider takes one printer name");
  if (into && show == Show::kProvider) return PluginUsage("--into goes with --capabilities or --ticket");
  PluginSession session;
  if (int rc = session.Open(names[0])) return rc;
  ComPtr<IPrintOemPrintTicketProvider> provider;
  HRESULT hr = session.MakeTicketProvider(provider.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return PluginFail("the plug-in gives no PrintTicket provider: " + HResultText(hr));
  if (show == Show::kProvider) return ShowProvider(session, provider.Get());
  std::string error = printhost::BindTicketProvider(provider.Get(), session.printer());
  if (!error.empty()) return PluginFail(error);
  if (show == Show::kCapabilities) return ShowCapabilities(provider.Get(), into);
  return ShowTicket(session, provider.Get(), devmodeFile, into);
}

}  // namespace printcore
