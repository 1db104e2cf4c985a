// Section AllPaper of the common paper file.
#include "model_paper_table.h"

#include "model_parse.h"
#include "model_tables.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

// Fills the common paper table from numbered keys, one row per number from 1 upwards. Each main
// line is read left to right by a cursor; string ids then come from a fixed table, and further
// keys add printable areas and metric sizes. One text buffer serves every key, so a line must be
// fully parsed before the next is read.
constexpr WCHAR kAllPaper[] = u"AllPaper";

// Returns 0 for a missing or empty key, which ends the row loop or skips an optional part.
DWORD ReadRowKey(LPCWSTR paperFile, LPCWSTR format, int n, LPWSTR text) {
  WCHAR key[32];
  StringCchPrintfW(key, 32, format, n);
  return GetPrivateProfileStringW(kAllPaper, key, u"", text, kModelTextLength, paperFile);
}

// The string ids come from the id table, searched forward from the row's own
// position, so a paper's place in the section picks one of two string pairs.
void TakeStringIds(CommonPaperRow& row, int position) {
  // The first entry serves when no match lies at or after `position`, even if one lies before it.
  const PaperIdRow* found = &kPaperIdTable[0];
  for (int i = position; i < kPaperIdRows; ++i) {
    if (kPaperIdTable[i].paperId == row.wPaperId) {
      found = &kPaperIdTable[i];
      break;
    }
  }
  row.wShortNameId = found->shortNameId;
  row.wLongNameId = found->longNameId;
}

void ReadPrintable(LPWSTR text, PrintableRecord& out) {
  LPWSTR cursor = text;
  for (WORD& v : out.value) {
    v = static_cast<WORD>(ParseUIntValue(cursor));
    StepOverSeparator(cursor);
  }
  DWORD k = ParseUIntValue(cursor);
  StepOverSeparator(cursor);
  // The length is capped to the array, but codeLength keeps the stated length even when the quoted
  // text is shorter; the remaining bytes are 0.
  if (k > kPrintableCodeLength) k = kPrintableCodeLength;
  out.codeLength = static_cast<WORD>(k);
  LPCWSTR code = ParseQuotedValue(cursor);
  std::memset(out.code, 0, sizeof(out.code));
  for (DWORD i = 0; i < k && code[i]; ++i) out.code[i] = static_cast<BYTE>(code[i] & 0xFF);
}

}  // namespace

int ReadAllPaperTable(LPCWSTR paperFile, CommonPaperTable* table) {
  if (!paperFile || !paperFile[0]) return 0;
  int rows = 0;
  WCHAR text[kModelTextLength];
  // A gap ends the table: without AllPaper5, AllPaper6 is not read.
  for (int n = 1; rows < kCommonPaperRows && ReadRowKey(paperFile, u"AllPaper%d", n, text) > 0; ++n) {
    CommonPaperRow& row = table->rows[n - 1];
    LPWSTR cursor = text;
    row.wPaperId = static_cast<WORD>(ParseUIntValue(cursor));
    StepOverSeparator(cursor);
    LPCWSTR name = ParseQuotedValue(cursor);
    std::memset(row.szName, 0, sizeof(row.szName));
    StringCchCopyNW(row.szName, kModelNameLength, name, kModelNameLength - 1);
    StepOverSeparator(cursor);
    row.wValue3 = static_cast<WORD>(ParseUIntValue(cursor));
    StepOverSeparator(cursor);
    row.dwValue4 = ParseUIntValue(cursor);
    StepOverSeparator(cursor);
    row.wWidthDots = static_cast<WORD>(ParseUIntValue(cursor));
    StepOverSeparator(cursor);
    row.wHeightDots = static_cast<WORD>(ParseUIntValue(cursor));
    TakeStringIds(row, n - 1);

    // A missing printable key leaves the row's earlier record in place, unlike the metric sizes,
    // which are reset.
    if (ReadRowKey(paperFile, u"AllPaper_port%d", n, text) > 0) ReadPrintable(text, row.portrait);
    if (ReadRowKey(paperFile, u"AllPaper_land%d", n, text) > 0) ReadPrintable(text, row.landscape);
    // Zeros make GetPaperPhysicalSize derive the size from dots when the metric key is missing.
    row.wWidthMm = 0;
    row.wHeightMm = 0;
    if (ReadRowKey(paperFile, u"AllPaper_mmSize%d", n, text) > 0) {
      cursor = text;
      row.wWidthMm = static_cast<WORD>(ParseUIntValue(cursor));
      StepOverSeparator(cursor);
      row.wHeightMm = static_cast<WORD>(ParseUIntValue(cursor));
    }
    ++rows;
  }
  table->count = static_cast<WORD>(rows);
  return rows;
}
