// The XML area's document trees: libxml2 nodes with MSXML's rules for who
// owns them. A node that leaves its document (removed, or created and not
// yet inserted) stays allocated until the whole tree goes, so that every
// COM wrapper of it stays valid; libxml2 calls that free or merge nodes
// behind our back are not used on a live tree.
#pragma once

#include <win/errors.h>
#include <win/xmldom.h>

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace winplat::xml {

inline constexpr const char* kXmlnsUri = "http://www.w3.org/2000/xmlns/";
inline constexpr const char* kXmlUri = "http://www.w3.org/XML/1998/namespace";

class XmlTree {
 public:
  explicit XmlTree(xmlDocPtr adopted);
  ~XmlTree();
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  xmlDocPtr doc() const { return doc_; }
  xmlNodePtr docNode() const { return reinterpret_cast<xmlNodePtr>(doc_); }
  // `root` (already unlinked) now heads a subtree outside the document.
  void Adopt(xmlNodePtr root);
  // `root` is about to be linked somewhere: it no longer heads a subtree.
  void Reclaim(xmlNodePtr root);
  // A namespace that created nodes point to until an element declares it.
  xmlNsPtr SpareNamespace(const char* prefix, const char* href);
  // Keeps a declaration taken off its element alive: nodes may point to it.
  void Retire(xmlNsPtr ns);

 private:
  xmlDocPtr doc_;
  std::vector<xmlNodePtr> detached_;
  std::vector<xmlNsPtr> spare_;
};
using TreePtr = std::shared_ptr<XmlTree>;

// A DOM node: a libxml2 node, or (decl set) the namespace declaration
// `decl` on element `node`, which the DOM shows as an xmlns attribute.
struct NodeRef {
  xmlNodePtr node = nullptr;
  xmlNsPtr decl = nullptr;
  bool operator==(const NodeRef&) const = default;
};

inline const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline std::string Str(const xmlChar* s) { return s ? C(s) : ""; }

DOMNodeType TypeOf(NodeRef ref);
bool IsElement(xmlNodePtr node);
std::string NodeName(NodeRef ref);
std::string LocalName(NodeRef ref);
std::string PrefixOf(NodeRef ref);
std::string NamespaceOf(NodeRef ref);
// The value of an attribute, text, comment or instruction node.
std::string ValueOf(NodeRef ref);
// Every text and CDATA descendant in document order (the value for
// character nodes and attributes).
std::string TextOf(NodeRef ref);
// Replaces the node's content by one text node (or the value).
HRESULT SetText(XmlTree& tree, NodeRef ref, const std::string& text);

// Splits "p:local" into its prefix (empty when none) and local name.
std::pair<std::string, std::string> SplitQName(const std::string& qname);
bool IsNcName(const std::string& name);

// Children.
bool CanHoldChildren(xmlNodePtr node);
HRESULT InsertChild(XmlTree& tree, xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before);
void RemoveChild(XmlTree& tree, xmlNodePtr child);
// Takes every child off `parent` (they stay alive, detached).
void RemoveChildren(XmlTree& tree, xmlNodePtr parent);

// Attributes as the DOM sees them: declarations first, then attributes.
std::vector<NodeRef> AttributesOf(xmlNodePtr element);
NodeRef FindAttribute(xmlNodePtr element, const std::string& qname);
NodeRef FindAttributeNs(xmlNodePtr element, const std::string& local, const std::string& uri);
// setAttribute: "xmlns" and "xmlns:p" declare a namespace, "p:local"
// takes p's namespace in scope.
HRESULT SetAttribute(XmlTree& tree, xmlNodePtr element, const std::string& qname, const std::string& value);
// Links a detached attribute node to `element`; one of the same name goes
// and is returned in *replaced.
HRESULT AttachAttribute(XmlTree& tree, xmlNodePtr element, xmlAttrPtr attr, NodeRef* replaced);
void DetachAttribute(XmlTree& tree, NodeRef attr);

// The namespaces declared on `node` (deep: and on its ancestors, nearest
// first), as (prefix, URI) pairs; the default namespace has prefix "".
std::vector<std::pair<std::string, std::string>> DeclarationsInScope(xmlNodePtr node, bool deep);

// MSXML drops text made only of white space when it loads, except under
// xml:space="preserve".
void StripWhitespaceText(xmlNodePtr node);

// Mark-up of one node in UTF-8, declaring every namespace it uses.
std::string Serialize(NodeRef ref);
// Mark-up of a whole document as MSXML's xml property gives it: each
// top-level node followed by CR LF, the declaration (when `declaration`)
// without an encoding. For a byte stream the declaration names UTF-8.
std::string SerializeDocument(xmlDocPtr doc, bool declaration, bool forStream);

}  // namespace winplat::xml
