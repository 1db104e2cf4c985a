// Loads BRNT_UI as the print core does, by its Windows name through the
// platform's loader, and hands out its class factory and plug-in objects.
#pragma once

#include "machine_fixture.h"

#include <win/com.h>
#include <win/module.h>
#include <win/prcomoem.h>

#include <gtest/gtest.h>

namespace brnt::testing {

inline constexpr CLSID kPluginClass = MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");
inline constexpr CLSID kPluginClassAlt = MakeGuid("{91723892-45D2-48E2-9EC9-562379DAF992}");

class PluginTest : public MachineTest {
 protected:
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
  using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

  void SetUp() override {
    module_ = LoadLibraryW(u"BRNT_UI.dll");
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    getClassObject_ = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<CanUnloadNowFn>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  IClassFactory* Factory(REFCLSID clsid = kPluginClass) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClassObject_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    return factory;
  }

  // A plug-in object with one reference, made through the class factory.
  IPrintOemUI2* NewPlugin() {
    IClassFactory* factory = Factory();
    if (!factory) return nullptr;
    IPrintOemUI2* plugin = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    return plugin;
  }

  HMODULE module_ = nullptr;
  GetClassObjectFn getClassObject_ = nullptr;
  CanUnloadNowFn canUnloadNow_ = nullptr;
};

}  // namespace brnt::testing
