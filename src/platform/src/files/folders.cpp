// The machine's standard folders and the user's folders beneath C:\Users.
#include "base/faults.h"
#include "base/host_errors.h"
#include "files/files_internal.h"
#include "files/machine.h"

#include <win/com.h>
#include <win/errors.h>
#include <win/files.h>
#include <win/shell.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;
using namespace winplat::detail;

namespace {

// The user name as a folder name: characters Windows does not allow in a
// user name (and so in its profile folder) become '_', so that a name can
// never reach another folder.
std::u16string ProfileFolderName(std::u16string name) {
  // Replaces separators first and trims the end afterwards: "a\b." becomes "a_b", while ".." is
  // trimmed to nothing and falls back to "User".
  for (char16_t& c : name) {
    if (c < 0x20 || std::u16string_view(u"\\/[]:;|=,+*?<>\"").find(c) != std::u16string_view::npos) c = u'_';
  }
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name.empty() ? u"User" : name;
}

// Only INVALID_HANDLE_VALUE selects the Default profile; any other token, null included, gives the
// folder of UserName().
std::u16string ProfilePath(HANDLE token) {
  std::u16string user = token == INVALID_HANDLE_VALUE ? u"Default" : UserName();
  return u"C:\\Users\\" + ProfileFolderName(user);
}

// Creates the folder and every missing folder above it.
DWORD CreateFolderTree(const fs::path& host) {
  struct stat st;
  // The two codes keep a folder that is already there apart from a file in its place; EnsureFolder
  // accepts only the first.
  if (::stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  fs::path drive = DriveRoot();
  fs::path current = drive;
  // Builds the path one part at a time from the drive root, so the host path must lie beneath it.
  // For Users/Ann it makes Users, then Users/Ann.
  for (const auto& part : host.lexically_relative(drive)) {
    current /= part;
    if (::mkdir(current.c_str(), 0777) == 0) continue;
    // EEXIST is normal for the upper folders and also covers another process creating one
    // meanwhile. The stat that follows rejects a file standing where a folder is needed.
    if (errno != EEXIST) return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
    if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// For callers that only need the folder to be there: an existing one counts as success, every
// other error passes through.
DWORD EnsureFolder(std::u16string_view windowsPath) {
  auto host = ResolveWindowsPath(windowsPath);
  if (!host) return host.error;
  DWORD error = CreateFolderTree(host.path);
  return error == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : error;
}

// Copies `text` with its NUL when it fits; returns the length copied, or
// the size needed including the NUL.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  // The size counts the NUL. "C:\Windows" has 10 characters, so a size of 10 copies nothing and
  // returns 11, while 11 copies it and returns 10.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

// Creates the folder before looking at the buffer, so even a call that only asks for the size
// leaves it in place. Zero means failure, with the last error set.
DWORD ReportFolder(const char* function, const std::u16string& path, LPWSTR buffer, DWORD size) {
  if (FailNow(function)) return 0;
  if (DWORD error = EnsureFolder(path)) {
    SetLastError(error);
    return 0;
  }
  return CopyOut(path, buffer, size);
}

const std::u16string kWindows = u"C:\\Windows";
const std::u16string kSystem = u"C:\\Windows\\System32";
const std::u16string kProgramData = u"C:\\ProgramData";

// The token matters only for the two AppData folders. An unlisted id returns false and leaves the
// path unset.
bool KnownFolderPath(REFKNOWNFOLDERID id, HANDLE token, std::u16string* path) {
  if (id == FOLDERID_ProgramData) {
    *path = kProgramData;
  } else if (id == FOLDERID_RoamingAppData) {
    *path = ProfilePath(token) + u"\\AppData\\Roaming";
  } else if (id == FOLDERID_LocalAppData) {
    *path = ProfilePath(token) + u"\\AppData\\Local";
  } else if (id == FOLDERID_Windows) {
    *path = kWindows;
  } else if (id == FOLDERID_System) {
    *path = kSystem;
  } else {
    return false;
  }
  return true;
}

// Looks only for a leading slash or a colon in second place. An empty path counts as relative, so
// SHCreateDirectoryExW refuses it with ERROR_BAD_PATHNAME.
bool IsRelativePath(std::u16string_view p) {
  bool rooted = !p.empty() && (p[0] == u'\\' || p[0] == u'/');
  bool drive = p.size() >= 2 && p[1] == u':';
  return !rooted && !drive;
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return ReportFolder("GetWindowsDirectoryW", kWindows, lpBuffer, uSize);
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return ReportFolder("GetSystemDirectoryW", kSystem, lpBuffer, uSize);
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  if (FailNow("GetTempPathW")) return 0;
  std::u16string temp = ProfilePath(nullptr) + u"\\AppData\\Local\\Temp";
  if (DWORD error = EnsureFolder(temp)) {
    SetLastError(error);
    return 0;
  }
  // The trailing backslash is added only to the reported path and counts towards the size the
  // caller needs.
  return CopyOut(temp + u'\\', lpBuffer, nBufferLength);
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath) {
  if (!ppszPath) return E_INVALIDARG;
  *ppszPath = nullptr;
  if (auto fault = TakeFault("SHGetKnownFolderPath")) return fault->hr;
  std::u16string path;
  if (!KnownFolderPath(rfid, hToken, &path)) return E_INVALIDARG;
  // With KF_FLAG_DONT_VERIFY the path is returned without creating or checking the folder.
  if (!(dwFlags & KF_FLAG_DONT_VERIFY)) {
    if (DWORD error = EnsureFolder(path)) return HRESULT_FROM_WIN32(error);
  }
  // The caller owns this copy and releases it with CoTaskMemFree.
  auto* out = static_cast<PWSTR>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *ppszPath = out;
  return S_OK;
}

int SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
  DWORD error = ERROR_SUCCESS;
  if (FailNow("SHCreateDirectoryExW")) {
    // Takes over the code FailNow left as the last error, so that the return value carries it too.
    error = GetLastError();
  } else if (!pszPath || IsRelativePath(pszPath)) {
    error = ERROR_BAD_PATHNAME;
  } else if (auto host = ResolveWindowsPath(pszPath); !host) {
    error = host.error;
  } else {
    error = CreateFolderTree(host.path);
  }
  // The result is both returned and set as the last error, success included. Unlike EnsureFolder,
  // this call lets ERROR_ALREADY_EXISTS through to the caller.
  SetLastError(error);
  return static_cast<int>(error);
}
