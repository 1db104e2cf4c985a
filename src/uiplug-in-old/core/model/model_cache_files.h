// The binary cache files: the common paper table after InitDataFile1 and
// each model's record after its DefaultFile. They lie in a folder that other
// users can write, so everything read from them is checked before use.
#pragma once

#include "model_records.h"

#include <win/types.h>

inline constexpr DWORD kCommonCacheFileSize = 11784;
inline constexpr DWORD kModelCacheFileSize = 18220;

// Cache files: the data folder, the data file's name up to its first `.`,
// and `.cah`. FALSE when the name is empty or too long.
BOOL BuildCacheFileName(LPWSTR output /* kModelPathLength */, LPCWSTR dataFileName);

// TRUE when the file holds a well-formed table: the rows are copied into
// `table` (its count untouched) and the two versions returned.
BOOL ReadCommonCacheFile(CommonPaperTable* table, WORD versions[2]);
void WriteCommonCacheFile(const CommonPaperTable& table, const WORD versions[2]);
// TRUE when the model's file holds a well-formed record, copied into `record`.
BOOL ReadModelCacheFile(LPCWSTR modelName, ModelRecord* record);
void WriteModelCacheFile(LPCWSTR modelName, const ModelRecord& record);

// Reads a cache file of exactly `size` bytes whose first word is `size`.
BOOL ReadCacheFile(LPCWSTR path, BYTE* buffer, DWORD size);
// Writes the file whole (WriteFileAtomically), so that a reader in another
// process never sees half a file. Failures are ignored.
void WriteCacheFile(LPCWSTR path, const BYTE* data, DWORD size);

// Checks of what a cache file or a data file gave: FALSE when a count, index
// or order names no entry of its table. Text fields get their terminator.
BOOL CheckModelRecord(ModelRecord* record);
BOOL CheckCommonPaperRows(CommonPaperRow* rows, int count);
