#include "profile/ini_file.h"

#include "base/host_errors.h"
#include "base/unique_fd.h"
#include "files/atomic_file.h"

#include <win/errors.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

// Temporary files carry this prefix so that one left by a writer that died
// can be recognised and removed by the next writer.
constexpr std::string_view kTempPrefix = ".winplat-ini-";
// How often a write tries again when the file it was about to create
// appeared meanwhile.
constexpr int kCreateAttempts = 8;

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

// What tells one version of a file from another without reading it. The
// change time is in it because no program can set it: a rewrite that keeps
// the size and puts the old modification time back still moves it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;  // nanoseconds
  int64_t changed = 0;

  static FileStamp Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  }
  static int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
  bool operator==(const FileStamp&) const = default;
};

// A file's time stamps come from a clock that runs a tick behind and, on
// some file systems, in whole seconds or two: a write in the same tick as
// the read before it can leave the stamp as it was. Only a file whose last
// change is older than the read by more than that is known from its stamp;
// one changed just before is read again and compared byte by byte.
constexpr int64_t kStampResolution = 2'000'000'000;

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return FileStamp::Nanoseconds(t);
}

// The files read last. A reader asks for hundreds of keys of one file in a
// row (a model's data files), and every query must see a change made since
// the one before, by this process or another. A file whose stamp is what it
// was when it was last read, long enough after its last change, is not read
// again; any other is, and only the parse is saved when it still holds
// exactly the bytes it was parsed from. Many files are asked for one key
// only (a version number at their top): a file is parsed only once a
// document is asked for, or a second question comes to the same bytes.
class ParsedDocuments {
 public:
  struct Version {
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const IniDocument> document;  // null until parsed
  };
  static ParsedDocuments& Get() {
    static ParsedDocuments documents;
    return documents;
  }
  std::optional<Version> Unchanged(const fs::path& hostPath, const FileStamp& stamp, bool wantDocument) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = Find(hostPath);
    if (it == entries_.end() || !it->settled || it->stamp != stamp) return std::nullopt;
    return Answer(Use(it), wantDocument);
  }
  Version Of(const fs::path& hostPath, std::string bytes, const FileStamp& stamp, int64_t readAt, bool wantDocument) {
    bool settled = std::max(stamp.modified, stamp.changed) < readAt - kStampResolution;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = Find(hostPath);
    if (it != entries_.end()) {
      if (*it->bytes == bytes) {
        Entry& entry = Use(it);
        entry.stamp = stamp;
        entry.settled = settled;
        return Answer(entry, wantDocument);
      }
      entries_.erase(it);
    }
    if (entries_.size() == kFiles) entries_.pop_back();
    entries_.insert(entries_.begin(),
                    Entry{hostPath, std::make_shared<const std::string>(std::move(bytes)), nullptr, stamp, settled, 1});
    return Answer(entries_.front(), wantDocument);
  }
  // A write of this process: the next read of the file reads it.
  void Forget(const fs::path& hostPath) {
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = Find(hostPath); it != entries_.end()) it->settled = false;
  }

 private:
  // More than the files one reader alternates between.
  static constexpr size_t kFiles = 8;
  struct Entry {
    fs::path path;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const IniDocument> document;
    FileStamp stamp;
    bool settled = false;  // the stamp alone tells whether the file changed
    int questions = 0;     // asked of these bytes
  };
  std::vector<Entry>::iterator Find(const fs::path& hostPath) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == hostPath; });
  }
  // The file used last goes first, so that the oldest is dropped.
  Entry& Use(std::vector<Entry>::iterator it) {
    std::rotate(entries_.begin(), it, it + 1);
    ++entries_.front().questions;
    return entries_.front();
  }
  static Version Answer(Entry& entry, bool wantDocument) {
    if (!entry.document && (wantDocument || entry.questions > 1))
      entry.document = std::make_shared<const IniDocument>(IniDocument::Parse(*entry.bytes));
    return {entry.bytes, entry.document};
  }
  std::mutex lock_;
  std::vector<Entry> entries_;
};

struct LoadedVersion {
  ParsedDocuments::Version version;
  DWORD error = 0;  // a Win32 error when there are no bytes
};

LoadedVersion LoadVersion(const fs::path& hostPath, bool wantDocument) {
  ParsedDocuments& documents = ParsedDocuments::Get();
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (auto known = documents.Unchanged(hostPath, FileStamp::Of(st), wantDocument)) return {std::move(*known), 0};
  }
  int64_t readAt = Now();
  auto bytes = ReadFileAt(AT_FDCWD, hostPath.c_str(), &st, true);
  if (!bytes) return {{}, Win32ErrorFromErrno(errno)};
  return {documents.Of(hostPath, std::move(*bytes), FileStamp::Of(st), readAt, wantDocument), 0};
}

}  // namespace

IniLoadResult LoadIniFile(const fs::path& hostPath) {
  LoadedVersion loaded = LoadVersion(hostPath, true);
  return {std::move(loaded.version.document), loaded.error};
}

IniValueResult ReadIniValue(const fs::path& hostPath, std::u16string_view section, std::u16string_view key) {
  LoadedVersion loaded = LoadVersion(hostPath, false);
  if (loaded.error) return {std::nullopt, loaded.error};
  const ParsedDocuments::Version& v = loaded.version;
  return {v.document ? v.document->Value(section, key) : IniDocument::ValueIn(*v.bytes, section, key), 0};
}

DWORD UpdateIniFile(const fs::path& hostPath, const std::function<bool(IniDocument&)>& edit) {
  fs::path folder = hostPath.parent_path();
  std::string name = hostPath.filename().string();
  UniqueFd dirFd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  FolderLock lock(dirFd.get());
  if (!lock.locked()) return ERROR_LOCK_VIOLATION;
  RemoveStaleTempFiles(dirFd.get());

  // A file that appears while this writer works (made whole by a writer
  // that takes no lock, with its own encoding) is read and edited in turn.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    struct stat st {};
    std::optional<std::string> bytes = ReadFileAt(dirFd.get(), name.c_str(), &st, false);
    // A link at the name is neither read through nor replaced: its target
    // is another file, whose text must not land in this one.
    if (!bytes && errno == ELOOP) return ERROR_ACCESS_DENIED;
    if (!bytes && errno != ENOENT) return Win32ErrorFromErrno(errno);
    // A new file is written in the ANSI code page, as Windows writes one:
    // only a file that already starts with FF FE is kept in UTF-16LE.
    IniDocument document = bytes ? IniDocument::Parse(*bytes) : IniDocument(IniEncoding::kAnsi);
    if (!edit(document)) return 0;
    AtomicWrite how;
    how.placement = bytes ? Placement::kReplace : Placement::kCreateNew;
    // A rewritten file keeps the access its owner gave it.
    if (bytes) how.mode = st.st_mode & 07777;
    how.tempPrefix = kTempPrefix;
    // Tests stop a write here, with the new file written and not yet in place.
    how.faultPoint = "IniReplaceFile";
    DWORD error = WriteFileAtomically(dirFd.get(), name, document.Serialize(), how);
    ParsedDocuments::Get().Forget(hostPath);
    if (error != ERROR_ALREADY_EXISTS || bytes) return error;
  }
  return ERROR_ALREADY_EXISTS;
}

}  // namespace winplat::detail
