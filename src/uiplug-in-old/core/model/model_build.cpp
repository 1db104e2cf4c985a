#include "model_build.h"

#include "localized_resources.h"
#include "model_cache.h"
#include "model_defaults.h"
#include "model_helpers.h"
#include "model_parse.h"
#include "model_paths.h"
#include "model_tables.h"

#include <win/module.h>
#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

constexpr WCHAR kPrinterInfo[] = u"PRINTERINFO";
constexpr UINT kPaperListFixedString = 1818;

DWORD ReadText(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPWSTR output, DWORD length) {
  if (!file[0]) return 0;
  return GetPrivateProfileStringW(section, key, u"", output, length, file);
}

void CopyName(WCHAR (&field)[kModelNameLength], LPCWSTR name) {
  std::memset(field, 0, sizeof(field));
  if (name) StringCchCopyNW(field, kModelNameLength, name, kModelNameLength - 1);
}

}  // namespace

void GetModelFiles(LPCWSTR modelName, ModelFiles& files) {
  files.defaultFile[0] = 0;
  files.customFile[0] = 0;
  if (!modelName || !modelName[0]) return;
  GetDriverDataFilePath(modelName, u"DefaultFile", files.defaultFile, kModelPathLength, TRUE);
  GetDriverDataFilePath(modelName, u"CustomFile", files.customFile, kModelPathLength, TRUE);
}

DWORD ReadModelText(const ModelFiles& files, LPCWSTR section, LPCWSTR key, LPCWSTR builtin, LPWSTR output,
                    DWORD length) {
  DWORD n = ReadText(files.customFile, section, key, output, length);
  if (n == 0) n = ReadText(files.defaultFile, section, key, output, length);
  if (n == 0) {
    output[0] = 0;
    if (builtin && FAILED(StringCchCopyW(output, length, builtin))) output[0] = 0;
    n = static_cast<DWORD>(wcslen(output));
  }
  return n;
}

INT ReadModelInt(const ModelFiles& files, LPCWSTR section, LPCWSTR key, INT builtin) {
  INT value = builtin;
  if (files.defaultFile[0]) value = static_cast<INT>(GetPrivateProfileIntW(section, key, value, files.defaultFile));
  if (files.customFile[0]) value = static_cast<INT>(GetPrivateProfileIntW(section, key, value, files.customFile));
  return value;
}

void ReadPrinterInfoFlag(const ModelFiles& files, LPCWSTR key, DWORD bit, DWORD& flags) {
  WCHAR text[kModelTextLength];
  DWORD n = ReadModelText(files, kPrinterInfo, key, nullptr, text, kModelTextLength);
  switch (ParseYesNo(text, n)) {
    case kYes:
      flags |= bit;
      break;
    case kNo:
      flags &= ~bit;
      break;
    default:
      break;
  }
}

DWORD ReadCapabilityFlags(const ModelFiles& files, HMODULE stringLibrary) {
  struct FlagKey {
    LPCWSTR key;
    DWORD bit;
  };
  static const FlagKey kKeys[] = {
      {u"True1200", kCapTrue1200},
      {u"ResidentFont", kCapResidentFont},
      {nullptr, kCapPaperListFixed},
      {u"A3Printer", kCapA3Printer},
      {u"Duplex", kCapDuplex},
      {u"HeiseFont", kCapHeiseFont},
      {u"Collate", kCapCollate},
      {u"FontSubstitution", kCapFontSubstitution},
      {u"DuplexOption", kCapDuplexOption},
      {u"Fast600", kCapFast600},
      {u"OnlyFast600", kCapOnlyFast600},
      {u"Monochrome", kCapMonochrome},
      {u"MKK", kCapMKK},
      {u"GL2", kCapGL2},
      {u"TonerSave3", kCapTonerSave3},
      {u"MediaCheckMPT", kCapMediaCheckMPT},
      {u"Finisher", kCapFinisher},
      {u"WideUserDefinePaper", kCapWideUserDefinePaper},
      {u"MPT_Duplex", kCapMPTDuplex},
      {u"OptionTray", kCapOptionTray},
      {u"OperationPanel", kCapOperationPanel},
      {u"FastMonoPrint", kCapFastMonoPrint},
      {u"OfficeDocument", kCapOfficeDocument},
      {u"PermanentOverlay", kCapPermanentOverlay},
      {u"MptIsManual", kCapMptIsManual},
  };
  DWORD flags = kBuiltinCapabilityFlags;
  for (const FlagKey& k : kKeys) {
    if (k.key) {
      ReadPrinterInfoFlag(files, k.key, k.bit, flags);
      continue;
    }
    // The string library says whether the paper list follows the locale;
    // without an answer it does not.
    WCHAR text[64] = {};
    int n = stringLibrary ? LoadLocalizedString(stringLibrary, kPaperListFixedString, text, 64) : 0;
    if (ParseYesNo(text, static_cast<size_t>(n)) == kNo) {
      flags &= ~k.bit;
    } else {
      flags |= k.bit;
    }
  }
  return flags;
}

int ReadPrinterInfoList(const ModelFiles& files, DWORD* list, int capacity, int rows, LPCWSTR key, LPCWSTR builtin) {
  WCHAR text[kModelTextLength];
  ReadModelText(files, kPrinterInfo, key, builtin, text, kModelTextLength);
  DWORD values[kPaperListCapacity];
  int read = ParseUIntList(text, values, capacity);
  int count = 0;
  for (int i = 0; i < read; ++i) {
    if (values[i] < static_cast<DWORD>(rows)) list[count++] = values[i];
  }
  for (int i = count; i < capacity; ++i) list[i] = 0;
  return count;
}

namespace {

// An order that names no entry of its list falls back to the first one.
DWORD CheckedOrder(INT order, int count) { return order >= 0 && order < count ? static_cast<DWORD>(order) : 0; }

void ReadPaperList(const ModelFiles& files, PaperList& list, LPCWSTR key, LPCWSTR orderKey, INT builtinOrder) {
  list.count = static_cast<WORD>(
      ReadPrinterInfoList(files, list.index, kPaperListCapacity, kCommonPaperRows, key, kBuiltinPaperList));
  list.order = CheckedOrder(ReadModelInt(files, kPrinterInfo, orderKey, builtinOrder), list.count);
}

void ReadShortList(const ModelFiles& files, ShortList& list, int rows, LPCWSTR key, LPCWSTR builtin, LPCWSTR orderKey) {
  list.count = static_cast<WORD>(ReadPrinterInfoList(files, list.index, kShortListCapacity, rows, key, builtin));
  list.order = CheckedOrder(ReadModelInt(files, kPrinterInfo, orderKey, 0), list.count);
}

void ReadSignedSlots(const ModelFiles& files, LPCWSTR key, LPCWSTR builtin, SHORT (&slots)[kQualitySlots]) {
  WCHAR text[kModelTextLength];
  ReadModelText(files, kPrinterInfo, key, builtin, text, kModelTextLength);
  for (SHORT& s : slots) s = -1;
  ParseShortList(text, slots, kQualitySlots);
}

DWORD ReadUIntText(const ModelFiles& files, LPCWSTR key, LPCWSTR builtin) {
  WCHAR text[kModelTextLength];
  ReadModelText(files, kPrinterInfo, key, builtin, text, kModelTextLength);
  LPWSTR cursor = text;
  return ParseUIntValue(cursor);
}

}  // namespace

void ReadPrinterInfo(const ModelFiles& files, HMODULE stringLibrary, PrinterInfoRecord* info, LPCWSTR modelName) {
  info->wInfoType = static_cast<WORD>(ReadModelInt(files, kPrinterInfo, u"InfoType", 0));
  CopyName(info->szModelName, modelName);
  info->dwCapabilityFlags = ReadCapabilityFlags(files, stringLibrary);
  info->dwLogoBmpId = static_cast<DWORD>(ReadModelInt(files, kPrinterInfo, u"iLogoBmpID", 1));
  ReadPaperList(files, info->paper, u"PaperSize", u"PaperOrder", 1);
  ReadPaperList(files, info->paperInch, u"PaperSize_inch", u"PaperOrder_inch", 0);
  ReadPaperList(files, info->paperMm, u"PaperSize_mm", u"PaperOrder_mm", 0);
  ReadShortList(files, info->source, kSourceRows, u"Source", kBuiltinSourceList, u"SourceOrder");
  ReadShortList(files, info->paperType, kPaperTypeRows, u"PaperType", kBuiltinPaperTypeList, u"PaperTypeOrder");
  ReadShortList(files, info->media, kMediaTypeRows, u"MediaType", kBuiltinMediaList, u"MediatypeOrder");
  info->dwDefAvlMemory = ReadUIntText(files, u"dwDefAvlMemory", kBuiltinDefAvlMemory);
  info->wPPM = static_cast<WORD>(ReadModelInt(files, kPrinterInfo, u"wPPM", 18));
  info->wModelID = static_cast<WORD>(ReadModelInt(files, kPrinterInfo, u"wModelID", 32));
  WCHAR text[kModelTextLength];
  DWORD n = ReadModelText(files, kPrinterInfo, u"wFinisherType", kBuiltinFinisherType, text, kModelTextLength);
  info->wFinisherType = ParseFinisherMask(text, n);
  ReadSignedSlots(files, u"QualityType", kBuiltinQualityType, info->sQuality);
  for (SHORT& slot : info->sQuality) {
    if (slot < -1 || slot >= kQualityRows) slot = -1;  // a row the quality table does not have
  }
  ReadSignedSlots(files, u"TimeOut", kBuiltinTimeOut, info->sTimeOut);
  if (!(info->dwCapabilityFlags & kCapPaperListFixed)) LocalizePaperList(info);
}

BOOL LocalizePaperList(PrinterInfoRecord* info) {
  const PaperList& variant = IsInchLocale() ? info->paperInch : info->paperMm;
  if (std::memcmp(&info->paper, &variant, sizeof(PaperList)) == 0) return FALSE;
  std::memcpy(&info->paper, &variant, sizeof(PaperList));
  return TRUE;
}

void ReadSubstTable(ModelRecord* record, LPCWSTR defaultFile) {
  record->wSubstCount = kSubstTableRows;
  if (!defaultFile || !defaultFile[0]) return;
  for (int row = 0; row < kSubstTableRows; ++row) {
    WCHAR key[16];
    StringCchPrintfW(key, 16, u"%d", row + 1);
    WCHAR text[kModelTextLength];
    if (GetPrivateProfileStringW(u"SUBSTTABLE", key, u"", text, kModelTextLength, defaultFile) == 0) break;
    SubstTableRow& out = record->subst[row];
    LPWSTR cursor = text;
    CopyName(out.szFont, ParseQuotedValue(cursor));
    StepOverSeparator(cursor);
    CopyName(out.szSubstitute, ParseQuotedValue(cursor));
    StepOverSeparator(cursor);
    out.wValue = static_cast<WORD>(ParseIntValue(cursor));
  }
}

void ReadUserSizeLimits(const ModelFiles& files, ModelRecord* record) {
  static const LPCWSTR kKeys[kUserSizeLimitSets] = {
      u"UDDPIChange_Portrait", u"UDDPIChange_Landscape",   u"UDFreeSize_Portrait",
      u"UDFreeSize_Landscape", u"UDFinisherSize_Portrait", u"UDFinisherSize_Landscape",
  };
  for (int set = 0; set < kUserSizeLimitSets; ++set) {
    WCHAR text[kModelTextLength];
    ReadModelText(files, u"USERFREESIZE", kKeys[set], kBuiltinUserSizeLimits[set], text, kModelTextLength);
    // Limits a short key leaves out keep the built-in values.
    DWORD values[8];
    WCHAR builtin[kModelTextLength];
    StringCchCopyW(builtin, kModelTextLength, kBuiltinUserSizeLimits[set]);
    ParseUIntList(builtin, values, 8);
    ParseUIntList(text, values, 8);
    WORD* out = &record->limits[set].maxWidth;
    for (int i = 0; i < 8; ++i) out[i] = static_cast<WORD>(values[i]);
  }
}

namespace {

void ReadPaperMasks(const ModelFiles& files, const CommonPaperTable& table, ModelRecord* record) {
  int rows = table.count < kCommonPaperRows ? table.count : kCommonPaperRows;
  for (int row = 0; row < rows; ++row) {
    WCHAR key[16];
    StringCchPrintfW(key, 16, u"%d", row + 1);
    WCHAR text[kModelTextLength];
    DWORD n = ReadModelText(files, u"PaperSourceType", key, kBuiltinPaperSourceType, text, kModelTextLength);
    record->dwSourceMask[row] = ParsePaperSourceMask(text, n);
    INT flags = 0;
    if (files.customFile[0])
      flags = static_cast<INT>(GetPrivateProfileIntW(u"PaperTypeFlags", key, 0, files.customFile));
    if (flags == 0 && files.defaultFile[0]) {
      flags = static_cast<INT>(GetPrivateProfileIntW(u"PaperTypeFlags", key, 0, files.defaultFile));
    }
    record->wPaperTypeFlags[row] = static_cast<WORD>(flags);
  }
}

void ReadMediaRows(const ModelFiles& files, ModelRecord* record) {
  for (int row = 0; row < kMediaTypeRows; ++row) {
    MediaTypeRow& out = record->media[row];
    std::memset(&out, 0, sizeof(out));
    out.wMediaId = kMediaTypeTable[row].mediaId;
    out.wStringId = kMediaTypeTable[row].stringId;
    out.wExtra = kMediaTypeTable[row].extra;
    WCHAR key[16];
    StringCchPrintfW(key, 16, u"%d", row + 1);
    WCHAR text[kModelTextLength];
    DWORD n = ReadModelText(files, u"AllMediatype", key, kBuiltinPaperSourceType, text, kModelTextLength);
    out.dwSourceMask = ParsePaperSourceMask(text, n);
  }
  record->wMediaCount = kMediaTypeRows;
}

}  // namespace

void BuildModelRecordFrom(LPCWSTR modelName, const ModelFiles& files, HMODULE stringLibrary, ModelRecord* record) {
  if (!IsCommonPaperTableRead()) ReloadCommonData();
  ReadPrinterInfo(files, stringLibrary, &record->info, modelName);
  ReadModelDefaultSettings(record, modelName, files.defaultFile, BuiltinModelDefaults(), FALSE, stringLibrary);
  ModelDefaults firstPass = record->defaults;
  ReadModelDefaultSettings(record, modelName, files.customFile, firstPass, TRUE, stringLibrary);
  ReadSubstTable(record, files.defaultFile);
  ReadUserSizeLimits(files, record);
  ReadPaperMasks(files, *GetCommonPaperTable(), record);
  ReadMediaRows(files, record);
}

void BuildModelRecord(LPCWSTR modelName, ModelRecord* record) {
  ModelFiles files;
  GetModelFiles(modelName, files);
  HMODULE library = LoadStringResourceDll(modelName);
  BuildModelRecordFrom(modelName, files, library, record);
  if (library) FreeLibrary(library);
}
