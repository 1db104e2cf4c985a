// The plug-in's DEVMODE defaults, validation and device capabilities, asked
// by the print-core host of the printer's config module loaded from the
// driver folder.
#include "host_fixture.h"

#include <win/errors.h>
#include <win/regtypes.h>
#include <win/spooler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using brnt::testing::SamplePrinterHost;

namespace {

class PrintCoreDevmode : public SamplePrinterHost {
 protected:
  // The sample package again under the Lite model's name.
  void AddLitePrinter() {
    fs::path package = machine_.root() / "lite";
    fs::copy(brnt::testing::SourceDir() / "data/driver", package);
    std::string manifest = brnt::testing::ReadHostFile(package / "driver.ini");
    manifest.replace(manifest.find("Name=Velnora BRNT Sample"), 24, "Name=Velnora BRNT Lite");
    brnt::testing::WriteHostFile(package / "driver.ini", manifest);
    ASSERT_EQ(Run({"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Run({"add-printer", "Desk", "--driver", "Velnora BRNT Lite"}).rc, 0);
  }

  void SetPrinterDword(const std::u16string& printer, const std::u16string& value, DWORD data) {
    std::u16string name = printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    std::u16string v = value;
    EXPECT_EQ(SetPrinterDataW(h, v.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data), ERROR_SUCCESS);
    ClosePrinter(h);
  }

  // The output line that starts with `prefix`.
  static std::string Line(const std::string& out, const std::string& prefix) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) return line;
    return "(no line " + prefix + ")";
  }
};

TEST_F(PrintCoreDevmode, TheFifteenCapabilitiesOfTheSamplePrinter) {
  auto r = Run({"device-caps", "Office", "MINEXTENT", "MAXEXTENT", "BINS", "DUPLEX", "BINNAMES", "TRUETYPE",
                "PAPERNAMES", "ORIENTATION", "COLLATE", "PRINTRATE", "PRINTRATEUNIT", "MEDIAREADY", "STAPLE",
                "PRINTRATEPPM", "COLORDEVICE", "COPIES"});
  ASSERT_EQ(r.rc, 0) << r.err;
  struct Row {
    const char* prefix;
    std::string line;
  } rows[] = {
      // Finisher installed on an A3 printer: the finisher's size limits.
      {"DC_MINEXTENT",
       "DC_MINEXTENT: core 83231482, plug-in 96994280 (width x length in 0.1 mm: core 762 x 1270, "
       "plug-in 1000 x 1480)"},
      {"DC_MAXEXTENT",
       "DC_MAXEXTENT: core 233048175, plug-in 786434970 (width x length in 0.1 mm: core 2159 x 3556, "
       "plug-in 2970 x 12000)"},
      // Two optional trays and no feeder: trays 259 and 260, not 258, 261.
      {"DC_BINS", "DC_BINS: core 2, plug-in 14, list (replaced): 7 1 259 260 4 512 517 513 516 518 519 515 514 520"},
      {"DC_DUPLEX", "DC_DUPLEX: core 1, plug-in 1"},
      {"DC_BINNAMES", "DC_BINNAMES: core 2, plug-in 14, list (replaced):"},
      {"DC_TRUETYPE", "DC_TRUETYPE: core 1, plug-in 15"},
      {"DC_PAPERNAMES", "DC_PAPERNAMES: core 11, plug-in 11, list (replaced):"},
      {"DC_ORIENTATION", "DC_ORIENTATION: core 90, plug-in 90"},
      {"DC_COLLATE", "DC_COLLATE: core 0, plug-in 1"},
      {"DC_PRINTRATE:", "DC_PRINTRATE: core 0, plug-in 35"},
      {"DC_PRINTRATEUNIT", "DC_PRINTRATEUNIT: core 0, plug-in 1"},
      {"DC_MEDIAREADY", "DC_MEDIAREADY: core 11, plug-in 11, list (replaced):"},
      {"DC_STAPLE", "DC_STAPLE: core 0, plug-in 1"},
      {"DC_PRINTRATEPPM", "DC_PRINTRATEPPM: core 0, plug-in 35"},
      {"DC_COLORDEVICE", "DC_COLORDEVICE: core 1, plug-in 1"},
      // Not one of the fifteen: the core's answer stands.
      {"DC_COPIES", "DC_COPIES: core 999, plug-in 999"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    EXPECT_EQ(Line(r.out, row.prefix), row.line);
  }
  // The spooler's "Envelope #10" carries the model's name for paper 20.
  EXPECT_NE(r.out.find("\n    Com-10 envelope\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    Tray 2\n"), std::string::npos) << r.out;
}

TEST_F(PrintCoreDevmode, CapabilitiesFollowThePrintersInstalledOptions) {
  struct Row {
    const char* name;
    DWORD deviceOption;
    DWORD sourceOption;
    std::string bins, duplex, staple, maxExtent;
  } rows[] = {
      {"nothing installed", 0, 0, "7 1 4 512", "plug-in 0", "plug-in 0", "plug-in 2970 x 4318"},
      {"one tray and the feeder", 0x08, 0x101, "7 258 1 259 4 512", "plug-in 1", "plug-in 0", "plug-in 2970 x 4318"},
      {"finisher, four trays", 0x01, 4, "7 1 259 260 261 4 512", "plug-in 0", "plug-in 1", "plug-in 2970 x 12000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetPrinterDword(u"Office", u"DeviceOption", row.deviceOption);
    SetPrinterDword(u"Office", u"SourceOption", row.sourceOption);
    auto r = Run({"device-caps", "Office", "bins", "duplex", "staple", "maxextent"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(Line(r.out, "DC_BINS").find("(replaced): " + row.bins + " "), std::string::npos) << r.out;
    EXPECT_NE(Line(r.out, "DC_DUPLEX").find(row.duplex), std::string::npos) << r.out;
    EXPECT_NE(Line(r.out, "DC_STAPLE").find(row.staple), std::string::npos) << r.out;
    EXPECT_NE(Line(r.out, "DC_MAXEXTENT").find(row.maxExtent), std::string::npos) << r.out;
  }
}

TEST_F(PrintCoreDevmode, AMonochromeModelWithoutResidentFontsOrFinisher) {
  AddLitePrinter();
  auto r = Run({"device-caps", "Desk", "colordevice", "printrate", "staple", "DC_BINS"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Line(r.out, "DC_COLORDEVICE"), "DC_COLORDEVICE: core 1, plug-in 0");
  EXPECT_EQ(Line(r.out, "DC_PRINTRATE"), "DC_PRINTRATE: core 0, plug-in 20");
  EXPECT_EQ(Line(r.out, "DC_STAPLE"), "DC_STAPLE: core 0, plug-in 0");
  EXPECT_EQ(Line(r.out, "DC_BINS"), "DC_BINS: core 2, plug-in 6, list (replaced): 7 1 512 513 514 515");
}

TEST_F(PrintCoreDevmode, DefaultsShowThePrivateFieldsByName) {
  auto r = Run({"devmode-defaults", "Office"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Line(r.out, "  dwSignature"), "  dwSignature @4: 1515017545 (0x5A4D5549)");
  EXPECT_EQ(Line(r.out, "  szModelName"), "  szModelName @518: \"Velnora BRNT Sample\"");
  EXPECT_EQ(Line(r.out, "  sOutputBin"), "  sOutputBin @632: 17");
  EXPECT_EQ(Line(r.out, "  dmDuplex"), "  dmDuplex: 2");
}

TEST_F(PrintCoreDevmode, ValidationOfDevmodeFiles) {
  // A public DEVMODE with a private part whose values are out of range.
  std::string dm(220 + 1460, '\0');
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&dm[at], &v, 2); };
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dm[at], &v, 4); };
  put16(64, 0x401);
  put16(68, 220);
  put16(70, 1460);
  put32(220, 1460);
  put32(224, 0x5A4D5549);
  put32(228, 1);
  put32(220 + 20, 9);                      // layout type
  put32(220 + 1432, 0x103);                // the part's copy of the fields: orientation, paper, copies
  put16(86, static_cast<uint16_t>(5000));  // copies
  put16(76, 3);                            // orientation
  struct Row {
    const char* name;
    size_t bytes;
    int rc;
    std::vector<std::string> lines;
  } rows[] = {
      {"a whole DEVMODE",
       dm.size(),
       0,
       {"merge: done", "  dmCopies: 999", "  dmOrientation: 1", "  dwLayoutType @20: 0 (0x00000000)"}},
      {"a driver-extra area cut short",
       300,
       0,
       {"read: 300 bytes, dmSize 220, dmDriverExtra 80", "merge: done", "  dwLayoutType @20: 0 (0x00000000)",
        "  szModelName @518: \"Velnora BRNT Sample\""}},
      // Nothing to merge is no success.
      {"no private part at all", 220, 1, {"merge: failed, 0x80004005"}},
      {"not even a public part", 40, 1, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path file = machine_.root() / "dm.bin";
    brnt::testing::WriteHostFile(file, dm.substr(0, row.bytes));
    auto r = Run({"devmode-validate", "Office", file.string()});
    EXPECT_EQ(r.rc, row.rc) << r.err;
    for (const std::string& line : row.lines) EXPECT_EQ(Line(r.out, line.substr(0, line.find(':'))), line);
  }
}

}  // namespace
