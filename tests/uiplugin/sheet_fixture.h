// The document and device sheets of the sample model played as the print
// core plays them: a printer of the sample model with its capability file,
// the sample dialog and string libraries beside the plug-in, a parameter
// block over a DEVMODE with its private part, and a sheet function that
// keeps the pages added and the results set.
#pragma once

#include "custom_controls.h"
#include "devmode_fixture.h"
#include "property_sheets.h"
#include "ui_context.h"

#include <win/compstui.h>
#include <win/memory.h>
#include <win/prsht.h>
#include <winplat/testctl.h>
#include <winplat/ui_host.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sheet_test {

namespace fs = std::filesystem;
using devmode_test::FullDevmode;
using devmode_test::kOffice;

// A core helper that answers a fixed feature list and keeps what it was
// asked.
class RecordingHelper final : public IPrintCoreHelper {
 public:
  std::vector<std::string> features;
  struct GetOptionCall {
    const DEVMODEW* devmode;
    DWORD size;
    std::string feature;
  };
  std::vector<GetOptionCall> getOptions;
  struct SetOptionsCall {
    DWORD size;
    BOOL resolve;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  std::vector<SetOptionsCall> setOptions;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IPrintCoreHelper) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option) override {
    getOptions.push_back({devmode, size, feature});
    options_.push_back(std::string("Current") + feature);
    *option = options_.back().c_str();
    return S_OK;
  }
  STDMETHODIMP SetOptions(PDEVMODEW, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                          PDWORD written, PDWORD result) override {
    SetOptionsCall call{size, resolve, {}};
    for (DWORD i = 0; i < count; ++i)
      call.pairs.emplace_back(pairs[i].pszFeature ? pairs[i].pszFeature : "",
                              pairs[i].pszOption ? pairs[i].pszOption : "");
    setOptions.push_back(call);
    if (written) *written = count;
    if (result) *result = 0;
    return S_OK;
  }
  STDMETHODIMP EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, PDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**, PDWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP EnumFeatures(PCSTR** list, PDWORD count) override {
    names_.clear();
    for (const std::string& f : features) names_.push_back(f.c_str());
    *list = names_.empty() ? nullptr : names_.data();
    *count = static_cast<DWORD>(names_.size());
    return S_OK;
  }
  STDMETHODIMP EnumOptions(PCSTR, PCSTR**, PDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontSubstitution(PCWSTR, PCWSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontSubstitution(PCWSTR, PCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CreateInstanceOfMSXMLObject(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) override { return E_NOTIMPL; }

 private:
  std::vector<PCSTR> names_;
  std::deque<std::string> options_;  // stays where it is while more come
};

// One sheet as the print core keeps it while the plug-in works on it.
struct HostSheet {
  FullDevmode dm{};
  OEMUIPSPARAM param{};
  PROPSHEETUI_INFO info{};
  HANDLE heap = HeapCreate(0, 0, 0);
  std::u16string printerName;
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<LPARAM> results;
  std::vector<short> paperAtResult;  // dmPaperSize as the core saw it then

  HostSheet() = default;
  HostSheet(const HostSheet&) = delete;
  HostSheet& operator=(const HostSheet&) = delete;
  ~HostSheet() {
    for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
    HeapDestroy(heap);
  }
  UiContext* context() const { return reinterpret_cast<UiContext*>(info.UserData); }
  PROPSHEETPAGEW Page(size_t i) const {
    PROPSHEETPAGEW record{};
    winplat::ui::PropertySheetPageRecord(pages[i], &record, nullptr);
    return record;
  }
  std::u16string Title(size_t i) const {
    std::u16string title;
    winplat::ui::PropertySheetPageRecord(pages[i], nullptr, &title);
    return title;
  }

  static LONG_PTR CALLBACK Function(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    auto* s = static_cast<HostSheet*>(sheet);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
      s->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      return static_cast<LONG_PTR>(s->pages.size());
    }
    if (function == CPSFUNC_SET_RESULT) {
      s->results.push_back(lParam2);
      s->paperAtResult.push_back(s->dm.pub.dmPaperSize);
      return 1;
    }
    return ERR_CPSUI_INVALID_PARAMETER;
  }
};

class SheetTest : public devmode_test::DevmodeTest {
 protected:
  void SetUp() override {
    DevmodeTest::SetUp();
    // The sample model's capability file names the information page's
    // address and library; the driver carries the file among its own.
    winplat::DriverPackage package;
    package.name = model_test::kSample;
    package.driverFile = u"mxdwdrv.dll";
    package.configFile = u"BRNT_UI.dll";
    package.dataFile = u"BRNT.DAT";
    package.dependentFiles = {u"BRNT.CAP"};
    ASSERT_EQ(winplat::InstallDriverPackage(package, {(brnt::testing::SourceDir() / "data/driver").string()}, nullptr),
              ERROR_SUCCESS);
    fs::copy_file(brnt::testing::BinDir() / "BRNTRLOC.so", driverDir_ / "BRNTRLOC.so",
                  fs::copy_options::overwrite_existing);
    office_ = Open(kOffice);
    windows_ = winplat::ui::LiveWindows();
    classes_ = winplat::ui::LiveWindowClasses();
    gdi_ = winplat::test::LiveGdiObjects();
  }
  void TearDown() override {
    EXPECT_EQ(winplat::ui::LiveWindows(), windows_) << "windows leaked by this test";
    EXPECT_EQ(winplat::ui::LiveWindowClasses(), classes_) << "window classes leaked by this test";
    EXPECT_EQ(winplat::test::LiveGdiObjects(), gdi_) << "GDI objects leaked by this test";
    EXPECT_EQ(CustomControlUseCount(), 0u) << "a sheet left its control registration behind";
    DevmodeTest::TearDown();
  }

  // Puts the tiny information-page library where the capability file
  // says it is.
  void InstallInfoLibrary() {
    fs::copy_file(brnt::testing::BinDir() / "TstInfoPage.so", driverDir_ / "BRNTASK.so",
                  fs::copy_options::overwrite_existing);
  }

  // Starts a sheet: the reason INIT over the DEVMODE the sheet holds, the
  // printer's defaults when it holds none yet.
  HRESULT Init(HostSheet& s, bool device, bool withFunction = true, DWORD flags = 0, IPrintCoreHelper* helper = nullptr,
               HANDLE printer = nullptr) {
    if (!s.dm.pub.dmSize) s.dm = Defaults(printer ? printer : office_);
    s.printerName = kOffice;
    s.param = OEMUIPSPARAM{sizeof(OEMUIPSPARAM),
                           nullptr,
                           printer ? printer : office_,
                           s.printerName.data(),
                           plugin_,
                           s.heap,
                           &s.dm.pub,
                           &s.dm.part,
                           nullptr,
                           flags,
                           nullptr};
    s.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO),
                              PROPSHEETUI_INFO_VERSION,
                              0,
                              PROPSHEETUI_REASON_INIT,
                              &s,
                              withFunction ? HostSheet::Function : nullptr,
                              reinterpret_cast<LPARAM>(&s.param),
                              0,
                              0};
    return Call(s, device, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&s.param), helper);
  }
  HRESULT Call(HostSheet& s, bool device, WORD reason, LPARAM lParam, IPrintCoreHelper* helper = nullptr) {
    s.info.Reason = reason;
    return device ? HandleDevicePropertySheets(&s.info, lParam, helper)
                  : HandleDocumentPropertySheets(&s.info, lParam, helper);
  }
  HRESULT Destroy(HostSheet& s, bool device) { return Call(s, device, PROPSHEETUI_REASON_DESTROY, 0); }

  HANDLE office_ = nullptr;

 private:
  int windows_ = 0, classes_ = 0, gdi_ = 0;
};

}  // namespace sheet_test
