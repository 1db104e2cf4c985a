/*
 * Turns wide strings and VARIANT values into UTF-8 text, reading a null string as empty.
 */
#include "xml/xml_com.h"

#include "strings/unicode.h"

#include <cstdio>

namespace winplat::xml {

std::u16string_view ViewOf(const WCHAR* text) {
  if (!text) return {};
  return std::u16string_view(text, std::char_traits<char16_t>::length(text));
}

std::string TextOf(const WCHAR* text) { return detail::Utf16ToUtf8(ViewOf(text)); }

bool VariantText(const VARIANT& value, std::string* text) {
  char buffer[64];
  switch (value.vt) {
    // A null BSTR still succeeds, with empty text; a BSTR holding an embedded null is cut there.
    case VT_BSTR:
      *text = TextOf(value.bstrVal);
      return true;
    case VT_I2:
      *text = std::to_string(value.iVal);
      return true;
    case VT_I4:
    case VT_INT:
      *text = std::to_string(value.lVal);
      return true;
    case VT_UI4:
    case VT_UINT:
      *text = std::to_string(value.ulVal);
      return true;
    case VT_I8:
      *text = std::to_string(value.llVal);
      return true;
    case VT_R8:
      // Seventeen significant digits let a double survive the round trip, so 0.1 becomes
      // 0.10000000000000001.
      std::snprintf(buffer, sizeof buffer, "%.17g", value.dblVal);
      *text = buffer;
      return true;
    case VT_BOOL:
      *text = value.boolVal ? "true" : "false";
      return true;
    default:
      // Other types, VT_EMPTY and VT_NULL included, leave *text untouched.
      return false;
  }
}

}  // namespace winplat::xml
