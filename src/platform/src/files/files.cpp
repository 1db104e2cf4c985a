// File handles: opening with a creation disposition and share modes, reads
// and writes at the handle's own file pointer, size and end of file.
#include "base/faults.h"
#include "base/host_errors.h"
#include "files/file_security_store.h"
#include "files/files_internal.h"

#include <win/errors.h>
#include <win/files.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

bool IsValidDisposition(DWORD d) { return d >= CREATE_NEW && d <= TRUNCATE_EXISTING; }

bool MayCreate(DWORD d) { return d == CREATE_NEW || d == CREATE_ALWAYS || d == OPEN_ALWAYS; }

bool Truncates(DWORD d) { return d == CREATE_ALWAYS || d == TRUNCATE_EXISTING; }

// The host open mode. Truncating needs a writable descriptor even when the
// handle itself may not write; the handle's own rights are checked apart.
int HostAccessFlags(ShareAccess a, DWORD disposition) {
  bool write = a.write || Truncates(disposition);
  if (write) return a.read ? O_RDWR : O_WRONLY;
  return O_RDONLY;
}

// A folder opened as a file, or a pipe or socket with nobody at its other end.
bool IsNoPlainFile(int err) { return err == EISDIR || err == ENXIO; }

struct HostOpen {
  UniqueFd fd;
  bool created = false;
  DWORD error = 0;
};

HostOpen OpenOrCreate(const fs::path& host, int accessFlags, DWORD disposition, DWORD attributes) {
  HostOpen r;
  // Not blocking in the open: a pipe planted under a file's name would
  // otherwise stop the caller until someone writes to it.
  int base = accessFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // Creating with O_EXCL first tells a new file from an existing one without
  // a race; an existing file that vanishes before the second open is
  // created on the next round.
  for (int round = 0; round < 16; ++round) {
    if (MayCreate(disposition)) {
      r.fd = UniqueFd(::open(host.c_str(), base | O_CREAT | O_EXCL, mode));
      if (r.fd) {
        r.created = true;
        return r;
      }
      if (errno != EEXIST) {
        r.error = IsNoPlainFile(errno) ? ERROR_ACCESS_DENIED : PathErrorFromErrno(errno, host);
        return r;
      }
      if (disposition == CREATE_NEW) {
        r.error = ERROR_FILE_EXISTS;
        return r;
      }
    }
    r.fd = UniqueFd(::open(host.c_str(), base));
    if (!r.fd && errno == EACCES && accessFlags == O_RDONLY) r.fd = UniqueFd(::open(host.c_str(), O_PATH | O_CLOEXEC));
    if (r.fd) return r;
    if (errno == ENOENT && MayCreate(disposition)) continue;
    r.error = IsNoPlainFile(errno) ? ERROR_ACCESS_DENIED : PathErrorFromErrno(errno, host);
    return r;
  }
  r.error = ERROR_ACCESS_DENIED;
  return r;
}

DWORD CheckOpenable(const struct stat& st, bool created, ShareAccess access, DWORD disposition, DWORD flags) {
  if (S_ISDIR(st.st_mode)) {
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || Truncates(disposition)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }
  // Windows has no pipes or devices among a drive's files.
  if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  // The read-only attribute holds whatever the host process may do.
  if (!created && IsReadOnlyMode(st.st_mode) && (access.write || access.del || Truncates(disposition)))
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace

bool FileObject::OnClose() {
  if (deleteOnClose) {
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) == 0) {
      int rc = S_ISDIR(st.st_mode) ? ::rmdir(hostPath.c_str()) : ::unlink(hostPath.c_str());
      if (rc == 0) ForgetFileSecurity(hostPath);
    }
  }
  return true;
}

HostPathResult ResolveCallPath(LPCWSTR path) {
  if (!path || !*path) return {{}, ERROR_PATH_NOT_FOUND};
  return ResolveWindowsPath(path);
}

OpenResult OpenFileObject(const fs::path& host, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags) {
  OpenResult result;
  if (!IsValidDisposition(disposition)) {
    result.error = ERROR_INVALID_PARAMETER;
    return result;
  }
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) access |= DELETE;
  ShareAccess rights = ShareAccessOf(access);
  if (disposition == TRUNCATE_EXISTING && !rights.write) {
    result.error = ERROR_INVALID_PARAMETER;
    return result;
  }
  HostOpen opened = OpenOrCreate(host, HostAccessFlags(rights, disposition), disposition, flags);
  if (!opened.fd) {
    result.error = opened.error;
    return result;
  }
  struct stat st;
  if (::fstat(opened.fd.get(), &st) != 0) {
    result.error = Win32ErrorFromErrno(errno);
    return result;
  }
  result.existed = !opened.created;
  if ((result.error = CheckOpenable(st, opened.created, rights, disposition, flags))) return result;

  auto file = std::make_shared<FileObject>();
  if ((result.error = ShareLock::Acquire(st, rights, shareMode, &file->share))) return result;
  // Only now, with the share check passed, may an existing file lose its
  // contents.
  if (result.existed && Truncates(disposition) && ::ftruncate(opened.fd.get(), 0) != 0) {
    result.error = Win32ErrorFromErrno(errno);
    return result;
  }
  if (opened.created) ForgetFileSecurity(host);
  int status = ::fcntl(opened.fd.get(), F_GETFL);
  if (status != -1) ::fcntl(opened.fd.get(), F_SETFL, status & ~O_NONBLOCK);
  file->fd = std::move(opened.fd);
  file->hostPath = host;
  file->canRead = rights.read;
  file->canWrite = rights.write;
  file->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  result.file = std::move(file);
  return result;
}

}  // namespace winplat::detail

using namespace winplat::detail;

namespace {

// Moves the file pointer; false with the last error set when the target
// lies before the start of the file or cannot be represented.
bool MovePointer(FileObject& f, int64_t distance, DWORD method, int64_t* newPosition) {
  int64_t base = 0;
  std::lock_guard lock(f.mutex);
  switch (method) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT:
      base = f.position;
      break;
    case FILE_END: {
      struct stat st;
      if (::fstat(f.fd.get(), &st) != 0) return FailWithErrno(errno);
      base = st.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return false;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  f.position = target;
  *newPosition = target;
  return true;
}

int64_t OverlappedOffset(const OVERLAPPED* ov) {
  return static_cast<int64_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
}

// Runs a whole transfer at the handle's position (or the OVERLAPPED's
// offset) and moves the pointer past it. `step` transfers once at an offset
// and returns what pread/pwrite return.
template <class Step>
bool Transfer(FileObject& f, DWORD count, OVERLAPPED* ov, DWORD* done, Step step) {
  std::lock_guard lock(f.mutex);
  int64_t offset = ov ? OverlappedOffset(ov) : f.position;
  DWORD moved = 0;
  while (moved < count) {
    ssize_t n = step(moved, count - moved, static_cast<off_t>(offset + moved));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *done = moved;
      return FailWithErrno(errno);
    }
    if (n == 0) break;
    moved += static_cast<DWORD>(n);
  }
  f.position = offset + moved;
  *done = moved;
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = moved;
  }
  return true;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (FailNow("CreateFileW")) return INVALID_HANDLE_VALUE;
  auto path = ResolveCallPath(lpFileName);
  if (!path) {
    SetLastError(path.error);
    return INVALID_HANDLE_VALUE;
  }
  OpenResult opened =
      OpenFileObject(path.path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  if (!opened.file) {
    SetLastError(opened.error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertHandle(std::move(opened.file));
  bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
  SetLastError(opened.existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (FailNow("ReadFile")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToRead) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD done = 0;
  auto* bytes = static_cast<char*>(lpBuffer);
  bool ok = Transfer(*f, nNumberOfBytesToRead, lpOverlapped, &done,
                     [&](DWORD at, DWORD n, off_t off) { return ::pread(f->fd.get(), bytes + at, n, off); });
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  if (!ok) return FALSE;
  // A read at a given offset reports the end of the file as an error.
  if (lpOverlapped && done == 0 && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (FailNow("WriteFile")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToWrite) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD done = 0;
  auto* bytes = static_cast<const char*>(lpBuffer);
  bool ok = Transfer(*f, nNumberOfBytesToWrite, lpOverlapped, &done,
                     [&](DWORD at, DWORD n, off_t off) { return ::pwrite(f->fd.get(), bytes + at, n, off); });
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return ok ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  if (FailNow("SetFilePointer")) return INVALID_SET_FILE_POINTER;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh) {
    uint64_t combined = (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                        static_cast<uint32_t>(lDistanceToMove);
    distance = static_cast<int64_t>(combined);
  }
  int64_t before = 0;
  {
    std::lock_guard lock(f->mutex);
    before = f->position;
  }
  int64_t target = 0;
  if (!MovePointer(*f, distance, dwMoveMethod, &target)) return INVALID_SET_FILE_POINTER;
  if (!lpDistanceToMoveHigh && target > static_cast<int64_t>(UINT32_MAX)) {
    // Without a high part the new position must fit in 32 bits.
    std::lock_guard lock(f->mutex);
    f->position = before;
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  // A low part of 0xFFFFFFFF is a valid position: callers tell it from a
  // failure by the last error.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  if (FailNow("SetFilePointerEx")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  int64_t target = 0;
  if (!MovePointer(*f, liDistanceToMove.QuadPart, dwMoveMethod, &target)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  if (FailNow("SetEndOfFile")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard lock(f->mutex);
  if (::ftruncate(f->fd.get(), static_cast<off_t>(f->position)) != 0) return FailWithErrno(errno);
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  if (FailNow("GetFileSize")) return INVALID_FILE_SIZE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd.get(), &st) != 0) {
    FailWithErrno(errno);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // As with the file pointer, a low part of 0xFFFFFFFF is told from a
  // failure by the last error.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  if (FailNow("GetFileSizeEx")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (::fstat(f->fd.get(), &st) != 0) return FailWithErrno(errno);
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (FailNow("FlushFileBuffers")) return FALSE;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(f->fd.get()) != 0) return FailWithErrno(errno);
  return TRUE;
}
