// The disk-space queries against statvfs of the same folder, their errors,
// and kernel32's exports of them.
#include "machine_fixture.h"

#include <win/errors.h>
#include <win/files.h>
#include <win/module.h>
#include <winplat/host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace fs = std::filesystem;
using brnt::testing::MachineTest;
using brnt::testing::WriteHostFile;

namespace {

class DiskSpace : public MachineTest {
 protected:
  void SetUp() override {
    fs::create_directories(winplat::HostPathOf(u"C:\\Spool\\Printers"));
    WriteHostFile(winplat::HostPathOf(u"C:\\Spool\\job.spl"), "data");
  }
  // What statvfs says of the drive, in bytes: total, free, free to users.
  struct Volume {
    ULONGLONG total, free, available;
  };
  Volume HostVolume() {
    struct statvfs v {};
    EXPECT_EQ(0, statvfs(winplat::HostPathOf(u"C:\\").c_str(), &v));
    const ULONGLONG unit = v.f_frsize ? v.f_frsize : v.f_bsize;
    return {v.f_blocks * unit, v.f_bfree * unit, v.f_bavail * unit};
  }
};

TEST_F(DiskSpace, FoldersOfTheDriveAnswerForTheDrive) {
  struct Row {
    const char* what;
    LPCWSTR folder;
  } rows[] = {
      {"a nested folder", u"C:\\Spool\\Printers"},
      {"spelled in another case, with a trailing backslash", u"c:\\spool\\PRINTERS\\"},
      {"the drive's root", u"C:\\"},
      {"null: the current drive", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(row.folder, &available, &total, &free));
    Volume host = HostVolume();
    EXPECT_EQ(total.QuadPart, host.total);
    EXPECT_GT(total.QuadPart, 0u);
    // Other programs write to the same volume meanwhile: a tolerance of 64 MB.
    EXPECT_NEAR(static_cast<double>(free.QuadPart), static_cast<double>(host.free), 64.0 * 1048576);
    EXPECT_NEAR(static_cast<double>(available.QuadPart), static_cast<double>(host.available), 64.0 * 1048576);
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
  }
}

TEST_F(DiskSpace, OutputsMayBeNull) {
  ULARGE_INTEGER free{};
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"C:\\Spool", nullptr, nullptr, &free));
  EXPECT_GT(free.QuadPart, 0u);
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"C:\\Spool", nullptr, nullptr, nullptr));
}

TEST_F(DiskSpace, WhatIsNoFolderFailsAndLeavesTheOutputs) {
  struct Row {
    const char* what;
    LPCWSTR folder;
    DWORD error;
  } rows[] = {
      {"a folder that does not exist", u"C:\\Spool\\Nowhere", ERROR_PATH_NOT_FOUND},
      {"below a missing folder", u"C:\\Nowhere\\Printers", ERROR_PATH_NOT_FOUND},
      {"an empty name", u"", ERROR_PATH_NOT_FOUND},
      {"another drive", u"D:\\Spool", ERROR_PATH_NOT_FOUND},
      {"a file", u"C:\\Spool\\job.spl", ERROR_DIRECTORY},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ULARGE_INTEGER available{}, total{}, free{};
    available.QuadPart = total.QuadPart = free.QuadPart = 7;
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExW(row.folder, &available, &total, &free));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(free.QuadPart, 7u);
    EXPECT_EQ(total.QuadPart, 7u);
    EXPECT_EQ(available.QuadPart, 7u);
    DWORD clusters = 7;
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceW(row.folder, nullptr, nullptr, &clusters, nullptr));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(clusters, 7u);
  }
}

TEST_F(DiskSpace, ClustersGiveTheSameFreeSpace) {
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceW(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters));
  EXPECT_EQ(bytesPerSector, 512u);
  EXPECT_GE(sectorsPerCluster, 1u);
  const ULONGLONG cluster = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector;
  Volume host = HostVolume();
  if (host.total / cluster < 0xFFFFFFFFull) {
    EXPECT_EQ(totalClusters * cluster, host.total / cluster * cluster);
  } else {
    EXPECT_EQ(totalClusters, 0xFFFFFFFFu);
  }
  EXPECT_LE(freeClusters, totalClusters);
}

TEST_F(DiskSpace, Kernel32ExportsBothUnlessRemoved) {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  using Ex = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  auto ex = reinterpret_cast<Ex>(GetProcAddress(kernel, "GetDiskFreeSpaceExW"));
  ASSERT_NE(ex, nullptr);
  ULARGE_INTEGER free{};
  EXPECT_TRUE(ex(u"C:\\Spool", nullptr, nullptr, &free));
  EXPECT_NE(GetProcAddress(kernel, "GetDiskFreeSpaceW"), nullptr);
  winplat::test::RemoveBuiltinExport("kernel32.dll", "GetDiskFreeSpaceExW");
  EXPECT_EQ(GetProcAddress(kernel, "GetDiskFreeSpaceExW"), nullptr);
  EXPECT_NE(GetProcAddress(kernel, "GetDiskFreeSpaceW"), nullptr);
  winplat::test::RestoreBuiltinExports();
  FreeLibrary(kernel);
}

}  // namespace
