/*
 * Supplies the basic string calls of Windows and the C runtime for 16-bit text, with a few for
 * narrow text: length, copy, append, compare, search and number parsing. The comparisons share one
 * loop that differs only by a count and a case-folding flag, and the number calls share one parser
 * that collects a 64-bit magnitude and leaves the 32-bit range check to each caller. The lstr
 * copies and the _s copies treat bad arguments differently: the former return null, while the
 * latter return an error code and empty the destination when it is usable.
 */
#include <win/strings.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <type_traits>

namespace {

template <class CharT>
size_t LengthOf(const CharT* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Folds A to Z only, so the result does not depend on the process locale; accented and other
// letters compare by their exact units.
template <class CharT>
CharT LowerAscii(CharT c) {
  return c >= 'A' && c <= 'Z' ? static_cast<CharT>(c + 32) : c;
}

// Unsigned comparison of units, as the C runtime compares.
template <class CharT>
int CompareUnits(const CharT* a, const CharT* b, size_t count, bool foldCase) {
  using Unsigned = std::make_unsigned_t<CharT>;
  // Callers without a length pass SIZE_MAX and rely on a difference or a terminator to end the
  // loop.
  for (size_t i = 0; i < count; ++i) {
    // Unsigned matters where char is signed: the byte 0xE9 must sort after 'z', not before it as a
    // negative value.
    Unsigned x = static_cast<Unsigned>(foldCase ? LowerAscii(a[i]) : a[i]);
    Unsigned y = static_cast<Unsigned>(foldCase ? LowerAscii(b[i]) : b[i]);
    if (x != y) return x < y ? -1 : 1;
    // Both units are equal here, so one zero means both strings end; going on would read past
    // them.
    if (x == 0) return 0;
  }
  return 0;
}

bool IsBlank(WCHAR c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than the highest base, 36, so any other character, the terminator included, ends the
  // digit loop.
  return 99;
}

// The digits of a wcstol/wcstoul text after blanks and sign: base 0 takes
// "0x" as hexadecimal and a leading 0 as octal. Returns the magnitude
// clamped to UINT64_MAX; `any` tells whether a digit was read.
uint64_t ParseDigits(const WCHAR*& p, int base, bool& any) {
  // The prefix counts only when a hexadecimal digit follows. In "0xg" just the "0" is read, and
  // the end pointer is left at the 'x'.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped, so a plain "0" still counts as having a digit.
    base = p[0] == '0' ? 8 : 10;
  }
  uint64_t value = 0;
  any = false;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    any = true;
    // The test is done by division before multiplying, so it cannot itself overflow. Once clamped,
    // the value stays clamped while the remaining digits are still consumed, which puts the end
    // pointer after the whole number.
    value = value > (UINT64_MAX - d) / base ? UINT64_MAX : value * base + d;
  }
  return value;
}

// Shared by wcstol and wcstoul; `negative` is the sign read.
uint64_t ParseNumber(const WCHAR* str, WCHAR** endptr, int base, bool& negative, bool& valid) {
  const WCHAR* p = str;
  valid = base == 0 || (base >= 2 && base <= 36);
  negative = false;
  uint64_t value = 0;
  bool any = false;
  if (valid && str) {
    while (IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    value = ParseDigits(p, base, any);
  }
  if (!valid) errno = EINVAL;
  // Without a digit the end pointer goes back to the very start, before any blanks and sign, so "
  // -x" reports that nothing was read.
  if (endptr) *endptr = const_cast<WCHAR*>(any ? p : str);
  return any ? value : 0;
}

}  // namespace

int lstrlenW(LPCWSTR lpString) { return lpString ? static_cast<int>(LengthOf(lpString)) : 0; }

int lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(LengthOf(lpString)) : 0; }

// iMaxLength includes the terminator: 4 with "hello" stores "hel". With 0 nothing is written, not
// even a terminator.
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2 || iMaxLength < 0) return nullptr;
  if (iMaxLength == 0) return lpString1;
  int i = 0;
  for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
  lpString1[i] = 0;
  return lpString1;
}

// The loop tests after copying, so the terminator is copied too. No size is known here; the caller
// must provide the room.
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  size_t i = 0;
  do {
    lpString1[i] = lpString2[i];
  } while (lpString2[i++]);
  return lpString1;
}

LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  lstrcpyW(lpString1 + LengthOf(lpString1), lpString2);
  return lpString1;
}

size_t wcslen(const WCHAR* str) { return LengthOf(str); }

size_t wcsnlen(const WCHAR* str, size_t numberOfElements) {
  size_t n = 0;
  while (n < numberOfElements && str[n]) ++n;
  return n;
}

int wcscmp(const WCHAR* string1, const WCHAR* string2) { return CompareUnits(string1, string2, SIZE_MAX, false); }

int wcsncmp(const WCHAR* string1, const WCHAR* string2, size_t count) {
  return CompareUnits(string1, string2, count, false);
}

int _wcsicmp(const WCHAR* string1, const WCHAR* string2) { return CompareUnits(string1, string2, SIZE_MAX, true); }

int _wcsnicmp(const WCHAR* string1, const WCHAR* string2, size_t count) {
  return CompareUnits(string1, string2, count, true);
}

int _stricmp(const char* string1, const char* string2) { return CompareUnits(string1, string2, SIZE_MAX, true); }

int _strnicmp(const char* string1, const char* string2, size_t count) {
  return CompareUnits(string1, string2, count, true);
}

// The match is tested before the end, so searching for 0 finds the terminator instead of returning
// null.
const WCHAR* wcschr(const WCHAR* str, WCHAR c) {
  for (;; ++str) {
    if (*str == c) return str;
    if (!*str) return nullptr;
  }
}

const WCHAR* wcsrchr(const WCHAR* str, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++str) {
    if (*str == c) found = str;
    if (!*str) return found;
  }
}

const WCHAR* wcsstr(const WCHAR* str, const WCHAR* strSearch) {
  size_t n = LengthOf(strSearch);
  for (; *str; ++str) {
    // A tail shorter than the search text differs at its terminator, so the comparison does not
    // run past the end of str.
    if (CompareUnits(str, strSearch, n, false) == 0) return str;
  }
  // Reached with an empty search text only if str is empty too; the match is then str itself.
  return n == 0 ? str : nullptr;
}

errno_t wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count) {
  if (!dest || destSize == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  bool truncate = count == _TRUNCATE;
  // The scan is bounded by count, so a source without a terminator is fine if it holds at least
  // count units. When truncating, destSize units are enough to see that the text does not fit.
  size_t length = wcsnlen(src, truncate ? destSize : count);
  if (length >= destSize) {
    if (!truncate) {
      dest[0] = 0;
      return ERANGE;
    }
    length = destSize - 1;
  }
  for (size_t i = 0; i < length; ++i) dest[i] = src[i];
  dest[length] = 0;
  // With destSize 4, "hello" is cut to 3 units and src[3] is 'l', giving STRUNCATE; "abc" has its
  // terminator there and gives 0. Testing truncate first avoids reading beyond a counted source.
  return truncate && src[length] ? STRUNCATE : 0;
}

errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
  if (!dest || destSize == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t length = wcsnlen(src, destSize);
  if (length >= destSize) {
    dest[0] = 0;
    return ERANGE;
  }
  for (size_t i = 0; i <= length; ++i) dest[i] = src[i];
  return 0;
}

errno_t wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
  if (!dest || destSize == 0) return EINVAL;
  // A result equal to destSize means dest holds no terminator, so there is no end to append to.
  size_t used = wcsnlen(dest, destSize);
  if (!src || used == destSize) {
    dest[0] = 0;
    return EINVAL;
  }
  errno_t r = wcscpy_s(dest + used, destSize - used, src);
  // The failed copy emptied only the tail at dest + used; this clears the earlier text as well.
  if (r) dest[0] = 0;
  return r;
}

LONG wcstol(const WCHAR* str, WCHAR** endptr, int base) {
  bool negative, valid;
  uint64_t magnitude = ParseNumber(str, endptr, base, negative, valid);
  // The negative side reaches one further: 2147483648 is valid with a minus sign and out of range
  // without one.
  uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) {
    errno = ERANGE;
    return negative ? INT32_MIN : INT32_MAX;
  }
  return negative ? static_cast<LONG>(0 - magnitude) : static_cast<LONG>(magnitude);
}

ULONG wcstoul(const WCHAR* str, WCHAR** endptr, int base) {
  bool negative, valid;
  uint64_t magnitude = ParseNumber(str, endptr, base, negative, valid);
  // The range is checked on the magnitude before the sign is applied, so "-1" is no error and
  // gives 0xFFFFFFFF.
  if (magnitude > UINT32_MAX) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  // As in C, a minus sign negates in the unsigned type.
  return negative ? static_cast<ULONG>(0 - magnitude) : static_cast<ULONG>(magnitude);
}

int _wtoi(const WCHAR* str) { return str ? wcstol(str, nullptr, 10) : 0; }
