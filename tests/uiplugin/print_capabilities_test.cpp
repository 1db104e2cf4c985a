// The driver's features in a PrintCapabilities document completed for the
// two sample models with their installed options, read back with libxml2.
#include "print_capabilities.h"
#include "core_fixture.h"
#include "device_options.h"
#include "localized_resources.h"
#include "machine_fixture.h"
#include "model_cache.h"
#include "model_custom_forms.h"
#include "model_lookup.h"
#include "module_paths.h"
#include "module_state.h"
#include "print_ticket_provider.h"
#include "private_devmode.h"
#include "sample_driver_fixture.h"
#include "ui_language.h"

#include <core_helper.h>
#include <keyword_table.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <win/com.h>
#include <win/comptr.h>
#include <win/errors.h>
#include <win/module.h>
#include <win/registry.h>
#include <win/spooler.h>
#include <win/xml.h>
#include <winplat/spooler_host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sample_driver;

// The namespace of the driver's own keywords. QName shortens it to priv in results, while
// completed documents use the prefix ns0000 for it.
const char kPrivate[] = "http://schemas.velnora.com/print/2008/03/xps";

// What the print core hands over: its own PageMediaSize feature, under a
// psk prefix of its choice, and no declaration of the private namespace.
const char kCoreCapabilities[] =
    "<psf:PrintCapabilities xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
    " xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " version=\"1\">"
    "<psf:Feature name=\"psk:PageMediaSize\">"
    "<psf:Option name=\"psk:ISOA4\"><psf:Property name=\"psk:DisplayName\">"
    "<psf:Value xsi:type=\"xsd:string\">core A4</psf:Value></psf:Property></psf:Option>"
    "<psf:Option name=\"psk:JapanKaku2Envelope\"><psf:Property name=\"psk:DisplayName\">"
    "<psf:Value xsi:type=\"xsd:string\">core Kaku 2</psf:Value></psf:Property></psf:Option>"
    "<psf:Option name=\"ns9:A3Nobi\" xmlns:ns9=\"http://schemas.velnora.com/print/2008/03/xps\">"
    "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">core Nobi</psf:Value></psf:Property>"
    "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
    "</psf:ScoredProperty></psf:Option>"
    "<psf:Option name=\"psk:Unknown\"><psf:Property name=\"psk:DisplayName\">"
    "<psf:Value xsi:type=\"xsd:string\">kept</psf:Value></psf:Property></psf:Option>"
    "</psf:Feature></psf:PrintCapabilities>";

// A document of the core's that has no feature at all.
const char kBareCapabilities[] =
    "<psf:PrintCapabilities xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
    " version=\"1\"/>";

// A completed document read back with namespaces bound to fixed prefixes.
class ReadBack {
 public:
  // Text that does not parse leaves both pointers null and ok() false, so a test has to check ok()
  // before it asks for nodes. XML_PARSE_NONET keeps the parser off the network.
  explicit ReadBack(const std::string& xml) {
    doc_ = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc_) return;
    ctx_ = xmlXPathNewContext(doc_);
    // The prefixes registered here serve only the element names in XPath expressions. A test on
    // @name compares plain text, so paths must spell the prefix the document itself uses, such as
    // ns0000 for the private namespace.
    xmlXPathRegisterNs(ctx_, BAD_CAST "psf",
                       BAD_CAST "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");
    xmlXPathRegisterNs(ctx_, BAD_CAST "psk",
                       BAD_CAST "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords");
    xmlXPathRegisterNs(ctx_, BAD_CAST "priv", BAD_CAST kPrivate);
  }
  // The context refers to the document, so it is freed first.
  ~ReadBack() {
    if (ctx_) xmlXPathFreeContext(ctx_);
    if (doc_) xmlFreeDoc(doc_);
  }
  bool ok() const { return doc_ != nullptr; }

  // The nodes belong to the document and not to the result object, so they outlive its release
  // here but not this ReadBack. A path that matches nothing gives an empty vector.
  std::vector<xmlNodePtr> Nodes(const std::string& path) const {
    std::vector<xmlNodePtr> out;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST path.c_str(), ctx_);
    if (result && result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) out.push_back(result->nodesetval->nodeTab[i]);
    if (result) xmlXPathFreeObject(result);
    return out;
  }
  // Demands a single match. With none or several it returns a marker such as "<0 nodes>", which
  // makes a comparison fail with a telling text, and which the paper size test expects where a
  // property must be missing.
  std::string Text(const std::string& path) const {
    auto nodes = Nodes(path);
    if (nodes.size() != 1) return "<" + std::to_string(nodes.size()) + " nodes>";
    xmlChar* text = xmlNodeGetContent(nodes[0]);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
  }
  // The option names of a feature as "{uri}local", in document order.
  std::vector<std::string> OptionNames(const std::string& featurePath) const {
    std::vector<std::string> out;
    for (xmlNodePtr option : Nodes(featurePath + "/psf:Option")) out.push_back(QName(option, "name"));
    return out;
  }
  // Resolves the prefix inside an attribute's value from the node's own position, so names can be
  // compared whatever prefix was chosen. "ns9:A3Nobi" on an option that declares ns9 for the
  // private namespace becomes "priv:A3Nobi". A missing attribute gives "-", and an undeclared
  // prefix gives "?" in place of the URI.
  static std::string QName(xmlNodePtr node, const char* attribute) {
    // xmlGetProp looks an attribute up by its local name whatever its namespace, so asking for
    // "type" also finds xsi:type.
    xmlChar* value = xmlGetProp(node, BAD_CAST attribute);
    if (!value) return "-";
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    size_t colon = text.find(':');
    std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
    // A null prefix asks for the default namespace in scope.
    xmlNsPtr ns = xmlSearchNs(node->doc, node, prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
    std::string uri = ns ? reinterpret_cast<const char*>(ns->href) : "?";
    std::string local = colon == std::string::npos ? text : text.substr(colon + 1);
    if (uri == kPrivate) return "priv:" + local;
    if (uri.find("printschemakeywords") != std::string::npos) return "psk:" + local;
    return uri + ":" + local;
  }
  xmlDocPtr doc() const { return doc_; }

 private:
  xmlDocPtr doc_ = nullptr;
  xmlXPathContextPtr ctx_ = nullptr;
};

// Each test passes a document of the print core's through the build for one printer binding, then
// reads the resulting text with a second XML library, so the check does not lean on the one that
// wrote it.
class CapabilitiesTest : public SampleDriverTest {
 protected:
  // Completes the core's document for the binding and returns it as text.
  std::string Complete(const PrintTicketBinding& binding, HRESULT expected = S_OK,
                       const char* xml = kCoreCapabilities) {
    ComPtr<IXMLDOMDocument2> doc = NewDocument(xml);
    if (!doc) return {};
    // S_OK is expected of a document with a PageMediaSize feature, S_FALSE of one without it, such
    // as kBareCapabilities. In both cases the document is completed and its text returned.
    EXPECT_EQ(BuildPrintCapabilitiesFor(binding, doc.Get()), expected);
    return Xml(doc);
  }
};

using Names = std::vector<std::string>;

constexpr WORD kFinisher = 0x01;
constexpr WORD kDuplex = 0x08;
// A bit of the source option, which lies above the number of optional trays: kFeeder | 3 is the
// feeder with three trays and offers Tray2 to Tray4 beside the cassette.
constexpr WORD kFeeder = 0x100;

// One model with its installed units, and the option names expected for chosen features. Features
// that are not listed are not checked.
struct FeatureCase {
  const char* name;
  const char16_t* model;
  WORD deviceOption;
  WORD sourceOption;
  // feature path under the root -> option names; empty = feature absent
  std::vector<std::pair<std::string, Names>> features;
};

// Installed units decide what is offered. The duplex unit brings the two-sided options and
// everything for booklets, the finisher brings its output bins and hole punching. Without them the
// sample model keeps one-sided printing, binding on four edges and a face-up stacker. The order of
// the names counts as well, since they are read in document order.
TEST_F(CapabilitiesTest, FeaturesFollowTheModelAndItsInstalledOptions) {
  const Names none;
  const FeatureCase cases[] = {
      {"sample fully equipped",
       kSample,
       kFinisher | kDuplex,
       kFeeder | 3,
       {{"psf:Feature[@name='psk:PageInputBin']",
         {"psk:AutoSelect", "priv:MultiPurposeFeeder", "psk:Cassette", "priv:Tray2", "priv:Tray3", "priv:Tray4",
          "priv:MultiPurposeTray"}},
        {"psf:Feature[@name='ns0000:JobPrint1stPageAsCoverPage']/psf:Feature[@name='ns0000:CoverPageSource']",
         {"priv:MultiPurposeFeeder", "priv:Cassette", "priv:Tray2", "priv:Tray3", "priv:Tray4",
          "priv:MultiPurposeTray"}},
        {"psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']",
         {"psk:OneSided", "psk:TwoSidedLongEdge", "psk:TwoSidedShortEdge"}},
        {"psf:Feature[@name='psk:JobBindAllDocuments']",
         {"psk:None", "psk:BindLeft", "psk:BindTop", "psk:BindRight", "psk:BindBottom", "psk:Booklet"}},
        {"psf:Feature[@name='ns0000:JobLayoutType']", {"priv:PagesPerSheet", "priv:Booklet", "priv:PosterPrint"}},
        {"psf:Feature[@name='ns0000:JobBookletAllDocumentsContiguously']/psf:Feature[@name='ns0000:Signature']",
         {"priv:NoLimit", "priv:_4Pages", "priv:_8Pages", "priv:_12Pages", "priv:_16Pages"}},
        {"psf:Feature[@name='ns0000:JobOutputBin']",
         {"priv:StackerFaceDown", "priv:FinisherFaceUp", "priv:FinisherFaceDown"}},
        {"psf:Feature[@name='psk:JobHolePunch']",
         {"psk:None", "psk:LeftEdge", "psk:RightEdge", "psk:TopEdge", "psk:BottomEdge"}},
        {"psf:Feature[@name='psk:JobHolePunch']/psf:Feature[@name='ns0000:NumberOfHoles']",
         {"priv:_2HolesPunch", "priv:_3HolesPunch", "priv:_4HolesPunch"}},
        {"psf:Feature[@name='ns0000:PageResolution']",
         {"priv:X1200Y1200L2", "priv:X0600Y0600L4", "priv:X0600Y0600L2", "priv:X0300Y0300L2"}},
        {"psf:Feature[@name='psk:PageOutputColor']", {"psk:Grayscale", "psk:Color"}},
        {"psf:Feature[@name='ns0000:JobTonerSave']", {"priv:Off", "priv:On"}},
        {"psf:Feature[@name='ns0000:JobMediaCheckMPT']", {"priv:Off", "priv:On"}},
        {"psf:Feature[@name='ns0000:JobManualFeedFromMPT']", {"priv:Off", "priv:On"}},
        {"psf:Feature[@name='ns0000:JobLongEdgeFeedFromMPT']", {"priv:Off", "priv:On"}},
        // The model's code without a keyword of its own is not offered a
        // second time under None.
        {"psf:Feature[@name='psk:PageMediaType']",
         {"psk:None", "priv:PlainTissue", "priv:PlainMediumTissue", "priv:PlainMedium", "priv:PlainMediumHeavy",
          "priv:PlainHeavy", "priv:PlainUltraHeavy", "psk:Transparency", "priv:LabelMedium", "priv:LabelHeavy",
          "psk:PhotographicGlossy", "priv:PlainUltraHeavy2", "priv:PlainUltraHeavy3"}},
        {"psf:Feature[@name='ns0000:JobPrint1stPageAsCoverPage']/psf:Feature[@name='ns0000:CoverPageMediaType']",
         {"priv:None", "priv:PlainTissue", "priv:PlainMediumTissue", "priv:PlainMedium", "priv:PlainMediumHeavy",
          "priv:PlainHeavy", "priv:PlainUltraHeavy", "priv:Transparency", "priv:LabelMedium", "priv:LabelHeavy",
          "priv:PhotographicGlossy", "priv:PlainUltraHeavy2", "priv:PlainUltraHeavy3"}}}},
      {"sample without units",
       kSample,
       0,
       0,
       {{"psf:Feature[@name='psk:PageInputBin']", {"psk:AutoSelect", "psk:Cassette", "priv:MultiPurposeTray"}},
        {"psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']", {"psk:OneSided"}},
        {"psf:Feature[@name='psk:JobBindAllDocuments']",
         {"psk:None", "psk:BindLeft", "psk:BindTop", "psk:BindRight", "psk:BindBottom"}},
        {"psf:Feature[@name='ns0000:JobLayoutType']", {"priv:PagesPerSheet", "priv:PosterPrint"}},
        {"psf:Feature[@name='ns0000:JobBookletAllDocumentsContiguously']", none},
        {"psf:Feature[@name='ns0000:JobOutputBin']", {"priv:StackerFaceDown", "priv:StackerFaceUp"}},
        {"psf:Feature[@name='psk:JobStapleAllDocuments']", none},
        {"psf:Feature[@name='psk:JobHolePunch']", none}}},
      {"lite, monochrome with three toner-save levels",
       kLite,
       kDuplex,
       kFeeder,
       {{"psf:Feature[@name='psk:PageInputBin']", {"psk:AutoSelect", "psk:Cassette", "priv:MultiPurposeFeeder"}},
        {"psf:Feature[@name='ns0000:PageResolution']", {"priv:X0600Y0600L2", "priv:X0300Y0300L2"}},
        {"psf:Feature[@name='psk:PageOutputColor']", {"psk:Grayscale"}},
        {"psf:Feature[@name='ns0000:JobTonerSave']", {"priv:Off", "priv:SaveLevel1", "priv:SaveLevel3", "priv:None"}},
        {"psf:Feature[@name='ns0000:JobOutputBin']", none},
        {"psf:Feature[@name='ns0000:JobMediaCheckMPT']", none},
        {"psf:Feature[@name='ns0000:JobLongEdgeFeedFromMPT']", none},
        {"psf:Feature[@name='ns0000:JobManualFeedFromMPT']", {"priv:Off", "priv:On"}},
        {"psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']",
         {"psk:OneSided", "psk:TwoSidedLongEdge", "psk:TwoSidedShortEdge"}},
        {"psf:Feature[@name='psk:PageMediaType']",
         {"psk:None", "priv:PlainTissue", "priv:PlainMediumTissue", "priv:PlainMedium", "priv:PlainMediumHeavy"}}}},
  };
  for (const FeatureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack doc(Complete(Bind(c.model, c.deviceOption, c.sourceOption)));
    ASSERT_TRUE(doc.ok());
    for (const auto& [path, options] : c.features) {
      SCOPED_TRACE(path);
      auto found = doc.Nodes("/psf:PrintCapabilities/" + path);
      // An empty list asks for the feature itself to be absent, not for a feature without options.
      if (options.empty()) {
        EXPECT_TRUE(found.empty());
        continue;
      }
      // OptionNames gathers the options of all matches, so a feature written twice would otherwise
      // show up only as an oddly long list.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(doc.OptionNames("/psf:PrintCapabilities/" + path), options);
    }
  }
}

// What one ParameterDef must say. Values are compared as text, exactly as written in the document,
// and a limit that is not listed is not compared.
struct ParameterCase {
  const char* name;  // keyword, with its prefix in the completed document
  const char* dataType;
  const char* unit;
  // integer: Multiple, MaxValue, MinValue; string: MaxLength, MinLength
  std::vector<std::pair<const char*, const char*>> limits;
  const char* defaultValue;
  const char* mandatory;
};

TEST_F(CapabilitiesTest, ParameterDefinitionsCarryTheirRanges) {
  const ParameterCase cases[] = {
      {"ns0000:JobInfoPJL",
       "xsd:string",
       "characters",
       {{"MaxLength", "65535"}, {"MinLength", "0"}},
       "",
       "psk:Optional"},
      {"ns0000:PageLongEdgeFeed",
       "xsd:integer",
       "microns",
       {{"Multiple", "1"}, {"MaxValue", "1"}, {"MinValue", "0"}},
       "1",
       "psk:Conditional"},
      {"psk:JobBindAllDocumentsGutter",
       "xsd:integer",
       "microns",
       {{"Multiple", "1"}, {"MaxValue", "30000"}, {"MinValue", "0"}},
       "0",
       "psk:Conditional"},
      {"ns0000:PagePosterCropMarksColor",
       "xsd:string",
       "sRGB",
       {{"MaxLength", "9"}, {"MinLength", "9"}},
       "#FFC0C0C0",
       "psk:Conditional"},
      {"ns0000:PagePosterOverlappedMargin",
       "xsd:integer",
       "microns",
       {{"Multiple", "100"}, {"MaxValue", "20000"}, {"MinValue", "0"}},
       "10000",
       "psk:Conditional"},
      {"psk:JobCopiesAllDocuments",
       "xsd:integer",
       "copies",
       {{"Multiple", "1"}, {"MaxValue", "999"}, {"MinValue", "1"}},
       "1",
       "psk:Unconditional"},
      {"ns0000:PageScaling",
       "xsd:integer",
       "percent",
       {{"MaxValue", "400"}, {"MinValue", "25"}},
       "100",
       "psk:Unconditional"},
      {"ns0000:PageWatermarkTextAngle",
       "xsd:integer",
       "degrees",
       {{"MaxValue", "180"}, {"MinValue", "-180"}},
       "45",
       "psk:Conditional"},
      {"ns0000:PageWatermarkTextName",
       "xsd:string",
       "characters",
       {{"MaxLength", "19"}, {"MinLength", "0"}},
       "",
       "psk:Conditional"},
      {"ns0000:PageWatermarkAdjustmentY",
       "xsd:integer",
       "points",
       {{"MaxValue", "1000"}, {"MinValue", "-1000"}},
       "0",
       "psk:Conditional"},
      {"ns0000:JobPageTopOffset",
       "xsd:integer",
       "microns",
       {{"Multiple", "100"}, {"MaxValue", "30000"}},
       "0",
       "psk:Unconditional"},
      {"ns0000:JobPrinterDarknessLevel",
       "xsd:integer",
       "degrees",
       {{"MaxValue", "2"}, {"MinValue", "-2"}},
       "0",
       "psk:Conditional"},
      {"ns0000:JobGrayScaleContrast",
       "xsd:integer",
       "percent",
       {{"MaxValue", "50"}, {"MinValue", "-50"}},
       "0",
       "psk:Unconditional"},
      {"ns0000:JobSourceOption",
       "xsd:integer",
       "microns",
       {{"MaxValue", "65535"}, {"MinValue", "0"}},
       "0",
       "psk:Unconditional"},
  };
  // Both units, the feeder and four trays are installed, so that parameters tied to a unit are
  // present too.
  ReadBack doc(Complete(Bind(kSample, kFinisher | kDuplex, kFeeder | 4)));
  ASSERT_TRUE(doc.ok());
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Definitions stand directly under the root, and exactly one may carry the name.
    std::string def = "/psf:PrintCapabilities/psf:ParameterDef[@name='" + std::string(c.name) + "']";
    ASSERT_EQ(doc.Nodes(def).size(), 1u);
    // Reads one property of the definition at hand. If the property is missing the text is "<0
    // nodes>", which matches no expected value.
    auto property = [&](const char* name) {
      return doc.Text(def + "/psf:Property[@name='psf:" + name + "']/psf:Value");
    };
    EXPECT_EQ(property("DataType"), c.dataType);
    EXPECT_EQ(property("UnitType"), c.unit);
    for (const auto& [limit, value] : c.limits) EXPECT_EQ(property(limit), value) << limit;
    EXPECT_EQ(property("DefaultValue"), c.defaultValue);
    EXPECT_EQ(property("Mandatory"), c.mandatory);
    // The value's type follows the data type.
    auto defaults = doc.Nodes(def + "/psf:Property[@name='psf:DefaultValue']/psf:Value");
    ASSERT_EQ(defaults.size(), 1u);
    // QName joins the URI and the local name with a colon, and substr(4) cuts "xsd:" off the data
    // type, so "xsd:integer" is compared as the XML Schema namespace followed by ":integer".
    EXPECT_EQ(ReadBack::QName(defaults[0], "type"),
              "http://www.w3.org/2001/XMLSchema:" + std::string(c.dataType).substr(4));
  }
  // Every scored property that refers to a parameter finds its definition.
  for (xmlNodePtr ref : doc.Nodes("//psf:ParameterRef")) {
    // Both names are compared with their prefixes resolved, so a reference and its definition
    // match even if they use different prefixes.
    std::string name = ReadBack::QName(ref, "name");
    SCOPED_TRACE(name);
    size_t defs = 0;
    for (xmlNodePtr def : doc.Nodes("/psf:PrintCapabilities/psf:ParameterDef"))
      if (ReadBack::QName(def, "name") == name) ++defs;
    // No definition would leave the reference dangling, and two would make it ambiguous.
    EXPECT_EQ(defs, 1u);
  }
}

// A null text means that only the presence of a display name is checked in that language.
struct DisplayCase {
  const char* path;
  const char* english;
  const char* german;
};

TEST_F(CapabilitiesTest, DisplayNamesComeFromTheStringLibraryInTheUsersLanguage) {
  // The same path serves both languages, because keywords are not translated and only display
  // names are. Option[4] is a position, which XPath counts from 1: the fourth choice of pages per
  // sheet.
  const DisplayCase cases[] = {
      {"psf:Feature[@name='ns0000:JobFitToPage']", "Fit to page", "An Seite anpassen"},
      {"psf:Feature[@name='ns0000:JobFitToPage']/psf:Option[@name='ns0000:On']", "On", "Ein"},
      {"psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']/psf:Option[@name='psk:TwoSidedLongEdge']",
       "Two-sided, long edge", "Beidseitig, lange Kante"},
      {"psf:Feature[@name='psk:JobNUpAllDocumentsContiguously']/psf:Option[4]", "6 pages per sheet",
       "6 Seiten pro Blatt"},
      {"psf:Feature[@name='ns0000:PagePoster']/psf:Feature[@name='ns0000:Overlap']", "Overlap", "Überlappung"},
      {"psf:Feature[@name='psk:PageInputBin']/psf:Option[@name='psk:Cassette']", "Tray 1", nullptr},
      {"psf:ParameterDef[@name='ns0000:PageScaling']", "Scaling", "Skalierung"},
  };
  for (DWORD language : {0x0409u, 0x0407u}) {
    SCOPED_TRACE(language == 0x0409 ? "English" : "German");
    // Set before the document is completed, since the display names are looked up during the
    // build.
    SetUiLanguage(language);
    ReadBack doc(Complete(Bind(kSample, kDuplex, 0)));
    ASSERT_TRUE(doc.ok());
    for (const DisplayCase& c : cases) {
      SCOPED_TRACE(c.path);
      const char* expected = language == 0x0409 ? c.english : c.german;
      std::string text = doc.Text("/psf:PrintCapabilities/" + std::string(c.path) +
                                  "/psf:Property[@name='psk:DisplayName']/psf:Value");
      if (expected)
        EXPECT_EQ(text, expected);
      else
        EXPECT_FALSE(text.empty());
    }
    // Empties the cache so that the next pass loads the model afresh under its own language.
    FreeModelDataCache();
  }
}

// Guards against the declaration being repeated on every element that uses a private name.
TEST_F(CapabilitiesTest, PrivateNamespaceIsDeclaredOnceOnTheRoot) {
  // The bare document is used because it declares the private namespace nowhere. kCoreCapabilities
  // has a declaration of its own on the A3Nobi option, which would be counted too.
  ReadBack doc(Complete(Bind(kSample, kFinisher | kDuplex, kFeeder | 2), S_FALSE, kBareCapabilities));
  ASSERT_TRUE(doc.ok());
  int declarations = 0;
  // Walks every element with an explicit stack. The order of the visits does not matter, as only
  // the total and the place of the declarations are checked.
  std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc.doc())};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    // nsDef lists what this element itself declares, not what it inherits, so one declaration on
    // the root is counted once however many elements use it.
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
      if (std::string(reinterpret_cast<const char*>(ns->href)) != kPrivate) continue;
      ++declarations;
      EXPECT_EQ(node, xmlDocGetRootElement(doc.doc()));
      EXPECT_STREQ(reinterpret_cast<const char*>(ns->prefix), "ns0000");
    }
    for (xmlNodePtr child = node->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
  }
  EXPECT_EQ(declarations, 1);
}

struct PaperCase {
  const char* option;
  const char* name;
  const char* width;  // "-": no MediaSizeWidth
  const char* height;
};

TEST_F(CapabilitiesTest, CorePaperSizesTakeTheModelsNamesAndExactSizes) {
  // The names compared below are the English ones.
  SetUiLanguage(0x0409);
  ReadBack doc(Complete(Bind(kSample, 0, 0)));
  ASSERT_TRUE(doc.ok());
  const std::string feature = "/psf:PrintCapabilities/psf:Feature[@name='psk:PageMediaSize']";
  // A3 Nobi is 3885 x 5704 dots: to the micrometre, rounded up.
  const PaperCase cases[] = {
      {"psk:ISOA4", "A4", "-", "-"},
      // A paper the model does not list is shown as the model's default paper.
      {"psk:JapanKaku2Envelope", "A4", "-", "-"},
      {"ns9:A3Nobi", "A3 Nobi", "328930", "482939"},
      {"psk:Unknown", "kept", "-", "-"},
  };
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.option);
    std::string option = feature + "/psf:Option[@name='" + c.option + "']";
    // The core's texts, such as "core A4", must have been replaced by the model's names. Only the
    // option whose keyword the driver does not know keeps its own.
    EXPECT_EQ(doc.Text(option + "/psf:Property[@name='psk:DisplayName']/psf:Value"), c.name);
    // At 300 dots per inch, 3885 dots are 328930 micrometres exactly and 5704 dots are 482938.67,
    // which rounds up to 482939. Of the papers here only A3 Nobi has its size written; the others
    // must come back without one.
    std::string width = doc.Text(option + "/psf:ScoredProperty[@name='psk:MediaSizeWidth']/psf:Value");
    EXPECT_EQ(width, std::string(c.width) == "-" ? "<0 nodes>" : c.width);
    std::string height = doc.Text(option + "/psf:ScoredProperty[@name='psk:MediaSizeHeight']/psf:Value");
    EXPECT_EQ(height, std::string(c.height) == "-" ? "<0 nodes>" : c.height);
  }
  // The core's option already had a MediaSizeWidth of 1. It must be replaced and not joined by a
  // second one, which leaves one width and one height.
  EXPECT_EQ(doc.Nodes(feature + "/psf:Option[@name='ns9:A3Nobi']/psf:ScoredProperty").size(), 2u);
  // The fit target of the same paper is rounded to whole 0.1 mm first.
  std::string fit =
      "/psf:PrintCapabilities/psf:Feature[@name='ns0000:JobFitToPage']/"
      "psf:Feature[@name='ns0000:FitToSize']/psf:Option[@name='ns0000:A3Nobi']";
  // In tenths of a millimetre the paper is 3289.3 by 4829.4. As whole tenths that is 3289 by 4829,
  // written in micrometres as 328900 and 482900.
  EXPECT_EQ(doc.Text(fit + "/psf:ScoredProperty[@name='ns0000:MediaSizeWidth']/psf:Value"), "328900");
  EXPECT_EQ(doc.Text(fit + "/psf:ScoredProperty[@name='ns0000:MediaSizeHeight']/psf:Value"), "482900");
  EXPECT_EQ(doc.Text(fit + "/psf:Property[@name='psk:DisplayName']/psf:Value"), "A3 Nobi");
}

TEST_F(CapabilitiesTest, DocumentWithoutPageMediaSizeStillGetsEveryFeature) {
  // S_FALSE tells the caller that PageMediaSize was not there to be completed, but it must not
  // stop the steps that add features and parameters.
  ReadBack doc(Complete(Bind(kLite, 0, 0), S_FALSE, kBareCapabilities));
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.Nodes("/psf:PrintCapabilities/psf:Feature[@name='ns0000:JobLayoutType']").size(), 1u);
  // The full number of definitions for this model without units. It has to change together with
  // the set of parameters the driver defines.
  EXPECT_EQ(doc.Nodes("/psf:PrintCapabilities/psf:ParameterDef").size(), 26u);
}

TEST_F(CapabilitiesTest, MalformedInputFailsCleanly) {
  PrintTicketBinding binding = Bind(kSample, 0, 0);
  // No document element at all.
  ComPtr<IXMLDOMDocument2> empty = NewDocument(nullptr);
  ASSERT_TRUE(empty);
  // Any failure code will do here, as long as the document is still empty afterwards.
  EXPECT_TRUE(FAILED(BuildPrintCapabilitiesFor(binding, empty.Get())));
  EXPECT_EQ(Xml(empty), "");
  // No helper to make the namespace manager with: nothing is added.
  PrintTicketBinding unhelped = binding;
  // A copy of the binding without its helper, so the intact one can still be used for the last
  // check.
  unhelped.helper = nullptr;
  ComPtr<IXMLDOMDocument2> doc = NewDocument(kCoreCapabilities);
  ASSERT_TRUE(doc);
  std::string before = Xml(doc);
  EXPECT_EQ(BuildPrintCapabilitiesFor(unhelped, doc.Get()), E_INVALIDARG);
  // Identical text shows that the missing helper is noticed before the first change to the
  // document.
  EXPECT_EQ(Xml(doc), before);
  EXPECT_EQ(BuildPrintCapabilitiesFor(binding, nullptr), E_INVALIDARG);
}

// The print core's road: the provider bound to the printer, whose installed
// options come from its printer data, completes the core's document.
TEST_F(CapabilitiesTest, TheProviderCompletesTheCoresDocumentForItsPrinter) {
  // The duplex unit is visible in two places: three duplex options instead of one, and the booklet
  // feature, which is there only with the unit.
  const struct {
    const char* name;
    WORD deviceOption;
    size_t duplexOptions;
    size_t bookletFeatures;
  } cases[] = {{"duplex unit installed", kDuplex, 3, 1}, {"no duplex unit", 0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bind is given no options here and serves to supply the printer. What the provider sees comes
    // from the printer data written below.
    PrintTicketBinding binding = Bind(kSample, 0, 0);
    DeviceOptionRecord record{};
    // The whole record is read first so that writing it back changes only DeviceOption. This
    // happens before the provider is bound, so that the provider finds the new value.
    ReadDeviceOptions(binding.printer, &record, kSample);
    record.DeviceOption = c.deviceOption;
    WriteDeviceOptions(binding.printer, record);
    ComPtr<OemPrintTicketProvider> provider = BoundProvider(binding.printer);
    ASSERT_TRUE(provider);
    ComPtr<IXMLDOMDocument2> doc = NewDocument(kCoreCapabilities);
    ASSERT_TRUE(doc);
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, doc.Get()), S_OK);
    // ReadBack parses its own copy of the text, so the document and the provider can be released
    // before the checks.
    ReadBack back(Xml(doc));
    doc.Reset();
    provider.Reset();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(
        back.OptionNames("/psf:PrintCapabilities/psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']").size(),
        c.duplexOptions);
    EXPECT_EQ(
        back.Nodes("/psf:PrintCapabilities/psf:Feature[@name='ns0000:JobBookletAllDocumentsContiguously']").size(),
        c.bookletFeatures);
    // The next pass changes the options of the same model, so nothing cached in this one may carry
    // over.
    FreeModelDataCache();
  }
}

// The provider's two conversions, bound to a printer: a private part goes
// into a ticket under ns0000 and comes back out of it.
TEST_F(CapabilitiesTest, TheProviderConvertsBetweenTicketAndDevmode) {
  PrintTicketBinding binding = Bind(kSample, 0, 0);
  ComPtr<OemPrintTicketProvider> provider = BoundProvider(binding.printer);
  ASSERT_TRUE(provider);

  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmCopies = 2, devmode.dmOrientation = 1, devmode.dmDuplex = 1, devmode.dmColor = 2;
  PrivateDevmode part{};
  part.dwSize = kPrivateDevmodeSize, part.dwSignature = kPrivateDevmodeSignature;
  part.dwVersion = kPrivateDevmodeVersion;
  // Four pages on a sheet, two across and two down. This is the setting followed through the
  // ticket and back.
  part.dwPagesPerSheet = 4, part.dwPagesPerSheetChoice = 2, part.dwPagesAcross = part.dwPagesDown = 2;
  part.sScaling = 100;
  // As the print core hands it over: the framework, keyword and schema
  // namespaces are declared, so the private one is the first the plug-in
  // declares and gets ns0000.
  ComPtr<IXMLDOMDocument2> ticket = NewDocument(
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "version=\"1\"><psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
      "</psf:PrintTicket>");
  ASSERT_TRUE(ticket);
  ASSERT_EQ(provider->ConvertDevModeToPrintTicket(sizeof devmode, &devmode, sizeof part, &part, ticket.Get()), S_OK);
  std::string xml = Xml(ticket);
  // Searched for in the plain text, because the prefix itself matters here and not just the
  // namespace it stands for.
  EXPECT_NE(xml.find("xmlns:ns0000=\"" + Narrow(PrivateNamespace) + "\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("ns0000:"), std::string::npos) << xml;

  DEVMODEW back{};
  back.dmSize = sizeof back;
  // Starts from the same part but with the layout set back to one page, so the 4 checked below can
  // only have come out of the ticket. In the same way the number of copies starts at 0 and has to
  // become 2.
  PrivateDevmode backPart = part;
  backPart.dwPagesPerSheet = 1, backPart.dwPagesPerSheetChoice = 0, backPart.dwPagesAcross = backPart.dwPagesDown = 1;
  ASSERT_EQ(provider->ConvertPrintTicketToDevMode(ticket.Get(), sizeof back, &back, sizeof backPart, &backPart), S_OK);
  EXPECT_EQ(backPart.dwPagesPerSheet, 4u);
  EXPECT_EQ(back.dmCopies, 2);
  // The ticket and the provider are released before the model cache is emptied, the same order as
  // in the test above.
  ticket.Reset();
  provider.Reset();
  FreeModelDataCache();
}

// Checks the two lookups alone, without a printer or a document. Bin 4 is Manual in the standard
// namespace when the first argument is 0x80000000, and the private MultiPurposeTray when it is 0.
// Unknown values do not fail but fall back to AutoSelect for bins and None for media.
TEST(CapabilityKeywords, BinsAndMediaAreNamedByTheirValues) {
  const std::string psk = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
  const struct {
    const char* name;
    // The lookup has already run when the table is built; the loop only compares its result.
    SchemaName found;
    std::string nameSpace;
    const char* keyword;
  } cases[] = {
      {"manual feed on a model whose tray is manual", BinIdToKeyword(0x80000000, 4), psk, "Manual"},
      {"the same bin elsewhere", BinIdToKeyword(0, 4), kPrivate, "MultiPurposeTray"},
      {"first cassette", BinIdToKeyword(0, 1), psk, "Cassette"},
      {"last optional tray", BinIdToKeyword(0, 262), kPrivate, "Tray5"},
      {"front tray is never offered", BinIdToKeyword(0, 257), psk, "AutoSelect"},
      {"unknown bin", BinIdToKeyword(0, 999), psk, "AutoSelect"},
      {"transparency", MediaValueToKeyword(6), psk, "Transparency"},
      {"heaviest plain paper", MediaValueToKeyword(27), kPrivate, "PlainUltraHeavy4"},
      {"unknown media", MediaValueToKeyword(99), psk, "None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Narrow(c.found.nameSpace), c.nameSpace);
    EXPECT_EQ(Narrow(c.found.keyword), c.keyword);
  }
}

TEST_F(CapabilitiesTest, AFailingAllocationEndsTheBuildAtThatStep) {
  PrintTicketBinding binding = Bind(kSample, kFinisher | kDuplex, kFeeder | 4);
  bool failedSomewhere = false;
  // The counts are spread from the first allocation to far into the build. One that lies beyond
  // the build's last allocation never strikes, so success is accepted too, and the branches below
  // check each outcome by its own rule.
  for (int nth : {1, 25, 250, 1000, 2500, 5000}) {
    SCOPED_TRACE(nth);
    // Made before the fault is armed, so that the counting starts with the build and not with the
    // parsing of the input.
    ComPtr<IXMLDOMDocument2> doc = NewDocument(kCoreCapabilities);
    ASSERT_TRUE(doc);
    winplat::test::FailAllocation(nth);
    HRESULT hr = BuildPrintCapabilitiesFor(binding, doc.Get());
    // Disarmed before the document is turned into text, which would otherwise use up the pending
    // failure or run into it.
    winplat::test::ResetFaults();
    ReadBack back(Xml(doc));
    doc.Reset();
    // Even a build that broke off halfway must leave a document that can be written out and parsed
    // again.
    ASSERT_TRUE(back.ok());
    // The last definition is written by the last step but one: a build that
    // failed before it never wrote it, one that succeeded always did.
    size_t last = back.Nodes("/psf:PrintCapabilities/psf:ParameterDef[@name='ns0000:JobSourceOption']").size();
    if (FAILED(hr)) {
      failedSomewhere = true;
      // The error must reach the caller as it is, neither swallowed nor turned into another code.
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      EXPECT_EQ(last, 0u);
    } else {
      EXPECT_EQ(last, 1u);
    }
  }
  // At least one of the counts must have struck, or the test would have shown nothing about
  // failures.
  EXPECT_TRUE(failedSomewhere);
}

}  // namespace
