#include "installed_options.h"

#include "device_options.h"
#include "driver_data.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "module_paths.h"

#include <option_extensions.h>

#include <win/codepage.h>
#include <win/devmode.h>
#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>
#include <vector>

namespace {

// What the narrow level-2 printer information gives: the names in the ANSI
// code page, as the companion libraries and the narrow profile functions
// take them.
struct NarrowPrinter {
  WCHAR name[kPathLength];
  char ansiName[kPathLength];
  char ansiPort[kPathLength];
  DWORD attributes;
};

BOOL ToAnsi(LPCWSTR text, LPSTR output, DWORD bytes) {
  output[0] = 0;
  return text && WideCharToMultiByte(CP_ACP, 0, text, -1, output, static_cast<int>(bytes), nullptr, nullptr) > 0;
}

BOOL ReadNarrowPrinter(HANDLE printer, NarrowPrinter* out) {
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!info) return FALSE;
  BOOL ok = info->pPrinterName && SUCCEEDED(StringCchCopyW(out->name, kPathLength, info->pPrinterName)) &&
            ToAnsi(info->pPrinterName, out->ansiName, kPathLength);
  if (ok && !ToAnsi(info->pPortName, out->ansiPort, kPathLength)) out->ansiPort[0] = 0;
  out->attributes = info->Attributes;
  GlobalFree(info);
  return ok;
}

bool IsUsbPort(const char* port) { return _strnicmp(port, "USB", 3) == 0; }

// DocumentPropertiesW's answer when it has filled the output DEVMODE.
constexpr LONG kDocumentPropertiesDone = 1;

// A loaded companion library that is freed when it goes out of scope.
class Library {
 public:
  explicit Library(LPCWSTR path) : module_(path && path[0] ? LoadLibraryW(path) : nullptr) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  explicit operator bool() const { return module_ != nullptr; }
  template <class Proc>
  Proc Export(const char* name) const {
    return module_ ? reinterpret_cast<Proc>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

// Asks the USB extension library; TRUE with its data file's path when both
// queries succeeded.
BOOL QueryUsbLibrary(HANDLE printer, LPCWSTR model, const NarrowPrinter& target, LPSTR dataFile) {
  WCHAR path[kPathLength];
  if (!GetUSBExtDllPath(printer, model, path)) return FALSE;
  Library library(path);
  auto first = library.Export<ReadPrinterOptionUSBProc>(kReadPrinterOptionUSBName);
  auto second = library.Export<ReadPrinterOptionUSB2Proc>(kReadPrinterOptionUSB2Name);
  if (!first || !first(target.ansiName) || !second || !second(target.ansiName)) return FALSE;
  return GetUSBExtDatPath(printer, model, dataFile);
}

BOOL QueryNetworkLibrary(HANDLE printer, LPCWSTR model, const NarrowPrinter& target, LPSTR dataFile) {
  WCHAR path[kPathLength];
  if (!GetIPDllPath(printer, model, path)) return FALSE;
  Library library(path);
  auto isValidPort = library.Export<IsValidPortProc>(kIsValidPortName);
  if (!isValidPort || !isValidPort(target.ansiName)) return FALSE;
  auto capability = library.Export<GetNetextCapabilityProc>(kGetNetextCapabilityName);
  if (!capability || !capability(target.ansiName)) return FALSE;
  auto read = library.Export<ReadPrinterOptionItemFlagDirect32Proc>(kReadPrinterOptionItemFlagDirect32Name);
  if (!read || !GetNetExtDatPath(printer, model, dataFile)) return FALSE;
  return read(target.ansiName, 0, 0, 0, kOptionItemFlags, kOptionItemList, 0, dataFile, 0, 0) == 1;
}

WORD DeviceOptionFromInstalled(DWORD installed) {
  WORD option = 0;
  if (installed & kInstalledHardDisk) option |= kDeviceOptionHardDisk;
  if (installed & kInstalledDuplex) option |= kDeviceOptionDuplex;
  if (installed & kInstalledFinisher) option |= kDeviceOptionFinisher;
  return option;
}

// A copy of one of the printer's DEVMODEs (public part and driver extra).
using DevmodeBytes = std::vector<BYTE>;

BOOL CopyDevmode(const DEVMODEW* devmode, DevmodeBytes* out) {
  if (!devmode || devmode->dmSize < offsetof(DEVMODEW, dmDuplex) + sizeof(devmode->dmDuplex)) return FALSE;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  out->assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  return TRUE;
}

BOOL ReadPrinterDevmode(HANDLE printer, DWORD level, DevmodeBytes* out) {
  LPBYTE info = AllocPrinterInfo(printer, level);
  if (!info) return FALSE;
  const DEVMODEW* devmode = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info)->pDevMode
                                       : reinterpret_cast<PRINTER_INFO_8W*>(info)->pDevMode;
  BOOL ok = CopyDevmode(devmode, out);
  GlobalFree(info);
  return ok;
}

BOOL DriverDefaultDevmode(HANDLE printer, DevmodeBytes* out) {
  NarrowPrinter target{};
  if (!ReadNarrowPrinter(printer, &target)) return FALSE;
  LONG size = DocumentPropertiesW(nullptr, printer, target.name, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return FALSE;
  DevmodeBytes buffer(static_cast<size_t>(size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
  if (DocumentPropertiesW(nullptr, printer, target.name, devmode, nullptr, DM_OUT_BUFFER) != kDocumentPropertiesDone) return FALSE;
  if (static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra > buffer.size()) return FALSE;
  return CopyDevmode(devmode, out);
}

void SetDuplex(DevmodeBytes* devmode) {
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode->data());
  dm->dmDuplex = DMDUP_VERTICAL;
  // Without its field bit the value would not count.
  dm->dmFields |= DM_DUPLEX;
}

BOOL StoreDevmode(HANDLE printer, DWORD level, DevmodeBytes* devmode) {
  PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode->data())};
  return SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&info), 0);
}

}  // namespace

WORD CountOptionalTrays(DWORD installed) {
  WORD count = 0;
  while (count < kMaxOptionalTrays && (installed & (1u << count))) ++count;
  return count;
}

void ImportInstalledOptions(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!info || !info->pDriverName) return;
  const ModelDefaults* defaults = FindModelDefaults(info->pDriverName);
  if (!defaults) return;
  char name[kPathLength];
  DWORD installed = ToAnsi(info->pPrinterName, name, kPathLength)
                        ? GetPrivateProfileIntA(name, kInstalledKey, 0, kInstallerOptionFile)
                        : 0;
  DeviceOptionRecord record{};
  if (installed) {
    record.DeviceOption = DeviceOptionFromInstalled(installed);
    record.SourceOption = CountOptionalTrays(installed);
  } else {
    record.DeviceOption = DeviceOptionFromDefaults(*defaults);
    record.SourceOption = defaults->UDSouceOption;
  }
  record.EnvButtonEnable = defaults->UDEnableEnv;
  record.EnvWarningDisplay = defaults->UDEnvWarningDlg;
  record.EnvDocContents = 0;
  WriteDeviceOptions(printer, record);
}

void DetectInstalledOptions(HANDLE printer, LPCWSTR modelName, BOOL networkAllowed, BOOL usbAllowed) {
  const ModelDefaults* defaults = FindModelDefaults(modelName);
  WORD deviceOption = 0;
  if (defaults) {
    if (static_cast<SHORT>(defaults->UDHdd) > 0) deviceOption |= kDeviceOptionHardDisk;
    if (defaults->UDFinisher) deviceOption |= kDeviceOptionFinisher;
    if (defaults->UDDuplex) deviceOption |= kDeviceOptionDuplex;
  }
  WORD sourceOption = 0;

  NarrowPrinter target{};
  BOOL known = ReadNarrowPrinter(printer, &target);
  char dataFile[kPathLength] = {};
  BOOL queried = FALSE;
  if (known) {
    if (IsUsbPort(target.ansiPort)) {
      queried = !(target.attributes & PRINTER_ATTRIBUTE_NETWORK) && usbAllowed &&
                QueryUsbLibrary(printer, modelName, target, dataFile);
    } else {
      queried = networkAllowed && QueryNetworkLibrary(printer, modelName, target, dataFile);
    }
  }

  if (queried) {
    DWORD installed = GetPrivateProfileIntA(target.ansiName, kInstalledKey, 0, dataFile) |
                      static_cast<DWORD>(GetCapabilityInt(printer, modelName, u"InstalledOptions"));
    sourceOption = CountOptionalTrays(installed);
    deviceOption &= static_cast<WORD>(~(kDeviceOptionHardDisk | kDeviceOptionFinisher));
    if (installed & kInstalledHardDisk) deviceOption |= kDeviceOptionHardDisk;
    if (installed & kInstalledFinisher) deviceOption |= kDeviceOptionFinisher;
    if (defaults && defaults->UDHideDuplex) {
      deviceOption &= static_cast<WORD>(~kDeviceOptionDuplex);
      if (installed & kInstalledDuplex) deviceOption |= kDeviceOptionDuplex;
    }
  } else {
    DWORD value = 0;
    sourceOption = ReadPrinterDword(printer, kSourceOptionValue, &value) ? static_cast<WORD>(value) : 0;
    deviceOption =
        ReadPrinterDword(printer, kDeviceOptionValue, &value) ? static_cast<WORD>(value & kDeviceOptionMask) : 0;
  }

  StoreUnitOptions(printer, known ? target.name : nullptr, deviceOption, sourceOption);

  if (known && static_cast<int>(GetPrivateProfileIntA(target.ansiName, kDrvInstDuplexKey, 0, kInstallerOptionFile)) ==
                   kInstallerDuplexDefault)
    ApplyInstallerDuplexDefault(printer, modelName, kInstallerDuplexDefault);
}

DWORD ApplyInstallerDuplexDefault(HANDLE printer, LPCWSTR modelName, int value) {
  DevmodeBytes global;
  DevmodeBytes user;
  if (!ReadPrinterDevmode(printer, 8, &global) && !ReadPrinterDevmode(printer, 2, &global))
    DriverDefaultDevmode(printer, &global);
  BOOL haveUser = ReadPrinterDevmode(printer, 9, &user);

  if (value == kInstallerDuplexDefault) {
    if (!global.empty()) SetDuplex(&global);
    if (haveUser) SetDuplex(&user);
    // A model that was never loaded is loaded here rather than given an
    // empty record that would hold nothing but the duplex default.
    if (modelName && modelName[0] && !FindModelRecord(modelName)) LoadModelData(modelName, FALSE);
    EditModelRecord(modelName, [](ModelRecord* record) { record->defaults.UDdmDuplex = DMDUP_VERTICAL; });
  }

  if (global.empty() || !StoreDevmode(printer, 8, &global)) return kDuplexDefaultNotStored;
  if (haveUser) StoreDevmode(printer, 9, &user);
  return 0;
}

void ConfigDeviceOption(HANDLE printer, LPCWSTR modelName) {
  if (!FindModelDefaults(modelName)) LoadModelData(modelName, FALSE);
  DetectInstalledOptions(printer, modelName, FALSE, TRUE);
}

DWORD NotifyDriverInstall(HANDLE printer, LPCWSTR modelName) {
  NarrowPrinter target{};
  if (!ReadNarrowPrinter(printer, &target)) return 0;
  int value = 0;
  if (IsUsbPort(target.ansiPort)) {
    WCHAR path[kPathLength];
    if (!GetUSBExtDllPath(printer, modelName, path)) return 0;
    Library library(path);
    if (!library) return 0;
    char dataFile[kPathLength];
    if (GetUSBExtDatPath(printer, modelName, dataFile))
      value = static_cast<int>(GetPrivateProfileIntA(target.ansiName, kDrvInstDuplexKey, 0, dataFile));
  }
  return ApplyInstallerDuplexDefault(printer, modelName, value);
}
