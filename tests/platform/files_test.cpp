#include "machine_fixture.h"

#include <win/errors.h>
#include <win/files.h>
#include <win/kernel_handles.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::MachineTest;
using brnt::testing::ReadHostFile;
using brnt::testing::RunInChild;
using brnt::testing::WriteHostFile;

namespace {

constexpr DWORD kSentinel = 0xBEEF;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes on scope exit.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(HANDLE other) {
    Close();
    h = other;
    return *this;
  }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

std::string ReadAll(HANDLE h) {
  std::string out;
  char buf[64];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  return out;
}

bool Write(HANDLE h, const std::string& bytes) {
  DWORD done = 0;
  return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
}

int64_t Position(HANDLE h) {
  LARGE_INTEGER zero{}, now{};
  return SetFilePointerEx(h, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

class Files : public MachineTest {
 protected:
  fs::path Host(const char* rel) { return machine_.drive() / rel; }
  void Put(const char* rel, const std::string& bytes) { WriteHostFile(Host(rel), bytes); }
};

TEST_F(Files, CreationDispositionsAgainstExistingAndMissingFiles) {
  struct Row {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;  // null: no file afterwards
  } rows[] = {
      {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
      {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "hello"},
      {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
      {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing, existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(Host("f.txt"));
    if (row.exists) Put("f.txt", "hello");
    SetLastError(kSentinel);
    Handle h(Open(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, row.disposition));
    EXPECT_EQ(h.valid(), row.opens);
    EXPECT_EQ(GetLastError(), row.error);
    h.Close();
    EXPECT_EQ(fs::exists(Host("f.txt")), row.contentAfter != nullptr);
    if (row.contentAfter) {
      EXPECT_EQ(ReadHostFile(Host("f.txt")), row.contentAfter);
    }
  }
}

TEST_F(Files, OpenFailuresReportWindowsErrors) {
  Put("file.txt", "x");
  Put("ro.txt", "x");
  fs::permissions(Host("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(Host("dir"));
  // A pipe that nobody writes: an open that waited for a writer would never
  // come back.
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
  struct Row {
    const char* name;
    const char16_t* path;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;  // ERROR_SUCCESS: opens
  } rows[] = {
      {"pipe for reading", u"C:\\pipe", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"pipe for writing", u"C:\\pipe", GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"pipe recreated", u"C:\\pipe", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"missing folder", u"C:\\nofolder\\a.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"create in missing folder", u"C:\\nofolder\\a.txt", GENERIC_WRITE, CREATE_NEW, 0, ERROR_PATH_NOT_FOUND},
      {"file used as folder", u"C:\\file.txt\\a.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"empty path", u"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"other drive", u"D:\\a.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"folder", u"C:\\dir", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"folder, backup semantics", u"C:\\dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, ERROR_SUCCESS},
      {"read-only file for writing", u"C:\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"read-only file recreated", u"C:\\ro.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"read-only file for reading", u"C:\\ro.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"no such disposition", u"C:\\file.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
      {"flags accepted", u"C:\\file.txt", GENERIC_READ, OPEN_EXISTING,
       FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED, ERROR_SUCCESS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(kSentinel);
    Handle h(Open(row.path, row.access, FILE_SHARE_READ, row.disposition, row.flags));
    EXPECT_EQ(h.valid(), row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_EQ(ReadHostFile(Host("ro.txt")), "x");
}

TEST_F(Files, ExistingFilesOpenWhateverTheCaseOfTheirNames) {
  Put("Data/Model.INI", "[VERSION]");
  Handle h(Open(u"c:/DATA\\model.ini", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(ReadAll(h.h), "[VERSION]");
  h.Close();
  h = Open(u"C:\\data\\MODEL.ini", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(Write(h.h, "new"));
  h.Close();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Host("Data"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Model.INI"});
  EXPECT_EQ(ReadHostFile(Host("Data/Model.INI")), "new");
}

struct ShareRow {
  const char* name;
  DWORD firstAccess, firstShare, secondAccess, secondShare;
  bool secondOpens;
};

const ShareRow kShareRows[] = {
    {"readers sharing reads", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
    {"writer while reads alone are shared", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    {"writer while writes are shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"reader that will not share the writer's writes", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ,
     false},
    {"reader that shares the writer's writes", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
     FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"no access beside an exclusive open", GENERIC_READ | GENERIC_WRITE, 0, 0, 0, true},
    {"reader beside an exclusive open", GENERIC_READ | GENERIC_WRITE, 0, GENERIC_READ, kShareAll, false},
    {"delete access while deletes are not shared", GENERIC_READ, FILE_SHARE_READ, DELETE, kShareAll, false},
    {"delete access while deletes are shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE, kShareAll,
     true},
};

TEST_F(Files, ShareModesBetweenHandlesOfOneProcess) {
  Put("s.txt", "data");
  for (const ShareRow& row : kShareRows) {
    SCOPED_TRACE(row.name);
    Handle first(Open(u"C:\\s.txt", row.firstAccess, row.firstShare, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    SetLastError(kSentinel);
    Handle second(Open(u"C:\\S.TXT", row.secondAccess, row.secondShare, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), row.secondOpens);
    EXPECT_EQ(GetLastError(), row.secondOpens ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION);
    second.Close();
    first.Close();
    // Closing ends the first open's claim.
    Handle again(Open(u"C:\\s.txt", row.secondAccess, row.secondShare, OPEN_EXISTING));
    EXPECT_TRUE(again.valid());
  }
}

TEST_F(Files, ShareModesHoldAgainstAnotherProcess) {
  Put("s.txt", "data");
  for (const ShareRow& row : kShareRows) {
    SCOPED_TRACE(row.name);
    Handle first(Open(u"C:\\s.txt", row.firstAccess, row.firstShare, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    int rc = RunInChild([&] {
      HANDLE h = Open(u"C:\\s.txt", row.secondAccess, row.secondShare, OPEN_EXISTING);
      if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
      CloseHandle(h);
      return 1;
    });
    EXPECT_EQ(rc, row.secondOpens ? 1 : 2);
  }
  // Once the parent's handle is gone, the child may open exclusively.
  int rc = RunInChild([] {
    HANDLE h = Open(u"C:\\s.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(h);
    return 1;
  });
  EXPECT_EQ(rc, 1);
}

TEST_F(Files, ASharingViolationLeavesTheFileWhole) {
  Put("keep.txt", "precious");
  Handle reader(Open(u"C:\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SCOPED_TRACE(disposition);
    Handle writer(Open(u"C:\\keep.txt", GENERIC_WRITE, kShareAll, disposition));
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadHostFile(Host("keep.txt")), "precious");
  }
  int rc = RunInChild([] {
    HANDLE h = Open(u"C:\\keep.txt", GENERIC_WRITE, kShareAll, CREATE_ALWAYS);
    return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadHostFile(Host("keep.txt")), "precious");
}

TEST_F(Files, DeletingAndMovingAnOpenFileNeedsDeleteSharing) {
  for (DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_DELETE}}) {
    SCOPED_TRACE(share);
    bool allowed = share & FILE_SHARE_DELETE;
    Put("open.txt", "x");
    fs::remove(Host("moved.txt"));
    Handle h(Open(u"C:\\open.txt", GENERIC_READ, share, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    int rc = RunInChild([] {
      if (DeleteFileW(u"C:\\open.txt")) return 1;
      return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
    });
    EXPECT_EQ(rc, allowed ? 1 : 2);
    if (!allowed) {
      EXPECT_FALSE(MoveFileExW(u"C:\\open.txt", u"C:\\moved.txt", 0));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      EXPECT_FALSE(DeleteFileW(u"C:\\open.txt"));
      EXPECT_TRUE(fs::exists(Host("open.txt")));
    } else {
      EXPECT_FALSE(fs::exists(Host("open.txt")));
    }
  }
}

TEST_F(Files, FilePointerMovesAndItsErrors) {
  Put("p.bin", "0123456789");
  Handle h(Open(u"C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  struct Row {
    const char* name;
    LONG low;
    bool useHigh;
    LONG high;
    DWORD method;
    DWORD result;
    LONG highAfter;
    DWORD error;
    int64_t positionAfter;
  } rows[] = {
      {"to the end", 0, false, 0, FILE_END, 10, 0, NO_ERROR, 10},
      {"back from the end", -3, false, 0, FILE_END, 7, 0, NO_ERROR, 7},
      {"before the start", -11, false, 0, FILE_END, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK, 7},
      {"beyond the end", 5, false, 0, FILE_CURRENT, 12, 0, NO_ERROR, 12},
      {"high part", 2, true, 1, FILE_BEGIN, 2, 1, NO_ERROR, 0x100000002LL},
      {"negative through the high part", -1, true, -1, FILE_CURRENT, 1, 1, NO_ERROR, 0x100000001LL},
      {"low part that looks like failure", -1, true, 0, FILE_BEGIN, 0xFFFFFFFF, 0, NO_ERROR, 0xFFFFFFFFLL},
      {"no such method", 0, false, 0, 7, INVALID_SET_FILE_POINTER, 0, ERROR_INVALID_PARAMETER, 0xFFFFFFFFLL},
      {"past 32 bits without a high part", 1, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, 0,
       ERROR_INVALID_PARAMETER, 0xFFFFFFFFLL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LONG high = row.high;
    SetLastError(kSentinel);
    DWORD result = SetFilePointer(h.h, row.low, row.useHigh ? &high : nullptr, row.method);
    EXPECT_EQ(result, row.result);
    if (result == INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(GetLastError(), row.error);
    }
    if (row.useHigh) {
      EXPECT_EQ(high, row.highAfter);
    }
    EXPECT_EQ(Position(h.h), row.positionAfter);
  }
  LARGE_INTEGER back{};
  back.QuadPart = -1;
  EXPECT_FALSE(SetFilePointerEx(h.h, back, nullptr, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
}

TEST_F(Files, ReadsAndWritesBeyondTheEnd) {
  Put("p.bin", "0123456789");
  Handle h(Open(u"C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  ASSERT_EQ(SetFilePointer(h.h, 12, nullptr, FILE_BEGIN), 12u);
  char buf[4];
  DWORD got = 99;
  EXPECT_TRUE(ReadFile(h.h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(Write(h.h, "AB"));
  EXPECT_EQ(ReadHostFile(Host("p.bin")), std::string("0123456789\0\0AB", 14));
  EXPECT_EQ(Position(h.h), 14);
  // Reading at a given offset reports the end of the file.
  OVERLAPPED at{};
  at.Offset = 3;
  EXPECT_TRUE(ReadFile(h.h, buf, 2, &got, &at));
  EXPECT_EQ(std::string(buf, got), "34");
  EXPECT_EQ(Position(h.h), 5);
  at.Offset = 20;
  EXPECT_FALSE(ReadFile(h.h, buf, 2, &got, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  // The end of the file moves to the pointer, both ways.
  SetFilePointer(h.h, 4, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h.h));
  EXPECT_EQ(ReadHostFile(Host("p.bin")), "0123");
}

TEST_F(Files, SizesAcrossThirtyTwoBits) {
  Handle h(Open(u"C:\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(h.valid());
  struct Row {
    const char* name;
    int64_t size;
  } rows[] = {{"empty", 0}, {"low part all ones", 0xFFFFFFFFLL}, {"past four gigabytes", 0x100000005LL}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LARGE_INTEGER to{};
    to.QuadPart = row.size;
    ASSERT_TRUE(SetFilePointerEx(h.h, to, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h.h));
    DWORD high = 77;
    SetLastError(kSentinel);
    DWORD low = GetFileSize(h.h, &high);
    EXPECT_EQ(low, static_cast<DWORD>(row.size));
    EXPECT_EQ(high, static_cast<DWORD>(row.size >> 32));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(GetFileSize(h.h, nullptr), static_cast<DWORD>(row.size));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h.h, &size));
    EXPECT_EQ(size.QuadPart, row.size);
  }
  HANDLE stale = h.h;
  h.Close();
  EXPECT_EQ(GetFileSize(stale, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, HandlesDoOnlyWhatTheirAccessAllows) {
  Put("a.txt", "abc");
  Handle reader(Open(u"C:\\a.txt", GENERIC_READ, kShareAll, OPEN_EXISTING));
  Handle writer(Open(u"C:\\a.txt", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid() && writer.valid());
  char buf[4];
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(writer.h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(WriteFile(reader.h, "z", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(FlushFileBuffers(reader.h));
  EXPECT_FALSE(SetEndOfFile(reader.h));
  EXPECT_TRUE(FlushFileBuffers(writer.h));
  EXPECT_EQ(ReadHostFile(Host("a.txt")), "abc");
}

TEST_F(Files, AttributesFromTheHostFile) {
  Put("plain.txt", "x");
  Put("ro.txt", "x");
  fs::permissions(Host("ro.txt"), fs::perms::owner_read);
  fs::create_directories(Host("Folder"));
  // A network path must not find a look-alike on drive C.
  Put("UNC/server/share/plain.txt", "x");
  fs::create_symlink(Host("plain.txt"), Host("to-file.txt"));
  fs::create_symlink(Host("Folder"), Host("to-folder"));
  fs::create_symlink(Host("nothing.txt"), Host("dangling.txt"));
  struct Row {
    const char16_t* path;
    DWORD attributes;
    DWORD error;
  } rows[] = {
      {u"C:\\plain.txt", FILE_ATTRIBUTE_NORMAL, 0},
      // A link answers for itself, as on Windows, whatever it points at.
      {u"C:\\to-file.txt", FILE_ATTRIBUTE_REPARSE_POINT, 0},
      {u"C:\\to-folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\dangling.txt", FILE_ATTRIBUTE_REPARSE_POINT, 0},
      {u"C:\\RO.TXT", FILE_ATTRIBUTE_READONLY, 0},
      {u"C:\\folder", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"C:\\missing\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"\\\\?\\UNC\\server\\share\\plain.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    SetLastError(kSentinel);
    EXPECT_EQ(GetFileAttributesW(row.path), row.attributes);
    if (row.error) {
      EXPECT_EQ(GetLastError(), row.error);
    }
  }
}

TEST_F(Files, FoldersAreCreatedAndRemoved) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\One", nullptr));
  EXPECT_TRUE(fs::is_directory(Host("One")));
  struct Row {
    const char* name;
    bool create;  // else remove
    const char16_t* path;
    DWORD error;
  } rows[] = {
      {"create again", true, u"C:\\one", ERROR_ALREADY_EXISTS},
      {"create below a missing folder", true, u"C:\\none\\two", ERROR_PATH_NOT_FOUND},
      {"create below", true, u"C:\\ONE\\Two", ERROR_SUCCESS},
      {"remove a folder with contents", false, u"C:\\one", ERROR_DIR_NOT_EMPTY},
      {"remove a file", false, u"C:\\one\\file.txt", ERROR_DIRECTORY},
      {"remove a missing folder", false, u"C:\\one\\nothing", ERROR_FILE_NOT_FOUND},
      {"remove", false, u"C:\\one\\two", ERROR_SUCCESS},
  };
  Put("One/file.txt", "x");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(ERROR_SUCCESS);
    BOOL ok = row.create ? CreateDirectoryW(row.path, nullptr) : RemoveDirectoryW(row.path);
    EXPECT_EQ(ok != FALSE, row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_FALSE(fs::exists(Host("One/Two")));
}

TEST_F(Files, DeletingFiles) {
  Put("a.txt", "x");
  Put("ro.txt", "x");
  fs::permissions(Host("ro.txt"), fs::perms::owner_read);
  fs::create_directories(Host("dir"));
  struct Row {
    const char16_t* path;
    DWORD error;
  } rows[] = {
      {u"C:\\A.txt", ERROR_SUCCESS},
      {u"C:\\a.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\a.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\dir", ERROR_ACCESS_DENIED},
      {u"C:\\ro.txt", ERROR_ACCESS_DENIED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(DeleteFileW(row.path) != FALSE, row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_TRUE(fs::exists(Host("ro.txt")));
  EXPECT_TRUE(fs::exists(Host("dir")));
}

TEST_F(Files, MovingFiles) {
  struct Row {
    const char* name;
    const char16_t* to;
    DWORD flags;
    DWORD error;
    const char* hostName;  // where the source's content is afterwards
  } rows[] = {
      {"to a new name", u"C:\\b.txt", 0, ERROR_SUCCESS, "b.txt"},
      {"onto a file", u"C:\\other.txt", 0, ERROR_ALREADY_EXISTS, "a.txt"},
      {"onto a file, replacing", u"C:\\OTHER.txt", MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS, "other.txt"},
      {"onto a folder, replacing", u"C:\\dir", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "a.txt"},
      {"into a folder", u"C:\\DIR\\a.txt", 0, ERROR_SUCCESS, "dir/a.txt"},
      {"into a missing folder", u"C:\\none\\a.txt", 0, ERROR_PATH_NOT_FOUND, "a.txt"},
      {"only the case of its name", u"C:\\A.TXT", 0, ERROR_SUCCESS, "A.TXT"},
      // A link planted at the new name is neither followed nor replaced.
      {"onto a link, replacing", u"C:\\link.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "a.txt"},
      {"onto a dangling link", u"C:\\dangling.txt", 0, ERROR_ALREADY_EXISTS, "a.txt"},
      {"onto a dangling link, replacing", u"C:\\dangling.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "a.txt"},
      {"onto a pipe, replacing", u"C:\\pipe", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, "a.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(machine_.drive());
    Put("a.txt", "source");
    Put("other.txt", "other");
    fs::create_directories(Host("dir"));
    fs::create_symlink(Host("other.txt"), Host("link.txt"));
    fs::create_symlink(Host("none.txt"), Host("dangling.txt"));
    ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MoveFileExW(u"C:\\a.txt", row.to, row.flags) != FALSE, row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(ReadHostFile(Host(row.hostName)), "source");
    if (row.error == ERROR_SUCCESS) {
      EXPECT_FALSE(fs::exists(Host("a.txt")));
    }
    EXPECT_TRUE(fs::is_symlink(Host("link.txt")));
    EXPECT_TRUE(fs::is_symlink(Host("dangling.txt")));
    EXPECT_FALSE(fs::exists(Host("none.txt")));
    if (row.error != ERROR_SUCCESS || std::string(row.hostName) != "other.txt") {
      EXPECT_EQ(ReadHostFile(Host("other.txt")), "other");
    }
  }
  EXPECT_FALSE(MoveFileExW(u"C:\\missing.txt", u"C:\\x.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, CopyingFiles) {
  Put("src.txt", "content");
  Put("ro.txt", "locked");
  fs::permissions(Host("ro.txt"), fs::perms::owner_read);
  struct Row {
    const char* name;
    const char16_t* from;
    const char16_t* to;
    BOOL failIfExists;
    DWORD error;
    const char* destContent;
  } rows[] = {
      {"to a new file", u"C:\\src.txt", u"C:\\copy.txt", TRUE, ERROR_SUCCESS, "content"},
      {"onto a file, refusing", u"C:\\ro.txt", u"C:\\copy.txt", TRUE, ERROR_FILE_EXISTS, "content"},
      {"onto a file", u"C:\\ro.txt", u"C:\\Copy.txt", FALSE, ERROR_SUCCESS, "locked"},
      {"onto a read-only file", u"C:\\src.txt", u"C:\\copy.txt", FALSE, ERROR_ACCESS_DENIED, "locked"},
      {"from a missing file", u"C:\\none.txt", u"C:\\n.txt", FALSE, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(kSentinel);
    EXPECT_EQ(CopyFileW(row.from, row.to, row.failIfExists) != FALSE, row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error);
    if (row.destContent) {
      EXPECT_EQ(ReadHostFile(Host("copy.txt")), row.destContent);
    }
  }
  // The copy of a read-only file is read-only too.
  EXPECT_EQ(GetFileAttributesW(u"C:\\copy.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fs::exists(Host("n.txt")));
}

}  // namespace
