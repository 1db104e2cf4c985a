// Reading a well-formed PrintTicket straight from libxml2's parse events
// into the resolved tree, without the libxml2 document in between: building
// that document, walking it and freeing it cost more than the parse itself.
// The tree comes out as the document's would: text split where the
// document's text nodes would be split, blank text left out beside
// elements, namespace names decoded as the document reader decodes them.
// Whatever the ticket's flaw, this reader gives up and the document reader
// says what is wrong, so that every error reads as it always has.
#include "printticket/printticket_model.h"
#include "xml/xml_parse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <utility>
#include <vector>

namespace winplat::pt {
namespace {

struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

std::string_view View(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string_view(); }

std::string_view View(const xmlChar* begin, const xmlChar* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)};
}

// Which kind of text the element's last child is, while it may still grow:
// the document joins characters to characters and a CDATA section to a
// CDATA section, and anything else starts a new text node.
enum class Run { None, Text, Cdata };

struct Frame {
  Node node;
  Run run = Run::None;
  size_t scopeSize = 0;  // namespaces in scope outside this element
};

class TreeBuilder {
 public:
  bool failed = false;
  bool sawDtd = false;
  std::optional<Node> root;
  std::vector<Declaration> declarations;

  void StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nsCount,
                    const xmlChar** namespaces, int attributeCount, const xmlChar** attributes);
  void EndElement();
  void Text(const xmlChar* text, int length, Run kind);
  void Interrupt() {
    if (!frames_.empty()) frames_.back().run = Run::None;
  }

 private:
  bool Fail() {
    failed = true;
    return false;
  }
  std::string Uri(const xmlChar* raw) {
    std::string scratch;
    return std::string(winplat::xml::DecodeAmpersands(View(raw), &scratch));
  }
  bool Resolve(std::string_view text, QName& out) const;
  bool AddAttributes(Node& node, int count, const xmlChar** attributes);
  void CloseChildren(Node& node) const;
  bool ResolveQNameValue(Node& node) const;

  std::vector<Frame> frames_;
  std::vector<std::pair<std::string, std::string>> scope_;  // prefix, decoded uri; innermost last
};

// As the document's namespace search does: "xml" is bound by definition,
// the innermost declaration wins, and an unprefixed name without a default
// namespace has none.
bool TreeBuilder::Resolve(std::string_view text, QName& out) const {
  size_t colon = text.find(':');
  std::string_view prefix = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
  std::string_view local = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (local.empty() || local.find(':') != std::string_view::npos || (colon != std::string_view::npos && prefix.empty()))
    return false;
  out.local = std::string(local);
  if (prefix == "xml") {
    out.uri = std::string(kXmlUri);
    return true;
  }
  for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
    if (it->first != prefix) continue;
    out.uri = it->second;
    return true;
  }
  out.uri.clear();
  return prefix.empty();
}

bool IsQNameAttribute(const Node& element, const QName& attr) {
  if (attr.uri == kXsiUri) return attr.local == "type";
  return attr.uri.empty() && element.name.uri == kPsfUri && (attr.local == "name" || attr.local == "constrained");
}

bool TreeBuilder::AddAttributes(Node& node, int count, const xmlChar** attributes) {
  node.attributes.reserve(static_cast<size_t>(count));
  std::string scratch;
  for (int i = 0; i < count; ++i, attributes += 5) {
    // An undeclared prefix: the document reader refuses the name.
    if (attributes[1] && !attributes[2]) return Fail();
    Attribute attr;
    attr.name = {attributes[2] ? Uri(attributes[2]) : std::string(), std::string(View(attributes[0]))};
    attr.value = std::string(winplat::xml::DecodeAmpersands(View(attributes[3], attributes[4]), &scratch));
    if (IsQNameAttribute(node, attr.name)) {
      QName q;
      if (!Resolve(attr.value, q)) return Fail();
      attr.qnameValue = std::move(q);
    }
    node.attributes.push_back(std::move(attr));
  }
  return true;
}

void TreeBuilder::StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nsCount,
                               const xmlChar** namespaces, int attributeCount, const xmlChar** attributes) {
  if (failed) return;
  if (static_cast<int>(frames_.size()) + 1 > kMaxDepth || (prefix && !uri)) {
    Fail();
    return;
  }
  Interrupt();
  Frame frame;
  frame.scopeSize = scope_.size();
  for (int i = 0; i < nsCount; ++i) {
    std::string declaredPrefix(View(namespaces[2 * i]));
    std::string declaredUri = Uri(namespaces[2 * i + 1]);
    declarations.push_back({declaredPrefix, declaredUri, true});
    scope_.emplace_back(std::move(declaredPrefix), std::move(declaredUri));
  }
  frame.node.name = {uri ? Uri(uri) : std::string(), std::string(View(local))};
  if (!AddAttributes(frame.node, attributeCount, attributes)) return;
  frames_.push_back(std::move(frame));
}

// Blank text beside elements goes, and the text that is left joins up, as
// the document reader treats the element's text nodes.
void TreeBuilder::CloseChildren(Node& node) const {
  bool hasElements = false;
  for (const Node& c : node.children) hasElements |= !c.isText;
  std::vector<Node> kept;
  kept.reserve(node.children.size());
  for (Node& c : node.children) {
    if (c.isText && hasElements && IsXmlBlank(c.text)) continue;
    if (c.isText && !kept.empty() && kept.back().isText) {
      kept.back().text += c.text;
      continue;
    }
    kept.push_back(std::move(c));
  }
  node.children = std::move(kept);
}

bool TreeBuilder::ResolveQNameValue(Node& node) const {
  const Attribute* type = node.FindAttribute(kXsiUri, "type");
  if (!type || type->qnameValue != QName{std::string(kXsdUri), "QName"}) return true;
  std::optional<std::string> text = QNameValueText(node);
  QName q;
  if (!text || !Resolve(*text, q)) return false;
  SetQNameValue(node, std::move(q));
  return true;
}

void TreeBuilder::EndElement() {
  if (failed || frames_.empty()) return;
  Frame& frame = frames_.back();
  CloseChildren(frame.node);
  if (!ResolveQNameValue(frame.node)) {
    Fail();
    return;
  }
  scope_.resize(frame.scopeSize);
  Node done = std::move(frame.node);
  frames_.pop_back();
  if (frames_.empty()) {
    root = std::move(done);
    return;
  }
  frames_.back().node.children.push_back(std::move(done));
  frames_.back().run = Run::None;
}

void TreeBuilder::Text(const xmlChar* text, int length, Run kind) {
  if (failed || frames_.empty()) return;
  Frame& frame = frames_.back();
  std::string_view piece = View(text, text + length);
  if (frame.run == kind) {
    frame.node.children.back().text += piece;
    return;
  }
  Node t;
  t.isText = true;
  t.text = std::string(piece);
  frame.node.children.push_back(std::move(t));
  frame.run = kind;
}

TreeBuilder& BuilderOf(void* ctx) { return *static_cast<TreeBuilder*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

void OnStart(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nsCount,
             const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes) {
  BuilderOf(ctx).StartElement(local, prefix, uri, nsCount, namespaces, attributeCount, attributes);
}
void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { BuilderOf(ctx).EndElement(); }
void OnCharacters(void* ctx, const xmlChar* text, int length) { BuilderOf(ctx).Text(text, length, Run::Text); }
void OnCdata(void* ctx, const xmlChar* text, int length) { BuilderOf(ctx).Text(text, length, Run::Cdata); }
void OnComment(void* ctx, const xmlChar*) { BuilderOf(ctx).Interrupt(); }
void OnInstruction(void* ctx, const xmlChar*, const xmlChar*) { BuilderOf(ctx).Interrupt(); }
void OnDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  BuilderOf(ctx).sawDtd = true;
  xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

}  // namespace

std::optional<Ticket> ReadWellFormedTicket(std::string_view bytes) {
  if (bytes.size() > kMaxTicketBytes) return std::nullopt;
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return std::nullopt;
  TreeBuilder builder;
  ctxt->_private = &builder;
  xmlSAXHandler* sax = ctxt->sax;
  sax->internalSubset = OnDtd;
  sax->externalSubset = OnDtd;
  sax->startElementNs = OnStart;
  sax->endElementNs = OnEnd;
  sax->characters = OnCharacters;
  sax->ignorableWhitespace = OnCharacters;
  sax->cdataBlock = OnCdata;
  sax->comment = OnComment;
  sax->processingInstruction = OnInstruction;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc) xmlFreeDoc(doc);
  if (builder.sawDtd || builder.failed || !ctxt->wellFormed || !builder.root) return std::nullopt;
  Ticket ticket;
  ticket.root = std::move(*builder.root);
  ticket.declarations = std::move(builder.declarations);
  return ticket;
}

}  // namespace winplat::pt
