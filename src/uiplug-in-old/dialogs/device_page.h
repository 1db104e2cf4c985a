// The device sheet's one page: the printer's installed options, set by hand
// or read from the printer through the network-extension library, and its
// picture. What it edits is the context's device-option record, which the
// sheet's Apply stores.
#pragma once

#include "dialog_helpers.h"
#include "ui_context.h"

#include <win/types.h>

#include <string>
#include <utility>
#include <vector>

// The tray-count row of a model: -1 for a model the table does not name,
// which keeps the row chosen last.
int DeviceTrayRowOfModel(WORD modelId);
const SpinTableRow& DeviceTrayRow(int row);

// The printer picture of the model with `trays` trays shown (the standard
// one included).
UINT GetPrinterPictureId(WORD modelId, int trays, DWORD capabilityFlags);

// A tray count the installed finisher does not allow is stepped over once,
// in the direction the count moved from `previous`; an allowed count, or
// any count without a finisher restriction, comes back as it is.
int StepOverFinisherTrays(int trays, int previous, int minimum, int maximum, WORD finisherType);

// The options the network-extension data file's `Installed` bits give.
void DeviceOptionsFromInstalled(DWORD installed, const PrinterInfoRecord& model, DeviceOptionRecord* options);

// The rows the extension data list shows for one printer's section (the
// keys and values as the data file has them, in order): {first, second}.
std::vector<std::pair<std::u16string, std::u16string>> NetworkExtensionRows(
    const std::vector<std::pair<std::u16string, std::u16string>>& entries);
