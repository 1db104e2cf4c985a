/*
 * Writes the pixels of a bitmap or a device context to a PNG file on the host, as 8-bit RGB
 * whatever the surface's depth. WritePicture finds the object behind the handle and chooses the
 * surface and the part to save; WritePng encodes it row by row through libpng functions taken from
 * a loaded table. GdiLock is held throughout, so other threads that honour it cannot draw halfway
 * through a picture.
 */
#include <winplat/picture.h>

#include "gdi/dc.h"
#include "gdi/raster_libraries.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace winplat {

namespace {

bool WritePng(const gdi::PixelStore& px, const gdi::RegionData* visible, POINT origin, const std::string& path) {
  const auto& lib = detail::PngLib();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? lib.png_create_info_struct(png) : nullptr;
  bool ok = false;
  int width = px.Width(), height = px.Height();
  RECT area{0, 0, width, height};
  if (visible) {
    RECT box = visible->Box();
    // The region is relative to the window and the surface is not, so the origin is added and the
    // result cut to the surface: a left edge of -10 with an origin of 4 becomes 0. Only the
    // bounding box counts, not the region's shape.
    area = RECT{std::max<LONG>(box.left + origin.x, 0), std::max<LONG>(box.top + origin.y, 0),
                std::min<LONG>(box.right + origin.x, width), std::min<LONG>(box.bottom + origin.y, height)};
  }
  int w = area.right - area.left, h = area.bottom - area.top;
  // libpng reports errors by jumping back here with a nonzero value, which skips the block and
  // leaves ok false for the shared cleanup below.
  if (png && info && w > 0 && h > 0 && !setjmp((*lib.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf))))) {
    lib.png_init_io(png, file);
    lib.png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        // Colours go through the surface's own table or bit layout, so indexed and 16-bit pixels
        // come out as RGB too.
        COLORREF c = px.ColorOf(px.Get(x, y));
        png_byte* p = &row[static_cast<size_t>(x - area.left) * 3];
        p[0] = GetRValue(c);
        p[1] = GetGValue(c);
        p[2] = GetBValue(c);
      }
      lib.png_write_row(png, row.data());
    }
    lib.png_write_end(png, nullptr);
    ok = true;
  }
  lib.png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose comes first so that it runs even after a failure; it also flushes, so a write that
  // fails only then still gives false.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool WritePicture(HGDIOBJ bitmapOrDc, const std::string& hostPath) {
  std::lock_guard lock(gdi::GdiLock());
  auto object = gdi::LookupObject(bitmapOrDc);
  if (!object) return false;
  if (auto bitmap = std::dynamic_pointer_cast<gdi::Bitmap>(object))
    return WritePng(*bitmap->pixels, nullptr, POINT{0, 0}, hostPath);
  auto dc = std::dynamic_pointer_cast<gdi::DeviceContext>(object);
  if (!dc || !dc->Surface()) return false;
  // A window's surface may hold more than the window, so only the visible part is saved.
  if (dc->kind == gdi::DcKind::kWindow)
    return WritePng(*dc->Surface(), &dc->window.visible, dc->window.origin, hostPath);
  return WritePng(*dc->Surface(), nullptr, POINT{0, 0}, hostPath);
}

}  // namespace winplat
