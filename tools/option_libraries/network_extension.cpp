// A stand-in for the maker's network-extension library, which the device
// page asks for the printer's options. Its own data file is the data file it
// names: a printer whose section says Answers=1 has a port it serves and
// options it can read; reading answers the section's ReadAnswer (1 unless
// given), so a library that answers out of range can be played. Built
// without IsValidPort when STANDIN_WITHOUT_PORT_CHECK is defined.
#include "standin_data.h"

#include <option_extensions.h>

#include <win/module.h>

#include <cstring>

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) standin::Remember(module);
  return TRUE;
}

#ifndef STANDIN_WITHOUT_PORT_CHECK
WINPLAT_EXPORT BOOL WINAPI IsValidPort(LPCSTR printerName) { return standin::ReadInt(printerName, u"Answers", 0) == 1; }
#endif

WINPLAT_EXPORT DWORD WINAPI GetNetextCapability(LPCSTR printerName) {
  return standin::ReadInt(printerName, u"Answers", 0) == 1 ? 1 : 0;
}

WINPLAT_EXPORT int WINAPI ReadPrinterOption32(LPCSTR printerName, HWND, DWORD, DWORD) {
  if (standin::ReadInt(printerName, u"Answers", 0) != 1) return 0;
  return standin::ReadInt(printerName, u"ReadAnswer", 1);
}

WINPLAT_EXPORT BOOL WINAPI GetDataFileName(LPCSTR, LPSTR buffer, DWORD length) {
  std::string path = standin::DataFileName();
  if (!buffer || path.empty() || path.size() >= length) return FALSE;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return TRUE;
}
