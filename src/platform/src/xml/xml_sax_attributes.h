// The attribute list the SAX reader hands to startElement.
#pragma once

#include "xml/xml_com.h"

#include <win/sax.h>

#include <string>
#include <vector>

namespace winplat::xml {

// The names are lent by the reader, which keeps them for the whole parse;
// the value is the item's own, and keeps its room from element to element.
struct SaxAttribute {
  const std::u16string* uri = nullptr;
  const std::u16string* localName = nullptr;
  const std::u16string* qName = nullptr;
  std::u16string value;
};

// One list per reader, refilled for every element; what it hands out is
// valid until the next element starts, as SAX allows.
class SaxAttributes final : public RefCounted<ISAXAttributes> {
 public:
  // The first `count` items are the element's; the rest are kept for
  // their room.
  std::vector<SaxAttribute> items;
  size_t count = 0;

  // The next item to fill, its value emptied.
  SaxAttribute& Add();
  void Clear() { count = 0; }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP getLength(int* length) override;
  STDMETHODIMP getURI(int index, const WCHAR** uri, int* length) override;
  STDMETHODIMP getLocalName(int index, const WCHAR** name, int* length) override;
  STDMETHODIMP getQName(int index, const WCHAR** name, int* length) override;
  STDMETHODIMP getName(int index, const WCHAR** uri, int* uriLength, const WCHAR** localName, int* localLength,
                       const WCHAR** qName, int* qLength) override;
  STDMETHODIMP getIndexFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                int* index) override;
  STDMETHODIMP getIndexFromQName(const WCHAR* qName, int qLength, int* index) override;
  STDMETHODIMP getType(int index, const WCHAR** type, int* length) override;
  STDMETHODIMP getTypeFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                               const WCHAR** type, int* length) override;
  STDMETHODIMP getTypeFromQName(const WCHAR* qName, int qLength, const WCHAR** type, int* length) override;
  STDMETHODIMP getValue(int index, const WCHAR** value, int* length) override;
  STDMETHODIMP getValueFromName(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength,
                                const WCHAR** value, int* length) override;
  STDMETHODIMP getValueFromQName(const WCHAR* qName, int qLength, const WCHAR** value, int* length) override;

 private:
  const SaxAttribute* At(int index) const;
  int Find(const WCHAR* uri, int uriLength, const WCHAR* localName, int localLength) const;
  int FindQName(const WCHAR* qName, int qLength) const;
};

}  // namespace winplat::xml
