// The platform walks the tree itself for the paths a ticket is asked for;
// every answer must be libxml2's, node for node, and every error too.
#include "ticket_fixtures.h"
#include "xml_test_support.h"

#include <winplat/testctl.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace xmltest;

// Runs one XPath query twice on the same DOM node, first with the test switch set to libxml2 and
// then with it off, and fails when the two outcomes differ. Select does one such run and reduces
// what it got to a Selection of result codes and strings; IdOf makes the strings, so two
// separately fetched nodes compare by position and name. ExpectSameAsLibxml2 joins the two runs.
// The tests feed it fixed queries over tickets, queries from inner nodes, queries from a copy
// outside the document, and generated trees. The switch outlasts a single call, so Select and
// TearDown both put it back to off.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Where a node stands: the index among its siblings of it and of each
// ancestor, then its name; text for what is not an element.
std::string IdOf(IXMLDOMNode* node) {
  std::string id;
  ComPtr<IXMLDOMNode> at(node);
  while (at) {
    int index = 0;
    // Counts the siblings before this node by stepping back until there are none. The index thus
    // covers text and other node kinds too, not just elements.
    ComPtr<IXMLDOMNode> walk(at.Get()), before;
    while (walk->get_previousSibling(before.ReleaseAndGetAddressOf()) == S_OK && before) {
      ++index;
      walk = before;
    }
    // The index goes in front because the climb runs from the leaf upwards; appending it would
    // give the path in reverse.
    id = "/" + std::to_string(index) + id;
    ComPtr<IXMLDOMNode> parent;
    if (at->get_parentNode(parent.ReleaseAndGetAddressOf()) != S_OK) break;
    at = parent;
  }
  ComBstr name, text;
  node->get_nodeName(name.ReleaseAndGetAddressOf());
  id += " " + Narrow(name.Text());
  DOMNodeType type = NODE_INVALID;
  node->get_nodeType(&type);
  // The value tells apart nodes whose path and name agree, such as name attributes. Elements go
  // without it, since their text would repeat everything below them.
  if (type != NODE_ELEMENT) {
    node->get_text(text.ReleaseAndGetAddressOf());
    id += "=" + Narrow(text.Text());
  }
  return id;
}

// The outcome of one query under one engine. The defaulted comparison takes in both result codes,
// the number of nodes, their order and the single node, so a right set in the wrong order still
// counts as a difference.
struct Selection {
  HRESULT hr = E_UNEXPECTED;
  std::vector<std::string> nodes;
  HRESULT singleHr = E_UNEXPECTED;
  std::string single;
  bool operator==(const Selection&) const = default;
};

// Lets the test framework print both sides when a comparison fails. The result codes are written
// in hexadecimal, and the stream is put back to decimal after each one.
std::ostream& operator<<(std::ostream& out, const Selection& s) {
  out << "hr " << std::hex << s.hr << std::dec << " [";
  for (const std::string& n : s.nodes) out << n << "; ";
  return out << "] single " << std::hex << s.singleHr << std::dec << " " << s.single;
}

// Asks the same query through selectNodes and selectSingleNode under one engine, since the two
// calls may fail or find nothing with different codes. The query is widened a byte at a time,
// which is right for ASCII text.
Selection Select(IXMLDOMNode* context, const std::string& query, bool libxml2) {
  winplat::test::SelectNodesWithLibxml2(libxml2);
  Selection s;
  ComBstr text = ComBstr::Copy(std::u16string(query.begin(), query.end()).c_str());
  ComPtr<IXMLDOMNodeList> list;
  s.hr = context->selectNodes(text.Get(), list.ReleaseAndGetAddressOf());
  LONG count = 0;
  // After an error there may be no list; the node names then stay empty and the result code alone
  // carries the answer.
  if (list && list->get_length(&count) == S_OK) {
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IXMLDOMNode> item;
      if (list->get_item(i, item.ReleaseAndGetAddressOf()) == S_OK && item) s.nodes.push_back(IdOf(item.Get()));
    }
  }
  ComPtr<IXMLDOMNode> first;
  s.singleHr = context->selectSingleNode(text.Get(), first.ReleaseAndGetAddressOf());
  // When nothing is found the name stays empty, and singleHr tells an empty answer from an error.
  if (first) s.single = IdOf(first.Get());
  // Tests also select directly on the document between comparisons, for instance to find a context
  // node. Those calls must not run on the engine left over from the last reference run.
  winplat::test::SelectNodesWithLibxml2(false);
  return s;
}

// The prefixes that queries may use, which need not be those of the ticket. psf and p2 share one
// namespace, so //p2:Feature must find elements written as psf:Feature, while o stands for what
// the ticket calls other. The prefix q is left out on purpose of the error queries.
const char* const kNamespaces =
    "xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework' "
    "xmlns:p2='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework' "
    "xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords' "
    "xmlns:o='urn:other' xmlns:n='urn:n'";

// Nested namesakes, the framework under three prefixes (one the default),
// its names in another namespace, name attributes empty, missing or in a
// namespace.
const char* const kNestedTicket = R"(<psf:PrintTicket
    xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
    xmlns:alt="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
    xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
    xmlns:other="urn:other" xmlns:n="urn:n" version="1">
  <psf:Feature name="psk:JobDuplex"><psf:Option name="psk:OneSided"/></psf:Feature>
  <psf:Feature name="n:Outer">
    <psf:Option name="n:On"><psf:ScoredProperty name="n:Level"><psf:Value>3</psf:Value></psf:ScoredProperty></psf:Option>
    <psf:Feature name="n:Inner">
      <psf:Option name="n:A"/>
      <psf:Feature name="n:Inner">
        <psf:Option name="n:B"/>
        <psf:ScoredProperty name="psk:OptionName"><psf:Value>n:C</psf:Value></psf:ScoredProperty>
      </psf:Feature>
      <psf:Option name="n:D"/>
    </psf:Feature>
    <psf:Option name="n:Off"/>
  </psf:Feature>
  <alt:Feature name="n:Alt"><alt:Option name="n:X"/></alt:Feature>
  <Feature xmlns="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" name="n:Default">
    <Option name="n:Z"/>
  </Feature>
  <other:Feature name="psk:JobDuplex"><other:Option name="psk:OneSided"/></other:Feature>
  <psf:Feature other:name="n:Spoofed"><psf:Option name="n:Y"/></psf:Feature>
  <psf:Feature name=""><psf:Option name="n:Empty"/></psf:Feature>
  <psf:Feature><psf:Option name="n:Nameless"/></psf:Feature>
  <Feature name="psk:JobDuplex"><Option name="n:Plain"/></Feature>
  <psf:ParameterInit name="n:Copies"><psf:Value>2</psf:Value></psf:ParameterInit>
  <psf:Feature name="n:Ref">
    <psf:Option><psf:ScoredProperty name="n:Count"><psf:ParameterRef name="n:Copies"/></psf:ScoredProperty></psf:Option>
  </psf:Feature>
  <psf:ParameterInit name="n:Copies"><psf:Value>4</psf:Value></psf:ParameterInit>
</psf:PrintTicket>)";

class XPathWalk : public XmlTest {
 protected:
  // Select puts the switch back itself, but not if an exception leaves it half-way. Doing it here
  // too keeps the next test off the wrong engine.
  void TearDown() override {
    winplat::test::SelectNodesWithLibxml2(false);
    XmlTest::TearDown();
  }
  // Parses a ticket and binds the query prefixes of kNamespaces to it. The result is null when the
  // text does not parse, so callers assert on it before use.
  static ComPtr<IXMLDOMDocument2> Ticket(const std::string& text) {
    ComPtr<IXMLDOMDocument2> doc = ticket_test::Dom(text);
    EXPECT_TRUE(doc);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and the null document is handed back.
    if (!doc) return doc;
    std::string ns = kNamespaces;
    auto value = ComBstr::Copy(std::u16string(ns.begin(), ns.end()).c_str());
    EXPECT_EQ(S_OK, doc->setProperty(ComBstr::Copy(u"SelectionNamespaces").Get(), StringVariant(value.Get())));
    return doc;
  }
  // How many nodes libxml2 selects.
  static size_t ExpectSameAsLibxml2(IXMLDOMNode* context, const std::string& query) {
    // The trace adds the query to a failure message, and the check below is not fatal, so one
    // differing query does not hide the rest of a list.
    SCOPED_TRACE(query);
    Selection reference = Select(context, query, true);
    EXPECT_EQ(reference, Select(context, query, false));
    return reference.nodes.size();
  }
};

// Every shape the filters ask, and near misses of it.
const char* const kQueries[] = {
    "//psf:PrintTicket",
    "/psf:PrintTicket",
    "/psf:PrintTicket/psf:Feature",
    "/psf:Feature",
    "//psf:Feature",
    "//p2:Feature",
    "//o:Feature",
    "//Feature",
    "//Option",
    "//psf:Option",
    "/psf:PrintTicket//psf:Option",
    "//psf:Feature[@name = \"psk:JobDuplex\"]/psf:Option | //psf:Feature[@name = \"psk:JobDuplex\"]"
    "/psf:ScoredProperty[@name = \"psk:OptionName\"]/psf:Value",
    "//psf:Feature[@name = \"psk:PageMediaSize\"]/psf:Option | //psf:Feature[@name = \"psk:PageMediaSize\"]"
    "/psf:ScoredProperty[@name = \"psk:OptionName\"]/psf:Value",
    "//psf:Feature[@name = \"n:Outer\"]//psf:Feature[@name = \"n:Inner\"]/psf:Option | //psf:Feature[@name = "
    "\"n:Outer\"]//psf:Feature[@name = \"n:Inner\"]/psf:ScoredProperty[@name = \"psk:OptionName\"]/psf:Value",
    "//psf:Feature[@name = \"n:Inner\"]//psf:Feature[@name = \"n:Inner\"]",
    "//psf:Feature[@name = \"n:Inner\"]//psf:Option",
    "//psf:Feature//psf:Feature//psf:Option",
    "//psf:Feature//psf:Option/psf:ScoredProperty",
    "//psf:Feature/psf:Feature/psf:Option",
    "//psf:Feature[@name = \"n:Outer\"]//psf:ScoredProperty[@name = \"n:Level\"]",
    "//psf:Feature[@name = \"ns0000:JobNUpAllDocumentsContiguously\"]//psf:ScoredProperty[@name = "
    "\"ns0000:PagesPerSheet\"]",
    "//psf:ParameterInit[@name = \"n:Copies\"]",
    "//psf:ParameterInit[@name = \"psk:JobCopiesAllDocuments\"]",
    "//psf:ParameterInit",
    "//psf:ParameterInit | //psf:PrintTicket",
    "//psf:Option | //psf:Feature",
    "//psf:Value | //psf:ScoredProperty | //psf:Option",
    "//psf:Feature[@name = \"psk:JobDuplex\"] | //p2:Feature[@name = 'psk:JobDuplex']",
    "//psf:Feature[@name = \"n:Absent\"]/psf:Option",
    "//psf:Feature[@name = \"\"]",
    "//psf:Feature[@name = '']/psf:Option",
    "//psf:Feature[@name = \"n:Spoofed\"]",
    "//psf:Feature[@name = \"n:Default\"]/psf:Option",
    "//psf:Feature[@other = \"x\"]",
    "//psf:Feature[@name=\"psk:JobDuplex\"]/psf:Option",
    "  //psf:Feature[@name   =   'psk:JobDuplex']/psf:Option  ",
    "//psf:Feature[@name = \"psk:JobDuplex\"]/psf:Option|//psf:ParameterInit",
    "//psf:ParameterInit\t|\r\n//psf:Option",
    "//psf:Value[@name = \"psk:JobDuplex\"]",
    "//a-b.c_d",
    // Unbound prefixes: an error, found or not.
    "//q:Feature",
    "//psf:Feature/q:Option",
    "//psf:Absent/q:Option",
    "//psf:Feature | //q:Feature",
    "//xml:Feature",
    // Left to libxml2.
    "//psf:Feature[1]",
    "//psf:Feature[@name='n:Inner' and @x]",
    "//@name",
    "//psf:Feature/@name",
    "count(//psf:Feature)",
    "//psf:Feature[@name = \"psk:JobDuplex\"]/..",
    "//psf:Feature[@name = \"n:Inner\"][@name = \"n:Inner\"]",
    "//psf:Feature[ @name = \"n:Inner\" ]",
    "//psf:Feature[@p2:name = \"n:Inner\"]",
    "//psf:Feature[@name = \"a\tb\"]",
    "//*",
    "//psf:*",
    "//psf:Feature/text()",
    "//psf:Feature / psf:Option",
    "//and",
    "/",
    ".",
    "//psf:Feature[",
    "//psf:Feature[@name = \"x\"",
    "//psf:Feature[@name = \"x]",
    "//psf:Feature[@name = x]",
    "//psf:Feature[@name = \"x\"]]",
    "//psf:Feature |",
    "| //psf:Feature",
    "//psf:Feature/",
    "//",
    "///psf:Feature",
    "psf:",
    "psf::Feature",
    "",
    " ",
};

// Puts the whole query list to the fixture tickets and to the nested one. The list mixes paths,
// broken syntax and expressions that do not give nodes, so equal failures are compared as well as
// equal finds.
TEST_F(XPathWalk, AnswersAsLibxml2OverTickets) {
  const struct {
    const char* name;
    std::string text;
  } tickets[] = {
      {"the sample printer's default ticket", ticket_test::Fixture("default.xml")},
      {"poster", ticket_test::Fixture("poster.xml")},
      {"booklet", ticket_test::Fixture("booklet.xml")},
      {"nested namesakes", kNestedTicket},
  };
  for (const auto& ticket : tickets) {
    SCOPED_TRACE(ticket.name);
    ComPtr<IXMLDOMDocument2> doc = Ticket(ticket.text);
    ASSERT_TRUE(doc);
    int selecting = 0;
    // Adds one for a query that found something, however many nodes it found. The sum is therefore
    // a number of queries, which the check below holds to at least 20 for each ticket.
    for (const char* query : kQueries) selecting += ExpectSameAsLibxml2(doc.Get(), query) > 0;
    // Agreeing on empty answers alone would prove nothing.
    EXPECT_GE(selecting, 20);
  }
}

// The filters ask of a node they found: its value, its parameter, and
// again of the whole ticket.
TEST_F(XPathWalk, AnswersAsLibxml2FromANode) {
  ComPtr<IXMLDOMDocument2> doc = Ticket(kNestedTicket);
  ASSERT_TRUE(doc);
  // The starting points range from features with nested namesakes to a leaf value and, last, an
  // attribute node, which has no child elements to step to.
  const char* contexts[] = {
      "//psf:Feature[@name = \"n:Outer\"]",
      "//psf:Feature[@name = \"n:Inner\"]",
      "//psf:ScoredProperty[@name = \"n:Level\"]",
      "//psf:ScoredProperty[@name = \"n:Count\"]",
      "//psf:Value",
      "//psf:Feature/@name",
  };
  // Relative paths start at the context, while // starts from the root even when asked of an inner
  // node. The union of psf:Option and //psf:ParameterInit puts both kinds in one answer, whose
  // order must agree too.
  const char* queries[] = {
      "psf:Value",
      "psf:ParameterRef",
      "psf:Option",
      "psf:Feature/psf:Option",
      "psf:Feature//psf:Option | psf:Option",
      "psf:Option | //psf:ParameterInit",
      "//psf:Option",
      "psf:Option[@name = \"n:D\"]",
      ".//psf:Option",
      "q:Value",
      "psf:Option[2]",
  };
  for (const char* where : contexts) {
    SCOPED_TRACE(where);
    ComPtr<IXMLDOMNode> context;
    // S_OK is demanded exactly, because a search that finds nothing could return another success
    // code and leave the context null for the queries below.
    ASSERT_EQ(S_OK, doc->selectSingleNode(ComBstr::Copy(std::u16string(where, where + strlen(where)).c_str()).Get(),
                                          context.ReleaseAndGetAddressOf()));
    for (const char* query : queries) ExpectSameAsLibxml2(context.Get(), query);
  }
}

// A node the DOM made and has not put into the document yet.
TEST_F(XPathWalk, AnswersAsLibxml2OutsideTheDocument) {
  ComPtr<IXMLDOMDocument2> doc = Ticket(kNestedTicket);
  ASSERT_TRUE(doc);
  ComPtr<IXMLDOMNode> feature, copy;
  ASSERT_EQ(S_OK, doc->selectSingleNode(ComBstr::Copy(u"//psf:Feature[@name = \"n:Outer\"]").Get(),
                                        feature.ReleaseAndGetAddressOf()));
  // A deep copy of the feature, with its options and inner features but no parent. The
  // ParameterInit elements of the ticket lie outside the copied subtree, so a // query for them
  // shows whether the search starts from the copy or from the document.
  ASSERT_EQ(S_OK, feature->cloneNode(VARIANT_TRUE, copy.ReleaseAndGetAddressOf()));
  for (const char* query : {"psf:Option", "psf:Feature//psf:Option | psf:Option", "psf:Option | //psf:ParameterInit",
                            "//psf:Option", "psf:Feature[@name = \"n:Inner\"]//psf:Option"})
    ExpectSameAsLibxml2(copy.Get(), query);
}

// Random trees of a few names, namespaces and name attributes, asked
// random paths of the walked shape.
TEST_F(XPathWalk, AnswersAsLibxml2OverRandomTrees) {
  // The fixed seed gives the same trees and queries on each run of the test, so a failure can be
  // run again.
  std::mt19937 random(15);
  // The remainder keeps the index inside whichever array is passed; with five options it is 0 to
  // 4.
  auto pick = [&](auto const& options) { return options[random() % std::size(options)]; };
  const char* elementPrefixes[] = {"psf:", "alt:", "other:", ""};
  const char* names[] = {"Feature", "Option", "Value"};
  // The namespaced other:name must not be taken for name, and an empty name must differ from a
  // missing one, which the empty string here stands for.
  const char* attributes[] = {"", " name=\"x\"", " name=\"y\"", " name=\"\"", " other:name=\"x\""};
  const char* queryPrefixes[] = {"psf:", "p2:", "o:", ""};
  // The empty entry stands twice, so about two steps in five have no filter. With a filter on each
  // step, long paths would rarely find anything.
  const char* tests[] = {"", "", "[@name = \"x\"]", "[@name='y']", "[@name = \"\"]"};
  for (int tree = 0; tree < 60; ++tree) {
    std::string text =
        "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        "xmlns:alt=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        "xmlns:other=\"urn:other\">";
    // The names of the elements still open, innermost last. End tags are taken from its back,
    // which keeps the generated text well formed.
    std::vector<std::string> open;
    // Counts tags, not elements: each turn either opens one element or closes one.
    for (int element = 0; element < 40; ++element) {
      // Closes about one time in three, and without fail once six elements are open, so nesting
      // stays at six levels below the root. With nothing open the turn must open an element.
      if (!open.empty() && (open.size() > 5 || random() % 3 == 0)) {
        text += "</" + open.back() + ">";
        open.pop_back();
        continue;
      }
      std::string name = std::string(pick(elementPrefixes)) + pick(names);
      text += "<" + name + pick(attributes) + ">";
      open.push_back(name);
    }
    for (; !open.empty(); open.pop_back()) text += "</" + open.back() + ">";
    text += "</psf:PrintTicket>";
    // The whole generated ticket goes into the failure message, next to the query that
    // ExpectSameAsLibxml2 adds.
    SCOPED_TRACE(text);
    ComPtr<IXMLDOMDocument2> doc = Ticket(text);
    ASSERT_TRUE(doc);
    for (int query = 0; query < 20; ++query) {
      std::string q;
      int paths = 1 + random() % 3;
      for (int p = 0; p < paths; ++p) {
        if (p) q += " | ";
        int steps = 1 + random() % 4;
        for (int s = 0; s < steps; ++s) {
          // Even the first step gets a slash, so these paths start from the root; the relative
          // form is cut from them below.
          q += random() % 2 ? "//" : "/";
          q += std::string(pick(queryPrefixes)) + pick(names) + pick(tests);
        }
      }
      ExpectSameAsLibxml2(doc.Get(), q);
      ComPtr<IXMLDOMNode> context;
      // A generated tree may hold no psf:Feature, and the relative query is then left out.
      // Removing the leading slashes changes the first path alone: "//psf:Option | /o:Value"
      // becomes "psf:Option | /o:Value", a union of a relative and an absolute path.
      if (doc->selectSingleNode(ComBstr::Copy(u"//psf:Feature").Get(), context.ReleaseAndGetAddressOf()) == S_OK)
        ExpectSameAsLibxml2(context.Get(), q.substr(q.find_first_not_of('/')));
    }
  }
}

}  // namespace
