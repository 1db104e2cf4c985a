// The PrintTicket API: providers bound to printers, and the merge of delta
// tickets (scopes, replacement, prefixes kept, QName values rewritten,
// malformed and hostile input refused).
#include "../platform/spooler_fixture.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <win/memory.h>
#include <win/prntvpt.h>
#include <win/stream.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Inspect's results are compared with these names by namespace, whatever prefix a ticket uses.
// kStd and kPriv spell the same names out again, so a change to one has to be made in both.
const char* const kPsf = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const char* const kPsk = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
const char* const kXsi = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kXsd = "http://www.w3.org/2001/XMLSchema";
const char* const kPrivate = "http://schemas.velnora.example/printing/2009/private";
const char* const kOther = "http://example.com/other";

// The declarations nearly every ticket here starts from. There is no space at either end: Ticket
// adds them, and a test appending more declarations puts its own space first. The layout test
// expects them back in this very order.
const std::string kStd =
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
// Binds the private namespace to ns0000, the same form of prefix that the merge makes up itself
// when it needs a new one, as ns0001 in SettingsMatchByKindAndNamespaceNotByPrefix.
const std::string kPriv = "xmlns:ns0000=\"http://schemas.velnora.example/printing/2009/private\"";

std::string Ticket(const std::string& decls, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket " + decls + " version=\"1\">" + body +
         "</psf:PrintTicket>";
}

// Builds a setting with a single option and no white space or line break, so it doesn't move the
// line numbers of what follows. Both names need their prefix and are not escaped.
std::string Feature(const std::string& name, const std::string& option) {
  return "<psf:Feature name=\"" + name + "\"><psf:Option name=\"" + option + "\"/></psf:Feature>";
}

// Lets a unique_ptr own one COM reference: it calls Release, because an IStream must not be
// deleted directly.
struct StreamRelease {
  void operator()(IStream* s) const { s->Release(); }
};
using Stream = std::unique_ptr<IStream, StreamRelease>;

// Returns a memory stream holding the bytes, positioned at the start. An empty string gives an
// empty stream, which serves both as an empty ticket and as the target for a merge's result.
Stream MakeStream(const std::string& bytes) {
  IStream* s = nullptr;
  // TRUE ties the memory block to the stream, so the last Release frees it and nobody has to call
  // GlobalFree.
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
  ULONG written = 0;
  if (!bytes.empty()) {
    EXPECT_EQ(S_OK, s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
  }
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end, where a reader would find no bytes at all.
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return Stream(s);
}

// Rewinds first, since the merge has left the position behind what it wrote, then collects blocks
// of up to 4096 bytes until a read fails or yields nothing. A stream that was never written gives
// an empty string.
std::string ReadBack(IStream* s) {
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string out;
  char buf[4096];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) out.append(buf, got);
  return out;
}

// A merged ticket as libxml2 reads it.
struct Merged {
  // A default namespace is filed under the empty prefix, so count("") tells whether the root
  // declares one.
  std::map<std::string, std::string> rootDecls;  // prefix -> uri
  // Counts declarations, not elements: one element with two xmlns attributes adds two. The tests
  // expect 0, as a merge gathers all declarations at the root.
  int declsBelowRoot = 0;
  std::vector<std::string> settings;                        // "Feature ns0000:JobFoo" in document order
  // The key is the name without its kind, so a Feature and a Property of the same name would share
  // an entry. A setting without an Option has no entry, and looking it up with [] gives an empty
  // string.
  std::map<std::string, std::string> options;               // setting name -> first Option name
  std::vector<std::pair<std::string, std::string>> values;  // (xsi:type, text) of every Value
  // The mark-up as it was handed in, kept so that a failing check can print it.
  std::string text;
};

// Without ns it finds only attributes that have no namespace; with ns it goes by the namespace's
// URI and ignores the prefix. A missing attribute and an empty one both come back as "". libxml2
// returns an allocated copy with references decoded, hence the xmlFree, which accepts null.
std::string Prop(xmlNode* n, const char* name, const char* ns = nullptr) {
  xmlChar* v = ns ? xmlGetNsProp(n, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(ns))
                  : xmlGetNoNsProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<char*>(v) : "";
  xmlFree(v);
  return s;
}

// Covers siblings by the loop and descendants by recursion, and so meets the elements in document
// order. Only the outermost call passes root as true, which is how declarations on the root are
// told from those further down.
void Walk(xmlNode* n, bool root, Merged& m) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // nsDef lists just the declarations written on this element. Those inherited from an ancestor
    // aren't in it, so nothing is counted twice.
    for (xmlNs* ns = n->nsDef; ns; ns = ns->next) {
      if (root)
        m.rootDecls[ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : ""] =
            reinterpret_cast<const char*>(ns->href);
      else
        ++m.declsBelowRoot;
    }
    std::string local = reinterpret_cast<const char*>(n->name);
    if (local == "Value") {
      // Joins the text of the element and everything inside it into a new string, which has to be
      // freed here.
      xmlChar* t = xmlNodeGetContent(n);
      m.values.emplace_back(Prop(n, "type", kXsi), reinterpret_cast<char*>(t));
      xmlFree(t);
    }
    Walk(n->children, false, m);
  }
}

// Parses a merge's output with libxml2, a second opinion independent of the merge's own result
// code. Output that doesn't parse is recorded as a failure and gives a Merged with only its text
// set, so the caller's later checks still run and fail too.
Merged Inspect(const std::string& xml) {
  Merged m;
  m.text = xml;
  // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
  // ticket.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) {
    ADD_FAILURE() << "merged ticket is not XML:\n" << xml;
    return m;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  Walk(root, true, m);
  // Only direct children of the root count as settings. A Feature nested in another one is not
  // listed, though Walk has already looked into it for declarations and values.
  for (xmlNode* c = root->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    std::string name = Prop(c, "name");
    m.settings.push_back(std::string(reinterpret_cast<const char*>(c->name)) + " " + name);
    for (xmlNode* o = c->children; o; o = o->next)
      if (o->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(o->name)) == "Option") {
        m.options[name] = Prop(o, "name");
        // Stops at the first Option, so a second one can't overwrite it in the map.
        break;
      }
  }
  xmlFreeDoc(doc);
  return m;
}

class PrintTicketTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because the provider is opened on its printer. TearDown goes
    // the other way round and closes the provider before the base cleans up.
    SpoolerTest::SetUp();
    ASSERT_EQ(S_OK, PTOpenProvider(spooler_test::kPrinter.c_str(), 1, &provider_));
  }
  void TearDown() override {
    // Still null if SetUp failed to open the provider; googletest runs TearDown even then.
    if (provider_) {
      EXPECT_EQ(S_OK, PTCloseProvider(provider_));
    }
    SpoolerTest::TearDown();
  }

  // Merges and returns the result; hr and message for the failures.
  HRESULT Merge(const std::string& base, const std::string* delta, int scope, std::string* out,
                std::string* message = nullptr) {
    Stream b = MakeStream(base);
    // A null delta becomes a null stream, which is how the tests ask for the base ticket to be
    // processed alone. That differs from an empty string, which is a malformed delta.
    Stream d = delta ? MakeStream(*delta) : nullptr;
    Stream r = MakeStream("");
    BSTR error = nullptr;
    HRESULT hr = PTMergeAndValidatePrintTicket(provider_, b.get(), d.get(), static_cast<EPrintTicketScope>(scope),
                                               r.get(), &error);
    // The text has to be copied before SysFreeString below. With no error string the message is
    // set to "", so a caller reusing one variable for several merges never sees the text of an
    // earlier one.
    if (message) *message = error ? spooler_test::Narrow(std::u16string(error)) : "";
    if (SUCCEEDED(hr)) {
      // Success must leave the error string unset.
      EXPECT_EQ(nullptr, error);
    }
    SysFreeString(error);
    // Read whether or not the merge succeeded, so after a failure this is whatever the stream
    // holds.
    if (out) *out = ReadBack(r.get());
    return hr;
  }

  // For merges that must succeed. It asks for S_PT_NO_CONFLICT itself, so another success code
  // fails as well. The check is an EXPECT, so after a failed merge Inspect still runs and reports
  // its own failure if the output isn't XML.
  Merged MergeOk(const std::string& base, const std::string& delta, int scope) {
    std::string out, message;
    EXPECT_EQ(S_PT_NO_CONFLICT, Merge(base, &delta, scope, &out, &message)) << message;
    return Inspect(out);
  }

  HPTPROVIDER provider_ = nullptr;
};

TEST_F(PrintTicketTest, DeltaSettingsAreTakenUpToTheMergeScope) {
  // One setting for each of the scope prefixes Job, Document and Page. The delta changes all three
  // and adds ColorMode, whose name has no such prefix.
  const std::string base =
      Ticket(kStd, Feature("psk:JobDuplexAllDocumentsContiguously", "psk:OneSided") +
                       Feature("psk:DocumentCollate", "psk:Uncollated") + Feature("psk:PageMediaSize", "psk:ISOA4"));
  const std::string delta = Ticket(kStd, Feature("psk:JobDuplexAllDocumentsContiguously", "psk:TwoSidedLongEdge") +
                                             Feature("psk:DocumentCollate", "psk:Collated") +
                                             Feature("psk:PageMediaSize", "psk:NorthAmericaLetter") +
                                             Feature("psk:ColorMode", "psk:Monochrome"));
  // Each scope takes its own settings and those of the narrower ones. At document scope collation
  // turns to Collated and the media to NorthAmericaLetter, while the Job setting stays OneSided as
  // in the base. Only at job scope do all three change.
  struct Row {
    const char* name;
    int scope;
    const char* duplex;
    const char* collate;
    const char* media;
  } rows[] = {
      {"page", kPTPageScope, "psk:OneSided", "psk:Uncollated", "psk:NorthAmericaLetter"},
      {"document", kPTDocumentScope, "psk:OneSided", "psk:Collated", "psk:NorthAmericaLetter"},
      {"job", kPTJobScope, "psk:TwoSidedLongEdge", "psk:Collated", "psk:NorthAmericaLetter"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Merged m = MergeOk(base, delta, row.scope);
    EXPECT_EQ(row.duplex, m.options["psk:JobDuplexAllDocumentsContiguously"]);
    EXPECT_EQ(row.collate, m.options["psk:DocumentCollate"]);
    EXPECT_EQ(row.media, m.options["psk:PageMediaSize"]);
    // A name without a scope prefix is taken at every scope, after the base's settings.
    std::vector<std::string> order = {"Feature psk:JobDuplexAllDocumentsContiguously", "Feature psk:DocumentCollate",
                                      "Feature psk:PageMediaSize", "Feature psk:ColorMode"};
    // A replaced setting keeps the place it had in the base; only a new one goes to the end.
    // Comparing the whole list also shows that nothing was dropped or doubled.
    EXPECT_EQ(order, m.settings);
  }
}

TEST_F(PrintTicketTest, SettingsMatchByKindAndNamespaceNotByPrefix) {
  // PageScaling occurs twice on purpose, as a ParameterInit and as a Property. The delta replaces
  // only the ParameterInit, so the Property with its text "kept" shows that the kind is part of
  // the match.
  const std::string base =
      Ticket(kStd + " " + kPriv,
             Feature("ns0000:PageWatermark", "ns0000:Off") +
                 "<psf:ParameterInit name=\"ns0000:PageScaling\"><psf:Value xsi:type=\"xsd:integer\">100</psf:Value>"
                 "</psf:ParameterInit>" +
                 "<psf:Property name=\"ns0000:PageScaling\"><psf:Value xsi:type=\"xsd:string\">kept</psf:Value>"
                 "</psf:Property>");
  // The delta binds the same private namespace to another prefix, and a
  // namespace of its own to the prefix the base uses for the private one.
  const std::string delta =
      Ticket(kStd + " xmlns:brn=\"" + kPrivate + "\" xmlns:ns0000=\"" + kOther + "\"",
             Feature("brn:PageWatermark", "brn:On") +
                 "<psf:ParameterInit name=\"brn:PageScaling\"><psf:Value xsi:type=\"xsd:integer\">150</psf:Value>"
                 "</psf:ParameterInit>" +
                 Feature("ns0000:PageWatermark", "ns0000:Foreign"));
  Merged m = MergeOk(base, delta, kPTPageScope);
  EXPECT_EQ(kPrivate, m.rootDecls["ns0000"]);
  // brn names a namespace that already has the prefix ns0000 in the base, so its names are
  // rewritten to ns0000 and brn is not carried over.
  EXPECT_EQ(0u, m.rootDecls.count("brn"));
  // In the delta ns0000 stands for kOther, but the result already uses that prefix for kPrivate.
  // So the namespace gets the next free name, ns0001, and its PageWatermark is a setting of its
  // own: it's appended and doesn't replace the base's.
  EXPECT_EQ(kOther, m.rootDecls["ns0001"]);
  std::vector<std::string> settings = {"Feature ns0000:PageWatermark", "ParameterInit ns0000:PageScaling",
                                       "Property ns0000:PageScaling", "Feature ns0001:PageWatermark"};
  EXPECT_EQ(settings, m.settings);
  EXPECT_EQ("ns0000:On", m.options["ns0000:PageWatermark"]);
  EXPECT_EQ("ns0001:Foreign", m.options["ns0001:PageWatermark"]);
  // In document order: 150 stands where the base had 100, ahead of the untouched Property.
  std::vector<std::pair<std::string, std::string>> values = {{"xsd:integer", "150"}, {"xsd:string", "kept"}};
  EXPECT_EQ(values, m.values);
  EXPECT_EQ(0, m.declsBelowRoot);
}

TEST_F(PrintTicketTest, PrefixesAreKeptAndQNameValuesFollowThem) {
  struct Row {
    const char* name;
    std::string base;
    std::string delta;
    // Only these are looked up, so a root may declare more than a row lists. The settings and
    // values, in contrast, must match exactly.
    std::map<std::string, std::string> decls;  // expected among the root's declarations
    std::vector<std::string> settings;
    std::vector<std::pair<std::string, std::string>> values;
  } rows[] = {
      {"the framework as default namespace gets its prefix",
       "<PrintTicket xmlns=\"" + std::string(kPsf) + "\" xmlns:psk=\"" + kPsk +
           "\" version=\"1\">"
           "<Feature name=\"psk:PageMediaSize\"><Option name=\"psk:ISOA4\"/></Feature></PrintTicket>",
       Ticket(kStd, ""),
       {{"psf", kPsf}, {"psk", kPsk}, {"xsi", kXsi}, {"xsd", kXsd}},
       {"Feature psk:PageMediaSize"},
       {}},
      {"a declaration deep in the base moves to the root",
       Ticket(kStd, "<psf:Feature xmlns:ns0000=\"" + std::string(kPrivate) +
                        "\" name=\"ns0000:JobStaple\"><psf:Option name=\"ns0000:On\"/></psf:Feature>"),
       Ticket(kStd, ""),
       {{"ns0000", kPrivate}},
       {"Feature ns0000:JobStaple"},
       {}},
      {"xsi:type and QName text follow the result's XML Schema prefix",
       Ticket(kStd + " " + kPriv, ""),
       "",  // below
       {{"ns0000", kPrivate}, {"xsd", kXsd}},
       {},
       {}},
      {"an undeclared namespace of the delta keeps its own prefix when free",
       Ticket(kStd, ""),
       Ticket(kStd + " xmlns:acme=\"" + kOther + "\"", Feature("acme:PageGloss", "acme:High")),
       {{"acme", kOther}},
       {"Feature acme:PageGloss"},
       {}},
  };
  // The third row's delta is written out here: every framework name under
  // other prefixes, with a QName value.
  rows[2].delta =
      "<p:PrintTicket xmlns:p=\"" + std::string(kPsf) + "\" xmlns:k=\"" + kPsk + "\" xmlns:i=\"" + kXsi +
      "\" xmlns:s=\"" + kXsd + "\" xmlns:v=\"" + kPrivate +
      "\" version=\"1\"><p:ParameterInit name=\"v:JobOwner\"><p:Value i:type=\"s:QName\">v:Anonymous</p:Value>"
      "</p:ParameterInit><p:Property name=\"k:PageDevmodeSnapshot\"><p:Value i:type=\"s:string\">x</p:Value>"
      "</p:Property></p:PrintTicket>";
  // The row is addressed by its index, so a row inserted before it would receive this data
  // instead. The delta's v and the base's ns0000 name the same namespace, so v:JobOwner becomes
  // ns0000:JobOwner, and the text v:Anonymous, being a QName, becomes ns0000:Anonymous. Its type
  // s:QName becomes xsd:QName in the same way, and k:PageDevmodeSnapshot comes out under psk.
  rows[2].settings = {"ParameterInit ns0000:JobOwner", "Property psk:PageDevmodeSnapshot"};
  rows[2].values = {{"xsd:QName", "ns0000:Anonymous"}, {"xsd:string", "x"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Merged m = MergeOk(row.base, row.delta, kPTJobScope);
    // Looking up a missing prefix inserts it with an empty URI, which then fails the comparison.
    for (const auto& [prefix, uri] : row.decls) EXPECT_EQ(uri, m.rootDecls[prefix]) << prefix << "\n" << m.text;
    // No default namespace may remain, even when the base was written with one: its elements then
    // carry the psf prefix.
    EXPECT_EQ(0u, m.rootDecls.count("")) << m.text;
    EXPECT_EQ(0, m.declsBelowRoot) << m.text;
    EXPECT_EQ(row.settings, m.settings);
    EXPECT_EQ(row.values, m.values);
    // Compares every two declarations of the root, as each namespace may have only one prefix. A
    // second prefix for the same URI would let one name be spelled in two ways.
    for (const auto& [prefix, uri] : m.rootDecls)
      for (const auto& [prefix2, uri2] : m.rootDecls)
        if (prefix != prefix2) {
          EXPECT_NE(uri, uri2) << "two prefixes for " << uri;
        }
  }
}

TEST_F(PrintTicketTest, AMergedTicketMergesAgainUnchanged) {
  const std::string base = Ticket(
      kStd + " " + kPriv, Feature("ns0000:JobStaple", "ns0000:TopLeft") + Feature("psk:PageMediaSize", "psk:ISOA4"));
  const std::string delta = Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA5"));
  std::string once, twice;
  ASSERT_EQ(S_PT_NO_CONFLICT, Merge(base, &delta, kPTPageScope, &once));
  // No delta this time, so any difference would come from reading and writing the ticket alone.
  ASSERT_EQ(S_PT_NO_CONFLICT, Merge(once, nullptr, kPTPageScope, &twice));
  EXPECT_EQ(once, twice);
  // Makes sure the delta did take effect; two equal results would prove little if it had been
  // ignored.
  EXPECT_EQ("psk:ISOA5", Inspect(once).options["psk:PageMediaSize"]);
}

TEST_F(PrintTicketTest, AttributeValuesComeThroughAMergeDecoded) {
  // written goes into the delta's mark-up as it stands, and value is what a parser must read from
  // the result. For example &#65;&#x42;&#x20AC; is A, B and the euro sign, the last being the
  // three UTF-8 bytes E2 82 AC.
  struct Row {
    const char* name;
    const char* written;
    const char* value;
  } rows[] = {
      {"plain", "Top", "Top"},
      {"empty", "", ""},
      {"entities", "a &amp; b &lt;c&gt;", "a & b <c>"},
      {"quotes", "&quot;x&apos;", "\"x'"},
      {"character references", "&#65;&#x42;&#x20AC;", "AB\xE2\x82\xAC"},
      {"white space kept", " two  spaces ", " two  spaces "},
  };
  const std::string base = Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA4"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The value sits on a namespaced attribute of a Feature that the base lacks, so the merge has
    // to copy the attribute over and can't take it from the base.
    const std::string delta =
        Ticket(kStd + " " + kPriv, "<psf:Feature name=\"ns0000:Stapling\" ns0000:note=\"" + std::string(row.written) +
                                       "\"><psf:Option name=\"ns0000:None\"/></psf:Feature>");
    std::string out, message;
    ASSERT_EQ(S_PT_NO_CONFLICT, Merge(base, &delta, kPTJobScope, &out, &message)) << message;
    // Owns the tree, so it's freed even when an ASSERT below leaves the test early. The feature
    // pointer found next belongs to this tree and is valid only as long as it is.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(out.data(), static_cast<int>(out.size()), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
    ASSERT_TRUE(doc);
    xmlNode* feature = nullptr;
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && Prop(n, "name") == "ns0000:Stapling") feature = n;
    ASSERT_NE(nullptr, feature);
    // Looked up by namespace, so the check doesn't depend on the prefix the attribute is written
    // with.
    EXPECT_EQ(row.value, Prop(feature, "note", kPrivate));
  }
}

TEST_F(PrintTicketTest, EscapedCharactersInANamespaceNameAreKept) {
  // The base writes the name with &amp;, &lt; and &gt;, the delta with &#38;, &#60; and a bare >.
  // Decoded, both read urn:maker?a=1&b=<2>, so the delta's Stapling has to replace the base's
  // instead of joining it under a second prefix.
  const std::string base =
      Ticket(kStd + " xmlns:ns0000=\"urn:maker?a=1&amp;b=&lt;2&gt;\"", Feature("ns0000:Stapling", "ns0000:TopLeft"));
  const std::string delta =
      Ticket(kStd + " xmlns:brn=\"urn:maker?a=1&#38;b=&#60;2>\"", Feature("brn:Stapling", "brn:None"));
  std::string once, twice, message;
  ASSERT_EQ(S_PT_NO_CONFLICT, Merge(base, &delta, kPTJobScope, &once, &message)) << message;
  Merged m = Inspect(once);
  // libxml2 hands an ampersand in a namespace name on as "&#38;".
  EXPECT_EQ("urn:maker?a=1&#38;b=<2>", m.rootDecls["ns0000"]);
  EXPECT_EQ("ns0000:None", m.options["ns0000:Stapling"]) << "both spellings name one namespace";
  // Feeds the written name back in. If it were escaped once too often or too little, it would
  // change with each merge and the two results would differ.
  ASSERT_EQ(S_PT_NO_CONFLICT, Merge(once, nullptr, kPTJobScope, &twice));
  EXPECT_EQ(once, twice);
}

// The merged mark-up, byte for byte, as readers of the ticket parts have
// always been given it: one element to a line, two spaces a level (never
// more than sixty), an element holding text kept on one line, and the text
// as the ticket's reader sees it: comments and instructions gone, blank
// text beside elements gone, blank values kept.
TEST_F(PrintTicketTest, MergedTicketsAreWrittenInTheSameLayout) {
  // Stops before the version attribute, because the result writes all declarations ahead of it and
  // some rows have further ones to insert at this point.
  const std::string root = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket " + kStd;
  // The compact spelling used for input; initLines gives the same setting as the merge is expected
  // to write it.
  auto init = [](const std::string& name, const std::string& value) {
    return "<psf:ParameterInit name=\"" + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value +
           "</psf:Value></psf:ParameterInit>";
  };
  // Indented for a setting directly below the root: two spaces for the ParameterInit, four for its
  // Value. It can't be used for anything nested deeper.
  auto initLines = [](const std::string& name, const std::string& value) {
    return "  <psf:ParameterInit name=\"" + name + "\">\n    <psf:Value xsi:type=\"xsd:string\">" + value +
           "</psf:Value>\n  </psf:ParameterInit>\n";
  };
  // Input, expected opening lines and expected closing lines of 34 nested Features, built together
  // by the loop.
  std::string deep, deepLines, deepEnd;
  for (int i = 0; i < 34; ++i) {
    // The level is i + 1, held at 30: F0 gets 2 spaces, F28 gets 58, and F29 to F33 all get 60.
    std::string indent(2 * std::min(i + 1, 30), ' ');
    deep += "<psf:Feature name=\"psk:F" + std::to_string(i) + "\">";
    // F33 is the innermost and has no content, so it's expected as a self-closing tag.
    deepLines += indent + "<psf:Feature name=\"psk:F" + std::to_string(i) + (i == 33 ? "\"/>\n" : "\">\n");
    // Put in front of what is there, since the closing tags come in reverse order. F33 is left
    // out, as its tag closes itself, which leaves 33 closing lines.
    if (i < 33) deepEnd = indent + "</psf:Feature>\n" + deepEnd;
  }
  for (int i = 0; i < 34; ++i) deep += "</psf:Feature>";
  struct Row {
    const char* name;
    // An element with text beside its children is expected back on one line, as in "text beside
    // elements": line breaks and indents put there would become part of its text. Where the text
    // beside the children is only blank, as in psk:C of the row on blank values, it's dropped and
    // the children are laid out as usual.
    std::string ticket;
    // References are expected where a plain character would not survive the next reading. XML
    // parsers turn a bare carriage return into a line feed, so it stays &#13; in text, while line
    // feed and tab are written plain there. In attributes all three stay references, because
    // attribute values have such characters turned into spaces.
    std::string merged;
  } rows[] = {
      {"references in text and attributes",
       Ticket(kStd, init("psk:A", "a&lt;b&gt;c&amp;d&#13;e&#10;f&#9;g\"h'i \xC3\xA9") +
                        "<psf:Feature name=\"psk:B\" note=\"q&quot;&lt;&gt;&amp;&#10;&#13;&#9;'\xC3\xA9\">"
                        "<psf:Option name=\"psk:C\"/></psf:Feature>"),
       root + " version=\"1\">\n" + initLines("psk:A", "a&lt;b&gt;c&amp;d&#13;e\nf\tg\"h'i \xC3\xA9") +
           "  <psf:Feature name=\"psk:B\" note=\"q&quot;&lt;&gt;&amp;&#10;&#13;&#9;'\xC3\xA9\">\n"
           "    <psf:Option name=\"psk:C\"/>\n  </psf:Feature>\n</psf:PrintTicket>\n"},
      {"text beside elements",
       Ticket(kStd,
              "<psf:Feature name=\"psk:B\"><psf:Option name=\"psk:C\">mixed<psf:ScoredProperty name=\"psk:D\">"
              "<psf:Value xsi:type=\"xsd:integer\">1</psf:Value></psf:ScoredProperty> text </psf:Option>"
              "</psf:Feature>"),
       root + " version=\"1\">\n  <psf:Feature name=\"psk:B\">\n    <psf:Option name=\"psk:C\">mixed"
              "<psf:ScoredProperty name=\"psk:D\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
              "</psf:ScoredProperty> text </psf:Option>\n  </psf:Feature>\n</psf:PrintTicket>\n"},
      {"blank values and blank text beside elements",
       Ticket(kStd, "\n  " + init("psk:A", "   ") + "\n  " + init("psk:B", "") + "\n  " +
                        init("psk:C", "<![CDATA[ ]]><psf:Note/> <!--x--> ") + "\n"),
       root + " version=\"1\">\n" + initLines("psk:A", "   ") +
           "  <psf:ParameterInit name=\"psk:B\">\n    <psf:Value xsi:type=\"xsd:string\"/>\n"
           "  </psf:ParameterInit>\n  <psf:ParameterInit name=\"psk:C\">\n    <psf:Value xsi:type=\"xsd:string\">\n"
           "      <psf:Note/>\n    </psf:Value>\n  </psf:ParameterInit>\n</psf:PrintTicket>\n"},
      {"comments, instructions and sections in text",
       Ticket(kStd, "<!--lead-->" + init("psk:A", "t1<!--x-->t2<![CDATA[<c1>]]><![CDATA[&c2]]>t3<?p?> ") +
                        init("psk:B", "a<!--c--> <psf:Note/>") + init("psk:C", "a<![CDATA[ ]]><psf:Note/>")),
       root + " version=\"1\">\n" + initLines("psk:A", "t1t2&lt;c1&gt;&amp;c2t3 ") +
           initLines("psk:B", "a<psf:Note/>") + initLines("psk:C", "a<psf:Note/>") + "</psf:PrintTicket>\n"},
      {"quotes in namespace names",
       Ticket(kStd + " xmlns:o='urn:a&amp;b\"c' xmlns:q=\"urn:d&quot;e'f\"", Feature("o:F", "q:G")),
       root + " xmlns:o='urn:a&#38;b\"c' xmlns:q=\"urn:d&quot;e'f\" version=\"1\">\n  <psf:Feature name=\"o:F\">\n"
              "    <psf:Option name=\"q:G\"/>\n  </psf:Feature>\n</psf:PrintTicket>\n"},
      {"a prefix bound again inside",
       Ticket(kStd + " xmlns:a=\"urn:outer\"",
              "<psf:Feature name=\"a:F\" xmlns:a=\"urn:inner\"><psf:Option name=\"a:O\"><psf:ScoredProperty "
              "name=\"psk:S\"><psf:Value xsi:type=\"xsd:QName\"> a:Q </psf:Value></psf:ScoredProperty></psf:Option>"
              "</psf:Feature>" +
                  Feature("a:F", "a:P")),
       root + " xmlns:a=\"urn:outer\" xmlns:ns0000=\"urn:inner\" version=\"1\">\n"
              "  <psf:Feature name=\"ns0000:F\">\n    <psf:Option name=\"ns0000:O\">\n"
              "      <psf:ScoredProperty name=\"psk:S\">\n"
              "        <psf:Value xsi:type=\"xsd:QName\">ns0000:Q</psf:Value>\n"
              "      </psf:ScoredProperty>\n    </psf:Option>\n  </psf:Feature>\n"
              "  <psf:Feature name=\"a:F\">\n    <psf:Option name=\"a:P\"/>\n  </psf:Feature>\n</psf:PrintTicket>\n"},
      {"deeper than thirty levels", Ticket(kStd, deep),
       root + " version=\"1\">\n" + deepLines + deepEnd + "</psf:PrintTicket>\n"},
      {"a name in the XML namespace", Ticket(kStd, "<psf:Property name=\"xml:lang\" xml:lang=\"de\"/>"),
       root + " version=\"1\">\n  <psf:Property name=\"xml:lang\" xml:lang=\"de\"/>\n</psf:PrintTicket>\n"},
  };
  // A valid ticket without settings. Merging it must give the same bytes as merging no delta at
  // all.
  const std::string empty = Ticket(kStd, "");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The scope limits what is taken from the delta, not what is kept of the base, so the result
    // has to be the same for all three.
    for (int scope : {kPTPageScope, kPTDocumentScope, kPTJobScope}) {
      std::string alone, merged, again, message;
      ASSERT_EQ(S_PT_NO_CONFLICT, Merge(row.ticket, nullptr, scope, &alone, &message)) << message;
      EXPECT_EQ(row.merged, alone);
      ASSERT_EQ(S_PT_NO_CONFLICT, Merge(row.ticket, &empty, scope, &merged, &message)) << message;
      EXPECT_EQ(row.merged, merged);
      // Feeds the laid-out ticket back in. The line breaks and indents added the first time must
      // be dropped on reading, or they would pile up with every merge.
      ASSERT_EQ(S_PT_NO_CONFLICT, Merge(alone, nullptr, scope, &again, &message)) << message;
      EXPECT_EQ(row.merged, again);
    }
  }
}

TEST_F(PrintTicketTest, MalformedTicketsGiveFormatErrors) {
  const std::string good = Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA4"));
  std::string deep;
  // 80 levels are too many, while the layout test has 34 accepted; a change to the depth limit has
  // to stay between the two.
  for (int i = 0; i < 80; ++i) deep += "<psf:Feature name=\"psk:F" + std::to_string(i) + "\">";
  for (int i = 0; i < 80; ++i) deep += "</psf:Feature>";
  struct Row {
    const char* name;
    // Whole documents, most of them built by Ticket. The row with the internal DTD cuts off the
    // XML declaration that Ticket writes, because a document may have only one and it must come
    // before the DOCTYPE.
    std::string ticket;
  } rows[] = {
      {"not XML", "this is not a ticket"},
      {"empty", ""},
      {"unclosed element", Ticket(kStd, "<psf:Feature name=\"psk:A\">")},
      {"another root", "<psf:PrintCapabilities " + kStd + " version=\"1\"/>"},
      {"root outside the framework", "<PrintTicket version=\"1\"/>"},
      {"version 2", "<psf:PrintTicket " + kStd + " version=\"2\"/>"},
      {"no version", "<psf:PrintTicket " + kStd + "/>"},
      {"feature without a name", Ticket(kStd, "<psf:Feature><psf:Option name=\"psk:A\"/></psf:Feature>")},
      {"scored property without a name",
       Ticket(kStd, "<psf:Feature name=\"psk:A\"><psf:Option><psf:ScoredProperty/></psf:Option></psf:Feature>")},
      {"undeclared prefix in a name", Ticket(kStd, Feature("zzz:PageThing", "psk:A"))},
      {"undeclared prefix in a QName value",
       Ticket(kStd,
              "<psf:ParameterInit name=\"psk:JobOwner\"><psf:Value xsi:type=\"xsd:QName\">q:Name</psf:Value>"
              "</psf:ParameterInit>")},
      {"undeclared prefix in xsi:type",
       Ticket(kStd,
              "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"t:integer\">1"
              "</psf:Value></psf:ParameterInit>")},
      {"undeclared prefix on an attribute",
       Ticket(kStd, "<psf:Feature name=\"psk:A\" zz:extra=\"1\"><psf:Option name=\"psk:B\"/></psf:Feature>")},
      {"undeclared prefix on an element",
       Ticket(kStd, "<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/><zz:Note/></psf:Feature>")},
      {"the same feature twice",
       Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA4") + Feature("psk:PageMediaSize", "psk:ISOA5"))},
      {"an option at the top", Ticket(kStd, "<psf:Option name=\"psk:A\"/>")},
      {"text at the top", Ticket(kStd, "loose text")},
      {"nested too deeply", Ticket(kStd, deep)},
      {"internal DTD with entities",
       "<?xml version=\"1.0\"?><!DOCTYPE psf:PrintTicket [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" +
           Ticket(kStd, Feature("psk:PageMediaSize", "&b;"))
               .substr(std::string("<?xml version=\"1.0\" "
                                   "encoding=\"UTF-8\"?>\n")
                           .size())},
      {"external DTD", "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"http://127.0.0.1:9/ticket.dtd\">" +
                           std::string("<psf:PrintTicket ") + kStd + " version=\"1\"/>"},
      {"undeclared entity", Ticket(kStd, Feature("psk:PageMediaSize", "&nope;"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string message;
    // Every ticket is tried on both sides, each time with a good one opposite. The side decides
    // the error code and the word in the message, so a caller can tell which of its two tickets
    // was refused.
    EXPECT_EQ(E_PRINTTICKET_FORMAT, Merge(row.ticket, &good, kPTJobScope, nullptr, &message));
    EXPECT_NE(std::string::npos, message.find("base")) << message;
    // Merge sets message anew, so the check for "delta" can't be met by text from the call before.
    EXPECT_EQ(E_DELTA_PRINTTICKET_FORMAT, Merge(good, &row.ticket, kPTJobScope, nullptr, &message));
    EXPECT_NE(std::string::npos, message.find("delta")) << message;
  }
}

// A flawed delta is explained by what is wrong and where, whichever reader
// first gave up on it.
TEST_F(PrintTicketTest, MalformedTicketsAreExplainedWithTheirLines) {
  const std::string good = Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA4"));
  struct Row {
    const char* name;
    std::string ticket;
    const char* message;
  } rows[] = {
      {"undeclared prefix in a QName value",
       Ticket(kStd,
              "\n<psf:ParameterInit name=\"psk:JobOwner\">\n<psf:Value xsi:type=\"xsd:QName\">q:Name</psf:Value>"
              "</psf:ParameterInit>"),
       "delta ticket: line 4: prefix 'q' is not declared"},
      {"undeclared prefix on an attribute",
       Ticket(kStd, "\n\n<psf:Feature name=\"psk:A\" zz:extra=\"1\"><psf:Option name=\"psk:B\"/></psf:Feature>"),
       "delta ticket: line 4: the prefix of attribute zz:extra is not declared"},
      {"undeclared prefix on an element",
       Ticket(kStd, "<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/>\n<zz:Note/></psf:Feature>"),
       "delta ticket: line 3: the prefix of element zz:Note is not declared"},
      {"elements in a QName value",
       Ticket(kStd,
              "<psf:ParameterInit name=\"psk:X\"><psf:Value xsi:type=\"xsd:QName\"><psf:Y/></psf:Value>"
              "</psf:ParameterInit>"),
       "delta ticket: line 2: a QName value holds elements"},
      {"the same feature twice",
       Ticket(kStd, Feature("psk:PageMediaSize", "psk:ISOA4") + Feature("psk:PageMediaSize", "psk:ISOA5")),
       "delta ticket: the Feature 'psk:PageMediaSize' appears twice"},
      {"unclosed element", Ticket(kStd, "<psf:Feature name=\"psk:A\">"),
       "delta ticket: line 2: Premature end of data in tag PrintTicket line 2"},
      {"undeclared entity", Ticket(kStd, Feature("psk:PageMediaSize", "&nope;")),
       "delta ticket: line 2: Entity 'nope' not defined"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string message;
    EXPECT_EQ(E_DELTA_PRINTTICKET_FORMAT, Merge(good, &row.ticket, kPTJobScope, nullptr, &message));
    EXPECT_EQ(row.message, message);
  }
}

TEST_F(PrintTicketTest, ADocumentTypeDeclarationIsRefusedAsSuch) {
  // The entity is declared but never used, and the ticket is otherwise complete, so the
  // declaration alone is what has to cause the refusal.
  const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE psf:PrintTicket [<!ENTITY x \"y\">]><psf:PrintTicket " +
                          kStd + " version=\"1\"/>";
  std::string message;
  EXPECT_EQ(E_PRINTTICKET_FORMAT, Merge(dtd, nullptr, kPTJobScope, nullptr, &message));
  EXPECT_NE(std::string::npos, message.find("document type")) << message;
}

TEST_F(PrintTicketTest, ArgumentsAndHandles) {
  const std::string good = Ticket(kStd, "");
  Stream b = MakeStream(good), r = MakeStream("");
  // The base and the result stream are both required. The delta and the error string are optional,
  // and null is passed for them throughout this test.
  EXPECT_EQ(E_POINTER, PTMergeAndValidatePrintTicket(provider_, nullptr, nullptr, kPTJobScope, r.get(), nullptr));
  EXPECT_EQ(E_POINTER, PTMergeAndValidatePrintTicket(provider_, b.get(), nullptr, kPTJobScope, nullptr, nullptr));
  // 3 is not one of the scopes, and the cast gets it past the compiler so that the call itself has
  // to reject it.
  EXPECT_EQ(E_INVALIDARG, PTMergeAndValidatePrintTicket(provider_, b.get(), nullptr, static_cast<EPrintTicketScope>(3),
                                                        r.get(), nullptr));
  HPTPROVIDER other = nullptr;
  // Opened beside provider_, which shows that a printer can have two providers at once, and lets
  // this one be closed without disturbing TearDown.
  ASSERT_EQ(S_OK, PTOpenProvider(spooler_test::kPrinter.c_str(), 1, &other));
  ASSERT_EQ(S_OK, PTCloseProvider(other));
  // The value was a valid handle a moment ago. Closing it twice or merging with it must give
  // E_HANDLE, so a handle has to be checked against those still open before it's used.
  EXPECT_EQ(E_HANDLE, PTCloseProvider(other));
  EXPECT_EQ(E_HANDLE, PTMergeAndValidatePrintTicket(other, b.get(), nullptr, kPTJobScope, r.get(), nullptr));
  EXPECT_EQ(E_HANDLE, PTCloseProvider(nullptr));

  // Each row has one wrong argument and the other one valid, so the expected code can be traced to
  // it. A null name and an empty one are told apart: E_POINTER for the first, E_INVALIDARG for the
  // second.
  struct Row {
    const char* name;
    const char16_t* printer;
    DWORD version;
    HRESULT expected;
  } rows[] = {
      {"version 2", spooler_test::kPrinter.c_str(), 2, E_INVALIDARG},
      {"empty name", u"", 1, E_INVALIDARG},
      {"null name", nullptr, 1, E_POINTER},
      {"unknown printer", u"No Such Printer", 1, HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts as a value that isn't null, so finding null afterwards proves that the failed call
    // cleared the handle. The value is never used as a handle.
    HPTPROVIDER h = reinterpret_cast<HPTPROVIDER>(1);
    EXPECT_EQ(row.expected, PTOpenProvider(row.printer, row.version, &h));
    EXPECT_EQ(nullptr, h);
  }
}

}  // namespace
