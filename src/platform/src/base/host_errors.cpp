/*
 * Maps errno values to Win32 codes through a fixed table, with ERROR_GEN_FAILURE for whatever it
 * does not list. The two Fail helpers store the code as the last error and return FALSE, so that a
 * caller can return their result directly.
 */
#include "base/host_errors.h"

#include <win/errors.h>

#include <sys/stat.h>

#include <cerrno>

namespace winplat::detail {

DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
      return ERROR_CANTOPEN;
    case EAGAIN:
      return ERROR_LOCK_VIOLATION;
    case EIO:
      return ERROR_GEN_FAILURE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD PathErrorFromErrno(int err, const std::filesystem::path& path) {
  if (err != ENOENT) return Win32ErrorFromErrno(err);
  struct stat st;
  // For /a/b.txt this looks at /a: if it is absent or is not a folder, the path is at fault and
  // not the file. This stat may overwrite errno, which does no harm because err was passed by
  // value.
  if (::stat(path.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

BOOL FailWithErrno(int err) {
  SetLastError(Win32ErrorFromErrno(err));
  return FALSE;
}

BOOL FailWithPathErrno(int err, const std::filesystem::path& path) {
  SetLastError(PathErrorFromErrno(err, path));
  return FALSE;
}

}  // namespace winplat::detail
