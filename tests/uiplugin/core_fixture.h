// What the tests that link the plug-in core start from: the drivers of the
// models they use installed with BRNT_UI as config module, and the linked
// copy of the core started and stopped as the module's process attach and
// detach do it.
#pragma once

#include "machine_fixture.h"
#include "model_cache.h"
#include "model_custom_forms.h"
#include "module_paths.h"
#include "module_state.h"
#include "ui_language.h"

#include <win/errors.h>
#include <win/module.h>
#include <win/registry.h>
#include <winplat/spooler_host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <string>

namespace brnt::testing {

// Where the installed plug-in lives on the test machine.
inline constexpr WCHAR kInstalledPluginPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll";

// Installs the driver of `model` from the built modules: BRNT_UI as config
// module, BRNT.DAT as data file and `capabilityFile` beside them. A failure
// ends the test.
inline void InstallModelDriver(const char16_t* model, const char16_t* capabilityFile) {
  winplat::DriverPackage package;
  package.name = model;
  package.driverFile = u"mxdwdrv.dll";
  package.configFile = u"BRNT_UI.dll";
  package.dataFile = u"BRNT.DAT";
  package.dependentFiles = {capabilityFile};
  ASSERT_EQ(winplat::InstallDriverPackage(package, {BinDir().string()}, nullptr), ERROR_SUCCESS);
}

// Makes `language` the plug-in's UI language (its registry value), the
// user's locale and the user's UI language.
inline void SetPluginUiLanguage(DWORD language) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"LanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), 4);
  RegCloseKey(key);
  winplat::test::SetUserLocale(language);
  winplat::test::SetUserUILanguage(static_cast<LANGID>(language));
}

// The copy of the core that a test links, with the module at `modulePath`
// (loaded through the platform's loader) as the core's own module.
class LinkedCore {
 public:
  explicit LinkedCore(LPCWSTR modulePath) {
    InitializeModuleLock();
    module_ = LoadLibraryW(modulePath);
    SetPluginModule(module_);
    InitIniFilePath();
  }
  LinkedCore(const LinkedCore&) = delete;
  LinkedCore& operator=(const LinkedCore&) = delete;
  ~LinkedCore() {
    FreeModelDataCache();
    SetCustomFormBlock(nullptr);
    SetPluginModule(nullptr);
    if (module_) FreeLibrary(module_);
    DeleteModuleLock();
  }

  // The core's module, or null when it could not be loaded.
  HMODULE module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace brnt::testing
