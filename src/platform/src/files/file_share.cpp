/*
 * Turns share modes into one-byte locks that other processes can see. An open picks the lock file
 * by device and inode, takes the gate, tests the bytes held by others and then leaves read locks
 * on its own bytes. Those locks last as long as the descriptor, which is why a successful open
 * hands it to its ShareLock. The delete check takes the same gate but registers nothing, and the
 * snapshot query skips the gate, so its answer can be out of date at once.
 */
#include "files/file_share.h"

#include "base/host_errors.h"
#include "files/machine.h"

#include <win/errors.h>
#include <win/files.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace winplat::detail {
namespace {

// Byte 0 of a lock file is the gate; then one byte per right for "an open
// has this access" and one for "an open denies this right to others".
constexpr off_t kGateByte = 0;
// The values index kShareBit and offset the lock bytes, so all must keep one order: access is
// bytes 1 to 3, denial 4 to 6, and DenyByte(kDelete) is 6.
enum Right { kRead = 0, kWrite = 1, kDelete = 2 };
constexpr off_t AccessByte(Right r) { return 1 + r; }
constexpr off_t DenyByte(Right r) { return 4 + r; }
constexpr DWORD kShareBit[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

bool SetByteLock(int fd, short type, off_t at, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether an open file description other than `fd`'s holds a lock on the
// byte.
bool HeldByOthers(int fd, off_t at) {
  struct flock fl = {};
  // Probes with a write lock because it conflicts with the read locks that Register places; a read
  // probe would miss them.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: be safe
  return fl.l_type != F_UNLCK;
}

UniqueFd OpenLockFile(const struct stat& st, DWORD* error) {
  std::filesystem::path dir = MachineRoot() / "locks";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // Read locks need a readable descriptor and the gate's write lock a writable one, hence O_RDWR.
  // A failed folder creation shows up here as a failed open.
  UniqueFd fd(::open((dir / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd) *error = Win32ErrorFromErrno(errno);
  return fd;
}

// Unlocks explicitly because in Acquire the descriptor outlives the gate; without that, the next
// open would wait until this handle closed.
class Gate {
 public:
  explicit Gate(int fd) : fd_(fd), held_(SetByteLock(fd, F_WRLCK, kGateByte, true)) {}
  ~Gate() {
    if (held_) SetByteLock(fd_, F_UNLCK, kGateByte, false);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

bool Wants(ShareAccess a, Right r) { return r == kRead ? a.read : r == kWrite ? a.write : a.del; }

// Checks both directions. A reader sharing only reads holds bytes 1, 5 and 6, so a later open for
// writing finds byte 5 held and conflicts.
bool Conflicts(int fd, ShareAccess access, DWORD shareMode) {
  for (Right r : {kRead, kWrite, kDelete}) {
    if (Wants(access, r) && HeldByOthers(fd, DenyByte(r))) return true;
    if (!(shareMode & kShareBit[r]) && HeldByOthers(fd, AccessByte(r))) return true;
  }
  return false;
}

// Read locks let several opens hold the same byte. After a partial failure the caller drops the
// descriptor, which releases what was placed.
bool Register(int fd, ShareAccess access, DWORD shareMode) {
  for (Right r : {kRead, kWrite, kDelete}) {
    if (Wants(access, r) && !SetByteLock(fd, F_RDLCK, AccessByte(r), false)) return false;
    if (!(shareMode & kShareBit[r]) && !SetByteLock(fd, F_RDLCK, DenyByte(r), false)) return false;
  }
  return true;
}

}  // namespace

ShareAccess ShareAccessOf(DWORD a) {
  ShareAccess s;
  s.read = a & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_READ_DATA | FILE_EXECUTE);
  s.write = a & (GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_WRITE_DATA | FILE_APPEND_DATA);
  s.del = a & (DELETE | GENERIC_ALL | MAXIMUM_ALLOWED);
  return s;
}

DWORD ShareLock::Acquire(const struct stat& st, ShareAccess access, DWORD shareMode, ShareLock* out) {
  // An open for neither reading, writing nor deleting (attributes only)
  // takes no part in sharing, on either side.
  if (!access.read && !access.write && !access.del) return ERROR_SUCCESS;
  DWORD error = ERROR_SUCCESS;
  UniqueFd fd = OpenLockFile(st, &error);
  if (!fd) return error;
  Gate gate(fd.get());
  if (!gate.held()) return ERROR_LOCK_VIOLATION;
  if (Conflicts(fd.get(), access, shareMode)) return ERROR_SHARING_VIOLATION;
  if (!Register(fd.get(), access, shareMode)) return ERROR_LOCK_VIOLATION;
  out->fd_ = std::move(fd);
  return ERROR_SUCCESS;
}

// The action runs with the gate held, so it must not call Acquire or WithDeleteAccess for the same
// file: that would wait on this gate forever.
DWORD WithDeleteAccess(const struct stat& st, const std::function<DWORD()>& action) {
  DWORD error = ERROR_SUCCESS;
  UniqueFd fd = OpenLockFile(st, &error);
  if (!fd) return error;
  Gate gate(fd.get());
  if (!gate.held()) return ERROR_LOCK_VIOLATION;
  if (HeldByOthers(fd.get(), DenyByte(kDelete))) return ERROR_SHARING_VIOLATION;
  return action();
}

bool DeleteDeniedNow(const struct stat& st) {
  DWORD error = ERROR_SUCCESS;
  UniqueFd fd = OpenLockFile(st, &error);
  return fd && HeldByOthers(fd.get(), DenyByte(kDelete));
}

}  // namespace winplat::detail
