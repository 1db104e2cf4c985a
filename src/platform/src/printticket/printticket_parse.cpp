// Reading a PrintTicket: libxml2 builds the document, which is then checked
// and turned into the resolved tree. Tickets come from applications and
// documents, so the parser loads nothing from outside and refuses any
// document type declaration before its content is looked at.
#include "printticket/printticket_model.h"
#include "xml/xml_parse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace winplat::pt {
namespace {

// Turns the bytes of a PrintTicket into a Ticket tree whose names carry namespace URIs instead of
// prefixes. ParseTicket tries the quick reader first and falls back to libxml2, where Converter
// walks the document recursively and collects namespace declarations on the way. CheckStructure
// then applies the ticket's own rules to the finished tree, whichever reader built it. Strings are
// copied out of the document, so the tree outlives it. Failures return nothing and leave a reason
// in the error string.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// Reached from the callback through the parser context's _private pointer, so it has to live as
// long as the parse.
struct ParseState {
  bool sawDtd = false;
};

// Stopping the parser looks like any other failed parse, so the flag is what lets the reader name
// the real reason.
void RefuseDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  static_cast<ParseState*>(ctxt->_private)->sawDtd = true;
  xmlStopParser(ctxt);
}

std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

// Holds references to the document and the caller's error string, so both must outlive it. A
// method that returns false has already set the error, and the partly filled output should be
// dropped.
class Converter {
 public:
  Converter(xmlDoc* doc, std::string& error) : doc_(doc), error_(error) {}

  bool Convert(xmlNode* element, Node& out, int depth);
  std::vector<Declaration> declarations;

 private:
  bool ResolveQName(xmlNode* scope, std::string_view text, QName& out);
  std::string AttributeValue(xmlAttr* attr);
  bool ConvertAttributes(xmlNode* element, Node& out);
  bool ConvertChildren(xmlNode* element, Node& out, int depth);
  // Returns false so that a caller can report and leave in one statement.
  bool Fail(xmlNode* at, const std::string& what) {
    error_ = "line " + std::to_string(at ? xmlGetLineNo(at) : 0) + ": " + what;
    return false;
  }

  xmlDoc* doc_;
  std::string& error_;
};

// "psk:ISOA4" splits into the prefix psk and the local name ISOA4. "psk:", ":ISOA4" and "a:b:c"
// are refused, as is empty text.
bool Converter::ResolveQName(xmlNode* scope, std::string_view text, QName& out) {
  size_t colon = text.find(':');
  std::string prefix = colon == std::string_view::npos ? std::string() : std::string(text.substr(0, colon));
  out.local = std::string(colon == std::string_view::npos ? text : text.substr(colon + 1));
  if (out.local.empty() || out.local.find(':') != std::string::npos ||
      (colon != std::string_view::npos && prefix.empty()))
    return Fail(scope, "'" + std::string(text) + "' is not a qualified name");
  // Looks from the element outwards through its ancestors; a null prefix asks for the default
  // namespace. Having no default is no error and leaves the URI empty.
  xmlNs* ns = xmlSearchNs(doc_, scope, prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
  if (!ns && !prefix.empty()) return Fail(scope, "prefix '" + prefix + "' is not declared");
  out.uri = ns ? Str(ns->href) : std::string();
  return true;
}

// Nearly every value is one text node, read where it lies rather than
// through a joined copy.
std::string Converter::AttributeValue(xmlAttr* attr) {
  xmlNode* only = attr->children;
  if (!only) return std::string();
  if (!only->next && only->type == XML_TEXT_NODE) return Str(only->content);
  // Several pieces are joined into a new string that libxml2 allocates, so it is copied and then
  // released with xmlFree.
  xmlChar* value = xmlNodeListGetString(doc_, only, 1);
  std::string out = Str(value);
  xmlFree(value);
  return out;
}

// The type attribute of XML Schema instances counts on any element, but name and constrained count
// only without a prefix and on elements of the framework's namespace.
bool IsQNameAttribute(const Node& element, const QName& attr) {
  if (attr.uri == kXsiUri) return attr.local == "type";
  return attr.uri.empty() && element.name.uri == kPsfUri && (attr.local == "name" || attr.local == "constrained");
}

bool Converter::ConvertAttributes(xmlNode* element, Node& out) {
  size_t count = 0;
  for (xmlAttr* a = element->properties; a; a = a->next) ++count;
  out.attributes.reserve(count);
  for (xmlAttr* a = element->properties; a; a = a->next) {
    Attribute attr;
    attr.name = {a->ns ? Str(a->ns->href) : std::string(), Str(a->name)};
    // libxml2 leaves an undeclared prefix inside the name, so a colon in a name without a
    // namespace gives it away.
    if (!a->ns && attr.name.local.find(':') != std::string::npos)
      return Fail(element, "the prefix of attribute " + attr.name.local + " is not declared");
    attr.value = AttributeValue(a);
    // Reads the element's name from out, which Convert must therefore set before it converts the
    // attributes.
    if (IsQNameAttribute(out, attr.name)) {
      QName q;
      if (!ResolveQName(element, attr.value, q)) return false;
      attr.qnameValue = std::move(q);
    }
    out.attributes.push_back(std::move(attr));
  }
  return true;
}

bool Converter::ConvertChildren(xmlNode* element, Node& out, int depth) {
  // Found in a pass of its own, because blanks before the first element must be dropped too.
  // Indentation around elements goes, while a leaf holding only blanks keeps them.
  bool hasElements = false;
  size_t count = 0;
  for (xmlNode* c = element->children; c; c = c->next) {
    hasElements |= c->type == XML_ELEMENT_NODE;
    ++count;
  }
  // Adjacent text becomes one Node, so a leaf holds at most one; reserving
  // spares the moves of a vector grown one Node at a time.
  out.children.reserve(hasElements ? count : std::min<size_t>(count, 1));
  for (xmlNode* c = element->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      Node child;
      if (!Convert(c, child, depth + 1)) return false;
      out.children.push_back(std::move(child));
    } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      std::string text = Str(c->content);
      if (hasElements && IsXmlBlank(text)) continue;
      // Comments are passed over and CDATA counts as text, so "ab", a comment and "cd" become one
      // node "abcd".
      if (!out.children.empty() && out.children.back().isText) {
        out.children.back().text += text;
        continue;
      }
      Node t;
      t.isText = true;
      t.text = std::move(text);
      out.children.push_back(std::move(t));
    }
  }
  return true;
}

bool Converter::Convert(xmlNode* element, Node& out, int depth) {
  // The root is at depth 1, so 64 levels pass and the 65th is refused. Testing on entry also
  // bounds the recursion.
  if (depth > kMaxDepth) return Fail(element, "elements are nested too deeply");
  // Declarations are added before the children are visited, which gives document order with the
  // root first. MergeTickets later clears keep on those of a delta.
  for (xmlNs* ns = element->nsDef; ns; ns = ns->next) declarations.push_back({Str(ns->prefix), Str(ns->href), true});
  out.name = {element->ns ? Str(element->ns->href) : std::string(), Str(element->name)};
  // libxml2 only warns of an undeclared prefix and keeps it in the name; such
  // a name could not be written back as the name it was.
  if (!element->ns && out.name.local.find(':') != std::string::npos)
    return Fail(element, "the prefix of element " + out.name.local + " is not declared");
  if (!ConvertAttributes(element, out) || !ConvertChildren(element, out, depth)) return false;
  const Attribute* type = out.FindAttribute(kXsiUri, "type");
  // Needs the attributes and children converted first. The text is resolved here, while the
  // prefixes in scope are still known, and is then held as URI and local name.
  if (type && type->qnameValue == QName{std::string(kXsdUri), "QName"}) {
    std::optional<std::string> text = QNameValueText(out);
    if (!text) return Fail(element, "a QName value holds elements");
    QName q;
    if (!ResolveQName(element, *text, q)) return false;
    SetQNameValue(out, std::move(q));
  }
  return true;
}

bool NeedsName(const QName& element) {
  static const std::set<std::string, std::less<>> kNamed = {"Feature", "ParameterInit", "Property", "ScoredProperty",
                                                            "ParameterRef"};
  return element.uri == kPsfUri && kNamed.count(element.local);
}

// Stops at the first framework element that lacks a required name, going down through the children
// in document order.
bool CheckNames(const Node& node, std::string& error) {
  if (node.isText) return true;
  if (NeedsName(node.name) && !node.FindAttribute("", "name")) {
    error = "a " + node.name.local + " element has no name";
    return false;
  }
  for (const Node& c : node.children)
    if (!CheckNames(c, error)) return false;
  return true;
}

bool CheckStructure(const Node& root, std::string& error) {
  if (root.name != QName{std::string(kPsfUri), "PrintTicket"}) {
    error = "the root element is not a PrintTicket of the PrintSchema framework";
    return false;
  }
  const Attribute* version = root.FindAttribute("", "version");
  // Compared as text, so "1.0" or " 1" is refused.
  if (!version || version->value != "1") {
    error = "the PrintTicket's version is not 1";
    return false;
  }
  // The key is element kind, namespace URI and local name. A Feature and a Property may share a
  // name, while two prefixes for one URI still count as the same. MergeTickets replaces only the
  // first match, so it relies on names being unique.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (const Node& c : root.children) {
    if (c.isText) {
      if (!IsXmlBlank(c.text)) {
        error = "text directly inside the PrintTicket";
        return false;
      }
      continue;
    }
    if (c.name.uri != kPsfUri ||
        (c.name.local != "Feature" && c.name.local != "ParameterInit" && c.name.local != "Property")) {
      error = "'" + c.name.local + "' is not a Feature, ParameterInit or Property";
      return false;
    }
    const Attribute* name = c.FindAttribute("", "name");
    // qnameValue can be followed because the element was just shown to be in the framework's
    // namespace, where Converter resolves every name attribute. An element without a name passes
    // here and is caught by CheckNames.
    if (name && !seen.insert({c.name.local, name->qnameValue->uri, name->qnameValue->local}).second) {
      error = "the " + c.name.local + " '" + name->value + "' appears twice";
      return false;
    }
  }
  return CheckNames(root, error);
}

}  // namespace

// The pointer goes into the node's own attributes and is good only until that vector changes or
// the node goes away.
const Attribute* Node::FindAttribute(std::string_view uri, std::string_view local) const {
  for (const Attribute& a : attributes)
    if (a.name.uri == uri && a.name.local == local) return &a;
  return nullptr;
}

namespace {

// The document reader: slower than the event reader, and the one that says
// what is wrong with a ticket that reader gives up on.
std::optional<Ticket> ParseTicketThroughDocument(std::string_view bytes, std::string& error) {
  // Comes before the parse, where the size is cast to int; at most 16 MiB fits easily.
  if (bytes.size() > kMaxTicketBytes) {
    error = "the ticket is too large";
    return std::nullopt;
  }
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) {
    error = "out of memory";
    return std::nullopt;
  }
  ParseState state;
  ctxt->_private = &state;
  // These handlers must be in place before the parse starts. They replace the ones that would
  // record a document type declaration.
  ctxt->sax->internalSubset = RefuseDtd;
  ctxt->sax->externalSubset = RefuseDtd;
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                                         nullptr, nullptr,
                                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // Must come before the well-formedness test, which a stopped parse would also fail and report
  // with a less exact message.
  if (state.sawDtd) {
    error = "a document type declaration is not allowed in a PrintTicket";
    return std::nullopt;
  }
  if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    error = e && e->message ? "line " + std::to_string(e->line) + ": " + e->message : "not well-formed XML";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return std::nullopt;
  }
  // Has to come before the conversion, which copies the namespace URIs out of the document.
  winplat::xml::DecodeNamespaceAmpersands(doc.get());
  xmlNode* rootElement = xmlDocGetRootElement(doc.get());
  if (!rootElement) {
    error = "no root element";
    return std::nullopt;
  }
  Ticket ticket;
  Converter converter(doc.get(), error);
  if (!converter.Convert(rootElement, ticket.root, 1)) return std::nullopt;
  ticket.declarations = std::move(converter.declarations);
  if (!CheckStructure(ticket.root, error)) return std::nullopt;
  return ticket;
}

}  // namespace

std::optional<Ticket> ParseTicket(std::string_view bytes, std::string& error) {
  std::optional<Ticket> ticket = ReadWellFormedTicket(bytes);
  // A ticket that fails the structure check is read again through the document, so the final error
  // comes from that reader.
  if (ticket && CheckStructure(ticket->root, error)) return ticket;
  return ParseTicketThroughDocument(bytes, error);
}

}  // namespace winplat::pt
