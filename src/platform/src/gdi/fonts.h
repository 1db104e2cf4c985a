// Fonts: a LOGFONT made real for a size in device pixels. The face comes
// from the same fontconfig lookup the DirectWrite surface uses; Cairo's
// FreeType backend loads it and rasterises its glyphs. Metrics follow GDI:
// the cell is the OS/2 table's Windows ascent and descent, a positive
// height asks for the cell and a negative one for the em.
#pragma once

#include "gdi/objects.h"

#include <win/gdi_types.h>

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace winplat::gdi {

struct CairoLibrary;

class Font : public GdiObject {
 public:
  explicit Font(const LOGFONTW& lf) : GdiObject(OBJ_FONT), logfont(lf) {}
  LOGFONTW logfont;
};

class RealFont {
 public:
  RealFont(const CairoLibrary& cairo, cairo_font_face_t* face, cairo_scaled_font_t* scaled);
  ~RealFont();
  RealFont(const RealFont&) = delete;
  RealFont& operator=(const RealFont&) = delete;

  const CairoLibrary& Library() const { return cairo_; }
  cairo_scaled_font_t* Scaled() const { return scaled_; }
  uint16_t Glyph(char32_t c) const;
  // Advance of a glyph in whole device pixels.
  int Advance(uint16_t glyph) const;

  // GDI's metrics, in device pixels.
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int underlinePosition = 0;  // below the baseline
  int underlineThickness = 1;
  int strikeoutPosition = 0;  // above the baseline
  int strikeoutThickness = 1;
  int weight = FW_NORMAL;
  bool italic = false;
  bool fixedPitch = false;
  bool antialias = false;
  double ppem = 0;
  double scaleX = 1;
  std::u16string family;
  LOGFONTW logfont{};  // as asked, height in device pixels

 private:
  const CairoLibrary& cairo_;
  cairo_font_face_t* face_;
  cairo_scaled_font_t* scaled_;
  mutable std::vector<int> advanceCache_;
};

// The font for the logical font at a device height (the LOGFONT's height
// already scaled to device pixels); null, with the last error set, when text
// cannot be drawn here, and null when the machine has no outline font at all.
std::shared_ptr<RealFont> RealizeFont(const LOGFONTW& logfont);

}  // namespace winplat::gdi
