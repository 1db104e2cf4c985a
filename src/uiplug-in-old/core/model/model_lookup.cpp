// Lookups of records and papers.
#include "model_lookup.h"

#include "localized_resources.h"
#include "model_build.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_sources.h"
#include "module_state.h"
#include "number_text.h"

#include <win/strings.h>
#include <win/strsafe.h>
#include <win/sync.h>

#include <cstring>

namespace {

// Answers questions about a model's papers in two steps: a position in the model's paper list
// gives a row number, and that number selects a row of the common paper table or an entry of the
// model record's own per-row arrays. Searches turn a paper id into a position, and several getters
// replace a bad position with the default paper. Readers take no lock, so changes to a record or
// the table are made by replacing it with a changed copy.
WCHAR UpperAscii(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }

// The row of the paper at `index`, or null when the index names no entry.
const CommonPaperRow* PaperRowAt(const PrinterInfoRecord* info, int index) {
  // The capacity test stops a count larger than the array from leading past its end.
  if (!info || index < 0 || index >= info->paper.count || index >= kPaperListCapacity) return nullptr;
  DWORD row = info->paper.index[index];
  return row < kCommonPaperRows ? &GetCommonPaperTable()->rows[row] : nullptr;
}

// An index outside the list stands for the default paper.
int PaperIndexOrDefault(const PrinterInfoRecord* info, int index) {
  if (index >= 0 && index < info->paper.count) return index;
  // The default position is not checked here, so callers must test the result again.
  return static_cast<int>(info->paper.order);
}

const ModelRecord* RecordOf(const PrinterInfoRecord* info) {
  // Type flags and source masks lie in the whole record, not in its printer information, so the
  // record is found again by model name.
  return info ? FindModelRecord(info->szModelName) : nullptr;
}

// Fills the first two placeholders (%d or %s) of `name` with the two texts;
// the name comes from a data file, so it is never used as a format.
void FillPlaceholders(LPCWSTR name, LPCWSTR first, LPCWSTR second, LPWSTR output, size_t length) {
  size_t out = 0;
  int filled = 0;
  auto put = [&](WCHAR c) {
    // Keeps one place for the terminator and drops what doesn't fit; `length` must be at least 1.
    if (out + 1 < length) output[out++] = c;
  };
  for (size_t i = 0; name[i]; ++i) {
    // With the texts "210.0" and "297.0", "%s x %s" becomes "210.0 x 297.0". A third placeholder
    // is copied as it stands.
    if (filled < 2 && name[i] == u'%' && (name[i + 1] == u'd' || name[i + 1] == u's')) {
      for (LPCWSTR t = filled == 0 ? first : second; *t; ++t) put(*t);
      ++filled;
      ++i;
      continue;
    }
    put(name[i]);
  }
  output[out] = 0;
}

}  // namespace

int CompareNoCaseAsciiN(LPCWSTR a, LPCWSTR b, size_t count) {
  // Two nulls are equal; a single null gives 1 on either side, so the result is no sort order for
  // nulls.
  if (!a || !b) return a == b ? 0 : 1;
  for (size_t i = 0; i < count; ++i) {
    WCHAR x = UpperAscii(a[i]);
    WCHAR y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// The largest count leaves the terminator as the only practical end.
int CompareNoCaseAscii(LPCWSTR a, LPCWSTR b) { return CompareNoCaseAsciiN(a, b, static_cast<size_t>(-1)); }

PrinterInfoRecord* GetLocalizedPrinterInfo(LPCWSTR modelName) {
  ModelRecord* record = FindModelRecord(modelName);
  if (!record) return nullptr;
  const PrinterInfoRecord* info = &record->info;
  // Other threads read the record without a lock: when the user's locale
  // changed, a relocalised copy replaces it, and they keep the one they hold.
  const PaperList& variant = IsInchLocale() ? info->paperInch : info->paperMm;
  bool relocalize =
      !(info->dwCapabilityFlags & kCapPaperListFixed) && std::memcmp(&info->paper, &variant, sizeof(PaperList)) != 0;
  if (relocalize) {
    // The fixed-list flag is tested again on the record being edited, since the first test read it
    // without a lock.
    EditModelRecord(modelName, [](ModelRecord* r) {
      if (!(r->info.dwCapabilityFlags & kCapPaperListFixed)) LocalizePaperList(&r->info);
    });
    // The edit leaves `record` pointing at the older copy, so the record is looked up afresh.
    if (ModelRecord* fresh = FindModelRecord(modelName)) record = fresh;
  }
  return &record->info;
}

int FindPaperIndex(const PrinterInfoRecord* info, WORD paperId) {
  if (info) {
    for (int i = 0; i < info->paper.count && i < kPaperListCapacity; ++i) {
      const CommonPaperRow* row = PaperRowAt(info, i);
      if (row && row->wPaperId == paperId) return i;
    }
  }
  // The two negative results matter to GetPaperTypeFlags, which reads kPaperNotFound as paper 256
  // but kIndexNotFound as the default paper.
  return paperId == 0 ? kIndexNotFound : kPaperNotFound;
}

WORD GetPaperIdAt(const PrinterInfoRecord* info, int index) {
  const CommonPaperRow* row = PaperRowAt(info, index);
  return row ? row->wPaperId : 0;
}

WORD GetPaperDisplayName(const PrinterInfoRecord* info, int index, LPWSTR output, WORD width, WORD height, BOOL inch) {
  const CommonPaperRow* row = PaperRowAt(info, index);
  if (!row || !output) return 0;
  if (!(GetPaperTypeFlags(info, index) & 1)) {
    StringCchCopyW(output, kPaperDisplayNameLength, row->szName);
    return row->wPaperId;
  }
  WCHAR w[kFixedPointTextLength] = {};
  WCHAR h[kFixedPointTextLength] = {};
  if (inch) {
    // Turns 0.1 mm into rounded hundredths of an inch: 2100 gives 2101270 / 2540 = 827, or 8.27
    // inches.
    FormatFixedPointNumber(w, kFixedPointTextLength, (width * 1000u + 1270u) / 2540u, 2);
    FormatFixedPointNumber(h, kFixedPointTextLength, (height * 1000u + 1270u) / 2540u, 2);
  } else {
    FormatFixedPointNumber(w, kFixedPointTextLength, width, 1);
    FormatFixedPointNumber(h, kFixedPointTextLength, height, 1);
  }
  FillPlaceholders(row->szName, w, h, output, kPaperDisplayNameLength);
  StringCchCatW(output, kPaperDisplayNameLength, inch ? kInchUnitText : GetMillimetreUnitText());
  return row->wPaperId;
}

WORD LoadPaperName(HMODULE stringLibrary, const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes) {
  int length = sizeBytes / static_cast<int>(sizeof(WCHAR));
  if (!output || length <= 0) return 0;
  output[0] = 0;
  const CommonPaperRow* row = PaperRowAt(info, index);
  if (!row) return 0;
  // Without a library the text stays empty, yet the paper id is still returned.
  if (stringLibrary) LoadLocalizedString(stringLibrary, row->wLongNameId, output, length);
  return row->wPaperId;
}

WORD GetPaperTypeFlags(const PrinterInfoRecord* info, int index) {
  const ModelRecord* record = RecordOf(info);
  if (!record) return 0;
  // An unlisted id is treated as paper 256; if the list lacks that too, the next step falls back
  // to the default paper.
  if (index == kPaperNotFound) index = FindPaperIndex(info, 256);
  if (index < 0 || index >= info->paper.count) index = PaperIndexOrDefault(info, index);
  if (index < 0 || index >= info->paper.count) return 0;
  DWORD row = info->paper.index[index];
  return row < kCommonPaperRows ? record->wPaperTypeFlags[row] : 0;
}

DWORD GetPaperSourceTypeMask(const PrinterInfoRecord* info, int index) {
  const ModelRecord* record = RecordOf(info);
  if (!record) return 0;
  index = PaperIndexOrDefault(info, index);
  if (index < 0 || index >= info->paper.count) return 0;
  DWORD row = info->paper.index[index];
  return row < kCommonPaperRows ? record->dwSourceMask[row] : 0;
}

BOOL GetPaperPhysicalSize(const PrinterInfoRecord* info, int index, WORD* width, WORD* height) {
  const CommonPaperRow* row = PaperRowAt(info, index);
  WORD w = 0;
  WORD h = 0;
  if (row) {
    w = row->wWidthMm;
    h = row->wHeightMm;
    // Only when both sizes are 0 are they derived from dots, in 0.1 mm: 2550 dots give 6478500 /
    // 3000 = 2159.
    if (w == 0 && h == 0) {
      w = static_cast<WORD>(DotsToTenthMm(row->wWidthDots));
      h = static_cast<WORD>(DotsToTenthMm(row->wHeightDots));
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return row ? TRUE : FALSE;
}

BOOL GetPaperPrintableSize(const PrinterInfoRecord* info, int index, int orientation, DWORD* size) {
  if (!info || !size) return FALSE;
  // A bad position yields the default paper's size here, whereas GetPaperPhysicalSize reports
  // failure.
  const CommonPaperRow* row = PaperRowAt(info, PaperIndexOrDefault(info, index));
  if (!row) {
    *size = 0;
    return FALSE;
  }
  const PrintableRecord& p = orientation == 1 ? row->portrait : row->landscape;
  *size = static_cast<DWORD>(p.value[0]) | (static_cast<DWORD>(p.value[1]) << 16);
  return TRUE;
}

WORD ValidateDuplexPaperId(const PrinterInfoRecord* info, WORD paperId) {
  if (paperId >= 357) paperId = 256;
  int index = FindPaperIndex(info, paperId);
  // The index must be tested first: the mask lookup replaces a negative index with the default
  // paper, whose bit 0x100 could then approve an unlisted id.
  if (index >= 0 && (GetPaperSourceTypeMask(info, index) & 0x100)) return paperId;
  // The default paper is returned without testing its own bit 0x100.
  return info ? GetPaperIdAt(info, static_cast<int>(info->paper.order)) : 0;
}

void LoadPaperNames(HMODULE stringLibrary) {
  if (!stringLibrary) return;
  EnterCriticalSection(ModuleLock());
  // The lock is held from this copy until publishing, so that no other holder of the lock can
  // publish a table in between and have it overwritten.
  CommonPaperTable table = *GetCommonPaperTable();
  for (CommonPaperRow& row : table.rows) {
    WCHAR name[kModelNameLength] = {};
    // A row whose string can't be loaded keeps its present name.
    if (LoadLocalizedString(stringLibrary, row.wShortNameId, name, kModelNameLength) > 0) {
      std::memcpy(row.szName, name, sizeof(row.szName));
    }
  }
  PublishCommonPaperTable(table);
  LeaveCriticalSection(ModuleLock());
}
