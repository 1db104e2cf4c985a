/*
 * Expands the two function lists into on-demand tables, each naming the library it opens.
 */
#include "fonts/freetype_library.h"

namespace winplat::detail {

WINPLAT_ON_DEMAND_TABLE(FreeTypeFunctions, FreeTypeLib, "libfreetype.so.6", WINPLAT_FREETYPE_FUNCTIONS)
WINPLAT_ON_DEMAND_TABLE(FontconfigFunctions, FontconfigLib, "libfontconfig.so.1", WINPLAT_FONTCONFIG_FUNCTIONS)

}  // namespace winplat::detail
