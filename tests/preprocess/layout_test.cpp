// Page layout: the fit, turn, gutter and scaling Canvas elements, checked
// where it matters by where MuPDF draws the page's content on the paper.
#include "preprocess_support.h"

#include <binding_edge.h>

namespace {

namespace fs = std::filesystem;

// A4 in 1/96 inch as the records give it (4960 x 7014 at 600 dpi), filled
// red, with a blue square at its top left corner.
const double kA4W = 4960 * 96.0 / 600, kA4H = 7014 * 96.0 / 600;
const double kMargin = 100 * 96.0 / 600;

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

// The box of content drawn at scale s from (ox, oy), w x h before scaling,
// in whole pixels as MuPDF fills them (within two pixels).
void ExpectBox(const pptest::Box& box, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(box.x0, x0, 2);
  EXPECT_NEAR(box.y0, y0, 2);
  EXPECT_NEAR(box.x1, x1, 2);
  EXPECT_NEAR(box.y1, y1, 2);
}

class LayoutTest : public brnt::testing::MachineTest {};

TEST_F(LayoutTest, FitToASmallerPaperScalesFromTheMarginLine) {
  JobProperty job{};
  PageProperty record = A4Record();
  record.fitToPage = 1;
  record.targetWidth = 3496;  // A5
  record.targetHeight = 4960;
  double TW = 3496 * 96.0 / 600, TH = 4960 * 96.0 / 600;
  double s = std::min((TW - 2 * kMargin) / (kA4W - 2 * kMargin), (TH - 2 * kMargin) / (kA4H - 2 * kMargin));
  s = std::trunc(s * 1e6) / 1e6;
  std::string markup;
  Drawn d = Draw(job, record, &markup);
  EXPECT_NEAR(d.picture.width, TW, 1);
  double o = (1 - s) * kMargin;
  ExpectBox(d.red, o, o, o + s * kA4W, o + s * kA4H);
  ExpectBox(d.blue, o, o, o + s * 60, o + s * 60);
}

TEST_F(LayoutTest, LandscapeTargetTurnsThePageAQuarter) {
  struct Row {
    const char* name;
    INT32 targetWidth, targetHeight;
  } rows[] = {
      {"onto A4 landscape, scale exactly 1", 7014, 4960},
      {"onto A5 landscape", 4960, 3496},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JobProperty job{};
    PageProperty record = A4Record();
    record.fitToPage = 1;
    record.targetWidth = row.targetWidth;
    record.targetHeight = row.targetHeight;
    Drawn d = Draw(job, record);
    double TW = row.targetWidth * 96.0 / 600, TH = row.targetHeight * 96.0 / 600;
    double s = std::min((TW - 2 * kMargin) / (kA4H - 2 * kMargin), (TH - 2 * kMargin) / (kA4W - 2 * kMargin));
    s = std::trunc(s * 1e6) / 1e6;
    double o = s == 1 ? 0 : (1 - s) * kMargin;
    ASSERT_NEAR(d.picture.width, TW, 1);
    // Turned a quarter to the left: the page's left edge lies along the
    // bottom of the paper, its top left corner at the bottom left.
    ExpectBox(d.red, o, o, o + s * kA4H, o + s * kA4W);
    ExpectBox(d.blue, o, o + s * (kA4W - 60), o + s * 60, o + s * kA4W);
  }
}

TEST_F(LayoutTest, BindingGutterShiftsTheContentOffTheBoundEdge) {
  struct Row {
    const char* name;
    int edge, twoSided, pageNumber;
    bool gutterLeft;  // else the gutter is taken at the right
  } rows[] = {
      {"left, one-sided", 1, 0, 1, true},
      {"left, back of a two-sided sheet", 1, 1, 2, false},
      {"right, one-sided", 3, 0, 1, false},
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
    double TW = 3496 * 96.0 / 600, TH = 4960 * 96.0 / 600, g = 20 * 96.0 / 25.4;
    double s = std::min((TW - 2 * kMargin - g) / (kA4W - 2 * kMargin), (TH - 2 * kMargin) / (kA4H - 2 * kMargin));
    s = std::trunc(s * 1e6) / 1e6;
    Drawn d = Draw(job, record);
    double ox = (1 - s) * kMargin + (row.gutterLeft ? g : 0);
    double oy = (TH - kA4H * s) / 2;
    ExpectBox(d.red, ox, oy, ox + s * kA4W, oy + s * kA4H);
    // The gutter side stays empty: nothing within g of that paper edge.
    if (row.gutterLeft)
      EXPECT_GE(d.red.x0, g - 1);
    else
      EXPECT_LE(d.red.x1, TW - g + 1);
  }
}

TEST_F(LayoutTest, ScalingCentresAcrossAndKeepsTheTopMargin) {
  for (int percent : {50, 150}) {
    SCOPED_TRACE(percent);
    JobProperty job{};
    PageProperty record = A4Record();
    record.scalingPercent = percent;
    Drawn d = Draw(job, record);
    double s = percent / 100.0;
    double ox = (1 - s) * kA4W / 2, oy = (1 - s) * kMargin;
    ExpectBox(d.red, std::max(0.0, ox), std::max(0.0, oy), std::min(kA4W, ox + s * kA4W),
              std::min(kA4H, oy + s * kA4H));
    if (percent == 50) ExpectBox(d.blue, ox, oy, ox + s * 60, oy + s * 60);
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
    ExpectBox(d.red, 0, 0, kA4W, kA4H);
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
