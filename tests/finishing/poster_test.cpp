// Poster tiles drawn by MuPDF: the enlarged page covers every tile, each
// further tile moves on by its printable size less exactly the asked
// overlap, and the record list gains a record for every extra tile.
#include "imposition_support.h"

#include <finishing_filter.h>

namespace {

using namespace imposetest;

class PosterTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

// A portrait page of 768 x 960 whose printable area (margins of 16) is
// blue, crossed through its centre by a red upright line and a green level
// one.
const std::string kCrossPage = FixedPage(
    768, 960, Box(16, 16, 736, 928, "#0000FF") + Box(383, 16, 2, 928, "#FF0000") + Box(16, 479, 736, 2, "#00FF00"));

// The mean position of the pixels of `colour` along a row or a column.
double Centre(const Image& img, char colour, bool alongRow, int at) {
  int n = 0;
  double sum = 0;
  int length = alongRow ? img.width : img.height;
  for (int i = 0; i < length; ++i) {
    if ((alongRow ? img.At(i, at) : img.At(at, i)) == colour) {
      sum += i;
      ++n;
    }
  }
  return n ? sum / n : -1000;
}

PageProperty PosterRecord(int type, int overlapTenthMm) {
  PageProperty r = PageRecord(4800, 6000, true);
  r.posterType = type;
  r.posterOverlap = overlapTenthMm;
  return r;
}

TEST_F(PosterTest, TilesCoverThePageAndOverlapByExactlyTheAskedMargin) {
  for (int overlap : {50, 100, 0}) {
    SCOPED_TRACE("overlap " + std::to_string(overlap) + " x 0.1 mm");
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    PagesPackage({kCrossPage}, in);
    Records records;
    records.job.layoutType = JobLayoutPoster;
    ASSERT_EQ(records.pages.Append(PosterRecord(1, overlap)), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    std::vector<Image> tiles = Render(out);
    ASSERT_EQ(tiles.size(), 4u);
    const double printableW = 736, printableH = 928, ov = overlap * 96.0 / 254.0;
    for (size_t t = 0; t < tiles.size(); ++t) {
      SCOPED_TRACE("tile " + std::to_string(t + 1));
      ASSERT_EQ(tiles[t].width, 768);
      ASSERT_EQ(tiles[t].height, 960);
      // The enlarged page fills the tile's printable area (but for the
      // bands of the centring, measured below)...
      int uncovered = 0;
      for (int y = 24; y < 936; y += 8)
        for (int x = 20; x < 748; x += 8)
          if (tiles[t].At(x, y) == 'w') ++uncovered;
      EXPECT_EQ(uncovered, 0);
      // ...and nothing of it lies on the poster's outer edge.
      int x = t % 2 == 0 ? 6 : 761, y = t < 2 ? 6 : 953;
      EXPECT_EQ(tiles[t].At(x, y), 'w');
    }
    // The width sets the enlargement: the page reaches the poster's left
    // and right edges, and is centred up and down with equal bands.
    auto first = [](const Image& img, bool alongRow, int at) {
      for (int i = 0; i < (alongRow ? img.width : img.height); ++i)
        if ((alongRow ? img.At(i, at) : img.At(at, i)) != 'w') return i;
      return -1;
    };
    auto last = [](const Image& img, bool alongRow, int at) {
      for (int i = (alongRow ? img.width : img.height) - 1; i >= 0; --i)
        if ((alongRow ? img.At(i, at) : img.At(at, i)) != 'w') return i;
      return -1;
    };
    EXPECT_NEAR(first(tiles[0], true, 300), 16, 1);
    EXPECT_NEAR(last(tiles[1], true, 300), 751, 1);
    int topBand = first(tiles[0], false, 300) - 16, bottomBand = 943 - last(tiles[2], false, 300);
    EXPECT_NEAR(topBand, bottomBand, 1.5);
    EXPECT_GE(topBand, 0);
    EXPECT_LT(topBand, 8);
    if (overlap == 0) {
      // The centre lines fall on the cut; neither tile may show them twice.
      continue;
    }
    // The centre of the page lies in the overlap, so its lines show on both
    // neighbours, and the shift between them is the printable size less
    // the overlap.
    double left = Centre(tiles[0], 'r', true, 300), right = Centre(tiles[1], 'r', true, 300);
    double top = Centre(tiles[0], 'g', false, 300), bottom = Centre(tiles[2], 'g', false, 300);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, 0);
    EXPECT_NEAR(printableW - (left - right), ov, 1.0);
    EXPECT_NEAR(printableH - (top - bottom), ov, 1.0);
    EXPECT_NEAR(Centre(tiles[3], 'r', true, 700), right, 1.0) << "columns line up from row to row";
  }
}

TEST_F(PosterTest, EachPageBecomesItsTilesWithARecordForEach) {
  const struct {
    const char* name;
    int type, across, down;
    int orientation;
    int tileWidth, tileHeight;  // the tile parts' size
  } cases[] = {
      {"two tiles: landscape sheets stacked", 0, 1, 2, 0, 960, 768},
      {"four tiles", 1, 2, 2, 0, 768, 960},
      {"nine tiles", 2, 3, 3, 0, 768, 960},
      {"custom 3 x 2 on landscape sheets", 3, 3, 2, 2, 960, 768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path in = dir_.path / "in.xps";
    PagesPackage({kCrossPage, kCrossPage}, in);
    Records records;
    records.job.layoutType = JobLayoutPoster;
    for (int p = 0; p < 2; ++p) {
      PageProperty r = PosterRecord(c.type, 50);
      r.posterSheetOrientation = c.orientation;
      if (c.type == 3) {
        r.posterTilesX = c.across;
        r.posterTilesY = c.down;
      }
      r.settingsChanged = p == 1;
      r.posterCropMarks = 1;
      ASSERT_EQ(records.pages.Append(r), S_OK);
    }
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get());
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    int tiles = c.across * c.down;
    std::vector<std::string> expected;
    for (int p = 1; p <= 2; ++p)
      for (int t = 1; t <= tiles; ++t)
        expected.push_back("poster" + std::to_string(p) + "_" + std::to_string(t) + ".fpage");
    std::vector<std::string> names, starts;
    for (const Sent& s : result.parts) {
      if (s.kind != "page") continue;
      names.push_back(fs::path(s.uri).filename().string());
      starts.push_back(s.content.substr(0, s.content.find('>')));
    }
    EXPECT_EQ(names, expected);
    auto value = [](const std::string& tag, const std::string& name) {
      size_t at = tag.find(" " + name + "=\"");
      return at == std::string::npos ? -1 : std::atoi(tag.c_str() + at + name.size() + 3);
    };
    for (const std::string& start : starts) {
      EXPECT_EQ(value(start, "Width"), c.tileWidth) << start;
      EXPECT_EQ(value(start, "Height"), c.tileHeight) << start;
    }
    std::vector<PageProperty> after = RecordsOf(records.pages);
    ASSERT_EQ(after.size(), expected.size()) << "one record per tile";
    for (size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(after[i].settingsChanged, 0);
      EXPECT_EQ(after[i].posterTilesX, c.across);
      EXPECT_EQ(after[i].posterTilesY, c.down);
      EXPECT_EQ(after[i].pageNumber, static_cast<int>(i) / tiles + 1);
    }
    // Crop marks (two lines each) at every window corner that is not a
    // corner of the whole poster.
    int inner = 4 * tiles - 4;
    int lines = 0;
    for (const Sent& s : result.parts)
      for (size_t at = s.content.find("<Path Stroke="); at != std::string::npos;
           at = s.content.find("<Path Stroke=", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2 * 2 * inner);
  }
}

TEST_F(PosterTest, APosterOfNoTilesFailsTheJobInsteadOfDroppingThePage) {
  fs::path in = dir_.path / "in.xps";
  PagesPackage({kCrossPage}, in);
  Records records;
  records.job.layoutType = JobLayoutPoster;
  PageProperty r = PosterRecord(3, 0);
  r.posterTilesX = 0;
  r.posterTilesY = 3;
  ASSERT_EQ(records.pages.Append(r), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get());
  EXPECT_EQ(result.results, std::vector<HRESULT>{E_INVALIDARG});
  EXPECT_EQ(result.finished, 1);
  EXPECT_TRUE(result.Pages().empty());
}

}  // namespace

namespace {

using namespace imposetest;

// Each tile takes the page's resources and PrintTicket with it (not its
// thumbnail): a picture drawn from an image resource shows on every tile.
TEST_F(PosterTest, TilesCarryThePagesResourcesAndTicket) {
  fs::path png = dir_.path / "swatch.png";
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -o " + Quote(png) + " " +
                  Quote(xpstest::DataDir() / "swatch.ps") + " >/dev/null 2>&1"),
            0);
  const std::string ns = "http://schemas.microsoft.com/xps/2005/06";
  std::map<std::string, std::string> i;
  i["[Content_Types].xml"] = xpspages::ContentTypes();
  i["_rels/.rels"] = xpspages::Relationships({{xpspages::kStartPart, "/Job.fdseq"}});
  i["Job.fdseq"] = "<FixedDocumentSequence xmlns=\"" + ns +
                   "\"><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>";
  i["Documents/1/FixedDocument.fdoc"] =
      "<FixedDocument xmlns=\"" + ns + "\"><PageContent Source=\"Pages/1.fpage\"/></FixedDocument>";
  i["Documents/1/Pages/1.fpage"] =
      FixedPage(768, 960,
                "<Path Data=\"M 16,16 L 752,16 L 752,944 L 16,944 Z\"><Path.Fill><ImageBrush "
                "ImageSource=\"/Resources/swatch.png\" "
                "Viewbox=\"0,0,16,16\" ViewboxUnits=\"Absolute\" Viewport=\"16,16,736,928\" "
                "ViewportUnits=\"Absolute\"/></Path.Fill></Path>");
  i["Documents/1/Pages/_rels/1.fpage.rels"] =
      xpspages::Relationships({{xpspages::kRequiredResource, "/Resources/swatch.png"},
                               {xpspages::kPrintTicketPart, "/Tickets/page1.xml"},
                               {xpspages::kThumbnailPart, "/Thumbs/page1.png"}});
  i["Resources/swatch.png"] = brnt::testing::ReadHostFile(png);
  i["Thumbs/page1.png"] = brnt::testing::ReadHostFile(png);
  i["Tickets/page1.xml"] =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><psf:PrintTicket "
      "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\"/>";
  fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
  xpstest::BuildPackage(i, in);
  Records records;
  records.job.layoutType = JobLayoutPoster;
  ASSERT_EQ(records.pages.Append(PosterRecord(1, 50)), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
  ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
  std::vector<Image> tiles = Render(out);
  ASSERT_EQ(tiles.size(), 4u);
  // The picture's quarters: blue top left, yellow top right, red bottom
  // left, green bottom right; each tile shows its own quarter, enlarged.
  EXPECT_EQ(tiles[0].At(384, 480), 'b');
  EXPECT_EQ(tiles[2].At(384, 480), 'r');
  EXPECT_EQ(tiles[3].At(384, 480), 'g');
  EXPECT_NE(tiles[1].At(384, 480), 'w');
  std::string rels;
  int tilesWithTicket = 0, thumbnails = 0;
  for (const std::string& item : xpstest::ZipItems(out)) {
    if (item.find("_rels/poster1_") == std::string::npos) continue;
    fs::path copy = dir_.path / "tile.rels";
    ASSERT_EQ(Shell("unzip -p " + Quote(out) + " " + Quote(item) + " > " + Quote(copy)), 0);
    std::string text = brnt::testing::ReadHostFile(copy);
    if (text.find("/printticket\"") != std::string::npos) ++tilesWithTicket;
    if (text.find("thumbnail") != std::string::npos) ++thumbnails;
  }
  EXPECT_EQ(tilesWithTicket, 4);
  EXPECT_EQ(thumbnails, 0);
}

}  // namespace
