// Reading private profiles: values, key and section lists, cuts to the
// buffer, integers and the narrow functions, on real files in both encodings.
#include "profile_support.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <optional>

using brnt::testing::Encode;
using brnt::testing::Encoding;
using brnt::testing::ProfileTest;

namespace {

constexpr Encoding kEncodings[] = {Encoding::kAnsi, Encoding::kUtf16};

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  struct Row {
    const char* name;
    std::u16string file;
    const WCHAR* section;
    const WCHAR* key;
    const WCHAR* def;
    std::u16string expected;
  } rows[] = {
      {"plain value", u"[s]\r\nk=v\r\n", u"s", u"k", u"d", u"v"},
      {"names match without case", u"[Sec]\r\nKey=v\r\n", u"sEC", u"kEY", u"d", u"v"},
      {"blanks around names and values go", u"  [ s ]  \r\n \t Key  =  v a l \t\r\n", u"s", u"Key", u"d", u"v a l"},
      {"blanks around asked names go", u"[s]\r\nk=v\r\n", u" s ", u"\tk ", u"d", u"v"},
      {"double quotes stripped", u"[s]\r\nk = \"  padded  \"\r\n", u"s", u"k", u"d", u"  padded  "},
      {"single quotes stripped", u"[s]\r\nk='x'\r\n", u"s", u"k", u"d", u"x"},
      {"only one pair stripped", u"[s]\r\nk=\"\"x\"\"\r\n", u"s", u"k", u"d", u"\"x\""},
      {"mismatched quotes kept", u"[s]\r\nk=\"x'\r\n", u"s", u"k", u"d", u"\"x'"},
      {"a lone quote kept", u"[s]\r\nk=\"\r\n", u"s", u"k", u"d", u"\""},
      {"inner quotes kept", u"[s]\r\nk=a \"b\"\r\n", u"s", u"k", u"d", u"a \"b\""},
      {"semicolon inside a value", u"[s]\r\nk=a;b ; c\r\n", u"s", u"k", u"d", u"a;b ; c"},
      {"equals inside a value", u"[s]\r\nk=a=b\r\n", u"s", u"k", u"d", u"a=b"},
      {"comment line is no key", u"[s]\r\n;k=1\r\n  ; k=2\r\n", u"s", u"k", u"d", u"d"},
      {"key before any section ignored", u"k=1\r\n[s]\r\n", u"s", u"k", u"d", u"d"},
      {"first duplicate key wins", u"[s]\r\nk=1\r\nK=2\r\n", u"s", u"k", u"d", u"1"},
      {"first duplicate section wins", u"[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", u"s", u"j", u"d", u"d"},
      {"key without equals is empty", u"[s]\r\nk\r\n", u"s", u"k", u"d", u""},
      {"empty value is no default", u"[s]\r\nk=\r\n", u"s", u"k", u"d", u""},
      {"empty section", u"[]\r\nk=e\r\n[s]\r\nk=s\r\n", u"", u"k", u"d", u"e"},
      {"header text after ] ignored", u"[s] junk\r\nk=v\r\n", u"s", u"k", u"d", u"v"},
      {"line feeds alone end lines", u"[s]\nk=v\n[t]\rk=w", u"t", u"k", u"d", u"w"},
      {"key in another section", u"[s]\r\nk=v\r\n[t]\r\n", u"t", u"k", u"d", u"d"},
      {"missing key: default without trailing blanks", u"[s]\r\n", u"s", u"k", u"  dflt \t ", u"  dflt"},
      {"missing section: default", u"[s]\r\nk=v\r\n", u"x", u"k", u"d", u"d"},
      {"default quotes kept", u"[s]\r\n", u"s", u"k", u"\"d\"", u"\"d\""},
      {"null default is empty", u"[s]\r\n", u"s", u"k", nullptr, u""},
  };
  for (Encoding e : kEncodings) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      Put(Encode(e, row.file));
      EXPECT_EQ(Read(row.section, row.key, row.def), row.expected);
    }
  }
}

// The first question to a file's bytes reads only as far as it must; later
// ones go to the parsed file. Both must give what Windows gives, whatever
// comes after the answer, and a change between two questions is seen.
TEST_F(ProfileTest, FirstAndLaterQuestionsToAFileAgree) {
  struct Row {
    const char* name;
    std::u16string file;
    const WCHAR* section;
    const WCHAR* key;
    std::u16string expected;
  } rows[] = {
      {"key in a later section", u"[a]\r\nk=1\r\n[s]\r\nk=2\r\n", u"s", u"k", u"2"},
      {"key after blank and comment lines", u"[s]\r\n\r\n ; k=0\r\nk=v\r\n", u"s", u"k", u"v"},
      {"key missing in its section, present in the next", u"[s]\r\nj=1\r\n[t]\r\nk=2\r\n", u"s", u"k", u"-"},
      {"section repeated: the second is not looked in", u"[s]\r\nj=1\r\n[t]\r\n[S]\r\nk=2\r\n", u"s", u"k", u"-"},
      {"section repeated: the first one's key", u"[s]\r\nk=1\r\n[s]\r\nk=2", u"s", u"k", u"1"},
      {"key repeated: the first wins", u"[s]\r\nk=1\r\n K = 2\r\n", u"s", u"k", u"1"},
      {"no final newline", u"[a]\r\n[s]\r\nk=last", u"s", u"k", u"last"},
      {"carriage returns alone, one at the end", u"[s]\rj=1\rk=v\r", u"s", u"k", u"v"},
      {"line feeds alone", u"[s]\nk=v\n[t]\nk=w\n", u"t", u"k", u"w"},
      {"a key before any section", u"k=0\r\n[s]\r\nj=1\r\n", u"s", u"k", u"-"},
      {"a section name as a value", u"[s]\r\nk=[t]\r\n[t]\r\nk=t\r\n", u"t", u"k", u"t"},
      {"quotes and blanks of the value", u"[s]\r\n\tk = ' q ' \r\n", u"s", u"k", u" q "},
      {"a UTF-8 mark is text of the first line", u"\u00EF\u00BB\u00BF[s]\r\nk=v\r\n", u"s", u"k", u"-"},
      {"an empty file", u"", u"s", u"k", u"-"},
  };
  for (Encoding e : kEncodings) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      Put(Encode(e, row.file));
      for (int question = 1; question <= 3; ++question) {
        SCOPED_TRACE("question " + std::to_string(question));
        EXPECT_EQ(Read(row.section, row.key, u"-"), row.expected);
      }
      // The same size, changed at once: the next question sees it.
      std::u16string changed = row.file;
      for (char16_t& c : changed) {
        if (c == u'v') c = u'x';
      }
      Put(Encode(e, changed));
      EXPECT_EQ(Read(row.section, row.key, u"-"), row.expected == u"v" ? u"x" : row.expected);
    }
  }
}

// A last byte of a UTF-16 file that makes no character is no part of its
// last line.
TEST_F(ProfileTest, AnOddLastByteOfAUtf16FileIsNoText) {
  Put(Encode(Encoding::kUtf16, u"[s]\r\nk=v") + "A");
  EXPECT_EQ(Read(u"s", u"k"), u"v");
  EXPECT_EQ(Read(u"s", u"k"), u"v");
}

TEST_F(ProfileTest, MissingFileGivesDefaultAndFileNotFound) {
  SetLastError(0);
  EXPECT_EQ(Read(u"s", u"k", u"d "), u"d");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Put("[s]\r\nk=v\r\n");
  SetLastError(0);
  EXPECT_EQ(Read(u"s", u"other", u"d"), u"d");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProfileTest, ListsKeysAndSectionsInFileOrder) {
  const std::u16string file =
      u"; head\r\n"
      u"[First]\r\n"
      u"zeta=1\r\n"
      u"; comment=no\r\n"
      u"\r\n"
      u"Alpha = 2\r\n"
      u"bare\r\n"
      u"[]\r\n"
      u"e=1\r\n"
      u"[Empty]\r\n"
      u"[first]\r\n"
      u"dup=1\r\n";
  using List = std::vector<std::u16string>;
  struct Row {
    const char* name;
    const WCHAR* section;
    List expected;
  } rows[] = {
      {"keys of a section", u"first", {u"zeta", u"Alpha", u"bare"}},
      {"keys of the empty section", u"", {u"e"}},
      {"a section without keys", u"Empty", {}},
      {"a missing section gives the default", u"none", {}},
      {"the sections", nullptr, {u"First", u"", u"Empty", u"first"}},
  };
  for (Encoding e : kEncodings) {
    Put(Encode(e, file));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      EXPECT_EQ(Keys(row.section), row.expected);
    }
  }
  // A missing section with a null key is a missing value: the default.
  EXPECT_EQ(Read(u"none", nullptr, u"dflt"), u"dflt");
  std::filesystem::remove(host());
  EXPECT_EQ(Keys(nullptr), List{});
}

TEST_F(ProfileTest, CutsResultsToTheBufferWithWindowsReturnValues) {
  Put("[s]\r\nk=abcdef\r\nab=1\r\ncd=2\r\n");
  struct Row {
    const char* name;
    const WCHAR* key;
    DWORD size;
    std::u16string expected;  // the first `size` characters of the buffer
    DWORD returned;
  } rows[] = {
      {"value fits", u"k", 8, std::u16string(u"abcdef\0", 7) + u"#", 6},
      {"value fills the buffer", u"k", 7, std::u16string(u"abcdef\0", 7), 6},
      {"value cut by one", u"k", 6, std::u16string(u"abcde\0", 6), 5},
      {"value cut to one character", u"k", 2, std::u16string(u"a\0", 2), 1},
      {"room for the terminator only", u"k", 1, std::u16string(u"\0", 1), 0},
      {"no room at all", u"k", 0, u"", 0},
      {"list fits", nullptr, 11, std::u16string(u"k\0ab\0cd\0\0", 9) + u"##", 8},
      {"list fills the buffer", nullptr, 9, std::u16string(u"k\0ab\0cd\0\0", 9), 8},
      {"list cut before its last NUL", nullptr, 8, std::u16string(u"k\0ab\0c\0\0", 8), 6},
      {"list cut inside a key", nullptr, 5, std::u16string(u"k\0a\0\0", 5), 3},
      {"list cut after a key", nullptr, 4, std::u16string(u"k\0\0\0", 4), 2},
      {"list cut to nothing", nullptr, 2, std::u16string(u"\0\0", 2), 0},
      {"list with room for one NUL", nullptr, 1, std::u16string(u"\0", 1), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string buffer(16, u'#');
    DWORD n = GetPrivateProfileStringW(u"s", row.key, u"", buffer.data(), row.size, kFile);
    EXPECT_EQ(n, row.returned);
    EXPECT_EQ(buffer.substr(0, row.size), row.expected.substr(0, row.size));
    EXPECT_EQ(buffer.substr(row.size), std::u16string(16 - row.size, u'#')) << "written beyond the buffer";
  }
}

TEST_F(ProfileTest, ReadsIntegersAsWindowsDoes) {
  struct Row {
    const char* name;
    const char* value;  // nullptr: no such key
    INT def;
    UINT expected;
  } rows[] = {
      {"decimal", "42", 7, 42},
      {"leading blanks and sign", "  -17", 7, static_cast<UINT>(-17)},
      {"plus sign", "+8", 7, 8},
      {"minus one", "-1", 7, 0xFFFFFFFFu},
      {"stops at the first non-digit", "12abc", 7, 12},
      {"stops at a decimal point", "3.9", 7, 3},
      {"no hexadecimal", "0x1F", 7, 0},
      {"no digits", "abc", 7, 0},
      {"blank between sign and digits", "- 5", 7, 0},
      {"quoted", "\"15\"", 7, 15},
      {"largest unsigned", "4294967295", 7, 0xFFFFFFFFu},
      {"empty value", "", 7, 7},
      {"missing key", nullptr, 7, 7},
      {"negative default", nullptr, -3, static_cast<UINT>(-3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put(row.value ? std::string("[s]\r\nk=") + row.value + "\r\n" : "[s]\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", row.def, kFile), row.expected);
    EXPECT_EQ(GetPrivateProfileIntA("s", "k", row.def, "C:\\Data\\test.ini"), row.expected);
  }
}

TEST_F(ProfileTest, CharactersBeyondAsciiInEachEncoding) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string wide;  // what the wide functions read
    std::string narrow;   // what the narrow functions read
  } rows[] = {
      {"ANSI e acute", "[s]\r\nk=caf\xE9\r\n", u"caf\u00E9", "caf\xE9"},
      {"ANSI euro sign", "[s]\r\nk=\x80\r\n", u"\u20AC", "\x80"},
      {"ANSI byte 1252 leaves undefined", "[s]\r\nk=\x81\r\n", u"\u0081", "\x81"},
      {"UTF-16 euro sign", Encode(Encoding::kUtf16, u"[s]\r\nk=\u20AC\r\n"), u"\u20AC", "\x80"},
      {"UTF-16 beyond the code page", Encode(Encoding::kUtf16, u"[s]\nk=\u65E5\n"), u"\u65E5", "?"},
      {"UTF-8 mark is ANSI", "\xEF\xBB\xBF[s]\r\nk=v\r\n", u"<default>", "<default>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put(row.bytes);
    EXPECT_EQ(Read(u"s", u"k"), row.wide);
    char buffer[64];
    DWORD n = GetPrivateProfileStringA("s", "k", "<default>", buffer, sizeof buffer, "C:\\Data\\test.ini");
    EXPECT_EQ(std::string(buffer, n), row.narrow);
  }
}

TEST_F(ProfileTest, NarrowFunctionsCutAndListLikeWideOnes) {
  Put("[s]\r\nk=abcdef\r\nab=1\r\n[t]\r\n");
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, 4, "C:\\Data\\test.ini"), 3u);
  EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
  EXPECT_EQ(GetPrivateProfileStringA("s", nullptr, "", buffer, 5, "C:\\Data\\test.ini"), 3u);
  EXPECT_EQ(std::string(buffer, 5), std::string("k\0a\0\0", 5));
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 16, "C:\\Data\\test.ini"), 4u);
  EXPECT_EQ(std::string(buffer, 5), std::string("s\0t\0\0", 5));
}

TEST_F(ProfileTest, FileNamesResolveLikeWindowsPaths) {
  std::filesystem::create_directories(machine_.drive() / "Windows");
  brnt::testing::WriteHostFile(machine_.drive() / "Windows" / "ZEMOPT.DAT", "[P]\r\nInstalled=5\r\n");
  struct Row {
    const char* name;
    const char* file;
    UINT expected;
  } rows[] = {
      {"a bare name is in the Windows folder", "zemopt.dat", 5},
      {"full path in another case", "c:\\WINDOWS\\ZemOpt.Dat", 5},
      {"forward slashes", "C:/Windows/ZEMOPT.DAT", 5},
      {"another drive", "D:\\Windows\\ZEMOPT.DAT", 9},
      {"a folder, not a file", "C:\\Windows", 9},
      {"empty name", "", 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetPrivateProfileIntA("p", "installed", 9, row.file), row.expected);
  }
  EXPECT_EQ(GetPrivateProfileIntA("p", "installed", 9, nullptr), 9u);
}

TEST_F(ProfileTest, InjectedFailuresGiveTheDefaultAndTheError) {
  Put("[s]\r\nk=12\r\n");
  WCHAR wide[8];
  char narrow[8];
  struct Row {
    const char* function;
    std::function<bool()> failed;  // true when the call answered with its failure
  } rows[] = {
      {"GetPrivateProfileStringW",
       [&] { return GetPrivateProfileStringW(u"s", u"k", u"d", wide, 8, kFile) == 1 && wide[0] == u'd'; }},
      {"GetPrivateProfileStringA",
       [&] {
         return GetPrivateProfileStringA("s", "k", "d", narrow, 8, "C:\\Data\\test.ini") == 1 && narrow[0] == 'd';
       }},
      {"GetPrivateProfileIntW", [&] { return GetPrivateProfileIntW(u"s", u"k", 3, kFile) == 3; }},
      {"GetPrivateProfileIntA", [&] { return GetPrivateProfileIntA("s", "k", 3, "C:\\Data\\test.ini") == 3; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    EXPECT_FALSE(row.failed()) << "fails without a fault";
    winplat::test::FailCall(row.function, 1, ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_TRUE(row.failed());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(row.failed()) << "the fault is for one call";
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> SectionOf(const WCHAR* section, DWORD size, DWORD* returned) {
  std::vector<WCHAR> buffer(size + 2, 0xABCD);
  *returned = GetPrivateProfileSectionW(section, buffer.data(), size, u"C:\\Data\\test.ini");
  // Nothing past the buffer's end is touched.
  EXPECT_EQ(buffer[size], 0xABCD);
  EXPECT_EQ(buffer[size + 1], 0xABCD);
  return brnt::testing::SplitList(buffer.data(), *returned);
}

TEST_F(ProfileTest, SectionsReadAsTheirKeyLines) {
  const std::u16string file =
      u"[s]\r\n k = \"quoted, kept\" \r\n;comment=no\r\n\r\nbare\r\nK2=a=b\r\n[t]\r\nx=1\r\n[]\r\ne=empty name\r\n";
  struct Row {
    const char* name;
    const WCHAR* section;
    DWORD size;
    std::vector<std::u16string> lines;
    DWORD returned;
  } rows[] = {
      {"key lines in order, values as the file holds them", u"S", 100, {u"k=\"quoted, kept\"", u"bare", u"K2=a=b"}, 29},
      {"the section with an empty name", u"", 100, {u"e=empty name"}, 13},
      {"cut to the buffer, two NULs at its end", u"s", 10, {u"k=\"quote"}, 8},
      {"missing section", u"none", 100, {}, 0},
  };
  for (Encoding e : kEncodings) {
    Put(Encode(e, file));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      DWORD returned = 0;
      EXPECT_EQ(SectionOf(row.section, row.size, &returned), row.lines);
      EXPECT_EQ(returned, row.returned);
    }
  }
  DWORD returned = 7;
  fs::remove(host());
  SetLastError(0);
  EXPECT_TRUE(SectionOf(u"s", 10, &returned).empty());
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

namespace {

// Every read sees the file as it is now, however little it changed and
// however fast: rewritten in place with the same size (same file, same
// moment), or its name pointed at another file.
TEST_F(ProfileTest, EachReadSeesTheFileAsItIsNow) {
  const std::string one = Encode(Encoding::kUtf16, u"[s]\r\nk=1\r\n");
  const std::string two = Encode(Encoding::kUtf16, u"[s]\r\nk=2\r\n");
  struct Row {
    const char* name;
    std::function<void()> change;
  } rows[] = {
      {"rewritten in place, same size", [&] { Put(two); }},
      {"replaced by another file",
       [&] {
         brnt::testing::WriteHostFile(folder() / "other.ini", two);
         std::filesystem::rename(folder() / "other.ini", host());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put(one);
    ASSERT_EQ(Read(u"s", u"k"), u"1");
    row.change();
    EXPECT_EQ(Read(u"s", u"k"), u"2");
    Put(one);
    EXPECT_EQ(Read(u"s", u"k"), u"1");
  }
}

}  // namespace

namespace {

// The time of a file's last change, in nanoseconds of the real-time clock.
int64_t ChangedAt(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

int64_t RealTimeNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Files last changed a while ago, whose stamps a reader may go by: each
// change below must still be seen by the next read, whoever made it and
// however little of the stamp it moved.
TEST_F(ProfileTest, ReadsOfSettledFilesSeeEveryLaterChange) {
  namespace fs = std::filesystem;
  const std::string one = Encode(Encoding::kAnsi, u"[s]\r\nk=1\r\n");
  const std::string two = Encode(Encoding::kAnsi, u"[s]\r\nk=2\r\n");
  using Change = std::function<void(const fs::path& host, const WCHAR* file)>;
  struct Row {
    const char* name;
    std::string hostName;  // in C:\Data
    std::u16string file;
    Change change;
  } rows[] = {
      {"rewritten in place with the same size by another process", "child.ini", u"C:\\Data\\child.ini",
       [&](const fs::path& host, const WCHAR*) {
         EXPECT_EQ(brnt::testing::RunInChild([&] {
                     brnt::testing::WriteHostFile(host, two);
                     return 0;
                   }),
                   0);
       }},
      {"rewritten in place with its old modification time put back", "touched.ini", u"C:\\Data\\touched.ini",
       [&](const fs::path& host, const WCHAR*) {
         struct stat before {};
         ASSERT_EQ(stat(host.c_str(), &before), 0);
         brnt::testing::WriteHostFile(host, two);
         timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
       }},
      {"replaced by another file", "replaced.ini", u"C:\\Data\\replaced.ini",
       [&](const fs::path& host, const WCHAR*) {
         brnt::testing::WriteHostFile(host.string() + ".new", two);
         fs::rename(host.string() + ".new", host);
       }},
      {"written through the platform", "written.ini", u"C:\\Data\\written.ini",
       [&](const fs::path&, const WCHAR* file) { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", file)); }},
      {"deleted, and a file of the name in another case made", "case.ini", u"C:\\DATA\\Case.INI",
       [&](const fs::path& host, const WCHAR*) {
         fs::remove(host);
         brnt::testing::WriteHostFile(host.parent_path() / "CASE.ini", two);
       }},
  };
  int64_t latest = 0;
  for (const Row& row : rows) {
    brnt::testing::WriteHostFile(folder() / row.hostName, one);
    latest = std::max(latest, ChangedAt(folder() / row.hostName));
  }
  // Long enough for a reader to go by the stamps: past the coarsest
  // resolution a file system gives them.
  while (RealTimeNow() < latest + 2'500'000'000) usleep(50'000);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto read = [&] {
      WCHAR buffer[16] = {};
      DWORD length = GetPrivateProfileStringW(u"s", u"k", u"-", buffer, 16, row.file.c_str());
      return std::u16string(buffer, length);
    };
    ASSERT_EQ(read(), u"1");
    ASSERT_EQ(read(), u"1");
    row.change(folder() / row.hostName, row.file.c_str());
    EXPECT_EQ(read(), u"2");
  }
}

}  // namespace
