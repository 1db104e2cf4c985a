// Lookups of the localised printer information and its papers over the
// model-data cache. Like every lookup of model data, they take no lock and
// return pointers into the cache, which callers never free; a caller loads
// the model (LoadModelData) before it looks anything up.
#pragma once

#include "model_records.h"

#include <win/types.h>

// Not-found results of the index searches.
inline constexpr int kIndexNotFound = -1;
inline constexpr int kPaperNotFound = -2;
inline constexpr int kPaperDisplayNameLength = 64;

// Records.
// The record's printer information with its paper list localised.
PrinterInfoRecord* GetLocalizedPrinterInfo(LPCWSTR modelName);
// 0 when equal once a..z are folded to upper case (no other letters).
int CompareNoCaseAscii(LPCWSTR a, LPCWSTR b);
// The same over at most the first `count` characters.
int CompareNoCaseAsciiN(LPCWSTR a, LPCWSTR b, size_t count);

// Papers, by position in the model's paper list.
int FindPaperIndex(const PrinterInfoRecord* info, WORD paperId);
WORD GetPaperIdAt(const PrinterInfoRecord* info, int index);
// The paper's name (kPaperDisplayNameLength characters); papers whose size
// the user gives show `width` and `height` (0.1 mm) in inches or
// millimetres. Returns the paper id, 0 with nothing written out of range.
WORD GetPaperDisplayName(const PrinterInfoRecord* info, int index, LPWSTR output, WORD width, WORD height, BOOL inch);
WORD LoadPaperName(HMODULE stringLibrary, const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes);
WORD GetPaperTypeFlags(const PrinterInfoRecord* info, int index);
DWORD GetPaperSourceTypeMask(const PrinterInfoRecord* info, int index);
BOOL GetPaperPhysicalSize(const PrinterInfoRecord* info, int index, WORD* width, WORD* height);
// The first two values of the portrait (orientation 1) or landscape
// printable record: the first in the low word, the second in the high word.
BOOL GetPaperPrintableSize(const PrinterInfoRecord* info, int index, int orientation, DWORD* size);
WORD ValidateDuplexPaperId(const PrinterInfoRecord* info, WORD paperId);
void LoadPaperNames(HMODULE stringLibrary);
