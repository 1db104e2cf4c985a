// What the harnesses of the plug-in core's readers share: the harness
// machine with the sample driver installed (BRNT_UI, built beside the
// harness, as its config module and the sample's data files beside it), one
// printer of it, a print core that reports the printer's papers, and the
// linked copy of the core started as the module's process attach starts it.
#pragma once

#include "fuzz_support.h"

#include "model_cache.h"
#include "model_custom_forms.h"
#include "module_paths.h"
#include "module_state.h"

#include <win/devmode.h>
#include <win/errors.h>
#include <win/module.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <cstring>
#include <map>
#include <string>

namespace fuzz {

inline constexpr char16_t kSampleModel[] = u"Velnora BRNT Sample";
inline constexpr char16_t kSamplePrinter[] = u"Fuzz Printer";

class SampleDriver {
 public:
  static SampleDriver& Get() {
    static SampleDriver driver;
    return driver;
  }
  fs::path driverDir() const { return Machine::Get().drive() / "Windows/System32/spool/drivers/x64/3"; }
  fs::path dataDir() const { return Machine::Get().drive() / "ProgramData/VelNora/Drv/BRNT"; }

  // Every sample file back as shipped, an empty data folder but for the
  // shared INI file with its mark, and a model cache as a new process has.
  void Restore() {
    for (const auto& [name, bytes] : files_) WriteHostFile(driverDir() / name, bytes);
    std::error_code ec;
    fs::remove_all(dataDir(), ec);
    WriteHostFile(dataDir() / "BRNT.ini", "\xFF\xFE");
    FreeModelDataCache();
    SetCustomFormBlock(nullptr);
  }
  const std::string& Original(const std::string& name) const { return files_.at(name); }

  ~SampleDriver() {
    winplat::RegisterPrintCore({});
    FreeModelDataCache();
    SetCustomFormBlock(nullptr);
    SetPluginModule(nullptr);
    if (module_) FreeLibrary(module_);
    DeleteModuleLock();
  }

 private:
  SampleDriver() {
    Machine::Get();
    std::error_code ec;
    fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    winplat::DriverPackage package;
    package.name = kSampleModel;
    package.driverFile = u"mxdwdrv.dll";
    package.configFile = u"BRNT_UI.dll";
    package.dataFile = u"BRNT.DAT";
    if (winplat::InstallDriverPackage(package, {bin.string()}, nullptr) != ERROR_SUCCESS) std::abort();
    for (const auto& entry : fs::directory_iterator(BRNT_SAMPLE_DRIVER)) {
      files_[entry.path().filename().string()] = ReadHostFile(entry.path());
    }
    winplat::PrinterSetup setup;
    setup.name = kSamplePrinter;
    setup.driver = kSampleModel;
    if (winplat::AddLocalPrinter(setup) != ERROR_SUCCESS) std::abort();
    winplat::PrintCoreCallbacks core;
    core.deviceCapabilities = [](HANDLE, const std::u16string&, const std::u16string&, WORD capability, WCHAR* output,
                                 const DEVMODEW*) { return Papers(capability, output); };
    winplat::RegisterPrintCore(core);
    InitializeModuleLock();
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll");
    if (!module_) std::abort();
    SetPluginModule(module_);
    InitIniFilePath();
    Restore();
  }

  // Papers the model knows and two it does not, which become its custom
  // papers 356 and 357.
  static int Papers(WORD capability, WCHAR* output) {
    struct Paper {
      WORD id;
      const char16_t* name;
      POINT size;
    };
    static const Paper kPapers[] = {{9, u"A4", {2100, 2970}},
                                    {1, u"Letter", {2159, 2794}},
                                    {500, u"Postcard XL", {1200, 1800}},
                                    {501, u"Banner", {2100, 12000}}};
    int count = static_cast<int>(std::size(kPapers));
    if (capability != DC_PAPERS && capability != DC_PAPERNAMES && capability != DC_PAPERSIZE) return -1;
    for (int i = 0; output && i < count; ++i) {
      if (capability == DC_PAPERS) reinterpret_cast<WORD*>(output)[i] = kPapers[i].id;
      if (capability == DC_PAPERSIZE) reinterpret_cast<POINT*>(output)[i] = kPapers[i].size;
      if (capability == DC_PAPERNAMES) {
        WCHAR* name = output + 64 * i;
        std::memset(name, 0, 64 * sizeof(WCHAR));
        std::char_traits<char16_t>::copy(name, kPapers[i].name, std::char_traits<char16_t>::length(kPapers[i].name));
      }
    }
    return count;
  }

  HMODULE module_ = nullptr;
  std::map<std::string, std::string> files_;
};

}  // namespace fuzz
