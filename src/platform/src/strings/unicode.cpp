/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, measures and validates it, and compares
 * UTF-16 without regard to case. The UTF conversions alternate two steps: AsciiRun finds a stretch
 * of ASCII to copy unit by unit, and whatever stops the run is decoded to one code point and
 * encoded again. The length functions walk the text the same way but only add up sizes, so a
 * change to how ill-formed input is replaced must reach both or the lengths stop matching. No
 * state is kept between calls; the UTF-8 decoder reports its progress through the caller's index.
 */
#include "strings/unicode.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace winplat::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Takes the code point as given: surrogates and values above U+10FFFF must be replaced before the
// call. U+20AC, for example, takes the three-byte branch and comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here; its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
    // DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i past it and returns the
// code point. Ill-formed input gives U+FFFD for each maximal subpart (the
// longest prefix that could have begun a valid sequence), the substitution
// Unicode recommends, so that one bad byte never swallows the next
// character.
char32_t DecodeUtf8(std::string_view text, size_t& i, bool& ok) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  ok = true;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // Bytes 80..C1 and F5..FF can't begin a sequence, so they get length 0 and are replaced one at a
  // time.
  int length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (length == 0) {
    ++i;
    ok = false;
    return kReplacement;
  }
  // The second byte's range also rules out overlong forms, surrogates and
  // code points above U+10FFFF.
  unsigned char low = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
  unsigned char high = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for a length of 2, 3
  // or 4.
  char32_t cp = b0 & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    // The size test comes first so that a cut-off sequence is not read past its end. On failure i
    // moves over the k bytes that fitted but not the one that didn't: E2 82 41 gives one U+FFFD,
    // and the next call reads 41 as "A".
    if (i + k >= text.size() || byte(i + k) < lo || byte(i + k) > hi) {
      i += k;
      ok = false;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

// Windows-1252 bytes 0x80..0x9F; the five it leaves undefined map to the C1
// control of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

namespace {

// Mark-up, names and numbers are mostly ASCII: a run of it is widened or
// narrowed in one step, eight bytes (four units) tested at a time, without
// the per-character encoding. The end of the run.
size_t AsciiRun(std::string_view text, size_t i) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  // A word with a high bit set ends only this loop; the byte loop below then finds the exact
  // place. memcpy is used because the text need not be aligned to eight bytes.
  for (uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

size_t AsciiRun(std::u16string_view text, size_t i) {
  // A unit of 0x80 or more has at least one of its top nine bits set. The mask is the same for
  // each unit, so the host's byte order doesn't matter.
  constexpr uint64_t kHighBits = 0xFF80FF80FF80FF80u;
  for (uint64_t word; i + 4 <= text.size(); i += 4) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < text.size() && text[i] < 0x80) ++i;
  return i;
}

// The plain cast is right only because AsciiRun has vouched for the range; any other character
// would need real encoding.
template <class Out, class Char>
void AppendAscii(Out& out, std::basic_string_view<Char> text, size_t from, size_t to) {
  size_t at = out.size();
  out.resize(at + (to - from));
  typename Out::value_type* dest = out.data() + at;
  for (size_t k = from; k < to; ++k) *dest++ = static_cast<typename Out::value_type>(text[k]);
}

}  // namespace

void AppendUtf16ToUtf8(std::u16string_view text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t run = AsciiRun(text, i);
    if (run > i) {
      AppendAscii(*out, text, i, run);
      i = run;
      // The run may reach the end of the text, and text[i] below would then be out of range.
      if (i >= text.size()) break;
    }
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The loop's own increment passes one of
      // the two units, the line below the other.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(*out, c);
  }
}

void AppendUtf8ToUtf16(std::string_view text, std::u16string* out) {
  for (size_t i = 0; i < text.size();) {
    size_t run = AsciiRun(text, i);
    if (run > i) {
      AppendAscii(*out, text, i, run);
      i = run;
      continue;
    }
    bool ok;
    // DecodeUtf8 advances i itself, which is why the loop has no increment. The flag can be
    // ignored because bad input already comes back as U+FFFD.
    AppendUtf16(*out, DecodeUtf8(text, i, ok));
  }
}

size_t Utf8LengthOfUtf16(std::u16string_view text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t run = AsciiRun(text, i);
    length += run - i;
    i = run;
    if (i >= text.size()) break;
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      length += 4;
      ++i;
    } else {
      // A lone surrogate becomes U+FFFD, three bytes like the rest.
      length += c < 0x800 ? 2 : 3;
    }
  }
  return length;
}

size_t Utf16LengthOfUtf8(std::string_view text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size();) {
    size_t run = AsciiRun(text, i);
    if (run > i) {
      length += run - i;
      i = run;
      continue;
    }
    bool ok;
    length += DecodeUtf8(text, i, ok) < 0x10000 ? 1 : 2;
  }
  return length;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Exact for ASCII; other text needs more bytes than units and makes the string grow.
  out.reserve(text.size());
  AppendUtf16ToUtf8(text, &out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // An upper bound: no UTF-8 sequence, well-formed or replaced, gives more units than it has
  // bytes.
  out.reserve(text.size());
  AppendUtf8ToUtf16(text, &out);
  return out;
}

bool IsValidUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    bool ok;
    DecodeUtf8(text, i, ok);
    // The flag has to decide, not the returned value, since a correctly encoded U+FFFD is valid
    // text.
    if (!ok) return false;
  }
  return true;
}

std::u16string AnsiToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    out += b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text, char defaultChar, bool* usedDefault) {
  std::string out;
  out.reserve(text.size());
  bool defaulted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Zero can stand for "not found" because the bytes the table yields start at 0x80.
    char mapped = 0;
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == c) mapped = static_cast<char>(0x80 + k);
    }
    if (mapped) {
      out += mapped;
      continue;
    }
    // A surrogate pair is one character, so both units are consumed for a single default
    // character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    out += defaultChar;
    defaulted = true;
  }
  if (usedDefault) *usedDefault = defaulted;
  return out;
}

// Folds towards upper case, one unit to one unit, so the length of a text never changes.
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE && c != 0xF7) return c - 32;
  // The capital of U+00FF lies outside Latin-1, so subtracting 32 would give the wrong letter.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower case by parity, with two runs offset
    // by one.
    bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In these runs the capital is the odd value: 0x13A folds to 0x139. Elsewhere it is the even
    // one: 0x101 folds to 0x100.
    if (oddRun) return (c & 1) ? c : c - 1;
    // These have no partner next to them; parity would fold them onto an unrelated letter, 0x149
    // onto 0x148 for instance.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c - 1 : c;
  }
  return c;
}

// Orders by folded code unit, not by any language's rules; when one text is a prefix of the other,
// the shorter comes first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace winplat::detail
