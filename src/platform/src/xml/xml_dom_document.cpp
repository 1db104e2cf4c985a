// The DOM document (DOMDocument60). Loading is always synchronous; a failed
// load leaves the document empty, as MSXML's does.
#include "xml/xml_dom_node.h"
#include "xml/xml_memstream.h"

#include <win/stream.h>

namespace winplat::xml {
namespace {

// Reason text that load gives to Fail for a string source; the caller reads it back through
// get_parseError.
constexpr const char* kNoUrl = "loading by file name or URL is not supported; pass a stream";

// The document object owns no nodes itself: it works on state_->tree, read afresh at each call.
// Load and Fail put a new tree there instead of emptying the old one, so nodes handed out earlier
// keep their content through the TreePtr they copied from Home(). Both install a tree on failure
// as well, which is why the methods use state_->tree without a null check.
class DomDocument final : public NodeImpl<IXMLDOMDocument2> {
 public:
  DomDocument() : state_(std::make_shared<DocumentState>()) { state_->tree = EmptyTree(); }

  // Looked up at each call, so after a load the same COM object stands for the new tree's document
  // node.
  NodeRef Ref() override { return {state_->tree->docNode(), nullptr}; }
  // Lends `this` without a reference; a node, list or map built from the result takes its own
  // through HomeHolder.
  NodeHome Home() override { return {this, state_, state_->tree}; }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    HRESULT hr = AnswerNode<IXMLDOMDocument, IXMLDOMDocument2>(riid, ppv);
    if (hr != E_NOINTERFACE) return hr;
    // The stream is a separate object over the mark-up as it is now: later edits of the tree do
    // not reach it, and two queries give two streams.
    if (riid == IID_IStream || riid == IID_ISequentialStream) {
      // A fresh stream of the document's mark-up, read from its start.
      IStream* stream = NewXmlMemoryStream(SerializeDocument(state_->tree->doc(), true, true));
      if (!stream) return E_OUTOFMEMORY;
      *ppv = stream;
      return S_OK;
    }
    return E_NOINTERFACE;
  }

  STDMETHODIMP get_doctype(IXMLDOMDocumentType** type) override { return Nothing(type); }
  STDMETHODIMP get_implementation(IXMLDOMImplementation** impl) override { return NotProvided(impl); }
  STDMETHODIMP get_documentElement(IXMLDOMElement** element) override {
    // With no root element the ref is null and ReturnNode answers S_FALSE with a null pointer;
    // getElementsByTagName relies on that to spot an empty document.
    return ReturnNode(Home(), {xmlDocGetRootElement(state_->tree->doc()), nullptr}, element);
  }
  STDMETHODIMP putref_documentElement(IXMLDOMElement* element) override;
  STDMETHODIMP createElement(BSTR tagName, IXMLDOMElement** element) override;
  STDMETHODIMP createDocumentFragment(IXMLDOMDocumentFragment** fragment) override { return NotProvided(fragment); }
  STDMETHODIMP createTextNode(BSTR data, IXMLDOMText** text) override;
  STDMETHODIMP createComment(BSTR, IXMLDOMComment** comment) override { return NotProvided(comment); }
  STDMETHODIMP createCDATASection(BSTR, IXMLDOMCDATASection** cdata) override { return NotProvided(cdata); }
  STDMETHODIMP createProcessingInstruction(BSTR, BSTR, IXMLDOMProcessingInstruction** pi) override {
    return NotProvided(pi);
  }
  STDMETHODIMP createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
  STDMETHODIMP createEntityReference(BSTR, IXMLDOMEntityReference** ref) override { return NotProvided(ref); }
  STDMETHODIMP getElementsByTagName(BSTR tagName, IXMLDOMNodeList** list) override;
  STDMETHODIMP createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
  STDMETHODIMP nodeFromID(BSTR, IXMLDOMNode** node) override { return NotProvided(node); }
  STDMETHODIMP load(VARIANT source, VARIANT_BOOL* isSuccessful) override;
  STDMETHODIMP get_readyState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = 4;  // completed: loads never run in the background
    return S_OK;
  }
  STDMETHODIMP get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_POINTER;
    *error = NewParseError(lastFailure_);
    return *error ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP get_url(BSTR* url) override { return Nothing(url); }
  STDMETHODIMP get_async(VARIANT_BOOL* async) override { return GetFlag(async_, async); }
  STDMETHODIMP put_async(VARIANT_BOOL async) override { return PutFlag(&async_, async); }
  STDMETHODIMP abort() override { return S_OK; }
  STDMETHODIMP loadXML(BSTR text, VARIANT_BOOL* isSuccessful) override;
  STDMETHODIMP save(VARIANT destination) override;
  STDMETHODIMP get_validateOnParse(VARIANT_BOOL* on) override { return GetFlag(validateOnParse_, on); }
  STDMETHODIMP put_validateOnParse(VARIANT_BOOL on) override { return PutFlag(&validateOnParse_, on); }
  STDMETHODIMP get_resolveExternals(VARIANT_BOOL* on) override { return GetFlag(false, on); }
  // External resources are never fetched, whatever the caller asks.
  STDMETHODIMP put_resolveExternals(VARIANT_BOOL on) override { return on ? E_NOTIMPL : S_OK; }
  STDMETHODIMP get_preserveWhiteSpace(VARIANT_BOOL* on) override { return GetFlag(state_->preserveWhiteSpace, on); }
  // Takes effect at the next load. White space that an earlier load stripped does not come back
  // when this is switched on.
  STDMETHODIMP put_preserveWhiteSpace(VARIANT_BOOL on) override { return PutFlag(&state_->preserveWhiteSpace, on); }
  STDMETHODIMP put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP put_ontransformnode(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP get_namespaces(IXMLDOMSchemaCollection** collection) override { return NotProvided(collection); }
  STDMETHODIMP get_schemas(VARIANT* collection) override {
    // Leaves the caller a VARIANT that can be cleared even though the call fails.
    if (collection) VariantInit(collection);
    return E_NOTIMPL;
  }
  STDMETHODIMP putref_schemas(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP validate(IXMLDOMParseError** error) override { return NotProvided(error); }
  STDMETHODIMP setProperty(BSTR name, VARIANT value) override;
  STDMETHODIMP getProperty(BSTR name, VARIANT* value) override;

 protected:
  // Passes on whether the loaded source had a declaration, where save and the IStream answer pass
  // true.
  std::string Markup() override { return SerializeDocument(state_->tree->doc(), hasDeclaration_, false); }

 private:
  static TreePtr EmptyTree() { return std::make_shared<XmlTree>(xmlNewDoc(X("1.0"))); }
  // For things the document lacks: S_FALSE with null, which counts as success. NotProvided is for
  // features that do not exist here and fails with E_NOTIMPL.
  template <class T>
  static HRESULT Nothing(T** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
  }
  template <class T>
  static HRESULT NotProvided(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  static HRESULT GetFlag(bool flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Any nonzero value counts as true, and GetFlag answers in canonical form: a caller that puts 1
  // reads back VARIANT_TRUE, which is -1.
  static HRESULT PutFlag(bool* flag, VARIANT_BOOL value) {
    *flag = value != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT Load(ByteSource source, bool fromText, VARIANT_BOOL* isSuccessful);
  HRESULT Fail(const std::string& reason, VARIANT_BOOL* isSuccessful);
  HRESULT Adopt(xmlNodePtr node, NodeRef* ref);

  // Shared with every NodeHome this document gives out, so a changed setting is seen by nodes that
  // already exist.
  StatePtr state_;
  // Describes the source of the current tree, so it must change together with state_->tree; an
  // empty document has none.
  bool hasDeclaration_ = false;
  // Stored for get_async alone; Load runs to its end before returning, whatever this says.
  bool async_ = true;
  bool validateOnParse_ = true;
  // Read by Load for the next parse. setProperty keeps it between 1 and kMaxElementDepth, so a
  // caller can tighten the limit but not go beyond it.
  int maxDepth_ = kMaxElementDepth;
  ParseFailure lastFailure_;
};

// Common end of load and loadXML. The parse builds a separate document, and the old tree stays
// current until the outcome is known. Input that does not parse gives S_FALSE, not a failure code,
// with the details in lastFailure_; of the failures only E_OUTOFMEMORY is passed on as it is.
HRESULT DomDocument::Load(ByteSource source, bool fromText, VARIANT_BOOL* isSuccessful) {
  if (isSuccessful) *isSuccessful = VARIANT_FALSE;
  // The first bytes tell whether the document has a declaration, which its
  // mark-up then repeats.
  std::string head;
  ParseJob job;
  // The wrapper refers to locals of this call, so the job must not be used after Load returns.
  job.source = [&source, &head](char* buffer, ULONG size, ULONG* read) {
    HRESULT hr = source(buffer, size, read);
    // Each read adds at most 16 bytes, and only while head is shorter than 16, so a source that
    // delivers in small pieces is covered too. Reads of 10 and then 4096 bytes leave 26 bytes in
    // head, and later reads add nothing; the most it can reach is 15 + 16 = 31.
    if (SUCCEEDED(hr) && head.size() < 16) head.append(buffer, std::min<ULONG>(*read, 16));
    return hr;
  };
  job.sax = TreeBuilderHandler();
  // Text from loadXML has been converted to UTF-8, so a declaration that says encoding="UTF-16" no
  // longer describes the bytes being parsed.
  job.ignoreDeclaredEncoding = fromText;
  job.maxDepth = maxDepth_;
  xmlDocPtr doc = nullptr;
  HRESULT hr = RunParse(job, &lastFailure_, &doc);
  if (FAILED(hr)) {
    state_->tree = EmptyTree();
    hasDeclaration_ = false;
    return hr == E_OUTOFMEMORY ? hr : S_FALSE;
  }
  // Done before the tree is published, while no node object can refer to the text nodes that go.
  // Until the XmlTree below takes doc over it is a bare pointer, so an early return between the
  // two steps would leak it.
  if (!state_->preserveWhiteSpace) StripWhitespaceText(reinterpret_cast<xmlNodePtr>(doc));
  state_->tree = std::make_shared<XmlTree>(doc);
  hasDeclaration_ = StartsWithDeclaration(head);
  if (isSuccessful) *isSuccessful = VARIANT_TRUE;
  return S_OK;
}

// Ends a load that is refused before parsing in the same state as a failed parse: empty tree, no
// declaration, S_FALSE. The two zeros stand for a position, as no input was read.
HRESULT DomDocument::Fail(const std::string& reason, VARIANT_BOOL* isSuccessful) {
  if (isSuccessful) *isSuccessful = VARIANT_FALSE;
  state_->tree = EmptyTree();
  hasDeclaration_ = false;
  lastFailure_ = ParseFailure{kXmlParseError, reason, 0, 0};
  return S_FALSE;
}

HRESULT DomDocument::load(VARIANT source, VARIANT_BOOL* isSuccessful) {
  // Scripting callers may pass a variable by reference. One level is unwrapped; the copy takes no
  // reference of its own, so there is nothing to clear.
  if (source.vt == (VT_BYREF | VT_VARIANT) && source.pvarVal) source = *source.pvarVal;
  // A string empties the document and records a reason, while the E_INVALIDARG returns below leave
  // the loaded tree and the last failure as they were.
  if (source.vt == VT_BSTR) return Fail(kNoUrl, isSuccessful);
  // punkVal serves for VT_DISPATCH too: both pointers share the union's storage, and IDispatch
  // derives from IUnknown.
  if ((source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) || !source.punkVal) {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    return E_INVALIDARG;
  }
  ComPtr<ISequentialStream> stream;
  // IStream derives from ISequentialStream, so its pointer may be kept in this variable. The
  // second query is for objects that offer the smaller interface alone.
  if (FAILED(source.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress())) &&
      FAILED(source.punkVal->QueryInterface(IID_ISequentialStream, stream.ReleaseAndGetVoidAddress()))) {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    return E_INVALIDARG;
  }
  return Load(StreamSource(stream.Get()), false, isSuccessful);
}

HRESULT DomDocument::loadXML(BSTR text, VARIANT_BOOL* isSuccessful) {
  // The named string keeps the bytes in place until Load returns. Null text becomes an empty
  // string and goes to the parser like any other.
  std::string utf8 = xml::TextOf(text);
  return Load(MemorySource(utf8), true, isSuccessful);
}

// Writes to streams only; a file name in a VT_BSTR is refused with E_INVALIDARG. If a write fails
// part way, the chunks already accepted stay in the stream.
HRESULT DomDocument::save(VARIANT destination) {
  if ((destination.vt != VT_UNKNOWN && destination.vt != VT_DISPATCH) || !destination.punkVal) return E_INVALIDARG;
  ComPtr<ISequentialStream> stream;
  if (FAILED(destination.punkVal->QueryInterface(IID_ISequentialStream, stream.ReleaseAndGetVoidAddress())))
    return E_INVALIDARG;
  std::string bytes = SerializeDocument(state_->tree->doc(), true, true);
  size_t done = 0;
  while (done < bytes.size()) {
    // Chunks of at most 1 MiB keep the count within a ULONG. 2,500,000 bytes go out as 1,048,576,
    // 1,048,576 and 402,848 when each write is taken whole; after a short write the next chunk
    // starts where that one stopped.
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1 << 20));
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes.data() + done, chunk, &written);
    if (FAILED(hr)) return hr;
    // A stream that reports success but takes nothing would otherwise keep this loop running for
    // ever.
    if (written == 0) return STG_E_MEDIUMFULL;
    done += written;
  }
  return S_OK;
}

// Registers a new, still unattached node with the current tree. Null means that libxml2 could not
// allocate it, so callers hand over the constructor's result unchecked and test only the HRESULT.
HRESULT DomDocument::Adopt(xmlNodePtr node, NodeRef* ref) {
  if (!node) return E_OUTOFMEMORY;
  state_->tree->Adopt(node);
  *ref = {node, nullptr};
  return S_OK;
}

HRESULT DomDocument::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  LONG kind;
  // These three types share the same 32 bits of the union. A VT_UI4 too large for a LONG turns
  // negative and falls to the switch's default.
  if (type.vt == VT_I4 || type.vt == VT_INT || type.vt == VT_UI4) {
    kind = type.lVal;
  } else if (type.vt == VT_I2) {
    kind = type.iVal;
  } else if (type.vt == VT_BSTR) {
    // The position in the table is the node type number: "comment" stands at index 8, which is
    // NODE_COMMENT. The comparison is case-sensitive, and text that matches no name leaves -1,
    // which the switch refuses.
    static const char* const names[] = {
        "", "element", "attribute", "text", "cdatasection", "", "", "processinginstruction", "comment"};
    std::string text = xml::TextOf(type.bstrVal);
    kind = -1;
    for (LONG i = 1; i < 9; ++i) {
      if (text == names[i] && *names[i]) kind = i;
    }
  } else {
    return E_INVALIDARG;
  }
  std::string qname = xml::TextOf(name);
  std::string uri = xml::TextOf(namespaceURI);
  auto [prefix, local] = SplitQName(qname);
  xmlDocPtr doc = state_->tree->doc();
  NodeRef ref;
  HRESULT hr;
  switch (kind) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE: {
      // A prefix needs a namespace to stand for: "p:item" with "urn:x" passes, "p:item" without a
      // URI is refused, and "item" without one is simply in no namespace.
      if (!IsNcName(local) || (!prefix.empty() && (!IsNcName(prefix) || uri.empty()))) return E_INVALIDARG;
      xmlNsPtr ns = nullptr;
      if (!uri.empty()) {
        // The new node has no parent yet, so there is no element whose declaration it could point
        // to; the tree supplies the namespace record instead. libxml2 takes a null prefix as the
        // default namespace.
        ns = state_->tree->SpareNamespace(prefix.empty() ? nullptr : prefix.c_str(), uri.c_str());
        if (!ns) return E_OUTOFMEMORY;
      }
      if (kind == NODE_ELEMENT) {
        hr = Adopt(xmlNewDocNode(doc, ns, X(local.c_str()), nullptr), &ref);
      } else {
        // xmlNewDocProp has no namespace parameter, hence the assignment afterwards. A null attr
        // goes on to Adopt, which turns it into E_OUTOFMEMORY.
        xmlAttrPtr attr = xmlNewDocProp(doc, X(local.c_str()), nullptr);
        if (attr) attr->ns = ns;
        hr = Adopt(reinterpret_cast<xmlNodePtr>(attr), &ref);
      }
      break;
    }
    case NODE_TEXT:
      // Text, CDATA and comment nodes start out empty and ignore the name argument.
      hr = Adopt(xmlNewDocText(doc, X("")), &ref);
      break;
    case NODE_CDATA_SECTION:
      hr = Adopt(xmlNewCDataBlock(doc, X(""), 0), &ref);
      break;
    case NODE_COMMENT:
      hr = Adopt(xmlNewDocComment(doc, X("")), &ref);
      break;
    case NODE_PROCESSING_INSTRUCTION:
      if (!IsNcName(qname)) return E_INVALIDARG;
      hr = Adopt(xmlNewDocPI(doc, X(qname.c_str()), nullptr), &ref);
      break;
    default:
      return E_INVALIDARG;
  }
  if (FAILED(hr)) return hr;
  return ReturnNode(Home(), ref, node);
}

// Unlike createNode, this does not split the name: "p:item" gives an element in no namespace whose
// libxml2 name is the whole of "p:item".
HRESULT DomDocument::createElement(BSTR tagName, IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  std::string name = xml::TextOf(tagName);
  if (xmlValidateQName(X(name.c_str()), 0) != 0) return E_INVALIDARG;
  NodeRef ref;
  HRESULT hr = Adopt(xmlNewDocNode(state_->tree->doc(), nullptr, X(name.c_str()), nullptr), &ref);
  return FAILED(hr) ? hr : ReturnNode(Home(), ref, element);
}

HRESULT DomDocument::createTextNode(BSTR data, IXMLDOMText** text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  std::string content = xml::TextOf(data);
  NodeRef ref;
  HRESULT hr = Adopt(xmlNewDocText(state_->tree->doc(), X(content.c_str())), &ref);
  return FAILED(hr) ? hr : ReturnNode(Home(), ref, text);
}

// Three cases. "id" goes to createNode without a URI. "xmlns" and "xmlns:p" go there with
// kXmlnsUri, by which AttachAttributeNode later knows to write a declaration. "p:id" is built here
// with its name unsplit, because createNode refuses a prefix that comes without a URI.
HRESULT DomDocument::createAttribute(BSTR name, IXMLDOMAttribute** attribute) {
  if (!attribute) return E_POINTER;
  *attribute = nullptr;
  std::string qname = xml::TextOf(name);
  VARIANT kind;
  VariantInit(&kind);
  kind.vt = VT_I4;
  kind.lVal = NODE_ATTRIBUTE;
  // Only xmlns names get a namespace without being asked for one.
  bool declaration = qname == "xmlns" || SplitQName(qname).first == "xmlns";
  ComBstr uri(declaration ? NewBstr(std::string_view(kXmlnsUri)) : nullptr);
  // A null uri is normal for other names, so it means a failed allocation only when a declaration
  // was asked for.
  if (declaration && !uri) return E_OUTOFMEMORY;
  ComPtr<IXMLDOMNode> node;
  HRESULT hr = S_OK;
  if (!declaration && qname.find(':') != std::string::npos) {
    if (xmlValidateQName(X(qname.c_str()), 0) != 0) return E_INVALIDARG;
    xmlAttrPtr attr = xmlNewDocProp(state_->tree->doc(), X(qname.c_str()), nullptr);
    NodeRef ref;
    hr = Adopt(reinterpret_cast<xmlNodePtr>(attr), &ref);
    if (SUCCEEDED(hr)) hr = ReturnNode(Home(), ref, node.ReleaseAndGetAddressOf());
  } else {
    hr = createNode(kind, name, uri.Get(), node.ReleaseAndGetAddressOf());
  }
  if (FAILED(hr)) return hr;
  return node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(attribute));
}

// ElementNode's search covers only what lies below an element, so the root is tested here and put
// first, which keeps document order. A null tagName is refused by that search, yet gives an empty
// list when there is no root to search from.
HRESULT DomDocument::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  ComPtr<IXMLDOMElement> root;
  if (get_documentElement(root.ReleaseAndGetAddressOf()) != S_OK) {
    *list = NewNodeList(Home(), {});
    return *list ? S_OK : E_OUTOFMEMORY;
  }
  // The root is a match too; the rest comes from below it.
  std::string name = xml::TextOf(tagName);
  std::vector<NodeRef> found;
  xmlNodePtr rootNode = xmlDocGetRootElement(state_->tree->doc());
  if (name == "*" || NodeName({rootNode, nullptr}) == name) found.push_back({rootNode, nullptr});
  ComPtr<IXMLDOMNodeList> below;
  HRESULT hr = root->getElementsByTagName(tagName, below.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  LONG length = 0;
  below->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    ComPtr<IXMLDOMNode> item;
    NodeRef ref;
    TreePtr tree;
    // The list hands out COM objects, so each is unwrapped again to get the NodeRef that the
    // combined list stores.
    if (below->get_item(i, item.ReleaseAndGetAddressOf()) == S_OK && UnwrapNode(item.Get(), &ref, &tree))
      found.push_back(ref);
  }
  *list = NewNodeList(Home(), std::move(found));
  return *list ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomDocument::putref_documentElement(IXMLDOMElement* element) {
  NodeRef ref;
  TreePtr tree;
  // The trees must be the same object: an element obtained before the last load still holds the
  // earlier tree and is refused.
  if (!element || !UnwrapNode(element, &ref, &tree) || tree != state_->tree) return E_INVALIDARG;
  xmlNodePtr old = xmlDocGetRootElement(state_->tree->doc());
  // Checked before the removal, so that setting the current root again leaves the tree untouched.
  if (old == ref.node) return S_OK;
  if (old) RemoveChild(*state_->tree, old);
  return InsertChild(*state_->tree, state_->tree->docNode(), ref.node, nullptr);
}

// Property names are case-sensitive and unknown ones give E_FAIL. A value of the wrong VARIANT
// type gives E_INVALIDARG.
HRESULT DomDocument::setProperty(BSTR name, VARIANT value) {
  std::string property = xml::TextOf(name);
  if (property == "SelectionLanguage") {
    if (value.vt != VT_BSTR) return E_INVALIDARG;
    return xml::TextOf(value.bstrVal) == "XPath" ? S_OK : E_FAIL;
  }
  if (property == "SelectionNamespaces") {
    if (value.vt != VT_BSTR) return E_INVALIDARG;
    std::vector<std::pair<std::string, std::string>> parsed;
    std::string text = xml::TextOf(value.bstrVal);
    // Parsed into a local first, so malformed text leaves the previous namespaces in force. The
    // text is stored next to the result because getProperty returns it as it was written.
    if (!ParseSelectionNamespaces(text, &parsed)) return E_FAIL;
    state_->selectionNamespacesText = text;
    state_->selectionNamespaces = std::move(parsed);
    return S_OK;
  }
  if (property == "ProhibitDTD") {
    if (value.vt != VT_BOOL) return E_INVALIDARG;
    // Document type declarations stay refused: tickets come from outside.
    return value.boolVal ? S_OK : E_NOTIMPL;
  }
  if (property == "MaxElementDepth") {
    if (value.vt != VT_I4 && value.vt != VT_INT) return E_INVALIDARG;
    if (value.lVal <= 0 || value.lVal > kMaxElementDepth) return E_INVALIDARG;
    maxDepth_ = value.lVal;
    return S_OK;
  }
  // None of these is stored. NewParser accepts either value, the other three accept only false:
  // AllowXsltScript set to true gives E_NOTIMPL.
  if (property == "NewParser" || property == "ResolveExternals" || property == "AllowDocumentFunction" ||
      property == "AllowXsltScript") {
    if (value.vt != VT_BOOL) return E_INVALIDARG;
    // Only the safe setting of each is available.
    return (property == "NewParser" || !value.boolVal) ? S_OK : E_NOTIMPL;
  }
  return E_FAIL;
}

HRESULT DomDocument::getProperty(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  std::string property = xml::TextOf(name);
  if (property == "SelectionLanguage" || property == "SelectionNamespaces") {
    // vt is set only once the string exists, so after a failed allocation the VARIANT is still
    // empty and can be cleared.
    value->bstrVal = NewBstr(property == "SelectionLanguage" ? std::string("XPath") : state_->selectionNamespacesText);
    if (!value->bstrVal) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
  }
  if (property == "ProhibitDTD") {
    value->vt = VT_BOOL;
    value->boolVal = VARIANT_TRUE;
    return S_OK;
  }
  if (property == "MaxElementDepth") {
    value->vt = VT_I4;
    value->lVal = maxDepth_;
    return S_OK;
  }
  // Also the answer for properties that setProperty accepts without storing, such as NewParser.
  return E_FAIL;
}

// The layer's classes exist as soon as it is loaded.
const bool g_registered = [] {
  // Runs during static initialisation, so other static initialisers cannot count on the class
  // being registered yet: C++ leaves their order across source files open.
  winplat::RegisterInprocClass(CLSID_DOMDocument60, detail::CreateInstanceOf<DomDocument>);
  return true;
}();

}  // namespace
}  // namespace winplat::xml
