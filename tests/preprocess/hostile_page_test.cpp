// Pages made to break the mark-up rewrite: each is refused with an error,
// or sent as a page that meets the invariants the later filters rely on,
// and a page's cost grows in line with its size.
#include "preprocess_support.h"

namespace {

namespace fs = std::filesystem;

const char kPageName[] = "Documents/1/Pages/1.fpage";
const char kRed[] = "<Path Data=\"M 10,10 L 40,10 40,30 10,30 Z\" Fill=\"#FFFF0000\"/>";

std::string Page(const std::string& attributes, const std::string& body) {
  return "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"" +
         attributes + ">" + body + "</FixedPage>";
}

std::string Sized(const std::string& width, const std::string& height, const std::string& more = "") {
  return Page(" Width=\"" + width + "\" Height=\"" + height + "\"" + more, kRed);
}

const std::string kSize = " Width=\"816\" Height=\"1056\"";

// A page declaring `prefixes` ignorable namespaces over `elements` Canvas
// elements, each element declaring one more and closing at once.
std::string ManyPrefixes(int prefixes, int elements) {
  std::string declared, listed;
  for (int i = 0; i < prefixes; ++i) {
    declared += " xmlns:p" + std::to_string(i) + "=\"urn:v:" + std::to_string(i) + "\"";
    listed += (i ? " p" : "p") + std::to_string(i);
  }
  std::string body;
  for (int i = 0; i < elements; ++i) body += "<Canvas xmlns:q=\"urn:q\" mc:Ignorable=\"q\"/>";
  return Page(kSize + declared + " mc:Ignorable=\"" + listed + "\"", body + kRed);
}

// A dictionary beside the page, for the pages that name one.
const char kDictionary[] =
    "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
    "<SolidColorBrush x:Key=\"red\" Color=\"#FFFF0000\"/></ResourceDictionary>";

// A font the page has a relationship to, and one it has none to.
const char kGlyphs[] =
    "<Glyphs OriginX=\"10\" OriginY=\"20\" FontRenderingEmSize=\"12\" Fill=\"#FF000000\" UnicodeString=\"a\" "
    "FontUri=\"";

pptest::Rewritten Rewrite(const std::string& page) {
  xpstest::TempDir dir;
  fs::path in = dir.path / "in.xps";
  xpspages::Items items = pptest::PackageItems(
      {{kPageName, page}}, {{"Documents/1/Pages/r.dict", kDictionary},
                            {"Documents/1/Resources/font.ttf",
                             brnt::testing::ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}});
  // A part of the package that no page has a relationship to.
  items["Documents/1/Resources/unrelated.ttf"] = items["Documents/1/Resources/font.ttf"];
  xpstest::BuildPackage(items, in);
  JobProperty job{};
  return pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056));
}

class HostilePageTest : public brnt::testing::MachineTest {};

TEST_F(HostilePageTest, EachIsRefusedOrSentSound) {
  struct Row {
    const char* name;
    std::string page;
    bool sent;
  } rows[] = {
      {"FixedPage inside a FixedPage", Page(kSize, std::string("<FixedPage") + kSize + ">" + kRed + "</FixedPage>"),
       false},
      {"FixedPage inside a Canvas",
       Page(kSize, std::string("<Canvas><FixedPage") + kSize + ">" + kRed + "</FixedPage></Canvas>"), false},
      {"two FixedPage.Resources", Page(kSize, std::string("<FixedPage.Resources/><FixedPage.Resources/>") + kRed),
       false},
      {"FixedPage.Resources inside a Canvas", Page(kSize, std::string("<Canvas><FixedPage.Resources/></Canvas>")),
       false},
      {"content inside a ResourceDictionary that names a Source",
       Page(kSize,
            "<FixedPage.Resources><ResourceDictionary Source=\"r.dict\"><ResourceDictionary/></ResourceDictionary>"
            "</FixedPage.Resources>"),
       false},
      {"one FixedPage.Resources", Page(kSize, std::string("<FixedPage.Resources/>") + kRed), true},
      {"a ResourceDictionary that names a Source",
       Page(kSize,
            "<FixedPage.Resources><ResourceDictionary Source=\"r.dict\"/></FixedPage.Resources>"
            "<Path Data=\"M 10,10 L 40,10 40,30 10,30 Z\" Fill=\"{StaticResource red}\"/>"),
       true},
      {"Width INF", Sized("INF", "1056"), false},
      {"Width inf", Sized("inf", "1056"), false},
      {"Height NaN", Sized("816", "NaN"), false},
      {"Width 1e308", Sized("1e308", "1056"), false},
      {"Height beyond any paper", Sized("816", "2e6"), false},
      {"Width in exponent form", Sized("8.16e2", "1056"), true},
      {"ContentBox with infinity", Sized("816", "1056", " ContentBox=\"0,0,INF,1056\""), false},
      {"BleedBox beyond any paper", Sized("816", "1056", " BleedBox=\"0,0,1e300,1056\""), false},
      {"800 ignorable prefixes over 2,000 elements", ManyPrefixes(800, 2000), true},
      {"a font among the page's resources", Page(kSize, kGlyphs + std::string("../Resources/font.ttf\"/>")), true},
      {"a font the page has no relationship to", Page(kSize, kGlyphs + std::string("../Resources/unrelated.ttf\"/>")),
       false},
      {"a font that is not in the package", Page(kSize, kGlyphs + std::string("/Resources/gone.ttf\"/>")), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pptest::Rewritten r = Rewrite(row.page);
    if (!row.sent) {
      EXPECT_EQ(r.hr, E_FAIL) << r.page;
      continue;
    }
    ASSERT_EQ(r.hr, S_OK);
    std::vector<std::string> problems = pptest::PageProblems(r.page, 816, 1056);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << r.page;
    EXPECT_EQ(r.page.find("inf"), std::string::npos) << r.page;
  }
}

// The namespace table's work for a page with many prefixes in scope over
// many elements: doubling both must not much more than double the work,
// where looking at every record in scope at each element would quadruple it.
TEST_F(HostilePageTest, NamespaceWorkGrowsInLineWithThePage) {
  pptest::Rewritten small = Rewrite(ManyPrefixes(200, 500));
  pptest::Rewritten large = Rewrite(ManyPrefixes(400, 1000));
  ASSERT_EQ(small.hr, S_OK);
  ASSERT_EQ(large.hr, S_OK);
  ASSERT_GT(small.namespaceOperations, 0u);
  EXPECT_LE(large.namespaceOperations, small.namespaceOperations * 5 / 2)
      << small.namespaceOperations << " then " << large.namespaceOperations;
  // Each element's own declarations and entries, a handful each.
  EXPECT_LE(large.namespaceOperations, 10u * (400 + 1000));
}

}  // namespace
