// One printer's configuration plug-in, loaded and made as the print core
// does: the driver's config module through the loader, its class factory,
// the plug-in object, and the host's core helper published to it.
#pragma once

#include <win/codepage.h>
#include <win/com.h>
#include <win/comptr.h>
#include <win/errors.h>
#include <win/module.h>

#include <host_text.h>
#include <printhost.h>

#include <win/prcomoem.h>
#include <win/spooler.h>

#include <cstdio>
#include <string>
#include <vector>

namespace printcore {

inline int PluginFail(const std::string& message) {
  std::fprintf(stderr, "printcore: %s\n", message.c_str());
  return 1;
}

inline int PluginUsage(const std::string& message) {
  std::fprintf(stderr, "printcore: %s (see printcore --help)\n", message.c_str());
  return 2;
}

using printhost::HostCoreHelper;
using printhost::HResultText;
using printhost::NewCoreHelper;
using printhost::Utf16;
using printhost::Utf8;

// One printer's plug-in, loaded and made as the print core does, and let go
// again in the reverse order.
class PluginSession {
 public:
  PluginSession() = default;
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;
  ~PluginSession() {
    plugin_.Reset();
    if (printer_) ClosePrinter(printer_);
    if (comStarted_) CoUninitialize();
  }

  // Returns 0, or the exit code after saying what failed. With `access`,
  // the printer is opened with it when the user has it, else as without.
  int Open(const std::string& printerName, DWORD access = 0) {
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    std::u16string name = Utf16(printerName);
    printerName_ = name;
    PRINTER_DEFAULTSW wanted{nullptr, nullptr, access};
    granted_ = access && OpenPrinterW(name.data(), &printer_, &wanted);
    if (!granted_ && !OpenPrinterW(name.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      return PluginFail("cannot open printer '" + printerName + "': error " + std::to_string(GetLastError()));
    }
    if (int rc = LoadConfigModule()) return rc;
    if (int rc = MakePlugin()) return rc;
    ComPtr<HostCoreHelper> helper = NewCoreHelper();
    publishResult_ = plugin_->PublishDriverInterface(helper.Get());
    return 0;
  }

  // The plug-in's PrintTicket provider, made by the same class factory for
  // the provider's interface, with the host's helper published to it; the
  // caller releases it.
  HRESULT MakeTicketProvider(IPrintOemPrintTicketProvider** provider) { return config_.MakeTicketProvider(provider); }

  IPrintOemUI2* plugin() const { return plugin_.Get(); }
  HANDLE printer() const { return printer_; }
  // The printer was opened with the access Open asked for.
  bool granted() const { return granted_; }
  const std::u16string& printerName() const { return printerName_; }
  HMODULE module() const { return config_.module(); }
  const std::string& modulePath() const { return config_.path(); }
  HRESULT publishResult() const { return publishResult_; }

 private:
  int LoadConfigModule() {
    std::string error = config_.Load(printer_);
    if (!error.empty()) return PluginFail(error);
    return 0;
  }

  int MakePlugin() {
    HRESULT hr = config_.Make(IID_IPrintOemUI2, plugin_.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return PluginFail("the config module makes no plug-in object: " + HResultText(hr));
    return 0;
  }

  bool comStarted_ = false;
  HANDLE printer_ = nullptr;
  bool granted_ = false;
  printhost::ConfigModule config_;
  ComPtr<IPrintOemUI2> plugin_;
  std::u16string printerName_;
  HRESULT publishResult_ = E_FAIL;
};

}  // namespace printcore
