// What the print core asks of the private DEVMODE part, but for its
// validation: defaults, conversion of another part, and finding the part
// inside a DEVMODE.
#pragma once

#include "model_records.h"
#include "private_devmode.h"

#include <win/devmode.h>
#include <win/printoem.h>
#include <win/types.h>

#include <cstddef>

// OEMDM_DEFAULT: the output part gets the model's defaults and the input
// public DEVMODE its defaults. FALSE, nothing written, without the printer's
// driver or its model data.
BOOL SetDefaultPrivateDevmode(POEMDMPARAM param);
// OEMDM_CONVERT and the first half of OEMDM_MERGE. FALSE when either part is
// missing or no defaults can be had for a part of another signature.
BOOL ConvertPrivateDevmode(POEMDMPARAM param);
// The private part inside a full DEVMODE of `bufferBytes` bytes, or null. A
// part is found only where all its bytes lie inside both the driver-extra
// area and the buffer.
PrivateDevmode* FindPrivateDevmode(DEVMODEW* devmode, size_t bufferBytes);

// The model defaults of the part alone, for `driverName`'s model; without a
// public DEVMODE offset 1432 holds the fields the defaults set. FALSE when
// the model's data cannot be found.
BOOL FillPrivateDevmodeDefaults(HANDLE printer, LPCWSTR driverName, PrivateDevmode* part, DEVMODEW* publicDevmode);
// The printer's driver (model) name into `name` (kModelNameLength).
BOOL GetPrinterModelName(HANDLE printer, LPWSTR name);
// The model of a part: by the name the part carries when that model is
// loaded, else the printer's own model (loaded when needed). Null when
// neither can be had.
PrinterInfoRecord* FindPartModel(HANDLE printer, const PrivateDevmode* part);

// Shared with validation.
void SetPagesPerSheetFromChoice(PrivateDevmode* part);
LONG PosterPagesForChoice(DWORD choice);
WORD DefaultSourceId(const PrinterInfoRecord* info);
