// The sample driver's two models installed from data/driver with the
// linked plug-in core, printers of them bound as the print core binds its
// PrintTicket provider, and PrintSchema documents made from text.
#pragma once

#include "core_fixture.h"
#include "device_options.h"
#include "machine_fixture.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "print_capabilities.h"
#include "print_ticket_provider.h"
#include "ui_language.h"

#include <core_helper.h>

#include <win/com.h>
#include <win/comptr.h>
#include <win/errors.h>
#include <win/registry.h>
#include <win/spooler.h>
#include <win/xml.h>
#include <winplat/spooler_host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sample_driver {

namespace fs = std::filesystem;

inline const char16_t kSample[] = u"Velnora BRNT Sample";
inline const char16_t kLite[] = u"Velnora BRNT Lite";

// UTF-8 of a text of the Basic Multilingual Plane.
inline std::string Narrow(const char16_t* text) {
  // Stops at the terminating zero, and a null pointer gives an empty string, so Xml can pass on
  // whatever get_xml left in its string.
  std::string out;
  for (; text && *text; ++text) {
    char16_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 takes this branch: 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+20AC takes this branch and becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
// Widens byte by byte without decoding, so it reverses Narrow for ASCII only. XML handed to
// NewDocument therefore has to be ASCII, with other characters written as character references.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SampleDriverTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    for (const char16_t* model : {kSample, kLite}) {
      // An ASSERT inside a helper leaves only that helper, so the wrapper is what stops SetUp when
      // an installation fails.
      ASSERT_NO_FATAL_FAILURE(brnt::testing::InstallModelDriver(model, u"BRNT.CAP"));
    }
    fs::path driverDir = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
    fs::path dataDir = machine_.drive() / "ProgramData/VelNora/Drv/BRNT";
    fs::create_directories(dataDir);
    for (const auto& entry : fs::directory_iterator(brnt::testing::SourceDir() / "data/driver"))
      fs::copy_file(entry.path(), driverDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(brnt::testing::BinDir() / "BRNTSLOC.so", driverDir / "BRNTSLOC.so",
                  fs::copy_options::overwrite_existing);
    // The INI starts with nothing but the UTF-16 little-endian byte order mark, which makes the
    // profile functions keep its text as UTF-16.
    brnt::testing::WriteHostFile(dataDir / "BRNT.ini", std::string("\xFF\xFE", 2));
    // Loaded last, from the installed path, so the driver files and the INI are already in place
    // when the core starts.
    core_.emplace(brnt::testing::kInstalledPluginPath);
    ASSERT_NE(core_->module(), nullptr);
  }
  void TearDown() override {
    // Undoes SetUp backwards: the handles Bind opened close while the core is still loaded, and
    // COM goes last.
    for (HANDLE printer : printers_) ClosePrinter(printer);
    core_.reset();
    winplat::test::ResetMachineSettings();
    CoUninitialize();
  }

  void SetUiLanguage(DWORD language) { brnt::testing::SetPluginUiLanguage(language); }

  // Adds a local printer named after the model, for example "Velnora BRNT Lite printer", and opens
  // it. The handle in the result still belongs to the fixture, which closes it in TearDown, so a
  // test must not close it.
  PrintTicketBinding Bind(const char16_t* model, WORD deviceOption, WORD sourceOption) {
    std::u16string name = std::u16string(model) + u" printer";
    winplat::PrinterSetup setup;
    setup.name = name;
    setup.driver = model;
    setup.port = u"LPT1:";
    winplat::AddLocalPrinter(setup);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    printers_.push_back(printer);
    // The model's data is loaded before its localized information is looked up below.
    LoadModelData(model, FALSE);
    PrintTicketBinding binding;
    binding.printer = printer;
    binding.helper = helper_.Get();
    binding.info = GetLocalizedPrinterInfo(model);
    EXPECT_NE(binding.info, nullptr);
    binding.options.DeviceOption = deviceOption;
    binding.options.SourceOption = sourceOption;
    return binding;
  }

  static ComPtr<IXMLDOMDocument2> NewDocument(const char* xml) {
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                               doc.ReleaseAndGetVoidAddress()),
              S_OK);
    // A null text asks for an empty document; a failed creation returns the null pointer, with the
    // failure already recorded.
    if (!doc || !xml) return doc;
    ComBstr source = ComBstr::Copy(Wide(xml).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Malformed text yields S_FALSE and VARIANT_FALSE rather than an error code, so both results
    // are checked.
    EXPECT_EQ(doc->loadXML(source.Get(), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    return doc;
  }
  static std::string Xml(const ComPtr<IXMLDOMDocument2>& doc) {
    ComBstr xml;
    doc->get_xml(xml.ReleaseAndGetAddressOf());
    return Narrow(xml.Get());
  }
  // A provider with the fixture's helper published to it and bound to the
  // printer, as the print core prepares one; null after a failed check.
  ComPtr<OemPrintTicketProvider> BoundProvider(HANDLE printer) {
    auto provider = ComPtr<OemPrintTicketProvider>::Adopt(new OemPrintTicketProvider());
    // The helper is published before BindPrinter, so the provider already holds it while binding.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(helper_.Get()), S_OK);
    OEMPTOPTS options = OEMPT_DEFAULT;
    INT count = 0;
    BSTR* namespaces = nullptr;
    HRESULT bound = provider->BindPrinter(printer, 1, &options, &count, &namespaces);
    EXPECT_EQ(bound, S_OK);
    // The caller owns the returned namespaces: each string is freed first, then the array that
    // holds them. With a count of 0 and a null array both steps do nothing.
    for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    if (bound != S_OK) provider.Reset();
    return provider;
  }
  ComPtr<printhost::HostCoreHelper> helper_ = printhost::NewCoreHelper();
  // Optional so that the core can be loaded in SetUp and unloaded in TearDown before
  // CoUninitialize, rather than living as long as the fixture object.
  std::optional<brnt::testing::LinkedCore> core_;
  std::vector<HANDLE> printers_;
};

}  // namespace sample_driver
