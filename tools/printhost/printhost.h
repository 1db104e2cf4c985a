// A printer's configuration plug-in as the print core meets it: the
// driver's config module through the loader, its class factory, the core
// helper published to the objects it makes, and the plug-in's own default
// DEVMODE.
#pragma once

#include "core_helper.h"
#include "host_text.h"

#include <win/com.h>
#include <win/comptr.h>
#include <win/errors.h>
#include <win/module.h>
#include <win/prcomoem.h>
#include <win/spooler.h>

#include <cstdio>
#include <string>
#include <vector>

namespace printhost {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);

// The plug-in's class ID as the driver's installation registers it.
constexpr CLSID kPluginClass = MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");

// A spooler record of a size not known beforehand, in `buffer`. Most fit a
// first guess, which spares asking the spooler (its database) twice; false
// with the spooler's last error when it gives none.
template <class Ask>
bool AskSpooler(Ask ask, std::vector<BYTE>* buffer) {
  constexpr DWORD kFirstGuess = 4096;
  buffer->assign(kFirstGuess, 0);
  DWORD needed = 0;
  if (ask(buffer->data(), kFirstGuess, &needed)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= kFirstGuess) return false;
  buffer->assign(needed, 0);
  return ask(buffer->data(), needed, &needed);
}

// A printer's config module, loaded from its driver folder and freed again.
class ConfigModule {
 public:
  ConfigModule() = default;
  ConfigModule(const ConfigModule&) = delete;
  ConfigModule& operator=(const ConfigModule&) = delete;
  ~ConfigModule() {
    if (module_) FreeLibrary(module_);
  }

  // Empty, or what failed.
  std::string Load(HANDLE printer) {
    auto driverInfo = [&](BYTE* at, DWORD size, DWORD* needed) {
      return GetPrinterDriverW(printer, nullptr, 2, at, size, needed);
    };
    std::vector<BYTE> buffer;
    if (!AskSpooler(driverInfo, &buffer))
      return "cannot read the printer's driver: error " + std::to_string(GetLastError());
    auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    named_ = driver->pConfigFile && driver->pConfigFile[0];
    path_ = Utf8(driver->pConfigFile);
    module_ = LoadLibraryW(driver->pConfigFile);
    if (!module_) return "cannot load the config module " + path_ + ": error " + std::to_string(GetLastError());
    getClassObject_ = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
    if (!getClassObject_) return "the config module " + path_ + " exports no DllGetClassObject";
    return {};
  }

  // One object of the plug-in's class, through its class factory.
  HRESULT Make(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (!getClassObject_) return E_UNEXPECTED;
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject_(kPluginClass, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  }

  // The plug-in's PrintTicket provider with a fresh core helper published
  // to it; the caller releases it.
  HRESULT MakeTicketProvider(IPrintOemPrintTicketProvider** provider) {
    HRESULT hr = Make(IID_IPrintOemPrintTicketProvider, reinterpret_cast<void**>(provider));
    if (FAILED(hr)) return hr;
    ComPtr<HostCoreHelper> helper = NewCoreHelper();
    return (*provider)->PublishPrintTicketHelperInterface(helper.Get());
  }

  // Whether the driver names a config module at all.
  bool named() const { return named_; }
  HMODULE module() const { return module_; }
  const std::string& path() const { return path_; }

 private:
  HMODULE module_ = nullptr;
  GetClassObjectFn getClassObject_ = nullptr;
  std::string path_;
  bool named_ = false;
};

// A public DEVMODE with a host's only plug-in part behind it, in storage
// aligned for both.
class HostDevmode {
 public:
  explicit HostDevmode(DWORD partSize)
      : storage_((sizeof(DEVMODEW) + partSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0), partSize_(partSize) {
    DEVMODEW* dm = pub();
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(partSize);
  }
  DEVMODEW* pub() { return reinterpret_cast<DEVMODEW*>(storage_.data()); }
  BYTE* part() { return reinterpret_cast<BYTE*>(storage_.data()) + sizeof(DEVMODEW); }
  DWORD partSize() const { return partSize_; }
  size_t bytes() const { return sizeof(DEVMODEW) + partSize_; }

 private:
  std::vector<DWORD> storage_;
  DWORD partSize_;
};

// The size of the plug-in's private DEVMODE part; empty, or what failed.
inline std::string PluginPartSize(IPrintOemUI2* plugin, HANDLE printer, HMODULE module, DWORD* size) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.hModule = module;
  HRESULT hr = plugin->DevMode(OEMDM_SIZE, &param);
  if (FAILED(hr)) return "the plug-in gives no DEVMODE size: " + HResultText(hr);
  if (param.cbBufSize > 0xFFFF - sizeof(DEVMODEW)) return "the plug-in asks for an impossible DEVMODE size";
  *size = param.cbBufSize;
  return {};
}

// The plug-in's defaults written over `dm`; empty, or what failed.
inline std::string FillPluginDefaults(IPrintOemUI2* plugin, HANDLE printer, HMODULE module, HostDevmode* dm) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.hModule = module;
  param.pPublicDMIn = dm->pub();
  param.pPublicDMOut = dm->pub();
  param.pOEMDMOut = dm->part();
  param.cbBufSize = dm->partSize();
  HRESULT hr = plugin->DevMode(OEMDM_DEFAULT, &param);
  if (FAILED(hr)) return "the plug-in gives no defaults: " + HResultText(hr);
  return {};
}

}  // namespace printhost
