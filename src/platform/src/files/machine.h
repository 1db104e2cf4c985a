// The machine: its root folder, its persistent database and its settings,
// and the mapping of Windows paths into the root. Every area that touches
// files or persistent state goes through here.
#pragma once

#include <win/types.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace winplat::detail {

std::filesystem::path MachineRoot();
// <root>/drive_c: what C:\ is.
std::filesystem::path DriveRoot();

// Resolves a Windows path to a host path. Absolute paths are on drive C
// ("C:\x", "\x", "\\?\C:\x"); relative ones are taken from C:\. Both
// separators are accepted; "." and ".." are resolved (".." stops at the
// drive's root). Each existing component is matched without regard to case;
// components that do not exist yet keep their spelling. Fails with a Win32
// error code: ERROR_PATH_NOT_FOUND for another drive or a UNC path,
// ERROR_INVALID_NAME for characters Windows does not allow in a name,
// ERROR_FILENAME_EXCED_RANGE beyond MAX_PATH characters.
struct HostPathResult {
  std::filesystem::path path;
  DWORD error = 0;
  explicit operator bool() const { return error == 0; }
};
HostPathResult ResolveWindowsPath(std::u16string_view windowsPath);

// The Windows form ("C:\...") of a host path inside the drive; empty when it
// lies outside.
std::u16string WindowsPathOf(const std::filesystem::path& hostPath);

// The current user's settings, from test overrides, then the machine's
// database, then the defaults (user "User", locale and UI language 0x0409).
LCID UserLocale();
LANGID UserUILanguage();
std::u16string UserName();

// The machine's database, one per machine root, shared between processes.
// Run `body` in one IMMEDIATE transaction (other writers wait for it); it
// returns false to roll back. Returns false when the body did or the
// database failed; `schema` is created first if missing.
bool WithMachineDb(const char* schema, const std::function<bool(sqlite3*)>& body);

// A prepared statement of `sql` on the connection a body was given, kept
// for the next use once given back (reset, its values cleared); null when
// the text does not prepare. Only within a body of WithMachineDb.
sqlite3_stmt* TakeStatement(sqlite3* handle, const char* sql);
void GiveBackStatement(sqlite3* handle, const char* sql, sqlite3_stmt* statement);

}  // namespace winplat::detail
