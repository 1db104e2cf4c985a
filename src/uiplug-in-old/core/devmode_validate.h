// Validating the private DEVMODE part against the public DEVMODE and the
// printer's model, the second half of a merge.
#pragma once

#include "model_records.h"
#include "private_devmode.h"

#include <win/devmode.h>
#include <win/printoem.h>
#include <win/types.h>

// The second half of OEMDM_MERGE (also after a PrintTicket conversion, with
// only the printer, the output public DEVMODE and the output part). FALSE
// when either output is missing or the model cannot be found.
BOOL ValidatePrivateDevmode(POEMDMPARAM param);
// Sets or clears the public colour-management fields from the part and the
// model's defaults.
void ApplyModelIcmSettings(DEVMODEW* devmode, const PrivateDevmode* part, const PrinterInfoRecord* info);
