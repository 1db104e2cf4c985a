// Lookups of the root's named children against a search of the tree
// itself, after every kind of change a ticket's writers make.
#include "schema_fixture.h"
#include "ticket_document.h"

#include <win/errors.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brnt::testing {
namespace {

// Query keeps pointers to these strings, so they have to live as long as kQueries does; as
// namespace-scope objects of the same file, defined above it, they do.
const std::u16string kPriv = PrivateNamespace;
const std::u16string kPsk = PrintSchemaKeywordsNamespace;
const std::u16string kOther = u"http://example.com/other";

// ns0001 is bound nowhere, so the first generated prefix of a new namespace
// gives "ns0001:Late" a meaning it did not have.
const std::u16string kStart = Ticket(
    u"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
    u"<psf:Feature name=\"ns0000:PageWatermark\"><psf:Feature name=\"ns0000:PageWatermarkTrim\"/></psf:Feature>"
    u"<psf:Feature name=\"psk:Twice\"><psf:Option name=\"psk:First\"/></psf:Feature>"
    u"<psf:Feature name=\"psk:Twice\"><psf:Option name=\"psk:Second\"/></psf:Feature>"
    u"<psf:Feature name=\"o:Local\" xmlns:o=\"http://example.com/other\"/>"
    u"<psf:Feature name=\"ns0001:Late\"/>"
    u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
    u"</psf:ParameterInit>",
    Declare(u"ns0000", PrivateNamespace) + Declare(u"xsi", XmlSchemaInstanceNamespace) +
        Declare(u"xsd", XmlSchemaNamespace));

// The three parts by which a root child is looked up: the element's local name, the namespace its
// name attribute resolves to, and the local part of that attribute.
struct Query {
  LPCWSTR kind;
  const std::u16string* uri;
  LPCWSTR name;
};

// The tests pick entries by position (1 is PageOrientation, 4 is Twice), so a new query belongs at
// the end. Several entries match nothing in kStart: there both sides must say -1, and a later step
// may bring the child into being. PageWatermarkTrim exists at first only below another feature,
// which must not count as a child of the root.
const Query kQueries[] = {
    {u"Feature", &kPsk, u"Renamed"},
    {u"Feature", &kPsk, u"PageOrientation"},
    {u"Feature", &kPriv, u"PageWatermark"},
    {u"Feature", &kPriv, u"PageWatermarkTrim"},
    {u"Feature", &kPsk, u"Twice"},
    {u"Feature", &kOther, u"Local"},
    {u"Feature", &kOther, u"Late"},
    {u"Feature", &kOther, u"Fresh"},
    {u"Feature", &kPsk, u"ThroughAnotherWrapper"},
    {u"Feature", &kPriv, u"Added"},
    {u"Feature", &kPriv, u"JobFitToPage"},
    {u"Feature", &kPriv, u"PageWatermarkAdjustment"},
    {u"Feature", &kPsk, u"JobCopiesAllDocuments"},
    {u"ParameterInit", &kPsk, u"JobCopiesAllDocuments"},
    {u"ParameterInit", &kPriv, u"Added"},
    {u"ParameterInit", &kPriv, u"JobPageLeftOffset"},
};

// Answers each query twice and compares. Searched walks the root's children with plain DOM calls
// and resolves prefixes by itself; Found asks the object under test and turns the element it gets
// into a position. Positions are compared instead of pointers, because one node can have several
// wrappers, as OtherRoot shows.
class RootIndex : public SchemaTest {
 protected:
  // The namespace a prefix stands for at the node, read from the
  // declarations of the node and its ancestors.
  static std::u16string BoundUri(IXMLDOMNode* node, const std::u16string& prefix) {
    // Climbs from the node to the nearest declaration of the prefix. For "o:Local" it stops at the
    // feature itself, which declares o; for "psk:Twice" it goes on to an ancestor. Above the root
    // element comes the document, which is no element, so the failed QueryInterface ends the walk
    // with an empty result.
    ComPtr<IXMLDOMNode> at(node);
    const std::u16string declaration = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;
    while (at) {
      ComPtr<IXMLDOMElement> element;
      if (FAILED(at->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress()))) break;
      const std::u16string uri = Attribute(element.Get(), declaration.c_str());
      // "(none)" stands for a missing attribute. A declaration with an empty value is returned as
      // it is, so it hides an outer one, and Named then takes the prefix as unbound.
      if (uri != u"(none)") return uri;
      ComPtr<IXMLDOMNode> up;
      at->get_parentNode(up.ReleaseAndGetAddressOf());
      at = std::move(up);
    }
    return {};
  }

  static bool Named(IXMLDOMNode* child, const Query& q) {
    ComPtr<IXMLDOMElement> element;
    ComBstr uri, base;
    // The element itself must be in the framework's namespace, whatever prefix it is written with;
    // the query's kind is compared with the local name alone.
    if (FAILED(child->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) ||
        child->get_namespaceURI(uri.ReleaseAndGetAddressOf()) != S_OK ||
        Text(uri.Get()) != PrintSchemaFrameworkNamespace ||
        child->get_baseName(base.ReleaseAndGetAddressOf()) != S_OK || Text(base.Get()) != q.kind)
      return false;
    const std::u16string name = Attribute(element.Get(), u"name");
    if (name == u"(none)") return false;
    // "psk:Twice" has its colon at 3 and splits into "psk" and "Twice". Without a colon the prefix
    // is empty, which makes BoundUri look for the default namespace, and npos + 1 wraps to 0, so
    // substr below yields the whole name.
    const size_t colon = name.find(u':');
    const std::u16string prefix = colon == std::u16string::npos ? std::u16string() : name.substr(0, colon);
    const std::u16string uriOfName = BoundUri(child, prefix);
    return !uriOfName.empty() && uriOfName == *q.uri && name.substr(colon + 1) == q.name;
  }

  // The position among the root's children of the first that the query
  // names, or -1.
  int Searched(const Query& q) {
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(S_OK, document->get_documentElement(root.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMNode> child;
    root->get_firstChild(child.ReleaseAndGetAddressOf());
    // Counts nodes of every type, not just elements, because Found counts previous siblings the
    // same way; skipping some here would shift the two positions against each other. Stopping at
    // the first match settles which of two namesakes is meant.
    for (int at = 0; child; ++at) {
      if (Named(child.Get(), q)) return at;
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.ReleaseAndGetAddressOf());
      child = std::move(next);
    }
    return -1;
  }

  // Where the object's lookup finds it: -1 for nothing, -2 for an element
  // that is no longer the root's.
  int Found(const Query& q) {
    ComPtr<IXMLDOMElement> found;
    if (dom.FindNamedChild(Root(), q.kind, q.uri->c_str(), q.name, found.ReleaseAndGetAddressOf()) != S_OK) return -1;
    ComPtr<IXMLDOMNode> parent, grand;
    DOMNodeType type = NODE_INVALID;
    // A child of the root has the document as its grandparent. An element that was taken out of
    // the tree, or sits deeper in it, fails one of these tests and gives -2, a value Searched
    // cannot return, so the comparison fails visibly.
    if (found->get_parentNode(parent.ReleaseAndGetAddressOf()) != S_OK || !parent ||
        parent->get_parentNode(grand.ReleaseAndGetAddressOf()) != S_OK || !grand ||
        FAILED(grand->get_nodeType(&type)) || type != NODE_DOCUMENT)
      return -2;
    int at = 0;
    ComPtr<IXMLDOMNode> node(found.Get());
    // Steps back to the first sibling; the number of steps is the zero-based position.
    for (;;) {
      ComPtr<IXMLDOMNode> previous;
      if (node->get_previousSibling(previous.ReleaseAndGetAddressOf()) != S_OK || !previous) return at;
      node = std::move(previous);
      ++at;
    }
  }

  void ExpectAllAsSearched(const char* step) {
    for (const Query& q : kQueries) {
      SCOPED_TRACE(::testing::Message() << step << ": " << ::testing::PrintToString(std::u16string(q.kind)) << " "
                                        << ::testing::PrintToString(*q.uri + u" " + q.name));
      // EXPECT rather than ASSERT, so one wrong lookup does not hide the others of the same step.
      EXPECT_EQ(Found(q), Searched(q));
    }
  }

  // The caller owns the reference. Where a step passes Lookup(q).Get() straight to a call, the
  // temporary lives until that full expression ends, which covers the call.
  ComPtr<IXMLDOMElement> Lookup(const Query& q) {
    ComPtr<IXMLDOMElement> found;
    EXPECT_EQ(S_OK, dom.FindNamedChild(Root(), q.kind, q.uri->c_str(), q.name, found.ReleaseAndGetAddressOf()));
    return found;
  }

  // A wrapper of the root other than the one the object holds.
  ComPtr<IXMLDOMElement> OtherRoot() {
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(S_OK, document->get_documentElement(root.ReleaseAndGetAddressOf()));
    // The steps that go through another wrapper prove something only if the pointer really differs
    // from the one the object holds, so that is checked here.
    EXPECT_NE(root.Get(), Root());
    return root;
  }

  // Writes through the DOM and not through the object under test, which therefore is not told of
  // the change. The VARIANT merely borrows the string that value owns; clearing it as well would
  // free the string twice.
  static void SetName(IXMLDOMElement* element, LPCWSTR text) {
    ComBstr name(SysAllocString(u"name"));
    ComBstr value(SysAllocString(text));
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value.Get();
    ASSERT_EQ(S_OK, element->setAttribute(name.Get(), v));
  }
};

// Each step changes the document as a ticket's writers or a caller might;
// after each, every lookup must give what a search of the tree gives.
TEST_F(RootIndex, LookupsFollowEveryChangeOfTheRoot) {
  Open(kStart);
  // Once the first of these namesakes is removed, the lookup has to move on to the second instead
  // of reporting nothing.
  const Query& twice = kQueries[4];
  const Query& orientation = kQueries[1];
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  // The steps build on each other: each one starts from the document the previous ones left, so
  // their order is part of the test.
  const std::vector<Step> steps = {
      {"as loaded", [] {}},
      {"a feature replaced",
       [&] {
         ComPtr<IXMLDOMElement> feature;
         ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageOrientation",
                                           feature.ReleaseAndGetAddressOf()));
       }},
      {"a parameter replaced",
       [&] {
         ASSERT_EQ(S_OK,
                   dom.CreateParameterInit(PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments", u"integer", u"8"));
       }},
      {"features and a parameter added",
       [&] {
         ComPtr<IXMLDOMElement> feature;
         ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrivateNamespace, u"Added", feature.ReleaseAndGetAddressOf()));
         ASSERT_EQ(S_OK, dom.CreateParameterInit(PrivateNamespace, u"Added", u"string", u"x"));
         // Shares its name with the parameter replaced one step earlier, so a lookup that ignored
         // the kind would mix the two up.
         ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, PrintSchemaKeywordsNamespace, u"JobCopiesAllDocuments",
                                           feature.ReleaseAndGetAddressOf()));
       }},
      {"the first of two namesakes removed", [&] { ASSERT_EQ(S_OK, dom.RemoveRootChild(Lookup(twice).Get())); }},
      {"a feature replaced through another wrapper, then removed",
       [&] {
         ComPtr<IXMLDOMElement> again;
         ASSERT_EQ(S_OK, dom.CreateFeature(OtherRoot().Get(), PrivateNamespace, u"PageWatermark",
                                           again.ReleaseAndGetAddressOf()));
         ASSERT_EQ(S_OK, dom.RemoveRootChild(again.Get()));
       }},
      {"a feature renamed through the object",
       [&] { ASSERT_EQ(S_OK, dom.SetAttribute(Lookup(orientation).Get(), u"name", nullptr, u"psk:Renamed")); }},
      {"a namespace that gives a name its meaning",
       [&] {
         // The root has no prefix for this namespace, as o is declared on one feature only, and
         // ns0000 is taken. The new feature therefore binds ns0001, and "ns0001:Late", which the
         // search could not resolve before, becomes a match for the query for Late.
         ComPtr<IXMLDOMElement> feature;
         ASSERT_EQ(S_OK, dom.CreateFeature(nullptr, kOther.c_str(), u"Fresh", feature.ReleaseAndGetAddressOf()));
         EXPECT_EQ(Attribute(feature.Get(), u"name"), u"ns0001:Fresh");
       }},
      {"a feature added through another wrapper",
       [&] {
         ComPtr<IXMLDOMElement> feature;
         ASSERT_EQ(S_OK, dom.CreateFeature(OtherRoot().Get(), PrintSchemaKeywordsNamespace, u"ThroughAnotherWrapper",
                                           feature.ReleaseAndGetAddressOf()));
       }},
      {"prefixes moved", [&] { ASSERT_EQ(S_OK, dom.ClaimPrefix(u"psk", kOther.c_str())); }},
      {"a plan written over the ticket",
       [&] {
         // JobFitToPage is added twice, and the call between passes on the number the first one
         // returned. The expected positions are read from the resulting tree, so nothing here
         // depends on how the plan is laid out in it.
         TicketPlan plan;
         const int feature = plan.AddOffOn(Priv(u"JobFitToPage"), true);
         plan.AddOffOn(Priv(u"PageWatermarkAdjustment"), false, feature);
         plan.AddOffOn(Priv(u"JobFitToPage"), false);
         plan.AddParameter(Priv(u"JobPageLeftOffset"), 500);
         ASSERT_EQ(S_OK, WritePlanToTicket(dom, plan));
       }},
  };
  // A failed ASSERT inside a step leaves only its lambda; the loop still compares the lookups and
  // goes on with the next step.
  for (const Step& step : steps) {
    step.run();
    ExpectAllAsSearched(step.name);
  }
}

// Changes made in the DOM itself: a child the index found that has since
// gone or been renamed is not handed out.
TEST_F(RootIndex, ChildrenChangedInTheDomAreNotHandedOut) {
  Open(kStart);
  // Looks everything up before the tree is touched, so that the index has had the chance to
  // remember the children that are changed below.
  ExpectAllAsSearched("as loaded");
  ComPtr<IXMLDOMElement> orientation = Lookup(kQueries[1]);
  // No query asks for Elsewhere, and kStart has a single PageOrientation, so after the renaming
  // nothing may be found for it.
  SetName(orientation.Get(), u"psk:Elsewhere");
  EXPECT_EQ(Found(kQueries[1]), -1);
  ComPtr<IXMLDOMNode> removed;
  // The second Twice directly follows the first, so after the removal it moves up to the same
  // position, and the lookup must give it and not the detached element.
  ComPtr<IXMLDOMElement> twice = Lookup(kQueries[4]);
  ASSERT_EQ(S_OK, OtherRoot()->removeChild(twice.Get(), removed.ReleaseAndGetAddressOf()));
  ExpectAllAsSearched("changed in the DOM");
}

}  // namespace
}  // namespace brnt::testing
