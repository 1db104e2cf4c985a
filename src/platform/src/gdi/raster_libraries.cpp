/*
 * Defines the tables through which pixman and libpng functions are reached on demand.
 */
#include "gdi/raster_libraries.h"

namespace winplat::detail {

WINPLAT_ON_DEMAND_TABLE(PixmanFunctions, PixmanLib, "libpixman-1.so.0", WINPLAT_PIXMAN_FUNCTIONS)
WINPLAT_ON_DEMAND_TABLE(PngFunctions, PngLib, "libpng16.so.16", WINPLAT_PNG_FUNCTIONS)

}  // namespace winplat::detail
