// A model's user defaults: the built-in block and what the model data
// files set over it.
#pragma once

#include "model_records.h"

#include <win/types.h>

// The model's user defaults from one model data file over `source` (the
// built-in block on the first pass, the record's own on the second).
void ReadModelDefaultSettings(ModelRecord* record, LPCWSTR modelName, LPCWSTR modelFile, const ModelDefaults& source,
                              BOOL secondPass, HMODULE stringLibrary);
// The built-in user defaults.
const ModelDefaults& BuiltinModelDefaults();
// Merges the predefined watermarks of InitDataFile3 into the shared INI file
// when its WatermarkList section announces any.
void MergePredefinedWatermarks();
