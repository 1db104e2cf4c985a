/*
 * Answers a content handler's questions about the current element's attributes, by index, by
 * namespace and local name, or by qualified name. The reader refills the list with Clear and one
 * Add per attribute, setting three name pointers and the value. A look-up by name is turned into
 * an index, and the index goes through At, which admits only the first `count` items. Give then
 * lends the stored text as pointer and length, so a handler must copy what it wants to keep.
 */
#include "xml/xml_sax_attributes.h"

namespace winplat::xml {
namespace {

const std::u16string kCdata = u"CDATA";

// A negative length means the text is zero-terminated; null reads as empty, whatever the length.
std::u16string_view Span(const WCHAR* text, int length) {
  if (!text) return {};
  if (length < 0) return ViewOf(text);
  return std::u16string_view(text, static_cast<size_t>(length));
}

HRESULT Give(const std::u16string& text, const WCHAR** out, int* length) {
  if (!out || !length) return E_POINTER;
  *out = text.c_str();
  *length = static_cast<int>(text.size());
  return S_OK;
}
// An unset name is answered with an empty string; it is static because the pointer outlives the
// call.
HRESULT Give(const std::u16string* text, const WCHAR** out, int* length) {
  static const std::u16string kEmpty;
  return Give(text ? *text : kEmpty, out, length);
}

}  // namespace

HRESULT SaxAttributes::QueryInterface(REFIID riid, void** ppv) { return AnswerQuery<ISAXAttributes>(riid, ppv); }

// Grows only when no old item is left: after an element with three attributes and a Clear, the
// next three calls reuse items 0 to 2. Growing may move the items, so the reference holds only
// until the next Add. The old name pointers stay, and the caller must set all three, since the
// searches dereference them.
SaxAttribute& SaxAttributes::Add() {
  if (count == items.size()) items.emplace_back();
  SaxAttribute& a = items[count++];
  a.value.clear();
  return a;
}

const SaxAttribute* SaxAttributes::At(int index) const {
  // Tested against `count`, not items.size(), so leftovers of an earlier element stay out of
  // reach.
  if (index < 0 || static_cast<size_t>(index) >= count) return nullptr;
  return &items[index];
}

int SaxAttributes::Find(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength) const {
  std::u16string_view u = Span(uri, uriLength), l = Span(localName, localLength);
  for (size_t i = 0; i < count; ++i) {
    // Attributes without a namespace hold an empty URI, so a null `uri` finds them.
    if (*items[i].uri == u && *items[i].localName == l) return static_cast<int>(i);
  }
  return -1;
}

int SaxAttributes::FindQName(const WCHAR* qName, int qLength) const {
  std::u16string_view q = Span(qName, qLength);
  for (size_t i = 0; i < count; ++i) {
    if (*items[i].qName == q) return static_cast<int>(i);
  }
  return -1;
}

HRESULT SaxAttributes::getLength(int* length) {
  if (!length) return E_POINTER;
  *length = static_cast<int>(count);
  return S_OK;
}

HRESULT SaxAttributes::getURI(int index, const WCHAR** uri, int* length) {
  const SaxAttribute* a = At(index);
  return a ? Give(a->uri, uri, length) : E_INVALIDARG;
}

HRESULT SaxAttributes::getLocalName(int index, const WCHAR** name, int* length) {
  const SaxAttribute* a = At(index);
  return a ? Give(a->localName, name, length) : E_INVALIDARG;
}

HRESULT SaxAttributes::getQName(int index, const WCHAR** name, int* length) {
  const SaxAttribute* a = At(index);
  return a ? Give(a->qName, name, length) : E_INVALIDARG;
}

HRESULT SaxAttributes::getName(int index, const WCHAR** uri, int* uriLength, const WCHAR** localName, int* localLength,
                               const WCHAR** qName, int* qLength) {
  const SaxAttribute* a = At(index);
  if (!a) return E_INVALIDARG;
  HRESULT hr = Give(a->uri, uri, uriLength);
  if (SUCCEEDED(hr)) hr = Give(a->localName, localName, localLength);
  if (SUCCEEDED(hr)) hr = Give(a->qName, qName, qLength);
  return hr;
}

HRESULT SaxAttributes::getIndexFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                        int* index) {
  if (!index) return E_POINTER;
  *index = Find(uri, uriLength, localName, localLength);
  // On a miss the caller gets both -1 in `*index` and the error.
  return *index >= 0 ? S_OK : E_INVALIDARG;
}

HRESULT SaxAttributes::getIndexFromQName(const WCHAR* qName, int qLength, int* index) {
  if (!index) return E_POINTER;
  *index = FindQName(qName, qLength);
  return *index >= 0 ? S_OK : E_INVALIDARG;
}

HRESULT SaxAttributes::getType(int index, const WCHAR** type, int* length) {
  // With document types refused no attribute can have a declared type, so each one is CDATA.
  return At(index) ? Give(kCdata, type, length) : E_INVALIDARG;
}

HRESULT SaxAttributes::getTypeFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                       const WCHAR** type, int* length) {
  // A failed search passes -1 on, which At rejects, giving E_INVALIDARG.
  return getType(Find(uri, uriLength, localName, localLength), type, length);
}

HRESULT SaxAttributes::getTypeFromQName(const WCHAR* qName, int qLength, const WCHAR** type, int* length) {
  return getType(FindQName(qName, qLength), type, length);
}

HRESULT SaxAttributes::getValue(int index, const WCHAR** value, int* length) {
  const SaxAttribute* a = At(index);
  return a ? Give(a->value, value, length) : E_INVALIDARG;
}

HRESULT SaxAttributes::getValueFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                        const WCHAR** value, int* length) {
  return getValue(Find(uri, uriLength, localName, localLength), value, length);
}

HRESULT SaxAttributes::getValueFromQName(const WCHAR* qName, int qLength, const WCHAR** value, int* length) {
  return getValue(FindQName(qName, qLength), value, length);
}

}  // namespace winplat::xml
