// Page layout: the fit, turn, gutter and scaling Canvas elements, checked
// where it matters by where MuPDF draws the page's content on the paper.
#include "preprocess_support.h"

#include <binding_edge.h>

#include <optional>

namespace {

namespace fs = std::filesystem;

// A4 in 1/96 inch as the records give it (4960 x 7014 at 600 dpi), filled
// red, with a blue square at its top left corner.
const double kA4W = 4960 * 96.0 / 600, kA4H = 7014 * 96.0 / 600;

std::string A4Page() {
  char head[256];
  std::snprintf(head, sizeof head,
                "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"%.2f\" Height=\"%.2f\">", kA4W,
                kA4H);
  char red[200];
  std::snprintf(red, sizeof red, "<Path Data=\"M 0,0 L %.2f,0 %.2f,%.2f 0,%.2f Z\" Fill=\"#FFFF0000\"/>", kA4W, kA4W,
                kA4H, kA4H);
  return std::string(head) + red + "<Path Data=\"M 0,0 L 60,0 60,60 0,60 Z\" Fill=\"#FF0000FF\"/></FixedPage>";
}

PageProperty A4Record() {
  PageProperty r = xpspages::PageRecord(4960, 7014);
  r.pageNumber = 1;
  return r;
}

struct Drawn {
  pptest::Image picture;
  pptest::Box red, blue;
};

// Rewrites the A4 page with the records and draws the result.
Drawn Draw(const JobProperty& job, const PageProperty& record, std::string* markup = nullptr) {
  Drawn d;
  xpstest::TempDir dir;
  fs::path in = dir.path / "in.xps", out = dir.path / "out.xps";
  pptest::Items items = pptest::PackageItems({{"Documents/1/Pages/1.fpage", A4Page()}});
  xpstest::BuildPackage(items, in);
  pptest::Rewritten r = pptest::RewriteFirstPage(in, job, record);
  EXPECT_EQ(r.hr, S_OK);
  if (markup) *markup = r.page;
  bool fit = record.fitToPage && record.targetWidth > 0 && record.targetHeight > 0;
  double w = (fit ? record.targetWidth : record.mediaWidth) * 96.0 / 600;
  double h = (fit ? record.targetHeight : record.mediaHeight) * 96.0 / 600;
  if (!record.portrait) std::swap(w, h);
  std::vector<std::string> problems = pptest::PageProblems(r.page, w, h);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << r.page;
  items["Documents/1/Pages/1.fpage"] = r.page;
  xpstest::BuildPackage(items, out);
  std::vector<pptest::Image> pictures = pptest::Render(out);
  EXPECT_EQ(pictures.size(), 1u);
  if (pictures.empty()) return d;
  d.picture = pictures[0];
  d.red = pptest::RedBox(d.picture);
  // The blue square, found as the red box is.
  pptest::Image blue = d.picture;
  for (size_t i = 0; i + 2 < blue.rgb.size(); i += 3) {
    std::swap(blue.rgb[i], blue.rgb[i + 2]);
  }
  d.blue = pptest::RedBox(blue);
  return d;
}

// Where content should be drawn, in 1/96 inch.
struct Rect {
  double x0, y0, x1, y1;
};

// The box of content drawn, in whole pixels as MuPDF fills them (within two
// pixels).
void ExpectBox(const pptest::Box& box, Rect want) {
  EXPECT_NEAR(box.x0, want.x0, 2);
  EXPECT_NEAR(box.y0, want.y0, 2);
  EXPECT_NEAR(box.x1, want.x1, 2);
  EXPECT_NEAR(box.y1, want.y1, 2);
}

class LayoutTest : public brnt::testing::MachineTest {};

// A4 is 793.6 x 1122.24 with margins of 16, A5 559.36 x 793.6. The
// printable 761.6 x 1090.24 goes into 527.36 x 761.6: across 527.36 / 761.6
// = 0.692436.., down 761.6 / 1090.24 = 0.698561..; the smaller, cut to six
// decimals, is 0.692436. The page moves in by (1 - 0.692436) x 16 = 4.92
// and ends at 4.92 + 0.692436 x 793.6 = 554.44 across and 4.92 + 0.692436
// x 1122.24 = 782.00 down; the blue square ends at 4.92 + 0.692436 x 60 =
// 46.47.
TEST_F(LayoutTest, FitToASmallerPaperScalesFromTheMarginLine) {
  JobProperty job{};
  PageProperty record = A4Record();
  record.fitToPage = 1;
  record.targetWidth = 3496;  // A5
  record.targetHeight = 4960;
  std::string markup;
  Drawn d = Draw(job, record, &markup);
  EXPECT_NEAR(d.picture.width, 559.36, 1);
  ExpectBox(d.red, {4.92, 4.92, 554.44, 782.00});
  ExpectBox(d.blue, {4.92, 4.92, 46.47, 46.47});
}

// Turned, the printable 1090.24 x 761.6 of the page goes into the target's
// printable area. A4 landscape: 1090.24 / 1090.24 and 761.6 / 761.6, scale
// 1, nothing moves. A5 landscape (761.6 x 527.36 printable): across 761.6 /
// 1090.24 = 0.698561.., down 527.36 / 761.6 = 0.692436..; scale 0.692436
// from the margin line at 4.92, as on A5 portrait. Turned a quarter to the
// left, the page's left edge lies along the bottom of the paper and its
// top-left corner at the bottom left: the blue square spans 4.92 + 0.692436
// x (793.6 - 60) = 512.89 to 554.44 down.
TEST_F(LayoutTest, LandscapeTargetTurnsThePageAQuarter) {
  struct Row {
    const char* name;
    INT32 targetWidth, targetHeight;
    double paperWidth;
    Rect red, blue;
  } rows[] = {
      {"onto A4 landscape, scale exactly 1", 7014, 4960, 1122.24, {0, 0, 1122.24, 793.6}, {0, 733.6, 60, 793.6}},
      {"onto A5 landscape", 4960, 3496, 793.6, {4.92, 4.92, 782.00, 554.44}, {4.92, 512.89, 46.47, 554.44}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JobProperty job{};
    PageProperty record = A4Record();
    record.fitToPage = 1;
    record.targetWidth = row.targetWidth;
    record.targetHeight = row.targetHeight;
    Drawn d = Draw(job, record);
    ASSERT_NEAR(d.picture.width, row.paperWidth, 1);
    ExpectBox(d.red, row.red);
    ExpectBox(d.blue, row.blue);
  }
}

// A4 onto A5 with a gutter of 20 mm = 75.59: the printable width 527.36
// less the gutter is 451.77, and 451.77 / 761.6 = 0.593184.. across is
// below 0.698561.. down, so the scale is 0.593184. Along the bound edge the
// page is centred: (793.6 - 0.593184 x 1122.24) / 2 = 63.95 down to 63.95 +
// 665.70 = 729.65. Across, it starts (1 - 0.593184) x 16 = 6.51 from the
// left, plus the gutter when the left edge is bound: 82.10, ending 0.593184
// x 793.6 = 470.75 further, at 552.85 or 477.26.
TEST_F(LayoutTest, BindingGutterShiftsTheContentOffTheBoundEdge) {
  struct Row {
    const char* name;
    int edge, twoSided, pageNumber;
    bool gutterLeft;  // else the gutter is taken at the right
    double x0, x1;
  } rows[] = {
      {"left, one-sided", 1, 0, 1, true, 82.10, 552.85},
      {"left, back of a two-sided sheet", 1, 1, 2, false, 6.51, 477.26},
      {"right, one-sided", 3, 0, 1, false, 6.51, 477.26},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JobProperty job{};
    job.bindingEdge = row.edge;
    job.bindingGutterMm = 20;
    job.twoSided = row.twoSided;
    PageProperty record = A4Record();
    record.pageNumber = row.pageNumber;
    record.fitToPage = 1;
    record.targetWidth = 3496;
    record.targetHeight = 4960;
    Drawn d = Draw(job, record);
    ExpectBox(d.red, {row.x0, 63.95, row.x1, 729.65});
    // The gutter side stays empty: nothing within 75.59 of that paper edge.
    if (row.gutterLeft)
      EXPECT_GE(d.red.x0, 75.59 - 1);
    else
      EXPECT_LE(d.red.x1, 559.36 - 75.59 + 1);
  }
}

// Scaled by s, the A4 page (793.6 x 1122.24, margin 16) is centred across,
// (1 - s) x 793.6 / 2 from the left, and keeps its top margin line, (1 - s)
// x 16 from the top. 50%: from 198.4, 8 to 198.4 + 396.8 = 595.2, 8 + 561.12
// = 569.12, the blue square to 228.4, 38. 80%: from 79.36, 3.2 to 714.24,
// 900.99, the square to 127.36, 51.2. 150% starts at -198.4, -8 and covers
// the paper, the square off it.
TEST_F(LayoutTest, ScalingCentresAcrossAndKeepsTheTopMargin) {
  struct Row {
    int percent;
    Rect red;
    std::optional<Rect> blue;
  } rows[] = {
      {50, {198.4, 8, 595.2, 569.12}, Rect{198.4, 8, 228.4, 38}},
      {80, {79.36, 3.2, 714.24, 900.99}, Rect{79.36, 3.2, 127.36, 51.2}},
      {150, {0, 0, 793.6, 1122.24}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.percent);
    JobProperty job{};
    PageProperty record = A4Record();
    record.scalingPercent = row.percent;
    Drawn d = Draw(job, record);
    ExpectBox(d.red, row.red);
    if (row.blue) ExpectBox(d.blue, *row.blue);
  }
}

TEST_F(LayoutTest, FitWithoutAReadableTargetLeavesThePageAsItCame) {
  for (INT32 target : {0, -5}) {
    SCOPED_TRACE(target);
    JobProperty job{};
    PageProperty record = A4Record();
    record.fitToPage = 1;
    record.targetWidth = target;
    record.targetHeight = target;
    std::string markup;
    Drawn d = Draw(job, record, &markup);
    EXPECT_EQ(markup.find("RenderTransform"), std::string::npos) << markup;
    ExpectBox(d.red, {0, 0, kA4W, kA4H});
  }
}

TEST(LayoutMarkup, CanvasElementsOpenedForEachSetting) {
  struct Row {
    const char* name;
    INT32 fit, layoutType, scaling, targetWidth, targetHeight;
    int counted;            // Canvas elements the filter closes
    const char* transform;  // the first Canvas's start, or "" for the clip alone
  } rows[] = {
      {"nothing asked", 0, 0, 100, 4960, 7014, 0, "<Canvas Clip="},
      {"fit to A5", 1, 0, 100, 3496, 4960, 1, "<Canvas RenderTransform=\"0.692436,0,0,0.692436,4.921024,4.921024\">"},
      {"fit to the same paper", 1, 0, 100, 4960, 7014, 0, "<Canvas Clip="},
      {"fit, N-up job", 1, 2, 100, 3496, 4960, 0, "<Canvas Clip="},
      {"fit exactly, turned", 1, 0, 100, 7014, 4960, 1, "<Canvas RenderTransform=\"0,-1,1,0,0,"},
      {"scaling 80", 0, 0, 80, 4960, 7014, 1, "<Canvas RenderTransform=\"0.800000,0,0,0.800000,"},
      {"fit and scaling", 1, 0, 80, 3496, 4960, 2,
       "<Canvas RenderTransform=\"0.692436,0,0,0.692436,4.921024,4.921024\">"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JobProperty job{};
    job.layoutType = row.layoutType;
    PageProperty record = A4Record();
    record.fitToPage = row.fit;
    record.scalingPercent = row.scaling;
    record.targetWidth = row.targetWidth;
    record.targetHeight = row.targetHeight;
    BufferedStreamWriter writer(nullptr, true);
    ASSERT_EQ(writer.Allocate(4096), S_OK);
    CanvasStack counter;
    ASSERT_EQ(WriteLayoutCanvas(&counter, &writer, &job, &record, kA4H, kA4W), S_OK);
    std::string text = pptest::Utf8Of(writer.Data(), writer.Used());
    EXPECT_EQ(counter.Count(), row.counted) << text;
    EXPECT_EQ(text.rfind(row.transform, 0), 0u) << text;
    EXPECT_EQ(text.find("-0."), std::string::npos) << text;
    EXPECT_NE(text.find("<Canvas Clip=\"M0,0L793.600000,0L793.600000,1122.240000L0,1122.240000Z\">"), std::string::npos)
        << text;
  }
}

TEST(LayoutMarkup, BindingEdgeFollowsOrientationSideAndTurn) {
  struct Row {
    int portrait, twoSided, page, portraitReversed, landscapeReversed, edge, expected;
  } rows[] = {
      {1, 0, 1, 0, 0, 1, 1}, {1, 1, 2, 0, 0, 1, 3}, {1, 1, 3, 0, 0, 2, 2}, {0, 0, 1, 0, 0, 1, 2},
      {0, 0, 1, 0, 0, 4, 1}, {0, 1, 2, 0, 0, 1, 4}, {1, 0, 1, 1, 0, 1, 3}, {0, 0, 1, 1, 0, 1, 2},
      {0, 0, 1, 0, 1, 1, 4}, {1, 0, 1, 0, 0, 0, 0}, {1, 1, 2, 1, 1, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "portrait " << row.portrait << " two-sided " << row.twoSided << " page "
                                      << row.page << " edge " << row.edge);
    int edge = row.edge;
    AdjustBindingEdge(row.portrait, row.twoSided, row.page, row.portraitReversed, row.landscapeReversed, &edge);
    EXPECT_EQ(edge, row.expected);
  }
}

}  // namespace
