#include "localized_resources.h"

#include "driver_data.h"
#include "module_paths.h"
#include "ui_context.h"
#include "ui_language.h"

#include <win/files.h>
#include <win/module.h>
#include <win/registry.h>
#include <win/resource.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <string>

namespace {

constexpr size_t kLibraryNameLength = 512;
constexpr size_t kNetworkExtensionNameLength = 40;
constexpr WCHAR kNetworkExtensionDefault[] = u"QDFERNAX.DLL";

// The folder part of a path, with its last backslash.
std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A pattern may name files only in the library's own folder: a plain file
// name (taken as in that folder), or that folder and a plain file name.
bool PatternStaysInFolder(const std::u16string& pattern, const std::u16string& libraryFolder,
                          std::u16string* resolved) {
  std::u16string folder = FolderOf(pattern);
  std::u16string name = pattern.substr(folder.size());
  if (!IsPlainFileName(name.c_str())) return false;
  if (folder.empty()) {
    *resolved = libraryFolder + name;
    return true;
  }
  if (_wcsicmp(folder.c_str(), libraryFolder.c_str()) != 0) return false;
  *resolved = pattern;
  return true;
}

// The language key's pattern for the library, or the library's own path.
std::u16string LibraryPattern(LPCWSTR libraryPath) {
  std::u16string path = libraryPath;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return path;
  WCHAR data[kLibraryNameLength + 1] = {};
  DWORD type = 0;
  DWORD size = kLibraryNameLength * sizeof(WCHAR);
  LSTATUS status = RegQueryValueExW(key, libraryPath, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size < 2 || (type != REG_SZ && type != REG_EXPAND_SZ)) return path;
  data[size / sizeof(WCHAR)] = 0;
  std::u16string resolved;
  if (!data[0] || !PatternStaysInFolder(data, FolderOf(path), &resolved)) return path;
  return resolved;
}

// The pattern with its first %s replaced, as text, by `text`.
std::u16string FillPattern(const std::u16string& pattern, const std::u16string& text) {
  size_t at = pattern.find(u"%s");
  if (at == std::u16string::npos) return pattern;
  return pattern.substr(0, at) + text + pattern.substr(at + 2);
}

HMODULE LoadResourceLibrary(const std::u16string& name) {
  if (name.size() >= kLibraryNameLength) return nullptr;
  return LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

HMODULE LoadResourceDllByKey(DWORD keyId, LPCWSTR model, LPCWSTR fallback) {
  WCHAR name[kPathLength];
  WCHAR path[kPathLength];
  if (!GetDriverDataFileName(keyId, model, fallback, name, kPathLength) || !GetModuleFilePath(name, path, sizeof(path)))
    return nullptr;
  return LoadLocalizedResourceDll(path);
}

HMODULE LoadFromSystemFolder(LPCWSTR name) {
  WCHAR path[kPathLength];
  UINT n = GetSystemDirectoryW(path, kPathLength);
  if (n == 0 || n >= kPathLength || FAILED(StringCchCatW(path, kPathLength, u"\\")) ||
      FAILED(StringCchCatW(path, kPathLength, name)))
    return nullptr;
  return LoadLibraryW(path);
}

// The strings of a string block: each is a length word and that many
// characters. Returns the string's characters and length, or false when
// the block ends before it.
bool FindInStringBlock(const WCHAR* block, size_t words, UINT index, const WCHAR** text, size_t* length) {
  size_t at = 0;
  for (UINT i = 0;; ++i) {
    if (at >= words) return false;
    size_t n = block[at];
    if (n > words - at - 1) return false;
    if (i == index) {
      *text = block + at + 1;
      *length = n;
      return true;
    }
    at += 1 + n;
  }
}

}  // namespace

HMODULE LoadLocalizedResourceDll(LPCWSTR libraryPath) {
  if (!libraryPath || !libraryPath[0]) return nullptr;
  std::u16string pattern = LibraryPattern(libraryPath);
  UILanguageList languages;
  GetUILanguageList(languages);
  for (size_t i = 0; languages[i] != kUILanguageListEnd; ++i) {
    WCHAR abbreviation[8];
    if (!GetLanguageAbbreviation(languages[i], abbreviation, 8)) continue;
    std::u16string name = FillPattern(pattern, abbreviation);
    if (HMODULE module = LoadResourceLibrary(name)) return module;
    std::u16string neutral = FillPattern(pattern, u"LOC");
    if (neutral != name) {
      if (HMODULE module = LoadResourceLibrary(neutral)) return module;
    }
  }
  return nullptr;
}

HMODULE LoadStringResourceDll(LPCWSTR model) { return LoadResourceDllByKey(kStringResDLL, model, u"BRNTSLOC.DLL"); }

HMODULE LoadDialogResourceDll(LPCWSTR model) { return LoadResourceDllByKey(kDialogResDLL, model, u"BRNTRLOC.DLL"); }

HMODULE LoadNetworkExtensionDll(LPCWSTR model) {
  WCHAR name[kPathLength];
  GetDriverDataFileName(kNetworkExtensionFile, model, kNetworkExtensionDefault, name, kPathLength);
  if (wcslen(name) >= kNetworkExtensionNameLength) StringCchCopyW(name, kPathLength, kNetworkExtensionDefault);
  if (HMODULE module = LoadFromSystemFolder(name)) return module;
  return _wcsicmp(name, kNetworkExtensionDefault) ? LoadFromSystemFolder(kNetworkExtensionDefault) : nullptr;
}

int LoadLocalizedString(HMODULE module, UINT id, LPWSTR buffer, int length) {
  if (!buffer || length <= 0 || id > 0xFFFF) return 0;
  LPCWSTR blockName = MAKEINTRESOURCEW(id / 16 + 1);
  HRSRC found = FindBestLanguageResource(module, blockName, RT_STRING);
  if (!found) return LoadStringW(module, id, buffer, length);
  HGLOBAL loaded = LoadResource(module, found);
  auto* block = static_cast<const WCHAR*>(LockResource(loaded));
  size_t words = SizeofResource(module, found) / sizeof(WCHAR);
  const WCHAR* text = nullptr;
  size_t n = 0;
  if (!block || !FindInStringBlock(block, words, id % 16, &text, &n) || n == 0) return 0;
  if (n > static_cast<size_t>(length - 1)) n = static_cast<size_t>(length - 1);
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return static_cast<int>(n);
}

HGLOBAL FindLocalizedResource(HMODULE module, LPCWSTR name, LPCWSTR type, LPVOID* data) {
  if (data) *data = nullptr;
  HRSRC found = FindBestLanguageResource(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  LPVOID locked = loaded ? LockResource(loaded) : nullptr;
  if (!locked) return nullptr;
  if (data) *data = locked;
  return loaded;
}

BOOL GetHelpFilePath(LPCWSTR model, LPWSTR output, DWORD length) {
  WCHAR name[kPathLength];
  if (!output || length == 0) return FALSE;
  output[0] = 0;
  return GetDriverDataFileName(kHelpFile, model, nullptr, name, kPathLength) &&
         GetModuleFilePath(name, output, length * sizeof(WCHAR));
}

INT_PTR LocalizedDialogBoxParam(HINSTANCE pluginModule, HMODULE resourceLibrary, UINT templateId, HWND owner,
                                DLGPROC dialogProc, LPARAM parameter) {
  if (!resourceLibrary || templateId == 0 || templateId > 0xFFFF) return 0;
  LPVOID data = nullptr;
  HGLOBAL loaded = FindLocalizedResource(resourceLibrary, MAKEINTRESOURCEW(templateId), RT_DIALOG, &data);
  if (!loaded) return 0;
  INT_PTR result =
      DialogBoxIndirectParamW(pluginModule, static_cast<LPCDLGTEMPLATEW>(data), owner, dialogProc, parameter);
  FreeResource(loaded);
  return result;
}

void InitHelpFilePath(UiContext* context) {
  if (!context) return;
  constexpr DWORD length = sizeof context->helpFile / sizeof context->helpFile[0];
  if (!GetHelpFilePath(context->driverName, context->helpFile, length)) context->helpFile[0] = 0;
}
