// N-up sheets from the finishing filter, rendered by MuPDF: every source
// page lands once, in the cell its presentation direction asks for; pages
// across the job's orientation are turned; border lines are drawn when
// asked; and the page-record list holds one record per sheet.
#include "../platform/xml_test_support.h"
#include "filter_chain.h"

#include <finishing_filter.h>

#include <regex>
#include <set>

namespace {

using namespace chaintest;

// A colour per source page that MuPDF's render gives back exactly enough
// to tell the pages apart.
std::string Colour(int page) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X80", 14 * page + 10, 250 - 14 * page);
  return text;
}

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const Image& img, int x, int y) {
  size_t i = (static_cast<size_t>(y) * img.width + x) * 3;
  auto c = [&](int k) { return static_cast<int>(static_cast<unsigned char>(img.rgb[i + k])); };
  return {c(0), c(1), c(2)};
}

// The source page whose colour is at (x, y), -1 for white, -2 otherwise.
int PageAt(const Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return -3;
  Rgb p = PixelAt(img, x, y);
  if (p.r > 240 && p.g > 240 && p.b > 240) return -1;
  for (int page = 0; page < 18; ++page)
    if (std::abs(p.r - (14 * page + 10)) <= 5 && std::abs(p.g - (250 - 14 * page)) <= 5 && std::abs(p.b - 128) <= 8)
      return page;
  return -2;
}

// Pages of 8 x 11 inches (or 11 x 8), each filled with its colour; the
// records give margins of 100 units at 600 dpi (16 pixels).
constexpr int kShort = 768, kLong = 1056, kMargin = 16;

// The fill is a keyed resource, as the preprocess filter leaves a page's
// resources: the sheet must carry the key namespace into the cell.
std::string ColouredPage(int page, bool portrait, const std::string& extra = "") {
  int w = portrait ? kShort : kLong, h = portrait ? kLong : kShort;
  std::string page_ = FixedPage(w, h,
                                "<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"fill\" "
                                "Color=\"" +
                                    Colour(page) + "\"/></ResourceDictionary></Canvas.Resources>" +
                                    Box(0, 0, w, h, "{StaticResource fill}") + extra + "</Canvas>");
  size_t tag = page_.find('>');
  return page_.insert(tag, " xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"");
}

// Whether a sheet is namespace-well-formed XML.
bool WellFormed(const std::string& sheet) {
  ComPtr<IXMLDOMDocument2> doc;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                              doc.ReleaseAndGetVoidAddress())))
    return false;
  std::u16string text(sheet.begin(), sheet.end());  // the mark-up is ASCII
  auto xml = ComBstr::Copy(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  return SUCCEEDED(doc->loadXML(xml.Get(), &ok)) && ok == VARIANT_TRUE;
}

PageProperty Record(bool portrait) { return PageRecord(4800, 6600, portrait); }

enum Direction { RightBottom, BottomRight, LeftBottom, BottomLeft };
const char* const kDirectionNames[] = {"RightBottom", "BottomRight", "LeftBottom", "BottomLeft"};

// The cells (column, row) in the order pages fill them.
std::vector<std::pair<int, int>> Walk(Direction d, int columns, int rows) {
  std::vector<std::pair<int, int>> cells;
  if (d == RightBottom || d == LeftBottom) {
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < columns; ++c) cells.emplace_back(d == RightBottom ? c : columns - 1 - c, row);
  } else {
    for (int c = 0; c < columns; ++c)
      for (int row = 0; row < rows; ++row) cells.emplace_back(d == BottomRight ? c : columns - 1 - c, row);
  }
  return cells;
}

class NupTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override {
    brnt::testing::MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    CoUninitialize();
    brnt::testing::MachineTest::TearDown();
  }

  struct Job {
    int perSheet = 4;
    Direction direction = RightBottom;
    bool portraitJob = true;
    int border = 0;
  };

  // Runs the finishing filter over the pages; the records
  // list is left in `records` for inspection.
  ChainResult Run(const Job& j, const std::vector<std::string>& pages, const std::vector<PageProperty>& pageRecords,
                  Records* records, std::vector<Image>* rendered) {
    fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
    fs::remove(out);
    PagesPackage(pages, in);
    records->job.layoutType = JobLayoutNUp;
    records->job.firstPagePortrait = j.portraitJob;
    records->job.layout.nup = {j.perSheet, j.direction, j.direction, j.border};
    for (const auto& r : pageRecords) EXPECT_EQ(records->pages.Append(r), S_OK);
    records->Publish();
    // The rotation filter would turn landscape sheets onto the paper; the
    // sheets are looked at as the imposition made them.
    ChainResult result = RunChain(in, {new FinishingFilter}, records->bag.Get(), out);
    if (rendered && fs::exists(out)) *rendered = Render(out);
    return result;
  }

  xpstest::TempDir dir_;
};

struct Grid {
  int columns, rows;
  bool landscapeSheet;
};

// How a sheet of n pages is laid out, by the orientation of the job.
Grid GridOf(int n, bool portraitJob) {
  bool turned = portraitJob ? (n == 2 || n == 6 || n == 8) : (n == 4 || n == 9 || n == 16);
  int longSide = n == 2 ? 2 : n == 4 ? 2 : n == 6 ? 3 : n == 8 ? 4 : n == 9 ? 3 : 4;
  int shortSide = n / longSide;
  return turned ? Grid{longSide, shortSide, true} : Grid{shortSide, longSide, false};
}

// The source page shown in each cell of a rendered sheet, sampled well
// inside the part of the cell the page covers, row by row.
std::vector<int> CellPages(const Image& sheet, const Grid& g) {
  double cw = (sheet.width - 2.0 * kMargin) / g.columns, ch = (sheet.height - 2.0 * kMargin) / g.rows;
  std::vector<int> found;
  for (int row = 0; row < g.rows; ++row)
    for (int c = 0; c < g.columns; ++c)
      found.push_back(PageAt(sheet, static_cast<int>(kMargin + c * cw + 0.35 * cw),
                             static_cast<int>(kMargin + row * ch + 0.35 * ch)));
  return found;
}

TEST_F(NupTest, EveryPageLandsOnceInItsCellForEachCountAndDirection) {
  const std::regex sheetName("/NUpPage_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.xml");
  for (bool portraitJob : {true, false}) {
    for (int n : {2, 4, 6, 8, 9, 16}) {
      for (Direction d : {RightBottom, BottomRight, LeftBottom, BottomLeft}) {
        SCOPED_TRACE(std::string(portraitJob ? "portrait" : "landscape") + " job, " + std::to_string(n) +
                     " per sheet, " + kDirectionNames[d]);
        // One page more than a sheet holds: the second sheet has one page.
        std::vector<std::string> pages;
        for (int p = 0; p <= n; ++p) pages.push_back(ColouredPage(p, portraitJob));
        Records records;
        std::vector<Image> sheets;
        ChainResult result = Run({n, d, portraitJob, 0}, pages, std::vector<PageProperty>(n + 1, Record(portraitJob)),
                                 &records, &sheets);
        ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
        std::vector<std::string> names = result.Pages();
        ASSERT_EQ(names.size(), 2u);
        for (const auto& name : names) EXPECT_TRUE(std::regex_match(name, sheetName)) << name;
        for (const auto& part : result.parts) {
          if (part.kind == "page") {
            EXPECT_TRUE(WellFormed(part.content)) << part.content.substr(0, 600);
          }
        }
        EXPECT_NE(names[0], names[1]);
        ASSERT_EQ(sheets.size(), 2u);

        Grid g = GridOf(n, portraitJob);
        for (const Image& sheet : sheets) {
          EXPECT_EQ(sheet.width, g.landscapeSheet ? kLong : kShort);
          EXPECT_EQ(sheet.height, g.landscapeSheet ? kShort : kLong);
        }
        std::vector<int> expected(static_cast<size_t>(n), -1), last(static_cast<size_t>(n), -1);
        std::vector<std::pair<int, int>> walk = Walk(d, g.columns, g.rows);
        ASSERT_EQ(walk.size(), static_cast<size_t>(n));
        for (int p = 0; p < n; ++p) expected[walk[p].second * g.columns + walk[p].first] = p;
        last[walk[0].second * g.columns + walk[0].first] = n;
        EXPECT_EQ(CellPages(sheets[0], g), expected);
        EXPECT_EQ(CellPages(sheets[1], g), last) << "the last page alone, in the first cell";

        // One record per sheet, each its first page's; the records behind
        // them are left as they were.
        std::vector<PageProperty> out(static_cast<size_t>(n) + 1);
        ASSERT_EQ(records.pages.CopyOut(0, out.data(), out.size()), out.size());
        EXPECT_EQ(out[0].pageNumber, 1);
        EXPECT_EQ(out[1].pageNumber, n + 1);
      }
    }
  }
}

TEST_F(NupTest, PagesAcrossTheJobsOrientationAreTurnedTowardsTheirNeighbours) {
  // A red corner at the landscape page's top left shows which way it turned.
  const std::string corner = Box(0, 0, 150, 150, "#FF0000");
  const struct {
    Direction direction;
    int cell;         // column of the landscape page
    bool cornerLeft;  // where the page's top-left corner lands in its cell
    bool cornerTop;
  } cases[] = {
      {RightBottom, 1, true, false},  // a quarter turn to the left
      {LeftBottom, 0, false, true},   // a quarter turn to the right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kDirectionNames[c.direction]);
    Records records;
    std::vector<Image> sheets;
    ChainResult result = Run({2, c.direction, true, 0}, {ColouredPage(0, true), ColouredPage(1, false, corner)},
                             {Record(true), Record(false)}, &records, &sheets);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    ASSERT_EQ(sheets.size(), 1u);
    const Image& s = sheets[0];
    ASSERT_EQ(s.width, kLong);
    double cw = (kLong - 2.0 * kMargin) / 2, ch = kShort - 2.0 * kMargin;
    int left = static_cast<int>(kMargin + c.cell * cw), top = kMargin;
    int right = static_cast<int>(left + cw), bottom = static_cast<int>(top + ch);
    // The turned page fills the cell's width and nearly all its height.
    int x = c.cornerLeft ? left + 20 : right - 20, y = c.cornerTop ? top + 20 : bottom - 20;
    EXPECT_EQ(s.At(x, y), 'r') << "the page's top-left corner";
    int ox = c.cornerLeft ? right - 20 : left + 20;
    EXPECT_EQ(PageAt(s, ox, y), 1) << "the page's other corner on that side";
    EXPECT_EQ(PageAt(s, static_cast<int>(kMargin + (1 - c.cell) * cw + cw / 2), kShort / 2), 0);
  }
}

TEST_F(NupTest, BorderLinesFrameEveryCellInTheAskedStyle) {
  const struct {
    int style;
    const char* dashes;  // nullptr: solid or none
  } cases[] = {
      {0, nullptr},
      {1, nullptr},
      {2, "52.00 32.00"},
      {3, "16.29 32.00"},
      {4, "16.29 32.00 52.00 32.00"},
      {5, "52.00 32.00 16.29 32.00 16.29 32.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("border style " + std::to_string(c.style));
    Records records;
    std::vector<Image> sheets;
    // Five pages, four per sheet: the second sheet's empty cells are framed
    // as well.
    std::vector<std::string> pages(5, FixedPage(kShort, kLong, ""));
    ChainResult result =
        Run({4, RightBottom, true, c.style}, pages, std::vector<PageProperty>(5, Record(true)), &records, &sheets);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    ASSERT_EQ(result.parts.size() >= 2, true);
    std::vector<std::string> contents;
    for (const auto& p : result.parts)
      if (p.kind == "page") contents.push_back(p.content);
    ASSERT_EQ(contents.size(), 2u);
    for (const std::string& sheet : contents) {
      size_t paths = 0, dashed = 0, offsets = 0;
      for (size_t at = sheet.find("<Path "); at != std::string::npos; at = sheet.find("<Path ", at + 1)) ++paths;
      if (c.dashes) {
        std::string attribute = std::string("StrokeDashArray=\"") + c.dashes + "\" ";
        for (size_t at = sheet.find(attribute); at != std::string::npos; at = sheet.find(attribute, at + 1)) ++dashed;
        for (size_t at = sheet.find("StrokeDashOffset=\"80\"/>"); at != std::string::npos;
             at = sheet.find("StrokeDashOffset=\"80\"/>", at + 1))
          ++offsets;
      }
      EXPECT_EQ(paths, c.style ? 6u : 0u) << "three vertical and three horizontal lines";
      EXPECT_EQ(dashed, c.dashes ? 6u : 0u);
      EXPECT_EQ(offsets, c.dashes ? 3u : 0u) << "vertical lines only";
    }
    ASSERT_EQ(sheets.size(), 2u);
    // The solid lines, seen by MuPDF: the middle divider of the printable
    // area and the frame's left edge are inked, a cell's inside is not.
    if (c.style == 1) {
      for (const Image& s : sheets) {
        int midX = kMargin + (kShort - 2 * kMargin) / 2, midY = kLong / 2 + 100;
        // A line a third of a pixel wide comes out light grey.
        auto inked = [&](int x, int y) { return PixelAt(s, x, y).r < 240; };
        EXPECT_TRUE(inked(midX, midY) || inked(midX - 1, midY));
        EXPECT_TRUE(inked(kMargin, midY));
        EXPECT_TRUE(inked(midX / 2, kMargin)) << "the frame's top edge";
        EXPECT_FALSE(inked(midX / 2, midY));
      }
    }
    if (c.style == 0) {
      for (const Image& s : sheets)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(s.At(x, kLong / 2 + 100), 'w') << x;
    }
  }
}

TEST_F(NupTest, ASheetEndsWhenThePrintableSizeChanges) {
  PageProperty a = Record(true), b = PageRecord(4960, 7014, true);
  const struct {
    const char* name;
    int perSheet;
    std::vector<PageProperty> pages;
    std::vector<int> sheetFirstPages;
  } cases[] = {
      {"one size", 4, {a, a, a, a, a}, {1, 5}},
      {"another size in the middle", 4, {a, b, a}, {1, 2, 3}},
      {"another size after a full sheet", 4, {a, a, a, a, b, b}, {1, 5}},
      // A count the layouts do not know gives one page per sheet, never
      // pages drawn over each other.
      {"three per sheet", 3, {a, a, a}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pages;
    for (size_t p = 0; p < c.pages.size(); ++p) pages.push_back(ColouredPage(static_cast<int>(p), true));
    Records records;
    std::vector<Image> sheets;
    ChainResult result = Run({c.perSheet, RightBottom, true, 0}, pages, c.pages, &records, &sheets);
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    ASSERT_EQ(result.Pages().size(), c.sheetFirstPages.size());
    std::vector<PageProperty> out(c.pages.size());
    ASSERT_EQ(records.pages.CopyOut(0, out.data(), out.size()), out.size());
    std::set<int> seen;
    for (size_t s = 0; s < c.sheetFirstPages.size(); ++s) {
      int first = c.sheetFirstPages[s];
      EXPECT_EQ(out[s].pageNumber, first);
      EXPECT_EQ(out[s].targetWidth, c.pages[first - 1].targetWidth) << "the sheet's record is its first page's";
      // The sheet's first cell shows its first page.
      EXPECT_EQ(PageAt(sheets[s], kMargin + 60, kMargin + 60), first - 1);
      for (int cell : CellPages(sheets[s], c.perSheet == 4 ? GridOf(4, true) : Grid{1, 1, false})) {
        if (cell >= 0) {
          EXPECT_TRUE(seen.insert(cell).second) << "page " << cell << " twice";
        }
      }
    }
    EXPECT_EQ(seen.size(), c.pages.size()) << "every page on a sheet";
  }
}

TEST_F(NupTest, APageThatCannotBePlacedEndsTheJob) {
  // The second page does not end in "</FixedPage>", so its body cannot be
  // told from its end.
  std::vector<std::string> pages = {ColouredPage(0, true), ColouredPage(1, true) + "\n"};
  Records records;
  ChainResult result = Run({4, RightBottom, true, 0}, pages, {Record(true), Record(true)}, &records, nullptr);
  EXPECT_TRUE(FAILED(result.results[0]));
  EXPECT_TRUE(result.Pages().empty()) << "a sheet missing a page is not sent";
  EXPECT_EQ(result.finished, 1);
}

TEST_F(NupTest, ASheetTakesThePrintTicketOfItsFirstPage) {
  const std::string ns = "http://schemas.microsoft.com/xps/2005/06";
  fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
  std::vector<std::string> pages;
  for (int p = 0; p < 3; ++p) pages.push_back(ColouredPage(p, true));
  PagesPackage(pages, in);
  // The third page, which starts the second sheet, gets a ticket.
  ASSERT_EQ(
      Shell("cd " + Quote(dir_.path) + " && mkdir -p Documents/1/Pages/_rels Tickets && printf '%s' '" +
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
            "package/2006/relationships\"><Relationship Id=\"R1\" Type=\"" +
            ns +
            "/printticket\" Target=\"/Tickets/page3.xml\"/></Relationships>' > Documents/1/Pages/_rels/3.fpage.rels"
            " && printf '%s' '<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
            "printschemaframework\" version=\"1\"/>' > Tickets/page3.xml && zip -q in.xps "
            "Documents/1/Pages/_rels/3.fpage.rels Tickets/page3.xml"),
      0);
  Records records;
  records.job.layoutType = JobLayoutNUp;
  records.job.firstPagePortrait = 1;
  records.job.layout.nup = {2, RightBottom, RightBottom, 0};
  for (int p = 0; p < 3; ++p) ASSERT_EQ(records.pages.Append(Record(true)), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get(), out);
  ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
  std::vector<std::string> sheets = result.Pages();
  ASSERT_EQ(sheets.size(), 2u);
  std::vector<std::string> items = xpstest::ZipItems(out);
  auto has = [&](const std::string& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  EXPECT_FALSE(has("_rels" + sheets[0] + ".rels")) << "the first sheet's pages have no ticket";
  ASSERT_TRUE(has("_rels" + sheets[1] + ".rels"));
  fs::path rels = dir_.path / "sheet.rels";
  ASSERT_EQ(Shell("unzip -p " + Quote(out) + " " + Quote("_rels" + sheets[1] + ".rels") + " > " + Quote(rels)), 0);
  EXPECT_NE(brnt::testing::ReadHostFile(rels).find("/printticket\""), std::string::npos);
}

}  // namespace
