// However the rotation filter's job ends (done, stopped, failed, or with
// records missing), the preprocess filter is told the records are free and
// no key is left in the bag; and each deliverable exports only its entry
// points.
#include "filter_chain.h"

#include <rotation_filter.h>

namespace {

using namespace chaintest;

const std::string kPage = FixedPage(768, 960, Box(0, 0, 96, 96, "#FF0000"));
// A page whose closing tag is not its last bytes cannot be rewritten.
const std::string kBrokenPage = FixedPage(768, 960, Box(0, 0, 96, 96, "#FF0000")) + "\n";

class RotationEndTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

TEST_F(RotationEndTest, SignalsAndRemovesBothKeysOnEveryPath) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    bool jobKey, pageKey;
    bool stopFirst;
    int turnedRecord;  // record index with rotation code 1, or -1
    bool succeeds;
    size_t pagesOut;
    bool signalled;
  };
  const Case cases[] = {
      {"a whole job", {kPage, kPage, kPage}, true, true, false, 1, true, 3, true},
      {"stopped before the first part", {kPage, kPage}, true, true, true, -1, true, 0, true},
      {"a sheet that cannot be rewritten fails the job",
       {kPage, kBrokenPage, kPage},
       true,
       true,
       false,
       1,
       false,
       1,
       true},
      {"only the job record was published", {kPage, kPage}, true, false, false, 0, true, 2, true},
      {"nothing was published", {kPage}, false, false, false, 0, true, 1, false},
      {"more sheets than records", {kPage, kPage, kPage}, true, true, false, -1, true, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records records;
    size_t count = std::string(c.name) == "more sheets than records" ? 1 : c.pages.size();
    for (size_t i = 0; i < count; ++i) {
      PageProperty r = PageRecord(4800, 6000, true);
      if (static_cast<int>(i) == c.turnedRecord) r.rotationCode = 1;
      ASSERT_EQ(records.pages.Append(r), S_OK);
    }
    records.Publish(c.jobKey, c.pageKey);
    fs::path in = dir_.path / "in.xps";
    PagesPackage(c.pages, in);
    auto* filter = new RotationFilter;
    ChainResult result = RunChain(in, {filter}, records.bag.Get(), {}, [&] {
      if (c.stopFirst) filter->ShutdownOperation();
    });
    EXPECT_EQ(SUCCEEDED(result.results[0]), c.succeeds) << std::hex << result.results[0];
    EXPECT_EQ(result.shutdowns.size(), c.succeeds ? 0u : 1u);
    EXPECT_EQ(result.finished, 1);
    // A failed job is stopped as it fails, so the sheets sent before the
    // failure may or may not reach the end of the pipeline.
    if (c.succeeds) {
      EXPECT_EQ(result.Pages().size(), c.pagesOut);
    } else {
      EXPECT_LE(result.Pages().size(), c.pagesOut);
    }
    EXPECT_EQ(records.Signalled(), c.signalled);
    EXPECT_FALSE(records.HasKey(JobPropertyKeyPrefix));
    EXPECT_FALSE(records.HasKey(PagePropertyKeyPrefix));
    EXPECT_EQ(records.pages.GetCount(), count) << "the list is the preprocess filter's and stays as it was";
  }
}

// Each sheet's record is the next one after the last sheet's: the filter
// keeps its place in the list, where looking each up by its index would
// step over n²/2 records for n sheets.
TEST_F(RotationEndTest, EachSheetsRecordIsFoundInOneStep) {
  const size_t kSheets = 2000;
  Records records;
  for (size_t i = 0; i < kSheets; ++i) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
  records.Publish();
  fs::path in = dir_.path / "in.xps";
  PagesPackage(std::vector<std::string>(kSheets, kPage), in);
  size_t before = records.pages.IndexSteps();
  ChainResult result = RunChain(in, {new RotationFilter}, records.bag.Get());
  ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(result.Pages().size(), kSheets);
  EXPECT_TRUE(records.Signalled());
  EXPECT_LE(records.pages.IndexSteps() - before, 2 * kSheets);
}

TEST(FilterExportsTest, EachDeliverableExportsOnlyItsEntryPoints) {
  for (const char* module : {"BRNTFilterFinishing.so", "BRNTFilterRotation.so"}) {
    SCOPED_TRACE(module);
    fs::path so = brnt::testing::BinDir() / module;
    ASSERT_TRUE(fs::exists(so));
    xpstest::TempDir tmp;
    fs::path list = tmp.path / "symbols";
    ASSERT_EQ(Shell("nm -D --defined-only " + Quote(so) + " | awk '{print $3}' | sort > " + Quote(list)), 0);
    EXPECT_EQ(brnt::testing::ReadHostFile(list), "DllCanUnloadNow\nDllGetClassObject\nDllMain\n");
  }
}

}  // namespace
