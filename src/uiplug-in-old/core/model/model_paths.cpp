// Where the model data files are: keys of the driver data file joined to the
// plug-in's folder.
#include "model_paths.h"

#include "model_cache.h"
#include "module_paths.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

namespace {

// The driver data file: the plug-in's folder, the first four characters of
// its file name and .DAT.
BOOL DriverDataFile(LPWSTR path, DWORD length) {
  WCHAR module[kModelPathLength];
  if (!GetPluginFileName(module, kModelPathLength)) return FALSE;
  LPCWSTR slash = wcsrchr(module, u'\\');
  if (!slash) return FALSE;
  size_t folder = static_cast<size_t>(slash - module) + 1;
  size_t stem = wcsnlen(slash + 1, 4);
  if (FAILED(StringCchCopyNW(path, length, module, folder + stem))) return FALSE;
  return SUCCEEDED(StringCchCatW(path, length, u".DAT"));
}

}  // namespace

DWORD GetDriverDataFilePath(LPCWSTR section, LPCWSTR key, LPWSTR output, DWORD capacity, BOOL withFolder) {
  if (!output || capacity == 0) return 0;
  output[0] = 0;
  WCHAR dataFile[kModelPathLength];
  if (!section || !key || !DriverDataFile(dataFile, kModelPathLength)) return 0;
  WCHAR value[kModelPathLength];
  DWORD n = GetPrivateProfileStringW(section, key, u"", value, kModelPathLength, dataFile);
  // The value is joined to our own folder, so it may only name a file there.
  if (n == 0 || !IsPlainFileName(value)) return 0;
  HRESULT hr = S_OK;
  if (withFolder) {
    if (!GetModuleDirectory(output, capacity)) return 0;
    hr = StringCchCatW(output, capacity, value);
  } else {
    hr = StringCchCopyW(output, capacity, value);
  }
  if (FAILED(hr)) {
    output[0] = 0;
    return 0;
  }
  return n;
}

void GetInitDataFile3Path(LPWSTR output) {
  GetDriverDataFilePath(u"Common", u"InitDataFile3", output, kModelPathLength, TRUE);
}
