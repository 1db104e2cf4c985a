// The per-process cache of model records and the common paper table: loads,
// edits, lookups of records, and where each came from.
#pragma once

#include "model_records.h"

#include <win/sync.h>
#include <win/types.h>

// Ensures that the cache holds an up-to-date record for the model; `force`
// rebuilds it from the data files. Always 0.
int LoadModelData(LPCWSTR driverName, BOOL force);
// Replaces the model's record with a copy that `edit` changed and writes
// the copy's cache file, all under the module lock. Readers keep the record
// they hold, whole and unchanged. FALSE when the model has no record or the
// copy cannot be allocated.
BOOL EditModelRecord(LPCWSTR modelName, void (*edit)(ModelRecord* record));
// Frees every record and table (process detach). Pointers handed out
// before become invalid.
void FreeModelDataCache();

// The current paper table: never null, all zero before the first load. It
// is replaced as a whole, never changed in place, so a reader may keep the
// pointer until the process ends.
const CommonPaperTable* GetCommonPaperTable();
// TRUE once section AllPaper has been read in this process.
BOOL IsCommonPaperTableRead();
// Rebuilds the table from InitDataFile2 and merges the predefined user
// papers into the shared INI file (called under the module lock).
void ReloadCommonData();
// Publishes `table` as the current one when it differs from it.
void PublishCommonPaperTable(const CommonPaperTable& table);

// Whether the model's record, and the common table, came from their cache
// files at their last load (rather than from the data files).
BOOL ModelRecordCameFromCacheFile(LPCWSTR modelName);
BOOL CommonTableCameFromCacheFile();

// The model's record and its user defaults, or null when the cache holds
// none; lent until the cache is freed.
ModelRecord* FindModelRecord(LPCWSTR modelName);
ModelDefaults* FindModelDefaults(LPCWSTR modelName);
// The records, in the order the models were first loaded; for the lookups.
struct ModelSlot;
int ModelRecordCount();
