// Whole files put in their place at once, and read back whole. Every writer that creates or
// replaces a file whole goes through here: the private profiles, and moves
// of a finished file onto its name. The folders involved may be writable by
// other users, who can plant any name in them, so nothing here follows a
// symbolic link, opens a name it did not just create itself, or reads
// another file's content into the new one.
#pragma once

#include "base/unique_fd.h"

#include <win/types.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

namespace winplat::detail {

enum class Placement {
  kCreateNew,  // only where nothing has the name, not even a dangling link
  kReplace,    // where nothing or a regular file has the name
};

// A new, empty file in a folder that no other open can share: created
// exclusively under `prefix` and an unpredictable tail.
struct TemporaryFile {
  UniqueFd fd;
  std::string name;
};
// 0, or a Win32 error when no such file could be made.
DWORD CreateTemporaryFileAt(int dirFd, std::string_view prefix, TemporaryFile* out);

// 0 when the file called `name` may be replaced: nothing has the name, or a
// regular file does. A symbolic link, a folder, a pipe or a device:
// ERROR_ACCESS_DENIED, since replacing it would remove what another user put
// there or write where it points.
DWORD CheckReplaceableAt(int dirFd, const char* name);

// Renames the file `from` onto `to` as `placement` allows: with kCreateNew
// ERROR_ALREADY_EXISTS when anything has the name `to`; with kReplace the
// error of CheckReplaceableAt.
DWORD PlaceFileAt(int fromDirFd, const char* from, int toDirFd, const char* to, Placement placement);

struct AtomicWrite {
  Placement placement = Placement::kReplace;
  std::optional<mode_t> mode;   // the new file's permissions; the default ones without
  std::string_view tempPrefix;  // how a writer that died can be told by its leftovers
  // A name for the test control's failure injection, checked once the new
  // file is written and before it is put in place; null for none.
  const char* faultPoint = nullptr;
  // False for a file that checks itself and costs nothing to lose, such as
  // a cache: it is not flushed to the disk before it is put in place, so a
  // crash may leave it damaged or empty, and its reader must tell.
  bool durable = true;
};

// The bytes of the file `name` in the folder, or nullopt with errno set.
// `status` receives what fstat said of the file read. Only a regular file
// is read, and it is opened without waiting: a pipe or a device planted at
// the name would block the reader or never end. With `followLink` false a
// symbolic link at the name is refused (ELOOP) rather than read through. A
// file longer than `maxBytes` is refused (EFBIG), read no further than that.
std::optional<std::string> ReadFileAt(int dirFd, const char* name, struct stat* status, bool followLink,
                                      size_t maxBytes = SIZE_MAX);

// Writes `bytes` to a temporary file in the folder, flushes it to the disk
// (unless `how` says it need not be durable) and puts it in the place of `name`: a reader of `name` sees the old file
// or the new one, never a part of either. 0 or a Win32 error; on an error
// nothing of the new file is left.
DWORD WriteFileAtomically(int dirFd, const std::string& name, std::string_view bytes, const AtomicWrite& how);

}  // namespace winplat::detail
