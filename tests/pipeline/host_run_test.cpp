// Real documents through the host and three pass-through filters, each on
// its own thread: MuPDF renders every output page as it rendered the input.
#include "pipeline_host_fixture.h"
#include "xps_pages.h"

#include <win/errors.h>
#include <win/spooler.h>

namespace {

using namespace hosttest;

// These names are bound by reference to the relationship type strings of xps_pages.h, so nothing
// is copied. In the packages below each one is the first half of a Relationships pair, and the
// second half is the part it points to.
const std::string& kStart = xpspages::kStartPart;
const std::string& kResource = xpspages::kRequiredResource;
const std::string& kTicket = xpspages::kPrintTicketPart;
const std::string& kThumbnail = xpspages::kThumbnailPart;
const std::string& kDiscard = xpspages::kDiscardControlPart;

using xpspages::Relationships;

// The level goes into an XML comment: tickets made for "job" and "page 1" differ in their bytes
// but carry no settings. The level must not contain two hyphens in a row, which would break the
// mark-up.
std::string Ticket(const std::string& level) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><psf:PrintTicket "
         "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "version=\"1\"><!-- " +
         level + " --></psf:PrintTicket>";
}

// Width and height are XPS units of 1/96 inch, so Page(480, 320, ...) is 5 inches wide. The body
// is put in as it is and must be well-formed mark-up already.
std::string Page(int width, int height, const std::string& body) {
  return "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"" + std::to_string(width) +
         "\" Height=\"" + std::to_string(height) + "\" xml:lang=\"en-GB\">" + body + "</FixedPage>";
}

// The origin is the left end of the text's baseline, not its top corner. Text and font go
// unescaped into attributes, so quotes, ampersands and angle brackets must stay out of them. A
// font name without a leading slash is resolved against the page's own folder.
std::string Glyphs(const std::string& font, int size, int x, int y, const std::string& text, const char* fill) {
  return "<Glyphs FontUri=\"" + font + "\" FontRenderingEmSize=\"" + std::to_string(size) + "\" OriginX=\"" +
         std::to_string(x) + "\" OriginY=\"" + std::to_string(y) + "\" UnicodeString=\"" + text + "\" Fill=\"" + fill +
         "\"/>";
}

// The path and the brush's viewport describe the same rectangle, so the image fills the shape
// exactly once. With x 24, y 90 and a size of 200 by 200 the path is "M 24,90 h 200 v 200 h -200
// Z" and the viewport "24,90,200,200". The viewbox takes the same 16 by 16 units of every image,
// which are stretched to that size.
std::string Image(const std::string& uri, int x, int y, int w, int h) {
  std::string box = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
  return "<Path Data=\"M " + std::to_string(x) + "," + std::to_string(y) + " h " + std::to_string(w) + " v " +
         std::to_string(h) + " h -" + std::to_string(w) + " Z\"><Path.Fill><ImageBrush ImageSource=\"" + uri +
         "\" Viewbox=\"0,0,16,16\" ViewboxUnits=\"Absolute\" Viewport=\"" + box +
         "\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>";
}

// Two documents of two and one pages; PrintTickets for the job, the first
// document and two pages; thumbnails for the package and a page; two fonts,
// one shared by every page; a PNG and a JPEG image; the first page and the
// shared font stored as interleaved pieces; a discard-control part.
std::map<std::string, std::string> HandMadePackage(const fs::path& png, const fs::path& jpeg) {
  // Both fonts are read from the system, so these tests need DejaVu installed at these paths.
  const std::string sans = ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::string bold = ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  const std::string pngBytes = ReadHostFile(png), jpegBytes = ReadHostFile(jpeg);
  std::map<std::string, std::string> i;
  i["[Content_Types].xml"] =
      xpspages::ContentTypes({{"/DiscardControl.dc", "application/vnd.ms-package.xps-discard-control+xml"}});
  i["_rels/.rels"] =
      Relationships({{kStart, "/Job.fdseq"}, {kThumbnail, "/Thumbnails/job.png"}, {kDiscard, "/DiscardControl.dc"}});
  // The sentinel is the only page of the second document. The bold font is last used on the second
  // page of the first document, so discarding it at the sentinel takes nothing that a later page
  // needs.
  i["DiscardControl.dc"] =
      "<DiscardControl xmlns=\"http://schemas.microsoft.com/xps/2005/06/discard-control\">"
      "<Discard SentinelPage=\"/Documents/2/Pages/1.fpage\" Target=\"/Resources/bold.ttf\"/></DiscardControl>";
  i["Thumbnails/job.png"] = pngBytes;
  // One source is absolute and the other relative. The sequence lies at the package root, so
  // "Documents/2/FixedDocument.fdoc" resolves to /Documents/2/FixedDocument.fdoc, and both forms
  // have to be followed for all three pages to appear.
  i["Job.fdseq"] =
      "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
      "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>"
      "<DocumentReference Source=\"Documents/2/FixedDocument.fdoc\"/></FixedDocumentSequence>";
  // A part's relationships lie in a _rels folder beside it, under the part's name with .rels
  // added. The job's ticket therefore hangs from the sequence, as the document and page tickets
  // further down hang from their own parts.
  i["_rels/Job.fdseq.rels"] = Relationships({{kTicket, "/Tickets/job.xml"}});
  i["Tickets/job.xml"] = Ticket("job");
  i["Documents/1/FixedDocument.fdoc"] =
      "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><PageContent Source=\"Pages/1.fpage\"/>"
      "<PageContent Source=\"Pages/2.fpage\"/></FixedDocument>";
  i["Documents/1/_rels/FixedDocument.fdoc.rels"] = Relationships({{kTicket, "/Tickets/document1.xml"}});
  i["Tickets/document1.xml"] = Ticket("document 1");
  std::string page1 =
      Page(480, 320,
           Glyphs("/Resources/sans.ttf", 30, 24, 60, "Hand-made page one", "#FF102080") +
               Image("/Resources/swatch.png", 24, 90, 200, 200) + Image("/Resources/photo.jpg", 250, 90, 200, 200));
  // The cut is made by byte count alone and may fall inside a tag, so the page can be parsed only
  // after its pieces are joined. With an odd length the second piece gets the extra byte.
  size_t half = page1.size() / 2;
  i["Documents/1/Pages/1.fpage/[0].piece"] = page1.substr(0, half);
  i["Documents/1/Pages/1.fpage/[1].last.piece"] = page1.substr(half);
  // The relationships are named for the whole part, 1.fpage, although the package holds that page
  // only as pieces.
  i["Documents/1/Pages/_rels/1.fpage.rels"] = Relationships({{kResource, "/Resources/sans.ttf"},
                                                             {kResource, "/Resources/swatch.png"},
                                                             {kResource, "/Resources/photo.jpg"},
                                                             {kTicket, "/Tickets/page1.xml"},
                                                             {kThumbnail, "/Thumbnails/page1.png"}});
  i["Tickets/page1.xml"] = Ticket("page 1");
  i["Thumbnails/page1.png"] = pngBytes;
  // From /Documents/1/Pages/ the three steps up lead to the root, so the first font is
  // /Resources/bold.ttf. The second font is named absolutely and is the one that the other pages
  // use too.
  i["Documents/1/Pages/2.fpage"] =
      Page(320, 480,
           Glyphs("../../../Resources/bold.ttf", 26, 20, 50, "Portrait, bold", "#FF000000") +
               Glyphs("/Resources/sans.ttf", 16, 20, 90, "and the shared font", "#FF804000") +
               "<Path Data=\"M 40,150 L 280,150 L 160,420 Z\" Fill=\"#FF20A060\" Stroke=\"#FF000000\" "
               "StrokeThickness=\"3\"/>");
  i["Documents/1/Pages/_rels/2.fpage.rels"] = Relationships({{kResource, "../../../Resources/bold.ttf"},
                                                             {kResource, "/Resources/sans.ttf"},
                                                             {kTicket, "/Tickets/page2.xml"}});
  i["Tickets/page2.xml"] = Ticket("page 2");
  i["Documents/2/FixedDocument.fdoc"] =
      "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><PageContent "
      "Source=\"/Documents/2/Pages/1.fpage\"/></FixedDocument>";
  i["Documents/2/Pages/1.fpage"] = Page(400, 400,
                                        Glyphs("/Resources/sans.ttf", 24, 30, 60, "Second document", "#FF700070") +
                                            Image("/Resources/swatch.png", 100, 100, 200, 200));
  // This page has neither a ticket nor a thumbnail, and its document has no relationships at all,
  // so the package also covers parts without them. The swatch image is the one from the first
  // page, which makes it a resource shared across documents.
  i["Documents/2/Pages/_rels/1.fpage.rels"] =
      Relationships({{kResource, "/Resources/sans.ttf"}, {kResource, "/Resources/swatch.png"}});
  // The division rounds down and the last piece runs to the end, so no byte is lost: 100 bytes
  // would be cut into 33, 33 and 34. The middle name has no ".last", which marks the final piece
  // only.
  size_t third = sans.size() / 3;
  i["Resources/sans.ttf/[0].piece"] = sans.substr(0, third);
  i["Resources/sans.ttf/[1].piece"] = sans.substr(third, third);
  i["Resources/sans.ttf/[2].last.piece"] = sans.substr(2 * third);
  i["Resources/bold.ttf"] = bold;
  i["Resources/swatch.png"] = pngBytes;
  i["Resources/photo.jpg"] = jpegBytes;
  return i;
}

// Besides the fixture, each test gets fresh swatch images in dir_ for HandMadePackage, and a check
// that reads the filters' logs to see which pages went through them.
class HostRunTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const fs::path data = brnt::testing::SourceDir() / "tests/data/pipeline";
    for (const char* device : {"png16m", "jpeg"}) {
      // The device's first letter picks the extension: png16m writes swatch.png and jpeg writes
      // swatch.jpg. HandMadePackage is later given these two names.
      fs::path out = dir_ / (std::string("swatch.") + (device[0] == 'p' ? "png" : "jpg"));
      ASSERT_EQ(Shell(std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=") + device + " -o " + Quote(out) +
                      " " + Quote(data / "swatch.ps")),
                0);
    }
  }

  // Each page went through all three filters, in order of the document.
  void ExpectPagesThroughEveryFilter(const std::vector<std::string>& pages) {
    // Each filter keeps its own log, so a page lost or reordered between two filters shows up
    // under the name of the first one that saw it wrong.
    for (const char* m : {"TstFilterA", "TstFilterB", "TstFilterC"}) {
      SCOPED_TRACE(m);
      std::vector<std::string> seen;
      for (const auto& line : LogOf(m)) {
        // "part page " is ten characters long, and what follows is the part's name, such as
        // /Documents/1/Pages/1.fpage. A shorter line simply compares unequal.
        if (line.compare(0, 10, "part page ") == 0) seen.push_back(line.substr(10));
      }
      // The whole lists are compared, so a missing page, a page seen twice and a swapped pair all
      // fail. This needs a log that holds a single run.
      EXPECT_EQ(seen, pages);
      EXPECT_TRUE(Logged(m, "finished 0x00000000"));
    }
  }
};

// Two sources are printed on two printers, four runs in all. The source document goes through
// Ghostscript first, and its XPS output is then both the host's input and the reference for the
// rendering.
TEST_F(HostRunTest, GhostscriptDocumentsComeOutPixelIdentical) {
  const fs::path data = brnt::testing::SourceDir() / "tests/data";
  fs::path pdf = dir_ / "report.pdf";
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o " + Quote(pdf) + " " +
                  Quote(data / "pipeline/report.ps")),
            0);
  const struct {
    const char* name;
    fs::path source;
    size_t pages;
  } cases[] = {
      {"from a PDF: text, an image with a colour profile, two page sizes", pdf, 3},
      {"from PostScript: text, shapes and an image", data / "xps/two_pages.ps", 2},
  };
  for (const auto& c : cases) {
    for (const char* printer : {kPrinter, kFrameworkPrinter}) {
      SCOPED_TRACE(std::string(c.name) + ", printer " + printer);
      fs::path in = dir_ / "in.xps", out = dir_ / "out.xps";
      // The previous round used the same output name. Without the removal its file could be taken
      // for the result of a run that wrote nothing.
      fs::remove(out);
      GhostscriptXps(c.source, in);
      Result r = Host({in.string(), out.string()}, "", printer);
      ASSERT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(r.err, "") << "nothing on stderr when it is no terminal";
      ExpectSameRendering(in, out, c.pages);
      // This compares addresses, not text, which works because the loop's list holds kPrinter
      // itself. The log checks below apply to that printer only.
      if (printer != kPrinter) continue;
      std::vector<std::string> pages;
      // Pages are numbered from 1, so a three-page case expects /Documents/1/Pages/1.fpage to
      // /Documents/1/Pages/3.fpage.
      for (size_t p = 1; p <= c.pages; ++p) pages.push_back("/Documents/1/Pages/" + std::to_string(p) + ".fpage");
      ExpectPagesThroughEveryFilter(pages);
    }
  }
}

// The same package is printed on both printers. The run on kPrinter comes second, so that the logs
// and the listing examined afterwards belong to it.
TEST_F(HostRunTest, HandMadePackageComesOutPixelIdenticalWithItsTicketsAndThumbnails) {
  fs::path in = dir_ / "hand.xps", out = dir_ / "hand-out.xps", framework = dir_ / "hand-framework.xps";
  xpstest::BuildPackage(HandMadePackage(dir_ / "swatch.png", dir_ / "swatch.jpg"), in);
  Result viaFramework = Host({in.string(), framework.string()}, "", kFrameworkPrinter);
  ASSERT_EQ(viaFramework.rc, 0) << viaFramework.err;
  ExpectSameRendering(in, framework, 3);
  Result r = Host({in.string(), out.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  ExpectSameRendering(in, out, 3);
  ExpectPagesThroughEveryFilter(
      {"/Documents/1/Pages/1.fpage", "/Documents/1/Pages/2.fpage", "/Documents/2/Pages/1.fpage"});
  for (const char* m : {"TstFilterA", "TstFilterC"}) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(Logged(m, "part document /Documents/2/FixedDocument.fdoc")) << "the second document is carried";
  }
  // What the filters saw again comes out: every level's ticket, the
  // thumbnails, each shared resource once and no pieces.
  std::string listing;
  // Every name is closed by a line break so that a search can match the end of a name. Without it
  // "Resources/sans.ttf" would also be found in "Resources/sans.ttf/[0].piece".
  for (const auto& item : xpstest::ZipItems(out)) listing += item + "\n";
  for (const char* item : {"Tickets/job.xml\n", "Tickets/document1.xml\n", "Tickets/page1.xml\n", "Tickets/page2.xml\n",
                           "Thumbnails/job.png\n", "Thumbnails/page1.png\n", "Resources/sans.ttf\n",
                           "Resources/bold.ttf\n", "Resources/photo.jpg\n"}) {
    EXPECT_NE(listing.find(item), std::string::npos) << item << " missing from\n" << listing;
  }
  EXPECT_EQ(listing.find(".piece"), std::string::npos) << listing;
  size_t first = listing.find("Resources/swatch.png\n");
  EXPECT_EQ(listing.find("Resources/swatch.png\n", first + 1), std::string::npos) << "shared image stored once";
}

// Pages of Ghostscript text take a few hundred KB, more than the reader's
// queue holds, and some pages take megabytes: each is read only once there
// is room for it, and every one still reaches every filter in its turn and
// comes out whole.
TEST_F(HostRunTest, PagesLargerThanWhatTheQueuesHoldAllComeOutInOrder) {
  // The sizes run from 10 bytes to 3 MB (3 << 20 is 3145728). Tiny pages stand right behind large
  // ones, where they would overtake if the order were not kept.
  const size_t sizes[] = {600 << 10, 1 << 10, 300 << 10, 300 << 10, 3 << 20, 10, 300 << 10, 1 << 10};
  std::map<std::string, std::string> items;
  items["[Content_Types].xml"] = xpspages::ContentTypes();
  items["_rels/.rels"] = Relationships({{kStart, "/Job.fdseq"}});
  items["Job.fdseq"] =
      "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
      "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>";
  std::string document = "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  std::vector<std::string> pages;
  for (size_t n = 0; n < std::size(sizes); ++n) {
    // Item names in the package have no leading slash, while part names in the mark-up and in the
    // logs do. Hence the slash added here and the substr(1) further down.
    std::string name = "Documents/1/Pages/" + std::to_string(n + 1) + ".fpage";
    document += "<PageContent Source=\"/" + name + "\"/>";
    pages.push_back("/" + name);
    // Mark-up that compresses as little as text pages do, so that the
    // pages are as large in the package as in memory.
    std::string filler;
    // Each page has its own seed, so the pages differ from one another but are the same in every
    // run.
    uint32_t seed = uint32_t(n + 1);
    while (filler.size() < sizes[n]) {
      // The unsigned product wraps at 32 bits, as this kind of generator needs. The letter comes
      // from the upper bits, since the low ones repeat after a short cycle. On page 1 the seed
      // becomes 1103527590, shifted down 16838, remainder 16, so the filler starts with "q".
      // Lower-case letters alone can never end the surrounding XML comment.
      seed = seed * 1103515245u + 12345u;
      filler += char('a' + (seed >> 16) % 26);
    }
    items[name] = Page(400, 400, "<!-- page " + std::to_string(n + 1) + " " + filler + " -->");
  }
  items["Documents/1/FixedDocument.fdoc"] = document + "</FixedDocument>";
  fs::path in = dir_ / "large.xps", out = dir_ / "large-out.xps";
  xpstest::BuildPackage(items, in);
  Result r = Host({in.string(), out.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  ExpectPagesThroughEveryFilter(pages);
  for (size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE(pages[n]);
    fs::path page = dir_ / "page";
    ASSERT_EQ(Shell("unzip -p " + Quote(out) + " " + Quote(pages[n].substr(1)) + " > " + Quote(page)), 0);
    // The bytes are compared, not the rendering, because the filler is a comment and draws
    // nothing. A plain truth check keeps a failure from printing megabytes of page text.
    EXPECT_TRUE(ReadHostFile(page) == items[pages[n].substr(1)]) << "the page comes out as it went in";
  }
}

// The first line in each filter's log tells what the filter was given at its start. All three must
// show the same job number, printer, handle and ticket.
TEST_F(HostRunTest, PropertyBagCarriesTheJobPrinterHandleAndTicket) {
  fs::path in = dir_ / "in.xps", out = dir_ / "out.xps", ticket = dir_ / "user.xml";
  GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in);
  // The ticket is written without a line break, so it fits whole into the single log line it is
  // compared with.
  const std::string userTicket =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "version=\"1\"><psf:Feature name=\"psk:PageOrientation\"/></psf:PrintTicket>";
  WriteHostFile(ticket, userTicket);
  const std::string expected = std::string("init job=4321 printer=") + kPrinter + " handle=set ticket=" + userTicket;
  Result r = Host({"--ticket", ticket.string(), "--job-id", "4321", in.string(), out.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const char* m : {"TstFilterA", "TstFilterB", "TstFilterC"}) {
    SCOPED_TRACE(m);
    // This has to stop the test, since taking element 0 of an empty list is undefined.
    ASSERT_FALSE(LogOf(m).empty());
    EXPECT_EQ(LogOf(m)[0], expected);
  }
}

// The two runs must get job numbers 1 and 2, which holds only while no other job has been created
// on the fixture's machine.
TEST_F(HostRunTest, WithoutJobIdTheJobIsCreatedInTheSpoolerAndADefaultTicketIsUsed) {
  fs::path in = dir_ / "report.xps", out = dir_ / "out.xps";
  GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Result r = Host({in.string(), out.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<std::string> lines = LogOf("TstFilterA");
    ASSERT_FALSE(lines.empty());
    // The text after the number closes it off: "init job=1 printer=" does not match a line for job
    // 10.
    const std::string prefix = "init job=" + std::to_string(run) + " printer=";
    EXPECT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
    EXPECT_NE(lines[0].find("ticket=<?xml"), std::string::npos) << lines[0];
    // The namespace prefix is left open; only the element's local name and the space after it are
    // looked for.
    EXPECT_NE(lines[0].find(":PrintTicket "), std::string::npos) << lines[0];
    // The spooler knows the job by the document's name.
    HANDLE printer = nullptr;
    // Each character is widened by itself, which is right for ASCII names only. kPrinter must stay
    // an array, as sizeof minus one counts its characters without the closing zero.
    std::u16string name(kPrinter, kPrinter + sizeof kPrinter - 1);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    // With no buffer this call only reports the size needed. It is expected to fail, so its result
    // is not checked.
    GetJobW(printer, run, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    ASSERT_TRUE(GetJobW(printer, run, 1, buffer.data(), needed, &needed));
    // pDocument points into the buffer, so the name is copied while the buffer still lives. The
    // name is the input's file name without its folder.
    EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->pDocument), u"report.xps");
    ClosePrinter(printer);
  }
}

TEST_F(HostRunTest, ProgressShowsOnATerminalOnly) {
  fs::path in = dir_ / "in.xps", out = dir_ / "out.xps", typescript = dir_ / "typescript";
  GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in);
  // The command is one string because script takes it as a single argument. Each path is quoted
  // here and the whole is quoted again below, so both shells see the paths intact.
  std::string host = Quote((brnt::testing::BinDir() / "xpspipeline").string()) + " --machine-root " +
                     Quote(machine_.root().string()) + " --printer " + Quote(kPrinter) + " " + Quote(in) + " " +
                     Quote(out);
  // script gives the host a terminal of its own.
  ASSERT_EQ(Shell("script -qec " + Quote(host) + " " + Quote(typescript) + " >/dev/null 2>&1"), 0);
  std::string shown = ReadHostFile(typescript);
  // The typescript keeps everything the terminal was sent, so earlier states of the progress can
  // still be found after the last one.
  EXPECT_NE(shown.find("xpspipeline: 2 pages done"), std::string::npos) << shown;
  EXPECT_NE(shown.find("xpspipeline: 1 page done"), std::string::npos) << shown;
  fs::remove(out);
  // This is the same job with its output captured instead of shown on a terminal; both streams
  // must then stay empty.
  Result r = Host({in.string(), out.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

}  // namespace
