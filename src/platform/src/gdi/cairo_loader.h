// Cairo rasterises GDI's text and nothing else, yet linking it would load
// it, X11 and xcb into every process that loads the platform, a print job
// included. So the library is opened at the first font or text call that
// needs it and called through one table typed from its own headers.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

namespace winplat::gdi {

#define WINPLAT_CAIRO_FUNCTIONS(X)         \
  X(cairo_create)                          \
  X(cairo_destroy)                         \
  X(cairo_font_face_destroy)               \
  X(cairo_font_face_reference)             \
  X(cairo_font_face_status)                \
  X(cairo_font_options_create)             \
  X(cairo_font_options_destroy)            \
  X(cairo_font_options_set_antialias)      \
  X(cairo_font_options_set_hint_metrics)   \
  X(cairo_ft_font_face_create_for_pattern) \
  X(cairo_ft_font_face_set_synthesize)     \
  X(cairo_ft_scaled_font_lock_face)        \
  X(cairo_ft_scaled_font_unlock_face)      \
  X(cairo_image_surface_create)            \
  X(cairo_image_surface_get_data)          \
  X(cairo_image_surface_get_stride)        \
  X(cairo_matrix_init_identity)            \
  X(cairo_matrix_init_scale)               \
  X(cairo_rotate)                          \
  X(cairo_scaled_font_create)              \
  X(cairo_scaled_font_destroy)             \
  X(cairo_scaled_font_get_font_options)    \
  X(cairo_scaled_font_glyph_extents)       \
  X(cairo_scaled_font_status)              \
  X(cairo_set_font_options)                \
  X(cairo_set_scaled_font)                 \
  X(cairo_set_source_rgba)                 \
  X(cairo_show_glyphs)                     \
  X(cairo_surface_destroy)                 \
  X(cairo_surface_flush)                   \
  X(cairo_surface_status)                  \
  X(cairo_translate)

struct CairoLibrary {
#define WINPLAT_CAIRO_MEMBER(name) decltype(&::name) name = nullptr;
  WINPLAT_CAIRO_FUNCTIONS(WINPLAT_CAIRO_MEMBER)
#undef WINPLAT_CAIRO_MEMBER
};

// The table, the library opened on the process's first call. Null, with the
// last error set, when the library cannot be opened or lacks a function:
// the caller fails as a GDI call that cannot draw.
const CairoLibrary* Cairo();

}  // namespace winplat::gdi
