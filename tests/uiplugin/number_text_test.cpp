#include "number_text.h"
#include "page_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Format(DWORD value, int decimals, DWORD length = kFixedPointTextLength) {
  std::vector<WCHAR> out(length + 1, u'#');
  if (!FormatFixedPointNumber(out.data(), length, value, decimals)) return u"(failed)";
  return out.data();
}

TEST(FixedPoint, Format) {
  struct Row {
    DWORD value;
    int decimals;
    std::u16string text;
  } rows[] = {
      {12345, 2, u"123.45"}, {5, 2, u"0.05"},     {12345, 3, u"12.34"},     {0, 0, u"0"},          {0, 1, u"0.0"},
      {25, 1, u"2.5"},       {100, 1, u"10.0"},   {99999, 0, u"99999"},     {99999, 1, u"9999.9"}, {7, 0, u"7"},
      {1000, 2, u"10.00"},   {12345, 5, u"0.12"}, {100000, 1, u"(failed)"}, {5, -1, u"(failed)"},  {5, 6, u"(failed)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " with " + std::to_string(row.decimals));
    EXPECT_EQ(Format(row.value, row.decimals), row.text);
  }
}

TEST(FixedPoint, FormatIntoShortBuffer) {
  // "123.45" needs seven characters with its terminator.
  EXPECT_EQ(Format(12345, 2, 7), u"123.45");
  EXPECT_EQ(Format(12345, 2, 6), u"(failed)");
  WCHAR none[1] = {u'#'};
  EXPECT_FALSE(FormatFixedPointNumber(none, 0, 1, 0));
  EXPECT_EQ(none[0], u'#');
}

TEST(FixedPoint, FormatThenParseGivesTheValueBack) {
  for (int decimals = 0; decimals <= 2; ++decimals) {
    for (DWORD value : {0u, 1u, 9u, 10u, 99u, 101u, 2970u, 99999u}) {
      SCOPED_TRACE(std::to_string(value) + " with " + std::to_string(decimals));
      WCHAR text[kFixedPointTextLength];
      ASSERT_TRUE(FormatFixedPointNumber(text, kFixedPointTextLength, value, decimals));
      DWORD parsed = 0;
      ASSERT_EQ(ParseFixedPointNumber(text, decimals, &parsed), 0);
      EXPECT_EQ(parsed, value);
    }
  }
}

TEST(FixedPoint, Parse) {
  struct Row {
    const char16_t* text;
    int decimals;
    int result;
    DWORD value;
  } rows[] = {
      {u"2.5", 1, 0, 25},
      {u"2.57", 1, 0, 25},
      {u"2,5", 1, 1, 0},
      {u"", 1, 0, 0},
      {u"12", 2, 0, 1200},
      {u"0.05", 2, 0, 5},
      {u"3.", 2, 0, 300},
      {u".5", 1, 0, 5},
      {u"2.5x", 1, 1, 0},
      {u"a", 0, 1, 0},
      {u"-1", 0, 1, 0},
      {u" 1", 0, 1, 0},
      {u"4294967295", 0, 0, 4294967295u},
      // Long digit runs must not overflow the accumulator.
      {u"4294967296", 0, 1, 0},
      {u"429496730", 1, 1, 0},
      {u"99999999999999999999999", 0, 1, 0},
      {u"1.99999999999999999999", 2, 0, 199},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(ParseFixedPointNumber(row.text, row.decimals, &value), row.result);
    if (row.result == 0) {
      EXPECT_EQ(value, row.value);
    }
  }
}

std::vector<int> Pages(const PageSet& set) {
  std::vector<int> pages;
  for (int p = 0; p < 1024; ++p) {
    if (PageInSet(set, p)) pages.push_back(p);
  }
  return pages;
}

std::vector<int> Span(int from, int to) {
  std::vector<int> v;
  for (int p = from; p <= to; ++p) v.push_back(p);
  return v;
}

TEST(PageList, Parse) {
  struct Row {
    const char16_t* text;
    SHORT result;
    std::vector<int> pages;
  } rows[] = {
      {u"", 0, {}},
      {u"1,3", 0, {1, 3}},
      {u"3,1-2", 0, {1, 2, 3}},
      {u"5-7", 0, {5, 6, 7}},
      {u"7-5", 0, {5, 6, 7}},
      {u" 2 , 4 ", 0, {2, 4}},
      {u"998-", 0, {998, 999}},
      {u"998-,1", 0, {1, 998, 999}},
      {u"999", 0, {999}},
      {u"1-2-3", -1, {}},
      {u"1;2", -1, {}},
      {u"1000", -2, {}},
      {u"5-1000", -2, {}},
      {u"00000000000000000000000000012", 0, {12}},
      {u"99999999999999999999999999999", -2, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    PageSet set;
    SHORT r = ParsePageList(row.text, set);
    EXPECT_EQ(r, row.result);
    if (r == 0) {
      EXPECT_EQ(Pages(set), row.pages);
    }
  }
  PageSet set;
  EXPECT_EQ(static_cast<WORD>(ParsePageList(u"1000", set)), 0xFFFE);
  EXPECT_EQ(static_cast<WORD>(ParsePageList(u"x", set)), 0xFFFF);
}

TEST(PageList, OpenRangeRunsToTheLastPage) {
  PageSet set;
  ASSERT_EQ(ParsePageList(u"5-", set), 0);
  EXPECT_EQ(Pages(set), Span(5, 999));
  // Bit layout: page p is bit p % 16 of word p / 16.
  ASSERT_EQ(ParsePageList(u"17", set), 0);
  EXPECT_EQ(set[1], 0x0002);
}

std::u16string Normalize(const std::u16string& text, SHORT* result) {
  WCHAR buffer[kPageListTextLength];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  *result = NormalizePageList(buffer);
  return buffer;
}

TEST(PageList, Normalize) {
  struct Row {
    std::u16string text;
    SHORT result;
    std::u16string canonical;
  } rows[] = {
      {u"3,1-2", 0, u"1-3"},       {u"5-", 0, u"5-999"},        {u"1,3", 0, u"1,3"},      {u"", 0, u""},
      {u"9-7,1,2", 0, u"1-2,7-9"}, {u"999,998", 0, u"998-999"}, {u"1-2-3", -1, u"1-2-3"}, {u"1000", -2, u"1000"},
      {u"0,4", 0, u"4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
    SHORT result = 99;
    EXPECT_EQ(Normalize(row.text, &result), row.canonical);
    EXPECT_EQ(result, row.result);
  }
}

TEST(PageList, NormalizedTextParsesToTheSameSet) {
  for (const char16_t* text : {u"3,1-2,9-", u"1,3,5,7-9,100", u"500-400,2"}) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    PageSet before, after;
    ASSERT_EQ(ParsePageList(text, before), 0);
    SHORT r;
    std::u16string canonical = Normalize(text, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(ParsePageList(canonical.c_str(), after), 0);
    EXPECT_EQ(Pages(before), Pages(after));
  }
}

TEST(PageList, CanonicalTextTooLongLeavesTheTextAlone) {
  // Separate pages already in canonical form, then an open range: closing
  // it with 999 makes the text three characters longer than the 255 that
  // fit.
  std::u16string text;
  auto add = [&](int page) {
    if (!text.empty()) text += u',';
    std::string digits = std::to_string(page);
    text += std::u16string(digits.begin(), digits.end());
  };
  for (int p = 10; p <= 98; p += 2) add(p);
  for (int p = 101, n = 0; n < 29; p += 2, ++n) add(p);
  text += u",990-";
  ASSERT_EQ(text.size(), kPageListTextLength - 1);
  SHORT result = 0;
  EXPECT_EQ(Normalize(text, &result), text);
  EXPECT_EQ(result, kPageListTooLong);
  // Three pages fewer and it fits.
  std::u16string shorter = text.substr(0, text.size() - 5 - 12) + u",990-";
  EXPECT_EQ(Normalize(shorter, &result), shorter + u"999");
  EXPECT_EQ(result, 0);
}

TEST(PageList, UnterminatedTextIsRefused) {
  WCHAR buffer[kPageListTextLength];
  std::fill(std::begin(buffer), std::end(buffer), u'1');
  EXPECT_EQ(NormalizePageList(buffer), kPageListBadSyntax);
  EXPECT_EQ(buffer[0], u'1');
}

}  // namespace
