/*
 * Pins down the text, return values and errno of the Windows-style printf functions, narrow and
 * wide. Tables of single conversions are formatted through F or W while the table is being built,
 * and a loop then compares each stored result with the wanted text under a trace naming the row.
 * Where buffer ends, refusals or return values matter, the tests call the functions directly,
 * mostly on buffers prefilled with a marker so that a stray or absent write shows. Long
 * fixed-point numbers are compared with the host's snprintf instead of with literals. The last
 * test changes the numeric locale of the whole process, so it has to be put back before other
 * tests run.
 */
#include <win/strings.h>
#include <win/strsafe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Formats into a local buffer, so a result can have at most 511 characters. A negative return
// becomes "<error>", since as a string length it would turn into a huge unsigned number; a refused
// row then fails as an ordinary mismatch. The string is built from the returned count, so a wrong
// count shows up as well.
std::string F(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? "<error>" : std::string(buffer, n);
}

// The wide counterpart of F. The capacity is given as 512 elements, not as sizeof buffer, which
// counts bytes and would claim twice the room there is.
std::u16string W(const WCHAR* format, ...) {
  WCHAR buffer[512];
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buffer, 512, format, args);
  va_end(args);
  return n < 0 ? u"<error>" : std::u16string(buffer, n);
}

// One row of a narrow table. The text in got is already formatted when the row is constructed, so
// a crash inside a conversion happens before the loop's trace can name the row.
struct NarrowCase {
  const char* name;
  std::string got;
  std::string want;
};

// Flags that interact are the delicate rows. A precision switches off zero padding, so %05.3d of 3
// gives "003" padded with blanks to "  003"; a negative star width means left alignment, and a
// negative star precision counts as none given. The h forms keep the low 16 bits: 70000 - 65536 =
// 4464. A null %p prints two zeros per pointer byte, without a prefix.
TEST(Format, IntegersWidthsAndFlags) {
  const NarrowCase cases[] = {
      {"%d negative", F("%d", -42), "-42"},
      {"%d INT_MIN", F("%d", INT_MIN), "-2147483648"},
      {"%i", F("%i", 17), "17"},
      {"%u large", F("%u", 4294967295u), "4294967295"},
      {"%ld LONG", F("%ld", static_cast<LONG>(-7)), "-7"},
      {"%lu DWORD", F("%lu", static_cast<DWORD>(4000000000u)), "4000000000"},
      {"%x", F("%x", 0xbeefu), "beef"},
      {"%X", F("%X", 0xBEEFu), "BEEF"},
      {"%08lx", F("%08lx", static_cast<DWORD>(0x1234AB)), "001234ab"},
      {"%.4X", F("%.4X", 0xAu), "000A"},
      {"ns%.4X", F("ns%.4X", 65535u), "nsFFFF"},
      {"%6X pads with blanks", F("#FF%6X", 0x123u), "#FF   123"},
      {"%.6x", F("#%.6x", 0xffu), "#0000ff"},
      {"%04d", F("%04d", 7), "0007"},
      {"%04d negative", F("%04d", -7), "-007"},
      {"W%07lu", F("W%07lu", static_cast<DWORD>(123)), "W0000123"},
      {"%5d", F("%5d", 42), "   42"},
      {"%-5d", F("%-5d|", 42), "42   |"},
      {"%+d", F("%+d", 5), "+5"},
      {"%+d negative", F("%+d", -5), "-5"},
      {"% d", F("% d", 5), " 5"},
      {"%-05d ignores 0", F("%-05d|", 3), "3    |"},
      {"%05.3d ignores 0", F("%05.3d", 3), "  003"},
      {"%*d", F("%*d", 4, 7), "   7"},
      {"%*d negative star", F("%*d|", -4, 7), "7   |"},
      {"%.*d", F("%.*d", 3, 7), "007"},
      {"%.*d negative precision", F("%.*d", -3, 7), "7"},
      {"%.0d of zero", F("[%.0d]", 0), "[]"},
      {"%lld", F("%lld", static_cast<long long>(INT64_MIN)), "-9223372036854775808"},
      {"%I64u", F("%I64u", static_cast<unsigned long long>(UINT64_MAX)), "18446744073709551615"},
      {"%zu", F("%zu", static_cast<size_t>(1) << 40), "1099511627776"},
      {"%hd", F("%hd", 70000), "4464"},
      {"%hu", F("%hu", 65537), "1"},
      {"%#x", F("%#x", 255u), "0xff"},
      {"%#X zero", F("%#X", 0u), "0"},
      {"%o", F("%o", 8u), "10"},
      {"%p", F("%p", static_cast<void*>(nullptr)), std::string(sizeof(void*) * 2, '0')},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT instead of ASSERT lets the remaining rows run after one fails.
    EXPECT_EQ(c.got, c.want);
  }
}

// Rounding works on the exact binary value, and an exact tie goes to the even digit, so 2.25 with
// one decimal gives 2.2. %g changes to exponent form when the exponent is below -4 or reaches the
// precision, 6 by default: 0.0001 stays fixed while 1e-5 and 1e6 do not. Infinity ignores the 0
// flag and is padded with blanks.
TEST(Format, Floats) {
  const NarrowCase cases[] = {
      {"%f", F("%f", 1.5), "1.500000"},
      {"%f negative zero", F("%f", -0.0), "-0.000000"},
      {"%f float promoted", F("%f", 0.1f), "0.100000"},
      {"%.2f", F("%.2f", 2.675), "2.67"},  // 2.675 is 2.67499999... in binary
      {"%.2f rounds up", F("%.2f", 1.999), "2.00"},
      {"%.6f", F("%.6f", 1.0 / 3), "0.333333"},
      {"%6f", F("%6f", 1.5), "1.500000"},
      {"%12f", F("%12f", -1.5), "   -1.500000"},
      {"%-10.1f", F("%-10.1f|", 2.25), "2.2       |"},
      {"%012.3f", F("%012.3f", -1.5), "-0000001.500"},
      {"%+.1f", F("%+.1f", 2.0), "+2.0"},
      {"% .1f", F("% .1f", 2.0), " 2.0"},
      {"%.0f", F("%.0f", 3.7), "4"},
      {"%#.0f", F("%#.0f", 3.0), "3."},
      {"%.*f", F("%.*f", 3, 0.5), "0.500"},
      {"%f large", F("%f", 1e20), "100000000000000000000.000000"},
      {"%f tiny", F("%f", 1e-7), "0.000000"},
      {"%.3e", F("%.3e", 12345.678), "1.235e+04"},
      {"%E", F("%E", 0.5), "5.000000E-01"},
      {"%g small", F("%g", 0.0001), "0.0001"},
      {"%g exponent", F("%g", 1e-5), "1e-05"},
      {"%g integer", F("%g", 100000.0), "100000"},
      {"%g million", F("%g", 1e6), "1e+06"},
      {"%G", F("%G", 1e20), "1E+20"},
      {"%a", F("%a", 1.0), "0x1p+0"},
      {"%f inf", F("%f", INFINITY), "inf"},
      {"%F -inf", F("%F", -INFINITY), "-INF"},
      {"%05f inf pads with blanks", F("%05f", INFINITY), "  inf"},
      {"%f nan", F("%f", NAN), "nan"},
      {"%Lf", F("%Lf", 2.5L), "2.500000"},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// The longest fixed forms, at precisions around and far past what a
// number formats in without a block of its own, against the C runtime.
TEST(Format, LongFixedFormsMatchTheCRuntime) {
  // The largest double has 309 digits before the point, so with precision 64 and a minus sign the
  // text is 1 + 309 + 1 + 64 = 375 characters. The smallest one has its first nonzero digit at
  // decimal place 324, so 700 places take in hundreds of zeros and then real digits.
  struct Row {
    int precision;
    double value;
  } rows[] = {{6, 1.7976931348623157e308},    {0, 1.7976931348623157e308},
              {63, 1.7976931348623157e308},   {64, -1.7976931348623157e308},
              {65, 1.7976931348623157e308},   {200, 1.0 / 3},
              {700, 4.9406564584124654e-324}, {20, 0.1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.precision);
    // The measured size leaves out the terminator, hence the extra element in both strings below.
    // Both formatting calls must return this same size, which checks the measuring function too.
    int size = _scprintf("%.*f", row.precision, row.value);
    ASSERT_GT(size, 0);
    std::string got(static_cast<size_t>(size) + 1, '\0');
    ASSERT_EQ(size, sprintf_s(got.data(), got.size(), "%.*f", row.precision, row.value));
    // Drops the terminator's element, which would otherwise count as part of the string in the
    // comparison.
    got.resize(static_cast<size_t>(size));
    std::string want(static_cast<size_t>(size) + 1, '\0');
    ASSERT_EQ(size, std::snprintf(want.data(), want.size(), "%.*f", row.precision, row.value));
    want.resize(static_cast<size_t>(size));
    EXPECT_EQ(got, want);
  }
}

// In a narrow format %S, %ls and %ws take WCHAR text and write it as UTF-8. A precision never
// splits a character: U+1F600 needs two WCHARs and four UTF-8 bytes, so %.1S writes nothing of it.
// A null string pointer prints as "(null)".
TEST(Format, NarrowTextAndCharacters) {
  const NarrowCase cases[] = {
      {"%s", F("<%s>", "abc"), "<abc>"},
      {"%5s", F("%5s", "abc"), "  abc"},
      {"%-5s", F("%-5s|", "abc"), "abc  |"},
      {"%.2s", F("%.2s", "abc"), "ab"},
      {"%.*s", F("%.*s", 1, "abc"), "a"},
      {"%s null", F("%s", static_cast<const char*>(nullptr)), "(null)"},
      {"%hs", F("%hs", "narrow"), "narrow"},
      {"%ls", F("%ls", u"wide"), "wide"},
      {"%ws", F("%ws", u"wide"), "wide"},
      {"%S to UTF-8", F("%S", u"caf\u00E9"), "caf\xC3\xA9"},
      {"%S pair", F("%S", u"\U0001F600"), "\xF0\x9F\x98\x80"},
      {"%.1S keeps whole characters", F("[%.1S]", u"\U0001F600"), "[]"},
      {"%S null", F("%S", static_cast<const WCHAR*>(nullptr)), "(null)"},
      {"%c", F("%c", 'x'), "x"},
      {"%3c", F("%3c", 'x'), "  x"},
      {"%lc", F("%lc", u'\u00E9'), "\xC3\xA9"},
      {"%%", F("100%%"), "100%"},
      {"%d%%", F("%d%%", 50), "50%"},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// Several conversions in one call show that mixed integers, doubles and strings are taken from the
// argument list in step. In the placeholder row %% leaves a literal "%d" in the output for a later
// formatting pass, and only the second %d consumes the 3.
TEST(Format, MarkupFormats) {
  const NarrowCase cases[] = {
      {"path", F("M%.2f,%.2fL%.2f,%.2f", 1.0, 2.5, -3.25, 4.0), "M1.00,2.50L-3.25,4.00"},
      {"transform", F("%6f,0,0,%6f,%6f,%6f", 1.0, -1.0, 0.5, 96.0), "1.000000,0,0,-1.000000,0.500000,96.000000"},
      {"placeholder", F("%s%%d_%d", "velnora_watermark", 3), "velnora_watermark%d_3"},
      {"page name", F("booklet%u_%u.fpage", 2u, 10u), "booklet2_10.fpage"},
      {"attribute", F("xmlns:%s='%s'", "psk", "http://x/y"), "xmlns:psk='http://x/y'"},
      {"mixed", F("%u,%d,%lu,%d,%s,,%s", 1u, -2, static_cast<DWORD>(3), 4, "a", "b"), "1,-2,3,4,a,,b"},
      {"matrix", F("%d,%d,%d,%d,%f,%f", 0, -1, 1, 0, 12.5, 0.0), "0,-1,1,0,12.500000,0.000000"},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// In a wide format %s takes WCHAR text and %S narrow text, the reverse of the narrow functions,
// while %hs and %ls keep their meaning. The precision of %.1hs counts source bytes: é is one WCHAR
// but two bytes, so it is left out whole.
TEST(Format, WideConversions) {
  struct Case {
    const char* name;
    std::u16string got;
    std::u16string want;
  };
  const Case cases[] = {
      {"%s takes WCHAR", W(u"%s", u"wide"), u"wide"},
      {"%S takes narrow", W(u"%S", "narrow"), u"narrow"},
      {"%hs takes UTF-8", W(u"%hs", "caf\xC3\xA9"), u"caf\u00E9"},
      {"%ls", W(u"%ls", u"x"), u"x"},
      {"%s pair", W(u"[%s]", u"\U0001F600"), u"[\U0001F600]"},
      {"%.1s keeps whole pairs", W(u"[%.1s]", u"\U0001F600"), u"[]"},
      {"%.1hs keeps whole sequences", W(u"[%.1hs]", "\xC3\xA9"), u"[]"},
      {"%-4s", W(u"%-4s|", u"ab"), u"ab  |"},
      {"%s null", W(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
      {"%c", W(u"%c", u'\u00E9'), u"\u00E9"},
      {"%C narrow", W(u"%C", 'A'), u"A"},
      {"%5.2f", W(u"%5.2f", 3.14159), u" 3.14"},
      {"%d", W(u"%d", -1), u"-1"},
      {"ns%.4X", W(u"ns%.4X", 10u), u"ns000A"},
      {"W%07lu", W(u"W%07lu", static_cast<DWORD>(9999999)), u"W9999999"},
      {"%%", W(u"%d%%", 7), u"7%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// Each format is refused as a whole: even "abc%", which begins with valid text, must leave an
// empty buffer. The address of n is the first argument, so a %n that was carried out would change
// n, and the check for 0 below would catch it.
TEST(Format, BadFormatsAreRefused) {
  const char* formats[] = {"%", "abc%", "%y", "%n", "%5", "%.3", "%99999999999d"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    char buffer[16] = "sentinel";
    int n = 0;
    // A successful call need not reset errno, so a value left by the previous row could otherwise
    // satisfy the check.
    errno = 0;
    EXPECT_EQ(-1, sprintf_s(buffer, sizeof buffer, format, &n, 1, 2));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(-1, _scprintf(format, &n));
    EXPECT_EQ(n, 0);
  }
  char buffer[8] = "x";
  EXPECT_EQ(-1, sprintf_s(buffer, sizeof buffer, nullptr));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(-1, _scwprintf(nullptr));
}

// The bounded forms: whole or refused for sprintf_s, cut at count or at the
// buffer for _snprintf_s. The byte after the buffer must never be touched.
TEST(Format, BoundedOutput) {
  // The size must stay below 16, the length of the arrays in the loop, because the element at
  // index size is read as the guard. An error of 0 means that errno is not checked for the row.
  struct Case {
    const char* name;
    size_t size;
    size_t count;  // 0: sprintf_s
    const char* text;
    int result;
    const char* want;
    int error;
  };
  // _TRUNCATE allows a cut at the buffer: 12 characters into 10 elements keep 9 and return -1. A
  // count of 10 with only 4 elements does not allow that cut, so "abcdef" is refused with ERANGE
  // and an empty buffer, while "abc" fits. A count of 3 cuts "abcdef" and returns -1 although the
  // buffer had room.
  const Case cases[] = {
      {"fits", 4, 0, "abc", 3, "abc", 0},
      {"one short", 3, 0, "abc", -1, "", ERANGE},
      {"truncate cuts at buffer", 10, _TRUNCATE, "abcdefghijkl", -1, "abcdefghi", 0},
      {"truncate fits", 10, _TRUNCATE, "abc", 3, "abc", 0},
      {"truncate exact", 4, _TRUNCATE, "abc", 3, "abc", 0},
      {"count cuts", 10, 3, "abcdef", -1, "abc", 0},
      {"count larger than text", 10, 6, "abc", 3, "abc", 0},
      {"count beyond buffer fits", 4, 10, "abc", 3, "abc", 0},
      {"count beyond buffer overruns", 4, 10, "abcdef", -1, "", ERANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    errno = 0;
    int r = c.count == 0 ? sprintf_s(buffer, c.size, "%s", c.text) : _snprintf_s(buffer, c.size, c.count, "%s", c.text);
    EXPECT_EQ(r, c.result);
    EXPECT_STREQ(buffer, c.want);
    EXPECT_EQ(buffer[c.size], '#');
    if (c.error) {
      EXPECT_EQ(errno, c.error);
    }

    WCHAR wide[16];
    std::fill(std::begin(wide), std::end(wide), u'#');
    // Widening one char at a time is enough because the rows hold only ASCII.
    std::u16string text(c.text, c.text + std::char_traits<char>::length(c.text));
    r = c.count == 0 ? swprintf_s(wide, c.size, u"%s", text.c_str())
                     : _snwprintf_s(wide, c.size, c.count, u"%s", text.c_str());
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(std::u16string(wide), std::u16string(c.want, c.want + std::char_traits<char>::length(c.want)));
    EXPECT_EQ(wide[c.size], u'#');
  }
  errno = 0;
  EXPECT_EQ(-1, sprintf_s(nullptr, 4, "x"));
  EXPECT_EQ(errno, EINVAL);
  // With a size of 0 not even a terminator may be written, so the marker must survive.
  char one[1] = {'#'};
  EXPECT_EQ(-1, sprintf_s(one, 0, "x"));
  EXPECT_EQ(one[0], '#');
}

// Windows code often measures with _vscwprintf and then formats with the
// same va_list; that must work here as it does there.
int MeasureThenFormat(std::u16string& out, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  // Where a va_list is passed as a pointer to its state, reading arguments from it moves the
  // caller's list. The measuring call must therefore walk a copy, or the formatting call would
  // start after the last argument.
  int n = _vscwprintf(format, args);
  std::u16string buffer(n + 1, u'#');
  int written = vswprintf_s(buffer.data(), n + 1, format, args);
  va_end(args);
  // Copies up to the first terminator; had none been written, the '#' filling would show up in
  // out.
  out.assign(buffer.c_str());
  // A failure of either call, or two differing lengths, comes back as -1.
  return n == written ? n : -1;
}

// The arguments mix a pointer, an int and a double, so each kind has to be read twice. The length
// is 5 + 1 + 4 + 1 + 4 = 15.
TEST(Format, MeasureThenFormatWithOneArgumentList) {
  std::u16string out;
  EXPECT_EQ(15, MeasureThenFormat(out, u"%s=%d;%.2f", u"width", 1234, 0.5));
  EXPECT_EQ(out, u"width=1234;0.50");
  EXPECT_EQ(15, _scwprintf(u"%s=%d;%.2f", u"width", 1234, 0.5));
  EXPECT_EQ(8, _scprintf("%08lx", static_cast<DWORD>(1)));
}

// Unlike sprintf_s, these functions keep the cut text when the buffer is short and report it
// through the HRESULT. The six digits need 7 elements with the terminator, so 6 elements keep
// "12345".
TEST(Format, StringCchPrintfCutsAtTheBuffer) {
  struct Case {
    const char* name;
    size_t cch;
    HRESULT hr;
    std::u16string want;
  };
  const Case cases[] = {
      {"room to spare", 10, S_OK, u"123456"},
      {"exact fit", 7, S_OK, u"123456"},
      {"one short", 6, STRSAFE_E_INSUFFICIENT_BUFFER, u"12345"},
      {"only the terminator", 1, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(StringCchPrintfW(buffer, c.cch, u"%d", 123456), c.hr);
    EXPECT_EQ(std::u16string(buffer), c.want);
    EXPECT_EQ(buffer[c.cch], u'#');

    char narrow[16];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(StringCchPrintfA(narrow, c.cch, "%d", 123456), c.hr);
    EXPECT_EQ(narrow[c.cch], '#');
  }
  WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
  // A size of 0 or above STRSAFE_MAX_CCH is refused before anything is written, so the marker
  // stays. A bad or null format with a usable size empties the buffer instead.
  EXPECT_EQ(StringCchPrintfW(buffer, 0, u"%d", 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(StringCchPrintfW(buffer, size_t{STRSAFE_MAX_CCH} + 1, u"%d", 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(StringCchPrintfW(buffer, 4, u"%y", 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], 0);
  // Puts the marker back, since the previous call already left a terminator here and the next
  // check would prove nothing.
  buffer[0] = u'#';
  EXPECT_EQ(StringCchPrintfW(buffer, 4, nullptr), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(StringCchPrintfW(nullptr, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
  // The Cb form counts bytes: the 4 elements just hold "0.2" and its terminator, 0.25 being a tie
  // that goes to the even digit. A size of 1 byte is less than one WCHAR and so counts as no room
  // at all.
  EXPECT_EQ(StringCbPrintfW(buffer, sizeof buffer, u"%.1f", 0.25), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"0.2");
  EXPECT_EQ(StringCbPrintfW(buffer, 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
}

// Restores the C locale even when an assertion leaves the test early.
struct NumericLocale {
  // False when setlocale returned null, which leaves the locale as it was.
  bool ok;
  explicit NumericLocale(const char* name) : ok(std::setlocale(LC_NUMERIC, name) != nullptr) {}
  // Sets "C", not whatever locale was active before; the tests that compare with the host's
  // snprintf rely on its decimal point.
  ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

TEST(Format, DecimalPointIgnoresTheUserLocale) {
  NumericLocale german("de_DE.UTF-8");
  if (!german.ok) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";
  char host[32];
  // Proves that the German locale is in force; without that, the checks below would pass even if
  // the functions followed the locale.
  std::snprintf(host, sizeof host, "%.2f", 1.5);
  ASSERT_STREQ(host, "1,50") << "the host's printf should follow the German locale";

  EXPECT_EQ(F("%.2f", 1.5), "1.50");
  EXPECT_EQ(F("%f;%6f;%.6f", 0.5, 2.0, -1.25), "0.500000;2.000000;-1.250000");
  EXPECT_EQ(F("%e|%g", 1.5, 0.25), "1.500000e+00|0.25");
  EXPECT_EQ(W(u"M%.2f,%.2f", 10.5, 20.25), u"M10.50,20.25");
  WCHAR buffer[32];
  ASSERT_EQ(StringCchPrintfW(buffer, 32, u"%f", 96.0), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"96.000000");
  char narrow[32];
  // 4 digits, the point and 6 decimals make 11.
  ASSERT_EQ(_snprintf_s(narrow, sizeof narrow, _TRUNCATE, "%.6f", 1234.5), 11);
  EXPECT_STREQ(narrow, "1234.500000");
  // The measuring path is checked under the locale too: 7 + 1 + 14 = 22 characters, with no
  // grouping marks.
  EXPECT_EQ(_scprintf("%d %f", 1234567, 1234567.0), 22);
}

}  // namespace
