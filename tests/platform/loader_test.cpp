/*
 * Checks loading, finding, naming and freeing of modules, using small test modules built as shared
 * libraries. The fixture names a log file in an environment variable, the modules' DllMain adds a
 * line there on attach and detach, and the tests compare those lines with the order they expect.
 * Other variables make a chosen module refuse its attach or wait inside it. Files on the machine's
 * own drive are reported under C: and host files under Z:. Modules, variables and removed exports
 * belong to the whole process, so the fixture's destructor undoes them after each test.
 */
#include "machine_fixture.h"

#include <win/errors.h>
#include <win/module.h>
#include <win/resource.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::BinDir;
using brnt::testing::MachineTest;

namespace {

// Both conversions go unit by unit, which is right for ASCII names and paths alone.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

// What GetModuleFileNameW must say for a file outside the machine's drive.
std::string HostDrivePath(const fs::path& p) {
  // Resolves symbolic links first, so /proc/self/exe becomes the test program's real path, and
  // throws if the file does not exist. A file /opt/t/TstAlpha.so gives Z:\opt\t\TstAlpha.so.
  std::string s = "Z:" + fs::canonical(p).string();
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

std::string FileNameOf(HMODULE h) {
  WCHAR buf[1024] = {};
  DWORD n = GetModuleFileNameW(h, buf, 1024);
  // The returned length cuts the buffer, so a failed call, which returns 0, gives an empty string.
  return N(std::u16string(buf, n));
}

// The list of loaded modules has one entry for each reference taken through Load, so a module
// loaded twice stands in it twice and is freed twice.
class LoaderTest : public MachineTest {
 protected:
  LoaderTest() {
    log_ = machine_.root() / "events.log";
    setenv("BRNT_MODULE_EVENT_LOG", log_.c_str(), 1);
    unsetenv("BRNT_MODULE_REFUSE");
  }
  ~LoaderTest() override {
    // Frees the newest first and clears the log variable afterwards, so that detach lines still go
    // to this test's log. The base class, and with it the machine's folders, is destroyed after
    // this body has run.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) FreeLibrary(*it);
    unsetenv("BRNT_MODULE_EVENT_LOG");
    unsetenv("BRNT_MODULE_REFUSE");
    unsetenv("BRNT_MODULE_HOLD");
    winplat::test::RestoreBuiltinExports();
  }

  // Loads and frees again when the test ends, so that no test sees another's
  // modules.
  HMODULE Load(const std::u16string& name, DWORD flags = 0) {
    HMODULE h = LoadLibraryExW(name.c_str(), nullptr, flags);
    if (h) loaded_.push_back(h);
    return h;
  }
  void Free(HMODULE h) {
    ASSERT_TRUE(FreeLibrary(h));
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
      if (*it == h) {
        // Drops the latest entry of the handle, so the destructor does not free it again. A
        // reverse iterator's base lies one element further on, so the step by next is needed: for
        // the last of two entries base() is the end, and next(it).base() is that entry.
        loaded_.erase(std::next(it).base());
        return;
      }
    }
  }

  // A log that was not written yet cannot be opened and gives an empty list, which the tests that
  // expect no DllMain call rely on.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Installs a copy of a built test module under a Windows folder of the
  // machine, as a driver package install would.
  fs::path Install(const std::string& module, const std::string& hostFolder, const std::string& as) {
    fs::path folder = machine_.drive() / hostFolder;
    fs::create_directories(folder);
    fs::copy_file(BinDir() / (module + ".so"), folder / as, fs::copy_options::overwrite_existing);
    return folder / as;
  }

  template <class F>
  static F* Export(HMODULE h, const char* name) {
    return reinterpret_cast<F*>(GetProcAddress(h, name));
  }

  fs::path log_;
  std::vector<HMODULE> loaded_;
};

TEST_F(LoaderTest, DllMainRunsOnFirstLoadAndLastFree) {
  HMODULE alpha = Load(u"TstAlpha");
  ASSERT_NE(alpha, nullptr);
  HMODULE beta = Load(u"TstBeta.dll");
  ASSERT_NE(beta, nullptr);
  // A second load gives the same handle and no second attach, but it takes a reference, so alpha
  // needs two calls of Free before its detach.
  EXPECT_EQ(Load(u"TstAlpha"), alpha);
  EXPECT_EQ(Export<HINSTANCE()>(alpha, "ModuleInstance")(), alpha);

  Free(beta);
  Free(alpha);
  EXPECT_EQ(Events().size(), 3u) << "one reference is left, so no detach yet";
  Free(alpha);

  std::string alphaPath = HostDrivePath(BinDir() / "TstAlpha.so");
  std::string betaPath = HostDrivePath(BinDir() / "TstBeta.so");
  std::vector<std::string> expected = {"TstAlpha attach " + alphaPath, "TstBeta attach " + betaPath, "TstBeta detach",
                                       "TstAlpha detach"};
  EXPECT_EQ(Events(), expected);

  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(alpha, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "a freed handle is stale";
  EXPECT_FALSE(FreeLibrary(alpha));
  HMODULE again = Load(u"TstAlpha");
  EXPECT_NE(again, alpha) << "handles are never reused";
  EXPECT_EQ(Events().back(), "TstAlpha attach " + alphaPath);
}

TEST_F(LoaderTest, RefusedAttachUnloadsAndFails) {
  setenv("BRNT_MODULE_REFUSE", "TstRefuse", 1);
  SetLastError(0);
  EXPECT_EQ(Load(u"TstRefuse"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleW(u"TstRefuse"), nullptr);
  unsetenv("BRNT_MODULE_REFUSE");
  EXPECT_NE(Load(u"TstRefuse"), nullptr);
  std::string path = HostDrivePath(BinDir() / "TstRefuse.so");
  // The refused attach is still followed by a detach. The third line comes from the second load,
  // which succeeds because the variable was cleared before it.
  std::vector<std::string> expected = {"TstRefuse attach " + path, "TstRefuse detach", "TstRefuse attach " + path};
  EXPECT_EQ(Events(), expected);
}

TEST_F(LoaderTest, WindowsNamesFindTheSharedLibrary) {
  HMODULE alpha = Load(u"TstAlpha");
  ASSERT_NE(alpha, nullptr);
  struct Row {
    // The names differ in case, extension and a trailing dot and must still match. TstAlph and
    // TstAlphaX are one letter short and one too long, so a match on a mere prefix would show.
    const char16_t* name;
    bool found;
  } rows[] = {
      {u"TstAlpha.dll", true}, {u"tstalpha.DLL", true}, {u"TSTALPHA", true},       {u"TstAlpha.so", true},
      {u"TstAlpha.", true},    {u"TstAlph", false},     {u"TstAlphaX.dll", false}, {u"NoSuchModule.dll", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(N(row.name));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(row.name), row.found ? alpha : nullptr);
    if (!row.found) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }
  // A load by a name of another case finds the file itself, not only the
  // loaded module: free the first load and try again.
  Free(alpha);
  HMODULE byOtherCase = Load(u"tstALPHA.dll");
  ASSERT_NE(byOtherCase, nullptr);
  EXPECT_EQ(FileNameOf(byOtherCase), HostDrivePath(BinDir() / "TstAlpha.so"));
  SetLastError(0);
  EXPECT_EQ(Load(u"NoSuchModule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(LoaderTest, BareNamesFollowWindowsSearchOrder) {
  Install("TstBeta", "windows/System32", "TstBeta.so");  // shadowed by the program's folder
  Install("TstBeta", "windows/System32", "TstBoth.so");
  Install("TstBeta", "windows", "TstBoth.so");
  Install("TstBeta", "windows", "TstLast.so");
  // Each name shows one step of the order: TstBeta is in the program's folder and System32,
  // TstBoth in System32 and the Windows folder, TstLast in the Windows folder alone. The copies
  // hold the same code, so the reported path is what tells them apart.
  struct Row {
    const char16_t* name;
    std::string path;
  } rows[] = {
      {u"TstBeta.dll", HostDrivePath(BinDir() / "TstBeta.so")},
      {u"TstBoth.dll", "C:\\windows\\System32\\TstBoth.so"},
      {u"tstlast", "C:\\windows\\TstLast.so"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(N(row.name));
    HMODULE h = Load(row.name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileNameOf(h), row.path);
  }
}

TEST_F(LoaderTest, ModuleInstalledInDriverFolderReportsThatFolder) {
  Install("TstAlpha", "Windows/system32/spool/DRIVERS/x64/3", "TstAlpha.so");
  Install("TstBeta", "Windows/system32/spool/DRIVERS/x64/3", "TstBeta.so");
  HMODULE h = Load(u"C:\\WINDOWS\\System32\\spool\\drivers\\x64\\3\\TstAlpha.DLL");
  ASSERT_NE(h, nullptr);
  // The path has the spelling of the folders and file on disk, not that of the name given to Load,
  // and the extension is the real one.
  const std::string expected = "C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\TstAlpha.so";
  EXPECT_EQ(FileNameOf(h), expected);
  EXPECT_EQ(Events(), std::vector<std::string>{"TstAlpha attach " + expected}) << "DllMain sees the same path";

  // The module's folder, cut after the last backslash, finds its neighbours.
  std::u16string folder = W(expected.substr(0, expected.rfind('\\') + 1));
  HMODULE neighbour = Load(folder + u"TSTBETA.DLL");
  ASSERT_NE(neighbour, nullptr);
  EXPECT_EQ(FileNameOf(neighbour), expected.substr(0, expected.rfind('\\') + 1) + "TstBeta.so");

  EXPECT_EQ(GetModuleHandleW((folder + u"tstalpha.dll").c_str()), h);
  EXPECT_EQ(GetModuleHandleW(u"TstAlpha"), h) << "a bare name finds the loaded module wherever it lies";
  EXPECT_EQ(Load(u"TstAlpha"), h);
}

TEST_F(LoaderTest, ModuleFileNameTruncatesLikeWindows) {
  HMODULE h = Load(u"TstAlpha");
  ASSERT_NE(h, nullptr);
  const std::u16string full = W(HostDrivePath(BinDir() / "TstAlpha.so"));
  const DWORD len = static_cast<DWORD>(full.size());
  // The size counts the terminator: 5 leaves room for four characters. When the name does not fit,
  // the result is the size itself and not the length, so a result equal to the size means the name
  // was cut.
  struct Row {
    const char* name;
    DWORD size;
    DWORD result;
    std::u16string text;
    DWORD error;
  } rows[] = {
      {"roomy", len + 10, len, full, 0},
      {"exact fit", len + 1, len, full, 0},
      {"one short", len, len, full.substr(0, len - 1), ERROR_INSUFFICIENT_BUFFER},
      {"five", 5, 5, full.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
      {"terminator only", 1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Four more cells than the call is told of, filled with a mark, so that a write past the end
    // lands inside the vector and shows.
    std::vector<WCHAR> buf(row.size + 4, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, buf.data(), row.size), row.result);
    EXPECT_EQ(std::u16string(buf.data()), row.text) << "always terminated";
    EXPECT_EQ(buf[row.size], u'#') << "nothing written past nSize";
    EXPECT_EQ(GetLastError(), row.error);
  }
  WCHAR untouched[2] = {u'#', u'#'};
  EXPECT_EQ(GetModuleFileNameW(h, untouched, 0), 0u);
  EXPECT_EQ(untouched[0], u'#');
}

TEST_F(LoaderTest, OnlyTheModulesOwnExportsAreFound) {
  HMODULE h = Load(u"TstAlpha");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(Export<const char*()>(h, "ModuleName"), nullptr);
  EXPECT_STREQ(Export<const char*()>(h, "ModuleName")(), "TstAlpha");
  // A plain dlsym on a library's handle also searches the libraries it links, so the third row
  // would catch a lookup that stops there. The ordinal row passes the number 1 as the pointer, as
  // Windows callers do, and it must not be read as a string.
  struct Row {
    const char* why;
    LPCSTR name;
  } rows[] = {
      {"no such name", "NoSuchExport"},
      {"hidden, not exported", "_ZN12_GLOBAL__N_112HiddenHelperEv"},
      {"exported by a library it links", "GetModuleFileNameW"},
      {"by ordinal", reinterpret_cast<LPCSTR>(1)},
      {"null", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, row.name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
}

TEST_F(LoaderTest, BuiltinModuleLosesARemovedExport) {
  HMODULE k32 = GetModuleHandleW(u"KERNEL32");
  ASSERT_NE(k32, nullptr);
  EXPECT_EQ(Load(u"kernel32.dll"), k32);
  EXPECT_EQ(Load(u"C:\\Windows\\System32\\Kernel32.DLL"), k32);
  EXPECT_EQ(FileNameOf(k32), "C:\\Windows\\System32\\kernel32.dll");
  EXPECT_EQ(GetProcAddress(k32, "LoadLibraryW"), reinterpret_cast<FARPROC>(&LoadLibraryW));

  // The removal holds for the whole process, so the fixture's destructor restores the exports too,
  // in case a check ends the test early.
  winplat::test::RemoveBuiltinExport("kernel32.dll", "LoadLibraryW");
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(k32, "LoadLibraryW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(k32, "FreeLibrary"), nullptr) << "only the one export goes";

  winplat::test::RestoreBuiltinExports();
  EXPECT_EQ(GetProcAddress(k32, "LoadLibraryW"), reinterpret_cast<FARPROC>(&LoadLibraryW));
  // Three frees for two loads: the extra one succeeds as well and the module stays. The destructor
  // then frees the two recorded references once more.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(k32));
  EXPECT_EQ(GetModuleHandleW(u"kernel32"), k32) << "a built-in module stays loaded";
}

TEST_F(LoaderTest, DataFileLoadRunsNoCode) {
  HMODULE data = Load(u"TstAlpha", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(Events().empty()) << "DllMain must not run";
  EXPECT_EQ(GetModuleHandleW(u"TstAlpha"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(data, "ModuleName"), nullptr);
  EXPECT_EQ(GetModuleFileNameW(data, nullptr, 0), 0u);
  Free(data);
  EXPECT_TRUE(Events().empty());

  // A module loaded as an image already serves a data-file load itself.
  HMODULE image = Load(u"TstAlpha");
  // The handle is the image's own, and Load records it again, so both references are given back at
  // the end.
  EXPECT_EQ(Load(u"TstAlpha.dll", LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE), image);
}

TEST_F(LoaderTest, BadFilesAndArgumentsFail) {
  brnt::testing::WriteHostFile(machine_.drive() / "Windows/System32/Junk.so", "this is no library");
  // Junk.dll is found as Junk.so in System32, so its rows fail on the content and not on the
  // search. The named folder row shows that a full path is not looked for elsewhere, although the
  // program's folder has a TstAlpha.
  struct Row {
    const char* why;
    const char16_t* name;
    DWORD flags;
    HANDLE file;
    DWORD error;
  } rows[] = {
      {"not a library", u"Junk.dll", 0, nullptr, ERROR_BAD_EXE_FORMAT},
      {"not a library, as data", u"Junk.dll", LOAD_LIBRARY_AS_DATAFILE, nullptr, ERROR_BAD_EXE_FORMAT},
      {"missing in a named folder", u"C:\\Windows\\TstAlpha.dll", 0, nullptr, ERROR_MOD_NOT_FOUND},
      {"another drive", u"D:\\TstAlpha.dll", 0, nullptr, ERROR_MOD_NOT_FOUND},
      {"empty name", u"", 0, nullptr, ERROR_INVALID_PARAMETER},
      {"a file handle", u"TstAlpha", 0, reinterpret_cast<HANDLE>(8), ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(row.name, row.file, row.flags), nullptr);
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_TRUE(Events().empty());
}

TEST_F(LoaderTest, MainProgramIsAModule) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(FileNameOf(nullptr), HostDrivePath("/proc/self/exe"));
  EXPECT_EQ(FileNameOf(self), FileNameOf(nullptr));
  // Freeing the program's own handle reports success but unloads nothing.
  EXPECT_TRUE(FreeLibrary(self));
  EXPECT_EQ(GetModuleHandleW(nullptr), self);
}

// What does not load a module does not wait for another thread's load: the
// loader lock is held through DllMain, as on Windows, but file names,
// exports and resources of modules already loaded are read beside it.
TEST_F(LoaderTest, LookupsGoOnWhileAnotherModuleIsInDllMain) {
  HMODULE alpha = Load(u"TstAlpha");
  HMODULE own = Load(u"TstOwnRes");
  ASSERT_TRUE(alpha && own);
  // TstBeta's DllMain writes a byte to the first pipe once it runs and then waits for a byte from
  // the second. The variable passes it the pipes' descriptor numbers, which are valid there
  // because the module runs in this same process, and it must be set before the loading thread
  // starts.
  int entered[2], release[2];
  ASSERT_EQ(pipe(entered), 0);
  ASSERT_EQ(pipe(release), 0);
  setenv("BRNT_MODULE_HOLD", ("TstBeta " + std::to_string(entered[1]) + " " + std::to_string(release[0])).c_str(), 1);
  HMODULE beta = nullptr;
  // Calls LoadLibraryW and not Load, so that the list of loaded modules is not changed from a
  // second thread. The handle is added after the join.
  std::thread loading([&] { beta = LoadLibraryW(u"TstBeta"); });
  char byte = 0;
  ASSERT_EQ(read(entered[0], &byte, 1), 1) << "TstBeta's DllMain did not start";

  struct Seen {
    std::string alphaFile, programFile;
    bool alphaExport = false, ownString = false, alphaThreadCalls = false;
  };
  auto lookups = std::async(std::launch::async, [&] {
    Seen seen;
    seen.alphaFile = FileNameOf(alpha);
    seen.programFile = FileNameOf(nullptr);
    seen.alphaExport = GetProcAddress(alpha, "ModuleName") != nullptr;
    // String resources are stored in blocks of 16, numbered from 1: 2108 / 16 is 131, so string
    // 2108 is in block 132, which covers 2096 to 2111.
    seen.ownString = FindResourceW(own, MAKEINTRESOURCE(2108 / 16 + 1), RT_STRING) != nullptr;
    seen.alphaThreadCalls = DisableThreadLibraryCalls(alpha);
    return seen;
  });
  // Only a guard against hanging the suite: the lookups wait for nothing.
  bool answered = lookups.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The module is released and the thread joined before the answer is checked. A failing ASSERT
  // returns at once, and destroying a thread that was not joined would end the whole process.
  // Lookups that did wait can finish now too, so the future's destructor does not hang.
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  loading.join();
  // Closed after the join, since DllMain uses two of these descriptors until it returns.
  for (int fd : {entered[0], entered[1], release[0], release[1]}) close(fd);
  ASSERT_TRUE(answered) << "a lookup waited for another module's DllMain";
  Seen seen = lookups.get();
  EXPECT_EQ(seen.alphaFile, HostDrivePath(BinDir() / "TstAlpha.so"));
  EXPECT_EQ(seen.programFile, HostDrivePath("/proc/self/exe"));
  EXPECT_TRUE(seen.alphaExport);
  EXPECT_TRUE(seen.ownString);
  EXPECT_TRUE(seen.alphaThreadCalls);
  ASSERT_NE(beta, nullptr);
  loaded_.push_back(beta);
  EXPECT_EQ(FileNameOf(beta), HostDrivePath(BinDir() / "TstBeta.so"));
}

}  // namespace
