// The device page's rules on their own: the tray-count row of each model,
// the printer picture, the tray counts a finisher does not allow, the
// options read from the network extension's Installed bits and the rows its
// data shows.
#include "device_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests run tables of plain values through the device page's rule functions and create no
// window. They share no state, so they can run in any order, and each row is traced under its
// model number or its description. Between them they go from a model number to its tray limits and
// picture, then to the tray count a finisher lets stand, and last to the options and display rows
// taken from the network extension's data.
TEST(DevicePage, EachModelGetsItsTrayRow) {
  struct Row {
    WORD model;
    int row;
    int maximum;
  } rows[] = {{1, 0, 5},  {0, 1, 3},  {3, 1, 3},  {5, 1, 3},  {8, 1, 3},  {32, 1, 3},  {16, 2, 2},
              {22, 2, 2}, {46, 3, 4}, {47, 3, 4}, {2, -1, 5}, {4, -1, 5}, {23, -1, 5}, {48, -1, 5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    EXPECT_EQ(DeviceTrayRowOfModel(r.model), r.row);
    // Row -1 means the model has no row of its own. DeviceTrayRow must still accept it, and
    // answers with the range 1 to 5, the same as row 0.
    EXPECT_EQ(DeviceTrayRow(r.row).maximum, r.maximum);
    EXPECT_EQ(DeviceTrayRow(r.row).minimum, 1);
  }
}

TEST(DevicePage, ThePictureFollowsModelTraysAndPanel) {
  // The bit matters only for some models: it turns 412 into 402 for model 17 and 395 into 325 for
  // model 1, while model 19 gives 323 with it set.
  constexpr DWORD kPanel = 0x8000000;
  struct Row {
    const char* what;
    WORD model;
    int trays;
    DWORD caps;
    UINT picture;
  } rows[] = {
      {"44 with two trays", 44, 2, 0, 469},
      {"53 with three", 53, 3, 0, 468},
      {"49 with two", 49, 2, 0, 473},
      {"52 with one", 52, 1, 0, 472},
      {"46 with four", 46, 4, 0, 479},
      {"4 with two", 4, 2, 0, 302},
      {"7 with three", 7, 3, 0, 442},
      {"8 with one", 8, 1, 0, 446},
      {"17 with panel", 17, 2, kPanel, 402},
      {"17 without", 17, 2, 0, 412},
      {"19 ignores panel", 19, 3, kPanel, 323},
      {"20", 20, 1, 0, 391},
      {"22", 22, 2, 0, 432},
      {"other with panel", 1, 5, kPanel, 325},
      {"other without panel", 1, 5, 0, 395},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(GetPrinterPictureId(r.model, r.trays, r.caps), r.picture);
  }
}

TEST(DevicePage, AFinisherStepsOverTrayCountsItDoesNotAllow) {
  // 0x0100 allows one tray and 0x0400 allows three, so a typed 2 or 5 has to move. A value such as
  // 0x0001 or 0x8000 restricts nothing.
  constexpr WORD kOneAndThree = 0x0100 | 0x0400;
  struct Row {
    const char* what;
    int typed;
    int previous;
    WORD finisher;
    int shown;
  } rows[] = {
      {"typing 2 up from 1 moves to 3", 2, 1, kOneAndThree, 3},
      {"2 down from 3 moves to 1", 2, 3, kOneAndThree, 1},
      {"an allowed count stays", 3, 1, kOneAndThree, 3},
      {"no restriction bits", 2, 1, 0x0001, 2},
      {"5 above 3 at the maximum wraps to 1", 5, 3, kOneAndThree, 1},
      {"minimum to maximum counts as downward", 5, 1, kOneAndThree, 4},
      {"maximum to minimum counts as upward", 1, 5, 0x0200, 2},
      {"installed bit 15 alone restricts nothing", 2, 1, 0x8000, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A count that may not stay moves one place in the direction of travel: 2 goes to 3 when
    // coming from 1, and to 1 when coming from 3. A change from end to end is read as a wrap, so 1
    // to 5 is a step down and lands on 4, and 5 to 1 is a step up and lands on 2.
    EXPECT_EQ(StepOverFinisherTrays(r.typed, r.previous, 1, 5, r.finisher), r.shown);
  }
}

TEST(DevicePage, InstalledBitsBecomeTheDeviceOptions) {
  constexpr DWORD kOptionTray = 0x4000000;
  constexpr DWORD kDuplex = 0x20;
  struct Row {
    const char* what;
    // Trays are counted from bit 0 up to the first clear bit: 0x7 gives 3, but 0x5 gives 1 because
    // bit 1 is clear.
    DWORD installed;
    DWORD caps;
    // The record is updated, not rebuilt: 0x2B with nothing installed loses only 0x03 and becomes
    // 0x28. The 0x08 stays because the row's model lacks the duplex capability.
    DeviceOptionRecord before;
    WORD device;
    WORD source;
  } rows[] = {
      {"0x7 with the option-tray bit reads as 3 optional", 0x7, kOptionTray, {}, 0, 3},
      {"a gap stops the count", 0x1 | 0x4, kOptionTray, {}, 0, 1},
      {"without the option-tray bit the count stays", 0xF, 0, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 2},
      {"feeder", 0x10, kOptionTray, {}, 0, 0x100},
      {"duplex only with the duplex capability", 0x20, kOptionTray, {}, 0, 0},
      {"duplex with it", 0x20, kDuplex, {}, 0x08, 0},
      {"hard disk and finisher", 0xC0, 0, {}, 0x03, 0},
      {"bits cleared keep job spooling", 0x0, 0, {0x2B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x28, 0},
      {"duplex kept when the model cannot tell", 0x0, 0, {0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x08, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PrinterInfoRecord model;
    // With every other field zero, the capability flags alone decide the outcome.
    std::memset(&model, 0, sizeof model);
    model.dwCapabilityFlags = r.caps;
    DeviceOptionRecord options = r.before;
    DeviceOptionsFromInstalled(r.installed, model, &options);
    EXPECT_EQ(options.DeviceOption, r.device);
    EXPECT_EQ(options.SourceOption, r.source);
  }
}

TEST(DevicePage, TheExtensionDataGivesOneRowPerPart) {
  using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
  struct Row {
    const char* what;
    Entries entries;
    Entries rows;
  } rows[] = {
      {"three parts give three rows", {{u"Trays", u"A,B,C"}}, {{u"Trays", u"A"}, {u" ", u"B"}, {u" ", u"C"}}},
      {"hidden keys in any case",
       {{u"installed", u"7"},
        {u"ZEM NETWORK EXTENSION", u"1"},
        {u"JobLimitationMode", u"2"},
        {u"zemuser", u"x"},
        {u"Model", u"M"}},
       {{u"Model", u"M"}}},
      {"the first empty value ends the list", {{u"A", u"1"}, {u"B", u""}, {u"C", u"3"}}, {{u"A", u"1"}}},
      {"empty parts are rows", {{u"A", u",x,"}}, {{u"A", u""}, {u" ", u"x"}, {u" ", u""}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A value is split at its commas, with the name on the first row and a single blank on the
    // rest. ",x," gives three rows with empty ends, whereas a wholly empty value stops the list,
    // so C is never reached.
    EXPECT_EQ(NetworkExtensionRows(r.entries), r.rows);
  }
}

}  // namespace
