// pixman for regions and libpng for pictures, opened at their first call
// (base/on_demand.h).
#pragma once

#include "base/on_demand.h"

#include <pixman.h>
#include <png.h>

namespace winplat::detail {

// This list drives both the members of PixmanFunctions and the table defined for PixmanLib(), so a
// function is added or dropped here and nowhere else.
#define WINPLAT_PIXMAN_FUNCTIONS(X)     \
  X(pixman_region32_contains_point)     \
  X(pixman_region32_contains_rectangle) \
  X(pixman_region32_copy)               \
  X(pixman_region32_equal)              \
  X(pixman_region32_extents)            \
  X(pixman_region32_fini)               \
  X(pixman_region32_init)               \
  X(pixman_region32_init_rect)          \
  X(pixman_region32_init_rects)         \
  X(pixman_region32_intersect)          \
  X(pixman_region32_n_rects)            \
  X(pixman_region32_not_empty)          \
  X(pixman_region32_rectangles)         \
  X(pixman_region32_subtract)           \
  X(pixman_region32_translate)          \
  X(pixman_region32_union)

// Works like the pixman list and holds calls for writing pictures. png_set_longjmp_fn is among
// them because libpng's png_jmpbuf macro expands to a call of it.
#define WINPLAT_PNG_FUNCTIONS(X) \
  X(png_create_info_struct)      \
  X(png_create_write_struct)     \
  X(png_destroy_write_struct)    \
  X(png_init_io)                 \
  X(png_set_IHDR)                \
  X(png_set_longjmp_fn)          \
  X(png_write_end)               \
  X(png_write_info)              \
  X(png_write_row)

// Each listed name expands to one member.
struct PixmanFunctions {
  WINPLAT_PIXMAN_FUNCTIONS(WINPLAT_ON_DEMAND_MEMBER)
};
struct PngFunctions {
  WINPLAT_PNG_FUNCTIONS(WINPLAT_ON_DEMAND_MEMBER)
};

// Callers get a const reference, so the table is shared and cannot be altered through it.
const PixmanFunctions& PixmanLib();
const PngFunctions& PngLib();

}  // namespace winplat::detail
