// Page lists such as "1-3,5,7-" as a set of pages. Nothing here allocates.
#pragma once

#include <win/types.h>

#include <cstddef>

// Pages 0..1023, bit p of the set is bit p % 16 of word p / 16.
inline constexpr size_t kPageSetWords = 64;
using PageSet = WORD[kPageSetWords];
inline constexpr SHORT kPageListOk = 0;
inline constexpr SHORT kPageListBadSyntax = -1;
inline constexpr SHORT kPageListOutOfRange = -2;  // a page above 999
inline constexpr SHORT kPageListTooLong = -3;     // canonical text would not fit
inline constexpr int kLastPage = 999;
inline constexpr size_t kPageListTextLength = 256;

SHORT ParsePageList(LPCWSTR text, PageSet& pages);
// Rewrites a page list (kPageListTextLength characters) in canonical form:
// ascending, ranges joined, an open range closed at 999. On an error the
// text is left as it was.
SHORT NormalizePageList(LPWSTR text);

inline bool PageInSet(const PageSet& pages, int page) {
  return page >= 0 && page < 1024 && (pages[page / 16] >> (page % 16)) & 1;
}
