// Share modes between every open of a file, in this process and in others.
// Each open registers its access and the sharing it allows as byte-range
// locks (open-file-description locks) on a lock file of its own for the
// file's inode, kept under the machine root; an open checks the others'
// locks and places its own while it holds the file's gate, so the check and
// the registration are one step for every process.
#pragma once

#include "base/unique_fd.h"

#include <win/types.h>

#include <sys/stat.h>

#include <functional>

namespace winplat::detail {

// The rights of an open that share modes govern.
struct ShareAccess {
  bool read = false;
  bool write = false;
  bool del = false;
};
ShareAccess ShareAccessOf(DWORD desiredAccess);

// Held by an open handle for its lifetime; closing it ends the open's share
// state.
class ShareLock {
 public:
  // Registers an open of the file `st` describes; ERROR_SHARING_VIOLATION
  // when it conflicts with an open that exists.
  static DWORD Acquire(const struct stat& st, ShareAccess access, DWORD shareMode, ShareLock* out);

 private:
  UniqueFd fd_;
};

// Runs `action` (which returns a Win32 error) when no open of the file
// denies deletion, as one step against every other open; else returns
// ERROR_SHARING_VIOLATION without running it.
DWORD WithDeleteAccess(const struct stat& st, const std::function<DWORD()>& action);

// True when some open of the file does not share deletion (a snapshot).
bool DeleteDeniedNow(const struct stat& st);

}  // namespace winplat::detail
