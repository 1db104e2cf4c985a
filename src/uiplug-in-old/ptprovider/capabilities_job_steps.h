// The later steps of the PrintCapabilities build: the watermark, and
// colour, toner, finishing, layout and the device settings.
#pragma once

#include "capabilities_build.h"

namespace capabilities {

HRESULT WatermarkStep(Build& b);
// Steps 24 to 38: colour, toner, finishing, layout and the device settings.
HRESULT LaterSteps(Build& b);

}  // namespace capabilities
