// The rotation filter must know how the finishing filter composed each
// sheet: an N-up sheet or a poster tile that it takes for the other
// orientation is turned a quarter too far and printed across the paper.
// Every sheet here is composed for a portrait paper fed upright, so every
// sheet that leaves the rotation filter has the paper's portrait shape.
#include "imposition_support.h"

#include <finishing_filter.h>
#include <rotation_filter.h>

#include <regex>

namespace {

using namespace imposetest;

class SheetShapeTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

// The Width and Height of the sheet's FixedPage start tag.
std::pair<double, double> SizeOf(const std::string& page) {
  std::smatch w, h;
  std::string tag = page.substr(0, page.find('>'));
  if (!std::regex_search(tag, w, std::regex("Width=\"([0-9.]+)\"")) ||
      !std::regex_search(tag, h, std::regex("Height=\"([0-9.]+)\"")))
    return {0, 0};
  return {std::stod(w[1]), std::stod(h[1])};
}

struct Row {
  std::string name;
  INT32 layout;
  INT32 pagesPerSheet;
  bool portraitPages;
  INT32 posterType, sheetOrientation, tilesX, tilesY;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (INT32 n : {2, 3, 4, 5, 6, 8, 9, 16}) {
    for (bool portrait : {true, false}) {
      rows.push_back({std::to_string(n) + " up of " + (portrait ? "portrait" : "landscape") + " pages", JobLayoutNUp, n,
                      portrait, 0, 0, 0, 0});
    }
  }
  const struct {
    const char* name;
    INT32 type, orientation, x, y;
  } posters[] = {
      {"poster of 2 tiles", 0, 0, 0, 0},
      {"poster of 4 tiles", 1, 0, 0, 0},
      {"poster of 9 tiles", 2, 0, 0, 0},
      {"custom poster 1 x 2, automatic", 3, 0, 1, 2},
      {"custom poster 2 x 1, portrait tiles", 3, 1, 2, 1},
      {"custom poster 1 x 2, landscape tiles", 3, 2, 1, 2},
      {"poster of an unknown type: a custom one of 1 x 2 landscape tiles", 7, 2, 1, 2},
  };
  for (const auto& p : posters) {
    for (bool portrait : {true, false}) {
      rows.push_back({std::string(p.name) + (portrait ? ", portrait page" : ", landscape page"), JobLayoutPoster, 0,
                      portrait, p.type, p.orientation, p.x, p.y});
    }
  }
  return rows;
}

TEST_F(SheetShapeTest, ComposedSheetsLeaveTheRotationFilterInThePapersShape) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    int pages = row.layout == JobLayoutNUp ? row.pagesPerSheet + 1 : 1;
    fs::path in = dir_.path / "in.xps";
    PagesPackage(ColouredPages(pages, row.portraitPages), in);
    Records records;
    records.job.layoutType = row.layout;
    records.job.firstPagePortrait = row.portraitPages;
    records.job.layout.nup.pagesPerSheet = row.pagesPerSheet;
    for (int p = 0; p < pages; ++p) {
      PageProperty r = PageRecord(4800, 6000, row.portraitPages);
      r.posterType = row.posterType;
      r.posterSheetOrientation = row.sheetOrientation;
      r.posterTilesX = row.tilesX;
      r.posterTilesY = row.tilesY;
      ASSERT_EQ(records.pages.Append(r), S_OK);
    }
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter, new RotationFilter}, records.bag.Get());
    ASSERT_EQ(result.results, (std::vector<HRESULT>{S_OK, S_OK}));
    int sheets = 0;
    for (const Sent& part : result.parts) {
      if (part.kind != "page") continue;
      ++sheets;
      auto [width, height] = SizeOf(part.content);
      ASSERT_GT(width, 0) << part.uri;
      EXPECT_LT(width, height) << part.uri << " is " << width << " x " << height;
    }
    EXPECT_GE(sheets, 2);
  }
}

}  // namespace
