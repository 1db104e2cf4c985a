// The free space of a volume, from statvfs of the folder's host path.
#include "base/faults.h"
#include "base/host_errors.h"
#include "files/files_internal.h"

#include <win/errors.h>
#include <win/files.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

using namespace winplat::detail;

namespace {

constexpr ULONGLONG kBytesPerSector = 512;

// A null folder is the drive itself, as a null folder is the current
// directory's volume on Windows and every relative path here starts at C:\.
bool VolumeOf(LPCWSTR folder, struct statvfs* out) {
  auto path = folder ? ResolveCallPath(folder) : HostPathResult{DriveRoot(), 0};
  if (!path) {
    SetLastError(path.error);
    return false;
  }
  // The folder is taken as a folder, as if it ended in a backslash: a
  // missing last part is a missing path, not a missing file.
  struct stat st;
  if (::stat(path.path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      FailWithPathErrno(errno, path.path);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  if (::statvfs(path.path.c_str(), out) != 0) {
    FailWithPathErrno(errno, path.path);
    return false;
  }
  return true;
}

void Put(PULARGE_INTEGER out, ULONGLONG value) {
  if (out) out->QuadPart = value;
}

void Put(LPDWORD out, ULONGLONG value) {
  if (out) *out = static_cast<DWORD>(std::min<ULONGLONG>(value, 0xFFFFFFFFull));
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  if (FailNow("GetDiskFreeSpaceExW")) return FALSE;
  struct statvfs volume;
  if (!VolumeOf(lpDirectoryName, &volume)) return FALSE;
  const ULONGLONG unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  Put(lpFreeBytesAvailableToCaller, static_cast<ULONGLONG>(volume.f_bavail) * unit);
  Put(lpTotalNumberOfBytes, static_cast<ULONGLONG>(volume.f_blocks) * unit);
  Put(lpTotalNumberOfFreeBytes, static_cast<ULONGLONG>(volume.f_bfree) * unit);
  return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  if (FailNow("GetDiskFreeSpaceW")) return FALSE;
  struct statvfs volume;
  if (!VolumeOf(lpRootPathName, &volume)) return FALSE;
  const ULONGLONG unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  const ULONGLONG sectors = std::max<ULONGLONG>(1, unit / kBytesPerSector);
  const ULONGLONG cluster = sectors * kBytesPerSector;
  Put(lpSectorsPerCluster, sectors);
  Put(lpBytesPerSector, kBytesPerSector);
  Put(lpNumberOfFreeClusters, static_cast<ULONGLONG>(volume.f_bavail) * unit / cluster);
  Put(lpTotalNumberOfClusters, static_cast<ULONGLONG>(volume.f_blocks) * unit / cluster);
  return TRUE;
}
