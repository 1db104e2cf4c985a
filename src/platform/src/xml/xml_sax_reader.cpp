// The SAX reader (SAXXMLReader60): libxml2's streaming parser driving an
// ISAXContentHandler with MSXML's conventions. Namespace declarations come
// both as prefix mappings and as xmlns attributes; entity and character
// references arrive already replaced.
#include "xml/xml_com.h"
#include "xml/xml_parse.h"
#include "xml/xml_sax_attributes.h"
#include "xml/xml_tree.h"

#include "strings/unicode.h"

#include <win/xml.h>

#include <libxml/SAX2.h>

#include <cstring>
#include <vector>

namespace winplat::xml {
namespace {

const std::u16string kNamespacesFeature = u"http://xml.org/sax/features/namespaces";
const std::u16string kPrefixesFeature = u"http://xml.org/sax/features/namespace-prefixes";
const std::u16string kProhibitDtdFeature = u"prohibit-dtd";
const std::u16string kExternalGeneral = u"http://xml.org/sax/features/external-general-entities";
const std::u16string kExternalParameter = u"http://xml.org/sax/features/external-parameter-entities";
const std::u16string kMaxDepthProperty = u"max-element-depth";

std::u16string Wide(const xmlChar* text) { return text ? detail::Utf8ToUtf16(C(text)) : std::u16string(); }
std::u16string Wide(const xmlChar* text, size_t length) {
  return text ? detail::Utf8ToUtf16(std::string_view(C(text), length)) : std::u16string();
}
std::u16string QName(const xmlChar* prefix, const xmlChar* local) {
  return prefix ? Wide(prefix) + u":" + Wide(local) : Wide(local);
}
int Len(const std::u16string& s) { return static_cast<int>(s.size()); }

// A namespace name as written (see DecodeAmpersands).
std::u16string WideUri(const xmlChar* uri) {
  std::string scratch;
  return uri ? detail::Utf8ToUtf16(DecodeAmpersands(C(uri), &scratch)) : std::u16string();
}

class SaxReader final : public RefCounted<ISAXXMLReader, ISAXLocator> {
 public:
  SaxReader() : attributes_(ComPtr<SaxAttributes>::Adopt(new SaxAttributes)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<ISAXXMLReader, ISAXLocator>(riid, ppv);
  }

  STDMETHODIMP getFeature(const WCHAR* name, VARIANT_BOOL* value) override {
    if (!name || !value) return E_POINTER;
    std::u16string_view n = ViewOf(name);
    if (n == kNamespacesFeature || n == kProhibitDtdFeature) {
      *value = VARIANT_TRUE;
    } else if (n == kPrefixesFeature) {
      *value = reportDeclarations_ ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (n == kExternalGeneral || n == kExternalParameter) {
      *value = VARIANT_FALSE;
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }

  STDMETHODIMP putFeature(const WCHAR* name, VARIANT_BOOL value) override {
    if (!name) return E_POINTER;
    std::u16string_view n = ViewOf(name);
    if (n == kPrefixesFeature) {
      reportDeclarations_ = value != VARIANT_FALSE;
      return S_OK;
    }
    // Only the safe settings: namespaces on, DTDs refused, nothing external.
    if (n == kNamespacesFeature || n == kProhibitDtdFeature) return value ? S_OK : E_NOTIMPL;
    if (n == kExternalGeneral || n == kExternalParameter) return value ? E_NOTIMPL : S_OK;
    return E_INVALIDARG;
  }

  STDMETHODIMP getProperty(const WCHAR* name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    VariantInit(value);
    if (ViewOf(name) != kMaxDepthProperty) return E_INVALIDARG;
    value->vt = VT_I4;
    value->lVal = maxDepth_;
    return S_OK;
  }

  STDMETHODIMP putProperty(const WCHAR* name, VARIANT value) override {
    if (!name) return E_POINTER;
    if (ViewOf(name) != kMaxDepthProperty) return E_INVALIDARG;
    if (value.vt != VT_I4 && value.vt != VT_INT) return E_INVALIDARG;
    if (value.lVal <= 0 || value.lVal > kMaxElementDepth) return E_INVALIDARG;
    maxDepth_ = value.lVal;
    return S_OK;
  }

  STDMETHODIMP getEntityResolver(ISAXEntityResolver** resolver) override {
    if (!resolver) return E_POINTER;
    *resolver = nullptr;
    return S_FALSE;
  }
  // Entities are never resolved: nothing outside the input is read.
  STDMETHODIMP putEntityResolver(ISAXEntityResolver* resolver) override { return resolver ? E_NOTIMPL : S_OK; }
  STDMETHODIMP getContentHandler(ISAXContentHandler** handler) override { return GetHandler(content_, handler); }
  STDMETHODIMP putContentHandler(ISAXContentHandler* handler) override { return PutHandler(&content_, handler); }
  STDMETHODIMP getDTDHandler(ISAXDTDHandler** handler) override {
    if (!handler) return E_POINTER;
    *handler = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP putDTDHandler(ISAXDTDHandler* handler) override { return handler ? E_NOTIMPL : S_OK; }
  STDMETHODIMP getErrorHandler(ISAXErrorHandler** handler) override { return GetHandler(errors_, handler); }
  STDMETHODIMP putErrorHandler(ISAXErrorHandler* handler) override { return PutHandler(&errors_, handler); }
  STDMETHODIMP getBaseURL(const WCHAR** url) override { return GetString(baseUrl_, url); }
  STDMETHODIMP putBaseURL(const WCHAR* url) override {
    baseUrl_ = ViewOf(url);
    return S_OK;
  }
  STDMETHODIMP getSecureBaseURL(const WCHAR** url) override { return GetString(secureBaseUrl_, url); }
  STDMETHODIMP putSecureBaseURL(const WCHAR* url) override {
    secureBaseUrl_ = ViewOf(url);
    return S_OK;
  }

  STDMETHODIMP parse(VARIANT input) override;
  // Nothing is fetched by name: a caller opens the input and passes a stream.
  STDMETHODIMP parseURL(const WCHAR*) override { return E_NOTIMPL; }

  // ISAXLocator
  STDMETHODIMP getColumnNumber(int* column) override {
    if (!column) return E_POINTER;
    *column = context_ ? xmlSAX2GetColumnNumber(context_) : 0;
    return S_OK;
  }
  STDMETHODIMP getLineNumber(int* line) override {
    if (!line) return E_POINTER;
    *line = context_ ? xmlSAX2GetLineNumber(context_) : 0;
    return S_OK;
  }
  STDMETHODIMP getPublicId(const WCHAR** id) override { return GetString(empty_, id); }
  STDMETHODIMP getSystemId(const WCHAR** id) override { return GetString(empty_, id); }

 private:
  template <class T>
  static HRESULT GetHandler(const ComPtr<T>& current, T** out) {
    if (!out) return E_POINTER;
    current.CopyTo(out);
    return current ? S_OK : S_FALSE;
  }
  template <class T>
  static HRESULT PutHandler(ComPtr<T>* slot, T* handler) {
    *slot = ComPtr<T>(handler);
    return S_OK;
  }
  static HRESULT GetString(const std::u16string& text, const WCHAR** out) {
    if (!out) return E_POINTER;
    *out = text.c_str();
    return S_OK;
  }

  static SaxReader* Of(void* ctx) { return static_cast<SaxReader*>(ctx); }
  // A handler's failure ends the parse with its HRESULT.
  void Check(HRESULT hr) {
    if (FAILED(hr) && context_) StopParse(context_, hr, "the content handler failed");
  }
  bool Live() const { return content_ && context_ && !context_->disableSAX; }

  static void OnStartDocument(void* ctx);
  static void OnEndDocument(void* ctx);
  static void OnStartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                             const xmlChar** attributes);
  static void OnEndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri);
  static void OnCharacters(void* ctx, const xmlChar* text, int length);
  static void OnInstruction(void* ctx, const xmlChar* target, const xmlChar* data);
  static void OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*);

  void FillAttributes(int nbNamespaces, const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes);
  HRESULT Parse(ByteSource source, bool fromText);

  const ComPtr<SaxAttributes> attributes_;
  ComPtr<ISAXContentHandler> content_;
  ComPtr<ISAXErrorHandler> errors_;
  bool reportDeclarations_ = true;
  int maxDepth_ = kMaxElementDepth;
  std::u16string baseUrl_, secureBaseUrl_, empty_;
  xmlParserCtxtPtr context_ = nullptr;
  std::vector<std::vector<std::u16string>> mappings_;  // prefixes each open element declared
};

void SaxReader::OnStartDocument(void* ctx) {
  SaxReader* self = Of(ctx);
  if (!self->Live()) return;
  self->Check(self->content_->putDocumentLocator(self));
  if (self->Live()) self->Check(self->content_->startDocument());
}

void SaxReader::OnEndDocument(void* ctx) {
  SaxReader* self = Of(ctx);
  if (self->Live()) self->Check(self->content_->endDocument());
}

void SaxReader::FillAttributes(int nbNamespaces, const xmlChar** namespaces, int nbAttributes,
                               const xmlChar** attributes) {
  std::vector<SaxAttribute>& items = attributes_->items;
  items.clear();
  if (reportDeclarations_) {
    for (int i = 0; i < nbNamespaces; ++i) {
      const xmlChar* prefix = namespaces[2 * i];
      SaxAttribute a;
      a.localName = prefix ? Wide(prefix) : u"xmlns";
      a.qName = prefix ? u"xmlns:" + Wide(prefix) : u"xmlns";
      a.value = WideUri(namespaces[2 * i + 1]);
      items.push_back(std::move(a));
    }
  }
  // Each attribute is five pointers: local name, prefix, URI, value, value end.
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** at = attributes + 5 * i;
    SaxAttribute a;
    a.localName = Wide(at[0]);
    a.qName = QName(at[1], at[0]);
    a.uri = WideUri(at[2]);
    std::string scratch;
    a.value = detail::Utf8ToUtf16(DecodeAmpersands(std::string_view(C(at[3]), at[4] - at[3]), &scratch));
    items.push_back(std::move(a));
  }
}

void SaxReader::OnStartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                               const xmlChar** attributes) {
  SaxReader* self = Of(ctx);
  if (!EnterElement(self->context_)) return;
  std::vector<std::u16string> declared;
  for (int i = 0; i < nbNamespaces; ++i) declared.push_back(Wide(namespaces[2 * i]));
  self->mappings_.push_back(declared);
  if (!self->Live()) return;
  for (int i = 0; i < nbNamespaces && self->Live(); ++i) {
    std::u16string ns = WideUri(namespaces[2 * i + 1]);
    self->Check(self->content_->startPrefixMapping(declared[i].c_str(), Len(declared[i]), ns.c_str(), Len(ns)));
  }
  if (!self->Live()) return;
  self->FillAttributes(nbNamespaces, namespaces, nbAttributes, attributes);
  std::u16string u = WideUri(uri), l = Wide(local), q = QName(prefix, local);
  self->Check(
      self->content_->startElement(u.c_str(), Len(u), l.c_str(), Len(l), q.c_str(), Len(q), self->attributes_.Get()));
}

void SaxReader::OnEndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
  SaxReader* self = Of(ctx);
  LeaveElement(self->context_);
  std::vector<std::u16string> declared;
  if (!self->mappings_.empty()) {
    declared = std::move(self->mappings_.back());
    self->mappings_.pop_back();
  }
  if (!self->Live()) return;
  std::u16string u = WideUri(uri), l = Wide(local), q = QName(prefix, local);
  self->Check(self->content_->endElement(u.c_str(), Len(u), l.c_str(), Len(l), q.c_str(), Len(q)));
  for (auto it = declared.rbegin(); it != declared.rend() && self->Live(); ++it)
    self->Check(self->content_->endPrefixMapping(it->c_str(), Len(*it)));
}

void SaxReader::OnCharacters(void* ctx, const xmlChar* text, int length) {
  SaxReader* self = Of(ctx);
  if (!self->Live() || length <= 0) return;
  std::u16string chars = Wide(text, static_cast<size_t>(length));
  self->Check(self->content_->characters(chars.c_str(), Len(chars)));
}

void SaxReader::OnInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  SaxReader* self = Of(ctx);
  if (!self->Live()) return;
  std::u16string t = Wide(target), d = Wide(data);
  self->Check(self->content_->processingInstruction(t.c_str(), Len(t), d.c_str(), Len(d)));
}

void SaxReader::OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDoctype(Of(ctx)->context_);
}

HRESULT SaxReader::Parse(ByteSource source, bool fromText) {
  if (context_) return E_UNEXPECTED;  // parse called from inside a handler
  ParseJob job;
  job.source = std::move(source);
  job.sax.startDocument = OnStartDocument;
  job.sax.endDocument = OnEndDocument;
  job.sax.startElementNs = OnStartElement;
  job.sax.endElementNs = OnEndElement;
  job.sax.characters = OnCharacters;
  job.sax.cdataBlock = OnCharacters;
  job.sax.ignorableWhitespace = OnCharacters;
  job.sax.processingInstruction = OnInstruction;
  job.sax.internalSubset = OnDoctype;
  job.sax.externalSubset = OnDoctype;
  job.userData = this;
  job.context = &context_;
  job.ignoreDeclaredEncoding = fromText;
  job.maxDepth = maxDepth_;
  mappings_.clear();
  // The handler may release the reader while it runs.
  ComPtr<SaxReader> keepAlive(this);
  ParseFailure failure;
  HRESULT hr = RunParse(job, &failure, nullptr);
  if (FAILED(hr) && hr == kXmlParseError) {
    std::u16string message = detail::Utf8ToUtf16(failure.reason);
    if (errors_) errors_->fatalError(this, message.c_str(), hr);
    // Whoever sees only the HRESULT finds the parser's words on the
    // thread's error object, as from MSXML.
    SetParseErrorInfo(failure);
  }
  attributes_->items.clear();
  return hr;
}

HRESULT SaxReader::parse(VARIANT input) {
  if (input.vt == (VT_BYREF | VT_VARIANT) && input.pvarVal) input = *input.pvarVal;
  if (input.vt == VT_BSTR) {
    std::string text = TextOf(input.bstrVal);
    return Parse(MemorySource(text), true);
  }
  if ((input.vt != VT_UNKNOWN && input.vt != VT_DISPATCH) || !input.punkVal) return E_INVALIDARG;
  ComPtr<ISequentialStream> stream;
  if (FAILED(input.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress())) &&
      FAILED(input.punkVal->QueryInterface(IID_ISequentialStream, stream.ReleaseAndGetVoidAddress())))
    return E_INVALIDARG;
  return Parse(StreamSource(stream.Get()), false);
}

const bool g_registered = [] {
  winplat::RegisterInprocClass(CLSID_SAXXMLReader60, detail::CreateInstanceOf<SaxReader>);
  return true;
}();

}  // namespace
}  // namespace winplat::xml
