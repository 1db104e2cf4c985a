// The PrintTicket reader over the real XML DOM: prefixes taken from the
// ticket, queries, values through parameter references, the per-feature
// readers, and failures that must come back as HRESULTs.
#include "ticket_fixtures.h"

#include <gtest/gtest.h>
#include <print_ticket_reader.h>
#include <winplat/testctl.h>
#include <xd_exception.h>

#include <memory>

namespace {

using ticket_test::Dom;
using ticket_test::Edited;
using ticket_test::Fixture;
using ticket_test::WithPrefix;

// Cuts each UTF-16 unit down to one char, which is enough for the ASCII text compared here. A null
// pointer becomes an empty string, so these tests do not tell the two apart.
std::string Narrow(LPCWSTR text) {
  std::u16string wide = text ? text : u"";
  return std::string(wide.begin(), wide.end());
}

class PrintTicketReaderTest : public ::testing::Test {
 protected:
  // Accepts S_FALSE too, since a thread that is already initialized still owes one CoUninitialize
  // for this call.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override {
    // Disarms a fault that a test left behind when an assertion ended it early, so that it cannot
    // hit the next test.
    winplat::test::ResetFaults();
    CoUninitialize();
  }
  // A reader of the ticket, or null with the thrown HRESULT in `thrown`.
  std::unique_ptr<PrintTicketReader> Reader(const std::string& ticket, HRESULT* thrown = nullptr) {
    // The local pointer is released on return, so the tests rely on the reader to keep the
    // document alive by itself.
    ComPtr<IXMLDOMDocument2> dom = Dom(ticket);
    EXPECT_TRUE(dom.Get()) << "the ticket does not parse";
    try {
      return std::make_unique<PrintTicketReader>(dom.Get());
    } catch (const CXDException& e) {
      // Written only when the constructor throws. Other exception types pass through and fail the
      // test.
      if (thrown) *thrown = e.GetHResult();
      return nullptr;
    }
  }
};

// The reader finds each prefix by the namespace it is bound to, not by its usual spelling, and
// returns it with its colon. A namespace the ticket does not declare gives an empty string. In the
// row where ns0000 belongs to another namespace, the driver's prefix is therefore "ns0001:".
TEST_F(PrintTicketReaderTest, PrefixesComeFromTheTicketsDeclarations) {
  const std::string base = Fixture("default.xml");
  const std::string privateDecl = ticket_test::kPrivDecl;
  struct Row {
    const char* name;
    // Rows that remove a declaration also rename the names that used its prefix, because a ticket
    // with an undeclared prefix would not parse and the reader would never be reached.
    std::string ticket;
    const char *psf, *psk, *xsi, *xsd, *priv;
  } rows[] = {
      {"the usual prefixes", base, "psf:", "psk:", "xsi:", "xsd:", "ns0000:"},
      {"other names", WithPrefix(WithPrefix(WithPrefix(base, "psf", "f"), "psk", "k"), "xsd", "s"),
       "f:", "k:", "xsi:", "s:", "ns0000:"},
      {"XML Schema not declared", Edited(base, {{"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"", ""}}),
       "psf:", "psk:", "xsi:", "", "ns0000:"},
      {"keywords not declared",
       Edited(base, {{"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"", ""},
                     {"psk:", "ns0000:"}}),
       "psf:", "", "xsi:", "xsd:", "ns0000:"},
      {"the driver's namespace under another prefix", WithPrefix(base, "ns0000", "brnt"),
       "psf:", "psk:", "xsi:", "xsd:", "brnt:"},
      {"ns0000 taken by another namespace",
       Edited(WithPrefix(base, "ns0000", "ns0001"),
              {{"xmlns:ns0001=", "xmlns:ns0000=\"http://example.com/other\" xmlns:ns0001="}}),
       "psf:", "psk:", "xsi:", "xsd:", "ns0001:"},
      {"the driver's namespace not declared", Edited(base, {{privateDecl, ""}, {"ns0000:", "psk:"}}),
       "psf:", "psk:", "xsi:", "xsd:", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto reader = Reader(row.ticket);
    // Fatal, because the reader is dereferenced just below.
    ASSERT_TRUE(reader);
    EXPECT_EQ(row.psf, Narrow(reader->PsfPrefix()));
    EXPECT_EQ(row.psk, Narrow(reader->PskPrefix()));
    EXPECT_EQ(row.xsi, Narrow(reader->XsiPrefix()));
    EXPECT_EQ(row.xsd, Narrow(reader->XsdPrefix()));
    EXPECT_EQ(row.priv, Narrow(reader->PrivatePrefix()));
  }
}

// The first row leaves the framework namespace without a prefix. XPath 1.0 reads an unprefixed
// name as one in no namespace, so the queries could not address the ticket's elements. The second
// row keeps the namespace and changes only the root's name.
TEST_F(PrintTicketReaderTest, ConstructionFailures) {
  const std::string base = Fixture("default.xml");
  struct Row {
    const char* name;
    std::string ticket;
    HRESULT expected;
  } rows[] = {
      {"framework as the default namespace", Edited(base, {{"psf:", ""}, {"xmlns:psf=", "xmlns="}}), E_FAIL},
      {"PrintCapabilities, not a PrintTicket", Edited(base, {{"psf:PrintTicket", "psf:PrintCapabilities"}}), E_FAIL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts as a success code, so a reader that was built after all also fails the comparison
    // below.
    HRESULT thrown = S_OK;
    EXPECT_FALSE(Reader(row.ticket, &thrown));
    EXPECT_EQ(row.expected, thrown);
  }
  // Built directly, since the helper starts from ticket text and cannot pass a null document on
  // purpose.
  try {
    PrintTicketReader reader(nullptr);
    ADD_FAILURE() << "a reader without a document";
  } catch (const CXDException& e) {
    EXPECT_EQ(E_UNEXPECTED, e.GetHResult());
  }
}

TEST_F(PrintTicketReaderTest, QueriesUseTheTicketsFrameworkPrefix) {
  // The constructor's prefix qualifies the element names, while the prefix given to each step goes
  // into the quoted name. Here they are "f:", "psk:" and "k:", so a mix-up would show. Option
  // makes a union: the Option elements themselves, or the Value of a scored property called
  // OptionName.
  XPathQuery query(u"f:");
  query.Feature(u"psk:", u"PageMediaSize");
  query.Option(u"k:");
  EXPECT_EQ(
      "//f:Feature[@name = \"psk:PageMediaSize\"]/f:Option | "
      "//f:Feature[@name = \"psk:PageMediaSize\"]/f:ScoredProperty[@name = \"k:OptionName\"]/f:Value",
      Narrow(query.Text()));
  // Each further step is joined with "//", so the inner feature and its property match at any
  // depth below the outer one.
  XPathQuery nested(u"psf:");
  nested.Feature(u"ns0000:", u"PagePoster");
  nested.Feature(u"ns0000:", u"CropMarks");
  nested.ScoredProperty(u"ns0000:", u"CropMarksColor");
  EXPECT_EQ(
      "//psf:Feature[@name = \"ns0000:PagePoster\"]//psf:Feature[@name = \"ns0000:CropMarks\"]"
      "//psf:ScoredProperty[@name = \"ns0000:CropMarksColor\"]",
      Narrow(nested.Text()));

  XPathQuery bare(u"");
  // With no framework prefix ParameterInit leaves the query empty without complaint, whereas the
  // three steps below throw E_FAIL.
  bare.ParameterInit(u"ns0000:", u"PageScaling");
  EXPECT_EQ("", Narrow(bare.Text()));
  // The plus sign turns each captureless lambda into a plain function pointer, which gives the
  // list a single element type.
  for (auto step :
       {+[](XPathQuery& q) { q.Feature(u"psk:", u"A"); }, +[](XPathQuery& q) { q.ScoredProperty(u"psk:", u"A"); },
        +[](XPathQuery& q) { q.Option(u"psk:"); }}) {
    try {
      step(bare);
      ADD_FAILURE() << "a query without a framework prefix was built";
    } catch (const CXDException& e) {
      EXPECT_EQ(E_FAIL, e.GetHResult());
    }
  }
}

// Each row builds a reader from its own ticket and makes one read. The rows keep apart a name that
// is not found (E_TICKET_NOT_FOUND), a value that is present but empty (S_OK with no text) and bad
// arguments (E_INVALIDARG or E_POINTER).
TEST_F(PrintTicketReaderTest, OptionsValuesAndParameters) {
  const std::string base = Fixture("default.xml");
  const std::string poster = Fixture("poster.xml");
  // Takes away the Option element and names the choice in an OptionName property, so only the
  // second half of the query's union can match. "psk:Landscape" comes back as "Landscape".
  const std::string byName =
      Edited(base, {{"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>",
                     "<psf:Feature name=\"psk:PageOrientation\"><psf:ScoredProperty name=\"psk:OptionName\">"
                     "<psf:Value xsi:type=\"xsd:string\">psk:Landscape</psf:Value></psf:ScoredProperty>"
                     "</psf:Feature>"}});
  struct Row {
    const char* name;
    std::string ticket;
    // Gets the reader as an argument because the prefixes to ask with may be known only after it
    // has read the ticket.
    std::function<HRESULT(PrintTicketReader&, HeapStringW*)> read;
    HRESULT expected;
    const char* text;
  } rows[] = {
      {"a standard option loses its prefix", base,
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"PageMediaSize", r.PskPrefix(), t); },
       S_OK, "ISOA4"},
      {"a private option loses its prefix", base,
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", u"ns0000:", t); }, S_OK,
       "PagesPerSheet"},
      {"an option named by its OptionName property", byName,
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"PageOrientation", r.PskPrefix(), t); },
       S_OK, "Landscape"},
      {"a nested option", poster,
       [](PrintTicketReader& r, HeapStringW* t) {
         // The outer feature comes first: SheetOrientation is looked up inside PagePoster, not in
         // the whole ticket.
         return r.GetNestedFeatureOption(u"PagePoster", u"ns0000:", u"SheetOrientation", u"ns0000:", t);
       },
       S_OK, "Landscape"},
      {"a scored property by value", base,
       [](PrintTicketReader& r, HeapStringW* t) {
         // Print Schema lengths are in micrometres, so the 297 mm height of A4 reads as 297000.
         return r.GetScoredPropertyText(u"PageMediaSize", r.PskPrefix(), u"MediaSizeHeight", r.PskPrefix(), t);
       },
       S_OK, "297000"},
      {"a scored property through its parameter reference", poster,
       [](PrintTicketReader& r, HeapStringW* t) {
         // The property holds a reference and not a value. The reader follows it to the
         // ParameterInit called PagePosterCropMarksColor and returns the text found there.
         return r.GetNestedScoredPropertyText(u"PagePoster", u"ns0000:", u"CropMarks", u"ns0000:", u"CropMarksColor",
                                              u"ns0000:", t);
       },
       S_OK, "#FF102030"},
      {"a reference to a parameter that is not there",
       Edited(poster, {{"<psf:ParameterInit name=\"ns0000:PagePosterCropMarksColor\">",
                        "<psf:ParameterInit name=\"ns0000:Elsewhere\">"}}),
       [](PrintTicketReader& r, HeapStringW* t) {
         // The same read with that parameter renamed, so the reference leads nowhere. This must be
         // a failure, unlike the empty value further down.
         return r.GetNestedScoredPropertyText(u"PagePoster", u"ns0000:", u"CropMarks", u"ns0000:", u"CropMarksColor",
                                              u"ns0000:", t);
       },
       E_TICKET_NOT_FOUND, ""},
      {"a parameter", Fixture("scaling.xml"),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetParameterInitText(u"PageScaling", u"ns0000:", t); }, S_OK,
       "50"},
      {"an empty value is no text, and no failure",
       Edited(Fixture("scaling.xml"), {{">50</psf:Value>", "></psf:Value>"}}),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetParameterInitText(u"PageScaling", u"ns0000:", t); }, S_OK,
       ""},
      {"a feature that is not there", base,
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobHolePunch", r.PskPrefix(), t); },
       E_TICKET_NOT_FOUND, ""},
      {"private names under another prefix are not found", WithPrefix(base, "ns0000", "ns0001"),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", u"ns0000:", t); },
       E_TICKET_NOT_FOUND, ""},
      {"private names under the ticket's own prefix are found", WithPrefix(base, "ns0000", "brnt"),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", r.PrivatePrefix(), t); },
       S_OK, "PagesPerSheet"},
      {"a namesake in the namespace that holds ns0000 is not the driver's",
       Edited(WithPrefix(base, "ns0000", "ns0001"),
              {{"xmlns:ns0001=", "xmlns:ns0000=\"http://example.com/other\" xmlns:ns0001="},
               {"<psf:Feature name=\"ns0001:JobLayoutType\"><psf:Option name=\"ns0001:PagesPerSheet\"/>",
                "<psf:Feature name=\"ns0000:JobLayoutType\"><psf:Option name=\"ns0000:Booklet\"/></psf:Feature>"
                "<psf:Feature name=\"ns0001:JobLayoutType\"><psf:Option name=\"ns0001:PagesPerSheet\"/>"}}),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", r.PrivatePrefix(), t); },
       S_OK, "PagesPerSheet"},
      {"without a declaration of the driver's namespace nothing private is read",
       Edited(base, {{ticket_test::kPrivDecl, ""}, {"ns0000:", "psk:"}}),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", r.PrivatePrefix(), t); },
       E_TICKET_NOT_FOUND, ""},
      {"an undeclared keyword namespace has nothing in it",
       Edited(base, {{"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"", ""},
                     {"psk:", "ns0000:"}}),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"PageMediaSize", r.PskPrefix(), t); },
       E_TICKET_NOT_FOUND, ""},
      {"with no keyword prefix the private prefix is still stripped",
       Edited(base, {{"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"", ""},
                     {"psk:", "ns0000:"}}),
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"JobLayoutType", u"ns0000:", t); }, S_OK,
       "PagesPerSheet"},
      {"an empty feature name", base,
       [](PrintTicketReader& r, HeapStringW* t) { return r.GetFeatureOption(u"", r.PskPrefix(), t); }, E_INVALIDARG,
       ""},
      {"no output", base,
       [](PrintTicketReader& r, HeapStringW*) { return r.GetFeatureOption(u"PageMediaSize", r.PskPrefix(), nullptr); },
       E_POINTER, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto reader = Reader(row.ticket);
    ASSERT_TRUE(reader);
    // New for each row, so the text can come from this read only. For the failing rows it also
    // shows that nothing was left in the output.
    HeapStringW text;
    EXPECT_EQ(row.expected, row.read(*reader, &text));
    EXPECT_EQ(row.text, Narrow(text.Get()));
  }
}

TEST_F(PrintTicketReaderTest, FeatureReaders) {
  const std::string base = Fixture("default.xml");
  {
    SCOPED_TRACE("A4 under psf and psk: index 1");
    auto reader = Reader(base);
    INT32 index = -1, width = 0, height = 0;
    EXPECT_EQ(S_OK, reader->ReadMediaSize(&index, &width, &height));
    EXPECT_EQ(1, index);
    // The index is a row of PaperSizes and not the paper's code: row 1 holds the value 9.
    EXPECT_EQ(9, keyword_runs::PaperSizes[index].value);
    EXPECT_EQ(210000, width);
    EXPECT_EQ(297000, height);
  }
  {
    SCOPED_TRACE("a size the table does not know: index 46");
    // A keyword that is present but unknown is still a success, which sets it apart from the
    // missing size in the next block.
    auto reader = Reader(Edited(base, {{"psk:ISOA4", "psk:Foolscap"}}));
    INT32 index = -1, width = 0, height = 0;
    EXPECT_EQ(S_OK, reader->ReadMediaSize(&index, &width, &height));
    EXPECT_EQ(46, index);
  }
  {
    SCOPED_TRACE("no media size: the A4 fallback and the failure");
    // Only the height is hidden, yet the index and both lengths come back as a full A4 set
    // together with the error, so a caller that goes on has consistent values.
    auto reader = Reader(Edited(base, {{"psk:MediaSizeHeight", "psk:Other"}}));
    INT32 index = -1, width = 0, height = 0;
    EXPECT_EQ(E_TICKET_NOT_FOUND, reader->ReadMediaSize(&index, &width, &height));
    EXPECT_EQ(1, index);
    EXPECT_EQ(210000, width);
    EXPECT_EQ(297000, height);
  }
  // The result depends on the layout as well as on the duplex option. A poster turns short edge
  // into 0, and a booklet gives 2 even when the ticket says one-sided. An unknown duplex option
  // counts as 0 and is no failure.
  struct DuplexRow {
    const char *name, *duplex, *layout;
    INT32 expected;
  } duplexRows[] = {
      {"short edge", "psk:TwoSidedShortEdge", "ns0000:PagesPerSheet", 2},
      {"long edge", "psk:TwoSidedLongEdge", "ns0000:PagesPerSheet", 1},
      {"short edge on a poster", "psk:TwoSidedShortEdge", "ns0000:PosterPrint", 0},
      {"one-sided booklet", "psk:OneSided", "ns0000:Booklet", 2},
      {"an unknown option", "psk:ThreeSided", "ns0000:PagesPerSheet", 0},
  };
  for (const DuplexRow& row : duplexRows) {
    SCOPED_TRACE(row.name);
    // Both options are replaced in the same ticket, so each row tests one pair of duplex and
    // layout.
    auto reader = Reader(Edited(base, {{"psk:OneSided", row.duplex},
                                       {"<psf:Option name=\"ns0000:PagesPerSheet\"/>",
                                        std::string("<psf:Option name=\"") + row.layout + "\"/>"}}));
    INT32 duplex = -1;
    EXPECT_EQ(S_OK, reader->ReadDuplex(&duplex));
    EXPECT_EQ(row.expected, duplex);
  }
  {
    SCOPED_TRACE("bins and media: unknown keywords leave the value");
    auto reader = Reader(Edited(base, {{"psk:AutoSelect", "ns0000:Tray9"}}));
    // Start values that no keyword is expected to give. The unknown tray leaves 1234 with S_OK,
    // while the ticket's media type is known and overwrites 77 with 0.
    INT32 bin = 1234, media = 77;
    EXPECT_EQ(S_OK, reader->ReadInputBin(&bin));
    EXPECT_EQ(1234, bin);
    EXPECT_EQ(S_OK, reader->ReadMediaType(&media));
    EXPECT_EQ(0, media);
  }
  {
    SCOPED_TRACE("resolution: each value written only when read; the result is the level's");
    auto reader = Reader(Edited(base, {{"ns0000:ResolutionY", "ns0000:Other"}, {"ns0000:Level", "ns0000:Other2"}}));
    // Three different start values show which fields were written: x becomes 600, while y and
    // level keep 2 and 3 because their properties were renamed.
    ResolutionSetting r{1, 2, 3};
    EXPECT_EQ(E_TICKET_NOT_FOUND, reader->ReadResolution(&r));
    EXPECT_EQ(600, r.x);
    EXPECT_EQ(2, r.y);
    EXPECT_EQ(3, r.level);
  }
}

// An option that is present but unknown gets a default and S_OK: border 1, portrait 0, landscape
// 1. When the features themselves are absent, the fields are not touched and the read reports
// E_TICKET_NOT_FOUND.
TEST_F(PrintTicketReaderTest, NUpOptionsThatMatchNoRow) {
  const std::string nup = Fixture("nup.xml");
  struct Row {
    const char* name;
    std::string ticket;
    INT32 border, portrait, landscape;
    HRESULT hr = S_OK;
  } rows[] = {
      {"the sample", nup, 1, 2, 3},
      {"unknown options",
       Edited(nup, {{"ns0000:Solid", "ns0000:Wavy"},
                    {"ns0000:LeftBottom", "ns0000:Spiral"},
                    {"ns0000:BottomLeft", "ns0000:Spiral"}}),
       1, 0, 1},
      {"absent options keep the fields",
       Edited(nup, {{"ns0000:BorderLine", "ns0000:X1"},
                    {"ns0000:PresentationDirectionForPortrait", "ns0000:X2"},
                    {"ns0000:PresentationDirectionForLandscape", "ns0000:X3"}}),
       -1, -1, -1, E_TICKET_NOT_FOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto reader = Reader(row.ticket);
    JobProperty job{};
    // Set to -1 because 0 is a real result, as for the portrait order in the second row; a field
    // left alone could not be told from it otherwise.
    job.layout.nup = {-1, -1, -1, -1};
    EXPECT_EQ(row.hr, reader->ReadNUpSettings(&job));
    // Expected in each row, so absent neighbours must not keep the page count from being read.
    EXPECT_EQ(4, job.layout.nup.pagesPerSheet);
    EXPECT_EQ(row.border, job.layout.nup.borderStyle);
    EXPECT_EQ(row.portrait, job.layout.nup.portraitOrder);
    EXPECT_EQ(row.landscape, job.layout.nup.landscapeOrder);
  }
}

TEST_F(PrintTicketReaderTest, TextHelpers) {
  // A colour is a hash sign and exactly eight hex digits in either case. The first two digits are
  // dropped: "#FF102030" gives 0x102030. Seven or nine digits, a missing hash sign or a stray
  // letter are refused, and the colour stays 0.
  struct ColorRow {
    const char* text;
    bool parsed;
    UINT32 color;
  } colors[] = {
      {"#FF102030", true, 0x102030}, {"#00abcdef", true, 0xABCDEF}, {"#FF1020", false, 0}, {"FF102030", false, 0},
      {"#FF10203G", false, 0},       {"#FF1020304", false, 0},      {"", false, 0},
  };
  for (const ColorRow& row : colors) {
    SCOPED_TRACE(row.text);
    std::u16string wide(row.text, row.text + std::strlen(row.text));
    UINT32 color = 0;
    EXPECT_EQ(row.parsed, ParseColor(wide.c_str(), &color));
    EXPECT_EQ(row.color, color);
  }
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit, so "12abc" is 12 and "abc" is 0. Values beyond 32 bits are clamped to the nearest
  // limit. The lowest one is written as a subtraction because 2147483648 does not fit an int.
  struct IntRow {
    const char* text;
    INT32 value;
  } ints[] = {{"12500", 12500},
              {" -3000", -3000},
              {"+7", 7},
              {"12abc", 12},
              {"abc", 0},
              {"", 0},
              {"99999999999", 2147483647},
              {"-99999999999", -2147483647 - 1}};
  for (const IntRow& row : ints) {
    SCOPED_TRACE(row.text);
    std::u16string wide(row.text, row.text + std::strlen(row.text));
    EXPECT_EQ(row.value, ParseTicketInteger(wide.c_str()));
  }
}

// Every allocation of a read that fails gives a failing HRESULT, never a
// crash, an exception or a wrong answer.
TEST_F(PrintTicketReaderTest, AllocationFailuresComeBackAsHResults) {
  // Built before any fault is armed, so only the allocations of the read are counted. The same
  // reader serves all rounds and must stay usable after a failed read.
  auto reader = Reader(Fixture("poster.xml"));
  ASSERT_TRUE(reader);
  int succeededAt = 0;
  // Round n makes the n-th allocation fail. A read that needs k allocations fails in rounds 1 to k
  // and first succeeds in round k + 1, which ends the loop. The limit of 400 stops a read that
  // never succeeds.
  for (int n = 1; n <= 400 && !succeededAt; ++n) {
    SCOPED_TRACE(n);
    winplat::test::FailAllocation(n);
    HeapStringW text;
    HRESULT hr = reader->GetNestedScoredPropertyText(u"PagePoster", u"ns0000:", u"CropMarks", u"ns0000:",
                                                     u"CropMarksColor", u"ns0000:", &text);
    // Disarmed before the checks, because Narrow and the test macros allocate too and could hit
    // the fault themselves.
    winplat::test::ResetFaults();
    if (SUCCEEDED(hr)) {
      EXPECT_EQ("#FF102030", Narrow(text.Get()));
      succeededAt = n;
    } else {
      EXPECT_TRUE(FAILED(hr));
    }
  }
  // A value of 1 would mean that the first round already succeeded and no failure was tried; 0
  // means that no round succeeded.
  EXPECT_GT(succeededAt, 1) << "no allocation of the read was made to fail";
}

}  // namespace
