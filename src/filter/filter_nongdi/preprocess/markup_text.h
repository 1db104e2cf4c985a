// Text helpers of the page mark-up rewrite.
#pragma once

#include <win/errors.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The absolute part name of a relative uri seen from baseFolder (which ends
// in "/"). S_FALSE, and nothing in out, when uri is absolute already; E_FAIL
// when it climbs above the package root.
HRESULT ResolveRelativeUri(const std::u16string& baseFolder, const std::u16string& uri, std::u16string* out);
// Escapes the XML specials, and writes TAB, LF and CR as character
// references so that a parser reading the value back does not normalise
// them to blanks.
void EscapeAttributeValue(std::u16string* text);
// The same escaping, appended to out.
void AppendEscapedAttributeValue(std::u16string_view text, std::u16string* out);
// Splits at space, tab, line feed and carriage return; empty items stay.
std::vector<std::u16string> SplitOnWhitespace(std::u16string_view text);
// The text without leading whitespace.
std::u16string TrimLeadingWhitespace(const std::u16string& text);
// A finite number in mark-up ("12.5", "-3e2"), read without the user's
// locale.
bool ParseMarkupNumber(std::u16string_view text, double* value);

// Hashes a text by its view, so that a map keyed by strings is searched
// with a view of the mark-up's text without a string of its own.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};
