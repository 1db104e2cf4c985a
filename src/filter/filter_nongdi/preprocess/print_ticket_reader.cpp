/*
 * Binds to one merged PrintTicket document, selects nodes from it by XPath and hands their content
 * back as text or integers. The constructor must first learn which prefixes the ticket declares,
 * because the query texts are built from them. A getter checks its arguments, composes a query
 * with XPathQuery, selects one node and extracts its name or value, all inside Answered, which can
 * reply from a TicketAnswers store shared by successive readers of the same document. The helpers
 * below throw on exhausted memory, so the getters run their work inside GuardedHResult.
 */
#include "print_ticket_reader.h"

#include <xd_exception.h>

#include <win/strings.h>

#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace {

// Frees whatever the variant holds on every way out, exceptions included. A string put into it by
// hand must therefore be a BSTR that nobody else frees.
struct ScopedVariant {
  VARIANT v;
  ScopedVariant() { VariantInit(&v); }
  ~ScopedVariant() { VariantClear(&v); }
};

// A BSTR copy of the text; running out of memory is thrown, as every
// failure of a ticket read is.
ComBstr BstrOf(LPCWSTR text) {
  ComBstr copy = ComBstr::Copy(text);
  if (!copy) throw CXDException(E_OUTOFMEMORY);
  return copy;
}

bool IsEmpty(LPCWSTR text) { return !text || !*text; }

// The element's "name" attribute; false when it has none.
bool NameAttribute(IXMLDOMNode* node, HeapStringW* name) {
  // Attributes are reached through the element interface, so a node of another kind ends here with
  // false.
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) || !element.Get())
    return false;
  ComBstr attribute = BstrOf(u"name");
  ScopedVariant value;
  // A missing attribute is reported as S_FALSE, which SUCCEEDED would let through; hence the
  // comparison with S_OK.
  if (element.Get()->getAttribute(attribute.Get(), &value.v) != S_OK || value.v.vt != VT_BSTR) return false;
  // A null BSTR stands for an empty string, so a name that is present but empty still counts as
  // found.
  name->Assign(value.v.bstrVal ? value.v.bstrVal : u"");
  return true;
}

// The node's typed value as text.
HRESULT TypedText(IXMLDOMNode* node, HeapStringW* text) {
  ScopedVariant value;
  HRESULT hr = node->get_nodeTypedValue(&value.v);
  if (FAILED(hr)) return hr;
  // A node with a declared data type can answer with a number or another non-string variant; its
  // plain text is fetched instead, and the variant then owns that BSTR.
  if (value.v.vt != VT_BSTR) {
    BSTR plain = nullptr;
    hr = node->get_text(&plain);
    if (FAILED(hr)) return hr;
    value.v.vt = VT_BSTR;
    value.v.bstrVal = plain;
  }
  if (IsEmpty(value.v.bstrVal))
    text->Free();
  else
    text->Assign(value.v.bstrVal);
  return S_OK;
}

}  // namespace

INT32 ParseTicketInteger(LPCWSTR text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\r' || *text == u'\n') ++text;
  // One sign at most is taken, and reading stops at the first character that is not a digit:
  // "-12.5" gives -12.
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // The limit is 2147483648, one above the largest INT32, so that "-2147483648" is still read
    // whole. Stopping there keeps the 64-bit value below 21474836490 however many digits follow,
    // and the two tests after the loop saturate it.
    if (value > static_cast<long long>(std::numeric_limits<INT32>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<INT32>::max()) return std::numeric_limits<INT32>::max();
  if (value < std::numeric_limits<INT32>::min()) return std::numeric_limits<INT32>::min();
  return static_cast<INT32>(value);
}

bool ParseColor(LPCWSTR text, UINT32* color) {
  // The characters are examined in order and the loop returns at the first that is no hexadecimal
  // digit, the terminator included, so a short text is not read past its end.
  if (!text || !color || text[0] != u'#') return false;
  UINT32 value = 0;
  for (int i = 1; i <= 8; ++i) {
    WCHAR c = text[i];
    UINT32 digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return false;  // also the end of a short text
    // Each digit shifts in four bits. For "#FF336699" the value ends as 0xFF336699, and the mask
    // below drops the leading alpha byte to leave 0x336699.
    value = value << 4 | digit;
  }
  if (text[9] != 0) return false;
  *color = value & 0xFFFFFF;
  return true;
}

// A null prefix becomes an empty one; the refusal comes later, from the steps that call
// RequireFramework.
XPathQuery::XPathQuery(LPCWSTR frameworkPrefix)
    : frameworkPrefix_(BstrOf(frameworkPrefix ? frameworkPrefix : u"")), text_(BstrOf(u"")) {}

XPathQuery::~XPathQuery() = default;

// Builds the longer text in a fresh BSTR and replaces the old one last, so a throw leaves the
// query as it was.
void XPathQuery::Append(LPCWSTR text) {
  UINT have = text_.Length();
  size_t more = wcslen(text);
  // Half the UINT range is the limit because a BSTR records its length in bytes, two for each
  // unit.
  if (more > std::numeric_limits<UINT>::max() / 2 - have) throw CXDException(E_OUTOFMEMORY);
  ComBstr longer(SysAllocStringLen(nullptr, have + static_cast<UINT>(more)));
  if (!longer) throw CXDException(E_OUTOFMEMORY);
  for (UINT i = 0; i < have; ++i) longer.Get()[i] = text_.Get()[i];
  for (size_t i = 0; i < more; ++i) longer.Get()[have + i] = text[i];
  longer.Get()[have + more] = 0;
  text_ = std::move(longer);
}

// Without the prefix a step would name elements in no namespace, and those of the framework
// namespace would not match.
void XPathQuery::RequireFramework() const {
  if (frameworkPrefix_.Length() == 0) throw CXDException(E_FAIL);
}

// With "psf:", "psk:" and "PageMediaSize" the step is //psf:Feature[@name = "psk:PageMediaSize"].
// The prefixes bring their own colon. A second call appends another // step, which matches at any
// depth below the first feature.
void XPathQuery::Feature(LPCWSTR prefix, LPCWSTR name) {
  RequireFramework();
  HeapStringW step;
  step.Format(u"//%sFeature[@name = \"%s%s\"]", frameworkPrefix_.Get(), prefix, name);
  Append(step.Get());
}

// Called after Feature, this narrows the search to properties at any depth below that feature, so
// one inside its Option element is found too.
void XPathQuery::ScoredProperty(LPCWSTR prefix, LPCWSTR name) {
  RequireFramework();
  HeapStringW step;
  step.Format(u"//%sScoredProperty[@name = \"%s%s\"]", frameworkPrefix_.Get(), prefix, name);
  Append(step.Get());
}

// Unlike the other steps this one does not throw on an empty framework prefix; it leaves the query
// text unchanged.
void XPathQuery::ParameterInit(LPCWSTR prefix, LPCWSTR name) {
  if (frameworkPrefix_.Length() == 0) return;
  HeapStringW step;
  step.Format(u"//%sParameterInit[@name = \"%s%s\"]", frameworkPrefix_.Get(), prefix, name);
  Append(step.Get());
}

// Must be the last step. The union joins two complete paths, so the query so far is written out in
// both halves, and anything appended later would extend the right half alone. When both halves
// match, selecting a single node gives the first in document order.
void XPathQuery::Option(LPCWSTR keywordPrefix) {
  RequireFramework();
  HeapStringW query(text_.Get());
  HeapStringW both;
  both.Format(u"%s/%sOption | %s/%sScoredProperty[@name = \"%sOptionName\"]/%sValue", query.Get(),
              frameworkPrefix_.Get(), query.Get(), frameworkPrefix_.Get(), keywordPrefix, frameworkPrefix_.Get());
  text_ = BstrOf(both.Get());
}

// The keys of the answers do not name the document, so the document, its prefixes and its answers
// have to go together.
void TicketAnswers::Clear() {
  document_.Reset();
  for (std::u16string& prefix : prefixes_) prefix.clear();
  answers_.clear();
}

PrintTicketReader::PrintTicketReader(IXMLDOMDocument2* ticket, TicketAnswers* answers) : answers_(answers) {
  if (!ticket) throw CXDException(E_UNEXPECTED);
  document = ComPtr<IXMLDOMDocument2>(ticket);
  // This order also indexes prefixes_ in the store, both when it is filled and when it is read
  // back, so the two arrays must keep the same length and meaning.
  HeapStringW* prefixes[] = {&psfPrefix, &pskPrefix, &xsiPrefix, &xsdPrefix, &privatePrefix};
  if (answers_ && answers_->document_.Get() == ticket) {
    // The prefixes and the selection properties were set up by the reader
    // that filled the store.
    rootName.Assign(u"PrintTicket");
    for (size_t i = 0; i < std::size(prefixes); ++i) prefixes[i]->Assign(answers_->prefixes_[i].c_str());
    return;
  }
  // The answers of another document are dropped before the first query on this one.
  if (answers_) answers_->Clear();
  try {
    rootName.Assign(u"PrintTicket");
    // The language has to be chosen before the first selection, since a document may default to
    // the older XSLPattern syntax.
    ComBstr language = BstrOf(u"SelectionLanguage");
    ScopedVariant xpath;
    xpath.v.vt = VT_BSTR;
    xpath.v.bstrVal = SysAllocString(u"XPath");
    if (!xpath.v.bstrVal) throw CXDException(E_OUTOFMEMORY);
    ThrowIfFailed(document->setProperty(language.Get(), xpath.v));
    // Here "psf" is a name used by the root query alone. Matching goes by namespace, so the root
    // is found whatever prefix the ticket itself uses.
    SetSelectionNamespace(u"psf");

    HeapStringW rootQuery;
    rootQuery.Format(u"//%s:%s", u"psf", rootName.Get());
    ComBstr query = BstrOf(rootQuery.Get());
    ComPtr<IXMLDOMNode> root;
    HRESULT hr = document->selectSingleNode(query.Get(), root.ReleaseAndGetAddressOf());
    if (FAILED(hr)) throw CXDException(hr);
    // Selecting nothing is a success with a null node, so it needs a test of its own.
    if (!root.Get()) throw CXDException(E_FAIL);
    ThrowIfFailed(ReadPrefix(root.Get(), PrintSchemaFrameworkNamespace, &psfPrefix));
    ThrowIfFailed(ReadPrefix(root.Get(), PrintSchemaKeywordsNamespace, &pskPrefix));
    ThrowIfFailed(ReadPrefix(root.Get(), XmlSchemaInstanceNamespace, &xsiPrefix));
    ThrowIfFailed(ReadPrefix(root.Get(), XmlSchemaNamespace, &xsdPrefix));
    ThrowIfFailed(ReadPrefix(root.Get(), PrivateNamespace, &privatePrefix));
    // ReadPrefix succeeds with an empty prefix for an undeclared namespace. The framework's is the
    // one no query can do without; the other four may stay empty.
    if (psfPrefix.GetLength() == 0) throw CXDException(E_FAIL);
    // From here on the queries are written with the ticket's own prefix, so that one is declared
    // for selection, without its colon: "ns0:" is registered as "ns0".
    HeapStringW own(psfPrefix.Get());
    own.Delete(static_cast<INT_PTR>(own.GetLength()) - 1, 1);
    SetSelectionNamespace(own.Get());
    // The store is filled last and its document set after the prefixes, so a store that matches a
    // ticket holds a complete set of them.
    if (answers_) {
      for (size_t i = 0; i < std::size(prefixes); ++i) answers_->prefixes_[i] = prefixes[i]->Get();
      answers_->document_ = document;
    }
  } catch (...) {
    if (answers_) answers_->Clear();
    document.Reset();
    throw;
  }
}

template <class Query>
HRESULT PrintTicketReader::Answered(char16_t kind, std::initializer_list<LPCWSTR> names, HeapStringW* text,
                                    Query query) {
  if (!answers_) return query();
  // The key is the kind of query followed by each name behind a separator. The separator keeps
  // "ab", "c" apart from "a", "bc"; the kind keeps apart queries with equally many names, such as
  // a nested option and a scored property.
  std::u16string key(1, kind);
  for (LPCWSTR name : names) {
    key += u'\x1f';
    key += name;
  }
  auto found = answers_->answers_.find(key);
  if (found != answers_->answers_.end()) {
    // A query that found nothing left the text as it was.
    if (found->second.hr == S_OK) {
      if (found->second.text.empty())
        text->Free();
      else
        text->Assign(found->second.text.c_str());
    }
    return found->second.hr;
  }
  // Another failure, or an exception from the query, leaves no entry, so the next caller asks the
  // document again.
  HRESULT hr = query();
  if (hr == S_OK || hr == E_TICKET_NOT_FOUND)
    answers_->answers_.emplace(std::move(key), TicketAnswers::Answer{hr, hr == S_OK ? text->Get() : u""});
  return hr;
}

PrintTicketReader::~PrintTicketReader() = default;

// Takes the prefix without its colon. Setting the property replaces the earlier declaration, which
// is why the constructor can call this first for the root query and again for the ticket's prefix.
void PrintTicketReader::SetSelectionNamespace(LPCWSTR prefix) {
  HeapStringW text;
  text.Format(u"xmlns:%s='%s'", prefix, PrintSchemaFrameworkNamespace);
  ComBstr name = BstrOf(u"SelectionNamespaces");
  ScopedVariant value;
  value.v.vt = VT_BSTR;
  value.v.bstrVal = SysAllocString(text.Get());
  if (!value.v.bstrVal) throw CXDException(E_OUTOFMEMORY);
  ThrowIfFailed(document->setProperty(name.Get(), value.v));
}

// Searches the root's own attributes for the declaration of the namespace. Not finding one is S_OK
// with an empty prefix, and the first match wins.
HRESULT PrintTicketReader::ReadPrefix(IXMLDOMNode* root, LPCWSTR uri, HeapStringW* prefix) {
  prefix->Free();
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  HRESULT hr = root->get_attributes(attributes.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (!attributes.Get()) return S_OK;
  LONG count = 0;
  hr = attributes.Get()->get_length(&count);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> attribute;
    hr = attributes.Get()->get_item(i, attribute.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!attribute.Get()) continue;
    ComBstr name;
    hr = attribute->get_nodeName(name.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    LPCWSTR attributeName = name ? name.Get() : u"";
    ScopedVariant value;
    hr = attribute.Get()->get_nodeValue(&value.v);
    if (FAILED(hr)) return hr;
    if (value.v.vt != VT_BSTR || !value.v.bstrVal || wcscmp(value.v.bstrVal, uri) != 0) continue;
    // A default declaration, plain "xmlns", gives no prefix that a query or a name could use, so
    // it is passed over.
    if (wcsncmp(attributeName, u"xmlns:", 6) != 0 || attributeName[6] == 0) continue;
    // The colon is kept so that the prefix can be set directly before a name: "xmlns:ns1" gives
    // "ns1:".
    prefix->Format(u"%s:", attributeName + 6);
    return S_OK;
  }
  return S_OK;
}

HRESULT PrintTicketReader::SelectOne(BSTR query, IXMLDOMNode** node) {
  *node = nullptr;
  HRESULT hr = document->selectSingleNode(query, node);
  if (FAILED(hr)) return hr;
  // A selection without a match is turned into a failure code, so callers may use the node
  // whenever the result is a success.
  return *node ? S_OK : E_TICKET_NOT_FOUND;
}

// Takes the node's own Value child if it has one. Otherwise the node may point elsewhere: its
// ParameterRef names a ParameterInit, which is looked up in the whole document.
HRESULT PrintTicketReader::ValueText(IXMLDOMNode* node, HeapStringW* text) {
  HeapStringW step;
  step.Format(u"%sValue", psfPrefix.Get());
  ComBstr valueQuery = BstrOf(step.Get());
  ComPtr<IXMLDOMNode> value;
  HRESULT hr = node->selectSingleNode(valueQuery.Get(), value.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (value.Get()) return TypedText(value.Get(), text);

  step.Format(u"%sParameterRef", psfPrefix.Get());
  ComBstr refQuery = BstrOf(step.Get());
  ComPtr<IXMLDOMNode> reference;
  hr = node->selectSingleNode(refQuery.Get(), reference.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  HeapStringW wanted;
  if (!reference.Get() || !NameAttribute(reference.Get(), &wanted)) return E_TICKET_NOT_FOUND;

  step.Format(u"//%sParameterInit", psfPrefix.Get());
  ComBstr initQuery = BstrOf(step.Get());
  ComPtr<IXMLDOMNodeList> inits;
  hr = document->selectNodes(initQuery.Get(), inits.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  LONG count = 0;
  if (!inits.Get() || FAILED(inits.Get()->get_length(&count))) return E_TICKET_NOT_FOUND;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> init;
    if (FAILED(inits.Get()->get_item(i, init.ReleaseAndGetAddressOf())) || !init.Get()) continue;
    HeapStringW name;
    // Both names come from the ticket with their prefixes still on, so they are compared as they
    // stand. The text of the ParameterInit element includes that of its Value child.
    if (NameAttribute(init.Get(), &name) && wcscmp(name.Get(), wanted.Get()) == 0) return TypedText(init.Get(), text);
  }
  return E_TICKET_NOT_FOUND;
}

void PrintTicketReader::StripPrefix(HeapStringW* text) const {
  if (!text) return;
  for (const HeapStringW* prefix : {&pskPrefix, &privatePrefix}) {
    // An undeclared namespace has no prefix to remove, and an empty one
    // would hide the private prefix behind it.
    if (prefix->GetLength() == 0) continue;
    // For example "psk:ISOA4" becomes "ISOA4". The keyword prefix is tried first, and at most one
    // prefix is removed.
    INT_PTR at = text->Find(prefix->Get());
    if (at < 0) continue;
    text->Delete(at, static_cast<INT_PTR>(prefix->GetLength()));
    return;
  }
}

HRESULT PrintTicketReader::GetFeatureOption(LPCWSTR feature, LPCWSTR prefix, HeapStringW* text) {
  if (!text) return E_POINTER;
  if (IsEmpty(feature) || !prefix) return E_INVALIDARG;
  if (!*prefix) return E_TICKET_NOT_FOUND;
  return GuardedHResult([&] {
    return Answered(u'O', {feature, prefix}, text, [&] {
      XPathQuery query(psfPrefix.Get());
      query.Feature(prefix, feature);
      query.Option(pskPrefix.Get());
      ComPtr<IXMLDOMNode> node;
      HRESULT hr = SelectOne(query.Text(), node.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
      // An Option element carries its keyword in the name attribute. A Value element, chosen by
      // the other half of the union, normally has none, and its content is the keyword.
      if (!NameAttribute(node.Get(), text)) {
        hr = TypedText(node.Get(), text);
        if (FAILED(hr)) return hr;
      }
      StripPrefix(text);
      return S_OK;
    });
  });
}

HRESULT PrintTicketReader::GetNestedFeatureOption(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub,
                                                  LPCWSTR subPrefix, HeapStringW* text) {
  if (!text) return E_POINTER;
  if (IsEmpty(feature) || IsEmpty(sub) || !featurePrefix || !subPrefix) return E_INVALIDARG;
  if (!*featurePrefix || !*subPrefix) return E_TICKET_NOT_FOUND;
  return GuardedHResult([&] {
    return Answered(u'N', {feature, featurePrefix, sub, subPrefix}, text, [&] {
      XPathQuery query(psfPrefix.Get());
      query.Feature(featurePrefix, feature);
      query.Feature(subPrefix, sub);
      query.Option(pskPrefix.Get());
      ComPtr<IXMLDOMNode> node;
      HRESULT hr = SelectOne(query.Text(), node.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
      // A node without a name is still a found option here: the text becomes empty and the result
      // is S_OK.
      if (!NameAttribute(node.Get(), text)) text->Free();
      StripPrefix(text);
      return S_OK;
    });
  });
}

HRESULT PrintTicketReader::GetScoredPropertyText(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR property,
                                                 LPCWSTR propertyPrefix, HeapStringW* text) {
  if (!text) return E_POINTER;
  if (IsEmpty(feature) || IsEmpty(property) || !featurePrefix || !propertyPrefix) return E_INVALIDARG;
  if (!*featurePrefix || !*propertyPrefix) return E_TICKET_NOT_FOUND;
  return GuardedHResult([&] {
    return Answered(u'S', {feature, featurePrefix, property, propertyPrefix}, text, [&] {
      XPathQuery query(psfPrefix.Get());
      query.Feature(featurePrefix, feature);
      query.ScoredProperty(propertyPrefix, property);
      ComPtr<IXMLDOMNode> node;
      HRESULT hr = SelectOne(query.Text(), node.ReleaseAndGetAddressOf());
      return FAILED(hr) ? hr : ValueText(node.Get(), text);
    });
  });
}

HRESULT PrintTicketReader::GetScoredPropertyInt(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR property,
                                                LPCWSTR propertyPrefix, INT32* value) {
  if (!value) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW text;
    HRESULT hr = GetScoredPropertyText(feature, featurePrefix, property, propertyPrefix, &text);
    // The output is written on success alone, so a caller can put its default there first. A value
    // without digits counts as success and stores 0.
    if (SUCCEEDED(hr)) *value = ParseTicketInteger(text.Get());
    return hr;
  });
}

HRESULT PrintTicketReader::GetNestedScoredPropertyText(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub,
                                                       LPCWSTR subPrefix, LPCWSTR property, LPCWSTR propertyPrefix,
                                                       HeapStringW* text) {
  if (!text) return E_POINTER;
  if (IsEmpty(feature) || IsEmpty(sub) || IsEmpty(property) || !featurePrefix || !subPrefix || !propertyPrefix)
    return E_INVALIDARG;
  if (!*featurePrefix || !*subPrefix || !*propertyPrefix) return E_TICKET_NOT_FOUND;
  return GuardedHResult([&] {
    return Answered(u'T', {feature, featurePrefix, sub, subPrefix, property, propertyPrefix}, text, [&] {
      XPathQuery query(psfPrefix.Get());
      // The three steps chain from the outer feature to the sub-feature to the property, so a
      // property of the same name under another sub-feature does not match.
      query.Feature(featurePrefix, feature);
      query.Feature(subPrefix, sub);
      query.ScoredProperty(propertyPrefix, property);
      ComPtr<IXMLDOMNode> node;
      HRESULT hr = SelectOne(query.Text(), node.ReleaseAndGetAddressOf());
      return FAILED(hr) ? hr : ValueText(node.Get(), text);
    });
  });
}

HRESULT PrintTicketReader::GetNestedScoredPropertyInt(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub,
                                                      LPCWSTR subPrefix, LPCWSTR property, LPCWSTR propertyPrefix,
                                                      INT32* value) {
  if (!value) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW text;
    HRESULT hr = GetNestedScoredPropertyText(feature, featurePrefix, sub, subPrefix, property, propertyPrefix, &text);
    if (SUCCEEDED(hr)) *value = ParseTicketInteger(text.Get());
    return hr;
  });
}

HRESULT PrintTicketReader::GetParameterInitText(LPCWSTR name, LPCWSTR prefix, HeapStringW* text) {
  if (!text) return E_POINTER;
  if (IsEmpty(name) || !prefix) return E_INVALIDARG;
  if (!*prefix) return E_TICKET_NOT_FOUND;
  return GuardedHResult([&] {
    return Answered(u'P', {name, prefix}, text, [&] {
      XPathQuery query(psfPrefix.Get());
      // A parameter belongs to no feature, so it is searched for in the whole ticket.
      query.ParameterInit(prefix, name);
      ComPtr<IXMLDOMNode> node;
      HRESULT hr = SelectOne(query.Text(), node.ReleaseAndGetAddressOf());
      return FAILED(hr) ? hr : ValueText(node.Get(), text);
    });
  });
}

HRESULT PrintTicketReader::GetParameterInitInt(LPCWSTR name, LPCWSTR prefix, INT32* value) {
  if (!value) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW text;
    HRESULT hr = GetParameterInitText(name, prefix, &text);
    if (SUCCEEDED(hr)) *value = ParseTicketInteger(text.Get());
    return hr;
  });
}
