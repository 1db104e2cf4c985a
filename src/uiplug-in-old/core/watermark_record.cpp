/*
 * Converts a watermark between its record and the comma-separated text kept in the INI file, and
 * makes and compares records' ids and settings. ParseWatermarkValue takes the fields strictly in
 * order through FieldReader, so its sequence of calls and the layout written by
 * FormatWatermarkValue must change together. Fields 10, 12 and 13 are written empty and skipped on
 * reading.
 */
#include "watermark_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One comma-separated field of a value, read without ever passing its end.
class FieldReader {
 public:
  // The profile read gives at most kWatermarkValueChars characters; a
  // caller with a longer string gets the same cut.
  explicit FieldReader(const WCHAR* value)
      : value_(std::u16string(value ? value : u"").substr(0, kWatermarkValueChars)), p_(value_.c_str()) {}
  std::u16string Next() {
    const WCHAR* start = p_;
    while (*p_ && *p_ != u',') ++p_;
    std::u16string field(start, p_);
    // At the end of the value the pointer stays on the terminator, so a value with too few fields
    // yields empty texts and zeros for the rest.
    if (*p_) ++p_;
    return field;
  }
  // Empty or non-numeric gives 0; at most 31 characters count, so a
  // run of digits cannot overflow the conversion into nonsense.
  long long Number() {
    std::u16string f = Next().substr(0, 31);
    char digits[32];
    size_t n = 0;
    // A character outside ASCII becomes '?', which stops the conversion there; narrowing it
    // instead could produce a digit by chance.
    for (WCHAR c : f) digits[n++] = c < 0x80 ? static_cast<char>(c) : '?';
    digits[n] = 0;
    char* end = nullptr;
    long long v = std::strtoll(digits, &end, 10);
    return end == digits ? 0 : v;
  }

 private:
  // Must stay declared before p_: members are initialized in this order, and p_ points into this
  // string.
  std::u16string value_;
  const WCHAR* p_;
};

template <size_t N>
void CopyCut(WCHAR (&to)[N], const std::u16string& from) {
  size_t n = std::min(from.size(), N - 1);
  // Clearing the whole array first leaves the text terminated even when it is cut to N - 1
  // characters.
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from.data(), n * sizeof(WCHAR));
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

}  // namespace

void ParseWatermarkValue(const WCHAR* key, const WCHAR* value, WatermarkRecord& r) {
  // The record may already be a node of a list; resetting it without saving the links would cut it
  // out of the chain.
  GlobalMemListLinks links = r.links;
  r = WatermarkRecord{};
  r.links = links;
  FieldReader f(value);
  // A missing or non-numeric size reads as 0 and so becomes 1.
  r.fontSize = std::clamp<WORD>(static_cast<WORD>(f.Number()), 1, 600);
  r.angle = std::clamp<SHORT>(static_cast<SHORT>(f.Number()), -180, 180);
  r.color = std::min<DWORD>(static_cast<DWORD>(f.Number()), 0xFFFFFF);
  r.xOffset = static_cast<LONG>(std::clamp<long long>(f.Number(), -1000, 1000));
  r.yOffset = static_cast<LONG>(std::clamp<long long>(f.Number(), -1000, 1000));
  r.weight = static_cast<LONG>(f.Number());
  r.italic = static_cast<BYTE>(f.Number());
  r.charSet = static_cast<BYTE>(f.Number());
  CopyCut(r.faceName, f.Next());
  f.Next();
  CopyCut(r.text, f.Next());
  f.Next();
  f.Next();
  r.position = static_cast<WORD>(f.Number());
  r.trim = static_cast<WORD>(f.Number());
  r.style = static_cast<WORD>(f.Number());
  CopyCut(r.id, key ? std::u16string(key) : std::u16string());
}

// Example: 48 points, 45 degrees, colour 255, no offset, weight 700, "DRAFT" in Arial gives
// "48,45,255,0,0,700,0,0,Arial,,DRAFT,,,0,0,0". The last three words are written signed, so 0xFFFF
// goes out as -1 and the reader's cast to WORD restores it.
std::u16string FormatWatermarkValue(const WatermarkRecord& r) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%u,%d,%lu,%d,%d,%d,%u,%u,", unsigned(r.fontSize), int(r.angle),
                static_cast<unsigned long>(r.color), int(r.xOffset), int(r.yOffset), int(r.weight), unsigned(r.italic),
                unsigned(r.charSet));
  char tail[64];
  std::snprintf(tail, sizeof tail, ",,,%d,%d,%d", int(SHORT(r.position)), int(SHORT(r.trim)), int(SHORT(r.style)));
  std::u16string v = Ascii(numbers) + std::u16string(r.faceName) + u",," + std::u16string(r.text) + Ascii(tail);
  if (v.size() > size_t(kWatermarkValueChars)) v.resize(kWatermarkValueChars);
  return v;
}

std::u16string WatermarkId(unsigned long seed) {
  char id[32];
  // Seven digits is the minimum width: 345 gives "W0000345", and a larger number simply takes
  // more.
  std::snprintf(id, sizeof id, "W%07lu", seed);
  return Ascii(id);
}

unsigned long WatermarkIdSeed(const WCHAR* text) {
  unsigned long sum = 0;
  // "AB" gives 65 + 66 = 131, and so does "BA": different texts can share a seed. Null or empty
  // text gives 0.
  for (const WCHAR* p = text; p && *p; ++p) sum += *p;
  return sum;
}

bool SameWatermarkSettings(const WatermarkRecord& a, const WatermarkRecord& b) {
  // The names and texts are compared as strings, up to their terminators, so leftovers behind a
  // terminator make no difference.
  return a.fontSize == b.fontSize && a.angle == b.angle && a.color == b.color && a.xOffset == b.xOffset &&
         a.yOffset == b.yOffset && std::u16string(a.faceName) == b.faceName && a.weight == b.weight &&
         a.italic == b.italic && a.charSet == b.charSet && a.position == b.position && a.trim == b.trim &&
         a.style == b.style && std::u16string(a.text) == b.text;
}
