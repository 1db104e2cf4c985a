// The PrintCapabilities build's steps, in the order they run.
#pragma once

#include "capabilities_build.h"

namespace capabilities {

// The first failure, else the last step's result.
HRESULT RunSteps(Build& b);

}  // namespace capabilities
