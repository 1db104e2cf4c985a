#include "device_options.h"

#include "model_cache.h"
#include "model_helpers.h"
#include "model_records.h"
#include "module_paths.h"
#include "private_devmode.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/profile.h>
#include <win/regtypes.h>
#include <win/spooler.h>
#include <win/strsafe.h>

#include <cstring>
#include <iterator>

namespace {

constexpr WCHAR kDeviceOptionSuffix[] = u", Device Option";
// What GetPrivateProfileIntW gives for a key that is not there.
constexpr INT kNotInIni = -1;

// The printer's name from its level-2 information, or FALSE.
BOOL ReadPrinterName(HANDLE printer, LPWSTR name, DWORD length) {
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!info) return FALSE;
  BOOL ok = info->pPrinterName && SUCCEEDED(StringCchCopyW(name, length, info->pPrinterName));
  GlobalFree(info);
  return ok;
}

void WriteIniNumber(LPCWSTR section, LPCWSTR key, WORD value) {
  LPCWSTR ini = SharedIniPathForWrite();
  if (!ini) return;
  WCHAR text[16];
  StringCchPrintfW(text, 16, u"%d", static_cast<int>(static_cast<SHORT>(value)));
  WritePrivateProfileStringW(section, key, text, ini);
}

}  // namespace

BOOL BuildDeviceOptionSection(LPCWSTR printerName, LPWSTR section) {
  if (!printerName || FAILED(StringCchCopyW(section, kDeviceOptionSectionLength, printerName)) ||
      FAILED(StringCchCatW(section, kDeviceOptionSectionLength, kDeviceOptionSuffix))) {
    section[0] = 0;
    return FALSE;
  }
  return TRUE;
}

WORD ClampSourceOption(DWORD value) {
  DWORD trays = value & 0xFF;
  if (trays > kMaxOptionalTrays) trays = kMaxOptionalTrays;
  return static_cast<WORD>(trays | (value & kSourceOptionFeeder));
}

WORD DeviceOptionFromDefaults(const ModelDefaults& defaults) {
  WORD option = 0;
  if (defaults.UDHdd) option |= kDeviceOptionHardDisk;
  if (defaults.UDJobSpool) option |= kDeviceOptionJobSpool;
  if (defaults.UDFinisher) option |= kDeviceOptionFinisher;
  if (defaults.UDDuplex) option |= kDeviceOptionDuplex;
  return option;
}

BOOL ReadPrinterDword(HANDLE printer, LPCWSTR name, DWORD* value) {
  DWORD type = 0;
  DWORD needed = 0;
  DWORD data = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&data), sizeof data,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof data)
    return FALSE;
  *value = data;
  return TRUE;
}

DWORD WritePrinterWord(HANDLE printer, LPCWSTR name, WORD value) {
  DWORD data = SignExtend(value);
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data);
}

void ReadDeviceOptions(HANDLE printer, DeviceOptionRecord* record, LPCWSTR modelName) {
  const ModelDefaults* defaults = FindModelDefaults(modelName);
  WCHAR name[kDeviceOptionSectionLength];
  WCHAR section[kDeviceOptionSectionLength];
  BOOL haveIni = ReadPrinterName(printer, name, kDeviceOptionSectionLength) && BuildDeviceOptionSection(name, section) &&
                 SharedIniPath()[0];

  DWORD value = 0;
  INT ini = haveIni ? static_cast<INT>(GetPrivateProfileIntW(section, kDeviceOptionValue, kNotInIni, SharedIniPath()))
                    : kNotInIni;
  if (ini != kNotInIni) {
    record->DeviceOption = static_cast<WORD>(ini & kDeviceOptionMask);
  } else if (ReadPrinterDword(printer, kDeviceOptionValue, &value)) {
    record->DeviceOption = static_cast<WORD>(value & kDeviceOptionMask);
  } else if (defaults) {
    record->DeviceOption = DeviceOptionFromDefaults(*defaults);
  }

  ini = haveIni ? static_cast<INT>(GetPrivateProfileIntW(section, kSourceOptionValue, kNotInIni, SharedIniPath()))
                : kNotInIni;
  if (ini != kNotInIni) {
    record->SourceOption = ClampSourceOption(static_cast<DWORD>(ini));
  } else if (ReadPrinterDword(printer, kSourceOptionValue, &value)) {
    record->SourceOption = static_cast<WORD>(value);
  } else if (defaults) {
    record->SourceOption = defaults->UDSouceOption;
  }

  if (ReadPrinterDword(printer, kEnvDocContentsValue, &value)) {
    record->EnvDocContents = static_cast<WORD>(value);
  } else if (defaults) {
    record->EnvDocContents = 0;
  }
  if (ReadPrinterDword(printer, kEnvWarningDisplayValue, &value)) {
    record->EnvWarningDisplay = static_cast<WORD>(value);
  } else if (defaults) {
    record->EnvWarningDisplay = defaults->UDEnvWarningDlg;
  }
  if (ReadPrinterDword(printer, kEnvButtonEnableValue, &value)) {
    record->EnvButtonEnable = static_cast<WORD>(value);
  } else if (defaults) {
    record->EnvButtonEnable = defaults->UDEnableEnv;
  }

  if (defaults) {
    record->UDFreeHdd_General32 = defaults->UDFreeHdd_General32;
    record->UDFreeMem_General32 = defaults->UDFreeMem_General32;
    record->UDFreeGdi_General32 = defaults->UDFreeGdi_General32;
    record->UDFreeHdd_DTP32 = defaults->UDFreeHdd_DTP32;
    record->UDFreeMem_DTP32 = defaults->UDFreeMem_DTP32;
    record->UDFreeGdi_DTP32 = defaults->UDFreeGdi_DTP32;
  }
}

void StoreUnitOptions(HANDLE printer, LPCWSTR printerName, WORD deviceOption, WORD sourceOption) {
  WritePrinterWord(printer, kSourceOptionValue, sourceOption);
  WritePrinterWord(printer, kDeviceOptionValue, deviceOption);
  WCHAR section[kDeviceOptionSectionLength];
  if (!printerName || !SharedIniPath()[0] || !BuildDeviceOptionSection(printerName, section)) return;
  WriteIniNumber(section, kSourceOptionValue, sourceOption);
  WriteIniNumber(section, kDeviceOptionValue, deviceOption);
}

void WriteDeviceOptions(HANDLE printer, const DeviceOptionRecord& record) {
  WritePrinterWord(printer, kDeviceOptionValue, record.DeviceOption);
  WritePrinterWord(printer, kSourceOptionValue, record.SourceOption);
  WritePrinterWord(printer, kEnvDocContentsValue, record.EnvDocContents);
  WritePrinterWord(printer, kEnvWarningDisplayValue, record.EnvWarningDisplay);
  WritePrinterWord(printer, kEnvButtonEnableValue, record.EnvButtonEnable);
  WCHAR name[kDeviceOptionSectionLength];
  WCHAR section[kDeviceOptionSectionLength];
  if (!SharedIniPath()[0] || !ReadPrinterName(printer, name, kDeviceOptionSectionLength) ||
      !BuildDeviceOptionSection(name, section))
    return;
  WriteIniNumber(section, kSourceOptionValue, record.SourceOption);
  WriteIniNumber(section, kDeviceOptionValue, record.DeviceOption);
}

void LoadDeviceOptionsIntoSettings(HANDLE printer, PrivateDevmode* part) {
  if (!part) return;
  // The part's name field need not be terminated.
  WCHAR model[std::size(PrivateDevmode{}.szModelName) + 1] = {};
  std::memcpy(model, part->szModelName, sizeof part->szModelName);
  // What is found nowhere keeps the part's own value.
  DeviceOptionRecord record{part->wDeviceOption,         part->wSourceOption,       part->wEnvButtonEnable,
                            part->wEnvDocContents,       part->wEnvWarningDisplay,  part->awFreeThresholds[0],
                            part->awFreeThresholds[1],   part->awFreeThresholds[2], part->awFreeThresholds[3],
                            part->awFreeThresholds[4],   part->awFreeThresholds[5]};
  ReadDeviceOptions(printer, &record, model);
  part->wDeviceOption = record.DeviceOption;
  part->wSourceOption = record.SourceOption;
  part->wEnvDocContents = record.EnvDocContents;
  part->wEnvButtonEnable = record.EnvButtonEnable;
  part->wEnvWarningDisplay = record.EnvWarningDisplay;
  part->awFreeThresholds[0] = record.UDFreeHdd_General32;
  part->awFreeThresholds[1] = record.UDFreeMem_General32;
  part->awFreeThresholds[2] = record.UDFreeGdi_General32;
  part->awFreeThresholds[3] = record.UDFreeHdd_DTP32;
  part->awFreeThresholds[4] = record.UDFreeMem_DTP32;
  part->awFreeThresholds[5] = record.UDFreeGdi_DTP32;
}
