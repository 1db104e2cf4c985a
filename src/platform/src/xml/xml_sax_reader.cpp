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

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <utility>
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
int Len(const std::u16string& s) { return static_cast<int>(s.size()); }

// What a namespace declaration's attribute is called when it names a prefix.
const xmlChar kXmlns[] = "xmlns";

// Element names, attribute names and namespace names, each converted once
// a parse. libxml2 interns them in the parser's dictionary, so within one
// parse a pointer the dictionary owns always stands for the same text; a
// text outside it is converted anew and kept only until the next element.
class NameTable {
 public:
  // Must run whenever the dictionary changes: the keys are bare addresses, and a new dictionary
  // may put other text at an old one. It ends the life of every string handed out except the empty
  // one.
  void Reset(xmlDictPtr dict) {
    dict_ = dict;
    names_.clear();
    qNames_.clear();
    transient_.clear();
    nameSlots_.fill({});
    qNameSlots_.fill({});
  }
  // Called once an element, before its first name is looked up, so that names outside the
  // dictionary last as long as the attribute list that points at them.
  void ForgetTransient() { transient_.clear(); }

  // A name, or a namespace name as written (see DecodeAmpersands: no name
  // can hold an ampersand, so names pass unchanged).
  const std::u16string& Name(const xmlChar* text) {
    // Null stands for no prefix or no namespace. The empty string belongs to the table, so even
    // this reference survives a Reset.
    if (!text) return empty_;
    NameSlot& slot = nameSlots_[SlotOf(text, nullptr)];
    // An unused slot holds null, which cannot match here because null text has already been
    // answered.
    if (slot.first == text) return *slot.wide;
    // A miss in the slot may only mean that another name took it over, so the map is asked next
    // and the slot is pointed back at this name.
    if (auto it = names_.find(text); it != names_.end()) return *(slot = {text, nullptr, &it->second}).wide;
    std::u16string wide;
    detail::AppendUtf8ToUtf16(DecodeAmpersands(C(text), &scratch_), &wide);
    return Keep(Stable(text), text, nullptr, std::move(wide));
  }
  // "prefix:local", or the local name alone without a prefix.
  const std::u16string& QName(const xmlChar* prefix, const xmlChar* local) {
    if (!prefix) return Name(local);
    // Both pointers choose the slot and both must match, since one prefix goes with many local
    // names.
    NameSlot& slot = qNameSlots_[SlotOf(prefix, local)];
    if (slot.first == prefix && slot.second == local) return *slot.wide;
    if (auto it = qNames_.find({prefix, local}); it != qNames_.end())
      return *(slot = {prefix, local, &it->second}).wide;
    std::u16string wide = Name(prefix);
    wide += u':';
    wide += Name(local);
    // The pair may be remembered only if both halves keep their addresses; one passing pointer
    // makes the whole key unreliable.
    return Keep(Stable(prefix) && Stable(local), prefix, local, std::move(wide));
  }

 private:
  struct PairHash {
    // The standard library has no hash for a pair. Multiplying one half keeps (a, b) and (b, a)
    // from always falling together.
    size_t operator()(const std::pair<const xmlChar*, const xmlChar*>& p) const {
      return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
  };
  // kXmlns is in no dictionary, but it is a constant array whose address always means the same
  // text. It is recognised by address, so callers must pass that very array. Without a dictionary
  // it is the only stable name.
  bool Stable(const xmlChar* text) const { return text == kXmlns || (dict_ && xmlDictOwns(dict_, text) == 1); }
  const std::u16string& Keep(bool stable, const xmlChar* first, const xmlChar* second, std::u16string wide) {
    // An unstable name gets neither a map entry nor a slot, because its address may hold other
    // text next time. Appending to a deque leaves earlier elements where they are, so references
    // already given out for this element stay good.
    if (!stable) return transient_.emplace_back(std::move(wide));
    // A null second pointer marks a single name; QName sends names without a prefix to Name, so
    // the two maps never mix.
    if (!second) {
      const std::u16string& kept = names_.emplace(first, std::move(wide)).first->second;
      return *(nameSlots_[SlotOf(first, nullptr)] = {first, nullptr, &kept}).wide;
    }
    const std::u16string& kept = qNames_.emplace(std::make_pair(first, second), std::move(wide)).first->second;
    return *(qNameSlots_[SlotOf(first, second)] = {first, second, &kept}).wide;
  }

  // A page names few distinct elements and attributes, each many times, so
  // a small direct-mapped table of the names last met answers nearly every
  // look-up before the hash map is asked. The maps never move what they
  // hold, so a slot may point into them until the next Reset.
  struct NameSlot {
    const xmlChar* first = nullptr;
    const xmlChar* second = nullptr;
    const std::u16string* wide = nullptr;
  };
  static constexpr size_t kSlots = 64;
  static size_t SlotOf(const xmlChar* first, const xmlChar* second) {
    // Dictionary entries are at least a few bytes apart; the low bits say little.
    auto bits = reinterpret_cast<uintptr_t>(first) ^ (reinterpret_cast<uintptr_t>(second) * 7);
    // Address 0x1008 alone gives 0x201 ^ 0x8 = 0x209, which is slot 9 of 64; 0x1010 gives slot 10.
    // Folding in the higher bits spreads names that lie 512 bytes apart, which the first shift
    // alone would put in one slot.
    return ((bits >> 3) ^ (bits >> 9)) % kSlots;
  }

  xmlDictPtr dict_ = nullptr;
  // Keyed by address, not by text: the same name at two addresses is simply converted twice.
  std::unordered_map<const xmlChar*, std::u16string> names_;
  std::unordered_map<std::pair<const xmlChar*, const xmlChar*>, std::u16string, PairHash> qNames_;
  std::deque<std::u16string> transient_;
  std::array<NameSlot, kSlots> nameSlots_{};
  std::array<NameSlot, kSlots> qNameSlots_{};
  std::string scratch_;
  const std::u16string empty_;
};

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
      // An unknown name leaves `*value` untouched.
      return E_INVALIDARG;
    }
    return S_OK;
  }

  STDMETHODIMP putFeature(const WCHAR* name, VARIANT_BOOL value) override {
    if (!name) return E_POINTER;
    std::u16string_view n = ViewOf(name);
    if (n == kPrefixesFeature) {
      // FillAttributes reads this for each element, so a change made by a handler during a parse
      // shows from the next list filled.
      reportDeclarations_ = value != VARIANT_FALSE;
      return S_OK;
    }
    // Only the safe settings: namespaces on, DTDs refused, nothing external.
    if (n == kNamespacesFeature || n == kProhibitDtdFeature) return value ? S_OK : E_NOTIMPL;
    // Asking for what already holds succeeds, so callers that set these features off as a
    // precaution go on working; only turning them on is refused.
    if (n == kExternalGeneral || n == kExternalParameter) return value ? E_NOTIMPL : S_OK;
    return E_INVALIDARG;
  }

  STDMETHODIMP getProperty(const WCHAR* name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    // The old contents are overwritten without being released, as for any out parameter. An
    // unknown property therefore leaves VT_EMPTY behind.
    VariantInit(value);
    if (ViewOf(name) != kMaxDepthProperty) return E_INVALIDARG;
    value->vt = VT_I4;
    value->lVal = maxDepth_;
    return S_OK;
  }

  STDMETHODIMP putProperty(const WCHAR* name, VARIANT value) override {
    if (!name) return E_POINTER;
    if (ViewOf(name) != kMaxDepthProperty) return E_INVALIDARG;
    // VT_I4 and VT_INT share the same storage in a VARIANT, so lVal serves both.
    if (value.vt != VT_I4 && value.vt != VT_INT) return E_INVALIDARG;
    // A caller can only tighten the limit: 1 to 256 is accepted, 0 and 257 are not. Parse copies
    // the value when it starts, so a change made during a parse counts from the next one.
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
  // With no handler set the getters give null and S_FALSE, which still passes SUCCEEDED; callers
  // must look at the pointer.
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
  // The base URLs are only kept to be read back; parsing does not consult them. A pointer from the
  // getter is good until the next put.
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

  // The parser hands back job.userData, which Parse sets to the reader itself.
  static SaxReader* Of(void* ctx) { return static_cast<SaxReader*>(ctx); }
  // A handler's failure ends the parse with its HRESULT.
  void Check(HRESULT hr) {
    if (FAILED(hr) && context_) StopParse(context_, hr, "the content handler failed");
  }
  // Asked again before each call to the handler: the call before it may have failed and stopped
  // the parser, or taken the handler away. libxml2 sets disableSAX once it has stopped.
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
  // Filled in by RunParse through job.context. It doubles as the mark of a running parse, so it
  // must be null again between parses or the next one is refused.
  xmlParserCtxtPtr context_ = nullptr;
  NameTable names_;
  // The prefixes the open elements declared, innermost last, and how many
  // each element declared; an element without declarations adds only its
  // count.
  std::vector<std::u16string> declared_;
  std::vector<int> declaredCounts_;
  std::string scratch_;
  std::u16string text_;
};

void SaxReader::OnStartDocument(void* ctx) {
  SaxReader* self = Of(ctx);
  // Only now is the parser's dictionary known. This comes before the Live test because prefixes
  // are looked up and stacked even when no content handler is set.
  if (self->context_) self->names_.Reset(self->context_->dict);
  if (!self->Live()) return;
  // The locator goes first, so that the handler can already ask for positions in startDocument.
  self->Check(self->content_->putDocumentLocator(self));
  if (self->Live()) self->Check(self->content_->startDocument());
}

void SaxReader::OnEndDocument(void* ctx) {
  SaxReader* self = Of(ctx);
  if (self->Live()) self->Check(self->content_->endDocument());
}

// For <a xmlns:p="urn:x" k="1"> the list is xmlns:p at index 0 and k at index 1; with declarations
// switched off, k is at index 0. A default declaration is called plain xmlns, both as local and as
// qualified name. A declaration's own URI is left empty.
void SaxReader::FillAttributes(int nbNamespaces, const xmlChar** namespaces, int nbAttributes,
                               const xmlChar** attributes) {
  SaxAttributes& list = *attributes_;
  list.Clear();
  if (reportDeclarations_) {
    for (int i = 0; i < nbNamespaces; ++i) {
      const xmlChar* prefix = namespaces[2 * i];
      SaxAttribute& a = list.Add();
      a.uri = &names_.Name(nullptr);
      a.localName = &names_.Name(prefix ? prefix : kXmlns);
      a.qName = prefix ? &names_.QName(kXmlns, prefix) : &names_.Name(kXmlns);
      // Name has already decoded the ampersands of the namespace, so the value needs no decoding
      // of its own.
      a.value = names_.Name(namespaces[2 * i + 1]);
    }
  }
  // Each attribute is five pointers: local name, prefix, URI, value, value end.
  for (int i = 0; i < nbAttributes; ++i) {
    // Attribute 1 starts at pointer 5, so its value begins at pointer 8 and ends at pointer 9.
    const xmlChar** at = attributes + 5 * i;
    SaxAttribute& a = list.Add();
    a.localName = &names_.Name(at[0]);
    a.qName = &names_.QName(at[1], at[0]);
    a.uri = &names_.Name(at[2]);
    // libxml2 does not zero-terminate these values; the length must come from the two pointers.
    // The text is appended, which relies on Add having emptied the value.
    detail::AppendUtf8ToUtf16(DecodeAmpersands(std::string_view(C(at[3]), at[4] - at[3]), &scratch_), &a.value);
  }
}

// Order matters here: the depth is counted, the prefixes are stacked, the mappings are announced,
// and only then does startElement follow. The count of defaulted attributes is ignored, since
// without a document type there are no defaults.
void SaxReader::OnStartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                               const xmlChar** attributes) {
  SaxReader* self = Of(ctx);
  if (!EnterElement(self->context_)) return;
  self->names_.ForgetTransient();
  // Copies are stacked, because a name outside the dictionary is forgotten at the next element
  // while its prefix is needed until this one ends. The default namespace is stacked as an empty
  // prefix.
  for (int i = 0; i < nbNamespaces; ++i) self->declared_.push_back(self->names_.Name(namespaces[2 * i]));
  // Pushed before the Live test and also when it is 0, so that each end tag finds exactly its own
  // count.
  self->declaredCounts_.push_back(nbNamespaces);
  if (!self->Live()) return;
  // With three prefixes stacked and two declared here, this points at index 1. The pointer holds
  // through the loop because nothing is stacked meanwhile: a nested parse is turned away before it
  // touches the stack.
  const std::u16string* declared = self->declared_.data() + (self->declared_.size() - nbNamespaces);
  for (int i = 0; i < nbNamespaces && self->Live(); ++i) {
    const std::u16string& ns = self->names_.Name(namespaces[2 * i + 1]);
    self->Check(self->content_->startPrefixMapping(declared[i].c_str(), Len(declared[i]), ns.c_str(), Len(ns)));
  }
  if (!self->Live()) return;
  self->FillAttributes(nbNamespaces, namespaces, nbAttributes, attributes);
  // All three references may be held together, since a later look-up moves none of the strings
  // found earlier.
  const std::u16string &u = self->names_.Name(uri), &l = self->names_.Name(local),
                       &q = self->names_.QName(prefix, local);
  self->Check(
      self->content_->startElement(u.c_str(), Len(u), l.c_str(), Len(l), q.c_str(), Len(q), self->attributes_.Get()));
}

void SaxReader::OnEndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
  SaxReader* self = Of(ctx);
  LeaveElement(self->context_);
  size_t count = 0;
  // Without a count there is nothing to take off, and back() on an empty vector would be
  // undefined.
  if (!self->declaredCounts_.empty()) {
    count = static_cast<size_t>(self->declaredCounts_.back());
    self->declaredCounts_.pop_back();
  }
  // The prefixes leave the stack however the element ends.
  struct Pop {
    std::vector<std::u16string>& stack;
    size_t count;
    // Runs on the early return as well as after the loop below, which still reads these strings
    // and so needs them on the stack until the end.
    ~Pop() { stack.resize(stack.size() - count); }
  } pop{self->declared_, count};
  if (!self->Live()) return;
  const std::u16string &u = self->names_.Name(uri), &l = self->names_.Name(local),
                       &q = self->names_.QName(prefix, local);
  self->Check(self->content_->endElement(u.c_str(), Len(u), l.c_str(), Len(l), q.c_str(), Len(q)));
  // Mappings end after the element, in reverse order: with a and b declared, k = 0 reads b from
  // the top and k = 1 reads a.
  for (size_t k = 0; k < count && self->Live(); ++k) {
    const std::u16string& p = self->declared_[self->declared_.size() - 1 - k];
    self->Check(self->content_->endPrefixMapping(p.c_str(), Len(p)));
  }
}

// Also receives CDATA sections and ignorable whitespace, so a handler cannot tell them from plain
// text. One run of text may arrive in several calls, and a handler has to join them.
void SaxReader::OnCharacters(void* ctx, const xmlChar* text, int length) {
  SaxReader* self = Of(ctx);
  if (!self->Live() || length <= 0) return;
  // The buffer is reused to save allocations, so the handler's pointer is good only during the
  // call. `length` counts UTF-8 bytes; the handler gets the count of UTF-16 units instead.
  self->text_.clear();
  detail::AppendUtf8ToUtf16(std::string_view(C(text), static_cast<size_t>(length)), &self->text_);
  self->Check(self->content_->characters(self->text_.c_str(), Len(self->text_)));
}

void SaxReader::OnInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  SaxReader* self = Of(ctx);
  if (!self->Live()) return;
  // An instruction without data gives null, which Wide turns into an empty string. These texts are
  // converted afresh and stay out of the name table.
  std::u16string t = Wide(target), d = Wide(data);
  self->Check(self->content_->processingInstruction(t.c_str(), Len(t), d.c_str(), Len(d)));
}

void SaxReader::OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDoctype(Of(ctx)->context_);
}

// Both kinds of input end here. `fromText` is true for a BSTR, whose text has already been
// converted, so that an encoding named in its declaration no longer applies.
HRESULT SaxReader::Parse(ByteSource source, bool fromText) {
  if (context_) return E_UNEXPECTED;  // parse called from inside a handler
  ParseJob job;
  job.source = std::move(source);
  // Callbacks not set here stay null from the initialiser, and libxml2 skips them; comments are
  // dropped that way.
  job.sax.startDocument = OnStartDocument;
  job.sax.endDocument = OnEndDocument;
  job.sax.startElementNs = OnStartElement;
  job.sax.endElementNs = OnEndElement;
  job.sax.characters = OnCharacters;
  job.sax.cdataBlock = OnCharacters;
  job.sax.ignorableWhitespace = OnCharacters;
  job.sax.processingInstruction = OnInstruction;
  // Both subset callbacks refuse, so a document type is turned away whether it is written inline
  // or refers outside.
  job.sax.internalSubset = OnDoctype;
  job.sax.externalSubset = OnDoctype;
  job.userData = this;
  job.context = &context_;
  job.ignoreDeclaredEncoding = fromText;
  job.maxDepth = maxDepth_;
  // A parse that stopped halfway leaves the prefixes and counts of its open elements behind; they
  // would upset the pairing in this one.
  declared_.clear();
  declaredCounts_.clear();
  names_.Reset(nullptr);
  // The handler may release the reader while it runs.
  ComPtr<SaxReader> keepAlive(this);
  ParseFailure failure;
  HRESULT hr = RunParse(job, &failure, nullptr);
  // Only malformed input is reported to the error handler. A failure from the content handler
  // comes back as its own HRESULT, without a fatalError call.
  if (FAILED(hr) && hr == kXmlParseError) {
    std::u16string message = detail::Utf8ToUtf16(failure.reason);
    // The error handler's answer is ignored: it can neither resume the parse nor change the
    // result. It is called before the error object is set, so nothing it does there can replace
    // the parser's words.
    if (errors_) errors_->fatalError(this, message.c_str(), hr);
    // Whoever sees only the HRESULT finds the parser's words on the
    // thread's error object, as from MSXML.
    SetParseErrorInfo(failure);
  }
  // A handler may have kept a reference to the list. Emptying it first makes each index invalid
  // before the names its items point at are destroyed.
  attributes_->Clear();
  // The table must not carry addresses from this parse's dictionary into the next one.
  names_.Reset(nullptr);
  return hr;
}

HRESULT SaxReader::parse(VARIANT input) {
  // Script callers often pass a variable by reference; one level is unwrapped. The copy is shallow
  // and owns nothing, so it must not be cleared here.
  if (input.vt == (VT_BYREF | VT_VARIANT) && input.pvarVal) input = *input.pvarVal;
  if (input.vt == VT_BSTR) {
    // Held in a local because MemorySource only views the bytes; the parse is finished before
    // `text` goes away.
    std::string text = TextOf(input.bstrVal);
    return Parse(MemorySource(text), true);
  }
  // IDispatch derives from IUnknown and both pointers share the union, so punkVal can be read for
  // either type.
  if ((input.vt != VT_UNKNOWN && input.vt != VT_DISPATCH) || !input.punkVal) return E_INVALIDARG;
  ComPtr<ISequentialStream> stream;
  // An object that offers only the sequential interface is accepted too. IStream derives from
  // ISequentialStream, so either answer fits the one pointer.
  if (FAILED(input.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress())) &&
      FAILED(input.punkVal->QueryInterface(IID_ISequentialStream, stream.ReleaseAndGetVoidAddress())))
    return E_INVALIDARG;
  // Bytes from a stream keep their declared encoding. `stream` holds its reference until the parse
  // is over.
  return Parse(StreamSource(stream.Get()), false);
}

// The variable exists only so that its initialiser runs at load time and makes the class known
// before anyone asks for its CLSID.
const bool g_registered = [] {
  winplat::RegisterInprocClass(CLSID_SAXXMLReader60, detail::CreateInstanceOf<SaxReader>);
  return true;
}();

}  // namespace
}  // namespace winplat::xml
