// The rotation filter on real pipeline parts, rendered by MuPDF: each
// sheet's content lands where its turn, offset and gutter put it.
#include "filter_chain.h"
#include "filter_fakes.h"

#include <page_rotator.h>
#include <rotation_filter.h>

namespace {

using namespace chaintest;

// A portrait page of 768 x 960 with a red square in its top-left corner
// and a green one in its top-right corner; the landscape page has the same
// squares on 960 x 768.
const std::string kPortraitPage = FixedPage(768, 960, Box(0, 0, 96, 96, "#FF0000") + Box(672, 0, 96, 96, "#00FF00"));
const std::string kLandscapePage = FixedPage(960, 768, Box(0, 0, 96, 96, "#FF0000") + Box(864, 0, 96, 96, "#00FF00"));
const std::string kFullPage = FixedPage(768, 960, Box(0, 0, 768, 960, "#0000FF"));

// 768 x 960 in 600 dpi.
PageProperty Portrait() { return PageRecord(4800, 6000, true); }
PageProperty Landscape() { return PageRecord(4800, 6000, false); }

struct Spot {
  int x, y;
  char colour;
};

struct SheetExpectation {
  int width, height;
  std::vector<Spot> spots;
  bool untouched = false;  // the page's mark-up is passed on as it came
};

struct Case {
  const char* name;
  std::vector<std::string> pages;
  std::vector<PageProperty> records;
  std::function<void(JobProperty&)> job;
  std::vector<SheetExpectation> sheets;
};

PageProperty With(PageProperty r, const std::function<void(PageProperty&)>& change) {
  change(r);
  return r;
}

class RotationRenderTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

TEST_F(RotationRenderTest, SheetsLandWhereTheirTurnOffsetAndGutterPutThem) {
  const SheetExpectation upright{768, 960, {{48, 48, 'r'}, {720, 48, 'g'}, {384, 480, 'w'}}, true};
  const SheetExpectation halfTurn{768, 960, {{720, 912, 'r'}, {48, 912, 'g'}, {48, 48, 'w'}}};
  const Case cases[] = {
      {"portrait sheet, paper not turned, one-sided: untouched", {kPortraitPage}, {Portrait()}, {}, {upright}},
      {"paper fed turned (rotation code 1): a quarter turn to the left",
       {kPortraitPage},
       {With(Portrait(), [](PageProperty& r) { r.rotationCode = 1; })},
       {},
       {{960, 768, {{48, 720, 'r'}, {48, 48, 'g'}, {480, 384, 'w'}}}}},
      {"landscape sheet, rotation code 0: a quarter turn to the left",
       {kLandscapePage},
       {Landscape()},
       {},
       {{768, 960, {{48, 912, 'r'}, {48, 48, 'g'}, {384, 480, 'w'}}}}},
      {"paper fed turned the other way (rotation code 3): a quarter turn to the right",
       {kPortraitPage},
       {With(Portrait(), [](PageProperty& r) { r.rotationCode = 3; })},
       {},
       {{960, 768, {{912, 48, 'r'}, {912, 720, 'g'}}}}},
      {"two-sided long edge: the back side gets a half turn",
       {kPortraitPage, kPortraitPage},
       {Portrait(), Portrait()},
       [](JobProperty& j) { j.twoSided = j.longEdgeDuplex = 1; },
       {upright, halfTurn}},
      {"two-sided short edge: no side is turned",
       {kPortraitPage, kPortraitPage},
       {Portrait(), Portrait()},
       [](JobProperty& j) { j.twoSided = 1; },
       {upright, upright}},
      {"settings changed on page 5: it is a front side again",
       {kPortraitPage, kPortraitPage, kPortraitPage, kPortraitPage, kPortraitPage},
       {Portrait(), Portrait(), Portrait(), Portrait(),
        With(Portrait(), [](PageProperty& r) { r.settingsChanged = 1; })},
       [](JobProperty& j) { j.twoSided = j.longEdgeDuplex = 1; },
       {upright, halfTurn, upright, halfTurn, upright}},
      {"portrait pages printed reversed: a half turn on every sheet",
       {kPortraitPage, kPortraitPage},
       {With(Portrait(), [](PageProperty& r) { r.portraitReversed = 1; }),
        With(Portrait(), [](PageProperty& r) { r.portraitReversed = 1; })},
       {},
       {halfTurn, halfTurn}},
      {"page offsets 25.4 mm right and 12.7 mm down",
       {kPortraitPage},
       {Portrait()},
       [](JobProperty& j) {
         j.pageLeftOffset = 254;
         j.pageTopOffset = 127;
       },
       {{768, 960, {{144, 96, 'r'}, {48, 24, 'w'}, {720, 96, 'w'}}}}},
      {"a page moved left by 25.4 mm",
       {kPortraitPage},
       {Portrait()},
       [](JobProperty& j) { j.pageLeftOffset = -254; },
       {{768, 960, {{48, 48, 'w'}, {624, 48, 'g'}, {740, 48, 'w'}}}}},
      {"binding at the left with a 10 mm gutter on an unfitted page",
       {kFullPage},
       {Portrait()},
       [](JobProperty& j) {
         j.bindingEdge = 1;
         j.bindingGutterMm = 10;
       },
       // s = (736 - 37.8) / 736; content from x 38.6 to 767.2, y 24.6 to 935.4.
       {{768,
         960,
         {{20, 480, 'w'}, {45, 480, 'b'}, {384, 12, 'w'}, {384, 40, 'b'}, {384, 948, 'w'}, {760, 480, 'b'}}}}},
      {"binding at the left on the back of a two-sided sheet: the gutter is at the right",
       {kFullPage, kFullPage},
       {Portrait(), Portrait()},
       [](JobProperty& j) {
         j.twoSided = 1;
         j.bindingEdge = 1;
         j.bindingGutterMm = 10;
       },
       {SheetExpectation{768, 960, {{20, 480, 'w'}, {45, 480, 'b'}}},
        SheetExpectation{768, 960, {{8, 480, 'b'}, {725, 480, 'b'}, {750, 480, 'w'}}}}},
      {"a fitted page of a normal job: the preprocess filter drew the gutter",
       {kFullPage},
       {With(Portrait(), [](PageProperty& r) { r.fitToPage = 1; })},
       [](JobProperty& j) {
         j.bindingEdge = 1;
         j.bindingGutterMm = 10;
       },
       {{768, 960, {{20, 480, 'b'}}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records records;
    if (c.job) c.job(records.job);
    for (const auto& r : c.records) ASSERT_EQ(records.pages.Append(r), S_OK);
    records.Publish();
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    PagesPackage(c.pages, in);
    ChainResult result = RunChain(in, {new RotationFilter}, records.bag.Get(), out);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(result.finished, 1);
    EXPECT_TRUE(records.Signalled());
    EXPECT_FALSE(records.HasKey(JobPropertyKeyPrefix));
    EXPECT_FALSE(records.HasKey(PagePropertyKeyPrefix));
    std::vector<Sent> pages;
    for (const auto& p : result.parts)
      if (p.kind == "page") pages.push_back(p);
    ASSERT_EQ(pages.size(), c.sheets.size());
    std::vector<Image> images = Render(out);
    ASSERT_EQ(images.size(), c.sheets.size());
    for (size_t i = 0; i < c.sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      const SheetExpectation& e = c.sheets[i];
      if (e.untouched) {
        EXPECT_EQ(pages[i].content, c.pages[i]);
      }
      EXPECT_EQ(pages[i].content.substr(pages[i].content.size() - 12), "</FixedPage>");
      EXPECT_EQ(images[i].width, e.width);
      EXPECT_EQ(images[i].height, e.height);
      for (const Spot& s : e.spots) EXPECT_EQ(images[i].At(s.x, s.y), s.colour) << "at " << s.x << "," << s.y;
    }
  }
}

// The rotator alone over one page's mark-up.
std::string Rotate(const std::string& markup, const PageProperty& record, const JobProperty& job, int turns) {
  ComPtr<IPrintReadStream> in = jobbag::ReadStreamOf(markup);
  auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
  {
    PageRotator rotator(out.Get(), in.Get(), &job, &record, turns);
    EXPECT_EQ(rotator.Rewrite(), S_OK);
  }
  return out->bytes;
}

TEST_F(RotationRenderTest, TurnsThatAddUpToWholeTurnsGiveTheOriginal) {
  const std::vector<std::vector<int>> sequences = {{1, 1, 1, 1}, {3, 3, 3, 3}, {2, 2}, {1, 3}, {3, 1}, {1, 2, 1}};
  const std::string original = FixedPage(
      768, 960, Box(0, 0, 96, 96, "#FF0000") + Box(672, 0, 96, 96, "#00FF00") + Box(300, 700, 200, 120, "#0000FF"));
  JobProperty job{};
  std::vector<std::string> pages = {original};
  for (const auto& turns : sequences) {
    std::string markup = original;
    PageProperty record = Portrait();
    for (int t : turns) {
      markup = Rotate(markup, record, job, t);
      // What the turn made of the content's shape.
      if (t % 2) record.portrait = !record.portrait;
    }
    pages.push_back(markup);
  }
  fs::path xps = dir_.path / "turns.xps";
  PagesPackage(pages, xps);
  std::vector<Image> images = Render(xps);
  ASSERT_EQ(images.size(), pages.size());
  for (size_t i = 0; i < sequences.size(); ++i) {
    std::string name;
    for (int t : sequences[i]) name += std::to_string(t) + " ";
    SCOPED_TRACE("turns " + name);
    EXPECT_TRUE(images[i + 1] == images[0]) << "renders differently from the original";
    EXPECT_NE(pages[i + 1], original) << "the mark-up was rewritten";
  }
}

TEST_F(RotationRenderTest, RewrittenMarkupKeepsTheStartTagAndBodyAndClosesEveryCanvas) {
  JobProperty job{};
  job.pageLeftOffset = 254;
  job.bindingEdge = 2;
  job.bindingGutterMm = 5;
  std::string page =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Height=\"960\"  Width=\"768\" "
      "xml:lang=\"und\"><Path Data=\"M 0,0 L 1,1\"/></FixedPage>";
  std::string out = Rotate(page, Portrait(), job, 1);
  EXPECT_EQ(out.rfind("<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"960\"  Height=\"768\" "
                      "xml:lang=\"und\">"
                      "<Canvas RenderTransform=\"1,0,0,1,96.000000,0.000000\">"
                      "<Canvas RenderTransform=\"0,-1,1,0,0.000000,768.000000\">"
                      "<Canvas RenderTransform=\"",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("<Path Data=\"M 0,0 L 1,1\"/></Canvas></Canvas></Canvas></FixedPage>"), std::string::npos) << out;
}

}  // namespace
