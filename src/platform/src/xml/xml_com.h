// Plumbing shared by the XML area's COM objects: the platform's
// reference-counted base, the public ComPtr for the references they hold,
// BSTR and VARIANT conversions.
#pragma once

#include "com/bstr.h"
#include "com/com_object.h"

#include <win/com.h>
#include <win/comptr.h>
#include <win/dispatch.h>

#include <string>
#include <string_view>

namespace winplat::xml {

using detail::NewBstr;
using detail::NoDispatch;
using detail::RefCounted;
using detail::ReturnBstr;

// Text of a caller's string, which callers often pass as a plain
// NUL-terminated literal rather than a true BSTR: the length prefix is not
// trusted. Null reads as empty.
std::string TextOf(const WCHAR* text);
std::u16string_view ViewOf(const WCHAR* text);

// The text a VARIANT carries, for the DOM's value setters: strings as they
// are, numbers and booleans in their usual text form. False for other types.
bool VariantText(const VARIANT& value, std::string* text);

// Stores `object` (already holding the reference the caller receives) in
// *out, or releases it when out is null.
template <class T>
HRESULT ReturnObject(T* object, T** out) {
  if (!out) {
    if (object) object->Release();
    return E_POINTER;
  }
  *out = object;
  return object ? S_OK : S_FALSE;
}

}  // namespace winplat::xml
