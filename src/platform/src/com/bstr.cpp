/*
 * Turns UTF-16 text, or UTF-8 after conversion, into BSTRs and reports the outcome as an HRESULT;
 * on E_OUTOFMEMORY, *out has been set to null.
 */
#include "com/bstr.h"

#include "strings/unicode.h"

namespace winplat::detail {

BSTR NewBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

BSTR NewBstr(std::string_view utf8) { return NewBstr(Utf8ToUtf16(utf8)); }

HRESULT ReturnBstr(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = NewBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnBstr(std::string_view utf8, BSTR* out) {
  if (!out) return E_POINTER;
  *out = NewBstr(utf8);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace winplat::detail
