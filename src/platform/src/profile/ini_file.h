// INI documents on disk. A reader never sees half a file and writers never
// lose each other's edits: every change is a read-modify-write under a lock
// that all processes take, and the new file is put in the old one's place
// whole (files/atomic_file.h). A symbolic link at a file's name is read
// through by readers, as Windows would, but never written through or
// replaced by writers.
#pragma once

#include "profile/ini_document.h"

#include <win/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace winplat::detail {

struct IniLoadResult {
  // Shared with other readers of the same bytes: never edited.
  std::shared_ptr<const IniDocument> document;
  DWORD error = 0;  // a Win32 error when there is no document
};
IniLoadResult LoadIniFile(const std::filesystem::path& hostPath);

struct IniValueResult {
  std::optional<std::u16string> value;  // nullopt: no such section or key
  DWORD error = 0;                      // a Win32 error when the file cannot be read
};
// One value as LoadIniFile's document would give it.
IniValueResult ReadIniValue(const std::filesystem::path& hostPath, std::u16string_view section,
                            std::u16string_view key);

// Runs `edit` on the file's current document (an empty one in the ANSI code
// page when the file does not exist) and, when it reports a change, puts the
// new document in the file's place. Returns 0 or a Win32 error; on an error
// the file is as it was. A link, a folder, a pipe or a device at the name:
// ERROR_ACCESS_DENIED. `edit` may run more than once, on the document of a
// file that another process created meanwhile.
DWORD UpdateIniFile(const std::filesystem::path& hostPath, const std::function<bool(IniDocument&)>& edit);

}  // namespace winplat::detail
