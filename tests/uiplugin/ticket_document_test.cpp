// The conversions on real ticket documents: what the writer puts into a
// ticket reads back into the same settings, both through the plug-in's own
// readers and through the preprocess filter's PrintTicket reader.
#include "schema_fixture.h"

#include <print_ticket_reader.h>
#include <ticket_document.h>
#include <xd_exception.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace brnt::testing {
namespace {

// The third slot is used, so codes are slot - 4: -4 in Base is slot 0, the default -3 is slot 1,
// and -2 in the last row is slot 2. The paper list stays empty.
ConversionModel Model() {
  ConversionModel m{};
  m.a3Printer = m.duplexUnit = m.finisherInstalled = m.mediaCheckMpt = true;
  m.quality[0] = 0, m.quality[1] = 1, m.quality[2] = 5, m.quality[3] = 7;
  m.defaultResolution = -3;
  return m;
}

// Differs from the plan tests' base in its resolution code, which must suit Model, and in leaving
// lFitPaperId at 0, as Model lists no papers.
PrivateDevmode Base() {
  PrivateDevmode p{};
  p.dwPagesPerSheet = 1, p.dwPagesAcross = p.dwPagesDown = 1, p.dwPageOrder = 0x1 | 0x20000;
  p.lBookletSignature = -1, p.lPosterPages = -1, p.lPosterAcross = p.lPosterDown = 1, p.dwPosterChoice = 3;
  p.sResolution = -4, p.sDarkness = -3, p.wMonoDithering = 1, p.wLandscapeDirection = 1;
  p.wColorManagement = 1, p.sScaling = 100, p.wCoverSource = 7;
  return p;
}

DEVMODEW BaseDevmode() {
  DEVMODEW d{};
  d.dmCopies = 1, d.dmOrientation = 1, d.dmDuplex = 1, d.dmColor = 2, d.dmDefaultSource = 7;
  return d;
}

// As with the plan tests, a change has to set derived fields along with their source, or the part
// read back from the document will differ from it.
struct Row {
  const char* name;
  std::function<void(DEVMODEW&, PrivateDevmode&)> change;
};

const Row kRows[] = {
    {"defaults", [](DEVMODEW&, PrivateDevmode&) {}},
    {"n-up 9 with border",
     [](DEVMODEW&, PrivateDevmode& p) {
       // Nine pages go with choice 5 and a 3 x 3 grid; all three are restored from the one page
       // count in the ticket.
       p.dwPagesPerSheet = 9, p.dwPagesPerSheetChoice = 5, p.dwPagesAcross = 3, p.dwPagesDown = 3, p.dwPageBorder = 5;
     }},
    {"booklet", [](DEVMODEW& d, PrivateDevmode& p) {
       p.dwLayoutType = kLayoutBooklet, d.dmDuplex = 3, p.wBindingEdgeBooklet = 16, p.wGutterBooklet = 30;
       p.lBookletSignature = 2, p.dwBookletFlags = 0x20;
     }},
    {"poster with crop marks and overlap",
     [](DEVMODEW&, PrivateDevmode& p) {
       // 0xE is 0x2 | 0x4 | 0x8: portrait sheets, crop marks and overlap. The colour 0x000000FF is
       // pure red, because a COLORREF keeps red in its low byte.
       p.dwLayoutType = kLayoutPoster, p.lPosterAcross = 4, p.lPosterDown = 3, p.dwPosterFlags = 0xE;
       p.crCropMarkColor = 0x000000FF, p.lOverlapMargin = 150;
     }},
    {"binding top, copies, scaling, offsets",
     [](DEVMODEW& d, PrivateDevmode& p) {
       p.wBindingEdgeNup = 18, p.wGutterNup = 99, d.dmCopies = 3, p.sScaling = 50;
       // The offsets are signed values in WORD fields, so -8 is stored as 0xFFF8.
       p.wOffsetX = 12, p.wOffsetY = static_cast<WORD>(-8);
     }},
    {"watermark", [](DEVMODEW&, PrivateDevmode& p) {
       p.wWatermarkFlags = 0x1;
       // These are arrays and not pointers, so sizeof counts the whole text with its terminator:
       // "SECRET" copies 7 units, 14 bytes.
       const char16_t text[] = u"SECRET", face[] = u"Serif", id[] = u"W1";
       std::memcpy(p.szWatermarkText, text, sizeof text);
       std::memcpy(p.szWatermarkFace, face, sizeof face);
       std::memcpy(p.szWatermarkId, id, sizeof id);
       p.wWatermarkSize = 30, p.sWatermarkAngle = 30, p.crWatermarkColor = 0x0000FF00, p.dwWatermarkWeight = 400;
       p.wWatermarkPosition = 0, p.wWatermarkFrame = 1, p.wWatermarkAdjustX = 5;
     }},
    {"darkness, dithering, colour, toner, bins",
     [](DEVMODEW& d, PrivateDevmode& p) {
       // Darkness 2 is on at level -1, since 3 - 1 = 2, so this row takes a negative level through
       // the XML.
       p.sDarkness = 2, p.wMonoDithering = 0xFE03, p.sColorBrightness = 3, p.sColorSaturation = 4;
       p.wTonerSave = 1, p.sOutputBin = 18, d.dmColor = 1, p.bMediaType = 33, p.wFeedFlags = 0xF, p.sResolution = -2;
     }},
};

using TicketDocument = SchemaTest;

// Writes each row into an empty ticket document, then reads that document twice: with the
// plug-in's reader into fresh base settings, and with the filter's reader for a few values. Both
// readers must agree with the settings that were written.
TEST_F(TicketDocument, SettingsReadBackFromTheDocument) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    DEVMODEW devmode = BaseDevmode();
    PrivateDevmode part = Base();
    row.change(devmode, part);
    ComPtr<IXMLDOMDocument2> doc = Load(Ticket(u""));
    ASSERT_TRUE(doc);
    ASSERT_EQ(ConvertDevModeToPrintTicketWorker({nullptr, helper.Get(), Model()}, sizeof devmode, &devmode, sizeof part,
                                                &part, doc.Get()),
              S_FALSE)
        << "a ticket without the core's PageMediaSize has no paper to complete";
    DEVMODEW readDevmode = BaseDevmode();
    PrivateDevmode readPart = Base();
    PrintSchemaDom reader;
    ASSERT_EQ(reader.Attach(doc.Get(), helper.Get()), S_OK);
    DomTicketView view(reader);
    EXPECT_EQ(ApplyTicketToDevmode(Model(), view, &readDevmode, &readPart), S_OK);
    // The view reads through the attached reader, so this comes after the last use of the view and
    // before the filter's reader takes up the same document.
    reader.Detach();
    EXPECT_EQ(readDevmode.dmCopies, devmode.dmCopies);
    EXPECT_EQ(readDevmode.dmDuplex, devmode.dmDuplex);
    EXPECT_EQ(readDevmode.dmColor, devmode.dmColor);
    const BYTE* want = reinterpret_cast<const BYTE*>(&part);
    const BYTE* got = reinterpret_cast<const BYTE*>(&readPart);
    for (size_t offset = 0; offset < sizeof part; ++offset) EXPECT_EQ(got[offset], want[offset]) << "byte " << offset;

    // The filter finds the private features under ns0000, the first
    // prefix the writer generated.
    try {
      PrintTicketReader filter(doc.Get());
      EXPECT_EQ(std::u16string(filter.PrivatePrefix()), u"ns0000:");
      // The start values -1 and 0 differ from what the ticket holds, so a read that reports
      // success without storing a result fails the comparison.
      INT32 layout = -1, pages = 0;
      EXPECT_EQ(filter.ReadLayoutType(&layout), S_OK);
      EXPECT_EQ(layout, static_cast<INT32>(part.dwLayoutType));
      EXPECT_EQ(filter.ReadPagesPerSheet(&pages), S_OK);
      EXPECT_EQ(pages, static_cast<INT32>(part.dwPagesPerSheet));
      INT32 scaling = 0;
      EXPECT_EQ(filter.GetParameterInitInt(u"PageScaling", filter.PrivatePrefix(), &scaling), S_OK);
      EXPECT_EQ(scaling, part.sScaling);
    } catch (const CXDException& e) {
      // The filter's reader reports errors by throwing. Catching here turns that into a failure of
      // this row, and the loop goes on to the next one.
      ADD_FAILURE() << "filter reader threw " << std::hex << e.GetHResult();
    }
  }
}

// A second conversion into the same document has to replace what the first one wrote. If it
// appended instead, the feature and parameter counts would grow.
TEST_F(TicketDocument, WritingTwiceReplacesEveryFeature) {
  DEVMODEW devmode = BaseDevmode();
  PrivateDevmode part = Base();
  Open(Ticket(u""));
  // Open attaches the fixture's own reader; it is released so that the conversion works on the
  // document by itself.
  dom.Detach();
  ASSERT_EQ(ConvertDevModeToPrintTicketWorker({nullptr, helper.Get(), Model()}, sizeof devmode, &devmode, sizeof part,
                                              &part, document.Get()),
            S_FALSE);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.ReleaseAndGetAddressOf()), S_OK);
  const int first = CountChildren(root.Get(), u"Feature"), firstParams = CountChildren(root.Get(), u"ParameterInit");
  // Changes a value that is written whatever its size, so the second ticket differs in content but
  // not in its number of features.
  part.dwPagesPerSheet = 4;
  ASSERT_EQ(ConvertDevModeToPrintTicketWorker({nullptr, helper.Get(), Model()}, sizeof devmode, &devmode, sizeof part,
                                              &part, document.Get()),
            S_FALSE);
  // Guards the comparison below, which would also hold if neither conversion had written a
  // feature.
  EXPECT_GT(first, 20);
  EXPECT_EQ(CountChildren(root.Get(), u"Feature"), first);
  EXPECT_EQ(CountChildren(root.Get(), u"ParameterInit"), firstParams);
}

TEST_F(TicketDocument, ForeignTicketKeepsTheSettings) {
  // A ticket that names the driver's features in another namespace, or
  // with prefixes it never declares, is not the driver's.
  const std::u16string other = Declare(u"ns0000", u"http://example.com/other");
  // The first feature and the parameter use the prefix that the writer itself generates, but bound
  // to another namespace. A reader that compared prefixes would take them and set booklet layout
  // and a scaling of 300.
  const std::u16string body =
      u"<psf:Feature name=\"ns0000:JobLayoutType\"><psf:Option name=\"ns0000:Booklet\"/></psf:Feature>"
      u"<psf:Feature name=\"zz:JobTonerSave\"><psf:Option name=\"zz:On\"/></psf:Feature>"
      u"<psf:ParameterInit name=\"ns0000:PageScaling\"><psf:Value>300</psf:Value></psf:ParameterInit>";
  ComPtr<IXMLDOMDocument2> doc = Load(Ticket(body, other));
  ASSERT_TRUE(doc);
  DEVMODEW devmode = BaseDevmode();
  PrivateDevmode part = Base();
  PrintSchemaDom reader;
  ASSERT_EQ(reader.Attach(doc.Get(), helper.Get()), S_OK);
  DomTicketView view(reader);
  EXPECT_EQ(ApplyTicketToDevmode(Model(), view, &devmode, &part), S_OK);
  reader.Detach();
  EXPECT_EQ(part.dwLayoutType, kLayoutPagesPerSheet);
  EXPECT_EQ(part.wTonerSave, 0);
  EXPECT_EQ(part.sScaling, 100);
}

// Each case breaks one argument and leaves the others valid, so the error can be traced to that
// argument.
TEST_F(TicketDocument, BadArguments) {
  DEVMODEW devmode = BaseDevmode();
  PrivateDevmode part = Base();
  ComPtr<IXMLDOMDocument2> doc = Load(Ticket(u""));
  struct Case {
    const char* name;
    IPrintCoreHelper* helper;
    ULONG devmodeSize;
    ULONG privateSize;
    void* privatePart;
  } cases[] = {{"no helper", nullptr, sizeof devmode, sizeof part, &part},
               {"zero DEVMODE size", helper.Get(), 0, sizeof part, &part},
               {"short private part", helper.Get(), sizeof devmode, 100, &part},
               {"no private part", helper.Get(), sizeof devmode, sizeof part, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertDevModeToPrintTicketWorker({nullptr, c.helper, Model()}, c.devmodeSize, &devmode, c.privateSize,
                                                c.privatePart, doc.Get()),
              E_INVALIDARG);
  }
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.ReleaseAndGetAddressOf()), S_OK);
  // The arguments are checked before the ticket is touched: after all the refused calls the
  // document still has no feature.
  EXPECT_EQ(CountChildren(root.Get(), u"Feature"), 0);

  // Reading: no helper fails the attach, which is the result; a short part
  // is refused before anything is read or validated.
  EXPECT_EQ(ConvertPrintTicketToDevModeWorker({nullptr, nullptr, Model()}, doc.Get(), sizeof devmode, &devmode,
                                              sizeof part, &part),
            E_INVALIDARG);
  EXPECT_EQ(ConvertPrintTicketToDevModeWorker({nullptr, helper.Get(), Model()}, doc.Get(), sizeof devmode, &devmode,
                                              100, &part),
            E_INVALIDARG);
  // A missing document is refused with the same code, even though the helper and both sizes are
  // valid.
  EXPECT_EQ(ConvertPrintTicketToDevModeWorker({nullptr, helper.Get(), Model()}, nullptr, sizeof devmode, &devmode,
                                              sizeof part, &part),
            E_INVALIDARG);
}

}  // namespace
}  // namespace brnt::testing
