// The one place where host errno values become Win32 error codes.
#pragma once

#include <win/types.h>

#include <filesystem>

namespace winplat::detail {

DWORD Win32ErrorFromErrno(int err);

// For a call on `path`: a missing file is ERROR_FILE_NOT_FOUND when its
// folder exists and ERROR_PATH_NOT_FOUND when the folder does not, as on
// Windows.
DWORD PathErrorFromErrno(int err, const std::filesystem::path& path);

// Sets the last error from errno (or from `err`) and returns FALSE.
BOOL FailWithErrno(int err);
BOOL FailWithPathErrno(int err, const std::filesystem::path& path);

}  // namespace winplat::detail
