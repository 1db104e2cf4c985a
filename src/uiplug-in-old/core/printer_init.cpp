#include "printer_init.h"

#include "device_options.h"
#include "driver_data.h"
#include "forms.h"
#include "installed_options.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "module_paths.h"

#include <paper_feed_info.h>

#include <win/errors.h>
#include <win/files.h>
#include <win/kernel_handles.h>
#include <win/memory.h>
#include <win/profile.h>
#include <win/regtypes.h>
#include <win/security.h>
#include <win/shell.h>
#include <win/strsafe.h>

#include <vector>

namespace {

constexpr SHORT kFirstSlotCode = -4;

DWORD WriteBinary(HANDLE printer, LPCWSTR name, const void* data, DWORD size) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY,
                         const_cast<LPBYTE>(static_cast<const BYTE*>(data)), size);
}

DWORD WriteDword(HANDLE printer, LPCWSTR name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
}

BOOL HasPrinterData(HANDLE printer, LPCWSTR name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                         &needed) == ERROR_SUCCESS;
}

// The spooler form name of a model paper: the form at DMPAPER id - 1 of the
// entry of the printer's form table that maps to the paper.
void FormNameOfPaper(WORD paperId, const FormRecord* table, DWORD tableCount, const FORM_INFO_1W* forms,
                     DWORD formCount, WCHAR (&name)[32]) {
  name[0] = 0;
  for (DWORD i = 0; i < tableCount; ++i) {
    if (table[i].wModelPaperId != paperId) continue;
    WORD dmPaper = table[i].wDmPaperId;
    // The printer's own number for a paper need not be a form of the list.
    if (dmPaper != 0xFFFF && dmPaper >= 1 && dmPaper <= formCount && forms[dmPaper - 1].pName)
      StringCchCopyNW(name, 32, forms[dmPaper - 1].pName, 31);
    return;
  }
}

void WriteFeedRecords(const PrinterInfoRecord* info, HANDLE printer, LPCWSTR valueName, WORD mask,
                      INT32 (*kind)(WORD), const FormRecord* table, DWORD tableCount, const FORM_INFO_1W* forms,
                      DWORD formCount) {
  std::vector<PaperFeedInfoRecord> records;
  for (int i = 0; i < info->paper.count && i < kPaperListCapacity; ++i) {
    WORD flags = GetPaperTypeFlags(info, i);
    if (!(flags & mask)) continue;
    PaperFeedInfoRecord record{};
    WORD paperId = GetPaperIdAt(info, i);
    FormNameOfPaper(paperId, table, tableCount, forms, formCount, record.formName);
    record.value = kind(flags);
    record.paperCode = static_cast<SHORT>(paperId);
    records.push_back(record);
  }
  if (records.empty()) return;
  WriteBinary(printer, valueName, records.data(), static_cast<DWORD>(records.size() * sizeof(PaperFeedInfoRecord)));
}

void WriteFallDownThreshold(const ModelRecord* record, HANDLE printer) {
  WORD height = record->limits[kDPIChangePortrait].maxHeight;
  WriteDword(printer, kFallDownThresholdValue, SignExtend(height));
}

void WriteDitherTable(LPCWSTR model, HANDLE printer) {
  WCHAR name[kDitherTableLength + 1];
  DWORD length = GetPluginDataString(kDitherTableDLL, model, name, kDitherTableLength + 1);
  if (length == 0) return;
  // Stored with its terminator, so that a reader that takes the value as a
  // string finds its end inside the data.
  SetPrinterDataW(printer, const_cast<LPWSTR>(kDitherTableValue), REG_SZ, reinterpret_cast<LPBYTE>(name),
                  (length + 1) * sizeof(WCHAR));
}

}  // namespace

INT32 RotationKind(WORD paperTypeFlags) {
  switch (paperTypeFlags & kRotationKindMask) {
    case 0x1000:
      return 1;
    case 0x2000:
      return 2;
    case 0x4000:
      return 3;
    default:
      return 0;
  }
}

INT32 FeedDirectionKind(WORD paperTypeFlags) {
  WORD bits = paperTypeFlags & kFeedDirectionMask;
  return bits == 0x0100 || bits == 0x0200 || bits == 0x0300 ? bits >> 8 : 0;
}

BOOL GrantEveryoneFileAccess(LPCWSTR path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR relative = nullptr;
  if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &relative) != ERROR_SUCCESS)
    return FALSE;

  // The absolute form, whose DACL can be swapped for the merged one.
  DWORD sdSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
  MakeAbsoluteSD(relative, nullptr, &sdSize, nullptr, &daclSize, nullptr, &saclSize, nullptr, &ownerSize, nullptr,
                 &groupSize);
  std::vector<BYTE> sd(sdSize ? sdSize : sizeof(SECURITY_DESCRIPTOR)), daclBuf(daclSize ? daclSize : 1),
      saclBuf(saclSize ? saclSize : 1), ownerBuf(ownerSize ? ownerSize : 1), groupBuf(groupSize ? groupSize : 1);
  BOOL ok = MakeAbsoluteSD(relative, sd.data(), &sdSize, reinterpret_cast<PACL>(daclBuf.data()), &daclSize,
                           reinterpret_cast<PACL>(saclBuf.data()), &saclSize, ownerBuf.data(), &ownerSize,
                           groupBuf.data(), &groupSize);
  BOOL present = FALSE, defaulted = FALSE;
  PACL oldDacl = nullptr;
  if (ok) ok = GetSecurityDescriptorDacl(sd.data(), &present, &oldDacl, &defaulted);

  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof everyone;
  if (ok) ok = CreateWellKnownSid(WinWorldSid, nullptr, everyone, &sidSize);

  PACL merged = nullptr;
  if (ok) {
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    ok = SetEntriesInAclW(1, &access, present ? oldDacl : nullptr, &merged) == ERROR_SUCCESS;
  }
  if (ok) ok = SetSecurityDescriptorDacl(sd.data(), TRUE, merged, FALSE);
  if (ok) {
    ok = SetNamedSecurityInfoW(const_cast<LPWSTR>(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               merged, nullptr) == ERROR_SUCCESS;
  }
  if (merged) LocalFree(merged);
  LocalFree(relative);
  return ok;
}

void WritePaperRotationInfo(const PrinterInfoRecord* info, HANDLE printer) {
  DWORD formCount = 0;
  DWORD tableCount = 0;
  LPFORM_INFO_1W forms = AllocFormList(printer, &formCount);
  FormRecord* table = forms ? BuildFormTable(printer, info, &tableCount) : nullptr;
  if (forms && table) {
    WriteFeedRecords(info, printer, kRotationInfoValue, kRotationKindMask, RotationKind, table, tableCount, forms,
                     formCount);
    WriteFeedRecords(info, printer, kSelectableFeedDirectInfoValue, kFeedDirectionMask, FeedDirectionKind, table,
                     tableCount, forms, formCount);
  }
  if (table) GlobalFree(table);
  if (forms) GlobalFree(forms);
}

void WriteTimeOutInfo(const PrinterInfoRecord* info, HANDLE printer) {
  TimeOutInfoRecord records[kQualitySlots] = {};
  int present = 0;
  int next = 0;
  for (int slot = 0; slot < kQualitySlots; ++slot) {
    SHORT timeOut = info->sTimeOut[slot];
    if (timeOut == -1) continue;
    ++present;
    DWORD x = 0, y = 0, level = 0;
    if (!GetResolutionXY(info, static_cast<SHORT>(kFirstSlotCode + slot), &x, &y, &level)) continue;
    records[next++] = {static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(level),
                       static_cast<WORD>(timeOut)};
  }
  if (present == 0) return;
  // Entries whose code does not resolve leave zero records at the end.
  WriteBinary(printer, kTimeOutInfoValue, records, static_cast<DWORD>(present * sizeof(TimeOutInfoRecord)));
}

int InitializePrinterData(HANDLE printer, const PRINTER_INFO_2W* info) {
  WCHAR folder[kPathLength];
  if (GetDriverDataFolder(folder, kPathLength)) SHCreateDirectoryExW(nullptr, folder, nullptr);

  // The INI file comes before the model load, which merges papers and
  // watermarks into it and would otherwise create it without its mark.
  if (LPCWSTR ini = SharedIniPathForWrite()) {
    WritePrivateProfileStringW(u"Generic", u"This", u"Printer Driver INI File", ini);
    GrantEveryoneFileAccess(ini);
  }

  LPCWSTR model = info ? info->pDriverName : nullptr;
  const PrinterInfoRecord* printerInfo = nullptr;
  const ModelRecord* record = nullptr;
  if (model && model[0]) {
    LoadModelData(model, TRUE);
    printerInfo = GetLocalizedPrinterInfo(model);
    record = FindModelRecord(model);
  }

  if (HasPrinterData(printer, kZemPrinterDataValue)) return 0;
  if (!printerInfo || !record) return 1;

  WriteDword(printer, kZemPrinterDataValue, printerInfo->dwCapabilityFlags);
  WritePaperRotationInfo(printerInfo, printer);
  WriteTimeOutInfo(printerInfo, printer);
  WriteFallDownThreshold(record, printer);
  WriteDitherTable(model, printer);
  return 1;
}

void OnPrinterInitialize(LPCWSTR printerName) {
  if (!printerName) return;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (info) {
    InitializePrinterData(printer, info);
    ImportInstalledOptions(printer, info);
    DetectInstalledOptions(printer, info->pDriverName, TRUE, FALSE);
    GlobalFree(info);
  }
  ClosePrinter(printer);
}
