// ticket-provider: the plug-in's PrintTicket provider as the print core
// meets it: made by the class factory, given the host's helper, bound to
// the printer.
#include "commands.h"
#include "plugin_session.h"

namespace printcore {

int TicketProvider(const Args& args) {
  if (args.size() != 1) return PluginUsage("ticket-provider takes one printer name");
  PluginSession session;
  if (int rc = session.Open(args[0])) return rc;
  ComPtr<IPrintOemPrintTicketProvider> provider;
  HRESULT hr = session.MakeTicketProvider(provider.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return PluginFail("the plug-in gives no PrintTicket provider: " + HResultText(hr));
  INT* versions = nullptr;
  INT versionCount = 0;
  hr = provider->GetSupportedVersions(session.printer(), &versions, &versionCount);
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

}  // namespace printcore
