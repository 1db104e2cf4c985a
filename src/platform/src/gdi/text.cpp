// Text: Cairo rasterises the glyphs into a coverage mask, and the mask is
// laid onto the surface here, so that text obeys the DC's clip region, its
// background mode and GDI's alignment rules on every surface format.
#include "gdi/text.h"

#include "fonts/dwrite_fonts.h"
#include "gdi/cairo_loader.h"
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winplat::gdi {

// Scales the logical font to device pixels and realises that. The scale's sign is dropped, so the
// sign of lfHeight keeps its meaning (cell or character height): -12 at a scale of 2 or -2 becomes
// -24.
std::shared_ptr<RealFont> DcFont(const DeviceContext& dc) {
  LOGFONTW lf = dc.state.font ? dc.state.font->logfont : LOGFONTW{};
  lf.lfHeight = static_cast<LONG>(std::lround(lf.lfHeight * std::fabs(dc.ScaleY())));
  lf.lfWidth = static_cast<LONG>(std::lround(lf.lfWidth * std::fabs(dc.ScaleX())));
  // A height of 0 asks for the default size, so a small font that rounds to 0 is held at one
  // pixel, with its sign kept, instead of suddenly growing.
  if (dc.state.font && dc.state.font->logfont.lfHeight != 0 && lf.lfHeight == 0)
    lf.lfHeight = dc.state.font->logfont.lfHeight < 0 ? -1 : 1;
  return RealizeFont(lf);
}

// Produces three arrays of equal length (glyph, advance in device pixels, index of the first code
// unit) and the sum of the advances. One glyph may stand for two code units, so callers must go
// through sourceIndex to get back to the text.
TextRun LayoutText(const RealFont& font, const WCHAR* text, int count, bool glyphIndexes) {
  TextRun run;
  for (int i = 0; i < count; ++i) {
    uint16_t glyph;
    int first = i;
    if (glyphIndexes) {
      glyph = text[i];
    } else {
      char32_t c = text[i];
      // A surrogate pair is joined into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. A surrogate without its partner is looked up as it stands.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      }
      glyph = font.Glyph(c);
    }
    int advance = font.Advance(glyph);
    run.glyphs.push_back(glyph);
    run.advances.push_back(advance);
    run.sourceIndex.push_back(first);
    run.width += advance;
  }
  return run;
}

// Undoes the scaling of DcFont: 30 device pixels at a scale of 2 are 15 logical units. A scale of
// 0 counts as 1 to avoid dividing by zero.
int LogicalWidth(const DeviceContext& dc, int device) {
  double s = std::fabs(dc.ScaleX());
  return static_cast<int>(std::lround(device / (s ? s : 1)));
}

int LogicalHeight(const DeviceContext& dc, int device) {
  double s = std::fabs(dc.ScaleY());
  return static_cast<int>(std::lround(device / (s ? s : 1)));
}

namespace {

// Used both for points and for directions in device space, where y grows downwards. Fractions are
// kept until a shape is finally rounded to pixels.
struct Vec {
  double x, y;
};

// Fills the parallelogram at `o` spanned by a and b with one value.
void FillQuad(Painter& painter, Vec o, Vec a, Vec b, uint32_t value, const RECT* clip) {
  auto pt = [](double x, double y) {
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  };
  // The corners follow the outline in order, so the polygon doesn't cross itself at any angle.
  POINT quad[4] = {pt(o.x, o.y), pt(o.x + a.x, o.y + a.y), pt(o.x + a.x + b.x, o.y + a.y + b.y),
                   pt(o.x + b.x, o.y + b.y)};
  INT four = 4;
  for (const Span& s : PolygonSpans(quad, &four, 1, WINDING)) {
    painter.EachPixel(s.y, s.x0, s.x1, [&](int x, int y, uint32_t* d) {
      // These callbacks return true only when they have written the pixel.
      if (clip && (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)) return false;
      *d = value;
      return true;
    });
  }
}

// Draws the glyphs with their pen positions along the baseline from
// `origin`, turned by `angle` radians counter-clockwise.
void DrawGlyphs(Painter& painter, const RealFont& font, const std::vector<uint16_t>& glyphs,
                const std::vector<int>& positions, int width, Vec origin, double angle, COLORREF color,
                const RECT* clip) {
  const CairoLibrary& cairo = font.Library();
  double c = std::cos(angle), s = std::sin(angle);
  // The text's box, turned, with room for overhangs on every side.
  double pad = font.ppem * 0.5 + 2;
  // Measured from the pen origin with y downwards, so the ascent is negative. The padding is half
  // the font size plus two pixels.
  double left = -pad, right = width + pad, top = -(font.ascent + pad), bottom = font.descent + pad;
  double xs[4], ys[4];
  int k = 0;
  // All four corners are turned and their extremes taken below, because at a slant any of them may
  // be the outermost. At angle 0 this adds just u and v to the origin.
  for (double u : {left, right})
    for (double v : {top, bottom}) {
      xs[k] = origin.x + u * c + v * s;
      ys[k] = origin.y - u * s + v * c;
      ++k;
    }
  // Limiting the mask to the clip's bounding box keeps it small even for a very long text that is
  // mostly out of view.
  RECT box = painter.Clip().Box();
  int x0 = std::max<int>(static_cast<int>(std::floor(*std::min_element(xs, xs + 4))), box.left);
  int y0 = std::max<int>(static_cast<int>(std::floor(*std::min_element(ys, ys + 4))), box.top);
  int x1 = std::min<int>(static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))), box.right);
  int y1 = std::min<int>(static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))), box.bottom);
  // Nothing can show, and cairo must not be asked for a surface without area.
  if (x1 <= x0 || y1 <= y0) return;
  cairo_surface_t* mask = cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
  // cairo reports failure through the surface's status rather than a null pointer, and the failed
  // surface is still released like any other.
  if (cairo.cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo.cairo_surface_destroy(mask);
    return;
  }
  cairo_t* cr = cairo.cairo_create(mask);
  // Moving before turning makes the text rotate about its own origin. Subtracting x0 and y0
  // converts device coordinates to those of the mask.
  cairo.cairo_translate(cr, origin.x - x0, origin.y - y0);
  // Positive angles in cairo turn clockwise when y points down, hence the minus sign.
  cairo.cairo_rotate(cr, -angle);
  cairo.cairo_set_scaled_font(cr, font.Scaled());
  // cairo_set_font_options keeps its own copy, so the options can be destroyed straight away.
  cairo_font_options_t* options = cairo.cairo_font_options_create();
  cairo.cairo_scaled_font_get_font_options(font.Scaled(), options);
  cairo.cairo_set_font_options(cr, options);
  cairo.cairo_font_options_destroy(options);
  cairo.cairo_set_source_rgba(cr, 0, 0, 0, 1);
  std::vector<cairo_glyph_t> cg;
  // Every glyph sits at y = 0; the rotation set above tilts the whole baseline.
  for (size_t i = 0; i < glyphs.size(); ++i) cg.push_back({glyphs[i], static_cast<double>(positions[i]), 0});
  cairo.cairo_show_glyphs(cr, cg.data(), static_cast<int>(cg.size()));
  cairo.cairo_destroy(cr);
  // Pending drawing has to reach memory before the bytes are read directly. The data belongs to
  // the surface, which therefore lives until the loop is done.
  cairo.cairo_surface_flush(mask);
  const unsigned char* data = cairo.cairo_image_surface_get_data(mask);
  int stride = cairo.cairo_image_surface_get_stride(mask);
  PixelStore& px = *painter.Pixels();
  uint32_t value = painter.ValueOf(color);
  // Blending needs direct colours, so surfaces under 16 bits and fonts without antialiasing use a
  // threshold at half coverage (128) instead.
  bool blend = font.antialias && px.Bits() >= 16;
  for (int y = y0; y < y1; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y - y0) * stride;
    painter.EachPixel(y, x0, x1, [&](int x, int yy, uint32_t* d) {
      if (clip && (x < clip->left || x >= clip->right || yy < clip->top || yy >= clip->bottom)) return false;
      int a = row[x - x0];
      if (!blend) {
        if (a < 128) return false;
        *d = value;
        return true;
      }
      if (a == 0) return false;
      COLORREF under = px.ColorOf(*d);
      // Adding 127 rounds to the nearest step: white under black text at coverage 128 gives (255 *
      // 127 + 127) / 255 = 127. Coverage 255 yields exactly the text colour.
      auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
      *d = px.ValueOf(RGB(mix(GetRValue(color), GetRValue(under)), mix(GetGValue(color), GetGValue(under)),
                          mix(GetBValue(color), GetBValue(under))));
      return true;
    });
  }
  cairo.cairo_surface_destroy(mask);
}

}  // namespace

}  // namespace winplat::gdi

namespace winplat::gdi {

// Works in a fixed order: the opaque rectangle, layout, alignment, the current position, the
// background box, the glyphs and last the underline and strikeout bars. Each layer goes over the
// one before, so the order can't be changed freely.
bool DrawTextRun(DeviceContext& dc, int x, int y, UINT options, const RECT* lprect, LPCWSTR text, UINT count,
                 const INT* lpDx) {
  if (count > 0 && !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (count > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Nothing is drawn, not even the opaque rectangle, when the glyphs cannot be.
  if (count > 0 && !Cairo()) return false;
  Painter painter(dc);
  std::shared_ptr<RealFont> font = DcFont(dc);
  RECT deviceRect{};
  if (lprect) {
    POINT a = dc.ToDevice(lprect->left, lprect->top), b = dc.ToDevice(lprect->right, lprect->bottom);
    // A mapping may flip an axis, so the corners are sorted again after conversion.
    deviceRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // Comes before the test for an empty text, so a call with a count of 0 and ETO_OPAQUE fills a
  // rectangle.
  if (painter.Ready() && lprect && (options & ETO_OPAQUE)) {
    BrushInk bk = painter.MakeSolid(dc.state.bkColor);
    painter.PatBlt(deviceRect, bk, PATCOPY);
  }
  if (!font || count == 0) return true;
  TextRun run = LayoutText(*font, text, static_cast<int>(count), (options & ETO_GLYPH_INDEX) != 0);
  // Caller's advances replace the font's, one per code unit (x, y pairs
  // with ETO_PDY; only x is used).
  if (lpDx) {
    run.width = 0;
    // The array is indexed by code unit, so a surrogate pair takes the entry of its first unit.
    // With ETO_PDY the entries are pairs, and the unit at index 3 reads lpDx[6].
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      int idx = run.sourceIndex[i];
      int dxLogical = (options & ETO_PDY) ? lpDx[2 * idx] : lpDx[idx];
      run.advances[i] = static_cast<int>(std::lround(dxLogical * std::fabs(dc.ScaleX())));
      run.width += run.advances[i];
    }
  }
  // The escapement is in tenths of a degree, so 900 is a quarter turn.
  double angle = dc.state.font ? dc.state.font->logfont.lfEscapement * M_PI / 1800.0 : 0;
  double c = std::cos(angle), s = std::sin(angle);
  // Unit vectors along the baseline and away from it towards the ascent. Level text has along (1,
  // 0) and up (0, -1); at 90 degrees they are (0, -1) and (-1, 0), so the text climbs the screen.
  Vec along{c, -s}, up{-s, -c};
  POINT ref =
      (dc.state.textAlign & TA_UPDATECP) ? dc.ToDevice(dc.state.position.x, dc.state.position.y) : dc.ToDevice(x, y);
  // TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so each works as
  // the mask for its group and the values have to be compared whole.
  UINT h = dc.state.textAlign & TA_CENTER, v = dc.state.textAlign & TA_BASELINE;
  // Moves the reference point back to the start of the text: a run of 100 pixels shifts by -100
  // for right and -50 for centre.
  double ax = h == TA_RIGHT ? -run.width : h == TA_CENTER ? -run.width / 2.0 : 0;
  // The distance from the reference point to the baseline, measured along up: with top alignment
  // the baseline lies one ascent below it, with bottom alignment one descent above.
  double ay = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? font->descent : -font->ascent;
  Vec origin{ref.x + ax * along.x + ay * up.x, ref.y + ax * along.y + ay * up.y};
  if (dc.state.textAlign & TA_UPDATECP) {
    // The current position moves to the end of the text (or stays at its
    // start for right alignment, which grows leftwards).
    double move = h == TA_RIGHT ? -run.width : h == TA_CENTER ? 0 : run.width;
    POINT end = dc.ToLogical(static_cast<int>(std::lround(ref.x + move * along.x)),
                             static_cast<int>(std::lround(ref.y + move * along.y)));
    dc.state.position = end;
  }
  // Tested only after the position update, so the current position moves even when there is
  // nothing to paint on.
  if (!painter.Ready()) return true;
  const RECT* clip = (lprect && (options & ETO_CLIPPED)) ? &deviceRect : nullptr;
  if (dc.state.bkMode == OPAQUE) {
    // The background box starts one descent below the baseline, rises to the ascent and turns with
    // the text.
    Vec bottomLeft{origin.x - font->descent * up.x, origin.y - font->descent * up.y};
    double height = font->ascent + font->descent;
    FillQuad(painter, bottomLeft, Vec{along.x * run.width, along.y * run.width}, Vec{up.x * height, up.y * height},
             painter.ValueOf(dc.state.bkColor), clip);
  }
  // Running sums of the advances: 7, 5, 6 give the positions 0, 7, 12.
  std::vector<int> positions;
  int pen = 0;
  for (int a : run.advances) {
    positions.push_back(pen);
    pen += a;
  }
  COLORREF color = dc.Resolve(dc.state.textColor);
  DrawGlyphs(painter, *font, run.glyphs, positions, run.width, origin, angle, color, clip);
  const LOGFONTW& lf = dc.state.font->logfont;
  uint32_t value = painter.ValueOf(color);
  if (lf.lfUnderline) {
    double offset = -font->underlinePosition;  // below the baseline: against `up`
    // For level text an underlinePosition of 2 puts this point two pixels below the baseline, and
    // the bar's thickness extends downwards from it.
    Vec at{origin.x + offset * up.x, origin.y + offset * up.y};
    FillQuad(painter, at, Vec{along.x * run.width, along.y * run.width},
             Vec{-up.x * font->underlineThickness, -up.y * font->underlineThickness}, value, clip);
  }
  if (lf.lfStrikeOut) {
    double offset = font->strikeoutPosition;
    Vec at{origin.x + offset * up.x, origin.y + offset * up.y};
    FillQuad(painter, at, Vec{along.x * run.width, along.y * run.width},
             Vec{-up.x * font->strikeoutThickness, -up.y * font->strikeoutThickness}, value, clip);
  }
  return true;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  return DrawTextRun(*dc, x, y, options, lprect, lpString, c, lpDx) ? TRUE : FALSE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Must be caught before the cast, which would turn a negative count into a huge one.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lptm) return FALSE;
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  TEXTMETRICW tm{};
  tm.tmAscent = LogicalHeight(*dc, font->ascent);
  tm.tmDescent = LogicalHeight(*dc, font->descent);
  // Adding the rounded values keeps the height equal to ascent plus descent, which rounding the
  // sum separately might not.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = LogicalHeight(*dc, font->internalLeading);
  tm.tmExternalLeading = LogicalHeight(*dc, font->externalLeading);
  tm.tmAveCharWidth = LogicalWidth(*dc, font->aveCharWidth);
  tm.tmMaxCharWidth = LogicalWidth(*dc, font->maxCharWidth);
  tm.tmWeight = font->weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font->italic ? 1 : 0;
  // Underline and strikeout come from the logical font because DrawTextRun adds them as bars.
  tm.tmUnderlined = dc->state.font->logfont.lfUnderline;
  tm.tmStruckOut = dc->state.font->logfont.lfStrikeOut;
  // The low bit set means a variable pitch, the opposite of its name.
  tm.tmPitchAndFamily = static_cast<BYTE>((font->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                          (dc->state.font->logfont.lfPitchAndFamily & 0xF0));
  // DEFAULT_CHARSET is a request and not a character set, so it is reported as ANSI_CHARSET.
  tm.tmCharSet =
      dc->state.font->logfont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : dc->state.font->logfont.lfCharSet;
  *lptm = tm;
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  auto font = DcFont(*dc);
  std::u16string name = font ? font->family : std::u16string();
  // The size query counts the terminator, while the copy below returns the length without it. A
  // buffer of 5 for a five-letter name receives four letters and the zero, and returns 4.
  if (!lpName) return static_cast<int>(name.size()) + 1;
  if (c <= 0) return 0;
  size_t n = std::min(name.size(), static_cast<size_t>(c) - 1);
  std::memcpy(lpName, name.data(), n * sizeof(WCHAR));
  lpName[n] = 0;
  return static_cast<int>(n);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                                  LPSIZE lpSize) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lpSize || cchString < 0 || (cchString > 0 && !lpszString)) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  TextRun run = LayoutText(*font, lpszString, cchString, false);
  int pen = 0, fit = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    pen += run.advances[i];
    // The running total is converted, not each advance, so rounding errors don't add up along the
    // text.
    int logical = LogicalWidth(*dc, pen);
    // The units up to the next glyph's first belong to this glyph, so both halves of a surrogate
    // pair get the same extent and fit never splits them.
    int last = i + 1 < run.glyphs.size() ? run.sourceIndex[i + 1] : cchString;
    for (int k = run.sourceIndex[i]; k < last; ++k)
      if (lpnDx && (nMaxExtent < 0 || logical <= nMaxExtent)) lpnDx[k] = logical;
    if (nMaxExtent < 0 || logical <= nMaxExtent) fit = last;
  }
  // A negative limit means no limit, so the whole text fits.
  if (lpnFit) *lpnFit = nMaxExtent < 0 ? cchString : fit;
  // The size covers the full text, whatever the limit cut off.
  lpSize->cx = LogicalWidth(*dc, run.width);
  lpSize->cy = LogicalHeight(*dc, font->ascent + font->descent);
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lpBuffer || iLast < iFirst || iLast - iFirst > 0x10000) return FALSE;
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  // The range includes iLast, so the buffer needs iLast - iFirst + 1 entries: 'A' to 'C' writes
  // three.
  for (UINT ch = iFirst; ch <= iLast; ++ch) lpBuffer[ch - iFirst] = LogicalWidth(*dc, font->Advance(font->Glyph(ch)));
  return TRUE;
}

DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int nMexExtent, LPGCP_RESULTSW lpResults,
                                    DWORD dwFlags) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || nCount < 0 || (nCount > 0 && !lpString)) return 0;
  auto font = DcFont(*dc);
  if (!font) return 0;
  TextRun run = LayoutText(*font, lpString, nCount, false);
  int height = LogicalHeight(*dc, font->ascent + font->descent);
  // nGlyphs is the capacity on entry and becomes the number of glyphs returned on exit.
  UINT room = lpResults ? lpResults->nGlyphs : 0;
  size_t produced = run.glyphs.size();
  bool limit = (dwFlags & GCP_MAXEXTENT) != 0;
  int pen = 0, fit = 0;
  size_t kept = 0;
  // Stops at the first glyph that would pass the limit. From here on kept counts glyphs and fit
  // counts code units, which differ when the text has surrogate pairs.
  for (size_t i = 0; i < produced; ++i) {
    int next = pen + run.advances[i];
    if (limit && LogicalWidth(*dc, next) > nMexExtent) break;
    pen = next;
    fit = i + 1 < produced ? run.sourceIndex[i + 1] : nCount;
    ++kept;
  }
  if (lpResults) {
    size_t n = std::min<size_t>(kept, room);
    int caret = 0;
    for (size_t i = 0; i < n; ++i) {
      if (lpResults->lpGlyphs) lpResults->lpGlyphs[i] = run.glyphs[i];
      if (lpResults->lpDx) lpResults->lpDx[i] = LogicalWidth(*dc, run.advances[i]);
    }
    for (int k = 0; k < fit; ++k) {
      if (lpResults->lpOutString) lpResults->lpOutString[k] = lpString[k];
      // The order is plain identity, as no reordering of characters takes place.
      if (lpResults->lpOrder) lpResults->lpOrder[k] = static_cast<UINT>(k);
    }
    for (size_t i = 0; i < kept; ++i) {
      int last = i + 1 < produced ? run.sourceIndex[i + 1] : nCount;
      // Each unit gets the position where its glyph starts, so the first caret is at 0.
      for (int k = run.sourceIndex[i]; k < last && k < fit; ++k)
        if (lpResults->lpCaretPos) lpResults->lpCaretPos[k] = LogicalWidth(*dc, caret);
      caret += run.advances[i];
    }
    lpResults->nGlyphs = static_cast<UINT>(n);
    lpResults->nMaxFit = fit;
  }
  // Width goes in the low word and height in the high word, each cut to 16 bits. The width covers
  // only the glyphs kept.
  return static_cast<DWORD>(MAKELONG(LogicalWidth(*dc, pen), height));
}

// The lock is held only while the arguments are read and while a font is realised, and is released
// before each callback, so that the caller's code doesn't run under it.
int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  std::u16string face;
  {
    std::lock_guard lock(GdiLock());
    if (!LookupDc(hdc) || !lpLogfont || !lpProc) return 0;
    // The bound matters for a face name that fills the array without a terminator.
    size_t n = 0;
    while (n < LF_FACESIZE && lpLogfont->lfFaceName[n]) ++n;
    face.assign(lpLogfont->lfFaceName, n);
  }
  // Returned as it is when no family matches; otherwise the last callback's value is the result.
  int result = 1;
  for (const std::u16string& family : winplat::detail::ListFontFamilies(face)) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = lpLogfont->lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lpLogfont->lfCharSet;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_DONTCARE;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the name stays
    // terminated.
    std::memcpy(lf.lfFaceName, family.data(), std::min<size_t>(family.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
    TEXTMETRICW tm{};
    std::shared_ptr<RealFont> real;
    {
      std::lock_guard lock(GdiLock());
      real = RealizeFont(lf);
    }
    // A family that can't be realised is still reported, with its metrics left at zero.
    if (real) {
      tm.tmAscent = real->ascent;
      tm.tmDescent = real->descent;
      tm.tmHeight = real->ascent + real->descent;
      tm.tmInternalLeading = real->internalLeading;
      tm.tmAveCharWidth = real->aveCharWidth;
      tm.tmMaxCharWidth = real->maxCharWidth;
      tm.tmWeight = FW_NORMAL;
      tm.tmCharSet = lf.lfCharSet;
    }
    result = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (!result) break;
  }
  return result;
}
