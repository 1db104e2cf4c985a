/*
 * Reads and edits libxml2 nodes as a DOM would see them, with namespace declarations passed around
 * as attributes through NodeRef's `decl`. Edits relink nodes by hand: what RemoveChild or
 * DetachAttribute takes out goes onto XmlTree's detached or spare list, and InsertChild and
 * AttachAttribute take a node off the detached list before linking it. The destructor frees both
 * lists, so a node must be either linked under a parent or listed, never both. The readers share
 * one naming scheme, which the attribute lookups, and through them SetAttribute and
 * AttachAttribute, compare against.
 */
#include "xml/xml_tree.h"

#include <algorithm>
#include <cstring>

namespace winplat::xml {

XmlTree::XmlTree(xmlDocPtr adopted) : doc_(adopted) {}

// The document goes last: freeing a node consults its document's string dictionary to tell shared
// strings from owned ones. A root still listed here while linked in the document would be freed
// twice.
XmlTree::~XmlTree() {
  for (xmlNodePtr root : detached_) {
    if (root->type == XML_ATTRIBUTE_NODE) {
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(root));
    } else {
      xmlFreeNode(root);
    }
  }
  for (xmlNsPtr ns : spare_) xmlFreeNs(ns);
  xmlFreeDoc(doc_);
}

void XmlTree::Adopt(xmlNodePtr root) { detached_.push_back(root); }

// Does nothing when `root` is not listed. The search is linear in the number of detached roots.
void XmlTree::Reclaim(xmlNodePtr root) {
  auto it = std::find(detached_.begin(), detached_.end(), root);
  if (it != detached_.end()) detached_.erase(it);
}

// Reuses a spare with the same prefix and URI, which may also be a declaration that Retire put
// there. A null prefix stands for the default namespace and matches only a null prefix. The tree
// owns the result, so callers must not free it.
xmlNsPtr XmlTree::SpareNamespace(const char* prefix, const char* href) {
  for (xmlNsPtr ns : spare_) {
    bool samePrefix = prefix ? (ns->prefix && std::strcmp(C(ns->prefix), prefix) == 0) : ns->prefix == nullptr;
    if (samePrefix && ns->href && std::strcmp(C(ns->href), href) == 0) return ns;
  }
  xmlNsPtr ns = static_cast<xmlNsPtr>(xmlMalloc(sizeof(xmlNs)));
  if (!ns) return nullptr;
  std::memset(ns, 0, sizeof(xmlNs));
  ns->type = XML_NAMESPACE_DECL;
  ns->href = xmlStrdup(X(href));
  ns->prefix = prefix ? xmlStrdup(X(prefix)) : nullptr;
  spare_.push_back(ns);
  return ns;
}

// Clearing `next` cuts the link into the element's remaining declarations, so the caller must read
// `next` first.
void XmlTree::Retire(xmlNsPtr ns) {
  ns->next = nullptr;
  spare_.push_back(ns);
}

bool IsElement(xmlNodePtr node) { return node && node->type == XML_ELEMENT_NODE; }

DOMNodeType TypeOf(NodeRef ref) {
  if (ref.decl) return NODE_ATTRIBUTE;
  switch (ref.node->type) {
    case XML_ELEMENT_NODE:
      return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
      return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
      return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
      return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
      return NODE_ENTITY_REFERENCE;
    case XML_PI_NODE:
      return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
      return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
      return NODE_DOCUMENT;
    case XML_DOCUMENT_FRAG_NODE:
      return NODE_DOCUMENT_FRAGMENT;
    default:
      return NODE_INVALID;
  }
}

// A declaration's local name is the prefix it declares: xmlns:p gives "p", and a plain xmlns gives
// "xmlns". PrefixOf is the other half, giving "xmlns" and "" for the same two.
std::string LocalName(NodeRef ref) {
  if (ref.decl) return ref.decl->prefix ? C(ref.decl->prefix) : "xmlns";
  switch (ref.node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return Str(ref.node->name);
    default:
      return "";
  }
}

std::string PrefixOf(NodeRef ref) {
  if (ref.decl) return ref.decl->prefix ? "xmlns" : "";
  if (ref.node->type != XML_ELEMENT_NODE && ref.node->type != XML_ATTRIBUTE_NODE) return "";
  return ref.node->ns ? Str(ref.node->ns->prefix) : "";
}

std::string NamespaceOf(NodeRef ref) {
  if (ref.decl) return kXmlnsUri;
  if (ref.node->type != XML_ELEMENT_NODE && ref.node->type != XML_ATTRIBUTE_NODE) return "";
  return ref.node->ns ? Str(ref.node->ns->href) : "";
}

std::string NodeName(NodeRef ref) {
  if (ref.decl) return ref.decl->prefix ? "xmlns:" + Str(ref.decl->prefix) : "xmlns";
  switch (ref.node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
      std::string prefix = PrefixOf(ref);
      return prefix.empty() ? Str(ref.node->name) : prefix + ":" + Str(ref.node->name);
    }
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    case XML_DOCUMENT_FRAG_NODE:
      return "#document-fragment";
    // Instructions and entity references land here and give their target or entity name.
    default:
      return Str(ref.node->name);
  }
}

namespace {

// Comments, instructions and entity references add nothing, while elements are entered
// recursively: <a>x<b>y</b><!--z--></a> gives "xy".
void AppendText(xmlNodePtr node, std::string* out) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      *out += Str(child->content);
    } else if (child->type == XML_ELEMENT_NODE) {
      AppendText(child, out);
    }
  }
}

}  // namespace

std::string ValueOf(NodeRef ref) {
  if (ref.decl) return Str(ref.decl->href);
  // libxml2 keeps an attribute's value in child nodes, not in `content`, so it has to be gathered
  // from them.
  if (ref.node->type == XML_ATTRIBUTE_NODE) {
    std::string out;
    AppendText(ref.node, &out);
    return out;
  }
  return Str(ref.node->content);
}

std::string TextOf(NodeRef ref) {
  if (ref.decl || ref.node->type == XML_ATTRIBUTE_NODE) return ValueOf(ref);
  switch (ref.node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      std::string out;
      AppendText(ref.node, &out);
      return out;
    }
    default:
      return Str(ref.node->content);
  }
}

// Text is stored literally: "a&lt;b" stays those six characters and is not read as mark-up. A
// declaration's value cannot be changed this way and gives E_FAIL.
HRESULT SetText(XmlTree& tree, NodeRef ref, const std::string& text) {
  if (ref.decl) return E_FAIL;
  switch (ref.node->type) {
    case XML_ELEMENT_NODE: {
      // The old children are detached, not freed, since wrappers may still refer to them. Empty
      // text then leaves the element with no child at all.
      RemoveChildren(tree, ref.node);
      if (text.empty()) return S_OK;
      xmlNodePtr node = xmlNewDocTextLen(tree.doc(), X(text.c_str()), static_cast<int>(text.size()));
      if (!node) return E_OUTOFMEMORY;
      // InsertChild expects a parentless node to be on the detached list, and while it is there
      // the tree still frees it should the insertion fail.
      tree.Adopt(node);
      return InsertChild(tree, ref.node, node, nullptr);
    }
    case XML_ATTRIBUTE_NODE:
      // Attribute children are never handed out, so freeing them is safe.
      xmlNodeSetContent(ref.node, nullptr);
      // The value is linked as a finished text node because xmlNodeSetContent would parse it,
      // taking & as the start of a reference. An empty value leaves no child, which ValueOf reads
      // back as "".
      if (!text.empty()) {
        xmlNodePtr value = xmlNewDocTextLen(tree.doc(), X(text.c_str()), static_cast<int>(text.size()));
        if (!value) return E_OUTOFMEMORY;
        value->parent = ref.node;
        ref.node->children = ref.node->last = value;
      }
      return S_OK;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContentLen(ref.node, X(text.c_str()), static_cast<int>(text.size()));
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Splits at the first colon only: "a:b:c" gives "a" and "b:c", and IsNcName then refuses the
// second part.
std::pair<std::string, std::string> SplitQName(const std::string& qname) {
  size_t colon = qname.find(':');
  if (colon == std::string::npos) return {"", qname};
  return {qname.substr(0, colon), qname.substr(colon + 1)};
}

bool IsNcName(const std::string& name) {
  if (name.empty() || name.find(':') != std::string::npos) return false;
  return xmlValidateNCName(X(name.c_str()), 0) == 0;
}

bool CanHoldChildren(xmlNodePtr node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE;
}

namespace {

// Climbs from `node` to the top, so the cost is the depth of the tree.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (xmlNodePtr n = node; n; n = n->parent) {
    if (n == candidate) return true;
  }
  return false;
}

bool HasElementChild(xmlNodePtr parent) {
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// Plain unlinking; libxml2's own keeps attribute and ID tables in step.
void Unlink(xmlNodePtr node) { xmlUnlinkNode(node); }

}  // namespace

// Links `child` in front of `before`, or at the end when `before` is null, moving it if it already
// has a parent. All the checks come before the first change, so a refused call leaves both places
// as they were. The links are set by hand because xmlAddChild may merge a text node into its
// neighbour and free it.
HRESULT InsertChild(XmlTree& tree, xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before) {
  if (!CanHoldChildren(parent)) return E_FAIL;
  if (before && before->parent != parent) return E_INVALIDARG;
  // Already in place. Going on would unlink the very node whose neighbours are used below.
  if (before == child) return S_OK;
  switch (child->type) {
    case XML_ELEMENT_NODE:
      // A document holds one element at most; moving its present root among its own children is
      // still allowed.
      if (parent->type == XML_DOCUMENT_NODE && child->parent != parent && HasElementChild(parent)) return E_FAIL;
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      if (parent->type == XML_DOCUMENT_NODE) return E_FAIL;
      break;
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      break;
    default:
      return E_FAIL;
  }
  // Putting a node under itself or its own descendant would make a cycle.
  if (IsAncestorOrSelf(child, parent)) return E_FAIL;
  // Unlinking has to come before `before->prev` is read. With children A, B, C and B moved before
  // C, C's `prev` is B itself until the unlinking makes it A.
  if (child->parent) {
    Unlink(child);
  } else {
    tree.Reclaim(child);
  }
  child->parent = parent;
  if (before) {
    child->next = before;
    child->prev = before->prev;
    if (before->prev) {
      before->prev->next = child;
    } else {
      parent->children = child;
    }
    before->prev = child;
  } else {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last) {
      parent->last->next = child;
    } else {
      parent->children = child;
    }
    parent->last = child;
  }
  return S_OK;
}

void RemoveChild(XmlTree& tree, xmlNodePtr child) {
  Unlink(child);
  tree.Adopt(child);
}

void RemoveChildren(XmlTree& tree, xmlNodePtr parent) {
  while (parent->children) RemoveChild(tree, parent->children);
}

// A declaration's ref carries its element in `node`, which DetachAttribute needs to find the list
// the declaration is on.
std::vector<NodeRef> AttributesOf(xmlNodePtr element) {
  std::vector<NodeRef> out;
  if (!IsElement(element)) return out;
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) out.push_back({element, ns});
  for (xmlAttrPtr a = element->properties; a; a = a->next) out.push_back({reinterpret_cast<xmlNodePtr>(a), nullptr});
  return out;
}

// Compares the name as spelled, prefix included; FindAttributeNs goes by URI and ignores the
// prefix. Both return a ref with a null `node` when nothing matches.
NodeRef FindAttribute(xmlNodePtr element, const std::string& qname) {
  for (NodeRef ref : AttributesOf(element)) {
    if (NodeName(ref) == qname) return ref;
  }
  return {};
}

NodeRef FindAttributeNs(xmlNodePtr element, const std::string& local, const std::string& uri) {
  for (NodeRef ref : AttributesOf(element)) {
    if (LocalName(ref) == local && NamespaceOf(ref) == uri) return ref;
  }
  return {};
}

namespace {

HRESULT Declare(XmlTree& tree, xmlNodePtr element, const std::string& prefix, const std::string& uri) {
  const char* p = prefix.empty() ? nullptr : prefix.c_str();
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
    bool same = p ? (ns->prefix && prefix == C(ns->prefix)) : ns->prefix == nullptr;
    if (!same) continue;
    // Rebinding a prefix would silently move every name that uses it.
    return uri == Str(ns->href) ? S_OK : E_FAIL;
  }
  // Only the default namespace may be undeclared with an empty URI: xmlns="" passes, xmlns:p=""
  // does not.
  if (p && uri.empty()) return E_FAIL;
  if (prefix == "xml" || prefix == "xmlns") return E_FAIL;
  (void)tree;
  return xmlNewNs(element, X(uri.c_str()), p ? X(p) : nullptr) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Declarations are sorted out first, so the lookup below can only find real attributes, which
// SetText accepts.
HRESULT SetAttribute(XmlTree& tree, xmlNodePtr element, const std::string& qname, const std::string& value) {
  auto [prefix, local] = SplitQName(qname);
  if (qname == "xmlns") return Declare(tree, element, "", value);
  if (prefix == "xmlns") {
    if (!IsNcName(local)) return E_INVALIDARG;
    return Declare(tree, element, local, value);
  }
  if (!IsNcName(local) || (!prefix.empty() && !IsNcName(prefix))) return E_INVALIDARG;
  // xmlNewNsProp appends without looking for a duplicate, so an existing attribute must be updated
  // here.
  NodeRef existing = FindAttribute(element, qname);
  if (existing.node) return SetText(tree, existing, value);
  xmlNsPtr ns = nullptr;
  if (!prefix.empty()) {
    // Searches the element and its ancestors; a prefix nobody declares is an error, not a new
    // declaration.
    ns = xmlSearchNs(element->doc, element, X(prefix.c_str()));
    if (!ns) return E_FAIL;
  }
  xmlAttrPtr attr = xmlNewNsProp(element, ns, X(local.c_str()), X(value.c_str()));
  return attr ? S_OK : E_OUTOFMEMORY;
}

HRESULT AttachAttribute(XmlTree& tree, xmlNodePtr element, xmlAttrPtr attr, NodeRef* replaced) {
  *replaced = {};
  auto node = reinterpret_cast<xmlNodePtr>(attr);
  if (attr->parent == element) return S_OK;
  if (attr->parent) return E_FAIL;  // in use on another element
  // Sameness is local name plus URI: attaching q:id replaces p:id when both prefixes mean the same
  // URI.
  NodeRef same = FindAttributeNs(element, Str(attr->name), attr->ns ? Str(attr->ns->href) : "");
  if (same.node && !same.decl) {
    DetachAttribute(tree, same);
    *replaced = same;
  }
  tree.Reclaim(node);
  attr->parent = element;
  attr->next = nullptr;
  attr->prev = nullptr;
  if (!element->properties) {
    element->properties = attr;
  } else {
    xmlAttrPtr last = element->properties;
    while (last->next) last = last->next;
    last->next = attr;
    attr->prev = last;
  }
  return S_OK;
}

void DetachAttribute(XmlTree& tree, NodeRef attr) {
  if (attr.decl) {
    xmlNodePtr element = attr.node;
    // `link` points at the pointer that leads to the current declaration, so the first one needs
    // no special case. If the declaration is not on this element, nothing changes.
    xmlNsPtr* link = &element->nsDef;
    while (*link && *link != attr.decl) link = &(*link)->next;
    if (*link) {
      *link = attr.decl->next;
      tree.Retire(attr.decl);
    }
    return;
  }
  Unlink(attr.node);
  tree.Adopt(attr.node);
}

// Redeclared prefixes are not filtered out: from <b xmlns:p="v"> inside <a xmlns:p="u"> the result
// is (p, v), (p, u), so a caller must take the first match.
std::vector<std::pair<std::string, std::string>> DeclarationsInScope(xmlNodePtr node, bool deep) {
  std::vector<std::pair<std::string, std::string>> out;
  for (xmlNodePtr n = node; n; n = deep ? n->parent : nullptr) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) out.emplace_back(Str(ns->prefix), Str(ns->href));
  }
  return out;
}

namespace {

bool IsBlank(const xmlChar* text) {
  if (!text) return true;
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  }
  return true;
}

}  // namespace

// Stripped nodes are freed at once, not detached, so this must run before anything else holds a
// pointer to them. CDATA sections stay even when blank.
void StripWhitespaceText(xmlNodePtr node) {
  xmlNodePtr child = node->children;
  while (child) {
    // Read now, because `child` may be freed below.
    xmlNodePtr next = child->next;
    // The nearest xml:space on the element or its ancestors decides, so "default" inside
    // "preserve" strips again.
    if (child->type == XML_TEXT_NODE && IsBlank(child->content) && xmlNodeGetSpacePreserve(node) != 1) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      StripWhitespaceText(child);
    }
    child = next;
  }
}

}  // namespace winplat::xml
