// A machine with two test models installed as printer drivers whose
// configuration module is BRNT_UI, the models' data files in the driver
// folder, and a print core that reports three papers for every printer.
// The plug-in core is linked into the test; BRNT_UI is loaded only so that
// the core finds its folder and data files as the installed plug-in does.
#pragma once

#include "core_fixture.h"
#include "machine_fixture.h"
#include "model_cache.h"
#include "model_custom_forms.h"
#include "module_paths.h"
#include "module_state.h"

#include <win/devmode.h>
#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/profile.h>
#include <win/regtypes.h>
#include <win/shell.h>
#include <win/spooler.h>
#include <winplat/host.h>
#include <winplat/spooler_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printer_test {

namespace fs = std::filesystem;

inline const char16_t kModelA[] = u"Model A";
inline const char16_t kModelB[] = u"Model B";

// Row numbers of the common paper file: A4, Letter, Legal, Envelope #10.
inline const char kCommonPapers[] =
    "[VERSION]\nVer=1\n[AllPaper]\n"
    "AllPaper1=9, \"A4\", 0, 0, 2480, 3507\nAllPaper_mmSize1=2100, 2970\n"
    "AllPaper2=1, \"Letter\", 0, 0, 2550, 3300\n"
    "AllPaper3=5, \"Legal\", 0, 0, 2550, 4200\n"
    "AllPaper4=20, \"Envelope #10\", 0, 0, 1237, 2850\n";

// Model A: every paper turns or feeds a chosen way; two time-outs; a
// fall-down threshold above 32767; its own dither table; defaults for the
// device options.
inline const char kModelAFile[] =
    "[VERSION]\nVer=1\n[PRINTERINFO]\nDuplex=yes\nPaperSize=0,1,2,3\nPaperOrder=0\nQualityType=3,2,1,0\nTimeOut=10,-1,30,-1\n"
    "[PaperTypeFlags]\n1=4096\n2=768\n3=8448\n4=16384\n"
    "[USERFREESIZE]\nUDDPIChange_Portrait=2159, 40000, 2550, 3507, 900, 1480, 1062, 1748\n"
    "[OPTION]\nUDSouceOption=2\nUDDuplex=1\nUDHdd=1\nUDFinisher=0\nUDJobSpool=1\nUDHideDuplex=1\n"
    "[PCENV]\nUDEnableEnv=1\nUDEnvWarningDlg=3\nUDFreeHdd_General32=11\nUDFreeMem_General32=12\n"
    "UDFreeGdi_General32=13\nUDFreeHdd_DTP32=14\nUDFreeMem_DTP32=15\nUDFreeGdi_DTP32=16\n";

// Model B: no paper turns or feeds a chosen way; no time-out; default
// device options all off; duplex not hidden, so the printer's report does
// not change it.
inline const char kModelBFile[] =
    "[VERSION]\nVer=1\n[PRINTERINFO]\nPaperSize=0,1\nPaperOrder=0\nQualityType=3,2,1,0\nTimeOut=-1,-1,-1,-1\n"
    "[PaperTypeFlags]\n1=1\n2=0\n"
    "[OPTION]\nUDDuplex=1\nUDHideDuplex=0\n";

inline const char kDriverData[] =
    "[Common]\nInitDataFile1=TCOM1.DAT\nInitDataFile2=TCOM2.DAT\nInitDataFile3=TCOM3.DAT\n"
    "[Model A]\nDefaultFile=TMODA.DAT\nDitherTableDLL=TDITHER.DLL\n"
    "[Model B]\nDefaultFile=TMODB.DAT\n"
    "[General]\nDataFolder=VelNora\n";

// The maker's predefined user paper, merged into the shared INI file by
// every rebuild of the common data; its name is no Windows-1252 character.
inline std::string PredefinedPapers() {
  std::u16string text = u"[VERSION]\r\nVer=1\r\n[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=1,\r\nPaper1=\"\u03A9\",100,200\r\n";
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

inline const char kCapabilities[] =
    "[Capability]\nModel A=CAP_A\nModel B=CAP_B\n"
    "[CAP_A]\nInstalledOptions=0\n"
    "[CAP_B]\nInstalledOptions=64\n";

// The papers the print core reports: DMPAPER id, name, size in 0.1 mm.
struct CorePaper {
  WORD id;
  const char16_t* name;
  POINT size;
};
inline const CorePaper kCorePapers[] = {
    {9, u"A4", {2100, 2970}},
    {1, u"Letter", {2159, 2794}},
    {5, u"Legal", {2159, 3556}},
};

inline int AnswerCapability(WORD capability, WCHAR* output) {
  int count = static_cast<int>(std::size(kCorePapers));
  if (capability != DC_PAPERS && capability != DC_PAPERNAMES && capability != DC_PAPERSIZE) return -1;
  if (!output) return count;
  for (int i = 0; i < count; ++i) {
    if (capability == DC_PAPERS) reinterpret_cast<WORD*>(output)[i] = kCorePapers[i].id;
    if (capability == DC_PAPERSIZE) reinterpret_cast<POINT*>(output)[i] = kCorePapers[i].size;
    if (capability == DC_PAPERNAMES) {
      WCHAR* name = output + 64 * i;
      std::memset(name, 0, 64 * sizeof(WCHAR));
      std::char_traits<char16_t>::copy(name, kCorePapers[i].name, std::char_traits<char16_t>::length(kCorePapers[i].name));
    }
  }
  return count;
}

class PrinterTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override {
    for (const char16_t* model : {kModelA, kModelB}) {
      ASSERT_NO_FATAL_FAILURE(brnt::testing::InstallModelDriver(model, u"TEST.CAP"));
    }
    driverDir_ = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
    dataDir_ = machine_.drive() / "ProgramData/VelNora/Drv/BRNT";
    WriteDriverFile("BRNT.DAT", kDriverData);
    WriteDriverFile("TEST.CAP", kCapabilities);
    WriteDriverFile("TCOM2.DAT", kCommonPapers);
    WriteDriverFile("TCOM3.DAT", PredefinedPapers());
    WriteDriverFile("TMODA.DAT", kModelAFile);
    WriteDriverFile("TMODB.DAT", kModelBFile);
    // What the module's process attach does for the copy of the core that
    // the test links.
    core_.emplace(brnt::testing::kInstalledPluginPath);
    plugin_ = core_->module();
    ASSERT_NE(plugin_, nullptr);
    winplat::PrintCoreCallbacks core;
    core.deviceCapabilities = [](HANDLE, const std::u16string&, const std::u16string&, WORD capability,
                                 WCHAR* output, const DEVMODEW*) { return AnswerCapability(capability, output); };
    winplat::RegisterPrintCore(core);
  }
  void TearDown() override {
    for (HANDLE printer : printers_) ClosePrinter(printer);
    winplat::RegisterPrintCore({});
    core_.reset();
  }

  void WriteDriverFile(const std::string& name, const std::string& text) {
    brnt::testing::WriteHostFile(driverDir_ / name, text);
  }
  // Adds a printer and opens it with full access.
  HANDLE AddPrinter(const std::u16string& name, const std::u16string& model, const std::u16string& port,
                    bool network = false, std::vector<BYTE> devmode = {}) {
    winplat::PrinterSetup setup;
    setup.name = name;
    setup.driver = model;
    setup.port = port;
    if (network) setup.attributes = PRINTER_ATTRIBUTE_NETWORK;
    setup.devmode = std::move(devmode);
    EXPECT_EQ(winplat::AddLocalPrinter(setup), ERROR_SUCCESS);
    return Open(name);
  }
  HANDLE Open(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string copy = name;
    EXPECT_TRUE(OpenPrinterW(copy.data(), &printer, &defaults));
    printers_.push_back(printer);
    return printer;
  }

 public:
  // The printer data value, or false when it is missing.
  static bool ReadData(HANDLE printer, const std::u16string& name, DWORD* type, std::vector<BYTE>* data) {
    DWORD needed = 0;
    std::u16string copy = name;
    DWORD e = GetPrinterDataW(printer, copy.data(), type, nullptr, 0, &needed);
    if (e != ERROR_MORE_DATA && e != ERROR_SUCCESS) return false;
    data->assign(needed, 0);
    return GetPrinterDataW(printer, copy.data(), type, data->data(), needed, &needed) == ERROR_SUCCESS;
  }
  static DWORD Dword(HANDLE printer, const std::u16string& name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadData(printer, name, &type, &data) || data.size() != 4 || type != REG_DWORD) return 0xDEADBEEF;
    DWORD value;
    std::memcpy(&value, data.data(), 4);
    return value;
  }
  static void SetDword(HANDLE printer, const std::u16string& name, DWORD value) {
    std::u16string copy = name;
    ASSERT_EQ(SetPrinterDataW(printer, copy.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4), ERROR_SUCCESS);
  }
  static PRINTER_INFO_2W* Info(HANDLE printer) { return reinterpret_cast<PRINTER_INFO_2W*>(AllocInfo(printer, 2)); }
  static LPBYTE AllocInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    auto* info = static_cast<LPBYTE>(GlobalAlloc(GPTR, needed ? needed : 1));
    if (!GetPrinterW(printer, level, info, needed, &needed)) {
      GlobalFree(info);
      return nullptr;
    }
    return info;
  }

 protected:
  std::string SharedIniBytes() const { return brnt::testing::ReadHostFile(dataDir_ / "BRNT.ini"); }
  // The host path of a file in the user's roaming application-data folder.
  static fs::path RoamingHostPath(const std::string& name) {
    PWSTR folder = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder), S_OK);
    std::u16string path = std::u16string(folder) + u"\\" + std::u16string(name.begin(), name.end());
    CoTaskMemFree(folder);
    return winplat::HostPathOf(path);
  }

  std::optional<brnt::testing::LinkedCore> core_;
  HMODULE plugin_ = nullptr;
  fs::path driverDir_;
  fs::path dataDir_;
  std::vector<HANDLE> printers_;
};

}  // namespace printer_test
