#include "profile/ini_file.h"

#include "base/faults.h"
#include "base/host_errors.h"
#include "base/unique_fd.h"

#include <win/errors.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

// Temporary files carry this prefix so that one left by a writer that died
// can be recognised and removed by the next writer.
constexpr std::string_view kTempPrefix = ".winplat-ini-";

bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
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

// The file's bytes, or nullopt with errno set. `mode` receives its
// permission bits.
std::optional<std::string> ReadFileAt(int dirFd, const char* name, mode_t* mode) {
  UniqueFd fd(openat(dirFd, name, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  if (mode) *mode = st.st_mode & 07777;
  std::string bytes;
  if (!ReadAll(fd.get(), bytes)) return std::nullopt;
  return bytes;
}

// The folder's lock, held by one writer of any process at a time. It is
// taken on the folder itself so that no lock file is left beside the INI.
class FolderLock {
 public:
  explicit FolderLock(int dirFd) : dirFd_(dirFd) {
    int rc;
    do rc = flock(dirFd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
  }
  ~FolderLock() {
    if (locked_) flock(dirFd_, LOCK_UN);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int dirFd_;
  bool locked_;
};

// Under the lock every temporary file left in the folder is a dead writer's.
void RemoveStaleTempFiles(int dirFd) {
  int scanFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* dir = fdopendir(scanFd);
  if (!dir) {
    close(scanFd);
    return;
  }
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kTempPrefix)) stale.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : stale) unlinkat(dirFd, name.c_str(), 0);
}

std::string TempName() {
  static std::atomic<unsigned> counter{0};
  return std::string(kTempPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

// Writes `bytes` to a new temporary file in the folder and renames it over
// `name`. The rename is what makes the change visible, all at once.
DWORD ReplaceFileAt(int dirFd, const std::string& name, std::string_view bytes, std::optional<mode_t> mode) {
  std::string temp = TempName();
  UniqueFd fd(openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return Win32ErrorFromErrno(errno);
  // A rewritten file keeps the access its owner gave it.
  bool ok = (!mode || fchmod(fd.get(), *mode) == 0) && WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  DWORD error = ok ? 0 : Win32ErrorFromErrno(errno);
  // Tests stop a write here, with the new file written and not yet in place.
  if (!error && FailNow("IniReplaceFile")) error = GetLastError();
  if (!error && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) error = Win32ErrorFromErrno(errno);
  if (error) unlinkat(dirFd, temp.c_str(), 0);
  return error;
}

}  // namespace

IniLoadResult LoadIniFile(const fs::path& hostPath) {
  auto bytes = ReadFileAt(AT_FDCWD, hostPath.c_str(), nullptr);
  if (!bytes) return {std::nullopt, Win32ErrorFromErrno(errno)};
  return {IniDocument::Parse(*bytes), 0};
}

DWORD UpdateIniFile(const fs::path& hostPath, const std::function<bool(IniDocument&)>& edit) {
  fs::path folder = hostPath.parent_path();
  std::string name = hostPath.filename().string();
  UniqueFd dirFd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  FolderLock lock(dirFd.get());
  if (!lock.locked()) return ERROR_LOCK_VIOLATION;
  RemoveStaleTempFiles(dirFd.get());

  mode_t mode = 0;
  std::optional<std::string> bytes = ReadFileAt(dirFd.get(), name.c_str(), &mode);
  if (!bytes && errno != ENOENT) return Win32ErrorFromErrno(errno);
  // A new file is written in the ANSI code page, as Windows writes one: only
  // a file that already starts with FF FE is kept in UTF-16LE.
  IniDocument document = bytes ? IniDocument::Parse(*bytes) : IniDocument(IniEncoding::kAnsi);
  if (!edit(document)) return 0;
  return ReplaceFileAt(dirFd.get(), name, document.Serialize(), bytes ? std::optional<mode_t>(mode) : std::nullopt);
}

}  // namespace winplat::detail
