#include "files/atomic_file.h"

#include "base/faults.h"
#include "base/host_errors.h"

#include <win/errors.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace winplat::detail {
namespace {

constexpr int kNameAttempts = 16;

// Sixteen hexadecimal digits from the kernel's random source: a name no
// other user can guess ahead and plant.
std::string RandomTail() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // Without the random source (a very old kernel) the address and the
    // clock are the best there is; the exclusive creation still holds.
    value = reinterpret_cast<uintptr_t>(&value) ^ static_cast<uint64_t>(::time(nullptr)) ^
            (static_cast<uint64_t>(getpid()) << 32);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string tail(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) tail[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return tail;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A rename that fails where anything has the new name. Some file systems
// lack the flag; a hard link fails the same way there and is then undone.
int RenameNoReplace(int fromDirFd, const char* from, int toDirFd, const char* to) {
  if (renameat2(fromDirFd, from, toDirFd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (linkat(fromDirFd, from, toDirFd, to, 0) != 0) return -1;
  unlinkat(fromDirFd, from, 0);
  return 0;
}

}  // namespace

DWORD CreateTemporaryFileAt(int dirFd, std::string_view prefix, TemporaryFile* out) {
  // O_EXCL never follows a link, not even a dangling one: a planted name
  // only makes this attempt fail, and the next one takes another name.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = std::string(prefix) + RandomTail() + ".tmp";
    UniqueFd fd(openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd) {
      out->fd = std::move(fd);
      out->name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return Win32ErrorFromErrno(errno);
  }
  return ERROR_ALREADY_EXISTS;
}

DWORD CheckReplaceableAt(int dirFd, const char* name) {
  struct stat st {};
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : Win32ErrorFromErrno(errno);
  }
  return S_ISREG(st.st_mode) ? 0 : ERROR_ACCESS_DENIED;
}

DWORD PlaceFileAt(int fromDirFd, const char* from, int toDirFd, const char* to, Placement placement) {
  if (placement == Placement::kCreateNew) {
    if (RenameNoReplace(fromDirFd, from, toDirFd, to) == 0) return 0;
    return errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno);
  }
  // Someone may still plant a link between this check and the rename; the
  // rename then replaces the link itself and writes nothing where it points.
  if (DWORD error = CheckReplaceableAt(toDirFd, to)) return error;
  if (renameat(fromDirFd, from, toDirFd, to) != 0) return Win32ErrorFromErrno(errno);
  return 0;
}

std::optional<std::string> ReadFileAt(int dirFd, const char* name, struct stat* status, bool followLink,
                                      size_t maxBytes) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
  UniqueFd fd(openat(dirFd, name, flags));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return std::nullopt;
  }
  if (status) *status = st;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    if (static_cast<size_t>(n) > maxBytes - bytes.size()) {
      errno = EFBIG;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

DWORD WriteFileAtomically(int dirFd, const std::string& name, std::string_view bytes, const AtomicWrite& how) {
  TemporaryFile temp;
  if (DWORD error = CreateTemporaryFileAt(dirFd, how.tempPrefix, &temp)) return error;
  bool ok = (!how.mode || fchmod(temp.fd.get(), *how.mode) == 0) && WriteAll(temp.fd.get(), bytes) &&
            (!how.durable || fsync(temp.fd.get()) == 0);
  DWORD error = ok ? 0 : Win32ErrorFromErrno(errno);
  temp.fd.Reset();
  if (!error && how.faultPoint && FailNow(how.faultPoint)) error = GetLastError();
  if (!error) error = PlaceFileAt(dirFd, temp.name.c_str(), dirFd, name.c_str(), how.placement);
  if (error) unlinkat(dirFd, temp.name.c_str(), 0);
  return error;
}

}  // namespace winplat::detail
