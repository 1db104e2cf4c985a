// Device capabilities from the model data: bins, paper names and the
// answers that pass the print core's own result through.
#include "device_caps.h"
#include "devmode_fixture.h"

#include "model_lookup.h"
#include "model_sources.h"

#include <gtest/gtest.h>

#include <vector>

namespace devmode_test {
namespace {

using model_test::kLite;
using model_test::kSample;

std::vector<WCHAR> NameList(const std::vector<std::u16string>& names) {
  std::vector<WCHAR> list(names.size() * kPaperNameLength, 0);
  for (size_t i = 0; i < names.size(); ++i)
    std::copy(names[i].begin(), names[i].end(), list.begin() + static_cast<long>(i * kPaperNameLength));
  return list;
}
std::u16string NameAt(const std::vector<WCHAR>& list, size_t i) {
  return std::u16string(list.data() + i * kPaperNameLength);
}

TEST_F(DevmodeTest, PaperNamesTakeTheModelsNames) {
  HANDLE office = Open(kOffice);
  // Two user forms of Sample's A3 Nobi size (328930 x 482938 um).
  for (const char16_t* name : {u"Nobi one", u"Nobi two"}) {
    FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {328930, 482938}, {0, 0, 328930, 482938}};
    ASSERT_TRUE(AddFormW(office, 1, reinterpret_cast<LPBYTE>(&form)));
  }
  std::vector<WCHAR> names = NameList({u"envelope #10", u"Nobi one", u"Nobi two", u"no such form", u"A4"});
  RewritePaperNames(office, Info(kSample), names.data(), 5);
  struct Row {
    const char* why;
    std::u16string expected;
  } rows[] = {
      {"a standard form by name, in any case", u"Com-10 envelope"},
      {"a user form by the size of a maker's paper", u"A3 Nobi"},
      {"the same paper again keeps its form name", u"Nobi two"},
      {"a name that is no form counts as the first form", u"Letter"},
      {"a standard paper the model lists", u"A4"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].why);
    EXPECT_EQ(NameAt(names, i), rows[i].expected);
  }
}

TEST_F(DevmodeTest, PaperNamesStopOnceTheModelsPapersAreUsedUp) {
  const PrinterInfoRecord* lite = Info(kLite);
  std::vector<WCHAR> a4 = NameList(std::vector<std::u16string>(30, u"a4"));
  // Lite lists 14 papers: the list stops after 13 names.
  RewritePaperNames(Open(kDesk), lite, a4.data(), 30);
  size_t rewritten = 0;
  for (size_t i = 0; i < 30; ++i) rewritten += NameAt(a4, i) == u"A4" ? 1 : 0;
  EXPECT_EQ(rewritten, static_cast<size_t>(lite->paper.count - 1));
}

TEST_F(DevmodeTest, BinsFollowTheOptionalTrays) {
  const PrinterInfoRecord* info = Info(kSample);
  struct Row {
    const char* name;
    WORD sourceOption;
    std::vector<WORD> sources;  // before the paper types
  } rows[] = {
      {"no optional tray", 0, {7, 1, 4}},
      {"one optional tray", 1, {7, 1, 259, 4}},
      {"the feeder and three trays", 0x103, {7, 258, 1, 259, 260, 261, 4}},
      {"more trays than the model has", 9, {7, 1, 259, 260, 261, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeviceOptionRecord options{};
    options.SourceOption = row.sourceOption;
    DWORD count = EnumModelBins(DC_BINS, nullptr, info, options);
    ASSERT_EQ(count, row.sources.size() + info->paperType.count);
    std::vector<WORD> ids(count);
    ASSERT_EQ(EnumModelBins(DC_BINS, ids.data(), info, options), count);
    EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + static_cast<long>(row.sources.size())), row.sources);
    EXPECT_EQ(ids.back(), GetPaperTypeIdAt(info, kPaperTypeIndexBase + info->paperType.count - 1));
  }
}

TEST_F(DevmodeTest, CapabilityAnswersThatPassTheCoresResultThrough) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  struct Row {
    const char* name;
    WORD capability;
    WORD landscapeDirection;
    DWORD coreResult;
    HRESULT hr;
    DWORD result;
  } rows[] = {
      {"paper names counted without a buffer", DC_PAPERNAMES, 1, 11, S_OK, 11},
      {"media ready counted without a buffer", DC_MEDIAREADY, 1, 11, S_OK, 11},
      {"a capability the plug-in does not answer", DC_COPIES, 1, 999, S_OK, 999},
      {"landscape turned the normal way", DC_ORIENTATION, 1, 270, S_OK, 90},
      {"landscape reversed", DC_ORIENTATION, 0, 90, S_OK, 270},
      {"bins counted without a buffer", DC_BINS, 1, 2, S_OK, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dm.part.wLandscapeDirection = row.landscapeDirection;
    DWORD result = 0;
    EXPECT_EQ(OemDeviceCapabilities(nullptr, office, const_cast<PWSTR>(kOffice), row.capability, nullptr, &dm.pub,
                                    &dm.part, row.coreResult, &result),
              row.hr);
    EXPECT_EQ(result, row.result);
  }
}

TEST_F(DevmodeTest, WithoutAModelTheCoresAnswerStands) {
  FullDevmode dm{};
  DWORD result = 0;
  EXPECT_EQ(OemDeviceCapabilities(nullptr, nullptr, nullptr, DC_DUPLEX, nullptr, &dm.pub, &dm.part, 1, &result), S_OK);
  EXPECT_EQ(result, 1u);
}

TEST_F(DevmodeTest, BinNamesAreWrittenWhenABufferIsGiven) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  DWORD count = 0;
  ASSERT_EQ(OemDeviceCapabilities(nullptr, office, nullptr, DC_BINNAMES, nullptr, &dm.pub, &dm.part, 2, &count), S_OK);
  std::vector<WCHAR> names(count * kBinNameLength, u'#');
  DWORD written = 0;
  EXPECT_EQ(OemDeviceCapabilities(nullptr, office, nullptr, DC_BINNAMES, names.data(), &dm.pub, &dm.part, 2, &written),
            S_DEVCAP_OUTPUT_FULL_REPLACEMENT);
  EXPECT_EQ(written, count);
  for (DWORD i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i * kBinNameLength + kBinNameLength - 1], 0) << "each name ends inside its 24 characters";
  }
}

}  // namespace
}  // namespace devmode_test
