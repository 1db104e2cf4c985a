/*
 * Formats printf-style text by the Windows rules, for narrow and UTF-16 output from one set of
 * templates. FormatInto copies plain runs and, for each conversion, parses flags, width, precision
 * and size into a Spec, which Convert hands to the function for that kind of argument. Each of
 * these fetches its argument and ends in EmitNumber or EmitText, which apply the width. One
 * va_list is shared by pointer all the way down, so arguments must be fetched in the order the
 * format names them. On failure the text already appended stays in the output.
 */
#include "strings/format.h"

#include "strings/unicode.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace winplat::detail {
namespace {

// The width of the argument to fetch, not the modifier's spelling: several modifiers share one
// value.
enum class Size { kDefault, kChar, kShort, kLong, kLongLong, kPointer, kLongDouble };

// Made anew for each conversion, so nothing carries over from the one before.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Size size = Size::kDefault;
  char conversion = 0;
};

template <class CharT>
void AppendAscii(std::basic_string<CharT>& out, std::string_view text) {
  if constexpr (sizeof(CharT) == 1) {
    out.append(text);
  } else {
    // Goes through unsigned char so that a byte above 0x7F is not sign-extended.
    for (char c : text) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
  }
}

template <class CharT>
void AppendPadding(std::basic_string<CharT>& out, int count, char fill) {
  // The count is negative when the text is wider than the field; nothing is then added and nothing
  // is cut.
  if (count > 0) out.append(static_cast<size_t>(count), static_cast<CharT>(fill));
}

// A number is its prefix (sign, "0x") and its digits; zeros for the width
// go between the two, spaces outside.
template <class CharT>
void EmitNumber(std::basic_string<CharT>& out, const Spec& spec, std::string_view prefix, std::string_view digits,
                bool zeroPadAllowed) {
  // For -42 in "%06d" the prefix is "-", the digits "42" and the pad 3, giving "-00042". Left
  // alignment is tested first, so it overrides the zero flag.
  int pad = spec.width - static_cast<int>(prefix.size() + digits.size());
  if (spec.left) {
    AppendAscii(out, prefix);
    AppendAscii(out, digits);
    AppendPadding(out, pad, ' ');
  } else if (spec.zero && zeroPadAllowed) {
    AppendAscii(out, prefix);
    AppendPadding(out, pad, '0');
    AppendAscii(out, digits);
  } else {
    AppendPadding(out, pad, ' ');
    AppendAscii(out, prefix);
    AppendAscii(out, digits);
  }
}

template <class CharT>
void EmitText(std::basic_string<CharT>& out, const Spec& spec, std::basic_string_view<CharT> text) {
  // Width counts code units, not characters, and text is padded with spaces even when the zero
  // flag is set.
  int pad = spec.width - static_cast<int>(text.size());
  if (!spec.left) AppendPadding(out, pad, ' ');
  out.append(text);
  if (spec.left) AppendPadding(out, pad, ' ');
}

// Takes a pointer to the list so that the caller's position moves on too. Types narrower than int
// arrive promoted to int and must be fetched as that, then cut down: 255 under "%hhd" becomes -1.
int64_t FetchSigned(Size size, va_list* ap) {
  switch (size) {
    case Size::kChar:
      return static_cast<signed char>(va_arg(*ap, int));
    case Size::kShort:
      return static_cast<short>(va_arg(*ap, int));
    case Size::kLongLong:
      return va_arg(*ap, long long);
    case Size::kPointer:
      return va_arg(*ap, intptr_t);
    // The kLong size lands here too, because long has 32 bits on Windows.
    default:
      return va_arg(*ap, int);
  }
}

uint64_t FetchUnsigned(Size size, va_list* ap) {
  switch (size) {
    case Size::kChar:
      return static_cast<unsigned char>(va_arg(*ap, unsigned));
    case Size::kShort:
      return static_cast<unsigned short>(va_arg(*ap, unsigned));
    case Size::kLongLong:
      return va_arg(*ap, unsigned long long);
    case Size::kPointer:
      return va_arg(*ap, uintptr_t);
    default:
      return va_arg(*ap, unsigned);
  }
}

std::string Digits(uint64_t value, int base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Base 8 is the longest in use, with 22 digits for 64 bits. The digits are filled in from the
  // end, lowest first.
  char digits[64];
  char* first = std::end(digits);
  // The test comes last so that 0 still yields one digit.
  do {
    *--first = set[value % base];
    value /= base;
  } while (value);
  return std::string(first, std::end(digits));
}

template <class CharT>
void FormatInteger(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  char c = spec.conversion;
  bool isSigned = c == 'd' || c == 'i';
  uint64_t magnitude;
  std::string prefix;
  if (isSigned) {
    int64_t v = FetchSigned(spec.size, ap);
    // Subtracting as unsigned gives the right magnitude even for the lowest int64_t, whose
    // negation would overflow.
    magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    prefix = v < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  } else {
    magnitude = FetchUnsigned(spec.size, ap);
  }
  int base = c == 'x' || c == 'X' ? 16 : c == 'o' ? 8 : 10;
  // A precision of 0 prints nothing for 0, as C says.
  std::string digits = spec.precision == 0 && magnitude == 0 ? "" : Digits(magnitude, base, c == 'X');
  // Precision is a least number of digits: 7 under "%.3d" becomes "007". With no precision, -1 is
  // never above the length.
  if (spec.precision > static_cast<int>(digits.size())) digits.insert(0, spec.precision - digits.size(), '0');
  if (spec.alt && base == 16 && magnitude != 0) prefix = c == 'X' ? "0X" : "0x";
  // For octal the mark is a leading zero, added only if the digits do not already begin with one;
  // 0 at precision 0, left empty above, becomes "0".
  if (spec.alt && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(digits.begin(), '0');
  // A given precision turns off zero padding, so 7 under "%08.3d" is five spaces and "007".
  EmitNumber(out, spec, prefix, digits, spec.precision < 0);
}

template <class CharT>
void FormatPointer(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  // Windows prints a pointer as all of its hexadecimal digits, upper case.
  std::string digits = Digits(reinterpret_cast<uintptr_t>(va_arg(*ap, void*)), 16, true);
  // Filled up to two digits a byte, so with 8-byte pointers 0x1234 shows as 0000000000001234.
  digits.insert(0, sizeof(void*) * 2 - digits.size(), '0');
  EmitNumber(out, spec, "", digits, false);
}

// Takes the magnitude only and answers in lower case; FormatFloat adds the sign and the "0x",
// which std::to_chars leaves out, and raises the case.
std::string FloatDigits(double magnitude, const Spec& spec) {
  char lower = static_cast<char>(spec.conversion | 0x20);
  if (std::isinf(magnitude)) return "inf";
  if (std::isnan(magnitude)) return "nan";
  std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                             : lower == 'e' ? std::chars_format::scientific
                             : lower == 'g' ? std::chars_format::general
                                            : std::chars_format::hex;
  // Without a precision, "%a" keeps -1 and gets the shortest exact form; the others default to 6.
  int precision = spec.precision < 0 && lower != 'a' ? 6 : spec.precision;
  if (lower == 'g' && precision == 0) precision = 1;
  // The widest fixed form of a double has 309 digits before the point.
  // Mark-up prints many numbers a page, each at a precision of a few
  // digits: those need no block of their own.
  size_t room = 400 + static_cast<size_t>(precision < 0 ? 0 : precision);
  char local[464];
  std::vector<char> buffer;
  // The array serves precisions up to 64, since 400 + 64 is its size; 65 is the first to allocate.
  if (room > sizeof local) buffer.resize(room);
  char* first = buffer.empty() ? local : buffer.data();
  char* last = first + (buffer.empty() ? sizeof local : buffer.size());
  // std::to_chars never looks at the locale, which is why it is used here.
  std::to_chars_result r = precision < 0 ? std::to_chars(first, last, magnitude, format)
                                         : std::to_chars(first, last, magnitude, format, precision);
  std::string digits(first, r.ptr);
  if (spec.alt && precision == 0 && (lower == 'f' || lower == 'e')) {
    // The '#' flag keeps the point when no digits follow it: 3 becomes "3." under "%#.0f" and
    // "3.e+00" under "%#.0e", where it goes before the exponent.
    size_t at = lower == 'e' ? digits.find('e') : digits.size();
    digits.insert(at, 1, '.');
  }
  return digits;
}

template <class CharT>
void FormatFloat(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  double value = spec.size == Size::kLongDouble ? static_cast<double>(va_arg(*ap, long double)) : va_arg(*ap, double);
  bool finite = std::isfinite(value);
  // The sign bit is read instead of testing for less than 0, so that -0.0 keeps its minus.
  std::string prefix = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  bool hex = (spec.conversion | 0x20) == 'a';
  if (hex && finite) prefix += "0x";
  std::string digits = FloatDigits(std::fabs(value), spec);
  bool upper = spec.conversion >= 'A' && spec.conversion <= 'Z';
  if (upper) {
    for (char& ch : prefix) ch = static_cast<char>(ch == 'x' ? 'X' : ch);
    for (char& ch : digits) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  }
  // Infinity and NaN are padded with spaces even under the zero flag, as "00inf" would be no
  // number.
  EmitNumber(out, spec, prefix, digits, finite);
}

// Whether a %s or %c argument is WCHAR text, given the form being produced.
template <class CharT>
bool ArgumentIsWide(const Spec& spec) {
  // An explicit size wins over the letter's case. Without one, %s and %c take text in the format's
  // own form and %S and %C the other: "%S" in a UTF-16 format expects narrow text.
  if (spec.size == Size::kShort) return false;
  if (spec.size == Size::kLong) return true;
  bool native = spec.conversion == 's' || spec.conversion == 'c';
  bool wideForm = sizeof(CharT) == 2;
  return native ? wideForm : !wideForm;
}

std::u16string_view BoundedView(const char16_t* text, int precision) {
  // Here and in the narrow form below, the limit is tested before the unit is read, so a text
  // without a terminator may be passed if the precision covers no more than its length.
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n]) ++n;
  return {text, n};
}

std::string_view BoundedView(const char* text, int precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n]) ++n;
  return {text, n};
}

// A precision that cuts a character in two drops its first half rather
// than leaving a lone surrogate or a replacement character. Native narrow
// text is left as cut: it may be ANSI, where no byte begins a sequence.
std::u16string_view WithoutCutPair(std::u16string_view text, int precision) {
  if (precision >= 0 && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.remove_suffix(1);
  return text;
}

// Walks back over at most three continuation bytes to the lead byte and compares the length it
// calls for with what is there. "a€" is 61 E2 82 AC; cut at 3, the lead E2 needs 3 bytes and has
// 2, so only "a" is left. Text that ends in a whole sequence or in ASCII is returned unchanged.
std::string_view WithoutCutSequence(std::string_view text, int precision) {
  if (precision < 0) return text;
  size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && text.size() - start < 3) --start;
  if (start == 0 || static_cast<unsigned char>(text[start - 1]) < 0xC0) return text;
  unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text.size() - (start - 1) < need ? text.substr(0, start - 1) : text;
}

// The precision counts units of the argument, before conversion, so the result may be longer or
// shorter than it.
std::u16string TextOf(const char* text, int precision) {
  return Utf8ToUtf16(WithoutCutSequence(BoundedView(text, precision), precision));
}
std::string TextOf(const char16_t* text, int precision) {
  return Utf16ToUtf8(WithoutCutPair(BoundedView(text, precision), precision));
}

template <class CharT>
void FormatString(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  using View = std::basic_string_view<CharT>;
  using Other = std::conditional_t<sizeof(CharT) == 2, char, char16_t>;
  bool wide = ArgumentIsWide<CharT>(spec);
  bool native = wide == (sizeof(CharT) == 2);
  // Text already in the output's form is appended straight from the argument, without a copy.
  if (native) {
    const CharT* text = va_arg(*ap, const CharT*);
    if (!text) {
      // A null pointer prints as "(null)" in full: the precision does not shorten it, though the
      // width applies.
      std::basic_string<CharT> null;
      AppendAscii(null, "(null)");
      EmitText(out, spec, View(null));
      return;
    }
    View shown = BoundedView(text, spec.precision);
    if constexpr (sizeof(CharT) == 2) shown = WithoutCutPair(shown, spec.precision);
    EmitText(out, spec, shown);
    return;
  }
  const Other* text = va_arg(*ap, const Other*);
  std::basic_string<CharT> converted;
  if (text) {
    converted = TextOf(text, spec.precision);
  } else {
    AppendAscii(converted, "(null)");
  }
  EmitText(out, spec, View(converted));
}

template <class CharT>
void FormatChar(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  // A character is promoted to int when passed, whichever form it has.
  int unit = va_arg(*ap, int);
  bool wide = ArgumentIsWide<CharT>(spec);
  std::basic_string<CharT> text;
  if (wide == (sizeof(CharT) == 2)) {
    // Needs no conversion, so even a 0 goes out as one unit.
    text.push_back(static_cast<CharT>(unit));
  } else if constexpr (sizeof(CharT) == 1) {
    text = TextOf(std::u16string(1, static_cast<char16_t>(unit)).c_str(), -1);
  } else {
    text = TextOf(std::string(1, static_cast<char>(unit)).c_str(), -1);
  }
  EmitText(out, spec, std::basic_string_view<CharT>(text));
}

template <class CharT>
bool ParseNumber(const CharT*& f, int& value) {
  // With no digits the value stays 0 and the parse succeeds, so "%.f" has precision 0.
  value = 0;
  while (*f >= '0' && *f <= '9') {
    // Tested before the multiplication: the highest value let through, 214748363, gives at most
    // 2147483639, which still fits in an int.
    if (value > (INT_MAX - 9) / 10) return false;
    value = value * 10 + (*f++ - '0');
  }
  return true;
}

template <class CharT>
void ParseFlags(const CharT*& f, Spec& spec) {
  // Flags may come in any order and repeat. A leading zero is taken here, so "%08d" is the zero
  // flag and then width 8.
  for (;; ++f) {
    switch (*f) {
      case '-':
        spec.left = true;
        break;
      case '+':
        spec.plus = true;
        break;
      case ' ':
        spec.space = true;
        break;
      case '0':
        spec.zero = true;
        break;
      case '#':
        spec.alt = true;
        break;
      default:
        return;
    }
  }
}

template <class CharT>
bool ParseWidthAndPrecision(const CharT*& f, Spec& spec, va_list* ap) {
  if (*f == '*') {
    ++f;
    // A starred width is fetched before a starred precision, and both before the value itself, as
    // the caller passed them.
    int width = va_arg(*ap, int);
    if (width < 0) {
      spec.left = true;
      // INT_MIN has no positive counterpart in an int, so it becomes the largest width instead.
      width = width == INT_MIN ? INT_MAX : -width;
    }
    spec.width = width;
  } else if (!ParseNumber(f, spec.width)) {
    return false;
  }
  if (*f != '.') return true;
  ++f;
  if (*f == '*') {
    ++f;
    int precision = va_arg(*ap, int);
    // A negative precision counts as none given.
    spec.precision = precision < 0 ? -1 : precision;
    return true;
  }
  return ParseNumber(f, spec.precision);
}

template <class CharT>
void ParseSize(const CharT*& f, Spec& spec) {
  auto at = [&](const char* text) {
    for (size_t k = 0; text[k]; ++k) {
      // Stops at the first difference, so it cannot read beyond the format's terminator.
      if (f[k] != static_cast<CharT>(text[k])) return false;
    }
    return true;
  };
  struct Modifier {
    const char* text;
    Size size;
  };
  // The first match wins, so a longer modifier must stand before its own beginning: "hh" before
  // "h", "I64" and "I32" before "I".
  static constexpr Modifier kModifiers[] = {
      {"hh", Size::kChar},   {"h", Size::kShort},      {"ll", Size::kLongLong}, {"l", Size::kLong},
      {"w", Size::kLong},    {"I64", Size::kLongLong}, {"I32", Size::kDefault}, {"I", Size::kPointer},
      {"z", Size::kPointer}, {"t", Size::kPointer},    {"j", Size::kLongLong},  {"L", Size::kLongDouble},
  };
  // Most conversions have no modifier: a letter that begins none ends the
  // search before the table is read.
  switch (*f) {
    case 'h':
    case 'l':
    case 'w':
    case 'I':
    case 'z':
    case 't':
    case 'j':
    case 'L':
      break;
    default:
      return;
  }
  for (const Modifier& m : kModifiers) {
    if (at(m.text)) {
      f += std::char_traits<char>::length(m.text);
      spec.size = m.size;
      return;
    }
  }
}

// Returns false for an unknown letter, before any argument is fetched for it, which ends the whole
// formatting.
template <class CharT>
bool Convert(std::basic_string<CharT>& out, const Spec& spec, va_list* ap) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      FormatInteger(out, spec, ap);
      return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      FormatFloat(out, spec, ap);
      return true;
    case 's':
    case 'S':
      FormatString(out, spec, ap);
      return true;
    case 'c':
    case 'C':
      FormatChar(out, spec, ap);
      return true;
    case 'p':
      FormatPointer(out, spec, ap);
      return true;
    default:
      // %n is refused as Windows refuses it: it turns a format into a write.
      return false;
  }
}

template <class CharT>
bool FormatInto(std::basic_string<CharT>& out, const CharT* f, va_list* ap) {
  if (!f) return false;
  while (*f) {
    if (*f != '%') {
      const CharT* run = f;
      while (*f && *f != '%') ++f;
      out.append(run, static_cast<size_t>(f - run));
      continue;
    }
    ++f;
    // Only "%%" with nothing between is a percent sign; "%5%" goes on to be parsed and is refused.
    if (*f == '%') {
      out.push_back(*f++);
      continue;
    }
    Spec spec;
    ParseFlags(f, spec);
    if (!ParseWidthAndPrecision(f, spec, ap)) return false;
    ParseSize(f, spec);
    // Tested before the cast to char, since a UTF-16 unit such as U+0164 would otherwise be cut to
    // 0x64 and pass for 'd'. It also catches a format that ends inside a conversion.
    if (*f < 'A' || *f > 'z') return false;
    spec.conversion = static_cast<char>(*f++);
    if (!Convert(out, spec, ap)) return false;
  }
  return true;
}

template <class CharT>
bool FormatCopy(std::basic_string<CharT>& out, const CharT* format, va_list args) {
  va_list ap;
  // The copy leaves the caller's list where it was. It also gives a true va_list to point to:
  // where that type is an array, the parameter has become a pointer and its address would have the
  // wrong type.
  va_copy(ap, args);
  bool ok = FormatInto(out, format, &ap);
  va_end(ap);
  return ok;
}

}  // namespace

bool FormatV(std::u16string& out, const char16_t* format, va_list args) { return FormatCopy(out, format, args); }

bool FormatV(std::string& out, const char* format, va_list args) { return FormatCopy(out, format, args); }

}  // namespace winplat::detail
