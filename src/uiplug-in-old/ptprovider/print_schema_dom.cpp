// Attaching, namespace prefixes and qualified names.
#include "print_schema_dom.h"

#include "schema_text.h"

#include <keyword_table.h>

#include <win/errors.h>

#include <cstdio>
#include <string>
#include <vector>

using schema_text::Arg;
using schema_text::CopyOut;
using schema_text::View;

namespace {

// Names this long are refused before any text is composed from them.
constexpr size_t kMaxNameLength = 10000;
// The counter runs from 0 to 65534, so the last name is nsFFFE and four hex digits are enough for
// each one.
constexpr UINT32 kPrefixSupply = 65535;

// The namespace manager copies into a caller buffer; a short one is told
// how much it needs.
template <class Call>
HRESULT ReadManagerText(Call call, std::u16string* text) {
  // The first try has room for 64 characters. A too-small answer puts the needed length in
  // `length`, and the one retry uses a buffer of that size plus a terminator; a second such answer
  // goes back to the caller as a failure.
  std::vector<WCHAR> buffer(64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int length = static_cast<int>(buffer.size());
    HRESULT hr = call(buffer.data(), &length);
    if (hr == E_XML_BUFFERTOOSMALL && attempt == 0 && length >= 0) {
      buffer.assign(static_cast<size_t>(length) + 1, 0);
      continue;
    }
    // Only S_OK writes `text`. An S_FALSE or failed answer leaves it as the caller had it.
    if (hr == S_OK) text->assign(buffer.data(), static_cast<size_t>(length));
    return hr;
  }
  return E_FAIL;
}

}  // namespace

namespace schema_text {

// Drops what XML 1.0 cannot hold: control characters other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF. The text a, U+0001, b comes out as "ab".
std::u16string XmlCarriableText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    // A proper pair is copied whole and `i` steps past its low half; otherwise the next round
    // would take that half for a stray one and drop it.
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += c;
      out += text[++i];
      continue;
    }
    if (high || low || c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    out += c;
  }
  return out;
}

}  // namespace schema_text

PrintSchemaDom::~PrintSchemaDom() { Detach(); }

HRESULT PrintSchemaDom::Attach(IXMLDOMDocument2* document, IPrintCoreHelper* helper) {
  return AttachTo(document, helper, nullptr);
}

HRESULT PrintSchemaDom::Attach(IXMLDOMDocument2* document, IPrintCoreHelper* helper, std::u16string_view text) {
  return AttachTo(document, helper, &text);
}

// Null arguments are refused before anything changes, but any later failure leaves the object
// detached, with the earlier document gone too. A null `text` means there is no source to scan, so
// the declarations are looked for in the DOM.
HRESULT PrintSchemaDom::AttachTo(IXMLDOMDocument2* document, IPrintCoreHelper* helper,
                                 const std::u16string_view* text) {
  if (!document || !helper) return E_INVALIDARG;
  Detach();
  document_ = ComPtr<IXMLDOMDocument2>(document);
  HRESULT hr = helper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, 0, IID_IMXNamespaceManager,
                                                   namespaces_.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr) && !namespaces_) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = document_->get_documentElement(root_.ReleaseAndGetAddressOf());
  // A document without a root (S_FALSE) has nothing to work on.
  if (hr == S_FALSE || (SUCCEEDED(hr) && !root_)) hr = E_FAIL;
  if (FAILED(hr)) {
    Detach();
    return hr;
  }
  // A document that cannot be walked is still worked on, looking every
  // namespace up where it is used.
  rootDeclaresAll_ = (text && OnlyRootDeclaresIn(*text)) || FindDeclarationsBelowRoot() == S_FALSE;
  return S_OK;
}

// The remembered bindings and the root index describe one document only, so they go with it.
// `prefixCounter_` keeps its value; DeclareNamespacePrefix tests each candidate anyway.
void PrintSchemaDom::Detach() {
  root_.Reset();
  document_.Reset();
  namespaces_.Reset();
  rootDeclaresAll_ = false;
  prefixOfUri_.clear();
  uriOfPrefix_.clear();
  ForgetRootIndex();
}

// The pointer leads into `prefixOfUri_`, and the next Remember may move the vector's contents, so
// use it at once and do not keep it.
const PrintSchemaDom::Binding* PrintSchemaDom::PrefixKnownFor(std::u16string_view uri) const {
  if (!rootDeclaresAll_) return nullptr;
  for (const Binding& b : prefixOfUri_)
    if (b.uri == uri) return &b;
  return nullptr;
}

const PrintSchemaDom::Binding* PrintSchemaDom::UriKnownFor(std::u16string_view prefix) const {
  if (!rootDeclaresAll_) return nullptr;
  for (const Binding& b : uriOfPrefix_)
    if (b.prefix == prefix) return &b;
  return nullptr;
}

// Does nothing while elements below the root may declare namespaces, because an answer found at
// one element might then be wrong at another.
void PrintSchemaDom::Remember(std::vector<Binding>& answers, std::u16string_view prefix, std::u16string_view uri) {
  if (rootDeclaresAll_) answers.push_back({std::u16string(prefix), std::u16string(uri)});
}

// Leaves `*prefix` untouched when nothing is found, so callers must have set it to null. An empty
// prefix with S_OK means that `uri` is the default namespace.
HRESULT PrintSchemaDom::FindPrefixIn(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix) {
  if (const Binding* known = PrefixKnownFor(View(uri))) return CopyOut(known->prefix, prefix);
  HRESULT hr = namespaces_->pushNodeContext(context, VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  std::u16string text;
  hr = ReadManagerText([&](WCHAR* buffer, int* length) { return namespaces_->getPrefix(uri, 0, buffer, length); },
                       &text);
  // Popped before `hr` is looked at, so that each successful push is undone on every path; a
  // context left behind would colour later lookups.
  HRESULT popped = namespaces_->popContext();
  // The manager's E_FAIL counts as "no prefix" here, which lets GetQualifiedName go on to declare
  // one.
  if (hr == S_FALSE || hr == E_FAIL) return S_FALSE;
  if (FAILED(hr)) return hr;
  if (FAILED(popped)) return popped;
  Remember(prefixOfUri_, text, View(uri));
  return CopyOut(text, prefix);
}

HRESULT PrintSchemaDom::FindPrefixForUri(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix) {
  if (!prefix) return E_INVALIDARG;
  *prefix = nullptr;
  if (!context || !uri || !*uri) return E_INVALIDARG;
  if (!Attached()) return E_INVALIDARG;
  return FindPrefixIn(context, uri, prefix);
}

// An empty `prefix` asks for the default namespace. Only bound prefixes are remembered: an unbound
// one may be declared later, and a kept "no" would then be stale.
HRESULT PrintSchemaDom::UriOfPrefix(IXMLDOMNode* context, const std::u16string& prefix, std::u16string* uri) {
  if (const Binding* known = UriKnownFor(prefix)) {
    *uri = known->uri;
    return S_OK;
  }
  uri->clear();
  HRESULT hr = ReadManagerText(
      [&](WCHAR* buffer, int* length) { return namespaces_->getURI(prefix.c_str(), context, buffer, length); }, uri);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return S_FALSE;
  Remember(uriOfPrefix_, prefix, *uri);
  return S_OK;
}

HRESULT PrintSchemaDom::IsPrefixBound(IXMLDOMNode* context, LPCWSTR prefix) {
  std::u16string uri;
  return UriOfPrefix(context, prefix, &uri);
}

// Picks the first generated name not bound in the context's scope, but declares it on the root.
// With the counter at 26 the candidate is ns001A; if that is bound, ns001B is tried next. Rejected
// numbers are not reused.
HRESULT PrintSchemaDom::DeclareNamespacePrefix(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix) {
  if (!prefix) return E_INVALIDARG;
  *prefix = nullptr;
  if (!context || !uri || !*uri || !Attached()) return E_INVALIDARG;
  WCHAR candidate[16];
  for (;;) {
    if (prefixCounter_ >= kPrefixSupply) return E_FAIL;
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "ns%.4X", static_cast<unsigned>(prefixCounter_++));
    for (size_t i = 0; i < sizeof narrow; ++i) {
      candidate[i] = static_cast<WCHAR>(narrow[i]);
      if (!narrow[i]) break;
    }
    HRESULT hr = IsPrefixBound(context, candidate);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
  }
  std::u16string attribute = u"xmlns:";
  attribute += candidate;
  Arg name(attribute);
  ComBstr value(SysAllocString(uri));
  if (!name.ok() || !value.Get()) return E_OUTOFMEMORY;
  // The variant only borrows the string that `value` owns, so it must not be cleared here, or the
  // string would be freed twice.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = value.Get();
  HRESULT hr = root_->setAttribute(name.Get(), text);
  if (FAILED(hr)) return hr;
  // A child whose name had an unbound prefix was left out of the index. The new declaration may
  // bind that prefix, so the index is dropped and built again at the next lookup.
  if (rootHasUnboundNames_) ForgetRootIndex();
  hr = namespaces_->declarePrefix(candidate, uri);
  if (FAILED(hr)) return hr;
  // The new prefix was bound nowhere and the namespace had none in scope.
  Remember(prefixOfUri_, candidate, View(uri));
  Remember(uriOfPrefix_, candidate, View(uri));
  return CopyOut(candidate, prefix);
}

// A bound prefix "p" and the local name "A" give "p:A"; a default namespace gives plain "A". May
// change the document, since a namespace without a prefix gets one declared on the root.
HRESULT PrintSchemaDom::GetQualifiedName(IXMLDOMNode* context, LPCWSTR uri, LPCWSTR localName, BSTR* qualifiedName) {
  if (!qualifiedName) return E_INVALIDARG;
  *qualifiedName = nullptr;
  if (!context || !uri || !*uri || !localName || !Attached()) return E_INVALIDARG;
  // Refused before a prefix is declared for it, so the document is left as
  // it was.
  if (View(localName).size() >= kMaxNameLength) return E_INVALIDARG;
  ComBstr prefix;
  HRESULT hr = FindPrefixIn(context, uri, prefix.ReleaseAndGetAddressOf());
  if (hr == S_FALSE) hr = DeclareNamespacePrefix(context, uri, prefix.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  std::u16string_view p = View(prefix.Get()), local = View(localName);
  if (p.size() >= kMaxNameLength || local.size() >= kMaxNameLength) return E_INVALIDARG;
  // Both parts are under 10000 characters by now, so the total is at most 19999.
  size_t total = p.size() + 1 + local.size();
  if (total < local.size()) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  std::u16string text;
  if (!p.empty()) {
    text.reserve(total);
    text.append(p).append(u":");
  }
  text.append(local);
  return CopyOut(text, qualifiedName);
}

HRESULT PrintSchemaDom::GetXsiTypeName(IXMLDOMNode* context, BSTR* qualifiedName) {
  HRESULT hr = GetQualifiedName(context, XmlSchemaInstanceNamespace, u"type", qualifiedName);
  if (FAILED(hr) || View(*qualifiedName).find(u':') != std::u16string_view::npos) return hr;
  // The document binds xsi as its default namespace: attributes need a
  // prefix of their own.
  SysFreeString(*qualifiedName);
  *qualifiedName = nullptr;
  ComBstr prefix;
  hr = DeclareNamespacePrefix(context, XmlSchemaInstanceNamespace, prefix.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  // Composed here because asking GetQualifiedName again could find the default namespace once more
  // and return a name without a prefix.
  std::u16string text(View(prefix.Get()));
  text += u":type";
  return CopyOut(text, qualifiedName);
}

// Splits at the first colon, as GetLocalPart does: "a:b:c" has the prefix "a" and the local part
// "b:c". Text without a colon is looked up in the default namespace.
HRESULT PrintSchemaDom::GetPrefixUri(IXMLDOMNode* context, LPCWSTR qnameText, BSTR* uri) {
  if (!uri) return E_INVALIDARG;
  *uri = nullptr;
  if (!context || !qnameText || !Attached()) return E_INVALIDARG;
  std::u16string_view text = View(qnameText);
  size_t colon = text.find(u':');
  std::u16string prefix(colon == std::u16string_view::npos ? std::u16string_view() : text.substr(0, colon));
  std::u16string found;
  HRESULT hr = UriOfPrefix(context, prefix, &found);
  if (FAILED(hr)) return hr;
  if (hr != S_OK || found.empty()) return S_FALSE;
  return CopyOut(found, uri);
}

HRESULT PrintSchemaDom::GetLocalPart(LPCWSTR qnameText, BSTR* localName) {
  if (!localName) return E_INVALIDARG;
  *localName = nullptr;
  if (!qnameText) return E_INVALIDARG;
  std::u16string_view text = View(qnameText);
  size_t colon = text.find(u':');
  return CopyOut(colon == std::u16string_view::npos ? text : text.substr(colon + 1), localName);
}

// S_FALSE means that the attribute is missing. An unbound prefix still gives S_OK, with the local
// name filled in and a null URI.
HRESULT PrintSchemaDom::ResolveQNameText(IXMLDOMElement* element, LPCWSTR attributeName, BSTR* uri, BSTR* localName) {
  if (!uri || !localName) return E_INVALIDARG;
  *uri = nullptr;
  *localName = nullptr;
  if (!element || !attributeName || !Attached()) return E_INVALIDARG;
  Arg name(attributeName);
  if (!name.ok()) return E_OUTOFMEMORY;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = element->getAttribute(name.Get(), &value);
  if (hr != S_OK || value.vt != VT_BSTR) {
    VariantClear(&value);
    return FAILED(hr) ? hr : S_FALSE;
  }
  // Takes over the variant's string, so from here on the variant is not cleared.
  ComBstr text(value.bstrVal);
  // Both parts are held locally until both calls succeed, so a failure leaves the caller's two
  // outputs null.
  ComBstr resolved, local;
  hr = GetPrefixUri(element, text.Get(), resolved.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  hr = GetLocalPart(text.Get(), local.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  *uri = resolved.Detach();
  *localName = local.Detach();
  return S_OK;
}

HRESULT PrintSchemaDom::GetNameAttribute(IXMLDOMElement* element, BSTR* uri, BSTR* localName) {
  return ResolveQNameText(element, u"name", uri, localName);
}
