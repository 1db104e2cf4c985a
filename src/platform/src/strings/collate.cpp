// Linguistic string comparison. Each character weighs at up to four levels,
// compared in turn over the whole text: the letter (or digit, or symbol),
// then its accent, then its case, and last the hyphens and apostrophes that
// word sort leaves out of the first three, so "coop" and "co-op" sort
// together and "résumé" comes after "resume" but before "resumes".
#include "base/faults.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/strings.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using winplat::detail::FoldCase;

// Primary groups in sort order.
constexpr uint32_t kSymbol = 1, kDigit = 2, kLetter = 3, kOther = 4;

// One character's weight at the first three levels. The high 16 bits of `primary` hold the group,
// so symbols sort before digits, digits before letters, and letters before the rest.
struct Weight {
  uint32_t primary;
  uint16_t accent;  // 0: none
  uint8_t upper;    // 1: upper case
};

// Latin-1 letters 0xC0..0xDE as base letter and accent; the lower-case
// forms 0xE0..0xFE are these plus 0x20. A blank is not a letter.
constexpr char kLatin1Base[] = "AAAAAAACEEEEIIIIDNOOOOO OUUUUYZ";
// Latin Extended-A 0x100..0x17F by base letter.
constexpr char kExtendedABase[] =
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLLLLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUU"
    "UUUUUUWWYYYZZZZZZS";
// One entry for each character plus the terminator. The tables are indexed by code with no bounds
// check, so a dropped letter would shift all that follow; these stop the build instead.
static_assert(sizeof(kLatin1Base) == 0xDF - 0xC0 + 1);
static_assert(sizeof(kExtendedABase) == 0x80 + 1);

// `within` places a letter after its base but before the next one. 'A' (0x41) gives 0x34100.
uint32_t LetterWeight(char base, uint32_t within) { return kLetter << 16 | static_cast<uint32_t>(base) << 8 | within; }

// The accent number is the capital's distance from 0xBF, so é (0xE9) becomes 0xC9 and weighs as E
// with accent 10, lower case. Plain letters have accent 0 and so come before their accented forms.
Weight LatinWeight(char16_t c) {
  if (c >= u'a' && c <= u'z') return {LetterWeight(static_cast<char>(c - 32), 0), 0, 0};
  if (c >= u'A' && c <= u'Z') return {LetterWeight(static_cast<char>(c), 0), 0, 1};
  char16_t upper = c >= 0xE0 && c <= 0xFE ? c - 0x20 : c;
  // These three must be settled before the table is read. Thorn would count as an accented z, 0xDF
  // would read the terminator, and 0xFF would index past the end.
  if (upper == 0xDE) return {LetterWeight('Z', 1), 0, static_cast<uint8_t>(c == upper)};  // thorn follows z
  if (c == 0xDF) return {LetterWeight('S', 0), 0x40, 0};                                  // sharp s
  if (c == 0xFF) return {LetterWeight('Y', 0), 0x178, 0};                                 // pairs with U+0178
  return {LetterWeight(kLatin1Base[upper - 0xC0], 0), static_cast<uint16_t>(upper - 0xBF),
          static_cast<uint8_t>(c == upper)};
}

Weight ExtendedWeight(char16_t c) {
  char16_t upper = FoldCase(c);
  // Letters with no capital partner in this block count as lower case, even if folding leaves them
  // unchanged.
  bool caseless = c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F;
  return {LetterWeight(kExtendedABase[c - 0x100], 0), static_cast<uint16_t>(0x100 + (upper - 0x100)),
          static_cast<uint8_t>(c == upper && !caseless)};
}

// Leaves out the multiplication and division signs, which sit among the letters.
bool IsLatin1Letter(char16_t c) { return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7; }

// The order of the tests matters: what is left below 0x100 after letters and digits is a symbol.
// Characters above U+017F weigh by their folded code alone, with no accent or case level.
Weight WeightOf(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsLatin1Letter(c)) return LatinWeight(c);
  if (c >= 0x100 && c <= 0x17F) return ExtendedWeight(c);
  if (c >= u'0' && c <= u'9') return {kDigit << 16 | c, 0, 0};
  if (c < 0x100) return {kSymbol << 16 | c, 0, 0};
  return {kOther << 16 | FoldCase(c), 0, 0};
}

bool IsSymbol(char16_t c) { return WeightOf(c).primary >> 16 == kSymbol; }

// The first three vectors run in parallel, one entry for each character weighed. Characters in
// `special` have no entry there.
struct SortKey {
  std::vector<uint32_t> primary;
  std::vector<uint16_t> accent;
  std::vector<uint8_t> upper;
  std::vector<std::pair<size_t, char16_t>> special;  // position, character
};

SortKey KeyOf(std::u16string_view text, DWORD flags) {
  SortKey key;
  bool wordSort = !(flags & SORT_STRINGSORT);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Hyphens and apostrophes are symbols too, so this test must come before the word sort's: with
    // NORM_IGNORESYMBOLS they vanish altogether.
    if ((flags & NORM_IGNORESYMBOLS) && IsSymbol(c)) continue;
    if (wordSort && (c == u'-' || c == u'\'')) {
      // "co-op" gets the weights of c, o, o, p and the special entry (2, '-'). The position is the
      // one in the original text.
      key.special.emplace_back(i, c);
      continue;
    }
    Weight w = WeightOf(c);
    key.primary.push_back(w.primary);
    key.accent.push_back(w.accent);
    key.upper.push_back(w.upper);
  }
  return key;
}

template <class T>
int CompareLevel(const std::vector<T>& a, const std::vector<T>& b) {
  // Vectors compare item by item and a prefix sorts first, so at the last level "coop", with no
  // special entry, comes before "co-op".
  if (a < b) return CSTR_LESS_THAN;
  if (b < a) return CSTR_GREATER_THAN;
  return CSTR_EQUAL;
}

// A later level is read only when the earlier ones tie over the whole text. "Ab" sorts before "áb"
// because the accents 0 and 2 decide before case is reached.
int CompareKeys(const SortKey& a, const SortKey& b, DWORD flags) {
  int r = CompareLevel(a.primary, b.primary);
  if (r == CSTR_EQUAL && !(flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)))
    r = CompareLevel(a.accent, b.accent);
  if (r == CSTR_EQUAL && !(flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE))) r = CompareLevel(a.upper, b.upper);
  if (r == CSTR_EQUAL) r = CompareLevel(a.special, b.special);
  return r;
}

std::u16string_view ViewOf(LPCWSTR text, int count) {
  if (count >= 0) return {text, static_cast<size_t>(count)};
  // A negative count means the text ends at its terminator, which is not part of the view.
  return std::u16string_view(text);
}

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | LINGUISTIC_IGNORECASE |
                              LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                              NORM_LINGUISTIC_CASING;

}  // namespace

// The locale is ignored: the same weights serve them all.
int CompareStringW(LCID, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2) {
  if (winplat::detail::FailNow("CompareStringW")) return 0;
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwCmpFlags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return CompareKeys(KeyOf(ViewOf(lpString1, cchCount1), dwCmpFlags), KeyOf(ViewOf(lpString2, cchCount2), dwCmpFlags),
                     dwCmpFlags);
}

// Compares code units, folded when case is to be ignored, without the weights above; accents and
// hyphens count as any other unit.
int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view a = ViewOf(lpString1, cchCount1), b = ViewOf(lpString2, cchCount2);
  int r = bIgnoreCase ? winplat::detail::CompareNoCase(a, b) : a.compare(b);
  // The comparison may give any negative or positive number, so only its sign is used.
  return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  // A null string sorts before any other, even an empty one, and two nulls are equal.
  if (!lpString1 || !lpString2) return lpString1 ? 1 : lpString2 ? -1 : 0;
  // The CSTR results are 1, 2 and 3, so taking away CSTR_EQUAL gives the -1, 0 and 1 callers
  // expect.
  return CompareStringW(LOCALE_USER_DEFAULT, 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

// As lstrcmpW but without the case level, so accents and hyphens still tell strings apart.
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return lpString1 ? 1 : lpString2 ? -1 : 0;
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}
