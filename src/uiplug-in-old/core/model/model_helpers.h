// Helpers beside the lookups: the user's measurement system, the poster's
// sheet orientation, the derived words of the private part, collation, the
// printer's information, small number texts and unit conversions.
#pragma once

#include "model_records.h"

#include <win/devmode.h>
#include <win/types.h>

struct PrivateDevmode;

BOOL IsInchLocale();
int ChoosePosterOrientation(const DEVMODEW* devmode, const PrivateDevmode* part, const PrinterInfoRecord* info);
void SyncDetailFlagWords(PrivateDevmode* part);
void SetDevmodeCollate(DEVMODEW* devmode, PrivateDevmode* part, const WORD* value);
// The printer's information at `level` in a fixed global-memory block that
// the caller frees; null on failure.
LPBYTE AllocPrinterInfo(HANDLE printer, DWORD level);
int IntToText(LONG value, LPWSTR output);
LONG TextToInt(LPCWSTR text);
int ParseDecimal(LPCWSTR text, LONG* value);

// Unit conversions between 300-dpi dots and 0.1 mm.
inline DWORD DotsToTenthMm(DWORD dots) { return (dots * 2540 + 1500) / 3000; }
inline DWORD TenthMmToDots(DWORD tenthMm) { return (tenthMm * 3000 + 1270) / 2540; }
