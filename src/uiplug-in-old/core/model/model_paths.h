// Where the model data files are: keys of the driver data file.
#pragma once

#include "model_records.h"

#include <win/types.h>

// A key of the driver data file, preceded by the plug-in's folder when
// `withFolder` is set; the length of the value, 0 when it is absent or not a
// plain file name.
DWORD GetDriverDataFilePath(LPCWSTR section, LPCWSTR key, LPWSTR output, DWORD capacity, BOOL withFolder);
// The full path of InitDataFile3 (empty when it is not named).
void GetInitDataFile3Path(LPWSTR output /* kModelPathLength */);
