// Claiming the prefix ns0000 for the driver's namespace on documents that
// bind prefixes every way a producer may: afterwards the root binds ns0000
// to the driver's namespace and to nothing else, no other root prefix names
// it, and every name in the document (elements, attributes, and the QName
// values of name, constrained, xsi:type and QName Values) still means what
// it meant, as libxml2 resolves them.
#include "schema_fixture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brnt::testing {
namespace {

const std::string kPsfUri = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::string kXsiUri = "http://www.w3.org/2001/XMLSchema-instance";
const std::string kXsdUri = "http://www.w3.org/2001/XMLSchema";

// The test documents are pure ASCII, so nothing of them is lost. Each code unit outside ASCII
// turns into '?', which is enough to make a comparison fail.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// libxml2 gives a null prefix for a default namespace declaration; it becomes an empty string here
// and can be compared like the others.
std::string Str(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// "{uri}local" of a QName text in the node's scope; "{?}" for an unbound
// prefix.
std::string ResolveText(xmlNodePtr node, const std::string& text) {
  // "xsd:QName" gives the schema namespace in braces followed by QName. A text without a colon is
  // resolved by the default namespace, for which xmlSearchNs takes a null prefix, and gives "{}"
  // plus the text if there is none. The prefix itself is left out, so two spellings of one name
  // come out equal.
  size_t colon = text.find(':');
  std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
  xmlNsPtr ns = xmlSearchNs(node->doc, node, prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
  std::string uri = ns ? Str(ns->href) : prefix.empty() ? "" : "?";
  return "{" + uri + "}" + (colon == std::string::npos ? text : text.substr(colon + 1));
}

// Every name of the document, resolved, in document order.
void Names(xmlNodePtr node, std::vector<std::string>* out) {
  // Walks the siblings in this loop and the children by recursion, so the list follows document
  // order. Two lists are equal only if elements and attributes also stand in the same order.
  // Namespace declarations do not show up, because libxml2 keeps them in nsDef and not among the
  // properties; a claim may therefore add or drop them freely.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    out->push_back("element {" + (node->ns ? Str(node->ns->href) : "") + "}" + Str(node->name));
    bool qnameValue = false;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
      std::string uri = a->ns ? Str(a->ns->href) : "";
      out->push_back("attribute {" + uri + "}" + Str(a->name));
      // The content is a fresh allocation of libxml2. Str copies it before xmlFree gives it back.
      xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      std::string text = Str(value);
      xmlFree(value);
      bool typed = uri == kXsiUri && Str(a->name) == "type";
      // An attribute without a prefix is in no namespace, even where a default one is declared, so
      // name and constrained count only with an empty uri.
      if (typed || (uri.empty() && (Str(a->name) == "name" || Str(a->name) == "constrained")))
        out->push_back("  value " + ResolveText(node, text));
      if (typed) qnameValue = ResolveText(node, text) == "{" + kXsdUri + "}QName";
    }
    // Text is resolved only where the type attribute came out as the schema's QName, whatever
    // prefixes were used to write it. In a value of another type, something that looks like a
    // prefix is plain text.
    if (qnameValue) {
      xmlChar* value = xmlNodeGetContent(node);
      out->push_back("  text " + ResolveText(node, Str(value)));
      xmlFree(value);
    }
    Names(node->children, out);
  }
}

// Holds copies of all strings, so it stays valid after the libxml2 document is freed. With ok
// false both lists are empty.
struct Parsed {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> rootDeclarations;  // prefix, uri
  bool ok = false;
};

Parsed Parse(const std::string& xml) {
  Parsed p;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return p;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  Names(root, &p.names);
  for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next) p.rootDeclarations.emplace_back(Str(ns->prefix), Str(ns->href));
  xmlFreeDoc(doc);
  p.ok = true;
  return p;
}

// Widens byte by byte, which is right for ASCII only; the documents built below keep to that.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Has to be the same text as PrivateNamespace: the claim is made with that constant, and the
// declarations libxml2 then reports are compared with this one.
const std::string kPriv = "http://schemas.velnora.com/print/2008/03/xps";
const std::string kOther = "http://example.com/other";

// Pastes its arguments in without escaping, so they must already be well-formed XML. The
// declarations go into the root's start tag.
std::string Document(const std::string& declarations, const std::string& body,
                     const std::string& rootName = "psf:PrintTicket") {
  return "<" + rootName + " " + declarations + " version=\"1\">" + body + "</" + rootName + ">";
}

// Has no leading space while kSchema has one, so the two can be joined in this order inside a
// start tag.
const std::string kPsf = "xmlns:psf=\"" + kPsfUri + "\"";
const std::string kSchema = " xmlns:xsi=\"" + kXsiUri + "\" xmlns:xsd=\"" + kXsdUri + "\"";

// Names in the namespace bound to `p`: a feature, an option with its
// constraint, a typed value, a QName value and an element and attribute of
// that namespace.
std::string Body(const std::string& p) {
  // Body("brnt") writes name="brnt:JobLayoutType" and so on; Body("") writes bare names that
  // depend on the default namespace. The Extension element is then left out, since a default
  // namespace does not apply to an attribute such as flag.
  const std::string q = p.empty() ? "" : p + ":";
  return "<psf:Feature name=\"" + q + "JobLayoutType\"><psf:Option name=\"" + q + "Booklet\" constrained=\"" + q +
         "None\"><psf:ScoredProperty name=\"" + q + "Level\"><psf:Value xsi:type=\"xsd:QName\">" + q +
         "Deep</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>"
         "<psf:ParameterInit name=\"" +
         q + "PageScaling\"><psf:Value xsi:type=\"xsd:string\">" + q + "kept as text</psf:Value></psf:ParameterInit>" +
         (p.empty() ? "" : "<" + q + "Extension " + q + "flag=\"1\"><" + q + "Inner/></" + q + "Extension>");
}

struct Case {
  const char* name;
  std::string xml;
};

using ClaimPrefix = SchemaTest;

TEST_F(ClaimPrefix, TheDriversNamespaceGetsNs0000AndEveryNameKeepsItsMeaning) {
  // The feature binds ns0000 itself, to the same namespace the root binds it to in this case. Its
  // names must keep resolving to that namespace when the root's ns0000 changes hands.
  const std::string inner = "<psf:Feature name=\"ns0000:Outer\" xmlns:ns0000=\"" + kOther +
                            "\"><psf:Option name=\"ns0000:Local\"/></psf:Feature>";
  const Case cases[] = {
      {"nothing but the framework declared", Document(kPsf + kSchema, "")},
      {"ns0000 names another namespace", Document(kPsf + kSchema + " xmlns:ns0000=\"" + kOther + "\"", Body("ns0000"))},
      {"ns0000 and ns0001 name other namespaces",
       Document(kPsf + kSchema + " xmlns:ns0000=\"" + kOther + "\" xmlns:ns0001=\"urn:x\"",
                Body("ns0000") + Body("ns0001"))},
      {"the driver's namespace under another prefix",
       Document(kPsf + kSchema + " xmlns:brnt=\"" + kPriv + "\"", Body("brnt"))},
      {"the driver's namespace as the default namespace",
       Document(kPsf + kSchema + " xmlns=\"" + kPriv + "\"", Body(""))},
      {"the driver's namespace under ns0000 and another prefix",
       Document(kPsf + kSchema + " xmlns:ns0000=\"" + kPriv + "\" xmlns:brnt=\"" + kPriv + "\"",
                Body("ns0000") + Body("brnt"))},
      {"ns0000 is the framework's own prefix",
       Document("xmlns:ns0000=\"" + kPsfUri + "\"" + kSchema + " xmlns:psf=\"" + kPsfUri + "\"", Body("ns0000"),
                "ns0000:PrintTicket")},
      {"ns0000 is the schema instance prefix",
       Document(kPsf + " xmlns:ns0000=\"" + kXsiUri + "\" xmlns:xsi=\"" + kXsiUri + "\" xmlns:xsd=\"" + kXsdUri + "\"",
                "<psf:ParameterInit name=\"psf:X\"><psf:Value "
                "ns0000:type=\"xsd:integer\">3</psf:Value></psf:ParameterInit>")},
      {"ns0000 bound again below the root", Document(kPsf + kSchema + " xmlns:ns0000=\"" + kOther + "\"", inner)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken from the source text before the DOM sees it, so the comparison covers loading and
    // saving as well as the claim.
    Parsed before = Parse(c.xml);
    ASSERT_TRUE(before.ok) << c.xml;
    // One fixture object serves all cases, so it has to let go of the previous document before the
    // next is opened.
    dom.Detach();
    Open(Wide(c.xml));
    ASSERT_EQ(S_OK, dom.ClaimPrefix(u"ns0000", PrivateNamespace));
    std::string xml = Narrow(XmlOf(document.Get()));
    Parsed after = Parse(xml);
    ASSERT_TRUE(after.ok) << xml;
    EXPECT_EQ(after.names, before.names) << xml;
    // Exactly one declaration of ns0000 must remain, also where the root already had it for this
    // namespace or had it for another. The default namespace appears here with an empty prefix, so
    // it may not name the driver's namespace any longer either.
    int claimed = 0;
    for (const auto& [prefix, uri] : after.rootDeclarations) {
      if (prefix == "ns0000") {
        ++claimed;
        EXPECT_EQ(uri, kPriv) << xml;
      } else {
        EXPECT_NE(uri, kPriv) << "the root still binds " << prefix << " to the driver's namespace: " << xml;
      }
    }
    EXPECT_EQ(claimed, 1) << xml;
    // What the writers then add uses the claimed prefix.
    ComPtr<IXMLDOMElement> feature;
    // Comes after the names were compared, because the new feature would add entries to the list.
    ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrivateNamespace, u"JobTonerSave", feature.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Attribute(feature.Get(), u"name"), u"ns0000:JobTonerSave");
    // A second claim has nothing left to do.
    std::u16string once = XmlOf(document.Get());
    ASSERT_EQ(S_OK, dom.ClaimPrefix(u"ns0000", PrivateNamespace));
    // Compares the text itself and not the resolved names, so even a reordered or repeated
    // declaration would be noticed.
    EXPECT_EQ(XmlOf(document.Get()), once);
  }
}

// An empty or null prefix, an empty namespace and an object without a document are each refused,
// and the refused calls leave the document's text as it was.
TEST_F(ClaimPrefix, RefusesWhatIsNoClaim) {
  Open(Ticket(u""));
  std::u16string before = XmlOf(document.Get());
  EXPECT_EQ(E_INVALIDARG, dom.ClaimPrefix(u"", PrivateNamespace));
  EXPECT_EQ(E_INVALIDARG, dom.ClaimPrefix(u"ns0000", u""));
  EXPECT_EQ(E_INVALIDARG, dom.ClaimPrefix(nullptr, PrivateNamespace));
  EXPECT_EQ(XmlOf(document.Get()), before);
  // The arguments are good this time; the detached document is the sole reason for the refusal.
  dom.Detach();
  EXPECT_EQ(E_INVALIDARG, dom.ClaimPrefix(u"ns0000", PrivateNamespace));
}

}  // namespace
}  // namespace brnt::testing
