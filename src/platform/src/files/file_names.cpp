// Calls on names: attributes, folders, deleting, moving and copying.
#include "base/faults.h"
#include "base/host_errors.h"
#include "files/atomic_file.h"
#include "files/file_security_store.h"
#include "files/files_internal.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/files.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;
using namespace winplat::detail;

namespace {

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnlyMode(st.st_mode)) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

bool IsDriveRoot(const fs::path& host) {
  std::error_code ec;
  return fs::equivalent(host, DriveRoot(), ec);
}

// The last component of a Windows path as it was written, with the
// trailing dots and blanks that Windows drops removed.
std::string LastComponent(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  std::u16string name(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return Utf16ToUtf8(name);
}

DWORD RenameOnto(const fs::path& from, const fs::path& to, bool replace) {
  DWORD error =
      PlaceFileAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? Placement::kReplace : Placement::kCreateNew);
  if (error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return error;
  if (errno == EEXIST || errno == ENOTEMPTY) return replace ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS;
  return PathErrorFromErrno(errno, to);
}

// What stands in the way of replacing `target` with a move.
// A symbolic link is not replaced: here any user can plant one where Windows
// would need a privilege, and a move onto it would take away what another
// user put there.
DWORD CheckReplaceable(const struct stat& target, bool replace) {
  if (!replace) return ERROR_ALREADY_EXISTS;
  if (!S_ISREG(target.st_mode) || IsReadOnlyMode(target.st_mode)) return ERROR_ACCESS_DENIED;
  if (DeleteDeniedNow(target)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD MoveResolved(const fs::path& from, const struct stat& source, fs::path to, std::u16string_view toName,
                   DWORD flags) {
  struct stat target;
  bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  if (::lstat(to.c_str(), &target) == 0) {
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
      // The new name matched the file itself without regard to case: the
      // move only changes the spelling.
      to = to.parent_path() / LastComponent(toName);
      if (to == from) return ERROR_SUCCESS;
      replace = true;
    } else if (DWORD error = CheckReplaceable(target, replace)) {
      return error;
    }
  }
  return WithDeleteAccess(source, [&] {
    DWORD error = RenameOnto(from, to, replace);
    if (!error) MoveFileSecurity(from, to);
    return error;
  });
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD CopyContents(FileObject& in, FileObject& out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(in.fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Win32ErrorFromErrno(errno);
    if (n == 0) return ERROR_SUCCESS;
    for (ssize_t written = 0; written < n;) {
      ssize_t w = ::write(out.fd.get(), buffer.data() + written, static_cast<size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Win32ErrorFromErrno(errno);
      written += w;
    }
  }
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (FailNow("GetFileAttributesW")) return INVALID_FILE_ATTRIBUTES;
  auto path = ResolveCallPath(lpFileName);
  if (!path) {
    SetLastError(path.error);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (::lstat(path.path.c_str(), &st) != 0) {
    FailWithPathErrno(errno, path.path);
    return INVALID_FILE_ATTRIBUTES;
  }
  // As on Windows, a link answers for itself: a reparse point, and a folder
  // too when it points at one.
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    bool folder = ::stat(path.path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
  }
  return AttributesOf(st);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (FailNow("CreateDirectoryW")) return FALSE;
  auto path = ResolveCallPath(lpPathName);
  if (!path) return Fail(path.error);
  if (::mkdir(path.path.c_str(), 0777) != 0) {
    // A missing parent is a missing path, never a missing file.
    return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
  }
  ForgetFileSecurity(path.path);
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (FailNow("RemoveDirectoryW")) return FALSE;
  auto path = ResolveCallPath(lpPathName);
  if (!path) return Fail(path.error);
  struct stat st;
  if (::lstat(path.path.c_str(), &st) != 0) return FailWithPathErrno(errno, path.path);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (IsDriveRoot(path.path)) return Fail(ERROR_ACCESS_DENIED);
  DWORD error = WithDeleteAccess(st, [&]() -> DWORD {
    if (::rmdir(path.path.c_str()) != 0) return Win32ErrorFromErrno(errno);
    ForgetFileSecurity(path.path);
    return ERROR_SUCCESS;
  });
  return error ? Fail(error) : TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (FailNow("DeleteFileW")) return FALSE;
  auto path = ResolveCallPath(lpFileName);
  if (!path) return Fail(path.error);
  struct stat st;
  if (::lstat(path.path.c_str(), &st) != 0) return FailWithPathErrno(errno, path.path);
  if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  DWORD error = WithDeleteAccess(st, [&]() -> DWORD {
    if (::unlink(path.path.c_str()) != 0) return PathErrorFromErrno(errno, path.path);
    ForgetFileSecurity(path.path);
    return ERROR_SUCCESS;
  });
  return error ? Fail(error) : TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (FailNow("MoveFileExW")) return FALSE;
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  if (!lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  auto from = ResolveCallPath(lpExistingFileName);
  if (!from) return Fail(from.error);
  auto to = ResolveCallPath(lpNewFileName);
  if (!to) return Fail(to.error);
  struct stat source;
  if (::lstat(from.path.c_str(), &source) != 0) return FailWithPathErrno(errno, from.path);
  if (IsDriveRoot(from.path)) return Fail(ERROR_ACCESS_DENIED);
  DWORD error = MoveResolved(from.path, source, to.path, lpNewFileName, dwFlags);
  return error ? Fail(error) : TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (FailNow("CopyFileW")) return FALSE;
  auto from = ResolveCallPath(lpExistingFileName);
  if (!from) return Fail(from.error);
  auto to = ResolveCallPath(lpNewFileName);
  if (!to) return Fail(to.error);
  OpenResult in = OpenFileObject(from.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (!in.file) return Fail(in.error);
  struct stat st;
  if (::fstat(in.file->fd.get(), &st) != 0) return FailWithErrno(errno);
  DWORD attributes = IsReadOnlyMode(st.st_mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  OpenResult out = OpenFileObject(to.path, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, attributes);
  if (!out.file) return Fail(out.error);
  DWORD error = CopyContents(*in.file, *out.file);
  // The copy keeps the source's attributes, which here are its mode bits.
  if (!error && ::fchmod(out.file->fd.get(), st.st_mode & 07777) != 0) error = Win32ErrorFromErrno(errno);
  if (error) {
    // A partial copy is not left behind under the new name.
    ::unlink(to.path.c_str());
    return Fail(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
