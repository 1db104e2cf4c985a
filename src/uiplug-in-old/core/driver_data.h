// The driver's data files: the driver data file beside the plug-in, and the
// capability and version files among the driver's dependent files. Every
// reader answers its default when a file, section or key is missing.
#pragma once

#include <win/types.h>

// Keys of the driver data file, by the number callers pass.
enum DriverDataKey : DWORD {
  kVersionINFFile = 1,
  kCommonVerInfDLL = 2,
  kStringResDLL = 11,
  kDialogResDLL = 12,
  kNetworkExtensionFile = 21,
  kJobAccountingFile = 22,
  kVQTLoadFile = 23,
  kVQTExeFile = 24,
  kVQTService = 25,
  kVQTDisplay = 26,
  kRegKey_VQT = 27,
  kDitherTableDLL = 28,
  kColorModuleCommonFile = 31,
  kColorModuleUserModeFile = 32,
  kColorModuleKernelModeFile = 33,
  kVQTModuleFile = 34,
  kVQTDataTableFile = 35,
  kJBIG_W9x = 36,
  kJBIG_NT4 = 37,
  kJBIG_W2k = 38,
  kColorModuleCacheFile = 39,
  kPrintProcessor_V0 = 40,
  kPrintProcessor_V2 = 41,
  kPrintProcessor_V3 = 42,
  kLumakromUserModeFile = 47,
  kLumakromKernelModeFile = 48,
  kCCMFile = 49,
  kDataFolder = 50,
  kHelpFile = 51,
  kKVSPOOL_DLL = 52,
  kKVPRINT_INI = 53,
  kUserDefineInfo = 70,
  kUserDefPaperInfo = 71,
  kWatermarkInfo = 72,
  kWatermarkDir = 73,
  kMediatypeInfo = 74,
  kCustomPrinterInfo = 75,
  kUsermodeDriverName = 90,
  kOptionInf_Tray = 101,
  kOptionInf_Duplex = 110,
  kOptionInf_HD = 111,
  kOptionInf_Finisher = 112,
  kOptionInf_RAM = 120,
  kOptionInf_Flash = 121,
  kRegKey_Swatch = 130,
  kSwatchFile = 131,
};

// The key's name in the file, or null for a number that names no key.
LPCWSTR DriverDataKeyName(DWORD keyId);

// Reads a key of the driver data file. `pathBuffer` (kDriverDataPathLength
// characters) holds the plug-in's full file name on entry and the data
// file's path on return. The key is read from `section`, retried in
// `General` when empty there, or read from `General` alone for a null
// section. Returns the value's length; 0 when empty, for an unknown key or a
// zero-length output.
DWORD GetDriverDataFileString(DWORD keyId, LPCWSTR section, LPWSTR output, DWORD length, LPWSTR pathBuffer);
// The same for the plug-in itself (the path buffer is its own).
DWORD GetPluginDataString(DWORD keyId, LPCWSTR section, LPWSTR output, DWORD length);
// A driver data value that names a file the system will load or open: the
// value when it is a plain file name, else `fallback` (which may be null,
// giving FALSE).
BOOL GetDriverDataFileName(DWORD keyId, LPCWSTR model, LPCWSTR fallback, LPWSTR output, DWORD length);

// TRUE when the file opens for reading, unshared, as an existing file.
BOOL FileExists(LPCWSTR path);

// The printer's driver information at `level` in one global-memory block
// that the caller frees with GlobalFree; null on failure.
LPBYTE AllocPrinterDriverInfo(HANDLE printer, DWORD level);

// The capability (.CAP) and version (.VER) files among the driver's
// dependent files. FALSE when there is none or its path does not fit.
BOOL GetCapabilityFileName(HANDLE printer, LPWSTR output /* kPathLength */);
BOOL GetVersionFileName(HANDLE printer, LPWSTR output, DWORD length);

// A key of the model's capability section; 0 when the model is not listed
// in section `Capability`, else the value's length.
DWORD GetCapabilityString(HANDLE printer, LPCWSTR model, LPCWSTR key, LPWSTR output, DWORD length);
// The key's integer value; 0 when anything is missing.
INT GetCapabilityInt(HANDLE printer, LPCWSTR model, LPCWSTR key);

// Paths of the model's companion files in the plug-in's folder (output of
// kPathLength characters). A value that is no plain file name counts as
// missing.
BOOL GetCCMInfoFilePath(HANDLE printer, LPCWSTR model, LPWSTR output);  // empty when missing
BOOL GetJobInfoWMKPath(HANDLE printer, LPCWSTR model, LPWSTR output);   // empty when missing
BOOL GetJobInfoDllPath(HANDLE printer, LPCWSTR model, LPWSTR output);   // untouched when missing
BOOL GetIPDllPath(HANDLE printer, LPCWSTR model, LPWSTR output);        // default QDRAVLEN.DLL
BOOL GetUSBExtDllPath(HANDLE printer, LPCWSTR model, LPWSTR output);    // default QDWEXLON.DLL
BOOL GetAskZemRES(HANDLE printer, LPCWSTR model, LPWSTR output);        // FALSE when missing
// Texts of the model: FALSE when missing. GetTabURL's output holds
// kPathLength characters, GetAskZemURL's kPathLength + 1.
BOOL GetTabURL(HANDLE printer, LPCWSTR model, LPWSTR output);
BOOL GetAskZemURL(HANDLE printer, LPCWSTR model, LPWSTR output);

// Narrow paths (kPathLength bytes, ANSI code page) of the extension
// libraries' data files in the roaming application-data folder; the network
// one lies in the data folder (driver data key `DataFolder`, default
// VelNora), which is created when missing.
BOOL GetNetExtDatPath(HANDLE printer, LPCWSTR model, LPSTR output);
BOOL GetUSBExtDatPath(HANDLE printer, LPCWSTR model, LPSTR output);
