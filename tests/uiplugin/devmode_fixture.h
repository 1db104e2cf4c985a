// The sample driver's two models with a printer each, over the model-data
// machine, and a print core that answers the printers' paper lists from a
// table the test may change.
#pragma once

#include "devmode_defaults.h"
#include "devmode_validate.h"
#include "forms.h"
#include "model_fixture.h"
#include "private_devmode.h"

#include <win/devmode.h>
#include <win/errors.h>
#include <win/printoem.h>
#include <win/regtypes.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <cstring>
#include <string>
#include <vector>

namespace devmode_test {

inline const char16_t kOffice[] = u"Office";  // the Sample model
inline const char16_t kDesk[] = u"Desk";      // the Lite model

// A public DEVMODE with the private part right behind it, as the print core
// keeps them.
struct FullDevmode {
  DEVMODEW pub;
  PrivateDevmode part;
};
static_assert(offsetof(FullDevmode, part) == sizeof(DEVMODEW));

// A paper as a printer reports it: name, DMPAPER id, size in 0.1 mm.
struct PrinterPaper {
  std::u16string name;
  WORD id;
  LONG width;
  LONG height;
};

class DevmodeTest : public model_test::ModelDataTest {
 protected:
  void SetUp() override {
    InstallDriver(model_test::kSample);
    InstallDriver(model_test::kLite);
    AddPrinter(kOffice, model_test::kSample);
    AddPrinter(kDesk, model_test::kLite);
    winplat::PrintCoreCallbacks core;
    core.deviceCapabilities = [this](HANDLE, const std::u16string&, const std::u16string&, WORD capability,
                                     WCHAR* output, const DEVMODEW*) { return AnswerCapability(capability, output); };
    winplat::RegisterPrintCore(core);
  }
  void TearDown() override {
    winplat::RegisterPrintCore({});
    for (HANDLE h : handles_) ClosePrinter(h);
  }

  HANDLE Open(const std::u16string& name) {
    std::u16string copy = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(copy.data(), &h, &defaults)) << GetLastError();
    handles_.push_back(h);
    return h;
  }

  const PrinterInfoRecord* Info(const std::u16string& model) {
    LoadModelData(model.c_str(), FALSE);
    return GetLocalizedPrinterInfo(model.c_str());
  }

  void SetDeviceOption(HANDLE printer, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, const_cast<LPWSTR>(u"DeviceOption"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(&value), sizeof value));
  }
  void SetSourceOption(HANDLE printer, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, const_cast<LPWSTR>(u"SourceOption"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(&value), sizeof value));
  }

  // The printer's defaults, public and private.
  FullDevmode Defaults(HANDLE printer) {
    FullDevmode dm{};
    dm.pub.dmSize = sizeof(DEVMODEW);
    dm.pub.dmDriverExtra = sizeof(PrivateDevmode);
    dm.pub.dmSpecVersion = DM_SPECVERSION;
    OEMDMPARAM param = Param(printer, &dm, &dm);
    EXPECT_TRUE(SetDefaultPrivateDevmode(&param));
    return dm;
  }
  static OEMDMPARAM Param(HANDLE printer, FullDevmode* in, FullDevmode* out) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = in ? &in->pub : nullptr;
    param.pPublicDMOut = out ? &out->pub : nullptr;
    param.pOEMDMIn = in ? &in->part : nullptr;
    param.pOEMDMOut = out ? &out->part : nullptr;
    return param;
  }
  BOOL Validate(HANDLE printer, FullDevmode* dm) {
    OEMDMPARAM param = Param(printer, nullptr, dm);
    return ValidatePrivateDevmode(&param);
  }

  // What the printer's driver reports as its papers; by default the
  // spooler's first forms.
  std::vector<PrinterPaper> papers_ = {
      {u"Letter", 1, 2159, 2794}, {u"Legal", 5, 2159, 3556}, {u"A4", 9, 2100, 2970}, {u"A5", 11, 1480, 2100}};
  // How many papers the paper-id list reports (-1: all), and whether the
  // size list is missing.
  int idsReported_ = -1;
  bool sizesMissing_ = false;

 private:
  void InstallDriver(const std::u16string& model) {
    winplat::DriverPackage package;
    package.name = model;
    package.driverFile = u"mxdwdrv.dll";
    package.configFile = u"BRNT_UI.dll";
    package.dataFile = u"BRNT.DAT";
    winplat::DriverInstallReport report;
    ASSERT_EQ(ERROR_SUCCESS, winplat::InstallDriverPackage(package, {}, &report));
  }
  void AddPrinter(const std::u16string& name, const std::u16string& model) {
    winplat::PrinterSetup setup;
    setup.name = name;
    setup.driver = model;
    ASSERT_EQ(ERROR_SUCCESS, winplat::AddLocalPrinter(setup));
  }
  int AnswerCapability(WORD capability, WCHAR* output) {
    int n = static_cast<int>(papers_.size());
    if (capability == DC_PAPERS && idsReported_ >= 0) n = std::min(n, idsReported_);
    if (capability == DC_PAPERSIZE && sizesMissing_) return -1;
    if (!output) return capability == DC_PAPERNAMES || capability == DC_PAPERS || capability == DC_PAPERSIZE ? n : -1;
    for (int i = 0; i < n; ++i) {
      const PrinterPaper& p = papers_[static_cast<size_t>(i)];
      if (capability == DC_PAPERNAMES) {
        WCHAR* slot = output + i * 64;
        std::memset(slot, 0, 64 * sizeof(WCHAR));
        std::memcpy(slot, p.name.c_str(), std::min<size_t>(p.name.size(), 63) * sizeof(WCHAR));
      } else if (capability == DC_PAPERS) {
        std::memcpy(reinterpret_cast<BYTE*>(output) + i * sizeof(WORD), &p.id, sizeof(WORD));
      } else if (capability == DC_PAPERSIZE) {
        POINT size{p.width, p.height};
        std::memcpy(reinterpret_cast<BYTE*>(output) + i * sizeof(POINT), &size, sizeof size);
      }
    }
    return n;
  }

  std::vector<HANDLE> handles_;
};

}  // namespace devmode_test
