// The version text that the version dialog shows, from the version file.
#pragma once

#include <win/types.h>

inline constexpr DWORD kVersionTextLength = 256;
// The version text of the version file (output of kVersionTextLength).
BOOL ReadVersionStrings(LPCWSTR versionFile, LPWSTR output);
