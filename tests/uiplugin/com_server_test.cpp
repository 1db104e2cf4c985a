// The plug-in's COM surface as the print core meets it: through the loader,
// the exported entry points and the class factory.
#include "plugin_fixture.h"

#include <core_helper.h>

#include <win/errors.h>

#include <gtest/gtest.h>

using brnt::testing::kPluginClass;
using brnt::testing::kPluginClassAlt;
using brnt::testing::PluginTest;

namespace {

using printhost::NewCoreHelper;

void* const kGarbage = reinterpret_cast<void*>(0x1234);

struct ClassRow {
  const char* name;
  CLSID clsid;
};

TEST_F(PluginTest, BothClassIdsGiveAFactoryWithOneReference) {
  for (const ClassRow& row : {ClassRow{"first class", kPluginClass}, ClassRow{"second class", kPluginClassAlt}}) {
    SCOPED_TRACE(row.name);
    for (const IID* iid : {&IID_IClassFactory, &IID_IUnknown}) {
      void* out = kGarbage;
      ASSERT_EQ(getClassObject_(row.clsid, *iid, &out), S_OK);
      ASSERT_NE(out, nullptr);
      auto* unknown = static_cast<IUnknown*>(out);
      EXPECT_EQ(unknown->AddRef(), 2u) << "the caller holds the only reference";
      EXPECT_EQ(unknown->Release(), 1u);
      EXPECT_EQ(unknown->Release(), 0u);
    }
  }
}

TEST_F(PluginTest, ClassObjectRefusals) {
  struct Row {
    const char* name;
    CLSID clsid;
    IID iid;
    HRESULT expected;
  } rows[] = {
      {"plug-in interface of the factory", kPluginClass, IID_IPrintOemUI2, E_NOINTERFACE},
      {"provider interface of the factory", kPluginClassAlt, IID_IPrintOemPrintTicketProvider, E_NOINTERFACE},
      {"a class not served", MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961ED}"), IID_IClassFactory,
       CLASS_E_CLASSNOTAVAILABLE},
      {"no class", GUID_NULL, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    void* out = kGarbage;
    EXPECT_EQ(getClassObject_(row.clsid, row.iid, &out), row.expected);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(getClassObject_(kPluginClass, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(canUnloadNow_(), S_OK) << "no refused factory survives";
}

TEST_F(PluginTest, TheInterfaceIdDecidesWhatCreateInstanceMakes) {
  IClassFactory* factory = Factory(kPluginClassAlt);
  ASSERT_NE(factory, nullptr);
  struct Row {
    const char* name;
    IID iid;
    HRESULT expected;
  } rows[] = {
      {"plug-in interface", IID_IPrintOemUI2, S_OK},
      {"IUnknown", IID_IUnknown, S_OK},
      {"an interface neither object answers", IID_IClassFactory, E_NOINTERFACE},
      {"core helper", IID_IPrintCoreHelper, E_NOINTERFACE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    void* out = kGarbage;
    ASSERT_EQ(factory->CreateInstance(nullptr, row.iid, &out), row.expected);
    if (FAILED(row.expected)) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(canUnloadNow_(), S_OK) << "the temporary objects are gone";
      continue;
    }
    auto* unknown = static_cast<IUnknown*>(out);
    IPrintOemUI2* plugin = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_PPV_ARGS(&plugin)), S_OK);
    DWORD signature = 0, needed = 0;
    EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed), S_OK);
    EXPECT_EQ(signature, 0x5A4D5549u);
    EXPECT_EQ(plugin->Release(), 1u);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(canUnloadNow_(), S_OK);
  }

  auto outer = NewCoreHelper();
  void* out = kGarbage;
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IPrintOemUI2, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, nullptr), E_POINTER);
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(PluginTest, ThePluginObjectAnswersOnlyItsOwnInterfaces) {
  IPrintOemUI2* plugin = NewPlugin();
  ASSERT_NE(plugin, nullptr);
  for (const IID* iid : {&IID_IClassFactory, &IID_IPrintOemPrintTicketProvider, &IID_IPrintCoreHelper}) {
    void* out = kGarbage;
    EXPECT_EQ(plugin->QueryInterface(*iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(plugin->Release(), 0u);
}

TEST_F(PluginTest, CanUnloadOnlyWithoutLiveObjectsOrLocks) {
  EXPECT_EQ(canUnloadNow_(), S_OK);
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_OK) << "the factory itself is not counted";

  IPrintOemUI2* first = nullptr;
  IPrintOemUI2* second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&first)), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&second)), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  first->AddRef();
  first->Release();
  first->Release();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "one object still lives";
  second->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);

  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "a lock outlives the factory";
  factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  // An unlock without a lock leaves nothing behind: one lock still counts.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);
  factory->Release();
}

TEST_F(PluginTest, ASecondPublishedHelperDoesNotReplaceTheFirst) {
  IPrintOemUI2* plugin = NewPlugin();
  ASSERT_NE(plugin, nullptr);
  auto first = NewCoreHelper(), second = NewCoreHelper();
  EXPECT_EQ(plugin->PublishDriverInterface(first.Get()), S_OK);
  EXPECT_EQ(first->References(), 2) << "the plug-in keeps one reference";
  EXPECT_EQ(plugin->PublishDriverInterface(second.Get()), S_OK);
  EXPECT_EQ(second->Queries(), 0) << "the second helper is not even asked";
  EXPECT_EQ(second->References(), 1);
  EXPECT_EQ(first->References(), 2);
  EXPECT_EQ(plugin->Release(), 0u);
  EXPECT_EQ(first->References(), 1) << "the kept helper is released with the object";
}

TEST_F(PluginTest, AnObjectThatIsNoHelperIsRefusedAndTheNextOneKept) {
  IPrintOemUI2* plugin = NewPlugin();
  ASSERT_NE(plugin, nullptr);
  auto notAHelper = NewCoreHelper({.answersHelper = false}), helper = NewCoreHelper();
  EXPECT_EQ(plugin->PublishDriverInterface(nullptr), E_FAIL);
  EXPECT_EQ(plugin->PublishDriverInterface(notAHelper.Get()), E_FAIL);
  EXPECT_EQ(notAHelper->References(), 1);
  EXPECT_EQ(plugin->PublishDriverInterface(helper.Get()), S_OK);
  EXPECT_EQ(helper->References(), 2);
  plugin->Release();
  EXPECT_EQ(helper->References(), 1);
}

}  // namespace
