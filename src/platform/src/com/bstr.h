// BSTRs made from the layer's own strings, for the getters of its COM
// objects.
#pragma once

#include <win/com.h>

#include <string_view>

namespace winplat::detail {

// A new BSTR that the caller frees, or null when memory runs out.
BSTR NewBstr(std::u16string_view text);
BSTR NewBstr(std::string_view utf8);
// Stores a new BSTR of the text in *out: S_OK, E_POINTER for a null out, or
// E_OUTOFMEMORY.
HRESULT ReturnBstr(std::u16string_view text, BSTR* out);
HRESULT ReturnBstr(std::string_view utf8, BSTR* out);

}  // namespace winplat::detail
