// Writing private profiles: where new keys and sections go, what a delete
// removes, which bytes a file keeps, and what a refused or failed write leaves.
#include "profile_support.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace fs = std::filesystem;
using brnt::testing::Encode;
using brnt::testing::Encoding;
using brnt::testing::ProfileTest;

namespace {

struct Op {
  const WCHAR* section;
  const WCHAR* key;
  const WCHAR* value;
};

bool Apply(const Op& op, const WCHAR* file) { return WritePrivateProfileStringW(op.section, op.key, op.value, file); }

TEST_F(ProfileTest, WritesPlaceKeysAndSectionsAsWindowsDoes) {
  struct Row {
    const char* name;
    std::u16string before;
    std::vector<Op> ops;
    std::u16string after;
  } rows[] = {
      {"new key after the last key, before blank lines",
       u"[a]\r\nk1=1\r\n\r\n\r\n[b]\r\nx=1\r\n",
       {{u"A", u"k2", u"2"}},
       u"[a]\r\nk1=1\r\nk2=2\r\n\r\n\r\n[b]\r\nx=1\r\n"},
      {"new key after a trailing comment",
       u"[a]\r\nk1=1\r\n; note\r\n[b]\r\n",
       {{u"a", u"k2", u"2"}},
       u"[a]\r\nk1=1\r\n; note\r\nk2=2\r\n[b]\r\n"},
      {"existing key replaced in place with its spelling",
       u"[a]\r\n  Key = old \r\nz=1\r\n",
       {{u"a", u"KEY", u"new"}},
       u"[a]\r\nKey=new\r\nz=1\r\n"},
      {"delete and write again moves a key to the end",
       u"[a]\r\nk1=1\r\nk2=2\r\nk3=3\r\n",
       {{u"a", u"k1", nullptr}, {u"a", u"k1", u"9"}},
       u"[a]\r\nk2=2\r\nk3=3\r\nk1=9\r\n"},
      {"null value deletes one key",
       u"[a]\r\nk1=1\r\nk2=2\r\n[b]\r\nk1=1\r\n",
       {{u"a", u"K1", nullptr}},
       u"[a]\r\nk2=2\r\n[b]\r\nk1=1\r\n"},
      {"null key deletes the section and its lines",
       u"[a]\r\nk=1\r\n; about b\r\n[B]\r\nk=2\r\n\r\n[c]\r\nk=3\r\n",
       {{u"b", nullptr, nullptr}},
       u"[a]\r\nk=1\r\n; about b\r\n[c]\r\nk=3\r\n"},
      {"new section at the end", u"[a]\r\nk=1\r\n", {{u"b", u"k", u"2"}}, u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
      {"an unended last line is ended first", u"[a]\r\nk=1", {{u"b", u"k", u"2"}}, u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
      {"new key into an unended last section", u"[a]", {{u"a", u"k", u"1"}}, u"[a]\r\nk=1\r\n"},
      {"the empty section is written and found",
       u"[a]\r\n",
       {{u"", u"k", u"1"}, {u"", u"j", u"2"}, {u"", u"k", u"3"}},
       u"[a]\r\n[]\r\nk=3\r\nj=2\r\n"},
      {"the empty section is deleted", u"[]\r\nk=1\r\n[a]\r\n", {{u"", nullptr, nullptr}}, u"[a]\r\n"},
      {"untouched lines keep their bytes",
       u"; top\n[a]\t\nk1 = 1\n\n[b]\r\nk=\"q\" ;x\r\n",
       {{u"a", u"k2", u"2"}},
       u"; top\n[a]\t\nk1 = 1\nk2=2\r\n\n[b]\r\nk=\"q\" ;x\r\n"},
      {"blanks around written names go", u"[a]\r\nk=1\r\n", {{u" a ", u" k ", u"2"}}, u"[a]\r\nk=2\r\n"},
      {"values are written as given", u"", {{u"s", u"k", u" a;b=c "}}, u"[s]\r\nk= a;b=c \r\n"},
      {"deleting what is missing changes nothing",
       u"[a]\n",
       {{u"a", u"k", nullptr}, {u"b", nullptr, nullptr}, {u"b", u"k", nullptr}},
       u"[a]\n"},
      {"a rewritten line ends in CR LF", u"[a]\nk=1\nj=2\n", {{u"a", u"k", u"1"}}, u"[a]\nk=1\r\nj=2\n"},
  };
  for (Encoding e : {Encoding::kAnsi, Encoding::kUtf16}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      Put(Encode(e, row.before));
      for (const Op& op : row.ops) EXPECT_TRUE(Apply(op, kFile));
      EXPECT_EQ(Bytes(), Encode(e, row.after));
    }
  }
}

TEST_F(ProfileTest, KeyOrderFollowsWritesAndDeletes) {
  // The way a list is kept in order: delete a key, then write it again.
  struct Row {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::u16string> keys;
  } rows[] = {
      {"written in order", {{u"w", u"c", u"1"}, {u"w", u"a", u"1"}, {u"w", u"b", u"1"}}, {u"c", u"a", u"b"}},
      {"rewritten in place", {{u"w", u"A", u"2"}}, {u"c", u"a", u"b"}},
      {"moved to the end", {{u"w", u"c", nullptr}, {u"w", u"c", u"3"}}, {u"a", u"b", u"c"}},
      {"one deleted", {{u"w", u"b", nullptr}}, {u"a", u"c"}},
      {"section deleted and rebuilt", {{u"w", nullptr, nullptr}, {u"w", u"z", u"1"}}, {u"z"}},
  };
  for (const Row& row : rows) {  // each row goes on from the one before
    SCOPED_TRACE(row.name);
    for (const Op& op : row.ops) ASSERT_TRUE(Apply(op, kFile));
    EXPECT_EQ(Keys(u"w"), row.keys);
  }
}

TEST_F(ProfileTest, EncodingOfNewAndExistingFiles) {
  struct Row {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    const WCHAR* value;
    std::string after;
  } rows[] = {
      // Windows writes a new file in the ANSI code page.
      {"new file is ANSI", std::nullopt, u"caf\u00E9 \u20AC", "[s]\r\nk=caf\xE9 \x80\r\n"},
      {"ANSI loses what 1252 lacks", std::string("[s]\r\n"), u"\u65E5\u672C", "[s]\r\nk=??\r\n"},
      {"empty file is ANSI", std::string(), u"v", "[s]\r\nk=v\r\n"},
      {"marked file stays UTF-16", Encode(Encoding::kUtf16, u""), u"\u65E5\u672C",
       Encode(Encoding::kUtf16, u"[s]\r\nk=\u65E5\u672C\r\n")},
      {"UTF-16 keeps a character beyond the BMP", Encode(Encoding::kUtf16, u"[s]\r\n"), u"\U0001F600",
       Encode(Encoding::kUtf16, u"[s]\r\nk=\U0001F600\r\n")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(host());
    if (row.before) Put(*row.before);
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", row.value, kFile));
    EXPECT_EQ(Bytes(), row.after);
  }
  // Narrow writes go through the ANSI code page into either encoding.
  fs::remove(host());
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "\xE9", "C:\\Data\\test.ini"));
  EXPECT_EQ(Bytes(), "[s]\r\nk=\xE9\r\n");
  Put(Encode(Encoding::kUtf16, u""));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "\x80", "C:\\Data\\test.ini"));
  EXPECT_EQ(Bytes(), Encode(Encoding::kUtf16, u"[s]\r\nk=\u20AC\r\n"));
}

TEST_F(ProfileTest, WritesResolveFileNames) {
  fs::create_directories(machine_.drive() / "ProgramData" / "Brnt");
  struct Row {
    const char* name;
    const WCHAR* file;
    fs::path host;  // relative to drive C; empty: the write fails
    DWORD error;
  } rows[] = {
      {"a bare name goes to the Windows folder", u"ZEMOPT.DAT", "Windows/ZEMOPT.DAT", 0},
      {"folders match without case", u"c:\\programdata\\BRNT\\Brnt.ini", "ProgramData/Brnt/Brnt.ini", 0},
      {"an existing file matches without case", u"C:\\ProgramData\\Brnt\\BRNT.INI", "ProgramData/Brnt/Brnt.ini", 0},
      {"a missing folder", u"C:\\Nowhere\\x.ini", "", ERROR_PATH_NOT_FOUND},
      {"another drive", u"D:\\x.ini", "", ERROR_PATH_NOT_FOUND},
      {"a folder in the file's place", u"C:\\ProgramData\\Brnt", "", ERROR_ACCESS_DENIED},
      {"no name", u"", "", ERROR_INVALID_PARAMETER},
      {"a null name", nullptr, "", ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    BOOL ok = WritePrivateProfileStringW(u"s", u"k", u"1", row.file);
    EXPECT_EQ(ok, row.host.empty() ? FALSE : TRUE);
    if (row.host.empty()) {
      EXPECT_EQ(GetLastError(), row.error);
    } else {
      EXPECT_EQ(brnt::testing::ReadHostFile(machine_.drive() / row.host), "[s]\r\nk=1\r\n");
    }
  }
  EXPECT_FALSE(fs::exists(machine_.drive() / "Nowhere"));
  std::vector<fs::path> inBrnt;
  for (const auto& entry : fs::directory_iterator(machine_.drive() / "ProgramData" / "Brnt"))
    inBrnt.push_back(entry.path().filename());
  EXPECT_EQ(inBrnt, std::vector<fs::path>{"Brnt.ini"}) << "nothing but the INI is left in its folder";
}

TEST_F(ProfileTest, RefusesWritesThatWouldReadBackAsOtherLines) {
  const std::string before = "[a]\r\nk=1\r\n[b]\r\nk=2\r\n";
  struct Row {
    const char* name;
    Op op;
  } rows[] = {
      {"null section", {nullptr, u"k", u"v"}},
      {"line break in a value", {u"a", u"k", u"x\r\n[b]\r\nk=evil"}},
      {"line feed in a value", {u"a", u"k", u"x\nk2=y"}},
      {"line break in a key", {u"a", u"k\r\nj", u"v"}},
      {"line break in a section", {u"a]\r\n[b", u"k", u"v"}},
      {"bracket in a section", {u"b]x", u"k", u"v"}},
      {"equals in a key", {u"a", u"k=j", u"v"}},
      {"key that starts a section", {u"a", u"[b]", u"v"}},
      {"key that starts a comment", {u"a", u";k", u"v"}},
  };
  Put(before);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    EXPECT_FALSE(Apply(row.op, kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Bytes(), before);
  }
  // With everything null Windows flushes its cache: a success that writes nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kFile));
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ProfileTest, FailedWritesLeaveTheFileWhole) {
  const std::string before = Encode(Encoding::kUtf16, u"[a]\r\nk=1\r\n");
  struct Row {
    const char* function;
    std::function<BOOL()> write;
  } rows[] = {
      {"WritePrivateProfileStringW", [] { return WritePrivateProfileStringW(u"a", u"k", u"2", kFile); }},
      {"WritePrivateProfileStringA", [] { return WritePrivateProfileStringA("a", "k", "2", "C:\\Data\\test.ini"); }},
      // The new file is written and about to replace the old one.
      {"IniReplaceFile", [] { return WritePrivateProfileStringW(u"a", u"k", u"2", kFile); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    Put(before);
    winplat::test::FailCall(row.function, 1, ERROR_DISK_FULL);
    SetLastError(0);
    EXPECT_FALSE(row.write());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "a file left behind";
    EXPECT_TRUE(row.write()) << "the fault is for one call";
    EXPECT_EQ(Bytes(), Encode(Encoding::kUtf16, u"[a]\r\nk=2\r\n"));
  }
}

TEST_F(ProfileTest, DeletesDoNotCreateFiles) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"k", nullptr, kFile));
  EXPECT_TRUE(WritePrivateProfileStringW(u"a", nullptr, nullptr, kFile));
  EXPECT_FALSE(fs::exists(host()));
}

TEST_F(ProfileTest, RewrittenFileKeepsItsPermissions) {
  Put("[a]\r\n");
  ASSERT_EQ(chmod(host().c_str(), 0640), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"1", kFile));
  struct stat st {};
  ASSERT_EQ(stat(host().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  // Values read back as written unless blanks or quotes enclose them.
  struct Row {
    const char* name;
    const WCHAR* value;
    std::u16string readBack;
  } rows[] = {
      {"plain", u"Printer Driver INI File", u"Printer Driver INI File"},
      {"list with commas", u"1,2,3,", u"1,2,3,"},
      {"semicolon", u"a;b", u"a;b"},
      {"empty", u"", u""},
      {"enclosing blanks go", u"  x  ", u"x"},
      {"enclosing quotes go", u"\"x\"", u"x"},
  };
  for (Encoding e : {Encoding::kAnsi, Encoding::kUtf16}) {
    Put(Encode(e, u""));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      ASSERT_TRUE(WritePrivateProfileStringW(u"Generic", u"This", row.value, kFile));
      EXPECT_EQ(Read(u"generic", u"THIS"), row.readBack);
    }
  }
}

}  // namespace

namespace {

// Whatever another user planted at the file's name stays as it was: a write
// neither goes through it, nor replaces it, nor copies what it points at
// into a file of its own; and nothing waits on a pipe.
TEST_F(ProfileTest, WritesLeaveWhatIsPlantedAtTheNameAlone) {
  const fs::path outside = machine_.root() / "outside.txt";
  const std::string secret = "[secret]\r\npassword=hunter2\r\n";
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> plant;
    bool readsThrough;  // a read sees the secret, as Windows reads through a link
  } rows[] = {
      {"a link to another file", [&](const fs::path& at) { fs::create_symlink(outside, at); }, true},
      {"a dangling link", [&](const fs::path& at) { fs::create_symlink(machine_.root() / "none.ini", at); }, false},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, false},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    brnt::testing::WriteHostFile(outside, secret);
    row.plant(host());
    const fs::file_type planted = fs::symlink_status(host()).type();

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"a", u"k", u"1", kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WritePrivateProfileStringW(u"secret", nullptr, nullptr, kFile));
    EXPECT_EQ(fs::symlink_status(host()).type(), planted);
    EXPECT_EQ(brnt::testing::ReadHostFile(outside), secret);
    EXPECT_FALSE(fs::exists(machine_.root() / "none.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "a file left behind";
    EXPECT_EQ(Read(u"secret", u"password"), row.readsThrough ? u"hunter2" : u"<default>");
  }
}

}  // namespace

namespace {

// A section's key lines as one list for WritePrivateProfileSectionW.
std::u16string SectionList(const std::vector<std::u16string>& lines) {
  std::u16string list;
  for (const auto& line : lines) list += line + u'\0';
  return list + u'\0';
}

TEST_F(ProfileTest, SectionWritesReplaceTheSectionInOneWrite) {
  const std::u16string file = u"[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\ny=2\r\n[c]\r\nz=3";
  struct Row {
    const char* name;
    const WCHAR* section;
    std::vector<std::u16string> lines;
    std::u16string after;
    int replaced;  // file writes
  } rows[] = {
      {"replaces all the section held, the blank line after it stays",
       u"A",
       {u"k=\"q\"", u"bare", u"m=1=2"},
       u"[a]\r\nk=\"q\"\r\nbare\r\nm=1=2\r\n\r\n[b]\r\ny=2\r\n[c]\r\nz=3",
       1},
      {"the last section, unended", u"c", {u"z=4"}, u"[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\ny=2\r\n[c]\r\nz=4\r\n", 1},
      {"emptied", u"b", {}, u"[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\n[c]\r\nz=3", 1},
      {"a new section at the end",
       u"new",
       {u"n=1"},
       u"[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\ny=2\r\n[c]\r\nz=3\r\n[new]\r\nn=1\r\n",
       1},
      {"the same lines again: no write", u"b", {u"y=2"}, file, 0},
  };
  for (Encoding e : {Encoding::kAnsi, Encoding::kUtf16}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(NameOf(e)) + ": " + row.name);
      Put(Encode(e, file));
      winplat::test::ResetFaults();
      EXPECT_TRUE(WritePrivateProfileSectionW(row.section, SectionList(row.lines).c_str(), kFile));
      EXPECT_EQ(Bytes(), Encode(e, row.after));
      EXPECT_EQ(winplat::test::CallCount("IniReplaceFile"), row.replaced);
    }
  }
  fs::remove(host());
  EXPECT_TRUE(WritePrivateProfileSectionW(u"s", SectionList({u"k=v"}).c_str(), kFile));
  EXPECT_EQ(Bytes(), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileTest, SectionWritesRefuseLinesThatReadBackAsOthers) {
  const std::string before = Encode(Encoding::kUtf16, u"[s]\r\nk=1\r\n");
  struct Row {
    const char* name;
    const WCHAR* section;
    std::u16string list;
  } rows[] = {
      {"a line break in a value", u"s", SectionList({u"k=1\r\n[t]"})},
      {"a section header", u"s", SectionList({u"[t]"})},
      {"a comment", u"s", SectionList({u";k=2"})},
      {"no key", u"s", SectionList({u" =2"})},
      {"] in the section's name", u"s]", SectionList({u"k=2"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put(before);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionW(row.section, row.list.c_str(), kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Bytes(), before);
  }
  EXPECT_FALSE(WritePrivateProfileSectionW(u"s", nullptr, kFile));
  EXPECT_FALSE(WritePrivateProfileSectionW(nullptr, SectionList({u"k=2"}).c_str(), kFile));
  EXPECT_EQ(Bytes(), before);
}

}  // namespace
