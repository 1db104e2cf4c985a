// What the file calls share: the object behind a file handle, opening one
// without a handle, and resolving a path argument.
#pragma once

#include "base/unique_fd.h"
#include "files/file_share.h"
#include "files/machine.h"
#include "kernel/handles.h"

#include <win/types.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace winplat::detail {

class FileObject : public KernelObject {
 public:
  bool OnClose() override;

  UniqueFd fd;
  ShareLock share;
  std::filesystem::path hostPath;
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  std::mutex mutex;  // guards position
  int64_t position = 0;
};

// Resolves the path argument of a file call; a null or empty path names
// nothing (ERROR_PATH_NOT_FOUND) rather than the drive's root.
HostPathResult ResolveCallPath(LPCWSTR path);

struct OpenResult {
  std::shared_ptr<FileObject> file;
  DWORD error = 0;
  bool existed = false;  // the file was there before this open
};
OpenResult OpenFileObject(const std::filesystem::path& host, DWORD access, DWORD shareMode, DWORD disposition,
                          DWORD flagsAndAttributes);

// A file is read-only when nobody may write it: no write bit at all.
inline bool IsReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

}  // namespace winplat::detail
