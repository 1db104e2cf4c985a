/*
 * Tests for PrintSchemaDom, which reads and writes features, options, properties and parameters in
 * Print Schema documents through MSXML. A test usually opens a small ticket built as text, calls
 * the dom the fixture shares, and checks the HRESULT together with the resulting text, attributes
 * or child counts. Much of the coverage is about namespaces: which prefix a name is written with,
 * what a prefix means at a given element, and when a new declaration is added to the root. Tests
 * that run several documents through the one dom detach it before the next is opened. The last
 * test leaves the fixture's opening step aside and counts COM references around Attach and Detach.
 */
#include "schema_fixture.h"

#include <win/errors.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brnt::testing {
namespace {

using Psd = SchemaTest;

// Held as a string so that expectations compare characters and not pointers.
const std::u16string kPriv = PrivateNamespace;
// The base ticket does not bind this namespace, so asking for a name in it forces a new prefix
// unless the test declares one.
const std::u16string kOther = u"http://example.com/other";

// Prefixes are tried in order from ns0000 and the first one free is taken. With ns0000 bound to
// kOther, the feature is named ns0001:JobTonerSave and the root gains xmlns:ns0001. A namespace
// that already has a prefix keeps it, so the last case writes p:JobTonerSave and needs no new
// declaration.
TEST_F(Psd, GeneratedPrefixesSkipWhatTheDocumentBinds) {
  struct Case {
    const char* name;
    std::u16string declarations;
    // Checked twice: in the feature's name and as the xmlns attribute expected on the root.
    std::u16string expectedPrefix;
  };
  const std::vector<Case> cases = {
      {"nothing declared", u"", u"ns0000"},
      {"ns0000 taken by another namespace", Declare(u"ns0000", kOther.c_str()), u"ns0001"},
      {"ns0000 and ns0001 taken", Declare(u"ns0000", kOther.c_str()) + Declare(u"ns0001", u"urn:x"), u"ns0002"},
      {"private namespace already bound", Declare(u"p", PrivateNamespace), u"p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one dom, so it has to let go of the previous document before the next is
    // opened.
    dom.Detach();
    Open(Ticket(u"", c.declarations));
    ComPtr<IXMLDOMElement> feature;
    ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrivateNamespace, u"JobTonerSave", feature.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Attribute(feature.Get(), u"name"), c.expectedPrefix + u":JobTonerSave");
    EXPECT_EQ(Attribute(Root(), (u"xmlns:" + c.expectedPrefix).c_str()), kPriv);
    // The declaration is on the root, so the name resolves from anywhere.
    ComPtr<IXMLDOMElement> found;
    EXPECT_EQ(S_OK, dom.FindFeature(nullptr, PrivateNamespace, u"JobTonerSave", found.ReleaseAndGetAddressOf()));
  }
}

// A generated prefix belongs to the namespace, not to the name: A and C share ns0000 although B
// took ns0001 in between. Asking for a name is enough to bind the prefix; no element is created
// here.
TEST_F(Psd, EveryNewNamespaceGetsTheNextPrefix) {
  Open(Ticket(u""));
  ComBstr first, second, again;
  ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), PrivateNamespace, u"A", first.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), kOther.c_str(), u"B", second.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), PrivateNamespace, u"C", again.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(first.Get()), u"ns0000:A");
  EXPECT_EQ(Text(second.Get()), u"ns0001:B");
  EXPECT_EQ(Text(again.Get()), u"ns0000:C");
}

// Names are asked for over and over while a document is built, so the
// answers may be kept; they must still be the ones in scope where a name
// is used, and a claim that moves prefixes must be seen by later names.
TEST_F(Psd, NamesFollowTheBindingsInScopeAfterEarlierLookups) {
  const std::u16string keywords = PrintSchemaKeywordsNamespace;
  {
    SCOPED_TRACE("an element below the root binds psk elsewhere");
    // The root binds psk to the keywords namespace and the feature rebinds it to kOther. Inside
    // the option the root's psk is therefore hidden, and the keywords namespace needs a prefix of
    // its own there even though the root has one.
    Open(Ticket(u"<psf:Feature name=\"psk:A\" xmlns:psk=\"" + kOther + u"\"><psf:Option/></psf:Feature>"));
    ComPtr<IXMLDOMElement> feature, option;
    ASSERT_EQ(S_OK, dom.FindChildElement(Root(), u"Feature", feature.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, dom.FindChildElement(feature.Get(), u"Option", option.ReleaseAndGetAddressOf()));
    ComBstr atRoot, inside, otherInside, rootAgain;
    ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), keywords.c_str(), u"X", atRoot.ReleaseAndGetAddressOf()));
    // Answering psk:X here, as at the root, would put X in kOther. The name has to come back as
    // ns0000:X.
    ASSERT_EQ(S_OK, dom.GetQualifiedName(option.Get(), keywords.c_str(), u"X", inside.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, dom.GetQualifiedName(option.Get(), kOther.c_str(), u"Y", otherInside.ReleaseAndGetAddressOf()));
    // Back at the root after the lookups below it, so an answer found for the option must not have
    // displaced the root's own.
    ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), keywords.c_str(), u"Z", rootAgain.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(atRoot.Get()), u"psk:X");
    EXPECT_EQ(Text(inside.Get()), u"ns0000:X");
    EXPECT_EQ(Text(otherInside.Get()), u"psk:Y");
    EXPECT_EQ(Text(rootAgain.Get()), u"psk:Z");
    ComBstr uri;
    // The same prefix is read at two elements: psk gives the keywords namespace at the root and
    // kOther at the option.
    ASSERT_EQ(S_OK, dom.GetPrefixUri(Root(), u"psk:X", uri.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(uri.Get()), keywords);
    ASSERT_EQ(S_OK, dom.GetPrefixUri(option.Get(), u"psk:X", uri.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(uri.Get()), kOther);
  }
  {
    SCOPED_TRACE("a claim moves a prefix already used");
    dom.Detach();
    Open(Ticket(u"", Declare(u"p", kOther.c_str())));
    ComBstr before, moved, claimed;
    ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), kOther.c_str(), u"A", before.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(before.Get()), u"p:A");
    // The claim takes p away from kOther and gives it to the private namespace. From here on a
    // remembered "kOther is p" would be wrong, and a name built from it would silently change
    // namespace.
    ASSERT_EQ(S_OK, dom.ClaimPrefix(u"p", PrivateNamespace));
    ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), kOther.c_str(), u"B", moved.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, dom.GetQualifiedName(Root(), PrivateNamespace, u"C", claimed.ReleaseAndGetAddressOf()));
    // Which prefix kOther gets instead is left open. What counts is that it is no longer p and
    // that, as checked below, the new name still resolves to kOther.
    EXPECT_FALSE(Text(moved.Get()).starts_with(u"p:"))
        << std::string(Text(moved.Get()).begin(), Text(moved.Get()).end());
    EXPECT_EQ(Text(claimed.Get()), u"p:C");
    ComBstr uri;
    ASSERT_EQ(S_OK, dom.GetPrefixUri(Root(), moved.Get(), uri.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(uri.Get()), kOther);
    ASSERT_EQ(S_OK, dom.GetPrefixUri(Root(), u"p:C", uri.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(uri.Get()), kPriv);
  }
}

// Attached with the text it was loaded from, a document is not walked for
// declarations below the root when the text shows there are none; wherever
// the text has one, or might, names below it must still resolve by it.
TEST_F(Psd, AttachedWithItsTextNamesStillFollowDeclarationsBelowTheRoot) {
  const std::u16string keywords = PrintSchemaKeywordsNamespace;
  // The two bodies have the same shape and differ only in the feature's declaration of psk, so the
  // expected answers differ for that reason alone.
  const std::u16string rebinds =
      u"<psf:Feature name=\"psk:A\"" + Declare(u"psk", kOther.c_str()) + u"><psf:Option/></psf:Feature>";
  const std::u16string plain = u"<psf:Feature name=\"psk:A\"><psf:Option/></psf:Feature>";
  // Several rows place '>' where it does not end the root tag: in a comment, in a processing
  // instruction and inside quoted attribute values. Stopping at the first '>' would misjudge where
  // the root's own declarations end. The last row has xmlns:psk in a comment, which declares
  // nothing, so the answer stays the keywords namespace.
  struct Row {
    const char* what;
    std::u16string text;
    // What psk means at the option. At the root it is the keywords namespace in every row.
    std::u16string uriInside;
  } rows[] = {
      {"declared on the root only", Ticket(plain), keywords},
      {"a feature rebinds the prefix", Ticket(rebinds), kOther},
      {"an option rebinds the prefix",
       Ticket(u"<psf:Feature name=\"psk:A\"><psf:Option" + Declare(u"psk", kOther.c_str()) + u"/></psf:Feature>"),
       kOther},
      {"a prolog with markup before the root",
       u"\uFEFF<?xml version=\"1.0\"?>\n<!-- <psf:PrintTicket> -->\n<?pi a>b?>" + Ticket(rebinds), kOther},
      {"a root attribute value holds '>' and quotes", Ticket(rebinds, u" a=\"x>'y\" b='\">'"), kOther},
      {"a comment before the declaring feature", Ticket(u"<!-- > -->" + rebinds), kOther},
      {"the root only, after a prolog", u"<?xml version=\"1.0\"?><!-- xmlns:psk -->" + Ticket(plain), keywords},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    dom.Detach();
    // Loaded and attached by hand, because Attach has to be given the very text the document was
    // parsed from.
    document = Load(row.text);
    ASSERT_TRUE(document);
    ASSERT_EQ(S_OK, dom.Attach(document.Get(), helper.Get(), row.text));
    ComPtr<IXMLDOMElement> feature, option;
    ASSERT_EQ(S_OK, dom.FindChildElement(Root(), u"Feature", feature.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, dom.FindChildElement(feature.Get(), u"Option", option.ReleaseAndGetAddressOf()));
    // The root's answer first, so that one kept for the whole document
    // would be given below too.
    ComBstr atRoot, inside;
    ASSERT_EQ(S_OK, dom.GetPrefixUri(Root(), u"psk:X", atRoot.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(atRoot.Get()), keywords);
    ASSERT_EQ(S_OK, dom.GetPrefixUri(option.Get(), u"psk:X", inside.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Text(inside.Get()), row.uriInside);
  }
}

// The keywords namespace is the default one here, so a name in it is written with neither prefix
// nor colon. Framework elements take the prefix this document binds, f, and not a fixed psf.
TEST_F(Psd, DefaultNamespaceGivesUnprefixedNames) {
  Open(u"<PrintCapabilities xmlns=\"" + std::u16string(PrintSchemaKeywordsNamespace) + u"\"" +
       Declare(u"f", PrintSchemaFrameworkNamespace) + u"/>");
  ComPtr<IXMLDOMElement> feature;
  ASSERT_EQ(S_OK, dom.CreatePickOneFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageOutputColor", u"Colour",
                                           feature.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Attribute(feature.Get(), u"name"), u"PageOutputColor");
  // Searched as text because the spelling is what is being tested. PickOne is itself a keywords
  // name, so it too appears without a prefix.
  std::u16string xml = XmlOf(feature.Get());
  EXPECT_NE(xml.find(u"<f:Feature"), std::u16string::npos) << std::string(xml.begin(), xml.end());
  EXPECT_NE(xml.find(u">PickOne</f:Value>"), std::u16string::npos) << std::string(xml.begin(), xml.end());
}

// An option may be created with neither namespace nor name. It then has no name attribute but
// still gets its constrained attribute and a DisplayName property, by which it can be told apart.
TEST_F(Psd, OptionWithoutNameKeepsConstraintAndDisplayName) {
  Open(Ticket(u""));
  ComPtr<IXMLDOMElement> feature, option;
  ASSERT_EQ(S_OK, dom.CreatePickOneFeature(nullptr, PrintSchemaKeywordsNamespace, u"JobNUpAllDocumentsContiguously",
                                           u"Pages per sheet", feature.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.CreateOption(feature.Get(), nullptr, nullptr, u"2 pages", option.ReleaseAndGetAddressOf()));
  // Attribute reports a missing attribute as "(none)".
  EXPECT_EQ(Attribute(option.Get(), u"name"), u"(none)");
  EXPECT_EQ(Attribute(option.Get(), u"constrained"), u"psk:None");
  ComPtr<IXMLDOMElement> display;
  ASSERT_EQ(S_OK, dom.FindNamedChild(option.Get(), u"Property", PrintSchemaKeywordsNamespace, u"DisplayName",
                                     display.ReleaseAndGetAddressOf()));
  ComBstr typeName, text;
  // Reading a value takes two steps: the name of the type attribute is first obtained at the
  // element, then passed to GetValueText along with the type wanted.
  ASSERT_EQ(S_OK, dom.GetXsiTypeName(display.Get(), typeName.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.GetValueText(display.Get(), typeName.Get(), u"string", text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(text.Get()), u"2 pages");

  // The selected option is the feature's first; a nameless one has no name.
  ComBstr uri, local;
  ComPtr<IXMLDOMElement> selected;
  // The call succeeds for a nameless option, so S_OK does not promise a name. Callers have to
  // allow for null in both strings and can use the returned element instead.
  ASSERT_EQ(S_OK, dom.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"JobNUpAllDocumentsContiguously",
                                        uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf(), nullptr,
                                        selected.ReleaseAndGetAddressOf()));
  EXPECT_EQ(uri.Get(), nullptr);
  EXPECT_EQ(local.Get(), nullptr);
  EXPECT_EQ(XmlOf(selected.Get()), XmlOf(option.Get()));
}

// Creating a feature or parameter that already exists leaves one, not two. The feature starts with
// Landscape; had that option survived the replacement it would still be the first, and so the
// selected one. The copies value goes from 3, as loaded, to 7 and then 8, which covers replacing
// both a loaded parameter and one this dom wrote.
TEST_F(Psd, WritersReplaceTheirNamesakes) {
  // The loaded Value declares xsi and xsd on itself, not on the root, so those bindings are out of
  // reach for a value written in its place.
  Open(
      Ticket(u"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
             u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value "
             u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"xsd:integer\">3</psf:Value>"
             u"</psf:ParameterInit>"));
  ComPtr<IXMLDOMElement> feature, option;
  ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageOrientation",
                                    feature.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.CreateOption(feature.Get(), PrintSchemaKeywordsNamespace, u"Portrait", u"Portrait",
                                   option.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.CreateParameterInit(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer", u"7"));
  ASSERT_EQ(S_OK, dom.CreateParameterInit(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer", u"8"));
  EXPECT_EQ(CountChildren(Root(), u"Feature"), 1);
  EXPECT_EQ(CountChildren(Root(), u"ParameterInit"), 1);

  ComBstr uri, local, copies;
  ASSERT_EQ(S_OK, dom.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"PageOrientation",
                                        uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(local.Get()), u"Portrait");
  ASSERT_EQ(S_OK, dom.GetParameterInitValue(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer",
                                            copies.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(copies.Get()), u"8");
}

// The search for a namesake is confined to the given parent. The second PageWatermarkTrim takes
// the place of the first inside PageWatermark, and the root still has one Feature child, so
// neither nested feature ended up beside its parent.
TEST_F(Psd, NestedFeatureReplacesOnlyInsideItsParent) {
  Open(Ticket(u""));
  ComPtr<IXMLDOMElement> outer, inner, again;
  ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrivateNamespace, u"PageWatermark", outer.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK,
            dom.CreateFeature(outer.Get(), PrivateNamespace, u"PageWatermarkTrim", inner.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK,
            dom.CreateFeature(outer.Get(), PrivateNamespace, u"PageWatermarkTrim", again.ReleaseAndGetAddressOf()));
  EXPECT_EQ(CountChildren(outer.Get(), u"Feature"), 1);
  EXPECT_EQ(CountChildren(Root(), u"Feature"), 1);
}

// A ticket whose option reads its scored property from a parameter.
const std::u16string kScoredTicket = Ticket(
    u"<psf:Feature name=\"psk:JobBindAllDocuments\"><psf:Option name=\"psk:BindLeft\">"
    u"<psf:ScoredProperty name=\"psk:BindingGutter\"><psf:ParameterRef name=\"psk:JobBindAllDocumentsGutter\"/>"
    u"</psf:ScoredProperty>"
    u"<psf:ScoredProperty name=\"psk:Direct\"><psf:Value xsi:type=\"xsd:integer\">12</psf:Value></psf:ScoredProperty>"
    u"<psf:ScoredProperty name=\"psk:Dangling\"><psf:ParameterRef name=\"psk:Absent\"/></psf:ScoredProperty>"
    u"<psf:ScoredProperty name=\"psk:OtherXsiPrefix\"><psf:Value i:type=\"xsd:integer\">5</psf:Value>"
    u"</psf:ScoredProperty>"
    u"<psf:ScoredProperty name=\"psk:Empty\"/>"
    u"</psf:Option></psf:Feature>"
    u"<psf:ParameterInit name=\"psk:JobBindAllDocumentsGutter\"><psf:Value xsi:type=\"xsd:integer\">3000</psf:Value>"
    u"</psf:ParameterInit>",
    Declare(u"xsi", XmlSchemaInstanceNamespace) + Declare(u"i", XmlSchemaInstanceNamespace) +
        Declare(u"xsd", XmlSchemaNamespace));

// A property's own value is used if it has the type asked for; otherwise its ParameterRef is
// followed. BindingGutter has no Value, its reference names JobBindAllDocumentsGutter, and that
// ParameterInit gives 3000. S_FALSE means a reference was there but led to no value of that type.
// E_INVALIDARG means there was no such property, or one with neither a matching value nor a
// reference.
TEST_F(Psd, ScoredPropertyValuesFollowParameterReferences) {
  struct Case {
    const char* name;
    LPCWSTR property;
    LPCWSTR type;
    HRESULT result;
    std::u16string text;
  };
  // In the OtherXsiPrefix case i and xsi are bound to the same namespace, yet a type written as
  // i:type is not recognised: the attribute is looked for under one qualified name, here xsi:type.
  // The value then counts as untyped, and with no reference to follow the result is E_INVALIDARG.
  const std::vector<Case> cases = {
      {"value of its own", u"Direct", u"integer", S_OK, u"12"},
      {"value of the referenced parameter", u"BindingGutter", u"integer", S_OK, u"3000"},
      {"reference to an absent parameter", u"Dangling", u"integer", S_FALSE, u""},
      {"value of another type, no reference", u"Direct", u"string", E_INVALIDARG, u""},
      {"parameter value of another type", u"BindingGutter", u"string", S_FALSE, u""},
      {"typed with another prefix for xsi", u"OtherXsiPrefix", u"integer", E_INVALIDARG, u""},
      {"neither value nor reference", u"Empty", u"integer", E_INVALIDARG, u""},
      {"no such scored property", u"Missing", u"integer", E_INVALIDARG, u""},
  };
  Open(kScoredTicket);
  ComBstr uri, local;
  ComPtr<IXMLDOMElement> option;
  ASSERT_EQ(S_OK, dom.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"JobBindAllDocuments",
                                        uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf(), nullptr,
                                        option.ReleaseAndGetAddressOf()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so a value read by an earlier case cannot satisfy a later one.
    ComBstr text;
    EXPECT_EQ(dom.GetScoredPropertyValue(option.Get(), PrintSchemaKeywordsNamespace, c.property, c.type,
                                         text.ReleaseAndGetAddressOf()),
              c.result);
    EXPECT_EQ(Text(text.Get()), c.text);
  }
}

// A name matches when its prefix resolves to the right namespace, whatever the prefix is:
// k:PageOrientation is found although the ticket normally uses psk. The element must also be a
// Feature in the framework namespace, compared with case, so o:Feature and psf:feature are passed
// over. An unprefixed name without a default namespace belongs to no namespace and does not match.
TEST_F(Psd, NamesMatchByUriNeverByPrefix) {
  struct Case {
    const char* name;
    std::u16string body;
    HRESULT found;
  };
  const std::vector<Case> cases = {
      {"prefix bound to the keywords namespace", u"<psf:Feature name=\"k:PageOrientation\"/>", S_OK},
      {"prefix psk bound elsewhere", u"<psf:Feature name=\"o:PageOrientation\"/>", S_FALSE},
      {"undeclared prefix", u"<psf:Feature name=\"zz:PageOrientation\"/>", S_FALSE},
      {"no prefix and no default namespace", u"<psf:Feature name=\"PageOrientation\"/>", S_FALSE},
      {"element outside the framework", u"<o:Feature name=\"k:PageOrientation\"/>", S_FALSE},
      {"wrong case", u"<psf:feature name=\"k:PageOrientation\"/>", S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dom.Detach();
    Open(Ticket(c.body, Declare(u"k", PrintSchemaKeywordsNamespace) + Declare(u"o", kOther.c_str())));
    ComPtr<IXMLDOMElement> feature;
    EXPECT_EQ(
        dom.FindFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageOrientation", feature.ReleaseAndGetAddressOf()),
        c.found);
    // The element is handed out only with S_OK; on S_FALSE it stays null.
    EXPECT_EQ(feature.Get() != nullptr, c.found == S_OK);
  }
}

// Reading can change the document. To look for a type attribute the dom needs a prefix for the
// schema instance namespace, and where none is bound it declares one on the root, here ns0000. The
// parameter exists but has no Value, hence S_FALSE and not an error.
TEST_F(Psd, ReadingDeclaresXsiWhereTheDocumentDoesNot) {
  Open(Ticket(u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"/>"));
  ComBstr text;
  EXPECT_EQ(S_FALSE, dom.GetParameterInitValue(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer",
                                               text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Attribute(Root(), u"xmlns:ns0000"), std::u16string(XmlSchemaInstanceNamespace));
  // What this instance writes, it reads back.
  ASSERT_EQ(S_OK, dom.CreateParameterInit(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer", u"2"));
  ASSERT_EQ(S_OK, dom.GetParameterInitValue(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer",
                                            text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(text.Get()), u"2");
}

// The ticket is saved to text and read by a second dom over a second document, so nothing
// remembered by the writer can help. Every prefix the reader meets must be declared in the saved
// text itself.
TEST_F(Psd, WrittenTicketReadsBackThroughAFreshInstance) {
  Open(Ticket(u""));
  ComPtr<IXMLDOMElement> feature, option;
  ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrivateNamespace, u"PagePoster", feature.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, dom.CreateOption(feature.Get(), PrivateNamespace, u"_4Pages", u"4", option.ReleaseAndGetAddressOf()));
  // The parameter referred to does not exist yet. The reference only stores its name and is
  // followed on reading, so the two may be written in either order.
  ASSERT_EQ(S_OK, dom.CreateScoredPropertyRef(option.Get(), PrivateNamespace, u"OverlappedMargin", PrivateNamespace,
                                              u"PagePosterOverlappedMargin"));
  ASSERT_EQ(S_OK, dom.CreateScoredProperty(option.Get(), PrivateNamespace, u"CropMarksColor", u"string", u"Black"));
  ASSERT_EQ(S_OK, dom.CreateParameterInit(PrivateNamespace, u"PagePosterOverlappedMargin", u"integer", u"500"));
  ComBstr saved;
  ASSERT_EQ(S_OK, document->get_xml(saved.ReleaseAndGetAddressOf()));

  PrintSchemaDom reader;
  // An attached dom holds references of its own on the document, so the reader does not depend on
  // this pointer to keep it alive.
  ComPtr<IXMLDOMDocument2> copy = Load(Text(saved.Get()));
  ASSERT_EQ(S_OK, reader.Attach(copy.Get(), helper.Get()));
  ComBstr uri, local, margin, colour;
  ComPtr<IXMLDOMElement> readOption;
  ASSERT_EQ(S_OK,
            reader.GetSelectedOption(nullptr, PrivateNamespace, u"PagePoster", uri.ReleaseAndGetAddressOf(),
                                     local.ReleaseAndGetAddressOf(), nullptr, readOption.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(uri.Get()), kPriv);
  EXPECT_EQ(Text(local.Get()), u"_4Pages");
  // The margin is reached through the reference and its parameter, while the colour below is the
  // property's own value.
  ASSERT_EQ(S_OK, reader.GetScoredPropertyValue(readOption.Get(), PrivateNamespace, u"OverlappedMargin", u"integer",
                                                margin.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(margin.Get()), u"500");
  ASSERT_EQ(S_OK, reader.GetScoredPropertyValue(readOption.Get(), PrivateNamespace, u"CropMarksColor", u"string",
                                                colour.ReleaseAndGetAddressOf()));
  EXPECT_EQ(Text(colour.Get()), u"Black");
}

// A name is split at its first colon, so psk:a:b has the prefix psk and the local part a:b. An
// unbound prefix gives S_FALSE and no URI, as does a missing prefix without a default namespace.
TEST_F(Psd, QNameParts) {
  struct Case {
    const char* name;
    LPCWSTR text;
    HRESULT uriResult;
    std::u16string uri;
    std::u16string local;
  };
  const std::vector<Case> cases = {
      {"bound prefix", u"psk:ISOA4", S_OK, PrintSchemaKeywordsNamespace, u"ISOA4"},
      {"unbound prefix", u"nope:ISOA4", S_FALSE, u"", u"ISOA4"},
      {"no prefix, no default namespace", u"ISOA4", S_FALSE, u"", u"ISOA4"},
      {"second colon belongs to the local part", u"psk:a:b", S_OK, PrintSchemaKeywordsNamespace, u"a:b"},
  };
  Open(Ticket(u""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComBstr uri, local;
    EXPECT_EQ(dom.GetPrefixUri(Root(), c.text, uri.ReleaseAndGetAddressOf()), c.uriResult);
    EXPECT_EQ(Text(uri.Get()), c.uri);
    // Taking the local part needs neither document nor context element, so it succeeds even where
    // the prefix means nothing.
    EXPECT_EQ(PrintSchemaDom::GetLocalPart(c.text, local.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Text(local.Get()), c.local);
  }
}

// The boundary is tested from both sides: a local name of 9999 characters is accepted and one of
// 10000 refused.
TEST_F(Psd, NameLengthLimit) {
  Open(Ticket(u""));
  ComBstr name;
  EXPECT_EQ(S_OK, dom.GetQualifiedName(Root(), PrintSchemaKeywordsNamespace, std::u16string(9999, u'a').c_str(),
                                       name.ReleaseAndGetAddressOf()));
  // The four extra characters are "psk:", making 10003 in all.
  EXPECT_EQ(SysStringLen(name.Get()), 4u + 9999u);
  EXPECT_EQ(E_INVALIDARG, dom.GetQualifiedName(Root(), PrintSchemaKeywordsNamespace,
                                               std::u16string(10000, u'a').c_str(), name.ReleaseAndGetAddressOf()));
  // The string from the successful call was released when its address was taken, so null here
  // shows that the refused call handed nothing back.
  EXPECT_EQ(name.Get(), nullptr);
  // A refused name declares no prefix for its namespace.
  EXPECT_EQ(E_INVALIDARG, dom.GetQualifiedName(Root(), PrivateNamespace, std::u16string(10000, u'a').c_str(),
                                               name.ReleaseAndGetAddressOf()));
  // The length has to be checked before a prefix is chosen. In the other order the refused name
  // would leave an unused xmlns:ns0000 on the root.
  EXPECT_EQ(Attribute(Root(), u"xmlns:ns0000"), u"(none)");
}

// Arguments are checked before the document is touched. The private namespace is not bound in this
// ticket, so even a prefix declared ahead of the check would show up in the comparison of the
// root's XML.
TEST_F(Psd, MissingArgumentsChangeNothing) {
  Open(Ticket(u""));
  std::u16string before = XmlOf(Root());
  ComPtr<IXMLDOMElement> element;
  EXPECT_EQ(E_INVALIDARG, dom.CreateFeature(nullptr, nullptr, u"X", element.ReleaseAndGetAddressOf()));
  EXPECT_EQ(E_INVALIDARG, dom.CreateProperty(Root(), PrivateNamespace, u"X", u"string", nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, dom.CreateParameterInit(PrivateNamespace, u"X", u"integer", nullptr));
  EXPECT_EQ(E_INVALIDARG, dom.CreateParameterDef(PrivateNamespace, nullptr, element.ReleaseAndGetAddressOf()));
  EXPECT_EQ(E_INVALIDARG, dom.CreateScoredPropertyRef(Root(), PrivateNamespace, u"X", nullptr, u"Y"));
  EXPECT_EQ(before, XmlOf(Root()));
}

// Attach either succeeds completely or leaves the dom as if it had not been called. A null helper
// gives E_INVALIDARG, while a failure inside the helper is passed on with its own code.
TEST_F(Psd, AttachNeedsAHelperThatMakesTheManager) {
  ComPtr<IXMLDOMDocument2> doc = Load(Ticket(u""));
  // AddRef returns the count including the reference it has just added, so one is subtracted: with
  // a single holder it returns 2 and the result is 1.
  auto references = [&] {
    ULONG n = doc->AddRef();
    doc->Release();
    return n - 1;
  };
  // Later counts are compared with this one and not with a fixed number, since how many references
  // a loaded document starts with is up to MSXML.
  const ULONG unattached = references();
  EXPECT_EQ(E_INVALIDARG, dom.Attach(doc.Get(), nullptr));
  auto failing = printhost::NewCoreHelper({.xmlObjectFailure = E_ACCESSDENIED});
  EXPECT_EQ(E_ACCESSDENIED, dom.Attach(doc.Get(), failing.Get()));
  EXPECT_EQ(dom.Document(), nullptr);
  // Nothing is left held on a failed attach.
  EXPECT_EQ(references(), unattached);
  ComPtr<IXMLDOMElement> feature;
  // With no document attached, a call with valid arguments fails just as one with missing
  // arguments does.
  EXPECT_EQ(E_INVALIDARG, dom.CreateFeature(nullptr, PrivateNamespace, u"X", feature.ReleaseAndGetAddressOf()));

  ASSERT_EQ(S_OK, dom.Attach(doc.Get(), helper.Get()));
  // The failed attempts used no helper or a different one, so this count comes from the successful
  // attach alone.
  EXPECT_EQ(helper->XmlObjectsAsked(), 1);
  EXPECT_GT(references(), unattached);
  // Detach has to give back each reference Attach took on the document; a single one kept would
  // leave the count above the starting value.
  dom.Detach();
  EXPECT_EQ(references(), unattached);
}

}  // namespace
}  // namespace brnt::testing
