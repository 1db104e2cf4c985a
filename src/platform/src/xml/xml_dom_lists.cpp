// Node lists, attribute maps and parse errors of the DOM.
#include "xml/xml_dom.h"

namespace winplat::xml {
namespace {

// The enumeration slots that node lists and attribute maps share, over the
// object's own get_item.
template <class Base>
class Enumerated : public Base {
 public:
  // Moves on only after S_OK, so at the end it keeps answering S_FALSE until reset, or until a
  // live list grows. The cursor is an index, not a node: over live children a, b, c, removing a
  // after it was returned makes the next call give c.
  STDMETHODIMP nextNode(IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    HRESULT hr = this->get_item(cursor_, item);
    if (hr == S_OK) ++cursor_;
    return hr;
  }
  STDMETHODIMP reset() override {
    cursor_ = 0;
    return S_OK;
  }
  STDMETHODIMP get__newEnum(IUnknown** unknown) override {
    if (unknown) *unknown = nullptr;
    return E_NOTIMPL;
  }

 private:
  LONG cursor_ = 0;
};

// Either a fixed selection or, with `parent` set, the parent's children as
// they are at each call.
class NodeList final : public Enumerated<NoDispatch<IXMLDOMNodeList>>, HomeHolder {
 public:
  NodeList(const NodeHome& home, std::vector<NodeRef> nodes, xmlNodePtr parent)
      : HomeHolder(home), nodes_(std::move(nodes)), parent_(parent) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IDispatch, IXMLDOMNodeList>(riid, ppv);
  }

  STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Taken once per call, so the range check and the lookup see the same nodes. For a live list
    // this walks all the children each time, which makes a loop over n items cost n squared steps.
    std::vector<NodeRef> nodes = Current();
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return S_FALSE;
    return ReturnNode(home_, nodes[index], item);
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(Current().size());
    return S_OK;
  }

 private:
  std::vector<NodeRef> Current() const {
    if (!parent_) return nodes_;
    std::vector<NodeRef> children;
    for (xmlNodePtr c = parent_->children; c; c = c->next) {
      // libxml2 links a DTD in among the document's children; it is left out here, so indexes and
      // length count the remaining nodes only.
      if (c->type != XML_DTD_NODE) children.push_back({c, nullptr});
    }
    return children;
  }

  std::vector<NodeRef> nodes_;
  // A bare pointer: the tree held through home_ keeps the memory behind it. Null selects the fixed
  // nodes_.
  xmlNodePtr parent_;
};

// Stores no attributes of its own. Each method asks the element again, so the map follows changes
// made through other objects.
class AttributeMap final : public Enumerated<NoDispatch<IXMLDOMNamedNodeMap>>, HomeHolder {
 public:
  AttributeMap(const NodeHome& home, xmlNodePtr element) : HomeHolder(home), element_(element) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IDispatch, IXMLDOMNamedNodeMap>(riid, ppv);
  }

  STDMETHODIMP getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (!name) return E_INVALIDARG;
    return ReturnNode(home_, FindAttribute(element_, TextOf(name)), item);
  }
  // Hands back the attribute that was passed in, with a new reference, and not the one it
  // replaced, which is dropped.
  STDMETHODIMP setNamedItem(IXMLDOMNode* attribute, IXMLDOMNode** item) override {
    if (item) *item = nullptr;
    if (!attribute) return E_INVALIDARG;
    NodeRef replaced;
    HRESULT hr = AttachAttributeNode(home_, element_, attribute, &replaced);
    if (FAILED(hr) || !item) return hr;
    attribute->AddRef();
    *item = attribute;
    return S_OK;
  }
  STDMETHODIMP removeNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (item) *item = nullptr;
    if (!name) return E_INVALIDARG;
    return Remove(FindAttribute(element_, TextOf(name)), item);
  }
  STDMETHODIMP get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    std::vector<NodeRef> all = AttributesOf(element_);
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return S_FALSE;
    return ReturnNode(home_, all[index], item);
  }
  STDMETHODIMP get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(AttributesOf(element_).size());
    return S_OK;
  }
  STDMETHODIMP getQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (!baseName) return E_INVALIDARG;
    // A null uri reads as the empty string.
    return ReturnNode(home_, FindAttributeNs(element_, TextOf(baseName), TextOf(uri)), item);
  }
  STDMETHODIMP removeQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** item) override {
    if (item) *item = nullptr;
    if (!baseName) return E_INVALIDARG;
    return Remove(FindAttributeNs(element_, TextOf(baseName), TextOf(uri)), item);
  }

 private:
  // Takes the lookup's result as it is; nothing found gives S_FALSE and no change. Wrapping before
  // detaching also means that E_OUTOFMEMORY leaves the element as it was. The reference WrapNode
  // returns passes straight to the caller.
  HRESULT Remove(NodeRef found, IXMLDOMNode** item) {
    if (!found.node) return S_FALSE;
    // The removed node is wrapped first: a declaration cannot be found once
    // it is off its element.
    IXMLDOMNode* removed = item ? WrapNode(home_, found) : nullptr;
    if (item && !removed) return E_OUTOFMEMORY;
    DetachAttribute(*home_.tree, found);
    if (item) *item = removed;
    return S_OK;
  }

  xmlNodePtr element_;
};

// Holds its own copy of the failure, so an error object fetched earlier does not change when the
// document loads again. The URL, source text and file position are not tracked and give fixed
// answers.
class ParseError final : public NoDispatch<IXMLDOMParseError> {
 public:
  explicit ParseError(const ParseFailure& failure) : failure_(failure) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IDispatch, IXMLDOMParseError>(riid, ppv);
  }
  STDMETHODIMP get_errorCode(LONG* code) override { return Number(failure_.code, code); }
  STDMETHODIMP get_url(BSTR* url) override { return ReturnBstr("", url); }
  STDMETHODIMP get_reason(BSTR* reason) override { return ReturnBstr(failure_.reason, reason); }
  STDMETHODIMP get_srcText(BSTR* text) override { return ReturnBstr("", text); }
  STDMETHODIMP get_line(LONG* line) override { return Number(failure_.line, line); }
  STDMETHODIMP get_linepos(LONG* column) override { return Number(failure_.column, column); }
  STDMETHODIMP get_filepos(LONG* position) override { return Number(0, position); }

 private:
  static HRESULT Number(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  ParseFailure failure_;
};

}  // namespace

// The null parent selects the fixed form of the list. Like the other factories here, it reports a
// failed allocation as null, which the caller turns into E_OUTOFMEMORY.
IXMLDOMNodeList* NewNodeList(const NodeHome& home, std::vector<NodeRef> nodes) {
  return new (std::nothrow) NodeList(home, std::move(nodes), nullptr);
}

// The empty vector is not looked at while parent is set. A null parent would give a list that
// stays empty.
IXMLDOMNodeList* NewChildList(const NodeHome& home, xmlNodePtr parent) {
  return new (std::nothrow) NodeList(home, {}, parent);
}

IXMLDOMNamedNodeMap* NewAttributeMap(const NodeHome& home, xmlNodePtr element) {
  return new (std::nothrow) AttributeMap(home, element);
}

IXMLDOMParseError* NewParseError(const ParseFailure& failure) { return new (std::nothrow) ParseError(failure); }

}  // namespace winplat::xml
