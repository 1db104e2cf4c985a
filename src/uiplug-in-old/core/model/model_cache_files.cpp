/*
 * Saves and restores the common paper table and the model records as raw structure images behind a
 * size word. CacheFilePath derives the path from the data file's name, ReadCacheFile accepts only
 * the exact length, and the Check functions then test the counts and indexes that are later used
 * to address tables. A rejected common file leaves the caller's table untouched, while a rejected
 * model file may leave its bytes in the caller's record. Versions are only carried here; comparing
 * them is left to the cache.
 */
#include "model_cache_files.h"

#include "file_write.h"
#include "model_cache.h"
#include "model_paths.h"
#include "model_tables.h"
#include "module_paths.h"

#include <win/errors.h>
#include <win/files.h>
#include <win/kernel_handles.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>
#include <vector>

namespace {

// Overwrites the last character in any case, so text that fills the whole array loses one
// character.
template <size_t N>
void Terminate(WCHAR (&text)[N]) {
  text[N - 1] = 0;
}

// Tests the entries in use, not those past `count`. `order` must select one of them: with a count
// of 3 it may be 0 to 2, and an empty list needs 0.
BOOL CheckPaperList(const PaperList& list) {
  if (list.count > kPaperListCapacity) return FALSE;
  for (int i = 0; i < list.count; ++i) {
    if (list.index[i] >= kCommonPaperRows) return FALSE;
  }
  return list.count == 0 ? list.order == 0 : list.order < list.count;
}

BOOL CheckShortList(const ShortList& list, DWORD rows) {
  if (list.count > kShortListCapacity) return FALSE;
  for (int i = 0; i < list.count; ++i) {
    if (list.index[i] >= rows) return FALSE;
  }
  return list.count == 0 ? list.order == 0 : list.order < list.count;
}

BOOL CheckPrinterInfo(PrinterInfoRecord& info, DWORD mediaRows) {
  Terminate(info.szModelName);
  if (!CheckPaperList(info.paper) || !CheckPaperList(info.paperInch) || !CheckPaperList(info.paperMm)) return FALSE;
  if (!CheckShortList(info.source, kSourceRows) || !CheckShortList(info.paperType, kPaperTypeRows) ||
      !CheckShortList(info.media, mediaRows)) {
    return FALSE;
  }
  for (SHORT slot : info.sQuality) {
    // -1 is accepted besides the row numbers 0 to kQualityRows - 1.
    if (slot < -1 || slot >= kQualityRows) return FALSE;
  }
  return TRUE;
}

void TerminateDefaults(ModelDefaults& d) {
  Terminate(d.szModelName);
  Terminate(d.szWatermarkId);
  Terminate(d.szWatermarkFace);
}

BOOL CacheFilePath(LPCWSTR section, LPCWSTR key, LPWSTR path) {
  WCHAR name[kModelPathLength];
  if (GetDriverDataFilePath(section, key, name, kModelPathLength, FALSE) == 0) return FALSE;
  return BuildCacheFileName(path, name);
}

}  // namespace

// Adds the text terminators as it goes, so the record may be changed even when the answer is
// FALSE.
BOOL CheckModelRecord(ModelRecord* record) {
  // The media count is bounded first because the next check uses it as the row limit for the media
  // list.
  if (record->wMediaCount > kMediaTypeRowCapacity || record->wSubstCount != kSubstTableRows) return FALSE;
  if (!CheckPrinterInfo(record->info, record->wMediaCount)) return FALSE;
  // The saved-settings image is all zero until a saved set is selected.
  if (!CheckPrinterInfo(record->savedInfo, kMediaTypeRowCapacity)) return FALSE;
  TerminateDefaults(record->defaults);
  TerminateDefaults(record->savedDefaults);
  for (SubstTableRow& row : record->subst) {
    Terminate(row.szFont);
    Terminate(row.szSubstitute);
  }
  return TRUE;
}

// Changes the names in place, so it must be given a writable copy of the rows.
BOOL CheckCommonPaperRows(CommonPaperRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    Terminate(rows[i].szName);
    if (rows[i].portrait.codeLength > kPrintableCodeLength || rows[i].landscape.codeLength > kPrintableCodeLength) {
      return FALSE;
    }
  }
  return TRUE;
}

// With the folder `C:\data`, the name `ab.x.ini` gives `C:\data\ab.cah`. On failure the output is
// an empty string.
BOOL BuildCacheFileName(LPWSTR output, LPCWSTR dataFileName) {
  output[0] = 0;
  if (!dataFileName || !dataFileName[0]) return FALSE;
  size_t stem = 0;
  while (dataFileName[stem] && dataFileName[stem] != u'.') ++stem;
  if (stem >= 256) return FALSE;
  WCHAR folder[kModelPathLength];
  if (!GetDriverDataFolder(folder, kModelPathLength)) return FALSE;
  size_t n = wcslen(folder);
  HRESULT hr = StringCchCopyW(output, kModelPathLength, folder);
  // Adds the backslash only when the folder lacks one; testing for length 0 first keeps `folder[n
  // - 1]` inside the array.
  if (SUCCEEDED(hr) && (n == 0 || folder[n - 1] != u'\\')) hr = StringCchCatW(output, kModelPathLength, u"\\");
  if (SUCCEEDED(hr)) hr = StringCchCatNW(output, kModelPathLength, dataFileName, stem);
  if (SUCCEEDED(hr)) hr = StringCchCatW(output, kModelPathLength, u".cah");
  if (FAILED(hr)) {
    output[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL ReadCacheFile(LPCWSTR path, BYTE* buffer, DWORD size) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // One byte more than the format holds, so that a longer file shows.
  std::vector<BYTE> data(size + 1);
  DWORD read = 0;
  BOOL ok = ReadFile(file, data.data(), size + 1, &read, nullptr);
  CloseHandle(file);
  DWORD word = 0;
  // `word` stays 0 after a short or long read, so it is taken only from a file of the right
  // length. The caller's buffer is written after both tests have passed.
  if (ok && read == size) std::memcpy(&word, data.data(), sizeof(word));
  if (!ok || read != size || word != size) return FALSE;
  std::memcpy(buffer, data.data(), size);
  return TRUE;
}

void WriteCacheFile(LPCWSTR path, const BYTE* data, DWORD size) { WriteFileAtomically(path, data, size, TRUE); }

BOOL ReadCommonCacheFile(CommonPaperTable* table, WORD versions[2]) {
  WCHAR path[kModelPathLength];
  if (!CacheFilePath(u"Common", u"InitDataFile1", path)) return FALSE;
  std::vector<BYTE> data(kCommonCacheFileSize);
  if (!ReadCacheFile(path, data.data(), kCommonCacheFileSize)) return FALSE;
  // The rows are checked in a local copy, so `table` and `versions` change only after the check
  // has passed.
  CommonPaperRow rows[kCommonPaperRows];
  std::memcpy(rows, data.data() + 8, sizeof(rows));
  if (!CheckCommonPaperRows(rows, kCommonPaperRows)) return FALSE;
  std::memcpy(versions, data.data() + 4, 2 * sizeof(WORD));
  std::memcpy(table->rows, rows, sizeof(rows));
  return TRUE;
}

void WriteCommonCacheFile(const CommonPaperTable& table, const WORD versions[2]) {
  // The layout is 4 bytes of size, two 2-byte versions, then the rows: 11784 - 8 leaves 11776
  // bytes for them.
  static_assert(8 + sizeof(table.rows) == kCommonCacheFileSize);
  WCHAR path[kModelPathLength];
  if (!CacheFilePath(u"Common", u"InitDataFile1", path)) return;
  std::vector<BYTE> data(kCommonCacheFileSize);
  DWORD size = kCommonCacheFileSize;
  std::memcpy(data.data(), &size, 4);
  std::memcpy(data.data() + 4, versions, 4);
  std::memcpy(data.data() + 8, table.rows, sizeof(table.rows));
  WriteCacheFile(path, data.data(), kCommonCacheFileSize);
}

// Copies into `record` before checking, so after FALSE the caller must clear it, as
// LoadModelRecord does.
BOOL ReadModelCacheFile(LPCWSTR modelName, ModelRecord* record) {
  // Stops the build when the record's size changes. Fields reordered within the same size pass
  // unnoticed, and existing files would then be read with the wrong meaning.
  static_assert(4 + sizeof(ModelRecord) == kModelCacheFileSize);
  WCHAR path[kModelPathLength];
  if (!CacheFilePath(modelName, u"DefaultFile", path)) return FALSE;
  std::vector<BYTE> data(kModelCacheFileSize);
  if (!ReadCacheFile(path, data.data(), kModelCacheFileSize)) return FALSE;
  std::memcpy(record, data.data() + 4, sizeof(ModelRecord));
  return CheckModelRecord(record);
}

// The record contains its four versions, so this format needs no version words of its own.
void WriteModelCacheFile(LPCWSTR modelName, const ModelRecord& record) {
  WCHAR path[kModelPathLength];
  if (!CacheFilePath(modelName, u"DefaultFile", path)) return;
  std::vector<BYTE> data(kModelCacheFileSize);
  DWORD size = kModelCacheFileSize;
  std::memcpy(data.data(), &size, 4);
  std::memcpy(data.data() + 4, &record, sizeof(ModelRecord));
  WriteCacheFile(path, data.data(), kModelCacheFileSize);
}
