// The PrintTicket provider: made by the plug-in's class factory, bound to
// the test machine's printers, and its argument rules.
#include "print_ticket_provider.h"
#include "model_lookup.h"
#include "plugin_fixture.h"
#include "printer_fixture.h"
#include "schema_fixture.h"

#include <keyword_table.h>

#include <win/comptr.h>
#include <win/errors.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using brnt::testing::kPluginClassAlt;
using brnt::testing::PluginTest;
using brnt::testing::Text;
using printhost::NewCoreHelper;

// Markers that are neither null nor valid addresses and are not dereferenced. They reveal whether
// a call wrote its out parameter: a refused call must replace them with null, a successful one
// with a real pointer.
void* const kGarbage = reinterpret_cast<void*>(0x1234);
BSTR* const kGarbageList = reinterpret_cast<BSTR*>(0x5678);

TEST_F(PluginTest, TheFactoryMakesTheProviderForItsInterface) {
  IClassFactory* factory = Factory(kPluginClassAlt);
  ASSERT_NE(factory, nullptr);
  IPrintOemPrintTicketProvider* provider = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&provider)), S_OK);
  // The factory goes at once, so the S_FALSE below comes from the provider alone: a living object
  // keeps the module from being unloaded.
  factory->Release();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(provider->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
  // The test expects the provider's own pointer to serve as its IUnknown identity.
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(provider));
  for (const IID* iid : {&IID_IPrintOemUI2, &IID_IClassFactory, &IID_IPrintCoreHelperUni}) {
    // The marker is set again for each interface, so every refusal has to clear the pointer
    // itself.
    void* out = kGarbage;
    EXPECT_EQ(provider->QueryInterface(*iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // The counts follow from the steps above: one reference from CreateInstance and one from the
  // query for IUnknown, so AddRef gives 3, and the releases give 2, 1 and, at the end, 0.
  EXPECT_EQ(provider->AddRef(), 3u);
  EXPECT_EQ(provider->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "one reference is left";

  ComBstr uri;
  ASSERT_EQ(provider->QueryDeviceDefaultNamespace(uri.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Text(uri.Get()), PrivateNamespace);

  INT* versions = nullptr;
  INT count = -1;
  // Answers without a printer handle and before any binding. The array is allocated for the
  // caller, who frees it with CoTaskMemFree.
  ASSERT_EQ(provider->GetSupportedVersions(nullptr, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);

  EXPECT_EQ(provider->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(PluginTest, TheProviderKeepsTheFirstHelperThatIsOne) {
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  IPrintOemPrintTicketProvider* provider = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&provider)), S_OK);
  factory->Release();

  // Each helper starts with the one reference held here, so any count above 1 means that the
  // provider kept it.
  auto notUni = NewCoreHelper({.answersUni = false}), first = NewCoreHelper(), second = NewCoreHelper();
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(nullptr), E_INVALIDARG);
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(notUni.Get()), S_OK)
      << "a helper of another kind is no failure";
  // Accepted without an error but not kept: a helper that does not answer for the Uni interface
  // leaves the place free for the next one.
  EXPECT_EQ(notUni->References(), 1);
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(first.Get()), S_OK);
  EXPECT_EQ(first->References(), 2);
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(second.Get()), S_OK);
  EXPECT_EQ(second->References(), 1) << "the first helper stays";
  // Dropping the last reference must also drop the helper the provider held, which the count on
  // the next line shows.
  EXPECT_EQ(provider->Release(), 0u);
  EXPECT_EQ(first->References(), 1) << "released with the provider";
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

// Creates the provider directly instead of through the class factory, so that Object can reach the
// concrete class and read what a binding stored. The base fixture supplies the installed models
// and the printers.
class ProviderTest : public printer_test::PrinterTest {
 protected:
  // The base comes first: it installs the drivers, writes their data files and sets up the linked
  // core before a provider exists.
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_EQ(CreatePrintTicketProvider(IID_IPrintOemPrintTicketProvider, reinterpret_cast<void**>(&provider_)), S_OK);
  }
  void TearDown() override {
    if (provider_) {
      // Zero shows that no method called by the test left a reference behind. The release comes
      // before the base's TearDown, which closes the printers a provider may still be bound to and
      // takes the core down.
      EXPECT_EQ(provider_->Release(), 0u);
    }
    PrinterTest::TearDown();
  }

  // The downcast holds because CreatePrintTicketProvider makes an object of this class.
  OemPrintTicketProvider* Object() const { return static_cast<OemPrintTicketProvider*>(provider_); }

  // Binds and checks the namespace list, which is the same for every
  // printer.
  void Bind(HANDLE printer) {
    // Goes in as OEMPT_DEFAULT and must come back as OEMPT_NOSNAPSHOT, so the check shows that the
    // provider wrote it.
    OEMPTOPTS options = OEMPT_DEFAULT;
    INT count = -1;
    BSTR* namespaces = kGarbageList;
    ASSERT_EQ(provider_->BindPrinter(printer, 1, &options, &count, &namespaces), S_OK);
    EXPECT_EQ(options, OEMPT_NOSNAPSHOT);
    ASSERT_EQ(count, 1);
    ASSERT_NE(namespaces, nullptr);
    EXPECT_EQ(Text(namespaces[0]), PrivateNamespace);
    // The caller owns both levels of the list: first the string in it, then the array.
    SysFreeString(namespaces[0]);
    CoTaskMemFree(namespaces);
  }

  IPrintOemPrintTicketProvider* provider_ = nullptr;
};

TEST_F(ProviderTest, BindingKeepsPrinterModelAndMaskedOptions) {
  HANDLE printer = AddPrinter(u"Office", printer_test::kModelA, u"LPT1:");
  ASSERT_NE(printer, nullptr);
  // Written before Bind, so that the binding finds them. All 16 low bits are set here and only
  // 0x2B, bits 0, 1, 3 and 5, may remain; of the 0x1FF in SourceOption only 0x104, bits 2 and 8,
  // may remain; the 7 passes unchanged.
  SetDword(printer, u"DeviceOption", 0xFFFF);
  SetDword(printer, u"SourceOption", 0x1FF);
  SetDword(printer, u"EnvDocContents", 7);
  EXPECT_EQ(Object()->ModelRecord(), nullptr);
  Bind(printer);
  EXPECT_EQ(Object()->Printer(), printer);
  ASSERT_NE(Object()->ModelRecord(), nullptr) << "the model is loaded on the way";
  EXPECT_EQ(std::u16string(Object()->ModelRecord()->szModelName), printer_test::kModelA);
  // Compares pointers, not contents: the provider refers to the cached record and does not hold a
  // copy of its own.
  EXPECT_EQ(Object()->ModelRecord(), GetLocalizedPrinterInfo(printer_test::kModelA)) << "the cache's own record";
  EXPECT_EQ(Object()->DeviceOptions().DeviceOption, 0x2B);
  EXPECT_EQ(Object()->DeviceOptions().SourceOption, 0x104) << "no more than four optional trays";
  EXPECT_EQ(Object()->DeviceOptions().EnvDocContents, 7);
}

TEST_F(ProviderTest, BindingWithoutKnownModelStillGivesTheNamespace) {
  // The fixture's BRNT.DAT has sections for Model A and Model B only, so this driver can be
  // installed and given a printer while the plug-in's data knows nothing of it.
  winplat::DriverPackage package;
  package.name = u"Model Z";
  package.driverFile = u"mxdwdrv.dll";
  package.configFile = u"BRNT_UI.dll";
  package.dataFile = u"BRNT.DAT";
  // No source folder: the files already installed stay as they are, since
  // the loaded plug-in must not be copied over.
  ASSERT_EQ(winplat::InstallDriverPackage(package, {}, nullptr), ERROR_SUCCESS);
  HANDLE known = AddPrinter(u"Known", printer_test::kModelB, u"LPT1:");
  HANDLE unknown = AddPrinter(u"Unknown", u"Model Z", u"LPT2:");
  ASSERT_NE(unknown, nullptr);
  // The known model is bound first so that a record left over from it would show up after the
  // second binding.
  Bind(known);
  ASSERT_NE(Object()->ModelRecord(), nullptr);
  Bind(unknown);
  EXPECT_EQ(Object()->Printer(), unknown) << "a later binding replaces the earlier";
  // Asks only that Model B's record is gone; what stands in its place is left open.
  EXPECT_NE(Object()->ModelRecord(), GetLocalizedPrinterInfo(printer_test::kModelB));
}

TEST_F(ProviderTest, BindingRefusesBadArgumentsAndOtherVersions) {
  HANDLE printer = AddPrinter(u"Office", printer_test::kModelA, u"LPT1:");
  OEMPTOPTS options = OEMPT_DEFAULT;
  INT count = -1;
  BSTR* namespaces = kGarbageList;
  // Version 2 is refused although every pointer is good. The count and the list are cleared, so a
  // caller that ignores the result finds nothing to read or free, while the options and the stored
  // printer stay untouched.
  EXPECT_EQ(provider_->BindPrinter(printer, 2, &options, &count, &namespaces), E_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(namespaces, nullptr);
  EXPECT_EQ(options, OEMPT_DEFAULT);
  EXPECT_EQ(Object()->Printer(), nullptr);

  struct Case {
    const char* name;
    HANDLE printer;
    POEMPTOPTS options;
    INT* count;
    BSTR** namespaces;
  };
  // Each row leaves out one argument and keeps the rest valid, so the refusal can have no other
  // cause.
  const Case cases[] = {
      {"no printer", nullptr, &options, &count, &namespaces},
      {"no options", printer, nullptr, &count, &namespaces},
      {"no count", printer, &options, nullptr, &namespaces},
      {"no namespace list", printer, &options, &count, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(provider_->BindPrinter(c.printer, 1, c.options, c.count, c.namespaces), E_INVALIDARG);
  }
  // None of the refused calls may have stored the printer, even where the handle itself was good.
  EXPECT_EQ(Object()->Printer(), nullptr);

  EXPECT_EQ(provider_->GetSupportedVersions(printer, nullptr, &count), E_INVALIDARG);
  INT* versions = nullptr;
  EXPECT_EQ(provider_->GetSupportedVersions(printer, &versions, nullptr), E_INVALIDARG);
  EXPECT_EQ(provider_->QueryDeviceDefaultNamespace(nullptr), E_INVALIDARG);
}

TEST_F(ProviderTest, DocumentMethodsCheckTheirArguments) {
  // S_FALSE, for a thread that is already initialized, passes too; it needs its CoUninitialize
  // just as S_OK does.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ComPtr<IXMLDOMDocument2> held;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, held.ReleaseAndGetVoidAddress()),
      S_OK);
  // A borrowed pointer for the table below, valid until held is reset.
  IXMLDOMDocument2* doc = held.Get();
  DEVMODEW devmode{};
  BYTE part[16] = {};
  struct Case {
    const char* name;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run while the table is being filled, from top to bottom, so the loop below only
  // compares results. No printer has been bound in this test: the argument checks must work
  // without one, and completing capabilities then succeeds even with no ticket. Validation reports
  // S_NO_CONFLICT, a success code that the table keeps apart from S_OK.
  const Case cases[] = {
      {"ticket to DEVMODE without ticket",
       provider_->ConvertPrintTicketToDevMode(nullptr, sizeof devmode, &devmode, sizeof part, part), E_INVALIDARG},
      {"ticket to DEVMODE of size 0", provider_->ConvertPrintTicketToDevMode(doc, 0, &devmode, sizeof part, part),
       E_INVALIDARG},
      {"ticket to DEVMODE without DEVMODE",
       provider_->ConvertPrintTicketToDevMode(doc, sizeof devmode, nullptr, sizeof part, part), E_INVALIDARG},
      {"DEVMODE to ticket without ticket",
       provider_->ConvertDevModeToPrintTicket(sizeof devmode, &devmode, sizeof part, part, nullptr), E_INVALIDARG},
      {"DEVMODE to ticket of size 0", provider_->ConvertDevModeToPrintTicket(0, &devmode, sizeof part, part, doc),
       E_INVALIDARG},
      {"DEVMODE to ticket without DEVMODE",
       provider_->ConvertDevModeToPrintTicket(sizeof devmode, nullptr, sizeof part, part, doc), E_INVALIDARG},
      {"capabilities without document", provider_->CompletePrintCapabilities(doc, nullptr), E_INVALIDARG},
      {"capabilities unbound and without ticket", provider_->CompletePrintCapabilities(nullptr, doc), S_OK},
      {"intent options", provider_->ExpandIntentOptions(doc), S_OK},
      {"intent options without ticket", provider_->ExpandIntentOptions(nullptr), E_INVALIDARG},
      {"validation", provider_->ValidatePrintTicket(doc), S_NO_CONFLICT},
      {"validation without ticket", provider_->ValidatePrintTicket(nullptr), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
  // The document has to be released while COM is still initialized; left to the destructor of
  // held, that would happen after CoUninitialize.
  held.Reset();
  CoUninitialize();
}

}  // namespace
