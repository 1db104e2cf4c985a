// Booklet sides drawn by MuPDF: every source page lands exactly once, on
// the side and in the half or quarter that saddle-stitch folding asks for,
// turned so that the folded stack reads in page order.
#include "imposition_support.h"

#include <finishing_filter.h>
#include <rotation_filter.h>

namespace {

using namespace imposetest;

class BookletTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

struct BookletCase {
  const char* name;
  int pages;
  int signature;
  bool twoPagesBooklet;
  bool rightToLeft;
  bool firstPortrait;
  std::vector<std::string> sides;       // part names, in order
  std::vector<std::vector<int>> slots;  // portrait sides: page per slot (0 blank), halves top/bottom or TL TR BL BR
};

// The spot of each slot of a portrait side of 768 x 960 with margins of
// 16: the centre of each half, or of each quarter.
std::vector<std::pair<int, int>> SlotSpots(bool four) {
  if (four) return {{200, 248}, {568, 248}, {200, 712}, {568, 712}};
  return {{384, 248}, {384, 712}};
}

TEST_F(BookletTest, EveryPageLandsOnceInFoldingOrder) {
  const BookletCase cases[] = {
      {"8 pages, no signature: pairs 1-8, 2-7, 3-6, 4-5, the odd page below",
       8,
       0,
       false,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage", "booklet1_3.fpage", "booklet1_4.fpage"},
       {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
      {"5 pages, no signature: rounded up to 8, three blank slots",
       5,
       0,
       false,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage", "booklet1_3.fpage", "booklet1_4.fpage"},
       {{0, 1}, {2, 0}, {0, 3}, {4, 5}}},
      {"10 pages with signature 4: three sets, the last of two pages",
       10,
       4,
       false,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage", "booklet2_1.fpage", "booklet2_2.fpage", "booklet3_1.fpage",
        "booklet3_2.fpage"},
       {{4, 1}, {2, 3}, {8, 5}, {6, 7}, {0, 9}, {10, 0}}},
      {"11 pages with signature 8: a whole set, then three pages on a set of the signature's size",
       11,
       8,
       false,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage", "booklet1_3.fpage", "booklet1_4.fpage", "booklet2_1.fpage",
        "booklet2_2.fpage", "booklet2_3.fpage", "booklet2_4.fpage"},
       {{8, 1}, {2, 7}, {6, 3}, {4, 5}, {0, 9}, {10, 0}, {0, 11}, {0, 0}}},
      {"1 page: still two sides", 1, 0, false, false, true, {"booklet1_1.fpage", "booklet1_2.fpage"}, {{0, 1}, {0, 0}}},
      {"right to left: the same halves, pages turned the other way",
       4,
       0,
       false,
       true,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage"},
       {{4, 1}, {2, 3}}},
      {"two pages per booklet page, signature 4 doubled to 8: two sides of four",
       8,
       4,
       true,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage"},
       {{7, 8, 1, 2}, {3, 4, 5, 6}}},
      {"two pages per booklet page, 5 pages without a signature: 8 cells, three blank",
       5,
       0,
       true,
       false,
       true,
       {"booklet1_1.fpage", "booklet1_2.fpage"},
       {{0, 0, 1, 2}, {3, 4, 5, 0}}},
      {"landscape first page, 6 pages with signature 4",
       6,
       4,
       false,
       false,
       false,
       {"booklet1_1.fpage", "booklet1_2.fpage", "booklet2_1.fpage", "booklet2_2.fpage"},
       {}},
  };
  for (const BookletCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    PagesPackage(ColouredPages(c.pages, c.firstPortrait), in);
    Records records;
    records.job.layoutType = JobLayoutBooklet;
    records.job.firstPagePortrait = c.firstPortrait;
    records.job.layout.booklet.signaturePages = c.signature;
    records.job.layout.booklet.twoPagesBooklet = c.twoPagesBooklet;
    records.job.layout.booklet.rightToLeft = c.rightToLeft;
    for (int p = 0; p < c.pages; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, c.firstPortrait)), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    std::vector<std::string> names;
    for (const std::string& uri : result.Pages()) names.push_back(fs::path(uri).filename().string());
    EXPECT_EQ(names, c.sides);
    EXPECT_EQ(records.job.layout.booklet.signaturePages, c.twoPagesBooklet ? 2 * c.signature : c.signature);
    std::vector<PageProperty> after = RecordsOf(records.pages);
    EXPECT_EQ(after.size(), static_cast<size_t>(c.pages) + 1) << "one record more, for a last side of its own";
    EXPECT_GE(after.size(), c.sides.size()) << "every side finds a record";

    std::vector<Image> sides = Render(out);
    ASSERT_EQ(sides.size(), c.sides.size());
    // Every source page is on exactly one side.
    std::map<int, int> seen;
    for (const Image& side : sides)
      for (int page : PagesShown(side, c.pages)) ++seen[page];
    for (int p = 1; p <= c.pages; ++p) EXPECT_EQ(seen[p], 1) << "page " << p;
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.pages));
    if (c.slots.empty()) {
      for (const Image& side : sides) EXPECT_GT(side.width, side.height) << "a landscape booklet has landscape sides";
      continue;
    }
    ASSERT_EQ(c.slots.size(), sides.size());
    for (size_t s = 0; s < sides.size(); ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      ASSERT_EQ(sides[s].width, 768);
      ASSERT_EQ(sides[s].height, 960);
      std::vector<std::pair<int, int>> spots = SlotSpots(c.twoPagesBooklet);
      ASSERT_EQ(spots.size(), c.slots[s].size());
      for (size_t k = 0; k < spots.size(); ++k)
        EXPECT_EQ(PageAt(sides[s], spots[k].first, spots[k].second, c.pages), c.slots[s][k]) << "slot " << k;
    }
  }
}

// A long job through the finishing and the rotation filter: every side
// still finds its record, and every record before the last side's is freed
// once its side has gone on. A booklet has a record for each page and reads
// one for each side, so the records after the last side's, read by no
// filter, stay until the job ends.
TEST_F(BookletTest, ALongBookletKeepsOnlyTheRecordsOfSidesNotYetPassedOn) {
  fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
  constexpr int kPages = 100;
  PagesPackage(ColouredPages(kPages), in);
  Records records;
  records.job.layoutType = JobLayoutBooklet;
  records.job.firstPagePortrait = 1;
  records.job.layout.booklet.signaturePages = 8;
  for (int p = 0; p < kPages; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter, new RotationFilter}, records.bag.Get(), out);
  ASSERT_EQ(result.results, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_EQ(result.Pages().size(), 52u) << "13 signatures of four sides";
  EXPECT_EQ(records.pages.GetCount(), static_cast<size_t>(kPages) + 1);
  EXPECT_EQ(records.pages.HeldCount(), records.pages.GetCount() - 52 + 1);
  EXPECT_EQ(Render(out).size(), 52u);
}

// Where the black square of a page's top-left corner lands shows the turn:
// a quarter to the right puts it at the top right of the page's half, a
// quarter to the left at the bottom left; four to a side, the pages stay
// upright.
TEST_F(BookletTest, PagesAreTurnedTowardsTheFold) {
  const struct {
    const char* name;
    bool rightToLeft, four;
    int x, y;        // inside the black square of the first side's upper page (4), or of page 1 four to a side
    int notX, notY;  // where the square would be with the other turn
  } cases[] = {
      {"left to right: a quarter to the right", false, false, 650, 50, 120, 450},
      {"right to left: a quarter to the left", true, false, 120, 450, 650, 50},
      {"four to a side: upright (page 1 in the bottom-left quarter)", false, true, 40, 505, 340, 505},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    PagesPackage(ColouredPages(4), in);
    Records records;
    records.job.layoutType = JobLayoutBooklet;
    records.job.firstPagePortrait = 1;
    records.job.layout.booklet.twoPagesBooklet = c.four;
    records.job.layout.booklet.rightToLeft = c.rightToLeft;
    for (int p = 0; p < 4; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    std::vector<Image> sides = Render(out);
    ASSERT_FALSE(sides.empty());
    EXPECT_EQ(PageAt(sides[0], c.x, c.y, 4), -1);
    EXPECT_GT(PageAt(sides[0], c.notX, c.notY, 4), 0);
  }
}

// The booklet gutter keeps each page that far from the fold in the middle
// of the side, while the pages still reach the side's outer printable
// edges.
TEST_F(BookletTest, TheGutterKeepsPagesClearOfTheFold) {
  for (int gutter : {0, 50, 100}) {
    SCOPED_TRACE("gutter " + std::to_string(gutter) + " x 0.1 mm");
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    PagesPackage(ColouredPages(4), in);
    Records records;
    records.job.layoutType = JobLayoutBooklet;
    records.job.firstPagePortrait = 1;
    records.job.layout.booklet.bookletGutter = gutter;
    for (int p = 0; p < 4; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    std::vector<Image> sides = Render(out);
    ASSERT_EQ(sides.size(), 2u);
    const Image& side = sides[0];  // page 4 above the fold, page 1 below
    int lastAbove = -1, firstBelow = -1;
    for (int y = 0; y < side.height; ++y) {
      int page = PageAt(side, 384, y, 4);
      if (page == 4) lastAbove = y;
      if (page == 1 && firstBelow < 0) firstBelow = y;
    }
    ASSERT_GE(lastAbove, 0);
    ASSERT_GE(firstBelow, 0);
    double g = gutter * 96.0 / 254.0, fold = 480;
    EXPECT_NEAR(fold - (lastAbove + 1), g, 1.5);
    EXPECT_NEAR(firstBelow - fold, g, 1.5);
    EXPECT_EQ(PageAt(side, 384, 18, 4), 4) << "the upper page reaches the top of the printable area";
    EXPECT_EQ(PageAt(side, 384, 941, 4), 1) << "the lower page reaches its bottom";
  }
}

}  // namespace
