// Impositions that cannot be made end the job with the reason on the
// filter's error object, sending nothing half-made; the sheet a booklet
// adds at the end keeps the booklet's orientation.
#include "imposition_support.h"

#include <finishing_filter.h>

namespace {

using namespace imposetest;

class ImpositionRefusalTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

PageProperty Poster(int overlapTenthMm) {
  PageProperty r = PageRecord(4800, 6000, true);
  r.posterType = 1;
  r.posterOverlap = overlapTenthMm;
  return r;
}

TEST_F(ImpositionRefusalTest, AnImpositionThatCannotBeMadeEndsTheJobWithItsReason) {
  struct Row {
    const char* name;
    int layout;
    int gutter;  // booklet gutter, 0.1 mm
    std::vector<PageProperty> pages;
    HRESULT result;
    const char* reason;
  };
  const std::vector<PageProperty> four(4, PageRecord(4800, 6000, true));
  Row rows[] = {
      {"a booklet gutter that leaves no room for the pages", JobLayoutBooklet, 3000, four, E_FAIL,
       "booklet: page 1 cannot be placed on its side"},
      {"a poster overlap that is negative",
       JobLayoutPoster,
       0,
       {Poster(-50)},
       E_INVALIDARG,
       "poster: page 1: an overlap of -5.0 mm is negative"},
      {"a poster overlap wider than the tile",
       JobLayoutPoster,
       0,
       {Poster(3000)},
       E_INVALIDARG,
       "leaves nothing of the tile"},
      {"a poster overlap just wider than the tile",
       JobLayoutPoster,
       0,
       {Poster(1950)},
       E_INVALIDARG,
       "leaves nothing of the tile"},
      {"a poster overlap just narrower than the tile", JobLayoutPoster, 0, {Poster(1900)}, S_OK, ""},
      {"a poster overlap the tile can have", JobLayoutPoster, 0, {Poster(100)}, S_OK, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path in = dir_.path / "in.xps";
    PagesPackage(ColouredPages(static_cast<int>(row.pages.size())), in);
    Records records;
    records.job.layoutType = row.layout;
    records.job.firstPagePortrait = 1;
    records.job.layout.booklet.bookletGutter = row.gutter;
    for (const PageProperty& p : row.pages) ASSERT_EQ(records.pages.Append(p), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get());
    ASSERT_EQ(result.results, std::vector<HRESULT>{row.result});
    EXPECT_EQ(result.finished, 1);
    if (SUCCEEDED(row.result)) {
      EXPECT_FALSE(result.Pages().empty());
      continue;
    }
    EXPECT_TRUE(result.Pages().empty()) << "nothing half-made is sent";
    ASSERT_EQ(result.reasons.size(), 1u);
    EXPECT_NE(result.reasons[0].find(row.reason), std::string::npos) << result.reasons[0];
  }
}

// Five portrait pages and a landscape last page make four sides; the
// record added for the empty last side has the booklet's portrait
// orientation, as every other side's has, not the last page's.
TEST_F(ImpositionRefusalTest, TheRecordAddedForTheLastSideHasTheBookletsOrientation) {
  fs::path in = dir_.path / "in.xps";
  std::vector<std::string> pages = ColouredPages(4);
  pages.push_back(ColouredPage(5, 960, 768));
  PagesPackage(pages, in);
  Records records;
  records.job.layoutType = JobLayoutBooklet;
  records.job.firstPagePortrait = 1;
  for (int p = 0; p < 4; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
  ASSERT_EQ(records.pages.Append(PageRecord(6000, 4800, false)), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get());
  ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
  std::vector<PageProperty> after = RecordsOf(records.pages);
  ASSERT_EQ(after.size(), 6u);
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(after[i].portrait, 1);
  }
}

}  // namespace
