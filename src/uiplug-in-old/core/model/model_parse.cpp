/*
 * Turns the text of data-file values into numbers, strings, yes/no answers and bit masks, working
 * inside the caller's buffer, which the cursor and mask readers modify. The integer readers share
 * one digit scanner, and the list readers alternate an integer reader with StepOverSeparator until
 * they meet NUL. The mask readers are driven by tables of groups and are bounded by a length as
 * well as by NUL.
 */
#include "model_parse.h"

namespace {

// NUL counts as a separator, so a scan that stops on separators cannot run past the end of the
// text.
bool IsSeparator(WCHAR c) { return c == u',' || c == u';' || c == 0; }

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The digits of one value, accumulated in unsigned 32-bit arithmetic so that
// a long run of digits wraps instead of overflowing.
DWORD ScanNumber(LPWSTR& cursor, bool* negative) {
  DWORD value = 0;
  bool hex = false;
  WCHAR previous = 0;
  for (; !IsSeparator(*cursor); ++cursor) {
    WCHAR c = *cursor;
    if (c == u'-') {
      if (negative) *negative = true;
    } else if ((c == u'x' || c == u'X') && previous == u'0' && !hex) {
      hex = true;
    } else if (hex && HexDigit(c) >= 0) {
      value = value * 16u + static_cast<DWORD>(HexDigit(c));
    } else if (!hex && c >= u'0' && c <= u'9') {
      value = value * 10u + static_cast<DWORD>(c - u'0');
    }
    previous = c;
  }
  // With NUL under the cursor, StepOverSeparator stays put and the list loops end.
  if (*cursor == u';') *cursor = 0;
  return value;
}

// `\x` escapes become one unit each; what stands between escapes is dropped.
void DecodeEscapes(LPWSTR value) {
  bool hasEscape = false;
  for (LPWSTR p = value; *p; ++p) {
    if (p[0] == u'\\' && (p[1] == u'x' || p[1] == u'X')) hasEscape = true;
  }
  if (!hasEscape) return;
  // Decoding in place works because an escape takes at least two characters and writes one, so
  // `out` never overtakes `p`. `\x41 \x42` becomes `AB`.
  LPWSTR out = value;
  for (LPWSTR p = value; *p;) {
    if (p[0] == u'\\' && (p[1] == u'x' || p[1] == u'X')) {
      p += 2;
      WCHAR unit = 0;
      for (int digits = 0; digits < 2 && HexDigit(*p) >= 0; ++digits, ++p) {
        unit = static_cast<WCHAR>(unit * 16 + HexDigit(*p));
      }
      *out++ = unit;
    } else {
      ++p;
    }
  }
  *out = 0;
}

}  // namespace

LONG ParseIntValue(LPWSTR& cursor) {
  bool negative = false;
  DWORD magnitude = ScanNumber(cursor, &negative);
  // Negating while still unsigned avoids signed overflow for the most negative value.
  return static_cast<LONG>(negative ? 0u - magnitude : magnitude);
}

DWORD ParseUIntValue(LPWSTR& cursor) { return ScanNumber(cursor, nullptr); }

void StepOverSeparator(LPWSTR& cursor) {
  if (*cursor) ++cursor;
}

LPWSTR ParseQuotedValue(LPWSTR& cursor) {
  LPWSTR start = cursor;
  LPWSTR p = cursor;
  while (*p != u'"' && !IsSeparator(*p)) ++p;
  // Commas belong to a bare value, so it consumes the rest of the text and leaves the cursor on
  // NUL.
  if (*p != u'"') {
    // No opening quote: the value is the bare text up to its end or comment.
    while (*p && *p != u';') ++p;
    *p = 0;
    cursor = p;
    DecodeEscapes(start);
    return start;
  }
  LPWSTR value = ++p;
  while (*p != u'"' && !IsSeparator(*p)) ++p;
  // Saved before the NUL replaces it, because it decides whether anything after the value is still
  // read.
  const WCHAR end = *p;
  *p = 0;
  if (end == u'"') {
    ++p;
    while (*p && *p != u',' && *p != u';') ++p;
    if (*p == u';') *p = 0;
  }
  // A comma or semicolon inside the quotes ends the whole text there.
  cursor = p;
  DecodeEscapes(value);
  return value;
}

// The first N or Y decides even inside a word: `only` gives kYesNoUnknown, because its `n` is
// followed by `l`.
int ParseYesNo(LPCWSTR text, size_t length) {
  if (!text) return kYesNoUnknown;
  auto at = [&](size_t i) -> WCHAR { return i < length ? text[i] : WCHAR{0}; };
  auto lower = [](WCHAR c) -> WCHAR { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; };
  for (size_t i = 0; i < length && text[i] && text[i] != u';'; ++i) {
    WCHAR c = lower(text[i]);
    if (c == u'n') return lower(at(i + 1)) == u'o' ? kNo : kYesNoUnknown;
    if (c == u'y') return lower(at(i + 1)) == u'e' && lower(at(i + 2)) == u's' ? kYes : kYesNoUnknown;
  }
  return kYesNoUnknown;
}

namespace {

// One group of a mask: its name (letters, perhaps a `.`), then one position
// per character of `positions`, each holding that letter or `_`.
struct MaskGroup {
  const char* name;
  const char* positions;
  // Parallel to `positions`, whose longest string has ten characters; a zero entry accepts its
  // letter without setting a bit.
  DWORD bits[10];
  DWORD malformed;
};

// ParseMask picks a group by its first letter alone, so those letters must differ within a table.
const MaskGroup kSourceGroups[] = {
    {"TRAY.", "12345AMPDF", {0x1, 0x2, 0x10, 0x20, 0x40, 0x80, 0x4, 0x8, 0x100, 0x200}, 0xFF},
    {"STK.", "UD", {0x10000, 0x20000}, 0x30000},
    {"FIN.", "UD", {0x40000, 0x80000}, 0xC0000},
    {"EJS", "23L23PS", {0x1000000, 0x4000000, 0, 0x2000000, 0x8000000, 0x10000000, 0x40000000}, 0x5F000000},
};

const MaskGroup kFinisherGroups[] = {
    {"PUNCH.", "234", {0x1, 0x2, 0x4}, 0x1},
    {"TRAY.", "12345", {0x100, 0x200, 0x400, 0x800, 0x1000}, 0x1A00},
};

WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }

// Reads one group from `text[i]`; returns the index after what was read
// (the offending character of a malformed group is left to the scan).
size_t ReadGroup(const MaskGroup& group, LPCWSTR text, size_t i, size_t length, DWORD& mask) {
  auto at = [&](size_t k) -> WCHAR { return k < length ? text[k] : WCHAR{0}; };
  for (const char* n = group.name; *n; ++n, ++i) {
    if (Upper(at(i)) != static_cast<WCHAR>(*n)) {
      mask |= group.malformed;
      return i;
    }
  }
  // Every position must be present, so a group that ends early is malformed. With the finisher
  // table `TRAY.12_45` gives 0x100 + 0x200 + 0x800 + 0x1000 = 0x1B00.
  for (int p = 0; group.positions[p]; ++p, ++i) {
    WCHAR c = Upper(at(i));
    if (c == static_cast<WCHAR>(group.positions[p])) {
      mask |= group.bits[p];
    } else if (c != u'_') {
      mask |= group.malformed;
      return i;
    }
  }
  return i;
}

template <size_t N>
DWORD ParseMask(const MaskGroup (&groups)[N], LPWSTR text, size_t length) {
  DWORD mask = 0;
  if (!text) return 0;
  size_t i = 0;
  while (i < length && text[i] && text[i] != u';') {
    if (text[i] == u'"') {
      // The index moves past the new NUL at once, so this pass goes on, but a second pass over the
      // same text would stop here.
      text[i++] = 0;
      continue;
    }
    const MaskGroup* found = nullptr;
    for (const MaskGroup& g : groups) {
      if (Upper(text[i]) == static_cast<WCHAR>(g.name[0])) found = &g;
    }
    if (!found) {
      ++i;
      continue;
    }
    size_t next = ReadGroup(*found, text, i, length, mask);
    i = next > i ? next : i + 1;
  }
  return mask;
}

}  // namespace

PaperSourceMask ParsePaperSourceMask(LPWSTR text, size_t length) { return ParseMask(kSourceGroups, text, length); }

FinisherMask ParseFinisherMask(LPWSTR text, size_t length) {
  return static_cast<FinisherMask>(ParseMask(kFinisherGroups, text, length));
}

// An empty item counts as 0 and a trailing comma adds nothing: `1,,2,` gives 1, 0, 2. Entries past
// the returned count are left untouched.
int ParseUIntList(LPWSTR text, DWORD* values, int capacity) {
  int count = 0;
  LPWSTR cursor = text;
  while (*cursor && count < capacity) {
    values[count++] = ParseUIntValue(cursor);
    StepOverSeparator(cursor);
  }
  return count;
}

int ParseShortList(LPWSTR text, SHORT* values, int capacity) {
  int count = 0;
  LPWSTR cursor = text;
  while (*cursor && count < capacity) {
    // The cast keeps the low 16 bits, so 65535 is stored as -1.
    values[count++] = static_cast<SHORT>(ParseIntValue(cursor));
    StepOverSeparator(cursor);
  }
  return count;
}
