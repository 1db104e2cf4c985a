// The job and page settings read from the sample tickets and their
// variants through the real XML DOM: prefixes, the private namespace,
// missing features, parameter references, malformed tickets, and the
// printer data that decides fitting and rotation.
#include "../platform/spooler_fixture.h"
#include "ticket_fixtures.h"

#include <gtest/gtest.h>
#include <ticket_settings.h>
#include <xps_filter_base.h>

#include <cstring>
#include <optional>

namespace {

using ticket_test::Dom;
using ticket_test::Edit;
using ticket_test::Edited;
using ticket_test::Fixture;
using ticket_test::WithPrefix;

// Checks how a ticket's text becomes the job, page and watermark records. The fixture turns ticket
// text into a DOM document and passes it to ReadJobSettings or ReadPageSettings along with a
// filter and a printer of the spooler fixture. The job ticket is read first, because the page
// reads go on from the same job and state records. These records live in the fixture, so a test
// that reads several pages sees what one page leaves for the next, and tests with independent rows
// clear them before each row. Most tests are tables: a sample ticket, a few text edits to it, and
// the fields that must result.
class SettingsFilter : public XpsFilterBase {
 public:
  void SetPrinter(HANDLE printer) { printerHandle = printer; }
  HANDLE Printer() const { return printerHandle; }
};

// GoogleTest builds a new object of this class for each TEST_F, so every test starts with zeroed
// records. Within one test they keep their values until the test clears them.
class TicketSettingsTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    // The XML DOM is a COM component, so COM must be running on this thread before a ticket is
    // parsed. SUCCEEDED also accepts S_FALSE, which is returned when the thread was already
    // initialised.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    printer_ = Open(PRINTER_ALL_ACCESS);
    filter_ = ComPtr<SettingsFilter>::Adopt(new SettingsFilter);
    filter_->SetPrinter(printer_);
  }
  void TearDown() override {
    // The filter goes before COM is shut down. Left to the fixture's destructor, it would be
    // released only after CoUninitialize.
    filter_.Reset();
    CoUninitialize();
    SpoolerTest::TearDown();
  }

  // Reads a job ticket into job_ and state_. A parse failure is reported with EXPECT because the
  // ASSERT macros return without a value and cannot be used in a function that returns an HRESULT;
  // the null document is then still passed on, and the caller sees the reader's error too.
  HRESULT ReadJob(const std::string& ticket) {
    ComPtr<IXMLDOMDocument2> dom = Dom(ticket);
    EXPECT_TRUE(dom.Get()) << "the ticket does not parse";
    return ReadJobSettings(*filter_, dom.Get(), &job_, &state_);
  }
  // Reads one page on top of whatever job_ and state_ hold, so ReadJob comes first. No watermark
  // is requested here; the watermark test calls ReadPageSettings itself.
  HRESULT ReadPage(const std::string& ticket) {
    ComPtr<IXMLDOMDocument2> dom = Dom(ticket);
    EXPECT_TRUE(dom.Get()) << "the ticket does not parse";
    return ReadPageSettings(*filter_, printer_, &flags_, dom.Get(), &job_, &state_, &page_);
  }
  void SetData(LPCWSTR name, const std::vector<BYTE>& bytes) {
    // SetPrinterDataW takes its value name as a non-const string, so the name is copied into a
    // buffer that may be passed that way. The const_cast on the bytes has the same reason.
    std::u16string n = name;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer_, n.data(), REG_BINARY, const_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size())));
  }
  // Packs pairs of paper code and value into the binary form the printer data uses, one record
  // straight after another. Two pairs give 2 * sizeof(PaperFeedInfoRecord) bytes, and no pairs
  // give an empty block.
  static std::vector<BYTE> Records(std::vector<std::pair<int, int>> rows) {
    std::vector<BYTE> bytes(rows.size() * sizeof(PaperFeedInfoRecord));
    for (size_t i = 0; i < rows.size(); ++i) {
      // Zeroed first, so that members other than the two set below have a known value in the
      // stored bytes.
      PaperFeedInfoRecord r{};
      r.paperCode = rows[i].first;
      r.value = rows[i].second;
      std::memcpy(bytes.data() + i * sizeof r, &r, sizeof r);
    }
    return bytes;
  }

  HANDLE printer_ = nullptr;
  ComPtr<SettingsFilter> filter_;
  JobProperty job_{};
  // What one page leaves for the next. Clearing it between two pages of the same job would make
  // the second count as a first page again.
  PageReadState state_{};
  PageProperty page_{};
  UINT32 flags_ = 0;
};

// A valid root with its namespaces declared and nothing inside. It must be read successfully, with
// every setting at its fallback, unlike the malformed tickets, which fail.
const std::string kBareTicket = "<psf:PrintTicket " + ticket_test::kPsfDecl + " " + ticket_test::kPskDecl + " " +
                                ticket_test::kPrivDecl + " version=\"1\"/>";

// The expected job settings, gathered from both records that ReadJobSettings fills. The zeros
// stand for features that were not found, so a row names only what its ticket adds. What the four
// words mean depends on layoutType: for N-up the first is the pages per sheet, while a booklet
// uses them differently.
struct JobExpect {
  INT32 layoutType = 0, bindingEdge = 0, twoSided = 0, longEdgeDuplex = 0;
  double gutterMm = 0;
  INT32 left = 0, top = 0;
  INT32 words[4] = {0, 0, 0, 0};
  INT32 fitOn = 0, fitIndex = 0, fitWidth = 0, fitHeight = 0;
  INT32 coverOn = 0, coverBin = 0, coverMedia = 0;
};

// Uses EXPECT throughout, so one run lists every field that differs. The gutter can be compared
// exactly although it is a double, because the expected values are whole millimetres.
void ExpectJob(const JobExpect& want, const JobProperty& job, const PageReadState& state) {
  EXPECT_EQ(want.layoutType, job.layoutType);
  EXPECT_EQ(want.bindingEdge, job.bindingEdge);
  EXPECT_EQ(want.gutterMm, job.bindingGutterMm);
  EXPECT_EQ(want.twoSided, job.twoSided);
  EXPECT_EQ(want.longEdgeDuplex, job.longEdgeDuplex);
  EXPECT_EQ(want.left, job.pageLeftOffset);
  EXPECT_EQ(want.top, job.pageTopOffset);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(want.words[i], job.layout.words[i]) << "layout word " << i;
  EXPECT_EQ(want.fitOn, state.fitToPageOn);
  EXPECT_EQ(want.fitIndex, state.fitPaperIndex);
  EXPECT_EQ(want.fitWidth, state.fitWidth);
  EXPECT_EQ(want.fitHeight, state.fitHeight);
  EXPECT_EQ(want.coverOn, state.coverPageOn);
  EXPECT_EQ(want.coverBin, state.coverInputBin);
  EXPECT_EQ(want.coverMedia, state.coverMediaType);
}

// The A4 fit target of the default ticket: index 1, 4960 x 7014 dots.
JobExpect Defaults() {
  // fitOn stays 0 while the target is filled in: the default ticket does not ask for fitting, but
  // its fit target is read all the same.
  JobExpect e;
  e.fitIndex = 1;
  e.fitWidth = 4960;
  e.fitHeight = 7014;
  return e;
}

TEST_F(TicketSettingsTest, JobSettingsOfTheSampleTickets) {
  const std::string base = Fixture("default.xml");
  // Takes the expectation by value, so each row changes its own copy and states only how it
  // differs from the starting point.
  auto with = [](JobExpect e, auto change) {
    change(e);
    return e;
  };
  // The sample booklet ticket's settings, whatever prefix they come under.
  const JobExpect booklet = with(Defaults(), [](JobExpect& e) {
    e.layoutType = 1;
    // longEdgeDuplex stays 0, which is how short-edge duplex is told from long-edge duplex, where
    // both are 1.
    e.twoSided = 1;
    e.words[0] = 8;
    e.words[1] = 1;
    e.words[2] = 1;
    e.words[3] = 50;
  });
  struct Row {
    const char* name;
    std::string ticket;
    JobExpect want;
  } rows[] = {
      {"default", base, Defaults()},
      {"N-up: four pages, solid border, page orders", Fixture("nup.xml"),
       with(Defaults(),
            [](JobExpect& e) {
              e.layoutType = 2;
              e.words[0] = 4;  // pages per sheet
              e.words[1] = 3;  // landscape order BottomLeft
              e.words[2] = 2;  // portrait order LeftBottom
              e.words[3] = 1;  // Solid
            })},
      {"booklet: short-edge duplex, no binding edge, signature and gutter", Fixture("booklet.xml"), booklet},
      {"poster is one-sided even when short-edge duplex is asked",
       Edited(Fixture("poster.xml"), {{"psk:OneSided", "psk:TwoSidedShortEdge"}}),
       with(Defaults(), [](JobExpect& e) { e.layoutType = 3; })},
      {"binding at the top with 12.5 mm gutter", Fixture("binding-gutter.xml"),
       with(Defaults(),
            [](JobExpect& e) {
              e.bindingEdge = 2;
              // The gutter is cut down to whole millimetres, so 12.5 mm in the ticket is expected
              // as 12.0.
              e.gutterMm = 12.0;
            })},
      {"long-edge duplex", Fixture("duplex.xml"),
       with(Defaults(),
            [](JobExpect& e) {
              e.twoSided = 1;
              e.longEdgeDuplex = 1;
            })},
      {"offsets in 0.1 mm", Fixture("offsets.xml"),
       with(Defaults(),
            [](JobExpect& e) {
              // The ticket gives lengths in micrometres and the record keeps tenths of a
              // millimetre, so 30 here is 3 mm. In the same way the row further down with 30000 in
              // the ticket expects 300.
              e.left = 30;
              e.top = -20;
            })},
      {"a left offset without a top offset gives neither",
       Edited(Fixture("offsets.xml"), {{"ns0000:JobPageTopOffset", "ns0000:SomethingElse"}}), Defaults()},
      {"PagesPerSheet 1 under JobLayoutType PagesPerSheet is no N-up",
       Edited(Fixture("nup.xml"), {{">4</psf:Value>", ">1</psf:Value>"}}), Defaults()},
      {"fit to page: the target from FitToSize", Fixture("fit-to-page.xml"),
       with(Defaults(), [](JobExpect& e) { e.fitOn = 1; })},
      {"fit target of another paper", Edited(Fixture("fit-to-page.xml"), {{"ns0000:ISOA4", "ns0000:ISOA5"}}),
       with(Defaults(),
            [](JobExpect& e) {
              e.fitOn = 1;
              // Only the option's name was edited, not its dimensions. The index follows the name
              // and becomes 2, while width and height stay at 4960 x 7014, because they are read
              // from the ticket's own numbers.
              e.fitIndex = 2;
            })},
      {"fit target unknown to the table", Edited(Fixture("fit-to-page.xml"), {{"ns0000:ISOA4", "ns0000:Foolscap"}}),
       with(Defaults(),
            [](JobExpect& e) {
              e.fitOn = 1;
              // 46 is the index for a paper name the table does not have. The size is still the
              // one given in the ticket, so it keeps its A4 values.
              e.fitIndex = 46;
            })},
      {"cover page from tray 2 on heavy paper", Fixture("cover-page.xml"),
       with(Defaults(),
            [](JobExpect& e) {
              // The cover sample also asks for long-edge duplex. The rotation test relies on this
              // when it expects the cover to take two sides.
              e.twoSided = 1;
              e.longEdgeDuplex = 1;
              e.coverOn = 1;
              e.coverBin = 259;
              e.coverMedia = 5;
            })},
      {"framework and keywords under other prefixes",
       WithPrefix(WithPrefix(Fixture("nup.xml"), "psf", "f"), "psk", "k"),
       with(Defaults(),
            [](JobExpect& e) {
              // The same values as in the plain N-up row: a name is matched by the namespace its
              // prefix is bound to, not by the letters of the prefix.
              e.layoutType = 2;
              e.words[0] = 4;
              e.words[1] = 3;
              e.words[2] = 2;
              e.words[3] = 1;
            })},
      // A merge or another producer may give the driver's namespace another
      // prefix; the private features are found under it all the same.
      {"private namespace bound to ns0001 while ns0000 names another",
       Edited(WithPrefix(Fixture("booklet.xml"), "ns0000", "ns0001"),
              {{"xmlns:ns0001=", "xmlns:ns0000=\"http://example.com/other\" xmlns:ns0001="}}),
       booklet},
      {"private features named with a prefix that names another namespace are not the driver's",
       Edited(Fixture("booklet.xml"), {{ticket_test::kPrivDecl, "xmlns:ns0000=\"http://example.com/other\""}}),
       with(JobExpect{},
            [](JobExpect& e) {
              e.twoSided = 1;  // the standard duplex feature is still read
              // The fit target is a private feature, so it is not found here. That leaves the
              // index at 46 and the size at 0, which is why this row starts from an empty
              // JobExpect and not from Defaults().
              e.fitIndex = 46;
            })},
      {"binding whose gutter refers to a missing parameter",
       Edited(Fixture("binding-gutter.xml"), {{"<psf:ParameterInit name=\"psk:JobBindAllDocumentsGutter\">",
                                               "<psf:ParameterInit name=\"psk:SomeOtherGutter\">"}}),
       with(Defaults(), [](JobExpect& e) { e.bindingEdge = 2; })},
      {"gutter given by value instead of by reference",
       Edited(Fixture("binding-gutter.xml"), {{"<psf:ParameterRef name=\"psk:JobBindAllDocumentsGutter\"/>",
                                               "<psf:Value xsi:type=\"xsd:integer\">7999</psf:Value>"}}),
       with(Defaults(),
            [](JobExpect& e) {
              e.bindingEdge = 2;
              // 7999 micrometres are 7.999 mm and must come out as 7.0, which tells cutting off
              // from rounding.
              e.gutterMm = 7.0;
            })},
      {"a ticket without any feature", kBareTicket, with(JobExpect{}, [](JobExpect& e) { e.fitIndex = 46; })},
      {"a left offset beyond the printer's range drops both offsets",
       Edited(Fixture("default.xml"), {{"JobPageLeftOffset\"><psf:Value xsi:type=\"xsd:integer\">0",
                                        "JobPageLeftOffset\"><psf:Value xsi:type=\"xsd:integer\">-2000000000"}}),
       Defaults()},
      {"an offset of 30 mm is kept",
       Edited(Fixture("default.xml"), {{"JobPageLeftOffset\"><psf:Value xsi:type=\"xsd:integer\">0",
                                        "JobPageLeftOffset\"><psf:Value xsi:type=\"xsd:integer\">30000"}}),
       with(Defaults(), [](JobExpect& e) { e.left = 300; })},
      {"a gutter beyond the printer's range counts as none",
       Edited(Fixture("binding-gutter.xml"), {{"<psf:ParameterRef name=\"psk:JobBindAllDocumentsGutter\"/>",
                                               "<psf:Value xsi:type=\"xsd:integer\">2000000000</psf:Value>"}}),
       with(Defaults(), [](JobExpect& e) { e.bindingEdge = 2; })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both records are cleared so that a value left by the row before cannot pass for one read
    // from this ticket.
    job_ = {};
    state_ = {};
    ASSERT_EQ(S_OK, ReadJob(row.ticket));
    ExpectJob(row.want, job_, state_);
  }
}

// These tickets are well-formed XML and do parse; it is the root element that is refused. The
// first row shows that the framework namespace is not accepted as the default namespace, without a
// prefix.
TEST_F(TicketSettingsTest, MalformedTicketsFailTheJobSettings) {
  struct Row {
    const char* name;
    std::string ticket;
    HRESULT expected;
  } rows[] = {
      {"the framework as the default namespace",
       Edited(Fixture("default.xml"), {{"psf:", ""}, {"xmlns:psf=", "xmlns="}}), E_FAIL},
      {"a root that is no PrintTicket", Edited(Fixture("default.xml"), {{"psf:PrintTicket", "psf:PrintCapabilities"}}),
       E_FAIL},
      {"a root in another namespace",
       Edited(Fixture("default.xml"), {{"printing/printschemaframework\"", "printing/printschemaframework/other\""}}),
       E_FAIL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared so that the check for layoutType 0 below shows that the failed read set no layout.
    job_ = {};
    EXPECT_EQ(row.expected, ReadJob(row.ticket));
    EXPECT_EQ(0, job_.layoutType);
  }
  EXPECT_EQ(E_UNEXPECTED, ReadJobSettings(*filter_, nullptr, &job_, &state_));
  // With both the ticket and the job record null, the missing record decides the result:
  // E_POINTER, not the E_UNEXPECTED of the line above.
  EXPECT_EQ(E_POINTER, ReadJobSettings(*filter_, nullptr, nullptr, &state_));
}

TEST_F(TicketSettingsTest, PageSettingsOfTheSampleTickets) {
  struct Row {
    const char* name;
    // The two tickets are separate because the job decides which page settings count. A page
    // ticket with poster settings, read under a job that is no poster, must leave the poster
    // fields at 0.
    std::string jobTicket, pageTicket;
    PageProperty want;
    INT32 firstPagePortrait;
  };
  auto page = [](auto change) {
    PageProperty p{};
    // The sizes match whole dots at 300 dpi, doubled. For 210 mm that is 2480.3, cut to 2480 and
    // doubled to 4960; for 297 mm it is 3507.9, cut to 3507 and doubled to 7014. Computing 297 mm
    // directly at 600 dpi would give 7015.
    p.mediaWidth = p.targetWidth = 4960;
    p.mediaHeight = p.targetHeight = 7014;
    p.mediaMarginX = p.mediaMarginY = p.targetMarginX = p.targetMarginY = 100;
    p.portrait = 1;
    p.pageNumber = 1;
    p.resolutionX = 600;
    p.scalingPercent = 100;
    change(p);
    return p;
  };
  const std::string base = Fixture("default.xml");
  // The sample ticket with its A4 media width or its scaling given as `value`.
  auto mediaWidth = [&](const std::string& value) {
    // The psk prefix is part of the text to replace, because the fit target has a width property
    // of its own under the ns0000 prefix, which must stay as it is.
    const std::string width = "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">";
    return Edited(base, {{width + "210000", width + value}});
  };
  // The rows built with this mark the accepted range, 25 to 400 with both ends included. Values
  // outside it, such as 24 or 401, become 100 and are not moved to the nearest limit.
  auto scaling = [&](const std::string& value) {
    const std::string percent = "PageScaling\"><psf:Value xsi:type=\"xsd:integer\">";
    return Edited(base, {{percent + "100", percent + value}});
  };
  Row rows[] = {
      {"default A4 portrait", base, base, page([](PageProperty&) {}), 1},
      {"A3 fitted to A4", Fixture("fit-to-page.xml"), Fixture("fit-to-page.xml"), page([](PageProperty& p) {
         // Only the media becomes A3. The target keeps the A4 size, since that is the paper the
         // page is fitted to.
         p.mediaWidth = 7014;
         p.mediaHeight = 9920;
         p.fitToPage = 1;
       }),
       1},
      {"scaling 50", base, Fixture("scaling.xml"), page([](PageProperty& p) { p.scalingPercent = 50; }), 1},
      {"scaling absent", base, Edited(base, {{"ns0000:PageScaling", "ns0000:Scale"}}), page([](PageProperty&) {}), 1},
      {"landscape, printed upside down", base, Fixture("landscape-reversed.xml"), page([](PageProperty& p) {
         // Width and height stay as they are for upright A4: orientation is recorded in its own
         // field and does not swap the dimensions.
         p.portrait = 0;
         p.landscapeReversed = 1;
       }),
       0},
      {"portrait reversed", base,
       Edited(base, {{"<psf:Feature name=\"ns0000:PagePortraitDirection\"><psf:Option name=\"ns0000:Normal\"/>",
                      "<psf:Feature name=\"ns0000:PagePortraitDirection\"><psf:Option name=\"ns0000:Reversed\"/>"}}),
       page([](PageProperty& p) { p.portraitReversed = 1; }), 1},
      {"resolution 1200 dpi", base,
       Edited(base, {{"X0600Y0600L2", "X1200Y1200L2"},
                     {"ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">600",
                      "ResolutionX\"><psf:Value "
                      "xsi:type=\"xsd:integer\">1200"}}),
       page([](PageProperty& p) { p.resolutionX = 1200; }), 1},
      {"poster of four tiles", Fixture("poster.xml"), Fixture("poster.xml"), page([](PageProperty& p) {
         p.posterType = 1;
         p.posterSheetOrientation = 2;
         p.posterTilesX = 2;
         p.posterTilesY = 2;
         p.posterCropMarks = 1;
         // The ticket says #FF102030. The first two digits are dropped and the other six become
         // the colour.
         p.posterCropMarksColor = 0x102030;
         p.posterOverlap = 123;
       }),
       1},
      {"poster with the default choices", Edited(base, {{"ns0000:PagesPerSheet\"/>", "ns0000:PosterPrint\"/>"}}),
       Edited(base, {{"ns0000:PagesPerSheet\"/>", "ns0000:PosterPrint\"/>"}}), page([](PageProperty& p) {
         // Only the layout type was changed to poster, so the ticket has no poster choices and
         // these are the fallbacks: type 3, one by two tiles and a grey for the crop marks.
         p.posterType = 3;
         p.posterTilesX = 1;
         p.posterTilesY = 2;
         p.posterCropMarksColor = 0xC0C0C0;
       }),
       1},
      {"poster crop marks with a colour that is no colour", Fixture("poster.xml"),
       Edited(Fixture("poster.xml"), {{"#FF102030", "#FF1020"}}), page([](PageProperty& p) {
         p.posterType = 1;
         p.posterSheetOrientation = 2;
         p.posterTilesX = 2;
         p.posterTilesY = 2;
         p.posterCropMarks = 1;
         // #FF1020 has too few digits, so the colour falls back to the same grey as when none is
         // given. The other poster settings are still taken from the ticket.
         p.posterCropMarksColor = 0xC0C0C0;
         p.posterOverlap = 123;
       }),
       1},
      {"poster settings are not read for other jobs", base, Fixture("poster.xml"), page([](PageProperty&) {}), 1},
      {"a page without a media size takes A4", base, Edited(base, {{"psk:PageMediaSize", "psk:PageMediaSizeX"}}),
       page([](PageProperty&) {}), 1},
      {"a ticket without any feature", kBareTicket, kBareTicket, page([](PageProperty&) {}), 1},
      {"a media width of 0 takes A4", base, mediaWidth("0"), page([](PageProperty&) {}), 1},
      {"a negative media width takes A4", base, mediaWidth("-210000"), page([](PageProperty&) {}), 1},
      {"a media width that is no number takes A4", base, mediaWidth("wide"), page([](PageProperty&) {}), 1},
      {"a media width beyond any paper takes A4", base, mediaWidth("2100000000"), page([](PageProperty&) {}), 1},
      {"a media width shorter than one dot takes A4", base, mediaWidth("29"), page([](PageProperty&) {}), 1},
      {"scaling 0 is read as 100", base, scaling("0"), page([](PageProperty&) {}), 1},
      {"scaling -50 is read as 100", base, scaling("-50"), page([](PageProperty&) {}), 1},
      {"scaling 24 is read as 100", base, scaling("24"), page([](PageProperty&) {}), 1},
      {"scaling 401 is read as 100", base, scaling("401"), page([](PageProperty&) {}), 1},
      {"scaling 100000 is read as 100", base, scaling("100000"), page([](PageProperty&) {}), 1},
      {"scaling 25 is kept", base, scaling("25"), page([](PageProperty& p) { p.scalingPercent = 25; }), 1},
      {"scaling 400 is kept", base, scaling("400"), page([](PageProperty& p) { p.scalingPercent = 400; }), 1},
      {"a fit target of width 0 is not fitted to",
       Edited(Fixture("fit-to-page.xml"),
              {{"<psf:ScoredProperty name=\"ns0000:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">210000",
                "<psf:ScoredProperty name=\"ns0000:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">0"}}),
       Fixture("fit-to-page.xml"), page([](PageProperty& p) {
         // With a target width of 0, fitting is dropped although the ticket switches it on. The
         // target then equals the A3 media and fitToPage stays 0.
         p.mediaWidth = p.targetWidth = 7014;
         p.mediaHeight = p.targetHeight = 9920;
       }),
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    job_ = {};
    state_ = {};
    page_ = {};
    flags_ = 0;
    ASSERT_EQ(S_OK, ReadJob(row.jobTicket));
    // Set after the job is read and before the page, to a value that is neither portrait nor
    // landscape. A 0 afterwards was therefore written by the page and is not merely left over.
    job_.firstPagePortrait = -1;
    ASSERT_EQ(S_OK, ReadPage(row.pageTicket));
    // Compares the whole record byte by byte, so a field the row does not mention must hold its
    // baseline value. The text after it is built only when the comparison fails.
    EXPECT_EQ(0, std::memcmp(&row.want, &page_, sizeof page_)) << [&] {
      std::string diff;
      const INT32* a = reinterpret_cast<const INT32*>(&row.want);
      const INT32* b = reinterpret_cast<const INT32*>(&page_);
      // Lists the first 25 words of the record by position; field i starts at byte 4 * i. If the
      // record changes in size, this number has to follow, or the message will miss fields or read
      // past the end.
      for (int i = 0; i < 25; ++i)
        if (a[i] != b[i])
          diff +=
              "field " + std::to_string(i) + ": want " + std::to_string(a[i]) + " got " + std::to_string(b[i]) + "\n";
      return diff;
    }();
    EXPECT_EQ(row.firstPagePortrait, job_.firstPagePortrait);
    EXPECT_EQ(1, state_.pageLayoutChanged) << "the first page always counts as a new layout";
  }
}

TEST_F(TicketSettingsTest, PagesAreComparedWithThePreviousPage) {
  const std::string a4 = Fixture("default.xml");
  const std::string a3 = Fixture("fit-to-page.xml");  // A3 media, fitted to A4
  // The edit spans the line break up to FitToSize so that it switches off the fit feature and no
  // other option named On. It therefore depends on the exact indentation of the sample ticket.
  const std::string a3Plain = Edited(a3, {{"name=\"ns0000:On\"/>\n    <psf:Feature name=\"ns0000:FitToSize\">",
                                           "name=\"ns0000:Off\"/>\n    <psf:Feature name=\"ns0000:FitToSize\">"}});
  const std::string tray2 = Edited(a4, {{"psk:AutoSelect", "ns0000:Tray2"}});
  // The media type is picked out by the feature that follows it, as the option name alone could
  // occur elsewhere in the ticket.
  const std::string heavy = Edited(
      a4,
      {{"<psf:Option name=\"psk:None\"/>\n  </psf:Feature>\n  <psf:Feature name=\"ns0000:JobFitToPage\">",
        "<psf:Option name=\"ns0000:PlainHeavy\"/>\n  </psf:Feature>\n  <psf:Feature name=\"ns0000:JobFitToPage\">"}});
  const std::string landscape = Fixture("landscape-reversed.xml");
  // Each step's result depends on the step before, so their order matters. A new bin or media type
  // counts as changed settings, a new orientation only as a new layout, and a new media size as
  // both.
  struct Step {
    const char* name;
    std::string ticket;
    INT32 changed, layoutChanged, mediaWidth, targetWidth;
  } steps[] = {
      {"first page: never changed, always a new layout", a4, 0, 1, 4960, 4960},
      {"the same settings", a4, 0, 0, 4960, 4960},
      {"another input bin", tray2, 1, 0, 4960, 4960},
      {"back to automatic selection", a4, 1, 0, 4960, 4960},
      {"another media type", heavy, 1, 0, 4960, 4960},
      {"landscape: a new layout but no change of feed", Edited(landscape, {}), 1, 1, 4960, 4960},
      {"portrait again", a4, 0, 1, 4960, 4960},
      {"A3 media", a3Plain, 1, 1, 7014, 7014},
      {"A3 media again", a3Plain, 0, 0, 7014, 7014},
  };
  ASSERT_EQ(S_OK, ReadJob(a4));
  INT32 number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Stops at the first failed read, since the later steps would be compared with the wrong page.
    ASSERT_EQ(S_OK, ReadPage(step.ticket));
    EXPECT_EQ(++number, page_.pageNumber);
    EXPECT_EQ(step.changed, page_.settingsChanged);
    EXPECT_EQ(step.layoutChanged, state_.pageLayoutChanged);
    EXPECT_EQ(step.mediaWidth, page_.mediaWidth);
    EXPECT_EQ(step.targetWidth, page_.targetWidth);
  }
  // Still 1 although a landscape page was read in between.
  EXPECT_EQ(1, job_.firstPagePortrait) << "only the first page sets the job's orientation";
}

TEST_F(TicketSettingsTest, PrinterDataDecidesFittingOfWidePaper) {
  // Fitting is switched off in the ticket itself, so a page that comes out fitted owes it to the
  // printer data alone.
  const std::string a3 =
      Edited(Fixture("fit-to-page.xml"), {{"name=\"ns0000:On\"/>\n    <psf:Feature name=\"ns0000:FitToSize\">",
                                           "name=\"ns0000:Off\"/>\n    <psf:Feature name=\"ns0000:FitToSize\">"}});
  struct Row {
    const char* name;
    // Without a value, nothing is stored for the row. Bit 0x4 turns on fitting of wide paper and
    // bit 0x8 overrules it, so 0xC, which has both, does not fit.
    std::optional<UINT32> zemPrinterData;
    std::string ticket;
    INT32 fitted, mediaWidth;
  } rows[] = {
      {"no printer data: A3 stays A3", std::nullopt, a3, 0, 7014},
      {"flags 0x4: paper wider than Letter is fitted", 0x4u, a3, 1, 7014},
      {"flags with 0x8: never fitted by width", 0xCu, a3, 0, 7014},
      {"flags 0x4 and A4: not wide enough", 0x4u, Fixture("default.xml"), 0, 4960},
      {"flags 0x4 but no readable fit target: not fitted", 0x4u,
       Edited(a3, {{"ns0000:FitToSize", "ns0000:FitToSizeX"}}), 0, 7014},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows without the value come first: the spooler keeps what a row set.
    if (row.zemPrinterData) {
      UINT32 value = *row.zemPrinterData;
      std::vector<BYTE> bytes(sizeof value);
      std::memcpy(bytes.data(), &value, sizeof value);
      SetData(u"ZemPrinterData", bytes);
    }
    job_ = {};
    state_ = {};
    page_ = {};
    flags_ = 0;
    ASSERT_EQ(S_OK, ReadJob(row.ticket));
    ASSERT_EQ(S_OK, ReadPage(row.ticket));
    EXPECT_EQ(row.fitted, page_.fitToPage);
    // A fitted page keeps its A3 media width of 7014 and only the target shrinks to 4960.
    // Otherwise the target is the media itself.
    EXPECT_EQ(row.fitted ? 4960 : row.mediaWidth, page_.targetWidth);
    EXPECT_EQ(row.mediaWidth, page_.mediaWidth);
    // The flags come back exactly as stored, and as 0 when the printer has no such value.
    EXPECT_EQ(row.zemPrinterData.value_or(0), flags_);
  }
}

TEST_F(TicketSettingsTest, RotationFromPaperBinAndCoverPage) {
  // A4 (9) turns by 1, a paper unknown to the table (code 256) by 3; A4 may
  // be fed either way from the manual feed only (mask 1).
  SetData(u"RotationInfo", Records({{9, 1}, {256, 3}}));
  SetData(u"SelectableFeedDirectInfo", Records({{9, 1}}));
  const std::string a4 = Fixture("default.xml");
  const std::string manual = Edited(a4, {{"psk:AutoSelect", "ns0000:Manual"}});
  const std::string odd = Edited(a4, {{"psk:ISOA4", "psk:CustomPaper"}});
  // Adds the long-edge option in front of an existing feature. It goes into a page ticket, while
  // the job ticket of that row stays the default one.
  const std::string longEdge =
      Edited(manual, {{"<psf:Feature name=\"ns0000:JobManualFeedFromMPT\">",
                       "<psf:Feature name=\"ns0000:JobLongEdgeFeedFromMPT\"><psf:Option name=\"ns0000:On\"/>"
                       "</psf:Feature><psf:Feature name=\"ns0000:JobManualFeedFromMPT\">"}});
  struct Row {
    const char* name;
    std::string job;
    std::vector<std::string> pages;
    // One expected code for each page, in order. In the cover rows the pages ask for automatic
    // selection and the manual feed comes from the job's cover settings, so code 2 marks the sides
    // fed as the cover. The cover ends after one side when printing one-sided, after two when
    // two-sided, or earlier when the second page asks for another bin.
    std::vector<INT32> codes;
  } rows[] = {
      {"A4 from an ordinary bin keeps its turn", a4, {a4}, {1}},
      {"A4 from the manual feed, short edge first: 1 becomes 2", a4, {manual}, {2}},
      {"A4 from the manual feed, long edge first: 1 stays", a4, {longEdge}, {1}},
      {"an unknown paper looks up code 256", a4, {odd}, {3}},
      {"a cover page from the manual feed: the first two sides of a two-sided job",
       Edited(Fixture("cover-page.xml"), {{"ns0000:Tray2", "ns0000:Manual"}}),
       {a4, a4, a4},
       {2, 2, 1}},
      {"one-sided: only the first page is the cover",
       Edited(Fixture("cover-page.xml"), {{"ns0000:Tray2", "ns0000:Manual"}, {"psk:TwoSidedLongEdge", "psk:OneSided"}}),
       {a4, a4},
       {2, 1}},
      {"two-sided, but the second page changes bin: not the cover's",
       Edited(Fixture("cover-page.xml"), {{"ns0000:Tray2", "ns0000:Manual"}}),
       {a4, Edited(a4, {{"psk:AutoSelect", "ns0000:Tray3"}})},
       {2, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared once for each row and not between its pages, because finding the cover's sides
    // depends on how many pages came before.
    job_ = {};
    state_ = {};
    page_ = {};
    ASSERT_EQ(S_OK, ReadJob(row.job));
    std::vector<INT32> codes;
    for (const std::string& p : row.pages) {
      ASSERT_EQ(S_OK, ReadPage(p));
      codes.push_back(page_.rotationCode);
      EXPECT_EQ(page_.rotationCode == 2 ? 1 : 0, page_.rotationIsTwo);
    }
    // Comparing the whole list shows the full sequence on failure, which makes clear where the
    // cover ended.
    EXPECT_EQ(row.codes, codes);
  }
}

TEST_F(TicketSettingsTest, TheWatermarkIsReadWithThePage) {
  ASSERT_EQ(S_OK, ReadJob(Fixture("default.xml")));
  WatermarkSettings watermark{};
  ComPtr<IXMLDOMDocument2> dom = Dom(Fixture("watermark.xml"));
  ASSERT_EQ(S_OK, ReadPageSettings(*filter_, printer_, &flags_, dom.Get(), &job_, &state_, &page_, &watermark));
  EXPECT_EQ(1, watermark.enabled);
  EXPECT_EQ(1, page_.pageNumber);
  ComPtr<IXMLDOMDocument2> plain = Dom(Fixture("default.xml"));
  // The same watermark record is passed again without being cleared, so the 0 expected below must
  // come from reading this page.
  ASSERT_EQ(S_OK, ReadPageSettings(*filter_, printer_, &flags_, plain.Get(), &job_, &state_, &page_, &watermark));
  EXPECT_EQ(0, watermark.enabled) << "each page's ticket decides its own watermark";
}

TEST_F(TicketSettingsTest, APageTicketThatCannotBeReadFailsThePage) {
  ASSERT_EQ(S_OK, ReadJob(Fixture("default.xml")));
  ASSERT_EQ(S_OK, ReadPage(Fixture("default.xml")));
  // A copy of a successfully read page, against which the record is compared after the failure.
  PageProperty before = page_;
  EXPECT_EQ(E_FAIL, ReadPage(Edited(Fixture("default.xml"), {{"psf:", ""}, {"xmlns:psf=", "xmlns="}})));
  EXPECT_EQ(0, std::memcmp(&before, &page_, sizeof page_)) << "a failed page left the record changed";
  // The failed ticket must not use up a number: the pages read are 1, then a failure, then 2.
  ASSERT_EQ(S_OK, ReadPage(Fixture("default.xml")));
  EXPECT_EQ(2, page_.pageNumber) << "only pages that were read are counted";
}

}  // namespace
