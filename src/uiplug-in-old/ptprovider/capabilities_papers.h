// The paper features of the PrintCapabilities document: the print core's
// PageMediaSize completed for the model, and the fit-to-size targets.
#pragma once

#include "capabilities_build.h"

namespace capabilities {

// The FitToSize options (one per paper the fit can target).
HRESULT AddFitToSizeOptions(Build& b, IXMLDOMElement* fitToSize);
HRESULT UpdatePageMediaSizeCapability(Build& b);

}  // namespace capabilities
