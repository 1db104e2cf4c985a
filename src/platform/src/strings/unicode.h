// Neutral text conversions that every area of the layer converts through.
#pragma once

#include <string>
#include <string_view>

namespace winplat::detail {

// Ill-formed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// The same conversions appended to `*out`, so that a caller converting
// text after text reuses one string's room.
void AppendUtf16ToUtf8(std::u16string_view text, std::string* out);
void AppendUtf8ToUtf16(std::string_view text, std::u16string* out);
// The lengths those conversions give, counted without making the text: a
// caller asking how much room to make need not pay for the conversion twice.
size_t Utf8LengthOfUtf16(std::u16string_view text);
size_t Utf16LengthOfUtf8(std::string_view text);
// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
// True when `text` holds no lone surrogate.
bool IsValidUtf16(std::u16string_view text);

// The ANSI code page of this platform is Windows-1252, whatever the host's
// locale: files the system reads in the ANSI code page read the same
// everywhere. Bytes that 1252 leaves undefined map to the C1 controls, as
// Windows' own table does.
std::u16string AnsiToUtf16(std::string_view text);
// Characters outside 1252 become `defaultChar`; `usedDefault` tells whether
// that happened.
std::string Utf16ToAnsi(std::u16string_view text, char defaultChar = '?', bool* usedDefault = nullptr);

// Simple case folding for comparisons without regard to case (what Windows
// does for file names and INI keys): ASCII, Latin-1 and the Latin
// Extended-A pairs.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Shorthand for literals and narrow host strings in the layer's own code.
inline std::u16string Widen(std::string_view utf8) { return Utf8ToUtf16(utf8); }
inline std::string Narrow(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

}  // namespace winplat::detail
