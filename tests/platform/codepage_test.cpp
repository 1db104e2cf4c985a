/*
 * Pins how MultiByteToWideChar and WideCharToMultiByte convert between UTF-16 and UTF-8 or
 * Windows-1252. ToWide and ToNarrow ask for the size first, convert into a buffer of exactly that
 * size, and hand back the output with the last error, which tables of cases and round trips then
 * compare. Tests about terminators, short buffers and bad arguments call the two functions
 * directly, because the helpers always pass a fitting buffer and an explicit length. The last
 * error outlives a call, so the helpers clear it before they convert.
 */
#include <win/codepage.h>
#include <win/errors.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// One conversion with a buffer of exactly the size asked for; the error is
// the last error when the call fails, else 0.
struct Result {
  std::u16string text;
  DWORD error;
};

// The length is passed explicitly, so embedded NULs are converted and no terminator is added: the
// five bytes of "caf\xC3\xA9" give four units.
Result ToWide(UINT codePage, DWORD flags, const std::string& bytes) {
  SetLastError(0);
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // Zero is the failure value of the size call. Empty input ends here too, as a count of 0 is an
  // invalid parameter.
  if (n == 0) return {u"", GetLastError()};
  // A unit the second call fails to write stays '#' and shows up in the comparison.
  std::u16string out(n, u'#');
  int written = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  // The size promised by the first call must be the size written by the second.
  EXPECT_EQ(written, n);
  return {out, 0};
}

struct Narrow {
  std::string bytes;
  DWORD error;
  // TRUE or FALSE as the call reported it, or -1 when it was not asked or stored nothing.
  BOOL usedDefault;
};

// Pass false for `askUsed` with UTF-8, which rejects a pointer for the used-default flag.
Narrow ToNarrow(UINT codePage, DWORD flags, const std::u16string& text, const char* defaultChar = nullptr,
                bool askUsed = true) {
  SetLastError(0);
  // Neither TRUE nor FALSE, so that a call which never stores the flag can be told from one that
  // stores FALSE.
  BOOL used = -1;
  BOOL* usedOut = askUsed ? &used : nullptr;
  int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, defaultChar,
                              usedOut);
  if (n == 0) return {"", GetLastError(), used};
  std::string out(n, '#');
  int written = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                                    defaultChar, usedOut);
  EXPECT_EQ(written, n);
  return {out, 0, used};
}

TEST(CodePage, MultiByteToWide) {
  struct Case {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string bytes;
    // Empty in the rows that expect an error, since ToWide returns no text then.
    std::u16string want;
    DWORD error;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\xFFb" would
  // be one escape, not a byte and a letter. The number of U+FFFD follows the longest valid start
  // of a sequence: E2 82 could still become a character, so the two bytes give one, while C0 can
  // start nothing and A0 can't follow ED, so there each byte gives its own.
  const Case cases[] = {
      {"ascii", CP_UTF8, 0, "abc", u"abc", 0},
      {"two-byte", CP_UTF8, 0, "caf\xC3\xA9", u"caf\u00E9", 0},
      {"three-byte euro", CP_UTF8, 0, "\xE2\x82\xAC", u"\u20AC", 0},
      {"ASCII runs between others", CP_UTF8, 0,
       "ab\xC3\xA9"
       "cd\xE2\x82\xAC"
       "ef",
       u"ab\u00E9cd\u20ACef", 0},
      {"four-byte to a pair", CP_UTF8, 0, "\xF0\x9F\x98\x80", u"\U0001F600", 0},
      {"embedded NUL kept", CP_UTF8, 0, std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
      {"bad byte", CP_UTF8, 0,
       "a\xFF"
       "b",
       u"a\uFFFDb", 0},
      {"cut sequence keeps next", CP_UTF8, 0, "\xE2\x82x", u"\uFFFDx", 0},
      {"overlong", CP_UTF8, 0, "\xC0\xAF", u"\uFFFD\uFFFD", 0},
      {"encoded surrogate", CP_UTF8, 0, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 0},
      {"above U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
      {"strict and valid", CP_UTF8, MB_ERR_INVALID_CHARS, "caf\xC3\xA9", u"caf\u00E9", 0},
      {"strict and invalid", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", u"", ERROR_NO_UNICODE_TRANSLATION},
      {"strict and cut", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", u"", ERROR_NO_UNICODE_TRANSLATION},
      {"ANSI euro", CP_ACP, 0, "\x80", u"\u20AC", 0},
      {"ANSI specials", CP_ACP, 0, "\x8A\x9C\x9F\x99", u"\u0160\u0153\u0178\u2122", 0},
      {"ANSI Latin-1 half", CP_ACP, 0, "\xE9\xFF\xA0", u"\u00E9\u00FF\u00A0", 0},
      {"ANSI undefined byte", CP_ACP, 0, "\x81", u"\u0081", 0},
      {"1252 by number", 1252, MB_PRECOMPOSED, "\x80", u"\u20AC", 0},
      {"thread ANSI", CP_THREAD_ACP, 0, "\x93x\x94", u"\u201Cx\u201D", 0},
      {"unknown code page", 437, 0, "a", u"", ERROR_INVALID_PARAMETER},
      {"UTF-8 takes no composition flag", CP_UTF8, MB_PRECOMPOSED, "a", u"", ERROR_INVALID_FLAGS},
      {"both composition flags", CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", u"", ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = ToWide(c.codePage, c.flags, c.bytes);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.text, c.want);
  }
}

TEST(CodePage, WideToMultiByte) {
  struct Case {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::u16string text;
    // With null, the code page's own default stands in, which is '?' in the rows below.
    const char* defaultChar;
    std::string want;
    BOOL usedDefault;  // -1: not asked for
    DWORD error;
  };
  // The rows for UTF-8 have -1 for the flag, as asking for it would make the call fail. A
  // surrogate pair is one character to the ANSI code page, so U+1F600 becomes one '?' and not two.
  const Case cases[] = {
      {"ascii", CP_UTF8, 0, u"abc", nullptr, "abc", -1, 0},
      {"two-byte", CP_UTF8, 0, u"\u00E9", nullptr, "\xC3\xA9", -1, 0},
      {"pair", CP_UTF8, 0, u"\U0001F600", nullptr, "\xF0\x9F\x98\x80", -1, 0},
      {"ASCII runs between others", CP_UTF8, 0, u"ab\U0001F600cd\u00E9ef", nullptr,
       "ab\xF0\x9F\x98\x80"
       "cd\xC3\xA9"
       "ef",
       -1, 0},
      {"lone high surrogate", CP_UTF8, 0,
       u"a\xD800"
       u"b",
       nullptr,
       "a\xEF\xBF\xBD"
       "b",
       -1, 0},
      {"lone low surrogate at end", CP_UTF8, 0, u"a\xDC00", nullptr, "a\xEF\xBF\xBD", -1, 0},
      {"reversed pair", CP_UTF8, 0, u"\xDC00\xD800", nullptr, "\xEF\xBF\xBD\xEF\xBF\xBD", -1, 0},
      {"strict and lone", CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", nullptr, "", -1, ERROR_NO_UNICODE_TRANSLATION},
      {"strict and valid", CP_UTF8, WC_ERR_INVALID_CHARS, u"\U0001F600", nullptr, "\xF0\x9F\x98\x80", -1, 0},
      {"ANSI euro", CP_ACP, 0, u"\u20AC", nullptr, "\x80", FALSE, 0},
      {"ANSI specials", CP_ACP, 0, u"\u0178\u0160\u2026", nullptr, "\x9F\x8A\x85", FALSE, 0},
      {"ANSI Latin-1", CP_ACP, 0, u"\u00E9\u00FF", nullptr, "\xE9\xFF", FALSE, 0},
      {"ANSI lacks omega", CP_ACP, 0, u"a\u03A9", nullptr, "a?", TRUE, 0},
      {"ANSI own default", 1252, 0, u"\u03A9\u4E2D", "*", "**", TRUE, 0},
      {"ANSI pair is one character", CP_ACP, 0, u"\U0001F600", nullptr, "?", TRUE, 0},
      {"ANSI lone surrogate", CP_ACP, 0, u"\xD800", nullptr, "?", TRUE, 0},
      {"ANSI with no-best-fit", CP_ACP, WC_NO_BEST_FIT_CHARS, u"\u0100", nullptr, "?", TRUE, 0},
      {"UTF-8 takes no default flag", CP_UTF8, 0, u"a", "?", "", -1, ERROR_INVALID_PARAMETER},
      {"UTF-8 takes no ANSI flags", CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", nullptr, "", -1, ERROR_INVALID_FLAGS},
      {"ANSI takes no strict flag", CP_ACP, WC_ERR_INVALID_CHARS, u"a", nullptr, "", FALSE, ERROR_INVALID_FLAGS},
      {"unknown code page", 850, 0, u"a", nullptr, "", FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool askUsed = c.usedDefault != -1;
    Narrow r = ToNarrow(c.codePage, c.flags, c.text, c.defaultChar, askUsed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.bytes, c.want);
    // After a failed call the flag is not compared, so the value in the error rows only decides
    // whether the pointer is passed.
    if (askUsed && c.error == 0) {
      EXPECT_EQ(r.usedDefault, c.usedDefault);
    }
  }
  // The table never asks UTF-8 for the flag; here the pointer alone, with otherwise valid
  // arguments, is enough for a refusal.
  BOOL used = FALSE;
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// -1 counts the terminator in; an explicit count does not add one.
TEST(CodePage, TerminatedInputAndSizes) {
  // Four characters and the terminator make 5; the same five bytes with an explicit count give 4.
  EXPECT_EQ(5, MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, nullptr, 0));
  EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", 5, nullptr, 0));
  WCHAR wide[8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  ASSERT_EQ(5, MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, wide, 8));
  // Building the string from the bare pointer relies on the terminator having been written.
  EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
  // The first unit after the five written: room for 8 does not mean that the rest is filled.
  EXPECT_EQ(wide[5], u'#');

  // Three letters, two bytes for U+00E9 and the terminator make 6. The ANSI euro below is a single
  // byte, so it needs 2.
  EXPECT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, u"caf\u00E9", -1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(2, WideCharToMultiByte(CP_ACP, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr));
  char narrow[8];
  std::fill(std::begin(narrow), std::end(narrow), '#');
  ASSERT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, u"caf\u00E9", -1, narrow, 8, nullptr, nullptr));
  EXPECT_STREQ(narrow, "caf\xC3\xA9");
  EXPECT_EQ(narrow[6], '#');
  // With -1 even an empty string converts to one byte, its terminator, so the result differs from
  // the 0 of a failure.
  EXPECT_EQ(1, WideCharToMultiByte(CP_ACP, 0, u"", -1, narrow, 8, nullptr, nullptr));
  EXPECT_EQ(narrow[0], 0);
}

// Too small a buffer fails with the last error, and nothing is written past
// it.
TEST(CodePage, TooSmallBuffer) {
  struct Case {
    const char* name;
    UINT codePage;
    std::u16string text;
    // The size given to the call, in bytes, always less than the text needs with its terminator.
    int room;
  };
  // The needs are 4, 4, 5 and 3 bytes. In the second row, room for 2 ends between the two bytes of
  // U+00E9; in the third, room for 3 ends within the four bytes of the pair.
  const Case cases[] = {
      {"UTF-8 one short of the terminator", CP_UTF8, u"abc", 3},
      {"UTF-8 inside a sequence", CP_UTF8, u"a\u00E9", 2},
      {"UTF-8 inside a pair", CP_UTF8, u"\U0001F600", 3},
      {"ANSI", CP_ACP, u"\u20ACx", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char narrow[16];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(c.codePage, 0, c.text.c_str(), -1, narrow, c.room, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    // Checks only from the end of the room onwards; what a failed call leaves inside the room is
    // not fixed here.
    EXPECT_TRUE(std::all_of(narrow + c.room, std::end(narrow), [](char b) { return b == '#'; }));

    std::string bytes;
    // The other direction needs valid input, so the text is first converted in full, terminator
    // included.
    int needed = WideCharToMultiByte(c.codePage, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    bytes.resize(needed);
    ASSERT_EQ(needed, WideCharToMultiByte(c.codePage, 0, c.text.c_str(), -1, bytes.data(), needed, nullptr, nullptr));
    WCHAR wide[16];
    std::fill(std::begin(wide), std::end(wide), u'#');
    int units = static_cast<int>(c.text.size());  // one short: no room for the terminator
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(c.codePage, 0, bytes.c_str(), -1, wide, units));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_TRUE(std::all_of(wide + units, std::end(wide), [](WCHAR u) { return u == u'#'; }));
  }
}

TEST(CodePage, InvalidArguments) {
  WCHAR wide[4];
  char narrow[4];
  struct Case {
    const char* name;
    // The results of calls made while the table is being built. Each call may replace the last
    // error of the one before, so the rows check only the zero.
    int toWide;
    int toNarrow;
  };
  const Case cases[] = {
      {"null input", MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 4),
       WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, narrow, 4, nullptr, nullptr)},
      {"zero count", MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4),
       WideCharToMultiByte(CP_UTF8, 0, u"a", 0, narrow, 4, nullptr, nullptr)},
      {"count below -1", MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 4),
       WideCharToMultiByte(CP_UTF8, 0, u"a", -2, narrow, 4, nullptr, nullptr)},
      {"negative room", MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -1),
       WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, -1, nullptr, nullptr)},
      {"null output with room", MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4),
       WideCharToMultiByte(CP_ACP, 0, u"a", 1, nullptr, 4, nullptr, nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.toWide, 0);
    EXPECT_EQ(c.toNarrow, 0);
  }
  // One call on its own, so that its last error can be checked.
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// Every byte of 1252 comes back as itself, with no default used.
TEST(CodePage, AnsiRoundTripsEveryByte) {
  std::string all;
  // Starts at 1, so the text has 255 bytes and no NUL.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  Result wide = ToWide(CP_ACP, 0, all);
  ASSERT_EQ(wide.error, 0u);
  // Each byte must give exactly one unit, also those that 1252 leaves undefined, such as 0x81,
  // which becomes U+0081.
  ASSERT_EQ(wide.text.size(), all.size());
  Narrow back = ToNarrow(CP_ACP, 0, wide.text);
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(back.usedDefault, FALSE);
}

// Every scalar value survives UTF-16 -> UTF-8 -> UTF-16.
TEST(CodePage, Utf8RoundTripsEveryScalarValue) {
  std::u16string text;
  // Goes through the values one by one up to 0x800, which covers the one-byte and two-byte forms,
  // then in steps of 97 through the longer ones.
  for (char32_t cp = 1; cp <= 0x10FFFF; cp += cp < 0x800 ? 1 : 97) {
    // Surrogates are not scalar values, and the strict conversion below would refuse a lone one.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      text += static_cast<char16_t>(cp);
    } else {
      // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
      // 0x200 give 0xDE00.
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  // Strict in both directions, so that a wrong sequence fails the call instead of turning into
  // U+FFFD.
  Narrow utf8 = ToNarrow(CP_UTF8, WC_ERR_INVALID_CHARS, text, nullptr, false);
  ASSERT_EQ(utf8.error, 0u);
  Result back = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.bytes);
  ASSERT_EQ(back.error, 0u);
  // Compared as a bool, so that a failure does not print the whole text.
  EXPECT_TRUE(back.text == text);
}

// Ill-formed input in the middle of ASCII text, at every position of an
// eight-byte word and across the word's edge: each maximal ill-formed part
// becomes one U+FFFD, and nothing around it is lost or doubled.
TEST(CodePage, IllFormedInputAmidAsciiTextAtEveryOffset) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string want;
  };
  // Each row holds only the middle of the input; the loops below put ASCII before and after it.
  // Every row has at least one ill-formed part, which the strict check relies on.
  const Case utf8[] = {
      {"stray continuation", "\x80", u"\uFFFD"},
      {"byte never used", "\xFF", u"\uFFFD"},
      {"cut two-byte", "\xC3", u"\uFFFD"},
      {"cut three-byte", "\xE2\x82", u"\uFFFD"},
      {"cut four-byte", "\xF0\x9F\x98", u"\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"valid pair between bad bytes", "\xFF\xF0\x9F\x98\x80\x80", u"\uFFFD\U0001F600\uFFFD"},
  };
  const struct {
    const char* name;
    std::u16string text;
    std::string want;
  } utf16[] = {
      {"lone high", u"\xD800", "\xEF\xBF\xBD"},
      {"lone low", u"\xDC00", "\xEF\xBF\xBD"},
      {"reversed pair", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high before ASCII", u"\xDBFFz", "\xEF\xBF\xBDz"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  // 0 to 17 letters in front put the sequence at each position of two eight-byte words and into a
  // third.
  for (size_t before = 0; before < 18; ++before) {
    // With nothing behind it, a cut sequence meets the end of the input; 3 letters are less than a
    // word and 9 are more.
    for (size_t after : {size_t{0}, size_t{3}, size_t{9}}) {
      std::string head(before, 'a'), tail(after, 'z');
      std::u16string wideHead(before, u'a'), wideTail(after, u'z');
      for (const Case& c : utf8) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before) + ", before " + std::to_string(after));
        EXPECT_EQ(ToWide(CP_UTF8, 0, head + c.bytes + tail).text, wideHead + c.want + wideTail);
        // ASCII in front must not hide the error: strict conversion refuses the whole input
        // wherever the bad part lies.
        EXPECT_EQ(ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, head + c.bytes + tail).error,
                  DWORD{ERROR_NO_UNICODE_TRANSLATION});
      }
      for (const auto& c : utf16) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before) + ", before " + std::to_string(after));
        // Only the lenient conversion is checked, since this table also holds a well-formed pair
        // that the strict one would accept.
        EXPECT_EQ(ToNarrow(CP_UTF8, 0, wideHead + c.text + wideTail, nullptr, false).bytes, head + c.want + tail);
      }
    }
  }
}

// The CP_ACP rows in the tables above expect the values of 1252 and hold only while this does.
TEST(CodePage, AnsiCodePageIs1252) { EXPECT_EQ(GetACP(), 1252u); }

TEST(CodePage, InjectedFailure) {
  // Starts without faults that an earlier test may have set.
  winplat::test::ResetFaults();
  winplat::test::FailCall("MultiByteToWideChar", 1, ERROR_NOT_ENOUGH_MEMORY);
  WCHAR wide[4];
  // The arguments are valid, so the 0 comes from the injected fault, and its error must reach the
  // caller.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "a", -1, wide, 4));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
  // The same call now succeeds with the letter and its terminator, which shows that the fault
  // struck once.
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, "a", -1, wide, 4));
  // Leaves no fault behind for tests that run later in the same process.
  winplat::test::ResetFaults();
}

}  // namespace
