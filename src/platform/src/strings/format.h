// The one printf-style formatter behind every formatting entry point of the
// layer, wide and narrow.
#pragma once

#include <cstdarg>
#include <string>

namespace winplat::detail {

// Formats by the C locale's rules whatever locale the process has set:
// always '.' as the decimal point and no digit grouping, because the text
// goes into mark-up, names and files that must read the same everywhere.
//
// Sizes follow Windows, where long is 32 bits: "l" and no size read an int,
// "h" a short, "hh" a char, "ll" and "I64" 64 bits, "I", "z" and "t"
// pointer-sized, "L" a long double.
// Strings: in the wide form %s and %c take WCHAR text and %S, %hs, %hc a
// narrow one; in the narrow form %s and %c take char text and %S, %ls, %ws,
// %lc a WCHAR one. Narrow text met by the other form is UTF-8 both ways. A
// null string prints "(null)". A precision counts the argument's units and
// never leaves half of a surrogate pair or of a UTF-8 sequence that it
// converts.
//
// Appends to `out`; false for a null format, %n, or a conversion it does
// not know (what was appended is then of no use).
bool FormatV(std::u16string& out, const char16_t* format, va_list args);
bool FormatV(std::string& out, const char* format, va_list args);

}  // namespace winplat::detail
