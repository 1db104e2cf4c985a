// Node objects: one COM object per request, each holding its document and
// its tree, so that a node outlives its removal and its document's reload.
#include "xml/xml_dom_node.h"

#include "strings/unicode.h"

namespace winplat::xml {
namespace {

// Supplies the Ref and Home that NodeImpl asks of every node class. As each request makes a new
// object, two interface pointers may stand for one node: compare the NodeRefs got through
// UnwrapNode, not the pointers.
template <class I>
class OwnedNode : public NodeImpl<I>, protected HomeHolder {
 public:
  OwnedNode(const NodeHome& home, NodeRef ref) : HomeHolder(home), ref_(ref) {}
  NodeRef Ref() override { return ref_; }
  NodeHome Home() override { return home_; }

 protected:
  NodeRef ref_;
};

// Serves the types for which WrapNode has no class, such as comments and processing instructions,
// and the document node of a tree that a later load has replaced.
class GenericNode final : public OwnedNode<IXMLDOMNode> {
 public:
  using OwnedNode::OwnedNode;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerNode(riid, ppv); }
};

class ElementNode final : public OwnedNode<IXMLDOMElement> {
 public:
  using OwnedNode::OwnedNode;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerNode<IXMLDOMElement>(riid, ppv); }

  STDMETHODIMP get_tagName(BSTR* name) override { return get_nodeName(name); }

  STDMETHODIMP getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    if (!name) return E_INVALIDARG;
    NodeRef found = FindAttribute(ref_.node, TextOf(name));
    if (!found.node) {
      // VT_NULL with S_FALSE tells a missing attribute from one that is present but empty, which
      // comes back as a VT_BSTR.
      value->vt = VT_NULL;
      return S_FALSE;
    }
    value->bstrVal = NewBstr(ValueOf(found));
    if (!value->bstrVal) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
  }

  STDMETHODIMP setAttribute(BSTR name, VARIANT value) override {
    std::string text;
    if (!name) return E_INVALIDARG;
    // Converted before the tree is touched, so an unsupported type leaves the attribute as it was.
    if (!VariantText(value, &text)) return DISP_E_TYPEMISMATCH;
    return SetAttribute(*home_.tree, ref_.node, TextOf(name), text);
  }

  STDMETHODIMP removeAttribute(BSTR name) override {
    if (!name) return E_INVALIDARG;
    NodeRef found = FindAttribute(ref_.node, TextOf(name));
    if (!found.node) return S_FALSE;
    DetachAttribute(*home_.tree, found);
    return S_OK;
  }

  STDMETHODIMP getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    if (!name) return E_INVALIDARG;
    return ReturnNode(home_, FindAttribute(ref_.node, TextOf(name)), attribute);
  }

  STDMETHODIMP setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override {
    if (replaced) *replaced = nullptr;
    if (!attribute) return E_INVALIDARG;
    NodeRef old;
    HRESULT hr = AttachAttributeNode(home_, ref_.node, attribute, &old);
    if (FAILED(hr) || !replaced) return hr;
    // ReturnNode would answer S_FALSE for an empty ref, but attaching without replacing anything
    // is a full success, hence the separate S_OK.
    return old.node ? ReturnNode(home_, old, replaced) : S_OK;
  }

  STDMETHODIMP removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override {
    if (removed) *removed = nullptr;
    NodeRef ref;
    TreePtr tree;
    if (!attribute || !UnwrapNode(attribute, &ref, &tree) || tree != home_.tree) return E_INVALIDARG;
    // The two kinds of ref differ: for a namespace declaration ref.node is the element that
    // carries it, for an ordinary attribute it is the attribute, whose parent is the element.
    bool mine = ref.decl ? ref.node == ref_.node : ref.node->parent == ref_.node;
    if (!mine || TypeOf(ref) != NODE_ATTRIBUTE) return E_INVALIDARG;
    DetachAttribute(*home_.tree, ref);
    // The caller's own object is handed back with one more reference, so nothing can fail once the
    // attribute is off.
    if (removed) {
      attribute->AddRef();
      *removed = attribute;
    }
    return S_OK;
  }

  STDMETHODIMP getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override;
  STDMETHODIMP normalize() override { return E_NOTIMPL; }
};

class AttributeNode final : public OwnedNode<IXMLDOMAttribute> {
 public:
  using OwnedNode::OwnedNode;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerNode<IXMLDOMAttribute>(riid, ppv); }
  STDMETHODIMP get_name(BSTR* name) override { return get_nodeName(name); }
  STDMETHODIMP get_value(VARIANT* value) override { return get_nodeValue(value); }
  STDMETHODIMP put_value(VARIANT value) override { return put_nodeValue(value); }
};

class TextNode final : public OwnedNode<IXMLDOMText> {
 public:
  using OwnedNode::OwnedNode;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerNode<IXMLDOMCharacterData, IXMLDOMText>(riid, ppv);
  }
  STDMETHODIMP get_data(BSTR* data) override { return ReturnBstr(ValueOf(ref_), data); }
  STDMETHODIMP put_data(BSTR data) override { return SetText(*home_.tree, ref_, TextOf(data)); }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(detail::Utf8ToUtf16(ValueOf(ref_)).size());
    return S_OK;
  }
  // Offset and count are in UTF-16 units. An offset equal to the length gives an empty string, and
  // a count past the end is cut: offset 3, count 10 of "hello" gives "lo".
  STDMETHODIMP substringData(LONG offset, LONG count, BSTR* data) override {
    if (!data) return E_POINTER;
    *data = nullptr;
    std::u16string text = detail::Utf8ToUtf16(ValueOf(ref_));
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
    *data = NewBstr(std::u16string_view(text).substr(offset, count));
    return *data ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP appendData(BSTR data) override { return SetText(*home_.tree, ref_, ValueOf(ref_) + TextOf(data)); }
  STDMETHODIMP insertData(LONG offset, BSTR data) override { return replaceData(offset, 0, data); }
  STDMETHODIMP deleteData(LONG offset, LONG count) override { return replaceData(offset, count, nullptr); }
  // insertData and deleteData come here too, the first with a count of 0, the second with null
  // data, which reads as empty. In "hello", offset 1 and count 3 replaced by "ipp" gives "hippo".
  // The edit is made in UTF-16 so that offsets mean the same as in substringData.
  STDMETHODIMP replaceData(LONG offset, LONG count, BSTR data) override {
    std::u16string text = detail::Utf8ToUtf16(ValueOf(ref_));
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
    text.replace(offset, count, ViewOf(data));
    return SetText(*home_.tree, ref_, detail::Utf16ToUtf8(text));
  }
  STDMETHODIMP splitText(LONG, IXMLDOMText** right) override {
    if (right) *right = nullptr;
    return E_NOTIMPL;
  }
};

// Adds each match before going into its children, which gives document order. The starting node is
// not tested, and the recursion goes as deep as the elements are nested.
void CollectByName(xmlNodePtr node, const std::string& name, std::vector<NodeRef>* out) {
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || NodeName({c, nullptr}) == name) out->push_back({c, nullptr});
    CollectByName(c, name, out);
  }
}

HRESULT ElementNode::getElementsByTagName(BSTR name, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!name) return E_INVALIDARG;
  std::vector<NodeRef> found;
  CollectByName(ref_.node, TextOf(name), &found);
  *list = NewNodeList(home_, std::move(found));
  return *list ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Needs a non-null ref.node, which ReturnNode checks beforehand. The current tree's document node
// is answered by the owner itself, and QueryInterface adds the reference that the caller receives.
IXMLDOMNode* WrapNode(const NodeHome& home, NodeRef ref) {
  if (ref.node->type == XML_DOCUMENT_NODE && home.tree == home.state->tree) {
    IXMLDOMNode* document = nullptr;
    home.owner->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&document));
    return document;
  }
  // Decided by the whole ref and not by node->type: a declaration's node is its element and would
  // be wrapped as one.
  switch (TypeOf(ref)) {
    case NODE_ELEMENT:
      return new (std::nothrow) ElementNode(home, ref);
    case NODE_ATTRIBUTE:
      return new (std::nothrow) AttributeNode(home, ref);
    case NODE_TEXT:
      return new (std::nothrow) TextNode(home, ref);
    default:
      return new (std::nothrow) GenericNode(home, ref);
  }
}

// An object from another DOM implementation does not answer this private interface, and the result
// is false with ref and tree untouched. Callers that change the tree must also compare the
// returned tree with their own.
bool UnwrapNode(IUnknown* node, NodeRef* ref, TreePtr* tree) {
  auto access = detail::QueryAs<IXmlNodeAccess>(node);
  if (!access) return false;
  *ref = access->AccessRef();
  *tree = access->AccessTree();
  return ref->node != nullptr;
}

HRESULT AttachAttributeNode(const NodeHome& home, xmlNodePtr element, IUnknown* attribute, NodeRef* replaced) {
  *replaced = {};
  NodeRef ref;
  TreePtr tree;
  if (!UnwrapNode(attribute, &ref, &tree) || tree != home.tree || TypeOf(ref) != NODE_ATTRIBUTE) return E_INVALIDARG;
  // A declaration that is already on this element needs nothing done; one that belongs to another
  // element is not moved.
  if (ref.decl) return ref.node == element ? S_OK : E_FAIL;
  // Must come before the plain attach, since libxml2 keeps declarations apart from attributes.
  // Only name and value are carried over, and *replaced stays empty.
  if (NamespaceOf(ref) == kXmlnsUri) return SetAttribute(*home.tree, element, NodeName(ref), ValueOf(ref));
  return AttachAttribute(*home.tree, element, reinterpret_cast<xmlAttrPtr>(ref.node), replaced);
}

}  // namespace winplat::xml
