#include "spooler_fixture.h"

#include <win/registry.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace spooler_test;

constexpr const char16_t* kFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

std::vector<std::u16string> SplitMulti(const WCHAR* p) {
  std::vector<std::u16string> out;
  for (; p && *p; p += std::char_traits<char16_t>::length(p) + 1) out.emplace_back(p);
  return out;
}

class Drivers : public SpoolerTest {};

TEST_F(Drivers, InstallCopiesWhatExistsAndRecordsTheRest) {
  fs::path folder = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
  EXPECT_EQ(brnt::testing::ReadHostFile(folder / "TESTUI.so"), "ui module") << "X.dll is found as the built X.so";
  EXPECT_EQ(brnt::testing::ReadHostFile(folder / "TEST.CAP"), "[Capability]\n") << "matched without regard to case";
  EXPECT_EQ(report_.copied, (std::vector<std::u16string>{u"TESTUI.dll", u"TEST.CAP"}));
  EXPECT_EQ(report_.missing, (std::vector<std::u16string>{u"TESTDRV.dll", u"TEST.DAT", u"TEST.VER"}));
}

// Windows comes with the spooler's spool folder set up; a machine gets it
// with its first driver, and a folder an administrator chose stays.
TEST_F(Drivers, InstallSetsUpTheSpoolFolderOnce) {
  auto spoolFolder = [] {
    HKEY key = nullptr;
    WCHAR value[MAX_PATH] = {};
    DWORD type = 0, size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return std::u16string(u"no key");
    LSTATUS status =
        RegQueryValueExW(key, u"DefaultSpoolDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(value) : std::u16string(u"no value");
  };
  EXPECT_EQ(spoolFolder(), u"C:\\Windows\\System32\\spool\\PRINTERS");
  EXPECT_TRUE(fs::is_directory(machine_.drive() / "Windows/System32/spool/PRINTERS"));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_ALL_ACCESS,
                          &key),
            ERROR_SUCCESS);
  const WCHAR chosen[] = u"C:\\Spool";
  RegSetValueExW(key, u"DefaultSpoolDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen), sizeof chosen);
  RegCloseKey(key);
  winplat::DriverPackage again;
  again.name = u"Second Driver";
  again.driverFile = u"TESTDRV.dll";
  ASSERT_EQ(winplat::InstallDriverPackage(again, {source_.string()}, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(spoolFolder(), u"C:\\Spool");
}

TEST_F(Drivers, Level3GivesFullPathsInTheDriverFolder) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  Sized s;
  ASSERT_TRUE(
      QuerySized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); }, &s));
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(s.buffer.data());
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(std::u16string(info->pName), kDriver);
  EXPECT_EQ(std::u16string(info->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(info->pDriverPath), std::u16string(kFolder) + u"TESTDRV.dll");
  EXPECT_EQ(std::u16string(info->pConfigFile), std::u16string(kFolder) + u"TESTUI.dll");
  EXPECT_EQ(std::u16string(info->pDataFile), std::u16string(kFolder) + u"TEST.DAT");
  EXPECT_EQ(info->pHelpFile, nullptr);
  EXPECT_EQ(SplitMulti(info->pDependentFiles), (std::vector<std::u16string>{std::u16string(kFolder) + u"TEST.CAP",
                                                                            std::u16string(kFolder) + u"TEST.VER"}));
  EXPECT_TRUE(InBuffer(s, info->pDependentFiles, 2));
  EXPECT_EQ(std::u16string(info->pDefaultDataType), u"RAW");

  Sized s2;
  ASSERT_TRUE(
      QuerySized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); }, &s2));
  EXPECT_LT(s2.needed, s.needed);
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(s2.buffer.data())->pConfigFile),
            std::u16string(info->pConfigFile));
}

TEST_F(Drivers, EnvironmentsAndLevels) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  struct Row {
    const char* what;
    const char16_t* environment;
    DWORD level;
    DWORD error;
  } rows[] = {
      {"named x64", u"windows X64", 3, ERROR_INSUFFICIENT_BUFFER},
      {"x86 not installed", u"Windows NT x86", 3, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"unknown environment", u"Amiga", 3, ERROR_INVALID_ENVIRONMENT},
      {"level 1", nullptr, 1, ERROR_INVALID_LEVEL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(row.environment), row.level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), row.error);
  }
}

TEST_F(Drivers, DriverDirectory) {
  struct Row {
    const char16_t* environment;
    std::u16string folder;
  } rows[] = {
      {nullptr, u"C:\\Windows\\System32\\spool\\drivers\\x64"},
      {u"Windows x64", u"C:\\Windows\\System32\\spool\\drivers\\x64"},
      {u"Windows NT x86", u"C:\\Windows\\System32\\spool\\drivers\\W32X86"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.environment ? Narrow(row.environment) : "null");
    Sized s;
    ASSERT_TRUE(QuerySized(
        [&](BYTE* b, DWORD n, DWORD* need) {
          return GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(row.environment), 1, b, n, need);
        },
        &s));
    EXPECT_EQ(s.needed, (row.folder.size() + 1) * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(s.buffer.data())), row.folder);
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(u"Nope"), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
}

TEST_F(Drivers, PackageFileNamesCannotLeaveTheDriverFolder) {
  struct Row {
    const char* what;
    std::u16string file;
  } rows[] = {
      {"parent folder", u"..\\..\\evil.dll"}, {"slash", u"sub/evil.dll"}, {"drive", u"C:evil.dll"}, {"dot dot", u".."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::DriverPackage package;
    package.name = u"Evil";
    package.driverFile = u"ok.dll";
    package.dependentFiles = {row.file};
    EXPECT_EQ(winplat::InstallDriverPackage(package, {source_.string()}, nullptr),
              static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  winplat::PrinterSetup setup;
  setup.name = u"Evil Printer";
  setup.driver = u"Evil";
  EXPECT_EQ(winplat::AddLocalPrinter(setup), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER)) << "nothing recorded";
}

}  // namespace
