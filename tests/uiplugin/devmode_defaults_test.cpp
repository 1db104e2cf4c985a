// Defaults of the private part and the public DEVMODE for both sample
// models, conversion of other parts, and finding the part in a DEVMODE.
#include "devmode_fixture.h"

#include "model_cache.h"
#include "model_lookup.h"
#include "model_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace devmode_test {
namespace {

using model_test::kLite;
using model_test::kSample;

TEST_F(DevmodeTest, DefaultsFollowEachModelsData) {
  FullDevmode office = Defaults(Open(kOffice));
  FullDevmode desk = Defaults(Open(kDesk));
  struct Row {
    const char* name;
    long office;
    long desk;
    long gotOffice;
    long gotDesk;
  } rows[] = {
      // Sample: colour, duplex unit from its defaults, finisher face up;
      // Lite: monochrome, no duplex at all, face down; its code -2 is its
      // second quality slot, 300 dpi.
      {"dmColor", DMCOLOR_COLOR, DMCOLOR_MONOCHROME, office.pub.dmColor, desk.pub.dmColor},
      {"colour printing (602)", 1, 0, office.part.wColorPrinting, desk.part.wColorPrinting},
      {"colour mode (640)", 3, 0, office.part.wColorMode, desk.part.wColorMode},
      {"colour mode copy (1428)", 3, 0, office.part.wColorModeCopy, desk.part.wColorModeCopy},
      {"dmDuplex", 2, 0, office.pub.dmDuplex, desk.pub.dmDuplex},
      {"DM_DUPLEX", DM_DUPLEX, 0, static_cast<long>(office.pub.dmFields & DM_DUPLEX),
       static_cast<long>(desk.pub.dmFields & DM_DUPLEX)},
      {"device options (634)", 0x0B, 0, office.part.wDeviceOption, desk.part.wDeviceOption},
      {"source options (638)", 2, 0, office.part.wSourceOption, desk.part.wSourceOption},
      {"output bin (632)", 17, 0, office.part.sOutputBin, desk.part.sOutputBin},
      {"resolution code (1430)", -3, -2, office.part.sResolution, desk.part.sResolution},
      {"dmPrintQuality", 600, 300, office.pub.dmPrintQuality, desk.pub.dmPrintQuality},
      {"dmCollate", 1, 0, office.pub.dmCollate, desk.pub.dmCollate},
      {"collate (756)", 1, 0, office.part.wCollate, desk.part.wCollate},
      {"darkness (244)", -2, -3, office.part.sDarkness, desk.part.sDarkness},
      {"gutter for pages per sheet (598)", 100, 0, office.part.wGutterNup, desk.part.wGutterNup},
      {"booklet gutter (600)", 150, 0, office.part.wGutterBooklet, desk.part.wGutterBooklet},
      {"font substitution (516)", 1, 1, office.part.wFontSubstitution, desk.part.wFontSubstitution},
      {"overlap margin (108)", 50, 100, office.part.lOverlapMargin, desk.part.lOverlapMargin},
      // UDSpoolEMF is 0 in Sample's custom file: its bit is clear there.
      {"job flags (762)", 0x10, 0x10, office.part.wJobFlags, desk.part.wJobFlags},
      {"dmTTOption", DMTT_DOWNLOAD, DMTT_DOWNLOAD, office.pub.dmTTOption, desk.pub.dmTTOption},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.gotOffice, row.office) << "Office (Sample)";
    EXPECT_EQ(row.gotDesk, row.desk) << "Desk (Lite)";
  }
}

TEST_F(DevmodeTest, DefaultsCarryTheHeaderTheModelAndThePublicFields) {
  for (const char16_t* printer : {kOffice, kDesk}) {
    const char16_t* model = printer == kOffice ? kSample : kLite;
    SCOPED_TRACE(model_test::N(model));
    FullDevmode dm = Defaults(Open(printer));
    const PrinterInfoRecord* info = Info(model);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(dm.part.dwSize, kPrivateDevmodeSize);
    EXPECT_EQ(dm.part.dwSignature, kPrivateDevmodeSignature);
    EXPECT_EQ(dm.part.dwVersion, 1u);
    EXPECT_EQ(std::u16string(dm.part.szModelName), std::u16string(model));
    EXPECT_EQ(dm.pub.dmPaperSize, GetPaperIdAt(info, static_cast<int>(info->paper.order)));
    EXPECT_EQ(dm.part.lFitPaperId, dm.pub.dmPaperSize);
    EXPECT_EQ(dm.part.dwPublicFields, dm.pub.dmFields);
    DWORD basic = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR;
    EXPECT_EQ(dm.pub.dmFields & basic, basic);
    EXPECT_EQ(dm.pub.dmDefaultSource, GetSourceIdAt(info, static_cast<int>(info->source.order)));
  }
}

// The site's custom file asks the monochrome model for colour: the defaults
// print in black and white all the same, later lookups see colour mode 2,
// and a reader that held the model's defaults before keeps them unchanged.
TEST_F(DevmodeTest, MonochromeModelsForceColourModeTwoWithoutWritingAHeldRecord) {
  std::ofstream(driverDir_ / "BRNTL01C.DAT", std::ios::app) << "\n[COLORMODE]\nUDcolormode=0\n";
  LoadModelData(kLite, FALSE);
  const ModelDefaults* held = FindModelDefaults(kLite);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->UDcolormode, 0);
  FullDevmode dm = Defaults(Open(kDesk));
  EXPECT_EQ(dm.pub.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(dm.part.wColorPrinting, 0);
  EXPECT_EQ(dm.part.wColorMode, 0) << "colour mode 0 would give 3";
  EXPECT_EQ(FindModelDefaults(kLite)->UDcolormode, 2);
  EXPECT_EQ(held->UDcolormode, 0) << "a published record was written in place";
}

// Two threads take a monochrome printer's defaults at once, as two
// applications' print dialogs do. Run under ThreadSanitizer as well.
TEST_F(DevmodeTest, TwoThreadsTakeAMonochromePrintersDefaultsAtOnce) {
  std::ofstream(driverDir_ / "BRNTL01C.DAT", std::ios::app) << "\n[COLORMODE]\nUDcolormode=0\n";
  HANDLE printers[2] = {Open(kDesk), Open(kDesk)};
  LoadModelData(kLite, FALSE);
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  auto dialog = [&](HANDLE printer) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
      FullDevmode dm{};
      dm.pub.dmSize = sizeof(DEVMODEW);
      dm.pub.dmDriverExtra = sizeof(PrivateDevmode);
      OEMDMPARAM param = Param(printer, &dm, &dm);
      if (!SetDefaultPrivateDevmode(&param) || dm.pub.dmColor != DMCOLOR_MONOCHROME || dm.part.wColorMode != 0) {
        ++wrong;
      }
    }
  };
  std::thread a(dialog, printers[0]);
  std::thread b(dialog, printers[1]);
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(FindModelDefaults(kLite)->UDcolormode, 2);
}

TEST_F(DevmodeTest, InstalledOptionsOfThePrinterReplaceTheModelsDefaults) {
  HANDLE office = Open(kOffice);
  SetDeviceOption(office, 0x01);  // finisher only
  FullDevmode dm = Defaults(office);
  EXPECT_EQ(dm.part.wDeviceOption, 0x01);
  EXPECT_EQ(dm.pub.dmFields & DM_DUPLEX, 0u);
}

TEST_F(DevmodeTest, DefaultsNeedThePrintersDriver) {
  FullDevmode dm{};
  std::memset(&dm.part, 0xAB, sizeof dm.part);
  OEMDMPARAM param = Param(nullptr, &dm, &dm);
  EXPECT_FALSE(SetDefaultPrivateDevmode(&param));
  EXPECT_EQ(dm.part.dwSize, 0xABABABABu) << "nothing written";
}

// Conversion.

TEST_F(DevmodeTest, AnotherSignatureIsReplacedByTheDefaults) {
  HANDLE office = Open(kOffice);
  FullDevmode expected = Defaults(office);
  FullDevmode in{};
  std::memset(&in.part, 0x5A, sizeof in.part);
  in.part.dwSize = kPrivateDevmodeSize;
  in.part.dwSignature = 0x12345678;
  FullDevmode out{};
  OEMDMPARAM param = Param(office, &in, &out);
  ASSERT_TRUE(ConvertPrivateDevmode(&param));
  EXPECT_EQ(out.part.dwSignature, kPrivateDevmodeSignature);
  EXPECT_EQ(out.part.lOverlapMargin, expected.part.lOverlapMargin);
  EXPECT_EQ(out.part.sOutputBin, expected.part.sOutputBin);
  EXPECT_EQ(std::memcmp(&out.part.szModelName, &expected.part.szModelName, sizeof out.part.szModelName), 0);
}

TEST_F(DevmodeTest, ShorterOrLongerPartsOfTheSameSignatureCopyOnlyWhatBothHold) {
  HANDLE office = Open(kOffice);
  FullDevmode defaults = Defaults(office);
  struct Row {
    const char* name;
    DWORD declaredSize;
    size_t copied;  // bytes expected from the input
  } rows[] = {
      {"an older, shorter part", 600, 600},
      {"a later, longer part", 4000, kPrivateDevmodeSize},
      {"exactly our size", kPrivateDevmodeSize, kPrivateDevmodeSize},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<BYTE> input(std::max<size_t>(row.declaredSize, kPrivateDevmodeSize), 0x11);
    OEM_DMEXTRAHEADER header{row.declaredSize, kPrivateDevmodeSignature, 7};
    std::memcpy(input.data(), &header, sizeof header);
    FullDevmode out{};
    OEMDMPARAM param = Param(office, nullptr, &out);
    param.pOEMDMIn = input.data();
    ASSERT_TRUE(ConvertPrivateDevmode(&param));
    EXPECT_EQ(out.part.dwSize, kPrivateDevmodeSize);
    EXPECT_EQ(out.part.dwVersion, 1u);
    const BYTE* got = reinterpret_cast<const BYTE*>(&out.part);
    const BYTE* fallback = reinterpret_cast<const BYTE*>(&defaults.part);
    EXPECT_EQ(got[row.copied - 1], 0x11) << "last byte taken from the input";
    if (row.copied < kPrivateDevmodeSize) {
      EXPECT_EQ(std::memcmp(got + row.copied, fallback + row.copied, kPrivateDevmodeSize - row.copied), 0)
          << "the rest holds the defaults";
    }
  }
}

TEST_F(DevmodeTest, APartThatClaimsMoreThanItsDevmodeHoldsIsReadOnlyAsFarAsTheDevmodeGoes) {
  HANDLE office = Open(kOffice);
  FullDevmode defaults = Defaults(office);
  // A DEVMODE whose driver-extra area holds only the first bytes of a part
  // that says it has 1460; the bytes behind them are not the part's.
  struct Short {
    DEVMODEW pub;
    BYTE extra[100];
    BYTE after[kPrivateDevmodeSize];
  };
  struct Row {
    const char* name;
    WORD driverExtra;
    size_t copied;  // bytes of the input in the output part, the rest defaults
  } rows[] = {
      {"100 bytes of the part", 100, 100},
      // Less than a header: no part of this plug-in's, so the defaults.
      {"8 bytes, less than a header", 8, 0},
      {"no driver-extra area at all", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto in = std::make_unique<Short>();
    std::memset(in.get(), 0, sizeof *in);
    in->pub.dmSize = sizeof(DEVMODEW);
    in->pub.dmDriverExtra = row.driverExtra;
    std::memset(in->extra, 0x22, sizeof in->extra);
    std::memset(in->after, 0x99, sizeof in->after);
    OEM_DMEXTRAHEADER header{kPrivateDevmodeSize, kPrivateDevmodeSignature, 1};
    // With no area the part is where its area would have begun.
    BYTE* part = row.driverExtra ? in->extra : reinterpret_cast<BYTE*>(&in->pub) + sizeof(DEVMODEW);
    std::memcpy(part, &header, sizeof header);
    FullDevmode out{};
    OEMDMPARAM param = Param(office, nullptr, &out);
    param.pPublicDMIn = &in->pub;
    param.pOEMDMIn = part;
    ASSERT_TRUE(ConvertPrivateDevmode(&param));
    const BYTE* got = reinterpret_cast<const BYTE*>(&out.part);
    const BYTE* expected = reinterpret_cast<const BYTE*>(&defaults.part);
    if (row.copied) {
      EXPECT_EQ(got[row.copied - 1], 0x22);
    }
    // The header is the output's own; behind what was copied, the defaults.
    size_t from = std::max<size_t>(row.copied, sizeof(OEM_DMEXTRAHEADER));
    EXPECT_EQ(std::memcmp(got + from, expected + from, kPrivateDevmodeSize - from), 0);
    EXPECT_EQ(out.part.dwSize, kPrivateDevmodeSize);
  }
}

TEST_F(DevmodeTest, ConversionNeedsBothParts) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  OEMDMPARAM noIn = Param(office, nullptr, &dm);
  OEMDMPARAM noOut = Param(office, &dm, nullptr);
  EXPECT_FALSE(ConvertPrivateDevmode(&noIn));
  EXPECT_FALSE(ConvertPrivateDevmode(&noOut));
}

// Finding the part.

TEST(FindPrivateDevmode, OnlyAPartThatLiesWhollyInsideTheDriverExtraAndTheBuffer) {
  constexpr size_t kBuffer = sizeof(DEVMODEW) + 8 + kPrivateDevmodeSize;
  struct Row {
    const char* name;
    WORD dmSize;
    WORD dmDriverExtra;
    size_t partAt;  // within the driver-extra area
    size_t buffer;
    bool found;
  } rows[] = {
      {"right behind the public part", sizeof(DEVMODEW), kPrivateDevmodeSize, 0, kBuffer, true},
      {"behind another plug-in's 8 bytes", sizeof(DEVMODEW), 8 + kPrivateDevmodeSize, 8, kBuffer, true},
      {"an area of 12 bytes", sizeof(DEVMODEW), 12, 0, kBuffer, false},
      {"an area too small for the whole part", sizeof(DEVMODEW), kPrivateDevmodeSize - 1, 0, kBuffer, false},
      {"a part that runs past the area's end", sizeof(DEVMODEW), kPrivateDevmodeSize + 4, 8, kBuffer, false},
      {"an area that claims more than the buffer", sizeof(DEVMODEW), 0xFFFF, 0, kBuffer, false},
      {"a public size that claims more than the buffer", 0xF000, kPrivateDevmodeSize, 0, kBuffer, false},
      {"a buffer cut inside the part", sizeof(DEVMODEW), kPrivateDevmodeSize, 0, kBuffer - 100, false},
      {"a public size too small to hold its own fields", 10, kPrivateDevmodeSize, 0, kBuffer, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<DWORD> storage(kBuffer / 4 + 1, 0);
    auto* bytes = reinterpret_cast<BYTE*>(storage.data());
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes);
    dm->dmSize = row.dmSize;
    dm->dmDriverExtra = row.dmDriverExtra;
    OEM_DMEXTRAHEADER header{kPrivateDevmodeSize, kPrivateDevmodeSignature, 1};
    std::memcpy(bytes + sizeof(DEVMODEW) + row.partAt, &header, sizeof header);
    PrivateDevmode* part = FindPrivateDevmode(dm, row.buffer);
    if (row.found) {
      EXPECT_EQ(reinterpret_cast<BYTE*>(part), bytes + sizeof(DEVMODEW) + row.partAt);
    } else {
      EXPECT_EQ(part, nullptr);
    }
  }
}

TEST(FindPrivateDevmode, AHeaderOfAnotherSizeOrVersionIsNotThePart) {
  FullDevmode dm{};
  dm.pub.dmSize = sizeof(DEVMODEW);
  dm.pub.dmDriverExtra = sizeof(PrivateDevmode);
  for (DWORD version : {0u, 2u}) {
    SCOPED_TRACE(version);
    dm.part.dwSize = kPrivateDevmodeSize;
    dm.part.dwSignature = kPrivateDevmodeSignature;
    dm.part.dwVersion = version;
    EXPECT_EQ(FindPrivateDevmode(&dm.pub, sizeof dm), nullptr);
  }
  dm.part.dwVersion = 1;
  EXPECT_EQ(FindPrivateDevmode(&dm.pub, sizeof dm), &dm.part);
  EXPECT_EQ(FindPrivateDevmode(nullptr, sizeof dm), nullptr);
}

}  // namespace
}  // namespace devmode_test
