// What Apply commits on the document and the device sheet: the colour
// tables by colour mode and adjustment, the derived public fields, the core
// helper's options, the result for the core, and on the device sheet the
// device options with a directory update.
#include "sheet_fixture.h"

#include "device_options.h"
#include "ui_context_setup.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

namespace sheet_test {
namespace {

class ApplyTest : public SheetTest {
 protected:
  // Starts a document sheet and asks for an apply, as PSN_APPLY does.
  UiContext* Started(HostSheet& s, IPrintCoreHelper* helper = nullptr) {
    // This is EXPECT because ASSERT can't be used in a function that returns a value. After a
    // failed set-up the context may be null, so callers must assert on the result before they use
    // it.
    EXPECT_EQ(Init(s, false, true, 0, helper), S_OK);
    UiContext* context = s.context();
    if (context) context->sheetFlags |= kSheetApplyRequested;
    return context;
  }
};

// Three words decide together: with colour printing on, colour mode 0 and adjustment 1 or 3 the
// tables get lengths 8 or 4. Changing any one of them to another value in the rows gives empty
// tables.
TEST_F(ApplyTest, TheColourTablesComeFromWhereTheModeAndTheAdjustmentSay) {
  struct Row {
    const char* what;
    WORD colorPrinting, colorMode, colorAdjust;
    WORD lengthA, lengthB;
    BYTE firstA;  // checked when lengthA is not 0
  } rows[] = {
      {"colour printing off", 0, 0, 1, 0, 0, 0},
      {"colour printing off, adjustment from the INI file", 0, 0, 3, 0, 0, 0},
      {"matching from the colour-matching data file", 1, 0, 1, 8, 8, 1},
      {"the user's setting from the colour-matching information file", 1, 0, 3, 4, 4, 0x10},
      {"no adjustment", 1, 0, 0, 0, 0, 0},
      {"screen adjustment", 1, 0, 2, 0, 0, 0},
      {"another colour mode with matching", 1, 1, 1, 0, 0, 0},
      {"another colour mode with the user's setting", 1, 3, 3, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    UiContext* context = Started(s);
    ASSERT_NE(context, nullptr);
    PrivateDevmode& part = s.dm.part;
    part.wColorPrinting = row.colorPrinting;
    part.wColorMode = row.colorMode;
    part.wColorAdjust = row.colorAdjust;
    part.wColorMatchingChoice = 0;
    part.wUserColorKind = 0;
    part.wUserColorId = 1;
    // 77 is no row's length, so a row that expects 0 passes only when Apply really clears both
    // lengths.
    part.wColorTableALength = 77;
    part.wColorTableBLength = 77;
    EXPECT_EQ(ApplyUiContext(context), 1);
    EXPECT_EQ(part.wColorTableALength, row.lengthA);
    EXPECT_EQ(part.wColorTableBLength, row.lengthB);
    // The first byte tells the two sources apart, 1 for adjustment 1 and 0x10 for adjustment 3.
    // With a length of 0 the bytes are not looked at.
    if (row.lengthA) {
      EXPECT_EQ(part.abColorTableA[0], row.firstA);
    }
    Destroy(s, false);
  }
}

TEST_F(ApplyTest, ThePublicFieldsFollowThePrivatePart) {
  HostSheet s;
  UiContext* context = Started(s);
  ASSERT_NE(context, nullptr);
  // The public half starts out contradicting the private one: the collate bit is clear and
  // dmCollate is 0 while wCollate is 1. Apply has to raise both, and dwPublicFields, zeroed here,
  // has to end up equal to the finished dmFields.
  s.dm.pub.dmFields &= ~DWORD{DM_COLLATE};
  s.dm.pub.dmCollate = 0;
  s.dm.part.wCollate = 1;
  s.dm.part.dwPublicFields = 0;
  EXPECT_EQ(ApplyUiContext(context), 1);
  EXPECT_NE(s.dm.pub.dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(s.dm.pub.dmCollate, 1);
  EXPECT_EQ(s.dm.part.dwPublicFields, s.dm.pub.dmFields);
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0], CPSUI_OK);
  Destroy(s, false);
}

TEST_F(ApplyTest, WithoutTheApplyBitOrAContextNothingIsCommitted) {
  EXPECT_EQ(ApplyUiContext(nullptr), -1);
  HostSheet s;
  UiContext* context = Started(s);
  ASSERT_NE(context, nullptr);
  // Apply returns 1 here as it does after a real commit, so the return value doesn't say whether
  // anything was written; the empty results and the unchanged dmCollate do. A null context is what
  // gives -1.
  context->sheetFlags &= static_cast<WORD>(~kSheetApplyRequested);
  s.dm.part.wCollate = 1;
  s.dm.pub.dmCollate = 0;
  EXPECT_EQ(ApplyUiContext(context), 1);
  EXPECT_TRUE(s.results.empty());
  EXPECT_EQ(s.dm.pub.dmCollate, 0);
  Destroy(s, false);
}

TEST_F(ApplyTest, TheCoresOptionsAreWrittenBackWhateverTheFeatureCount) {
  struct Row {
    const char* what;
    std::vector<std::string> features;
  } rows[] = {
      {"no features", {}},
      {"one feature", {"PageOutputColor"}},
      {"three features", {"PageMediaSize", "JobDuplexAllDocumentsContiguously", "PageOrientation"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingHelper helper;
    helper.features = row.features;
    HostSheet s;
    UiContext* context = Started(s, &helper);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->coreHelper, &helper);
    EXPECT_EQ(ApplyUiContext(context), 1);
    // There is one read per feature, in the features' order, and then a single write that carries
    // the pairs together. With no features the write still takes place, with an empty list.
    ASSERT_EQ(helper.getOptions.size(), row.features.size());
    for (size_t i = 0; i < row.features.size(); ++i) {
      EXPECT_EQ(helper.getOptions[i].feature, row.features[i]);
      EXPECT_EQ(helper.getOptions[i].devmode, nullptr) << "the core's own state";
      EXPECT_EQ(helper.getOptions[i].size, 0u);
    }
    ASSERT_EQ(helper.setOptions.size(), 1u);
    EXPECT_EQ(helper.setOptions[0].size, 220u);
    EXPECT_TRUE(helper.setOptions[0].resolve);
    ASSERT_EQ(helper.setOptions[0].pairs.size(), row.features.size());
    for (size_t i = 0; i < row.features.size(); ++i) {
      EXPECT_EQ(helper.setOptions[0].pairs[i].first, row.features[i]);
      EXPECT_EQ(helper.setOptions[0].pairs[i].second, "Current" + row.features[i]);
    }
    Destroy(s, false);
  }
}

TEST_F(ApplyTest, TheDeviceSheetWritesItsOptionsAndAsksForADirectoryUpdate) {
  struct Row {
    const char* what;
    WORD deviceOption;
    WORD sourceOption;
  } rows[] = {
      {"changed options", kDeviceOptionDuplex | kDeviceOptionHardDisk, 2},
      {"the same options again", kDeviceOptionDuplex | kDeviceOptionHardDisk, 2},
      {"none", 0, 0},
  };
  // The rows share one printer and their order matters: the second repeats the first to show that
  // unchanged options still cause an update, and the zeros of the third have to replace the values
  // stored by the second.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, true), S_OK);
    UiContext* context = s.context();
    ASSERT_NE(context, nullptr);
    context->deviceOptions.DeviceOption = row.deviceOption;
    context->deviceOptions.SourceOption = row.sourceOption;
    context->sheetFlags |= kSheetApplyRequested;
    int updates = winplat::test::CallCount("SetPrinterW");
    EXPECT_EQ(ApplyUiContext(context), 1);
    EXPECT_EQ(winplat::test::CallCount("SetPrinterW"), updates + 1);
    EXPECT_TRUE(s.results.empty()) << "the device sheet's result is the core's business";
    // 0xFFFF is no row's value. The second read starts from what the first one left in the
    // variable, so the success of both reads is checked as well as the value.
    DWORD stored = 0xFFFF;
    EXPECT_TRUE(ReadPrinterDword(office_, kDeviceOptionValue, &stored));
    EXPECT_EQ(stored, row.deviceOption);
    EXPECT_TRUE(ReadPrinterDword(office_, kSourceOptionValue, &stored));
    EXPECT_EQ(stored, row.sourceOption);
    Destroy(s, true);
  }
}

}  // namespace
}  // namespace sheet_test
