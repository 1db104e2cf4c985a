#include "page_list.h"

#include <win/strsafe.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kNone = -1;

void AddPage(PageSet& pages, int page) { pages[page / 16] |= static_cast<WORD>(1u << (page % 16)); }

void AddRange(PageSet& pages, int from, int to) {
  if (from > to) std::swap(from, to);
  for (int page = from; page <= to; ++page) AddPage(pages, page);
}

class CanonicalWriter {
 public:
  explicit CanonicalWriter(LPWSTR text) : text_(text) {}
  void Number(int page) {
    WCHAR digits[8];
    int n = 0;
    do {
      digits[n++] = static_cast<WCHAR>(u'0' + page % 10);
      page /= 10;
    } while (page);
    while (n) Put(digits[--n]);
  }
  void Put(WCHAR c) {
    if (at_ + 1 < kPageListTextLength) {
      text_[at_] = c;
    } else {
      overflow_ = true;
    }
    ++at_;
  }
  // FALSE when the text did not fit.
  bool Finish() {
    if (overflow_) return false;
    if (at_ && text_[at_ - 1] == u',') --at_;
    text_[at_] = 0;
    return true;
  }

 private:
  LPWSTR text_;
  size_t at_ = 0;
  bool overflow_ = false;
};

}  // namespace

SHORT ParsePageList(LPCWSTR text, PageSet& pages) {
  std::fill(std::begin(pages), std::end(pages), WORD{0});
  if (!text) return kPageListOk;
  int remembered = 0;
  bool range = false;
  while (*text) {
    WCHAR c = *text;
    if (c >= u'0' && c <= u'9') {
      int number = 0;
      for (; *text >= u'0' && *text <= u'9'; ++text) {
        number = number * 10 + (*text - u'0');
        if (number > kLastPage) return kPageListOutOfRange;
      }
      if (range) {
        AddRange(pages, remembered, number);
        remembered = kNone;
        range = false;
      } else {
        AddPage(pages, number);
        remembered = number;
      }
      continue;
    }
    if (c == u'-') {
      if (remembered == kNone) return kPageListBadSyntax;
      range = true;
    } else if (c == u',') {
      if (range && remembered >= 0) AddRange(pages, remembered, kLastPage);
      remembered = 0;
      range = false;
    } else if (c != u' ') {
      return kPageListBadSyntax;
    }
    ++text;
  }
  if (range && remembered >= 0) AddRange(pages, remembered, kLastPage);
  return kPageListOk;
}

SHORT NormalizePageList(LPWSTR text) {
  if (!text) return kPageListBadSyntax;
  size_t length = 0;
  if (FAILED(StringCchLengthW(text, kPageListTextLength, &length))) return kPageListBadSyntax;
  PageSet pages;
  SHORT result = ParsePageList(text, pages);
  if (result != kPageListOk) return result;
  WCHAR canonical[kPageListTextLength];
  CanonicalWriter out(canonical);
  bool inRange = false;
  for (int page = 1; page <= kLastPage; ++page) {
    bool in = PageInSet(pages, page);
    if (in && !inRange) {
      out.Number(page);
      inRange = PageInSet(pages, page + 1);
      out.Put(inRange ? u'-' : u',');
    } else if (!in && inRange) {
      out.Number(page - 1);
      out.Put(u',');
      inRange = false;
    }
  }
  if (inRange) out.Number(kLastPage);
  if (!out.Finish()) return kPageListTooLong;
  StringCchCopyW(text, kPageListTextLength, canonical);
  return kPageListOk;
}
