// A model's resolutions and print qualities. Lookups take no lock.
#pragma once

#include "model_records.h"

#include <win/types.h>

inline constexpr WORD kNoResolutionCode = 0xFFFF;

// Resolutions: codes -4..-1 pick a quality slot, 300, 600 and 1200 are dpi.
SHORT GetDefaultResolutionCode(const PrinterInfoRecord* info);
WORD FindResolutionCode(const PrinterInfoRecord* info, WORD dpi);
WORD GetResolutionDpi(const PrinterInfoRecord* info, SHORT code);
WORD GetResolutionFlags(const PrinterInfoRecord* info, SHORT code, SHORT alternative);
BOOL GetResolutionXY(const PrinterInfoRecord* info, SHORT code, DWORD* x, DWORD* y, DWORD* level);
