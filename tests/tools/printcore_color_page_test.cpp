// The colour page of the sample printer through printcore properties: each
// script's changes, field by field in the DEVMODE Apply stored, with the
// colour tables Apply filled from the colour-matching data file or the CCM
// information file; the sample picture following the sliders; Cancel; the
// colour-density switch against the colour enhancement; and a CCM file that
// is missing or damaged.
#include "host_fixture.h"
#include "xps_pages.h"

#include <win/spooler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::SamplePrinterHost;
using brnt::testing::WriteHostFile;

namespace {

// Offsets of the private part, which is a file format.
constexpr size_t kColorTableA = 888;
constexpr size_t kColorTableALength = 1144;
constexpr size_t kColorTableB = 1146;
constexpr size_t kColorTableBLength = 1402;
constexpr size_t kLumakrom = 1416;
constexpr size_t kColorDensity = 1414;
constexpr size_t kColorBrightness = 622;

// What the first Apply stored: the "changed" lines under its "stored as".
std::string FirstStoredChanges(const std::string& out) {
  size_t at = out.find("stored as the user's default\n");
  if (at == std::string::npos) return {};
  at = out.find('\n', at) + 1;
  size_t end = out.find("set result", at);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Where the private part starts in a stored DEVMODE: its size and then its
// signature, "ZMUI" with the Z in the most significant byte.
size_t PrivatePartAt(const std::vector<BYTE>& dm) {
  const BYTE mark[] = {0xB4, 0x05, 0, 0, 'I', 'U', 'M', 'Z'};
  for (size_t i = sizeof(DEVMODEW); i + sizeof mark <= dm.size(); ++i)
    if (!std::memcmp(dm.data() + i, mark, sizeof mark)) return i;
  return 0;
}
WORD WordAt(const std::vector<BYTE>& dm, size_t offset) {
  size_t at = PrivatePartAt(dm) + offset;
  return at + 2 <= dm.size() ? static_cast<WORD>(dm[at] | dm[at + 1] << 8) : 0xFFFF;
}
// Table bytes with their check byte, as the part holds them.
std::vector<BYTE> Table(const std::vector<BYTE>& dm, size_t table, size_t length) {
  size_t at = PrivatePartAt(dm) + table;
  WORD n = WordAt(dm, length);
  if (!PrivatePartAt(dm) || at + n + 1 > dm.size()) return {};
  return std::vector<BYTE>(dm.begin() + at, dm.begin() + at + n + 1);
}
std::vector<BYTE> WithCheckByte(std::vector<BYTE> data) {
  BYTE sum = 0;
  for (BYTE b : data) sum = static_cast<BYTE>(sum + b);
  data.push_back(static_cast<BYTE>(0x55 - sum));
  return data;
}

class ColorPageSheet : public SamplePrinterHost {
 protected:
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  fs::path Shots() {
    fs::path shots = machine_.root() / "shots";
    fs::create_directories(shots);
    return shots;
  }
  brnt::testing::HostResult Sheet(const std::string& printer, const std::string& name, const std::string& script) {
    return Run({"properties", printer, "--script", Script(name, script), "--snapshot", Shots().string()});
  }
  fs::path DriverFile(const char* name) {
    return machine_.drive() / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3" / name;
  }

  // The user's stored DEVMODE of the printer, its private part included.
  std::vector<BYTE> StoredDevmode(const std::string& printer) {
    HANDLE handle = nullptr;
    std::u16string name(printer.begin(), printer.end());
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    if (!handle) return {};
    DWORD needed = 0;
    GetPrinterW(handle, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed), bytes;
    if (needed && GetPrinterW(handle, 9, buffer.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
      if (dm)
        bytes.assign(reinterpret_cast<const BYTE*>(dm),
                     reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    }
    ClosePrinter(handle);
    return bytes;
  }
  // Stores what the script's sheet stored, with one byte of the private
  // part set by hand.
  void StoreWithPartByte(const std::string& script, size_t offset, BYTE value) {
    ASSERT_EQ(Sheet("Office", "first", script).rc, 0);
    std::vector<BYTE> dm = StoredDevmode("Office");
    size_t part = PrivatePartAt(dm);
    ASSERT_NE(part, 0u);
    dm[part + offset] = value;
    StoreDevmode("Office", dm);
  }
  void StoreDevmode(const std::string& printer, std::vector<BYTE> bytes) {
    HANDLE handle = nullptr;
    std::u16string name(printer.begin(), printer.end());
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(bytes.data())};
    EXPECT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&info), 0));
    ClosePrinter(handle);
  }
};

TEST_F(ColorPageSheet, ScriptedChangesAreStoredFieldByFieldAndFillTheColourTables) {
  // Every row on a printer of its own, so each starts from the defaults:
  // colour on, colour mode 3 (automatic), no adjustment, fine dithering.
  // The saved-settings choice turns into "current settings" with the first
  // change, and the page takes the CCM file's first colour setting (id 1)
  // in place of the stored id 0, which the file does not list.
  const std::string saved =
      "  changed sSavedSettingIndex @818: 0 -> 1\n"
      "  changed szSavedSettingName @820: \"\" -> \"Current settings\"\n"
      "  changed wSavedSettingCount @884: 0 (0x0000) -> 2 (0x0002)\n";
  const std::string fields = "  changed dmFields: 0x00001F03 -> 0x00009F03\n";  // the collate field Apply always sets
  const std::string publicCopy = "  changed dwPublicFields @1432: 7939 (0x00001F03) -> 40707 (0x00009F03)\n";
  const std::string matched =
      "  changed wReservedFlag608 @608: 1 (0x0001) -> 0 (0x0000)\n"
      "  changed wColorManagement @612: 0 (0x0000) -> 1 (0x0001)\n";
  struct Row {
    const char* printer;
    std::string script;
    std::string changes;
    std::vector<BYTE> tableA, tableB;  // data bytes; both empty: lengths 0
  } rows[] = {
      {"Monochrome",
       "click 313\nclick 2610\nkey end\nclick 2614\nkey home\nclick 2629\nclick 2595\nclick 2600\n",
       fields + "  changed dmColor: 2 -> 1\n" + "  changed wMonoDithering @220: 1 (0x0001) -> 64771 (0xFD03)\n" +
           "  changed sGreyBrightness @224: 0 -> 50\n" + "  changed sGreyContrast @226: 0 -> -50\n" +
           "  changed wGreyFlags @232: 1 (0x0001) -> 3 (0x0003)\n" +
           "  changed wColorPrinting @602: 1 (0x0001) -> 0 (0x0000)\n" +
           "  changed wUserColorId @620: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wColorMode @640: 3 (0x0003) -> 0 (0x0000)\n" + saved +
           "  changed wColorModeCopy @1428: 3 (0x0003) -> 0 (0x0000)\n" + publicCopy,
       {},
       {}},
      // Matching "Vivid": record 1 of the data file for table A, Natural
      // (record 0) for table B, as the model's Vivid_NT and Vivid_NV say.
      {"FromTheDataFile",
       "click 312\nclick 342\npick 346 1\n",
       fields + matched + "  changed wColorAdjust @614: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wColorMatchingChoice @616: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wUserColorId @620: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wColorMode @640: 3 (0x0003) -> 0 (0x0000)\n" + saved +
           "  changed abColorTableA @888: 256 bytes, 0 up to the last non-zero one -> 256 bytes, 17 up to the last "
           "non-zero one\n"
           "  changed wColorTableALength @1144: 0 (0x0000) -> 16 (0x0010)\n"
           "  changed abColorTableB @1146: 256 bytes, 0 up to the last non-zero one -> 256 bytes, 9 up to the last "
           "non-zero one\n"
           "  changed wColorTableBLength @1402: 0 (0x0000) -> 8 (0x0008)\n"
           "  changed wColorModeCopy @1428: 3 (0x0003) -> 0 (0x0000)\n" +
           publicCopy,
       {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      // The user setting list holds the colour settings Warm and Cool, then
      // the gamma setting "Gamma 1.8" (id 1): its hexadecimal tables.
      {"FromTheCcmFile",
       "click 312\nclick 345\npick 347 2\n",
       fields + matched + "  changed wColorAdjust @614: 0 (0x0000) -> 3 (0x0003)\n" +
           "  changed wUserColorKind @618: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wUserColorId @620: 0 (0x0000) -> 1 (0x0001)\n" +
           "  changed wColorMode @640: 3 (0x0003) -> 0 (0x0000)\n" + saved +
           "  changed abColorTableA @888: 256 bytes, 0 up to the last non-zero one -> 256 bytes, 3 up to the last "
           "non-zero one\n"
           "  changed wColorTableALength @1144: 0 (0x0000) -> 2 (0x0002)\n"
           "  changed abColorTableB @1146: 256 bytes, 0 up to the last non-zero one -> 256 bytes, 3 up to the last "
           "non-zero one\n"
           "  changed wColorTableBLength @1402: 0 (0x0000) -> 2 (0x0002)\n"
           "  changed wColorModeCopy @1428: 3 (0x0003) -> 0 (0x0000)\n" +
           publicCopy,
       {1, 2},
       {3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printer);
    ASSERT_EQ(Run({"add-printer", row.printer}).rc, 0);
    auto r = Sheet(row.printer, row.printer, "tab 2\n" + row.script + "snapshot " + row.printer + "\napply\nok\n");
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_EQ(FirstStoredChanges(r.out), row.changes) << r.out;
    std::vector<BYTE> dm = StoredDevmode(row.printer);
    ASSERT_NE(PrivatePartAt(dm), 0u);
    // Without tables only the lengths say so.
    EXPECT_EQ(WordAt(dm, kColorTableALength), row.tableA.size());
    EXPECT_EQ(WordAt(dm, kColorTableBLength), row.tableB.size());
    if (!row.tableA.empty()) {
      EXPECT_EQ(Table(dm, kColorTableA, kColorTableALength), WithCheckByte(row.tableA));
    }
    if (!row.tableB.empty()) {
      EXPECT_EQ(Table(dm, kColorTableB, kColorTableBLength), WithCheckByte(row.tableB));
    }
  }
}

// Typing into a slider's edit: past the range the filter holds it at 50;
// in the next sheet, typed back to 0 from the stored 50, the 0 is stored.
TEST_F(ColorPageSheet, TypedAdjustmentsAreHeldToTheRangeAndStoredBackToZero) {
  struct Row {
    const char* what;
    const char* typed;
    const char* changed;
  } rows[] = {
      {"80 typed", "type 80\n", "  changed sColorBrightness @622: 0 -> 50\n"},
      {"back to 0", "key backspace\ntype 0\n", "  changed sColorBrightness @622: 50 -> 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto r = Sheet("Office", "typed",
                   std::string("tab 2\nclick 312\nclick 352\nkey end\nkey backspace\n") + row.typed + "apply\nok\n");
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(FirstStoredChanges(r.out).find(row.changed), std::string::npos) << r.out;
  }
}

// A stored adjustment the sliders cannot show (validation lets colour
// brightness reach 100) is shown and stored as 0 once the page is filled.
TEST_F(ColorPageSheet, AStoredAdjustmentOutOfTheSlidersRangeBecomesZero) {
  StoreWithPartByte("tab 2\nclick 312\napply\nok\n", kColorBrightness, 60);
  if (HasFatalFailure()) return;
  auto r = Sheet("Office", "sixty", "tab 2\nclick 342\napply\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_NE(FirstStoredChanges(r.out).find("  changed sColorBrightness @622: 60 -> 0\n"), std::string::npos) << r.out;
}

// Default puts the colour group back as the model has it, the colour
// mode's copy with the mode.
TEST_F(ColorPageSheet, DefaultRestoresTheColourGroup) {
  ASSERT_EQ(Sheet("Office", "mono", "tab 2\nclick 313\nclick 2629\napply\nok\n").rc, 0);
  auto r = Sheet("Office", "default", "tab 2\nclick 20\napply\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  const std::string changes = FirstStoredChanges(r.out);
  for (const char* line : {"  changed dmColor: 1 -> 2\n", "  changed wGreyFlags @232: 3 (0x0003) -> 1 (0x0001)\n",
                           "  changed wColorPrinting @602: 0 (0x0000) -> 1 (0x0001)\n",
                           "  changed wColorMode @640: 0 (0x0000) -> 3 (0x0003)\n",
                           "  changed wColorModeCopy @1428: 0 (0x0000) -> 3 (0x0003)\n"}) {
    EXPECT_NE(changes.find(line), std::string::npos) << line << r.out;
  }
}

// The mean of red, green and blue over the sample picture in a snapshot
// of the sheet, how far the channels of a pixel lie apart, and how far the
// pixels lie from the mean.
struct SampleTone {
  double mean = -1;
  double spread = -1;
  double deviation = -1;
};
SampleTone ToneOfTheSample(const fs::path& png) {
  std::vector<xpspages::Image> images = xpspages::Render(png);
  if (images.size() != 1) return {};
  const xpspages::Image& image = images[0];
  SampleTone tone{0, 0, 0};
  std::vector<double> levels;
  for (int y = 76; y < 130; ++y) {
    for (int x = 248; x < 336; ++x) {
      const unsigned char* c = image.Pixel(x, y);
      levels.push_back((c[0] + c[1] + c[2]) / 3.0);
      tone.spread += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
    }
  }
  for (double level : levels) tone.mean += level;
  tone.mean /= levels.size();
  tone.spread /= levels.size();
  for (double level : levels) tone.deviation += (level - tone.mean) * (level - tone.mean);
  tone.deviation = std::sqrt(tone.deviation / levels.size());
  return tone;
}

TEST_F(ColorPageSheet, TheSamplePictureFollowsTheSliders) {
  auto r = Sheet("Office", "sample",
                 "tab 2\nclick 312\nsnapshot colour\n"
                 "click 353\nkey end\nsnapshot bright\nkey home\nsnapshot dark\n"
                 "click 313\nsnapshot grey\nclick 2610\nkey home\nsnapshot grey-dark\nkey end\nsnapshot grey-bright\n"
                 "key home\nclick 2614\nkey home\nsnapshot grey-flat\nkey end\nsnapshot grey-steep\ncancel\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  SampleTone colour = ToneOfTheSample(Shots() / "colour.png");
  SampleTone bright = ToneOfTheSample(Shots() / "bright.png");
  SampleTone dark = ToneOfTheSample(Shots() / "dark.png");
  EXPECT_GT(colour.spread, 40) << "a picture in colour";
  EXPECT_GT(bright.mean, colour.mean + 20);
  EXPECT_LT(dark.mean, colour.mean - 20);
  SampleTone grey = ToneOfTheSample(Shots() / "grey.png");
  SampleTone greyDark = ToneOfTheSample(Shots() / "grey-dark.png");
  SampleTone greyBright = ToneOfTheSample(Shots() / "grey-bright.png");
  EXPECT_GE(grey.mean, 0);
  EXPECT_LT(grey.spread, 2) << "the monochrome sample is grey";
  EXPECT_LT(greyBright.spread, 2);
  EXPECT_GT(greyBright.mean, greyDark.mean + 40);
  // Less contrast pulls the tones together.
  SampleTone greyFlat = ToneOfTheSample(Shots() / "grey-flat.png");
  SampleTone greySteep = ToneOfTheSample(Shots() / "grey-steep.png");
  EXPECT_LT(greyFlat.deviation * 2, greySteep.deviation);
}

TEST_F(ColorPageSheet, CancelLeavesTheStoredDevmodeAsItWas) {
  ASSERT_EQ(Sheet("Office", "first", "tab 2\nclick 312\napply\nok\n").rc, 0);
  std::vector<BYTE> before = StoredDevmode("Office");
  ASSERT_FALSE(before.empty());
  auto r = Sheet("Office", "cancel",
                 "tab 2\nclick 313\nclick 2610\nkey end\nclick 2629\nclick 2595\nclick 311\nclick 327\n"
                 "click 312\nclick 345\npick 347 1\nclick 353\nkey home\ncancel\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_EQ(r.out.find("stored as"), std::string::npos) << r.out;
  EXPECT_EQ(StoredDevmode("Office"), before);
}

TEST_F(ColorPageSheet, ColourDensityAgainstColourEnhancement) {
  StoreWithPartByte("tab 2\nclick 312\nclick 311\napply\nok\n", kLumakrom, 1);
  if (HasFatalFailure()) return;
  struct Row {
    const char* what;
    const char* answer;  // the conflict dialog's button
    WORD density, lumakrom;
  } rows[] = {
      {"declined: the switch stays off", "click 2\n", 0, 1},
      {"accepted: colour enhancement goes off", "click 1\n", 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto r = Sheet("Office", "density", std::string("tab 2\nclick 327\n") + row.answer + "apply\nok\n");
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    std::vector<BYTE> stored = StoredDevmode("Office");
    EXPECT_EQ(WordAt(stored, kColorDensity), row.density);
    EXPECT_EQ(WordAt(stored, kLumakrom), row.lumakrom);
  }
  // Without colour enhancement there is nothing to ask.
  auto off = Sheet("Office", "off", "tab 2\nclick 327\napply\nok\n");
  ASSERT_EQ(off.rc, 0) << off.err << off.out;
  EXPECT_EQ(WordAt(StoredDevmode("Office"), kColorDensity), 0);
}

TEST_F(ColorPageSheet, AMissingOrDamagedCcmFileFallsBack) {
  // The user's gamma setting chosen while the file is whole.
  ASSERT_EQ(Sheet("Office", "user", "tab 2\nclick 312\nclick 345\npick 347 2\napply\nok\n").rc, 0);
  ASSERT_EQ(WordAt(StoredDevmode("Office"), kColorTableALength), 2);
  struct Row {
    const char* what;
    const char* file;  // null: none
    std::string script;
    std::string err;  // what the script runs into; empty: it runs through
    WORD adjust, tableA, tableB;
  } rows[] = {
      // Nothing to choose from: the choice falls back to no adjustment and
      // Apply leaves both tables empty.
      {"missing", nullptr, "tab 2\nclick 341\nclick 345\nok\n", "no visible control with id 345", 0, 0, 0},
      // Settings whose id cannot be read are left out; a table text of three
      // digits is refused, the other table still read.
      {"damaged",
       "[Color]\nSettingNum=4\nSettingID0=7\nSettingName7=Odd\nCCMNT7=ABC\nCCMNV7=0102\nSettingID2=x\n"
       "[Gamma]\nSettingNum=-3\n",
       "tab 2\nclick 345\npick 347 0\nclick 344\nclick 345\nok\n", "", 3, 0, 2},
      {"damaged: only one setting is listed",
       "[Color]\nSettingNum=4\nSettingID0=7\nSettingName7=Odd\nCCMNT7=ABC\nCCMNV7=0102\n", "tab 2\npick 347 1\nok\n",
       "347", 3, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(DriverFile("BRNTCCM.INI"));
    if (row.file) WriteHostFile(DriverFile("BRNTCCM.INI"), row.file);
    auto r = Sheet("Office", "fallback", row.script);
    if (row.err.empty()) {
      ASSERT_EQ(r.rc, 0) << r.err << r.out;
    } else {
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
      // What the sheet stored before the script stopped is read below; a
      // sheet that stopped stored nothing, so store through a clean run.
      ASSERT_EQ(Sheet("Office", "close", "tab 2\nok\n").rc, 0);
    }
    std::vector<BYTE> dm = StoredDevmode("Office");
    EXPECT_EQ(WordAt(dm, 614), row.adjust);
    EXPECT_EQ(WordAt(dm, kColorTableALength), row.tableA);
    EXPECT_EQ(WordAt(dm, kColorTableBLength), row.tableB);
    if (row.file) {
      std::string text = brnt::testing::ReadHostFile(DriverFile("BRNTCCM.INI"));
      EXPECT_NE(text.find("Update=0"), std::string::npos) << "the page marks the file as read";
    }
  }
}

}  // namespace
