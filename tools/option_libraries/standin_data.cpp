#include "standin_data.h"

#include <win/codepage.h>
#include <win/module.h>
#include <win/profile.h>

namespace standin {
namespace {

HINSTANCE g_module = nullptr;

std::u16string OwnPath() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  return n && n < MAX_PATH ? std::u16string(path, n) : std::u16string();
}

std::u16string DataFile() {
  std::u16string path = OwnPath();
  size_t slash = path.rfind(u'\\');
  size_t dot = path.rfind(u'.');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
  return path.empty() ? path : path + u".INI";
}

std::u16string Wide(LPCSTR text) {
  WCHAR out[MAX_PATH] = {};
  if (!text || MultiByteToWideChar(CP_ACP, 0, text, -1, out, MAX_PATH) <= 0) return {};
  return out;
}

}  // namespace

void Remember(HINSTANCE module) { g_module = module; }

int ReadInt(LPCSTR printerName, LPCWSTR key, int fallback) {
  std::u16string section = Wide(printerName);
  if (section.empty()) return fallback;
  return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key, fallback, DataFile().c_str()));
}

std::string ReadText(LPCSTR printerName, LPCWSTR key, LPCWSTR fallback) {
  WCHAR value[1024] = {};
  std::u16string section = Wide(printerName);
  if ((section.empty() || GetPrivateProfileStringW(section.c_str(), key, u"", value, 1024, DataFile().c_str()) == 0) &&
      fallback)
    GetPrivateProfileStringW(fallback, key, u"", value, 1024, DataFile().c_str());
  char narrow[2048] = {};
  WideCharToMultiByte(CP_ACP, 0, value, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

bool Has(LPCSTR printerName, LPCWSTR key) {
  WCHAR value[64] = {};
  std::u16string section = Wide(printerName);
  return !section.empty() && GetPrivateProfileStringW(section.c_str(), key, u"", value, 64, DataFile().c_str()) > 0;
}

void CopyKey(LPCSTR printerName, LPCWSTR key, LPCSTR dataFile) {
  WCHAR value[64] = {};
  std::u16string section = Wide(printerName);
  if (section.empty() || GetPrivateProfileStringW(section.c_str(), key, u"", value, 64, DataFile().c_str()) == 0)
    return;
  char narrowKey[64] = {};
  char narrowValue[64] = {};
  WideCharToMultiByte(CP_ACP, 0, key, -1, narrowKey, 64, nullptr, nullptr);
  WideCharToMultiByte(CP_ACP, 0, value, -1, narrowValue, 64, nullptr, nullptr);
  WritePrivateProfileStringA(printerName, narrowKey, narrowValue, dataFile);
}

std::string DataFileName() {
  char narrow[MAX_PATH] = {};
  std::u16string path = DataFile();
  if (path.empty() || WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr) <= 0)
    return {};
  return narrow;
}

std::u16string Stem() {
  std::u16string path = OwnPath();
  size_t slash = path.rfind(u'\\');
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  size_t dot = path.rfind(u'.');
  if (dot != std::u16string::npos) path.resize(dot);
  return path;
}

}  // namespace standin
