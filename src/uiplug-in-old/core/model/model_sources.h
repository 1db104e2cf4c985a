// Lookups of a model's sources, paper types and media types, and the names
// the string library gives them. Lookups take no lock and lend pointers into
// the model-data cache.
#pragma once

#include "model_records.h"
#include "model_tables.h"

#include <win/types.h>

// Source indexes from here on are positions in the paper-type list.
inline constexpr int kPaperTypeIndexBase = 256;

int FindSourceIndex(const PrinterInfoRecord* info, SHORT sourceId);
int FindPaperTypeIndex(const PrinterInfoRecord* info, WORD paperTypeId);
BOOL GetSourceName(const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes);
BOOL GetPaperTypeName(const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes);
SHORT GetSourceIdAt(const PrinterInfoRecord* info, int index);
WORD GetPaperTypeIdAt(const PrinterInfoRecord* info, int index);
// The names are loaded under the module lock and read without one; the
// unit text stays valid until the names are freed.
void LoadSourceNames(HMODULE stringLibrary);
void LoadPaperTypeNames(HMODULE stringLibrary);
LPCWSTR GetMillimetreUnitText();
// With the model-data cache (process detach).
void FreeSourceAndPaperTypeNames();
int FindMediaTypeIndex(const PrinterInfoRecord* info, WORD mediaId);
const MediaTypeRow* GetMediaTypeRow(const PrinterInfoRecord* info, int index);
