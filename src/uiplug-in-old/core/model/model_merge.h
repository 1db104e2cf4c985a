// The shared INI merges of the predefined user papers and watermarks.
#pragma once

#include <win/types.h>

void MergeUserDefinedPapers(LPCWSTR initDataFile3, int count);
void MergeWatermarkList(LPCWSTR initDataFile3, int count);
