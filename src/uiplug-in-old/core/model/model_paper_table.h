// The common paper table from the common paper file.
#pragma once

#include "model_records.h"

#include <win/types.h>

// Fills `table` from section AllPaper of the paper file; returns the number
// of rows read. Rows past the last one read are left as they were.
int ReadAllPaperTable(LPCWSTR paperFile, CommonPaperTable* table);
