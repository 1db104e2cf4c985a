// Private plumbing of the XML DOM: the state a document shares with its
// node objects, node wrapping, lists and maps, selection.
#pragma once

#include "xml/xml_com.h"
#include "xml/xml_parse.h"
#include "xml/xml_tree.h"

#include <win/xmldom.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace winplat::xml {

// Settings of a document that its nodes read too. `tree` is the document's
// current tree; nodes keep the tree they came from, which a later load does
// not take from them.
struct DocumentState {
  TreePtr tree;
  bool preserveWhiteSpace = false;
  std::string selectionNamespacesText;
  std::vector<std::pair<std::string, std::string>> selectionNamespaces;
};
using StatePtr = std::shared_ptr<DocumentState>;

// Where a wrapped node lives. The owner is lent: what keeps a NodeHome for
// longer than a call holds the document through a HomeHolder.
struct NodeHome {
  IXMLDOMDocument2* owner = nullptr;
  StatePtr state;
  TreePtr tree;
};

// The home of a node object, list or map, with a reference on its document,
// so that the document lives as long as anything made from it.
class HomeHolder {
 protected:
  explicit HomeHolder(const NodeHome& home) : home_(home), owner_(home.owner) {}

  NodeHome home_;

 private:
  ComPtr<IXMLDOMDocument2> owner_;
};

// Lets the DOM find its own node behind a caller's interface pointer.
inline constexpr IID IID_IXmlNodeAccess = MakeGuid("{6F1D3C2A-7E0B-4B8C-9A51-2C4E8B7D9F30}");
interface IXmlNodeAccess : public IUnknown {
  virtual NodeRef AccessRef() = 0;
  virtual TreePtr AccessTree() = 0;
};

}  // namespace winplat::xml

WINPLAT_DECLARE_IID(winplat::xml::IXmlNodeAccess, winplat::xml::IID_IXmlNodeAccess);

namespace winplat::xml {

// A new node object (one reference) for `ref`, answering the interface its
// type calls for; the document node is the owner itself. Null when out of
// memory.
IXMLDOMNode* WrapNode(const NodeHome& home, NodeRef ref);
// Wraps and returns the node as interface I in *out (S_FALSE and null for a
// null ref).
template <class I>
HRESULT ReturnNode(const NodeHome& home, NodeRef ref, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!ref.node) return S_FALSE;
  auto node = ComPtr<IXMLDOMNode>::Adopt(WrapNode(home, ref));
  if (!node) return E_OUTOFMEMORY;
  return node->QueryInterface(InterfaceId<I>::value, reinterpret_cast<void**>(out));
}
// The node behind `node` when it is one of ours.
bool UnwrapNode(IUnknown* node, NodeRef* ref, TreePtr* tree);

IXMLDOMNodeList* NewNodeList(const NodeHome& home, std::vector<NodeRef> nodes);
// The children of `parent` as they are at each call.
IXMLDOMNodeList* NewChildList(const NodeHome& home, xmlNodePtr parent);
IXMLDOMNamedNodeMap* NewAttributeMap(const NodeHome& home, xmlNodePtr element);
IXMLDOMParseError* NewParseError(const ParseFailure& failure);

// XPath 1.0 over the tree with the document's selection namespaces.
HRESULT SelectNodes(const NodeHome& home, NodeRef context, const std::string& query, std::vector<NodeRef>* out);
// Parses "xmlns:a='uri' xmlns:b=\"uri\"".
bool ParseSelectionNamespaces(const std::string& text, std::vector<std::pair<std::string, std::string>>* out);

// Attaches an attribute node to an element as the DOM's setAttributeNode
// does: an xmlns attribute becomes a declaration.
HRESULT AttachAttributeNode(const NodeHome& home, xmlNodePtr element, IUnknown* attribute, NodeRef* replaced);

}  // namespace winplat::xml
