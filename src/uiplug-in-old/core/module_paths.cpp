#include "module_paths.h"

#include "file_write.h"

#include <win/com.h>
#include <win/errors.h>
#include <win/files.h>
#include <win/module.h>
#include <win/shell.h>
#include <win/strings.h>
#include <win/strsafe.h>

namespace {

constexpr BYTE kUtf16LittleEndianMark[] = {0xFF, 0xFE};

HINSTANCE g_pluginModule = nullptr;
WCHAR g_sharedIniPath[kPathLength] = {};

// The start of the last component of a path (after its last backslash).
LPCWSTR FileNamePart(LPCWSTR path) {
  LPCWSTR slash = wcsrchr(path, u'\\');
  return slash ? slash + 1 : path;
}

}  // namespace

void SetPluginModule(HINSTANCE module) { g_pluginModule = module; }
HINSTANCE GetPluginModule() { return g_pluginModule; }

BOOL GetPluginFileName(LPWSTR output, DWORD length) {
  if (!output || length == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD n = GetModuleFileNameW(g_pluginModule, output, length);
  if (n == 0 || n >= length) {
    output[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL GetModuleDirectory(LPWSTR output, DWORD length) {
  if (!output || length == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  output[0] = 0;
  WCHAR module[kDriverDataPathLength];
  if (!GetPluginFileName(module, kDriverDataPathLength)) return FALSE;
  LPCWSTR name = FileNamePart(module);
  if (name == module) return FALSE;
  if (FAILED(StringCchCopyNW(output, length, module, static_cast<size_t>(name - module)))) {
    output[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL GetModuleFilePath(LPCWSTR fileName, LPWSTR output, DWORD sizeBytes) {
  DWORD length = sizeBytes / sizeof(WCHAR);
  if (!fileName || !GetModuleDirectory(output, length)) return FALSE;
  if (FAILED(StringCchCatW(output, length, fileName))) {
    output[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL GetDriverDataFolder(LPWSTR output, DWORD length) {
  if (!output || length == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PWSTR common = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DONT_VERIFY, nullptr, &common);
  if (FAILED(hr)) {
    // The folder every Windows installation has, should the shell not answer.
    hr = StringCchCopyW(output, length, u"C:\\ProgramData");
  } else {
    hr = StringCchCopyW(output, length, common);
  }
  CoTaskMemFree(common);
  if (SUCCEEDED(hr)) hr = StringCchCatW(output, length, u"\\VelNora\\Drv\\BRNT");
  if (FAILED(hr)) {
    output[0] = 0;
    return FALSE;
  }
  return TRUE;
}

void InitIniFilePath() {
  g_sharedIniPath[0] = 0;
  WCHAR module[kPathLength];
  WCHAR path[kPathLength];
  if (!GetPluginFileName(module, kPathLength) || !GetDriverDataFolder(path, kPathLength)) return;
  WCHAR stem[5] = {};
  lstrcpynW(stem, FileNamePart(module), 5);
  if (SUCCEEDED(StringCchCatW(path, kPathLength, u"\\")) && SUCCEEDED(StringCchCatW(path, kPathLength, stem)) &&
      SUCCEEDED(StringCchCatW(path, kPathLength, u".ini"))) {
    StringCchCopyW(g_sharedIniPath, kPathLength, path);
  }
}

LPCWSTR SharedIniPath() { return g_sharedIniPath; }

BOOL EnsureSharedIniFile() {
  LPCWSTR path = SharedIniPath();
  if (!path[0]) return FALSE;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    // The file appears whole, mark and all, or not at all: a profile write
    // of another process that found it empty would take it for ANSI and
    // make it so for good. A file that another process made meanwhile
    // stays as it is.
    if (!WriteFileAtomically(path, kUtf16LittleEndianMark, sizeof kUtf16LittleEndianMark, FALSE) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return FALSE;
    }
    attributes = GetFileAttributesW(path);
  }
  // A link or a folder that someone put in the file's place is left alone:
  // writing there, or opening it to everyone, would reach what it points at.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

LPCWSTR SharedIniPathForWrite() { return EnsureSharedIniFile() ? SharedIniPath() : nullptr; }

BOOL IsPlainFileName(LPCWSTR name) {
  if (!name || !name[0]) return FALSE;
  // Windows drops trailing dots and blanks, so "..." and ". ." name the
  // folder itself or its parent.
  bool onlyDots = true;
  for (LPCWSTR p = name; *p; ++p) {
    if (*p != u'.' && *p != u' ') onlyDots = false;
    if (*p == u'\\' || *p == u'/' || *p == u':' || *p < 0x20) return FALSE;
  }
  return !onlyDots;
}
