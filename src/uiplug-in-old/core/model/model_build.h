// Building a model's record from its two model data files over the built-in
// values.
#pragma once

#include "model_records.h"

#include <win/types.h>

// The full paths of a model's two data files; an empty path stands for a
// file the driver data file does not name.
struct ModelFiles {
  WCHAR defaultFile[kModelPathLength];
  WCHAR customFile[kModelPathLength];
};

// Fills both paths from the model's section of the driver data file.
void GetModelFiles(LPCWSTR modelName, ModelFiles& files);

// Text keys: CustomFile first, then DefaultFile, then `builtin` (which may
// be null for none); an empty value counts as absent. Returns the length.
DWORD ReadModelText(const ModelFiles& files, LPCWSTR section, LPCWSTR key, LPCWSTR builtin, LPWSTR output,
                    DWORD length);
// Integer keys: DefaultFile over `builtin`, then CustomFile over that.
INT ReadModelInt(const ModelFiles& files, LPCWSTR section, LPCWSTR key, INT builtin);

// Fills the record from the model's data files. Leaves the valid word and
// the version words alone. `stringLibrary` is the model's string resource
// library (null when there is none).
void BuildModelRecord(LPCWSTR modelName, ModelRecord* record);
void BuildModelRecordFrom(LPCWSTR modelName, const ModelFiles& files, HMODULE stringLibrary, ModelRecord* record);

// The readers BuildModelRecord is made of.
void ReadPrinterInfo(const ModelFiles& files, HMODULE stringLibrary, PrinterInfoRecord* info, LPCWSTR modelName);
DWORD ReadCapabilityFlags(const ModelFiles& files, HMODULE stringLibrary);
// Yes sets `bit` in `flags`, no clears it, anything else keeps it.
void ReadPrinterInfoFlag(const ModelFiles& files, LPCWSTR key, DWORD bit, DWORD& flags);
// A comma list of row indexes; entries that name no row of a table of
// `rows` rows are left out. Returns the count.
int ReadPrinterInfoList(const ModelFiles& files, DWORD* list, int capacity, int rows, LPCWSTR key, LPCWSTR builtin);
void ReadSubstTable(ModelRecord* record, LPCWSTR defaultFile);
void ReadUserSizeLimits(const ModelFiles& files, ModelRecord* record);

// Copies the inch or millimetre variant over the main paper list, by the
// user's locale; returns TRUE when that changed the record.
BOOL LocalizePaperList(PrinterInfoRecord* info);
