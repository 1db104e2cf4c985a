// The class factory as the core builds it, without the module around it:
// what it makes itself, and what it leaves to the PrintTicket provider's
// creator that the module registers when it starts.
#include "class_factory.h"
#include "module_state.h"

#include <win/prcomoem.h>

#include <gtest/gtest.h>

namespace {

void* const kGarbage = reinterpret_cast<void*>(0x1234);

// A stand-in creator that records what it was asked for.
IID g_askedFor = GUID_NULL;
int g_calls = 0;
HRESULT RecordingCreator(REFIID riid, void** ppv) {
  g_askedFor = riid;
  ++g_calls;
  *ppv = nullptr;
  return E_ACCESSDENIED;
}

class ClassFactoryTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPrintTicketProviderCreator(nullptr); }

  HRESULT Create(REFIID riid, void** out) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(GetPluginClassObject(CLSID_OemUiPlugin, IID_PPV_ARGS(&factory)), S_OK);
    if (!factory) return E_UNEXPECTED;
    HRESULT hr = factory->CreateInstance(nullptr, riid, out);
    factory->Release();
    return hr;
  }
};

TEST_F(ClassFactoryTest, WhatThePluginObjectDoesNotAnswerGoesToTheRegisteredCreator) {
  struct Row {
    const char* name;
    ObjectCreator creator;
    IID iid;
    HRESULT expected;
    int creatorCalls;
  } rows[] = {
      {"no creator: the provider's interface is not answered", nullptr, IID_IPrintOemPrintTicketProvider, E_NOINTERFACE,
       0},
      {"a creator is asked for the same interface and its answer stands", RecordingCreator,
       IID_IPrintOemPrintTicketProvider, E_ACCESSDENIED, 1},
      {"the plug-in's own interface never reaches the creator", RecordingCreator, IID_IPrintOemUI2, S_OK, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_askedFor = GUID_NULL;
    g_calls = 0;
    SetPrintTicketProviderCreator(row.creator);
    void* out = kGarbage;
    EXPECT_EQ(Create(row.iid, &out), row.expected);
    EXPECT_EQ(g_calls, row.creatorCalls);
    if (row.creatorCalls) {
      EXPECT_EQ(g_askedFor, row.iid);
    }
    if (FAILED(row.expected)) {
      EXPECT_EQ(out, nullptr);
    } else {
      ASSERT_NE(out, nullptr);
      static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(LiveObjectCount(), 0) << "no object outlives the call";
  }
}

}  // namespace
