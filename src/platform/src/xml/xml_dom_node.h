// The IXMLDOMNode slots, shared by every node object and the document.
#pragma once

#include "xml/xml_dom.h"

namespace winplat::xml {

// The node slots of interface `I` (IXMLDOMNode or one derived from it).
// Subclasses say which node they are and where it lives.
template <class I>
class NodeImpl : public NoDispatch<I, IXmlNodeAccess> {
 public:
  // Ref and Home are what a subclass supplies, and the slots below work from them. The slots test
  // `decl` before they touch `node`, so a ref that names a declaration goes down its own path.
  virtual NodeRef Ref() = 0;
  virtual NodeHome Home() = 0;

  // These two give code that holds only an interface pointer the ref and the tree behind it, the
  // pair that insertBefore and removeChild must know about a foreign argument.
  NodeRef AccessRef() override { return Ref(); }
  TreePtr AccessTree() override { return Home().tree; }

  STDMETHODIMP get_nodeName(BSTR* name) override { return ReturnBstr(NodeName(Ref()), name); }
  STDMETHODIMP get_nodeValue(VARIANT* value) override;
  STDMETHODIMP put_nodeValue(VARIANT value) override;
  STDMETHODIMP get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    *type = TypeOf(Ref());
    return S_OK;
  }
  STDMETHODIMP get_parentNode(IXMLDOMNode** parent) override;
  STDMETHODIMP get_childNodes(IXMLDOMNodeList** list) override;
  // The four navigation slots differ only in the libxml2 link they follow, so each passes Related
  // a pointer to that member.
  STDMETHODIMP get_firstChild(IXMLDOMNode** child) override { return Related(child, &xmlNode::children); }
  STDMETHODIMP get_lastChild(IXMLDOMNode** child) override { return Related(child, &xmlNode::last); }
  STDMETHODIMP get_previousSibling(IXMLDOMNode** node) override { return Related(node, &xmlNode::prev); }
  STDMETHODIMP get_nextSibling(IXMLDOMNode** node) override { return Related(node, &xmlNode::next); }
  STDMETHODIMP get_attributes(IXMLDOMNamedNodeMap** map) override;
  STDMETHODIMP insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) override;
  STDMETHODIMP replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild) override;
  STDMETHODIMP removeChild(IXMLDOMNode* child, IXMLDOMNode** oldChild) override;
  // The empty variant leaves insertBefore with no reference node, so both calls share one set of
  // checks and one insertion path.
  STDMETHODIMP appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    VARIANT none;
    VariantInit(&none);
    return insertBefore(newChild, none, outNewChild);
  }
  STDMETHODIMP hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    NodeRef ref = Ref();
    // libxml2 keeps an attribute's value as child text nodes, so `children` alone would say yes
    // for an attribute. Related gives no children for one, and the two answers must agree.
    bool any = !ref.decl && ref.node->type != XML_ATTRIBUTE_NODE && ref.node->children;
    *has = any ? VARIANT_TRUE : VARIANT_FALSE;
    // The answer is given twice, as the flag and as S_OK or S_FALSE, so a caller that tests only
    // for failure must read the flag.
    return any ? S_OK : S_FALSE;
  }
  STDMETHODIMP get_ownerDocument(IXMLDOMDocument** document) override;
  STDMETHODIMP cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override;
  STDMETHODIMP get_nodeTypeString(BSTR* type) override;
  STDMETHODIMP get_text(BSTR* text) override { return ReturnBstr(DisplayText(), text); }
  STDMETHODIMP put_text(BSTR text) override;
  STDMETHODIMP get_specified(VARIANT_BOOL* specified) override {
    if (!specified) return E_POINTER;
    *specified = VARIANT_TRUE;
    return S_OK;
  }
  STDMETHODIMP get_definition(IXMLDOMNode** definition) override {
    return ReturnObject<IXMLDOMNode>(nullptr, definition);
  }
  STDMETHODIMP get_nodeTypedValue(VARIANT* value) override;
  // This skips the type test of put_nodeValue: an element accepts a typed value as its new text,
  // while put_nodeValue refuses it with E_FAIL. The document is still refused, in the helper.
  STDMETHODIMP put_nodeTypedValue(VARIANT value) override { return put_nodeValueOrText(value); }
  STDMETHODIMP get_dataType(VARIANT* type) override {
    if (!type) return E_POINTER;
    VariantInit(type);
    // No node carries a data type, which is told by VT_NULL together with S_FALSE.
    // get_nodeTypedValue accordingly gives a plain string.
    type->vt = VT_NULL;
    return S_FALSE;
  }
  STDMETHODIMP put_dataType(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_xml(BSTR* xml) override { return ReturnBstr(Markup(), xml); }
  STDMETHODIMP transformNode(IXMLDOMNode*, BSTR* out) override {
    // The out pointer is cleared even though the call fails, so a caller that frees it regardless
    // does not free an uninitialised value.
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP selectNodes(BSTR query, IXMLDOMNodeList** list) override;
  STDMETHODIMP selectSingleNode(BSTR query, IXMLDOMNode** node) override;
  STDMETHODIMP get_parsed(VARIANT_BOOL* parsed) override {
    if (!parsed) return E_POINTER;
    *parsed = VARIANT_TRUE;
    return S_OK;
  }
  STDMETHODIMP get_namespaceURI(BSTR* uri) override { return ReturnBstr(NamespaceOf(Ref()), uri); }
  STDMETHODIMP get_prefix(BSTR* prefix) override { return ReturnBstr(PrefixOf(Ref()), prefix); }
  STDMETHODIMP get_baseName(BSTR* name) override { return ReturnBstr(LocalName(Ref()), name); }
  STDMETHODIMP transformNodeToObject(IXMLDOMNode*, VARIANT) override { return E_NOTIMPL; }

 protected:
  // QueryInterface for the node interfaces up to IXMLDOMNode.
  // QueryInterface of a node: what every node answers, then `More`.
  template <class... More>
  HRESULT AnswerNode(REFIID riid, void** ppv) {
    // The `template` keyword is needed because AnswerQuery comes from a base that depends on `I`;
    // without it the `<` would be read as less-than.
    return this->template AnswerQuery<IDispatch, IXMLDOMNode, IXmlNodeAccess, More...>(riid, ppv);
  }
  // The markup get_xml gives; the document overrides it.
  virtual std::string Markup() { return Serialize(Ref()); }
  // MSXML trims the text of elements unless white space is preserved.
  std::string DisplayText();
  HRESULT put_nodeValueOrText(const VARIANT& value);

 private:
  // Follows one link of the node, passing over DTD nodes, and wraps what it finds. Declarations
  // and attributes have no relatives here.
  HRESULT Related(IXMLDOMNode** out, xmlNode* xmlNode::*link);
};

// Definitions of the slots above.

template <class I>
HRESULT NodeImpl<I>::get_nodeValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  NodeRef ref = Ref();
  switch (TypeOf(ref)) {
    // These kinds have no value of their own, which is success with VT_NULL and S_FALSE, not an
    // error. The text inside an element comes from get_text or get_nodeTypedValue.
    case NODE_ELEMENT:
    case NODE_DOCUMENT:
    case NODE_DOCUMENT_FRAGMENT:
    case NODE_ENTITY_REFERENCE:
      value->vt = VT_NULL;
      return S_FALSE;
    default:
      // `vt` is set only after the allocation has succeeded, so on E_OUTOFMEMORY the caller is
      // left with the empty variant from VariantInit, which can be cleared as usual.
      value->bstrVal = NewBstr(ValueOf(ref));
      if (!value->bstrVal) return E_OUTOFMEMORY;
      value->vt = VT_BSTR;
      return S_OK;
  }
}

template <class I>
HRESULT NodeImpl<I>::put_nodeValue(VARIANT value) {
  DOMNodeType type = TypeOf(Ref());
  // Refused before the value is looked at, so an element gives E_FAIL even for a variant that
  // could not be turned into text.
  if (type == NODE_ELEMENT || type == NODE_DOCUMENT || type == NODE_DOCUMENT_FRAGMENT) return E_FAIL;
  return put_nodeValueOrText(value);
}

template <class I>
HRESULT NodeImpl<I>::put_nodeValueOrText(const VARIANT& value) {
  std::string text;
  // The conversion comes before the node is examined, so an unsuitable variant gives
  // DISP_E_TYPEMISMATCH and leaves the tree untouched.
  if (!VariantText(value, &text)) return DISP_E_TYPEMISMATCH;
  if (TypeOf(Ref()) == NODE_DOCUMENT) return E_FAIL;
  return SetText(*Home().tree, Ref(), text);
}

template <class I>
HRESULT NodeImpl<I>::get_parentNode(IXMLDOMNode** parent) {
  NodeRef ref = Ref();
  NodeHome home = Home();
  // In libxml2 an attribute's `parent` is its element, but in the DOM an attribute has no parent
  // node. The empty ref stands for no node.
  if (ref.decl || ref.node->type == XML_ATTRIBUTE_NODE) return ReturnNode<IXMLDOMNode>(home, {}, parent);
  return ReturnNode<IXMLDOMNode>(home, {ref.node->parent, nullptr}, parent);
}

template <class I>
HRESULT NodeImpl<I>::Related(IXMLDOMNode** out, xmlNode* xmlNode::*link) {
  NodeRef ref = Ref();
  NodeHome home = Home();
  // An attribute's libxml2 links lead to its neighbouring attributes and its value text. The DOM
  // shows neither as a sibling or child, so the links must not be followed.
  if (ref.decl || ref.node->type == XML_ATTRIBUTE_NODE) return ReturnNode<IXMLDOMNode>(home, {}, out);
  // A DTD node in the chain is not shown to callers: get_previousSibling steps back over it,
  // get_firstChild and get_nextSibling step forward.
  xmlNodePtr related = ref.node->*link;
  while (related && related->type == XML_DTD_NODE) related = link == &xmlNode::prev ? related->prev : related->next;
  return ReturnNode<IXMLDOMNode>(home, {related, nullptr}, out);
}

template <class I>
HRESULT NodeImpl<I>::get_childNodes(IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  NodeRef ref = Ref();
  NodeHome home = Home();
  // A node that cannot hold children gets an empty list, not a null one, so callers can loop over
  // the result without testing the node's kind first.
  bool holder = !ref.decl && CanHoldChildren(ref.node);
  *list = holder ? NewChildList(home, ref.node) : NewNodeList(home, {});
  return *list ? S_OK : E_OUTOFMEMORY;
}

template <class I>
HRESULT NodeImpl<I>::get_attributes(IXMLDOMNamedNodeMap** map) {
  if (!map) return E_POINTER;
  *map = nullptr;
  NodeRef ref = Ref();
  // A node that is not an element gives S_FALSE and a null map. An element gets a map whether or
  // not it has attributes.
  if (ref.decl || !IsElement(ref.node)) return S_FALSE;
  *map = NewAttributeMap(Home(), ref.node);
  return *map ? S_OK : E_OUTOFMEMORY;
}

template <class I>
HRESULT NodeImpl<I>::insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) {
  // Everything is checked before InsertChild is called, so a refused argument leaves the tree as
  // it was. The out pointer is cleared first and filled only on success.
  if (outNewChild) *outNewChild = nullptr;
  if (!newChild) return E_INVALIDARG;
  NodeRef self = Ref();
  NodeHome home = Home();
  NodeRef child, before;
  TreePtr childTree, beforeTree;
  // The new child must already live in this very tree. Linking in a node that another tree holds
  // would leave two trees with a claim on it.
  if (!UnwrapNode(newChild, &child, &childTree) || childTree != home.tree || child.decl) return E_INVALIDARG;
  // VT_DISPATCH can be read through `punkVal` because the variant's pointers share storage and
  // IDispatch derives from IUnknown. A null pointer means the same as VT_EMPTY or VT_NULL, no
  // reference node; another type, such as VT_BSTR, is refused.
  if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
    if (refChild.punkVal &&
        (!UnwrapNode(refChild.punkVal, &before, &beforeTree) || beforeTree != home.tree || before.decl))
      return E_INVALIDARG;
  } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL) {
    return E_INVALIDARG;
  }
  if (self.decl) return E_FAIL;
  HRESULT hr = InsertChild(*home.tree, self.node, child.node, before.node);
  if (FAILED(hr)) return hr;
  if (outNewChild) {
    // The caller gets back the same object it passed in, with a reference of its own to release.
    newChild->AddRef();
    *outNewChild = newChild;
  }
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild) {
  if (outOldChild) *outOldChild = nullptr;
  NodeRef old;
  TreePtr oldTree;
  if (!oldChild || !UnwrapNode(oldChild, &old, &oldTree) || oldTree != Home().tree) return E_INVALIDARG;
  // Only a direct child can be replaced. This is tested before the insertion, so that removeChild
  // does not fail afterwards with the new child already in place.
  if (old.decl || old.node->parent != Ref().node) return E_INVALIDARG;
  VARIANT at;
  VariantInit(&at);
  // The variant borrows `oldChild` without taking a reference, so it must not be passed to
  // VariantClear.
  at.vt = VT_UNKNOWN;
  at.punkVal = oldChild;
  // The old child marks the position, so the new one goes in before the old one leaves. With
  // children a, b, c, replacing b by x gives a, x, b, c and then a, x, c. If the insertion fails,
  // b is still in place.
  HRESULT hr = insertBefore(newChild, at, nullptr);
  if (FAILED(hr)) return hr;
  return removeChild(oldChild, outOldChild);
}

template <class I>
HRESULT NodeImpl<I>::removeChild(IXMLDOMNode* child, IXMLDOMNode** oldChild) {
  if (oldChild) *oldChild = nullptr;
  NodeRef ref;
  TreePtr tree;
  NodeHome home = Home();
  if (!child || !UnwrapNode(child, &ref, &tree) || tree != home.tree) return E_INVALIDARG;
  NodeRef self = Ref();
  // The attribute test is not covered by the parent test: an attribute's `parent` is its element,
  // so it would otherwise pass as a child and be unlinked from the wrong list.
  if (ref.decl || self.decl || ref.node->type == XML_ATTRIBUTE_NODE || ref.node->parent != self.node)
    return E_INVALIDARG;
  RemoveChild(*home.tree, ref.node);
  if (oldChild) {
    // The object stays usable after its node has left the parent, and the caller receives it with
    // one more reference.
    child->AddRef();
    *oldChild = child;
  }
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::get_ownerDocument(IXMLDOMDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // The document has no owner: the result is null with S_FALSE. Other nodes return the owner
  // recorded in their home, with a reference added for the caller.
  if (TypeOf(Ref()) == NODE_DOCUMENT) return S_FALSE;
  NodeHome home = Home();
  home.owner->AddRef();
  *document = home.owner;
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  NodeRef ref = Ref();
  NodeHome home = Home();
  if (ref.decl || ref.node->type == XML_DOCUMENT_NODE) return E_NOTIMPL;
  xmlNodePtr copy;
  if (ref.node->type == XML_ATTRIBUTE_NODE) {
    // With no target element the copied attribute is attached to nothing, as a clone should be.
    copy = reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(ref.node)));
  } else {
    // For xmlDocCopyNode, 1 copies the whole subtree and 2 only the node with its attributes and
    // namespaces. A shallow clone must keep its attributes, so 0 would be too little.
    copy = xmlDocCopyNode(ref.node, home.tree->doc(), deep ? 1 : 2);
  }
  if (!copy) return E_OUTOFMEMORY;
  copy->doc = home.tree->doc();
  // The clone has no parent, so freeing the document would not reach it. The tree takes charge of
  // it before an object is made for it.
  home.tree->Adopt(copy);
  return ReturnNode<IXMLDOMNode>(home, {copy, nullptr}, clone);
}

template <class I>
HRESULT NodeImpl<I>::get_nodeTypeString(BSTR* type) {
  // Indexed by DOMNodeType, whose values start at 1 for elements, so slot 0 is a filler and the
  // order must not change. NODE_COMMENT, for example, is 8 and picks "comment".
  static const char* const names[] = {"",
                                      "element",
                                      "attribute",
                                      "text",
                                      "cdatasection",
                                      "entityreference",
                                      "entity",
                                      "processinginstruction",
                                      "comment",
                                      "document",
                                      "documenttype",
                                      "documentfragment",
                                      "notation"};
  return ReturnBstr(names[TypeOf(Ref())], type);
}

template <class I>
std::string NodeImpl<I>::DisplayText() {
  NodeRef ref = Ref();
  std::string text = TextOf(ref);
  DOMNodeType type = TypeOf(ref);
  // Only elements and documents are trimmed; text nodes, attributes and the rest keep their
  // blanks. The setting is read at each call, so changing it affects the next read.
  if ((type == NODE_ELEMENT || type == NODE_DOCUMENT) && !Home().state->preserveWhiteSpace) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone ends here, since substr with npos as its start would throw.
    if (first == std::string::npos) return "";
    // For "  ab \n" the first other character is at 2 and the last at 3, so the length is 3 - 2 +
    // 1 = 2 and "ab" remains.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
  }
  return text;
}

template <class I>
HRESULT NodeImpl<I>::put_text(BSTR text) {
  // An element is accepted here, unlike in put_nodeValue; only the document is refused.
  if (TypeOf(Ref()) == NODE_DOCUMENT) return E_FAIL;
  return SetText(*Home().tree, Ref(), xml::TextOf(text));
}

template <class I>
HRESULT NodeImpl<I>::get_nodeTypedValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  // The value is the same trimmed text that get_text gives, so an element yields a string here
  // where get_nodeValue yields VT_NULL.
  value->bstrVal = NewBstr(DisplayText());
  if (!value->bstrVal) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  return S_OK;
}

template <class I>
HRESULT NodeImpl<I>::selectNodes(BSTR query, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!query) return E_INVALIDARG;
  std::vector<NodeRef> found;
  NodeHome home = Home();
  HRESULT hr = SelectNodes(home, Ref(), xml::TextOf(query), &found);
  if (FAILED(hr)) return hr;
  *list = NewNodeList(home, std::move(found));
  return *list ? S_OK : E_OUTOFMEMORY;
}

template <class I>
HRESULT NodeImpl<I>::selectSingleNode(BSTR query, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (!query) return E_INVALIDARG;
  std::vector<NodeRef> found;
  NodeHome home = Home();
  HRESULT hr = SelectNodes(home, Ref(), xml::TextOf(query), &found);
  if (FAILED(hr)) return hr;
  // The whole query is run and its first result taken, so this costs as much as selectNodes. No
  // match leaves the out pointer null and returns S_FALSE, which SUCCEEDED accepts.
  if (found.empty()) return S_FALSE;
  return ReturnNode<IXMLDOMNode>(home, found.front(), node);
}

}  // namespace winplat::xml
