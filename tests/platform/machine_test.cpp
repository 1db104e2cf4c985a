#include "machine_fixture.h"

#include <win/com.h>
#include <win/files.h>
#include <win/kernel_handles.h>
#include <winplat/host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::MachineTest;

namespace {

class MachinePaths : public MachineTest {};

TEST_F(MachinePaths, WindowsPathsMapIntoDriveC) {
  fs::create_directories(machine_.drive() / "Windows" / "System32");
  struct Row {
    std::u16string windows;
    std::string host;  // relative to drive C; empty: not on this machine
  } rows[] = {
      {u"C:\\Windows\\System32", "Windows/System32"},
      {u"c:/WINDOWS/system32", "Windows/System32"},
      {u"\\\\?\\C:\\windows", "Windows"},
      {u"\\windows\\.\\System32\\..\\System32", "Windows/System32"},
      {u"C:\\..\\..\\Windows", "Windows"},
      {u"C:\\windows\\NewFolder\\a.txt", "Windows/NewFolder/a.txt"},
      {u"Windows", "Windows"},
      {u"D:\\data", ""},
      {u"\\\\server\\share\\x", ""},
      {u"C:\\bad|name", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.windows.begin(), row.windows.end()));
    std::string got = winplat::HostPathOf(row.windows);
    if (row.host.empty()) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_EQ(fs::path(got), machine_.drive() / row.host);
    }
  }
}

bool MakeFile(const char16_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

// A path looked up once and again after a change between the two looks must
// come out as if it had never been looked up before.
TEST_F(MachinePaths, LookUpsSeeWhatChangedSinceTheLastOne) {
  fs::path drive = machine_.drive();
  auto host = [](const std::u16string& windows) { return winplat::HostPathOf(windows); };
  struct Row {
    const char* name;
    std::vector<std::string> files;  // made on the host first, relative to drive C
    std::u16string first;            // looked up before the change
    std::string firstHost;           // relative to drive C; empty: refused
    std::function<bool()> change;
    std::u16string second;  // looked up after it
    std::string secondHost;
  } rows[] = {
      {"deleted through the platform",
       {"del/report.txt"},
       u"C:\\Del\\Report.TXT",
       "del/report.txt",
       [] { return DeleteFileW(u"C:\\del\\report.txt") != FALSE; },
       u"C:\\Del\\Report.TXT",
       "del/Report.TXT"},
      {"renamed through the platform",
       {"ren/old.txt"},
       u"C:\\REN\\OLD.TXT",
       "ren/old.txt",
       [] { return MoveFileExW(u"C:\\ren\\old.txt", u"C:\\ren\\New.txt", 0) != FALSE; },
       u"C:\\REN\\OLD.TXT",
       "ren/OLD.TXT"},
      {"the new name of a rename",
       {"ren2/old.txt"},
       u"C:\\ren2\\NEW.TXT",
       "ren2/NEW.TXT",
       [] { return MoveFileExW(u"C:\\ren2\\old.txt", u"C:\\ren2\\New.txt", 0) != FALSE; },
       u"C:\\ren2\\NEW.TXT",
       "ren2/New.txt"},
      {"created through the platform after a look-up that found nothing",
       {"new/keep.txt"},
       u"C:\\NEW\\Fresh.txt",
       "new/Fresh.txt",
       [] { return MakeFile(u"C:\\new\\fresh.TXT"); },
       u"C:\\NEW\\Fresh.txt",
       "new/fresh.TXT"},
      {"a folder renamed by another program",
       {"folder/a.txt"},
       u"C:\\FOLDER\\a.txt",
       "folder/a.txt",
       [&drive] {
         std::error_code ec;
         fs::rename(drive / "folder", drive / "other", ec);
         return !ec;
       },
       u"C:\\FOLDER\\a.txt",
       "FOLDER/a.txt"},
      {"another file of a folder renamed by another program",
       {"sib/a.txt", "sib/b.txt"},
       u"C:\\SIB\\a.txt",
       "sib/a.txt",
       [&drive] {
         std::error_code ec;
         fs::rename(drive / "sib", drive / "gone", ec);
         brnt::testing::WriteHostFile(drive / "Sib" / "B.txt", "x");
         return !ec;
       },
       u"C:\\SIB\\b.txt",
       "Sib/B.txt"},
      {"a file not yet there in a folder found before",
       {"known/a.txt"},
       u"C:\\KNOWN\\A.TXT",
       "known/a.txt",
       [] { return true; },
       u"C:\\known\\New.txt",
       "known/New.txt"},
      {"a file replaced by a folder of another case",
       {"swap/item"},
       u"C:\\swap\\ITEM",
       "swap/item",
       [&drive] {
         std::error_code ec;
         fs::remove(drive / "swap" / "item", ec);
         return fs::create_directory(drive / "swap" / "Item", ec);
       },
       u"C:\\swap\\ITEM",
       "swap/Item"},
      {"a name differing only in case",
       {"Case/Report.txt"},
       u"C:\\case\\REPORT.TXT",
       "Case/Report.txt",
       [] { return true; },
       u"c:/CASE/report.txt",
       "Case/Report.txt"},
      {"dot-dot components",
       {"dots/sub/a.txt", "dots/b.txt"},
       u"C:\\dots\\sub\\..\\B.TXT",
       "dots/b.txt",
       [] { return DeleteFileW(u"C:\\dots\\b.txt") != FALSE; },
       u"C:\\DOTS\\sub\\.\\..\\B.TXT",
       "dots/B.TXT"},
      {"outside the machine",
       {"out/a.txt"},
       u"D:\\out\\a.txt",
       "",
       [] { return true; },
       u"\\\\?\\UNC\\server\\out\\a.txt",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& file : row.files) brnt::testing::WriteHostFile(drive / file, "x");
    auto expect = [&](const std::u16string& windows, const std::string& wanted) {
      if (wanted.empty()) {
        EXPECT_EQ(host(windows), "");
      } else {
        EXPECT_EQ(fs::path(host(windows)), drive / wanted);
      }
    };
    expect(row.first, row.firstHost);
    expect(row.first, row.firstHost);
    ASSERT_TRUE(row.change());
    expect(row.second, row.secondHost);
  }
}

TEST_F(MachinePaths, AnotherMachineRootIsNotAnsweredFromTheFirst) {
  brnt::testing::WriteHostFile(machine_.drive() / "shared" / "a.txt", "x");
  EXPECT_EQ(fs::path(winplat::HostPathOf(u"C:\\SHARED\\A.TXT")), machine_.drive() / "shared" / "a.txt");
  brnt::testing::TempMachine other;
  brnt::testing::WriteHostFile(other.drive() / "Shared" / "A.txt", "x");
  EXPECT_EQ(fs::path(winplat::HostPathOf(u"C:\\SHARED\\A.TXT")), other.drive() / "Shared" / "A.txt");
}

TEST_F(MachinePaths, SettingsPersistAcrossProcesses) {
  EXPECT_FALSE(winplat::GetMachineSetting("UserName").has_value());
  int rc = brnt::testing::RunInChild([] { return winplat::SetMachineSetting("UserName", "Ada") ? 0 : 1; });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(winplat::GetMachineSetting("UserName").value_or(""), "Ada");
}

// A process keeps the settings it has read; whoever changes them, the next
// read must give the new value.
TEST_F(MachinePaths, SettingsReadAgainOnceChangedByAnyone) {
  auto setInChild = [](const char* name, const char* value) {
    return brnt::testing::RunInChild([=] { return winplat::SetMachineSetting(name, value) ? 0 : 1; }) == 0;
  };
  struct Row {
    const char* change;
    std::function<bool()> apply;
    const char* name;
    std::optional<std::string> expected;
  } rows[] = {
      {"set in this process", [] { return winplat::SetMachineSetting("UserName", "Bob"); }, "UserName", "Bob"},
      {"set again to the same length", [] { return winplat::SetMachineSetting("UserName", "Bea"); }, "UserName", "Bea"},
      {"set by another process", [&] { return setInChild("UserName", "Cy"); }, "UserName", "Cy"},
      {"a new setting by another process", [&] { return setInChild("UserLocale", "0x0407"); }, "UserLocale", "0x0407"},
      {"this process after another", [] { return winplat::SetMachineSetting("UserLocale", "0x040C"); }, "UserLocale",
       "0x040C"},
      {"nothing", [] { return true; }, "UserUILanguage", std::nullopt},
  };
  ASSERT_TRUE(winplat::SetMachineSetting("UserName", "Ada"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.change);
    // Read first, so that what the process holds is the old state.
    winplat::GetMachineSetting(row.name);
    ASSERT_TRUE(row.apply());
    EXPECT_EQ(winplat::GetMachineSetting(row.name), row.expected);
    EXPECT_EQ(winplat::GetMachineSetting(row.name), row.expected);
  }
  EXPECT_EQ(winplat::GetMachineSetting("UserName").value_or(""), "Cy");

  // Another machine has settings of its own.
  {
    brnt::testing::TempMachine other;
    EXPECT_FALSE(winplat::GetMachineSetting("UserName").has_value());
    ASSERT_TRUE(winplat::SetMachineSetting("UserName", "Dee"));
    EXPECT_EQ(winplat::GetMachineSetting("UserName").value_or(""), "Dee");
  }
}

// A database that is no longer one gives no settings, and no crash, to the
// next process that reads it.
TEST_F(MachinePaths, DamagedSettingsDatabaseGivesNoSettings) {
  ASSERT_TRUE(winplat::SetMachineSetting("UserName", "Ada"));
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(machine_.root() / (std::string("machine.db") + suffix));
  brnt::testing::WriteHostFile(machine_.root() / "machine.db", std::string(8192, 'x'));
  int rc = brnt::testing::RunInChild([] {
    if (winplat::GetMachineSetting("UserName").has_value()) return 1;
    return winplat::SetMachineSetting("UserName", "Bob") ? 2 : 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST(Faults, NthCallFailsOnceAndCountsCalls) {
  winplat::test::ResetFaults();
  winplat::test::FailCall("SomeCall", 2, 5);
  // Failure points are internal; CoInitializeEx is a public one to drive.
  winplat::test::FailCallHr("CoInitializeEx", 2, E_FAIL);
  EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, 0)));
  EXPECT_EQ(E_FAIL, CoInitializeEx(nullptr, 0));
  EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, 0));
  EXPECT_EQ(winplat::test::CallCount("CoInitializeEx"), 3);
  CoUninitialize();
  CoUninitialize();
  winplat::test::ResetFaults();
}

}  // namespace
