// A stand-in for the maker's watermark-information tool, which the job
// options page runs through the capability file's JobInfoWMK key. It shows
// the printer's name in a message box and counts its calls in the
// printer's section of its own data file (Calls=n), so that a test can see
// that the page called it and with which printer. A printer whose section
// says Refuses=1 gets 0 and no box.
#include "standin_data.h"

#include <win/module.h>
#include <win/profile.h>
#include <win/strings.h>
#include <win/user.h>

#include <string>

namespace {

std::u16string DataFile() {
  std::string narrow = standin::DataFileName();
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) standin::Remember(module);
  return TRUE;
}

WINPLAT_EXPORT INT WINAPI JobInfoWMK_SettingW(HWND owner, LPCWSTR printerName) {
  if (!printerName || !*printerName) return 0;
  const std::u16string file = DataFile();
  if (file.empty()) return 0;
  if (GetPrivateProfileIntW(printerName, u"Refuses", 0, file.c_str()) == 1) return 0;
  const std::string calls = std::to_string(GetPrivateProfileIntW(printerName, u"Calls", 0, file.c_str()) + 1);
  WritePrivateProfileStringW(printerName, u"Calls", std::u16string(calls.begin(), calls.end()).c_str(), file.c_str());
  std::u16string text = u"Watermark information for ";
  text += printerName;
  MessageBoxW(owner, text.c_str(), u"Watermark information", MB_OK | MB_ICONINFORMATION);
  return 1;
}
