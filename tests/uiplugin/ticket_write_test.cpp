// The DEVMODE-to-ticket conversion on real documents: whatever the ticket
// handed over declares, the driver's namespace ends up under ns0000 and the
// preprocess filter reads the private settings; parameter values sit next
// to their features; the maker's paper sizes complete the core's
// PageMediaSize; texts XML cannot carry never reach the document.
#include "schema_fixture.h"

#include <print_ticket_reader.h>
#include <ticket_document.h>
#include <xd_exception.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace brnt::testing {
namespace {

// Units from 0x80 up become question marks, so the result is plain ASCII and also valid UTF-8.
// Control characters are below 0x80 and pass through unchanged, which the well-formedness test
// depends on.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The second width and height pair of a paper is the one that reaches PageMediaSize: 328930 by
// 482939 for id 266, not 328900 by 482900.
ConversionModel Model() {
  ConversionModel m{};
  m.a3Printer = m.duplexUnit = m.finisherInstalled = m.mediaCheckMpt = true;
  m.quality[0] = 0, m.quality[1] = 1, m.quality[2] = -1, m.quality[3] = -1;
  m.defaultResolution = -2;
  m.papers = {{9, 210000, 297000, 210058, 296926}, {266, 328900, 482900, 328930, 482939}};
  m.defaultPaper = 0;
  return m;
}

// Booklet layout and a scaling of 75 are the two settings that the filter's reader is later asked
// for, so a change here has to be matched in that test.
PrivateDevmode Part() {
  PrivateDevmode p{};
  p.dwLayoutType = kLayoutBooklet, p.dwPagesPerSheet = 1, p.lPosterPages = -1, p.sScaling = 75;
  p.lFitPaperId = 9, p.wCoverSource = 7, p.lBookletSignature = 2;
  return p;
}

DEVMODEW Devmode() {
  DEVMODEW d{};
  // The converter receives a raw buffer with a byte count, so the structure states its own size as
  // well.
  d.dmSize = sizeof d;
  // Source 4 together with the A3 model makes the converter write PageLongEdgeFeed, which the
  // order test looks for.
  d.dmCopies = 2, d.dmOrientation = 1, d.dmDuplex = 1, d.dmColor = 2, d.dmDefaultSource = 4;
  return d;
}

const std::u16string kPsf = PrintSchemaFrameworkNamespace;
const std::u16string kPsk = PrintSchemaKeywordsNamespace;
const std::u16string kPriv = PrivateNamespace;

// The declarations are pasted into the root's start tag and the body between its tags, both
// unescaped, so callers must pass whole attributes and balanced elements. The psf prefix is bound
// here and must not be declared again, since a repeated attribute makes the XML malformed.
std::u16string TicketOf(const std::u16string& declarations, const std::u16string& body) {
  return u"<psf:PrintTicket xmlns:psf=\"" + kPsf + u"\"" + declarations + u" version=\"1\">" + body +
         u"</psf:PrintTicket>";
}

class TicketWrite : public SchemaTest {
 protected:
  // The names of the root's children in document order: "F:" for a feature,
  // "P:" for a parameter value, each with its local name.
  static std::vector<std::string> RootOrder(IXMLDOMDocument2* doc) {
    std::vector<std::string> order;
    ComPtr<IXMLDOMElement> root;
    doc->get_documentElement(root.ReleaseAndGetAddressOf());
    ComPtr<IXMLDOMNode> child;
    root->get_firstChild(child.ReleaseAndGetAddressOf());
    while (child) {
      ComBstr base;
      ComPtr<IXMLDOMElement> element;
      // Children that are not elements, such as white space or comments, fail this query and are
      // passed over, so they take no place in the order.
      if (SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) &&
          child->get_baseName(base.ReleaseAndGetAddressOf()) == S_OK) {
        std::string name = Narrow(Attribute(element.Get(), u"name"));
        // For a name without a colon, find gives npos, and adding 1 wraps it to 0, so the whole
        // name is kept.
        name = name.substr(name.find(':') + 1);
        // An element other than a Feature is marked "P:", whatever it is; the tickets used with
        // this method start with an empty body, so the children are those the conversion wrote.
        order.push_back((Text(base.Get()) == u"Feature" ? "F:" : "P:") + name);
      }
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.ReleaseAndGetAddressOf());
      // At the last child the next pointer stays null, and moving it into child ends the loop.
      child = std::move(next);
    }
    return order;
  }
};

// The part is taken by value because the worker gets a pointer to it; the caller's structure stays
// as it was. The default model and part are built anew for each call.
HRESULT Convert(IPrintCoreHelper* helper, IXMLDOMDocument2* doc, const ConversionModel& model = Model(),
                PrivateDevmode part = Part()) {
  DEVMODEW devmode = Devmode();
  return ConvertDevModeToPrintTicketWorker({nullptr, helper, model}, sizeof devmode, &devmode, sizeof part, &part, doc);
}

// Every way a host or another producer may hand over a ticket: the filter
// still finds the private settings, under ns0000.
TEST_F(TicketWrite, TheDriversNamespaceIsUnderNs0000WhateverTheTicketDeclared) {
  // The older feature selects PosterPrint while Part() asks for a booklet. If the conversion kept
  // it or added a second one beside it, the count or the layout read back would show it.
  const std::u16string oldFeature =
      u"<psf:Feature name=\"brnt:JobLayoutType\"><psf:Option name=\"brnt:PosterPrint\"/>"
      u"</psf:Feature>";
  struct Case {
    const char* name;
    std::u16string ticket;
  } cases[] = {
      {"a bare ticket without the keywords", TicketOf(u"", u"")},
      {"the keywords and the schema declared",
       TicketOf(Declare(u"psk", PrintSchemaKeywordsNamespace) + Declare(u"xsi", XmlSchemaInstanceNamespace) +
                    Declare(u"xsd", XmlSchemaNamespace),
                u"")},
      {"ns0000 bound to another namespace",
       TicketOf(Declare(u"psk", PrintSchemaKeywordsNamespace) + Declare(u"ns0000", u"http://example.com/v11"),
                u"<psf:Feature name=\"ns0000:Foreign\"><psf:Option name=\"ns0000:Kept\"/></psf:Feature>")},
      {"the driver's namespace under another prefix, with an older feature",
       TicketOf(Declare(u"psk", PrintSchemaKeywordsNamespace) + Declare(u"brnt", PrivateNamespace), oldFeature)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IXMLDOMDocument2> doc = Load(c.ticket);
    ASSERT_TRUE(doc);
    // SUCCEEDED and not S_OK, because these tickets have no PageMediaSize and the conversion
    // answers S_FALSE for such a ticket.
    ASSERT_TRUE(SUCCEEDED(Convert(helper.Get(), doc.Get())));
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Attribute(root.Get(), u"xmlns:ns0000"), kPriv);
    // This is expected in all four cases, also in the one that declared brnt itself: the old
    // prefix must go, and not just gain ns0000 beside it.
    EXPECT_EQ(Attribute(root.Get(), u"xmlns:brnt"), u"(none)");
    // The driver's layout feature once, replacing an older one, and a
    // foreign feature kept under whatever prefix its namespace moved to.
    PrintSchemaDom reader;
    ASSERT_EQ(reader.Attach(doc.Get(), helper.Get()), S_OK);
    int layouts = 0, foreign = 0;
    ComPtr<IXMLDOMNode> child;
    root->get_firstChild(child.ReleaseAndGetAddressOf());
    while (child) {
      ComPtr<IXMLDOMElement> element;
      ComBstr uri, local;
      if (SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) &&
          reader.GetNameAttribute(element.Get(), uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf()) ==
              S_OK) {
        // The namespace address is compared and not the prefix, so a feature still counts after
        // its prefix was renamed. Each comparison adds 0 or 1.
        layouts += Text(uri.Get()) == kPriv && Text(local.Get()) == u"JobLayoutType";
        foreign += Text(uri.Get()) == u"http://example.com/v11" && Text(local.Get()) == u"Foreign";
      }
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.ReleaseAndGetAddressOf());
      child = std::move(next);
    }
    reader.Detach();
    EXPECT_EQ(layouts, 1);
    // The expected number comes from the ticket's own text: 1 for the case that holds the foreign
    // feature, 0 for the others.
    EXPECT_EQ(foreign, c.ticket.find(u"Foreign") != std::u16string::npos ? 1 : 0);
    try {
      // The reader reports failure by throwing. Catching it inside the loop turns it into a test
      // failure with its code, and the remaining cases still run.
      PrintTicketReader filter(doc.Get());
      EXPECT_EQ(std::u16string(filter.PrivatePrefix()), u"ns0000:");
      // The starting values differ from the expected 1 and 75, so a read that leaves its output
      // alone cannot pass.
      INT32 layout = -1, scaling = 0;
      EXPECT_EQ(filter.ReadLayoutType(&layout), S_OK);
      EXPECT_EQ(layout, 1);
      EXPECT_EQ(filter.GetParameterInitInt(u"PageScaling", filter.PrivatePrefix(), &scaling), S_OK);
      EXPECT_EQ(scaling, 75);
    } catch (const CXDException& e) {
      ADD_FAILURE() << "filter reader threw " << std::hex << e.GetHResult();
    }
  }
}

TEST_F(TicketWrite, ParameterValuesFollowTheFeaturesTheyBelongTo) {
  ComPtr<IXMLDOMDocument2> doc = Load(TicketOf(Declare(u"psk", PrintSchemaKeywordsNamespace), u""));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(SUCCEEDED(Convert(helper.Get(), doc.Get())));
  const std::vector<std::string> order = RootOrder(doc.Get());
  // A name that does not occur gives -1, which the checks below have to keep apart from a real
  // index.
  auto at = [&](const std::string& name) {
    auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  struct Row {
    const char* parameter;
    const char* follows;
  } rows[] = {
      {"P:PageLongEdgeFeed", "F:PageInputBin"},
      {"P:JobCopiesAllDocuments", "F:JobCollateAllDocuments"},
      {"P:PageScaling", "F:PageLandscapeDirection"},
      {"P:JobPrinterDarknessLevel", "F:JobPrinterDarkness"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parameter);
    // Without this stop a missing feature would count as index -1, and a parameter standing first,
    // at index 0, would seem to follow it.
    ASSERT_GE(at(row.follows), 0);
    // The parameter has to be the very next child of the root. These features may have nested
    // elements, but those are not in the list, so they do not shift the count.
    EXPECT_EQ(at(row.parameter), at(row.follows) + 1);
  }
  EXPECT_EQ(order.front(), "F:PageInputBin");
  EXPECT_EQ(order.back(), "P:JobSourceOption");
}

TEST_F(TicketWrite, TheMakersPapersGetTheirSizesInTheCoresPageMediaSize) {
  // The option comes in as an open start tag, and its end tag is added after the inner text.
  // Passing a closed option would give a ticket that does not load.
  auto media = [](const std::u16string& option, const std::u16string& inside = u"") {
    return u"<psf:Feature name=\"psk:PageMediaSize\">" + option + inside + u"</psf:Option></psf:Feature>";
  };
  const std::u16string declarations = Declare(u"psk", PrintSchemaKeywordsNamespace) +
                                      Declare(u"xsi", XmlSchemaInstanceNamespace) + Declare(u"xsd", XmlSchemaNamespace);
  // Widths and heights of 1 and 2 fit no real paper, so the result shows who wrote it: the maker's
  // paper must lose them and the standard paper must keep them.
  const std::u16string sized =
      u"<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
      u"</psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">2"
      u"</psf:Value></psf:ScoredProperty>";
  // The private papers use the prefix p, so the option has to be recognised by its namespace.
  // A3Wide is not among the model's papers and takes the default row's 210058 by 296926. Foolscap
  // matches no row and is left without sizes, yet the conversion still gives S_OK.
  struct Case {
    const char* name;
    std::u16string ticket;
    HRESULT result;
    const char* width;  // "-": no MediaSizeWidth
    const char* height;
  } cases[] = {
      {"a maker's paper with the core's sizes",
       TicketOf(declarations + Declare(u"p", PrivateNamespace), media(u"<psf:Option name=\"p:A3Nobi\">", sized)), S_OK,
       "328930", "482939"},
      {"a maker's paper without sizes",
       TicketOf(declarations + Declare(u"p", PrivateNamespace), media(u"<psf:Option name=\"p:A3Nobi\">")), S_OK,
       "328930", "482939"},
      {"a maker's paper the model does not list takes its default paper's",
       TicketOf(declarations + Declare(u"p", PrivateNamespace), media(u"<psf:Option name=\"p:A3Wide\">")), S_OK,
       "210058", "296926"},
      {"a standard paper keeps the core's sizes",
       TicketOf(declarations, media(u"<psf:Option name=\"psk:ISOA4\">", sized)), S_OK, "1", "2"},
      {"a paper of no row", TicketOf(declarations, media(u"<psf:Option name=\"psk:Foolscap\">")), S_OK, "-", "-"},
      {"no PageMediaSize at all", TicketOf(declarations, u""), S_FALSE, "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IXMLDOMDocument2> doc = Load(c.ticket);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Convert(helper.Get(), doc.Get()), c.result);
    PrintSchemaDom reader;
    ASSERT_EQ(reader.Attach(doc.Get(), helper.Get()), S_OK);
    ComBstr uri, local;
    ComPtr<IXMLDOMElement> option;
    HRESULT found =
        reader.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"PageMediaSize", uri.ReleaseAndGetAddressOf(),
                                 local.ReleaseAndGetAddressOf(), nullptr, option.ReleaseAndGetAddressOf());
    for (auto [name, expected] : {std::pair{u"MediaSizeWidth", c.width}, std::pair{u"MediaSizeHeight", c.height}}) {
      ComBstr value;
      // Without a PageMediaSize there is no option to ask, so the read is skipped and an error
      // code stands in for it. That code and a missing property both end as "-" in the comparison.
      HRESULT hr = found == S_OK ? reader.GetScoredPropertyValue(option.Get(), PrintSchemaKeywordsNamespace, name,
                                                                 u"integer", value.ReleaseAndGetAddressOf())
                                 : E_INVALIDARG;
      EXPECT_EQ(hr == S_OK ? Narrow(Text(value.Get())) : "-", expected) << Narrow(name);
    }
  }
}

TEST_F(TicketWrite, AWatermarkWithControlCharactersGivesAWellFormedTicket) {
  PrivateDevmode part = Part();
  part.wWatermarkFlags = 1;
  const std::u16string text = u"SE\u0001CR\u001BET", face = u"Del\u0008ta";
  std::copy(text.begin(), text.end(), part.szWatermarkText);
  std::copy(face.begin(), face.end(), part.szWatermarkFace);
  ComPtr<IXMLDOMDocument2> doc = Load(TicketOf(u"", u""));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(SUCCEEDED(Convert(helper.Get(), doc.Get(), Model(), part)));
  ComBstr xml;
  ASSERT_EQ(doc->get_xml(xml.ReleaseAndGetAddressOf()), S_OK);
  std::string utf8 = Narrow(Text(xml.Get()));
  // A second parser judges the serialised text, since XML 1.0 forbids these control characters and
  // xmlReadMemory returns null for a document that is not well-formed. The options keep it off the
  // network and silent, so the message comes from the check below.
  xmlDocPtr parsed = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(parsed, nullptr) << "the ticket is not well-formed: " << utf8;
  // The parsed tree belongs to the caller and has to be freed here; it is null when the parse
  // failed.
  if (parsed) xmlFreeDoc(parsed);
  try {
    PrintTicketReader filter(doc.Get());
    HeapStringW written, writtenFace;
    EXPECT_EQ(filter.GetParameterInitText(u"PageWatermarkTextText", filter.PrivatePrefix(), &written), S_OK);
    EXPECT_EQ(std::u16string(written.Get()), u"SECRET");
    EXPECT_EQ(filter.GetParameterInitText(u"PageWatermarkTextFontName", filter.PrivatePrefix(), &writtenFace), S_OK);
    EXPECT_EQ(std::u16string(writtenFace.Get()), u"Delta");
  } catch (const CXDException& e) {
    ADD_FAILURE() << "filter reader threw " << std::hex << e.GetHResult();
  }
}

}  // namespace
}  // namespace brnt::testing
