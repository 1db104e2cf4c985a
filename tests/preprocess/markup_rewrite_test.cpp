// The page mark-up rewrite over hand-made pages, one for each rewrite rule:
// what it writes, that the page meets the invariants the later filters rely
// on, and that MuPDF draws it as it drew the page that came in.
#include "preprocess_support.h"

#include <markup_text.h>

namespace {

using pptest::Items;
namespace fs = std::filesystem;

// The start tag is left open, without its closing bracket, so that Page can add attributes to the
// root. The x and mc prefixes are declared here for the cases that use them; a case wanting an
// undeclared prefix has to pick another, as "u" does. The size 816 x 1056 is the one the tests
// pass to PlainRecord and PageProblems, so a change here has to be made there too.
const char kHead[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" Width=\"816\" Height=\"1056\"";
// The red and blue shapes share no area (300 is the lower edge of one, 400 the upper edge of the
// other) and no fill value. A case can therefore tell which of them survived by searching the
// output for its fill, and the drawing shows it as well.
const char kRed[] = "<Path Data=\"M 100,100 L 400,100 400,300 100,300 Z\" Fill=\"#FFFF0000\"/>";
const char kBlue[] = "<Path Data=\"M 100,400 L 400,400 400,600 100,600 Z\" Fill=\"#FF0000FF\"/>";
// The same key places the page in the input package and later replaces it with the rewritten page.
// The folder matters as well: relative URIs on the page count from Documents/1/Pages.
const char kPageName[] = "Documents/1/Pages/1.fpage";

// The attributes go straight after the closing quote of Height, so a non-empty string has to start
// with a space. Nothing is escaped here: both arguments must already be mark-up, well formed
// except where a case wants a refusal.
std::string Page(const std::string& attributes, const std::string& body) {
  return std::string(kHead) + attributes + ">" + body + "</FixedPage>";
}

// One page and what the rewrite must make of it. When ok is false the rewrite has to fail and the
// two text lists and the reference are not looked at; otherwise each string in present must occur
// somewhere in the output and each in absent nowhere. The extra items are further parts of the
// package, by name.
struct Case {
  const char* name;
  std::string page;
  Items extra;
  bool ok;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  // A page that draws what the rewrite must draw, where MuPDF does not
  // resolve the input's compatibility mark-up itself.
  std::string reference = {};
};

std::string FontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

// Builds the table of cases. The part sets are put together first, because several cases share the
// same dictionary text under different part names.
std::vector<Case> Cases() {
  Items font{{"Documents/1/Resources/Fonts/dejavu.ttf", brnt::testing::ReadHostFile(FontPath())}};
  Items image{{"Documents/1/Resources/Images/red.png", pptest::RedPng()}};
  // The image is named relative to the dictionary. From Documents/1/Resources, "Images/red.png"
  // gives /Documents/1/Resources/Images/red.png, which is in the package. Counted from the page's
  // folder it would give /Documents/1/Pages/Images/red.png, which is not, so resolving against the
  // wrong folder cannot pass unnoticed.
  const std::string dict =
      "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
      "<SolidColorBrush x:Key=\"green\" Color=\"#FF00FF00\"/>"
      "<ImageBrush x:Key=\"picture\" ImageSource=\"Images/red.png\" Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\" "
      "Viewport=\"0,0,8,8\" ViewportUnits=\"Absolute\" TileMode=\"Tile\"/></ResourceDictionary>";
  Items dictionary = image;
  dictionary["Documents/1/Resources/shared.dict"] = dict;
  // The part name holds a bare ampersand while the page has to write it as "a&amp;b.dict". A
  // lookup with the text as it stands in the mark-up would not find the part.
  Items ampersand = image;
  ampersand["Documents/1/Resources/a&b.dict"] = dict;
  // Both dictionaries are present in the package, so the refusal expected for this set comes from
  // the nesting and not from a part that cannot be found.
  Items nested = image;
  nested["Documents/1/Resources/outer.dict"] =
      "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><ResourceDictionary "
      "Source=\"shared.dict\"/></ResourceDictionary>";
  nested["Documents/1/Resources/shared.dict"] = dict;
  // Uses both entries of the dictionary, the plain colour and the image, so the drawing depends on
  // each of them having been copied in and on the image's URI still leading to its part.
  const std::string usesGreen =
      "<Path Data=\"M 100,100 L 400,100 400,300 100,300 Z\" Fill=\"{StaticResource green}\"/>"
      "<Path Data=\"M 100,400 L 400,400 400,600 100,600 Z\" Fill=\"{StaticResource picture}\"/>";
  // Fields are given by position, with the reference last and left out where the input itself can
  // be drawn for comparison. In the alternate content cases the namespace behind a prefix decides,
  // not the prefix: "v3" stands for urn:velnora:v3, so its blue choice is passed over for the red
  // fallback, while "v" stands for the XPS namespace, so its blue choice is taken and the red
  // fallback dropped.
  return {
      {"resources with keys",
       Page("",
            "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"red\" Color=\"#FFFF0000\"/>"
            "</ResourceDictionary></FixedPage.Resources>"
            "<Path Data=\"M 10,10 L 300,10 300,200 10,200 Z\" Fill=\"{StaticResource red}\"/>"),
       {},
       true,
       {"<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"red\"", "</Canvas.Resources>"},
       {"FixedPage.Resources", "mc:"}},
      {"another prefix for the XPS namespace",
       "<p:FixedPage xmlns:p=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
       "<p:Canvas><p:Path Data=\"M 100,100 L 400,100 400,300 100,300 Z\" Fill=\"#FFFF0000\"/></p:Canvas></p:FixedPage>",
       {},
       true,
       {"<Canvas><Path Data="},
       {"<p:", "</p:"}},
      {"choice needing an unknown namespace falls back",
       Page("", std::string("<mc:AlternateContent xmlns:v3=\"urn:velnora:v3\"><mc:Choice Requires=\"v3\">") + kBlue +
                    "</mc:Choice><mc:Fallback>" + kRed + "</mc:Fallback></mc:AlternateContent>"),
       {},
       true,
       {"#FFFF0000"},
       {"#FF0000FF", "Choice", "Fallback", "AlternateContent"}},
      {"choice needing only XPS is taken",
       Page("", std::string("<mc:AlternateContent xmlns:v=\"http://schemas.microsoft.com/xps/2005/06\">"
                            "<mc:Choice Requires=\"v\">") +
                    kBlue + "</mc:Choice><mc:Fallback>" + kRed + "</mc:Fallback></mc:AlternateContent>"),
       {},
       true,
       {"#FF0000FF"},
       {"#FFFF0000", "Choice"},
       Page("", kBlue)},
      {"nested alternate content keeps the outer choice",
       Page("", std::string("<mc:AlternateContent xmlns:v=\"http://schemas.microsoft.com/xps/2005/06\" "
                            "xmlns:n=\"urn:velnora:new\"><mc:Choice Requires=\"v\">"
                            "<mc:AlternateContent><mc:Choice Requires=\"n\">") +
                    kRed + "</mc:Choice><mc:Fallback>" + kBlue +
                    "</mc:Fallback></mc:AlternateContent></mc:Choice><mc:Fallback>" + kRed +
                    "</mc:Fallback></mc:AlternateContent>"),
       {},
       true,
       {"#FF0000FF"},
       {"#FFFF0000"},
       Page("", kBlue)},
      {"ignorable namespace is dropped with its subtree",
       Page(" xmlns:v=\"urn:velnora:ext\" mc:Ignorable=\"v\" v:Hint=\"1\"",
            std::string("<v:Extra v:Level=\"2\">") + kBlue + "</v:Extra>" + kRed),
       {},
       true,
       {"#FFFF0000"},
       {"#FF0000FF", "Extra", "Hint", "Ignorable"}},
      {"process content keeps the children",
       Page(" xmlns:v=\"urn:velnora:ext\" mc:Ignorable=\"v\" mc:ProcessContent=\"v:Extra\"",
            std::string("<v:Extra>") + kBlue + "</v:Extra>" + kRed),
       {},
       true,
       {"#FF0000FF", "#FFFF0000"},
       {"Extra", "ProcessContent"},
       Page("", std::string(kBlue) + kRed)},
      {"undeclared prefix fails", Page("", "<u:Thing/>"), {}, false, {}, {}},
      {"foreign namespace that is not ignorable fails",
       Page(" xmlns:v=\"urn:velnora:ext\"", "<v:Extra/>"),
       {},
       false,
       {},
       {}},
      {"ignorable prefix that is not declared fails", Page(" mc:Ignorable=\"w\"", kRed), {}, false, {}, {}},
      {"must-understand of a foreign namespace fails",
       Page(" xmlns:v=\"urn:velnora:ext\" mc:Ignorable=\"v\" mc:MustUnderstand=\"v\"", kRed),
       {},
       false,
       {},
       {}},
      {"fallback without choice fails",
       Page("", std::string("<mc:AlternateContent><mc:Fallback>") + kRed + "</mc:Fallback></mc:AlternateContent>"),
       {},
       false,
       {},
       {}},
      {"relative URIs are made absolute",
       Page("",
            "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" "
            "FontUri=\"../Resources/Fonts/dejavu.ttf\" UnicodeString=\"Velnora\"/>"
            "<Path Data=\"M 100,400 L 400,400 400,600 100,600 Z\"><Path.Fill><ImageBrush "
            "ImageSource=\"./../Resources/Images/red.png\" Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\" "
            "Viewport=\"0,0,8,8\" ViewportUnits=\"Absolute\" TileMode=\"Tile\"/></Path.Fill></Path>"),
       [&] {
         // The page in this case names a font and an image, so it needs both sets. Their part
         // names differ, so the insert, which keeps an entry already there, loses nothing.
         Items i = font;
         i.insert(image.begin(), image.end());
         return i;
       }(),
       true,
       {"FontUri=\"/Documents/1/Resources/Fonts/dejavu.ttf\"", "ImageSource=\"/Documents/1/Resources/Images/red.png\""},
       {}},
      {"URI above the package root fails",
       Page("",
            "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" "
            "FontUri=\"../../../../dejavu.ttf\" UnicodeString=\"x\"/>"),
       {},
       false,
       {},
       {}},
      {"remote dictionary is copied in, its URIs from its own folder",
       Page("",
            "<FixedPage.Resources><ResourceDictionary Source=\"../Resources/shared.dict\"/>"
            "</FixedPage.Resources>" +
                usesGreen),
       dictionary,
       true,
       {"<SolidColorBrush x:Key=\"green\"", "ImageSource=\"/Documents/1/Resources/Images/red.png\""},
       {" Source="}},
      {"remote dictionary name is unescaped before use",
       Page("",
            "<FixedPage.Resources><ResourceDictionary Source=\"/Documents/1/Resources/a&amp;b.dict\"/>"
            "</FixedPage.Resources>" +
                usesGreen),
       ampersand,
       true,
       {"x:Key=\"green\""},
       {" Source="}},
      {"remote dictionary inside a remote dictionary fails",
       Page("",
            "<FixedPage.Resources><ResourceDictionary Source=\"../Resources/outer.dict\"/>"
            "</FixedPage.Resources>" +
                usesGreen),
       nested,
       false,
       {},
       {}},
      {"special characters are escaped",
       Page(" xml:lang=\"en&amp;&quot;x\"",
            "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" "
            "FontUri=\"/Documents/1/Resources/Fonts/dejavu.ttf\" UnicodeString=\"a&amp;b&lt;c&gt;d&quot;e'f\" "
            "xml:lang=\"de&amp;\"/><Canvas Name=\"tab&#9;line&#10;cr&#13;\"/>"),
       font,
       true,
       {"xml:lang=\"en&amp;&quot;x\"", "UnicodeString=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"", "xml:lang=\"de&amp;\"",
        "Name=\"tab&#x9;line&#xA;cr&#xD;\""},
       {}},
  };
}

// The tests that rewrite a whole package run on this fixture. The URI test calls its function
// directly and does without it.
class MarkupRewriteTest : public brnt::testing::MachineTest {};

// Each case goes through the same steps: package the page, rewrite it, search the text, check the
// page's soundness, then put the result back into the package and compare the two drawings.
TEST_F(MarkupRewriteTest, EveryRuleWritesSoundPagesThatDrawAsTheirInput) {
  JobProperty job{};
  PageProperty record = pptest::PlainRecord(816, 1056);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    xpstest::TempDir dir;
    fs::path in = dir.path / "in.xps", out = dir.path / "out.xps";
    Items items = pptest::PackageItems({{kPageName, c.page}}, c.extra);
    xpstest::BuildPackage(items, in);
    pptest::Rewritten r = pptest::RewriteFirstPage(in, job, record);
    // A case that must be refused accepts any failure code. There is no page to check after that,
    // so the loop goes on to the next case.
    if (!c.ok) {
      EXPECT_TRUE(FAILED(r.hr)) << r.page;
      continue;
    }
    // The checks below need a rewritten page. A failure here leaves the whole test, so the cases
    // after it are not run.
    ASSERT_EQ(r.hr, S_OK);
    for (const std::string& text : c.present) EXPECT_NE(r.page.find(text), std::string::npos) << text << "\n" << r.page;
    for (const std::string& text : c.absent) EXPECT_EQ(r.page.find(text), std::string::npos) << text << "\n" << r.page;
    std::vector<std::string> problems = pptest::PageProblems(r.page, 816, 1056);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << r.page;
    // Just the page is replaced. The fonts, images and dictionaries stay under their names, so the
    // absolute URIs the rewrite wrote can be followed when the page is drawn.
    items[kPageName] = r.page;
    xpstest::BuildPackage(items, out);
    // The reference takes the place of the input, over the same file. This has to come after the
    // rewrite has read that file; done earlier, the rewrite would be given the already resolved
    // page and the compatibility rule would go untested.
    if (!c.reference.empty()) {
      items[kPageName] = c.reference;
      xpstest::BuildPackage(items, in);
    }
    std::vector<pptest::Image> before = pptest::Render(in), after = pptest::Render(out);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    // The pixels must be equal to the last byte, with no tolerance. Comparing inside EXPECT_TRUE
    // keeps the image data out of the failure message.
    EXPECT_TRUE(before[0].rgb == after[0].rgb) << "renders differently";
  }
}

// The input declares the x prefix on the root, through kHead, and again on a Canvas inside it.
TEST_F(MarkupRewriteTest, KeyNamespaceIsDeclaredOnceOnTheRoot) {
  JobProperty job{};
  xpstest::TempDir dir;
  fs::path in = dir.path / "in.xps";
  xpstest::BuildPackage(pptest::PackageItems({{kPageName, Page("",
                                                               "<Canvas xmlns:x=\"http://schemas.microsoft.com/xps/"
                                                               "2005/06/resourcedictionary-key\">" +
                                                                   std::string(kRed) + "</Canvas>")}}),
                        in);
  pptest::Rewritten r = pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056));
  ASSERT_EQ(r.hr, S_OK);
  size_t first = r.page.find("xmlns:x=");
  ASSERT_NE(first, std::string::npos);
  // A position before the first closing bracket lies within the root's start tag.
  EXPECT_LT(first, r.page.find('>'));
  // Looks for a second default namespace declaration past the first. A declaration with a prefix
  // does not match, since a colon follows its "xmlns".
  EXPECT_EQ(r.page.find("xmlns=", r.page.find("xmlns=") + 1), std::string::npos) << r.page;
  EXPECT_TRUE(pptest::PageProblems(r.page, 816, 1056).empty()) << r.page;
}

// The boxes are x, y, width, height and are judged by where they end. A content box of
// 10,10,900,100 ends at 910, beyond 816, and is marked. For the bleed box the test is whether it
// covers the page: -10,-10,836,1076 reaches 826 and 1066 and is left out, while 0,0,800,1056 stops
// at 800, short of 816, and is marked. The mark is a fixed value that does not repeat the input's
// numbers.
TEST_F(MarkupRewriteTest, ContentAndBleedBoxesAreMarkedOnlyWhenTheyLeaveThePage) {
  struct Row {
    const char* attributes;
    const char* expected;  // what the start tag carries, or "" for neither
  } rows[] = {
      {" ContentBox=\"0,0,816,1056\"", ""},
      {" ContentBox=\"-1,0,816,1056\"", " ContentBox=\"-1,0,0,0\""},
      {" ContentBox=\"10,10,900,100\"", " ContentBox=\"-1,0,0,0\""},
      {" BleedBox=\"-10,-10,836,1076\"", ""},
      {" BleedBox=\"0,0,816,1056\"", ""},
      {" BleedBox=\"5,0,816,1056\"", " BleedBox=\"1,0,0,0\""},
      {" BleedBox=\"0,0,800,1056\"", " BleedBox=\"1,0,0,0\""},
  };
  JobProperty job{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.attributes);
    xpstest::TempDir dir;
    fs::path in = dir.path / "in.xps";
    xpstest::BuildPackage(pptest::PackageItems({{kPageName, Page(row.attributes, kRed)}}), in);
    pptest::Rewritten r = pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056));
    ASSERT_EQ(r.hr, S_OK);
    // Cut at the first closing bracket, so that the searches see the root's attributes and nothing
    // from the content.
    std::string tag = r.page.substr(0, r.page.find('>'));
    if (*row.expected) {
      EXPECT_NE(tag.find(row.expected), std::string::npos) << tag;
      // The first and the last match being the same means that one box is written, without a
      // second copy or the other kind beside it.
      EXPECT_EQ(tag.find("Box="), tag.rfind("Box=")) << tag;
    } else {
      EXPECT_EQ(tag.find("Box="), std::string::npos) << tag;
    }
  }
  // Too few numbers, too many, and text that is not a number. The exact code is compared here, not
  // just failure.
  for (const char* bad : {" ContentBox=\"0,0,816\"", " BleedBox=\"0,0,816,1056,3\"", " ContentBox=\"a,b,c,d\""}) {
    SCOPED_TRACE(bad);
    xpstest::TempDir dir;
    fs::path in = dir.path / "in.xps";
    xpstest::BuildPackage(pptest::PackageItems({{kPageName, Page(bad, kRed)}}), in);
    EXPECT_EQ(pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056)).hr, E_FAIL);
  }
}

// The base is a folder and ends in a slash. From /Documents/1/Pages/, three steps up reach the
// root, so "../../../a.png" gives /a.png, and a fourth step fails. S_FALSE answers a URI that
// starts at the root already, with either kind of slash; it counts as success under SUCCEEDED, so
// the rows compare the exact code.
TEST(MarkupText, RelativeUrisResolveAgainstTheFolder) {
  struct Row {
    const char16_t* base;
    const char16_t* uri;
    HRESULT hr;
    const char16_t* expected;
  } rows[] = {
      {u"/Documents/1/Pages/", u"../Resources/a.png", S_OK, u"/Documents/1/Resources/a.png"},
      {u"/Documents/1/Pages/", u"a.png", S_OK, u"/Documents/1/Pages/a.png"},
      {u"/Documents/1/Pages/", u"./a.png", S_OK, u"/Documents/1/Pages/a.png"},
      {u"/Documents/1/Pages/", u"..\\Resources\\a.png", S_OK, u"/Documents/1/Resources/a.png"},
      {u"/Documents/1/Pages/", u"  Images/a.png", S_OK, u"/Documents/1/Pages/Images/a.png"},
      {u"/Documents/1/Pages/", u"../../../a.png", S_OK, u"/a.png"},
      {u"/Documents/1/Pages/", u"../../../../a.png", E_FAIL, u""},
      {u"/Documents/1/Pages/", u"/Resources/a.png", S_FALSE, u""},
      {u"/Documents/1/Pages/", u"\\Resources\\a.png", S_FALSE, u""},
      {u"/", u"Resources/a.png", S_OK, u"/Resources/a.png"},
      {u"/", u"../a.png", E_FAIL, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(xpstest::Utf8(row.uri));
    std::u16string out;
    EXPECT_EQ(ResolveRelativeUri(row.base, row.uri, &out), row.hr);
    // The output text is compared just for S_OK; for the other two codes the rows make no claim
    // about it.
    if (row.hr == S_OK) {
      EXPECT_EQ(xpstest::Utf8(out), xpstest::Utf8(row.expected));
    }
  }
}

// Counts matches that do not overlap, since the search resumes behind each one: "aa" is found once
// in "aaa". The text looked for must not be empty, or the position would never move on and the
// loop would not end.
size_t Occurrences(const std::string& text, const std::string& of) {
  size_t n = 0;
  for (size_t at = text.find(of); at != std::string::npos; at = text.find(of, at + of.size())) ++n;
  return n;
}

// The URI is pasted in unescaped, so it has to be valid attribute text already. The same holds for
// the source in ImagePathNaming.
std::string GlyphsNaming(const std::string& fontUri) {
  return "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" FontUri=\"" + fontUri +
         "\" UnicodeString=\"x\"/>";
}

std::string ImagePathNaming(const std::string& source) {
  return "<Path Data=\"M 100,400 L 400,400 400,600 100,600 Z\"><Path.Fill><ImageBrush ImageSource=\"" + source +
         "\" Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\" Viewport=\"0,0,8,8\" ViewportUnits=\"Absolute\" "
         "TileMode=\"Tile\"/></Path.Fill></Path>";
}

// A page names the same resource on every run, in whatever form the
// application wrote: each use must come out as the part it names, and a
// part missing from the page's resources must still refuse the page
// however many found ones came before.
TEST_F(MarkupRewriteTest, RepeatedResourceNamesResolveAsEachUseNames) {
  const std::string font = brnt::testing::ReadHostFile(FontPath());
  const std::string png = pptest::RedPng();
  const std::string fonts = "/Documents/1/Resources/Fonts/";
  struct Row {
    const char* name;
    std::string body;
    Items extra;
    bool ok;
    // Attribute text and the exact number of times it must occur. A count of 0 means the text must
    // not appear.
    std::vector<std::pair<std::string, size_t>> counts;
  };
  // The repeated uses come before the second font in the page. If the answer for the first name
  // were given to the second as well, the counts would be 501 and 0 in place of 500 and 1.
  std::string fiveHundred;
  for (int i = 0; i < 500; ++i) fiveHundred += GlyphsNaming("../Resources/Fonts/dejavu.ttf");
  // The names that can be found come first, so the missing one is met after lookups that
  // succeeded.
  std::string threeThenMissing;
  for (int i = 0; i < 3; ++i) threeThenMissing += GlyphsNaming("../Resources/Fonts/dejavu.ttf");
  // Both parts hold the same font data, so nothing but the name written on the page tells them
  // apart.
  const Items twoFonts{{"Documents/1/Resources/Fonts/dejavu.ttf", font},
                       {"Documents/1/Resources/Fonts/second.ttf", font}};
  // The same text from the page's folder and from a dictionary's folder
  // names two parts.
  Items twoFolders{{"Documents/1/Resources/Images/red.png", png}, {"Documents/1/Pages/Images/red.png", png}};
  // Both parts exist, so taking the wrong folder would not make the rewrite fail. It shows in the
  // counts instead: one use from the dictionary must lead to Resources/Images and two from the
  // page to Pages/Images.
  twoFolders["Documents/1/Resources/images.dict"] =
      "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
      "<ImageBrush x:Key=\"picture\" ImageSource=\"Images/red.png\" Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\" "
      "Viewport=\"0,0,8,8\" ViewportUnits=\"Absolute\" TileMode=\"Tile\"/></ResourceDictionary>";
  // In the second row the four uses, two of them written alike, must all come out as one absolute
  // name, and the search for a value starting with a dot confirms that no relative form is left.
  const std::vector<Row> rows = {
      {"one font on every run and a second once",
       fiveHundred + GlyphsNaming("../Resources/Fonts/second.ttf"),
       twoFonts,
       true,
       {{"FontUri=\"" + fonts + "dejavu.ttf\"", 500}, {"FontUri=\"" + fonts + "second.ttf\"", 1}}},
      {"one font in three forms",
       GlyphsNaming("../Resources/Fonts/dejavu.ttf") + GlyphsNaming(fonts + "dejavu.ttf") +
           GlyphsNaming("./../Resources/Fonts/dejavu.ttf") + GlyphsNaming("../Resources/Fonts/dejavu.ttf"),
       twoFonts,
       true,
       {{"FontUri=\"" + fonts + "dejavu.ttf\"", 4}, {"FontUri=\".", 0}}},
      {"a missing font after a found one used often",
       threeThenMissing + GlyphsNaming("../Resources/Fonts/missing.ttf"),
       twoFonts,
       false,
       {}},
      {"an image named alike by a dictionary and by the page",
       "<FixedPage.Resources><ResourceDictionary Source=\"../Resources/images.dict\"/></FixedPage.Resources>" +
           ImagePathNaming("Images/red.png") + ImagePathNaming("Images/red.png"),
       twoFolders,
       true,
       {{"ImageSource=\"/Documents/1/Resources/Images/red.png\"", 1},
        {"ImageSource=\"/Documents/1/Pages/Images/red.png\"", 2}}},
  };
  JobProperty job{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    xpstest::TempDir dir;
    fs::path in = dir.path / "in.xps";
    xpstest::BuildPackage(pptest::PackageItems({{kPageName, Page("", row.body)}}, row.extra), in);
    pptest::Rewritten r = pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056));
    if (!row.ok) {
      EXPECT_TRUE(FAILED(r.hr)) << r.page;
      continue;
    }
    ASSERT_EQ(r.hr, S_OK);
    for (const auto& [text, count] : row.counts) EXPECT_EQ(Occurrences(r.page, text), count) << text;
    EXPECT_TRUE(pptest::PageProblems(r.page, 816, 1056).empty()) << r.page;
  }
}

}  // namespace

// Every byte of a rewritten page, for a page that touches each escape the
// reader and the writer handle: predefined entities and character
// references, "&#38;" in namespace names, a literal "&#38;" in a value, text
// beyond ASCII and beyond the basic plane, the "{}" brace escape, markup
// compatibility resolved around it.
TEST_F(MarkupRewriteTest, APageWithEveryEscapeIsRewrittenByteForByte) {
  // The literals break after \x9F because a hexadecimal escape takes in every hex digit that
  // follows, and the next letter is an "e". In the text, "&amp;#38;" stands for the five
  // characters "&#38;" and must not be decoded a second time, whereas "&#38;" in the Canvas name
  // is one ampersand.
  const std::string page =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:v=\"urn:velnora:a&amp;b\" xmlns:lit=\"urn:velnora:c&#38;d\" mc:Ignorable=\"v lit\" "
      "Width=\"816\" Height=\"1056\" xml:lang=\"de-&amp;\" v:Hint=\"&#38;\">"
      "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"r&amp;d\" Color=\"#FFFF0000\"/>"
      "</ResourceDictionary></FixedPage.Resources>\n  "
      "<v:Extra v:Level=\"2\"><Path Data=\"M 0,0 L 1,1\" Fill=\"#FF0000FF\"/></v:Extra>"
      "<lit:Extra/>"
      "<mc:AlternateContent xmlns:w=\"http://schemas.microsoft.com/xps/2005/06\">"
      "<mc:Choice Requires=\"w\"><w:Canvas Name=\"c&#38;d\">"
      "<w:Path Data=\"M 10,10 L 20,20\" Fill=\"{StaticResource r&amp;d}\"/></w:Canvas></mc:Choice>"
      "<mc:Fallback><Path Data=\"M 0,0\" Fill=\"#FF00FF00\"/></mc:Fallback></mc:AlternateContent>"
      "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" "
      "FontUri=\"../Resources/Fonts/dejavu.ttf\" "
      "UnicodeString=\"{}{a&amp;b} Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9D\x84\x9E&#x1F600; &amp;#38; &lt;&gt;&quot;'\" xml:lang=\"fr\"/>"
      "<Canvas Name=\"tab&#9;line&#10;cr&#13;\" RenderTransform=\"1,0,0,1,0,0\">text &amp; more</Canvas>"
      "</FixedPage>";
  // The elements and attributes of v and lit are gone, as are the fallback, the w prefix and the
  // loose text. The root's resources move to a Canvas around the content, inside the clipping one,
  // hence the two closing tags at the end. The number for U+1F600 comes out as its four UTF-8
  // bytes, but tab, line feed and carriage return stay character references, because an XML reader
  // turns the raw characters in an attribute into spaces. Empty elements get a separate end tag,
  // and the double spaces in the root tag count too.
  const std::string expected =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"  "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" xml:lang=\"de-&amp;\"  "
      "Width=\"816.000000\" Height=\"1056.000000\">"
      "<Canvas Clip=\"M0,0L816.000000,0L816.000000,1056.000000L0,1056.000000Z\">"
      "<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"r&amp;d\" Color=\"#FFFF0000\">"
      "</SolidColorBrush></ResourceDictionary></Canvas.Resources>"
      "<Canvas Name=\"c&amp;d\"><Path Data=\"M 10,10 L 20,20\" Fill=\"{StaticResource r&amp;d}\"></Path></Canvas>"
      "<Glyphs OriginX=\"100\" OriginY=\"200\" FontRenderingEmSize=\"40\" Fill=\"#FF000000\" "
      "FontUri=\"/Documents/1/Resources/Fonts/dejavu.ttf\" "
      "UnicodeString=\"{}{a&amp;b} Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9D\x84\x9E\xF0\x9F\x98\x80 &amp;#38; &lt;&gt;&quot;&apos;\" xml:lang=\"fr\"></Glyphs>"
      "<Canvas Name=\"tab&#x9;line&#xA;cr&#xD;\" RenderTransform=\"1,0,0,1,0,0\"></Canvas>"
      "</Canvas></Canvas></FixedPage>";
  // The font has to be in the package even though nothing is drawn here, since a page naming a
  // missing font is refused.
  Items items = pptest::PackageItems(
      {{kPageName, page}}, {{"Documents/1/Resources/Fonts/dejavu.ttf", brnt::testing::ReadHostFile(FontPath())}});
  xpstest::TempDir dir;
  fs::path in = dir.path / "in.xps";
  xpstest::BuildPackage(items, in);
  JobProperty job{};
  pptest::Rewritten r = pptest::RewriteFirstPage(in, job, pptest::PlainRecord(816, 1056));
  ASSERT_EQ(r.hr, S_OK) << page;
  EXPECT_EQ(r.page, expected);
  // The expected text is written by hand, so the general page rules are checked on the result as
  // well as the match.
  EXPECT_TRUE(pptest::PageProblems(r.page, 816, 1056).empty()) << r.page;
}
