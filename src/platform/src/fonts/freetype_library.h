// FreeType and fontconfig, opened at the first font call (base/on_demand.h).
#pragma once

#include "base/on_demand.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

namespace winplat::detail {

// The one list of FreeType functions reachable through FreeTypeLib(). X is applied to each name,
// once for the struct's members and once for the table in the .cpp file, so a new function is
// added here and nowhere else.
#define WINPLAT_FREETYPE_FUNCTIONS(X) \
  X(FT_Done_Face)                     \
  X(FT_Done_FreeType)                 \
  X(FT_Get_Advance)                   \
  X(FT_Get_Char_Index)                \
  X(FT_Get_Font_Format)               \
  X(FT_Get_Sfnt_Name)                 \
  X(FT_Get_Sfnt_Name_Count)           \
  X(FT_Get_Sfnt_Table)                \
  X(FT_Init_FreeType)                 \
  X(FT_Load_Glyph)                    \
  X(FT_New_Face)                      \
  X(FT_Outline_Decompose)             \
  X(FT_Select_Charmap)

// Works like the list above. The release functions stand beside what they release: FcStrListDone
// for the lists the FcConfigGet calls return, FcStrFree for the name from FcConfigGetFilename.
#define WINPLAT_FONTCONFIG_FUNCTIONS(X) \
  X(FcConfigGetCacheDirs)               \
  X(FcConfigGetConfigDirs)              \
  X(FcConfigGetConfigFiles)             \
  X(FcConfigGetFilename)                \
  X(FcConfigGetFontDirs)                \
  X(FcConfigSubstitute)                 \
  X(FcDefaultSubstitute)                \
  X(FcFontList)                         \
  X(FcFontSetDestroy)                   \
  X(FcFontSort)                         \
  X(FcInitLoadConfigAndFonts)           \
  X(FcLangNormalize)                    \
  X(FcObjectSetBuild)                   \
  X(FcObjectSetDestroy)                 \
  X(FcPatternAddBool)                   \
  X(FcPatternAddDouble)                 \
  X(FcPatternAddInteger)                \
  X(FcPatternAddString)                 \
  X(FcPatternCreate)                    \
  X(FcPatternDestroy)                   \
  X(FcPatternGetBool)                   \
  X(FcPatternGetInteger)                \
  X(FcPatternGetString)                 \
  X(FcStrFree)                          \
  X(FcStrListDone)                      \
  X(FcStrListNext)                      \
  X(FcWeightFromOpenTypeDouble)

// The members bear the functions' own names, so a call reads as `lib.FcConfigGetFilename(config,
// nullptr)`.
struct FreeTypeFunctions {
  WINPLAT_FREETYPE_FUNCTIONS(WINPLAT_ON_DEMAND_MEMBER)
};
struct FontconfigFunctions {
  WINPLAT_FONTCONFIG_FUNCTIONS(WINPLAT_ON_DEMAND_MEMBER)
};

// Calls go through the returned table. Calling an FT_ or Fc function directly would make the
// program need the library at link time.
const FreeTypeFunctions& FreeTypeLib();
const FontconfigFunctions& FontconfigLib();

}  // namespace winplat::detail
