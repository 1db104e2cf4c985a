// Small text and node helpers shared by the PrintSchema document code.
#pragma once

#include <keyword_table.h>

#include <win/comptr.h>
#include <win/xml.h>

#include <string>
#include <string_view>

namespace schema_text {

inline std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

inline bool Same(LPCWSTR a, LPCWSTR b) { return a && b && View(a) == View(b); }

// A new BSTR of the text, null when out of memory.
inline BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

inline HRESULT CopyOut(std::u16string_view text, BSTR* out) {
  *out = NewBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The DOM takes real BSTRs, never plain strings.
class Arg {
 public:
  explicit Arg(LPCWSTR text) : text_(text ? SysAllocString(text) : nullptr) {}
  explicit Arg(std::u16string_view text) : text_(NewBstr(text)) {}
  BSTR Get() const { return text_.Get(); }
  bool ok() const { return text_.Get() != nullptr; }

 private:
  ComBstr text_;
};

// The text with every character that XML cannot carry left out: the C0
// controls but tab, line feed and carriage return, U+FFFE, U+FFFF and
// surrogates without their other half. A document holding one would not be
// well-formed, and no printer draws them.
std::u16string XmlCarriableText(std::u16string_view text);

// True for an element node of the framework namespace with that local name.
inline bool IsFrameworkElement(IXMLDOMNode* node, LPCWSTR localName) {
  DOMNodeType type = NODE_INVALID;
  if (FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT) return false;
  ComBstr uri, name;
  if (node->get_namespaceURI(uri.ReleaseAndGetAddressOf()) != S_OK ||
      node->get_baseName(name.ReleaseAndGetAddressOf()) != S_OK)
    return false;
  return Same(uri.Get(), PrintSchemaFrameworkNamespace) && Same(name.Get(), localName);
}

// The text of the element's name attribute; false when it has none.
inline bool NameText(IXMLDOMElement* element, std::u16string* text) {
  Arg name(u"name");
  if (!name.ok()) return false;
  VARIANT value;
  VariantInit(&value);
  const bool found = element->getAttribute(name.Get(), &value) == S_OK && value.vt == VT_BSTR && value.bstrVal;
  if (found) text->assign(value.bstrVal, SysStringLen(value.bstrVal));
  VariantClear(&value);
  return found;
}

}  // namespace schema_text
