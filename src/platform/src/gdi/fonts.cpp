/*
 * Turns a LOGFONTW into a font that can measure and draw, in device pixels. Creating a font handle
 * only stores the request; RealizeFont does the work later, asking for a matching file, loading it
 * through OpenFace, which reads the design metrics with ReadMetrics, and scaling those metrics to
 * the requested size. Two caches last for the process: faces by file, index and synthesis flags,
 * and realized fonts by the bytes of the LOGFONTW. Neither takes a lock here, so callers must
 * serialise their calls.
 */
#include "gdi/fonts.h"
#include "fonts/freetype_library.h"

#include "fonts/dwrite_fonts.h"
#include "gdi/cairo_loader.h"
#include "strings/unicode.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace winplat::gdi {

namespace {

// What GDI reads from a face, in design units.
struct FaceMetrics {
  int unitsPerEm = 2048;
  // The sum of the two Windows values is the cell height that RealizeFont divides by, so a face is
  // accepted only when that sum is positive.
  int winAscent = 0;
  int winDescent = 0;
  int hheaAscent = 0;
  int hheaDescent = 0;  // negative, below the baseline
  int lineGap = 0;
  int avgWidth = 0;
  int maxAdvance = 0;
  // Positive means below the baseline, the opposite of FreeType's sign.
  int underlinePosition = 0;
  int underlineThickness = 0;
  int strikeoutPosition = 0;
  int strikeoutSize = 0;
  int weight = 400;
  bool italic = false;
  bool fixedPitch = false;
  std::u16string family;
};

// Cairo lends out the FreeType face only through a scaled font, so a temporary one is made. Its
// size of 16 does not affect the result, because the values read are in design units.
bool ReadMetrics(const CairoLibrary& cairo, cairo_font_face_t* face, FaceMetrics* m) {
  cairo_matrix_t unit, identity;
  cairo.cairo_matrix_init_scale(&unit, 16, 16);
  cairo.cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo.cairo_font_options_create();
  cairo_scaled_font_t* scaled = cairo.cairo_scaled_font_create(face, &unit, &identity, options);
  cairo.cairo_font_options_destroy(options);
  bool ok = false;
  if (cairo.cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) {
    if (FT_Face ft = cairo.cairo_ft_scaled_font_lock_face(scaled)) {
      m->unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
      m->hheaAscent = ft->ascender;
      m->hheaDescent = ft->descender;
      // FreeType's height is the full line distance, so the gap is what remains after ascent and
      // descent: 2355 - (1900 + 400) = 55.
      m->lineGap = ft->height - (ft->ascender - ft->descender);
      m->maxAdvance = ft->max_advance_width;
      m->underlinePosition = -ft->underline_position;
      m->underlineThickness = ft->underline_thickness;
      m->fixedPitch = FT_IS_FIXED_WIDTH(ft);
      m->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      // This is a first estimate from the style flag; a nonzero weight class in the OS/2 table
      // replaces it below.
      m->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
      if (ft->family_name) m->family = detail::Widen(ft->family_name);
      auto* os2 = static_cast<TT_OS2*>(detail::FreeTypeLib().FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      // FreeType marks an absent OS/2 table with version 0xFFFF.
      if (os2 && os2->version != 0xFFFF) {
        m->winAscent = os2->usWinAscent;
        m->winDescent = os2->usWinDescent;
        m->avgWidth = os2->xAvgCharWidth;
        m->strikeoutPosition = os2->yStrikeoutPosition;
        m->strikeoutSize = os2->yStrikeoutSize;
        m->weight = os2->usWeightClass ? os2->usWeightClass : m->weight;
      }
      // Without usable Windows values the general ascender and descender form the cell. The
      // descender is negative below the baseline, hence the change of sign.
      if (m->winAscent + m->winDescent <= 0) {
        m->winAscent = ft->ascender;
        m->winDescent = -ft->descender;
      }
      // A face with no strikeout data gets a line a quarter of the em above the baseline, 512
      // units in an em of 2048, as thick as its underline.
      if (m->strikeoutSize <= 0) {
        m->strikeoutPosition = m->unitsPerEm * 25 / 100;
        m->strikeoutSize = m->underlineThickness;
      }
      // The lock must be released before the scaled font is destroyed, so nothing may return
      // between locking and this line.
      cairo.cairo_ft_scaled_font_unlock_face(scaled);
      ok = m->winAscent + m->winDescent > 0;
    }
  }
  cairo.cairo_scaled_font_destroy(scaled);
  return ok;
}

// A null face records a file that failed to load, so it is not tried again.
struct FaceEntry {
  cairo_font_face_t* face = nullptr;
  FaceMetrics metrics;
};

// Faces stay loaded for the process: there are few, and Cairo keeps its
// own cache of them anyway.
FaceEntry* OpenFace(const CairoLibrary& cairo, const detail::FontFileRef& file, int synthesize) {
  // Map entries do not move when others are added, so the returned pointers stay valid.
  // RealizeFont relies on this when it holds the plain face while opening a synthesized one.
  static auto* faces = new std::map<std::tuple<std::string, int, int>, FaceEntry>;
  auto key = std::make_tuple(file.path, file.index, synthesize);
  auto it = faces->find(key);
  if (it != faces->end()) return it->second.face ? &it->second : nullptr;
  FaceEntry entry;
  FcPattern* pattern = detail::FontconfigLib().FcPatternCreate();
  detail::FontconfigLib().FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.path.c_str()));
  detail::FontconfigLib().FcPatternAddInteger(pattern, FC_INDEX, file.index);
  cairo_font_face_t* face = cairo.cairo_ft_font_face_create_for_pattern(pattern);
  detail::FontconfigLib().FcPatternDestroy(pattern);
  if (face && cairo.cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) {
    cairo.cairo_ft_font_face_set_synthesize(face, static_cast<unsigned>(synthesize));
    if (ReadMetrics(cairo, face, &entry.metrics)) {
      entry.face = face;
      // The entry now owns the reference; clearing the local keeps the cleanup below from
      // releasing it.
      face = nullptr;
    }
  }
  if (face) cairo.cairo_font_face_destroy(face);
  // Failures are stored as well as successes, which is what makes the early lookup answer null for
  // them.
  auto& slot = (*faces)[key] = entry;
  return slot.face ? &slot : nullptr;
}

// The name may fill the whole array without a terminator, so the scan is bounded by LF_FACESIZE.
std::u16string FaceName(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  std::u16string name(lf.lfFaceName, n);
  if (!name.empty()) return name;
  // No face named: the family bits choose, as the font mapper's fallback does.
  BYTE family = lf.lfPitchAndFamily & 0xF0;
  // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first, so
  // it wins over a roman family.
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || family == FF_MODERN) return u"monospace";
  if (family == FF_ROMAN) return u"serif";
  return u"sans-serif";
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// The face gets an extra reference because the face cache keeps its own. The scaled font's
// reference is taken over from the caller, who must not destroy it afterwards.
RealFont::RealFont(const CairoLibrary& cairo, cairo_font_face_t* face, cairo_scaled_font_t* scaled)
    : cairo_(cairo), face_(face), scaled_(scaled) {
  cairo_.cairo_font_face_reference(face_);
}

RealFont::~RealFont() {
  cairo_.cairo_scaled_font_destroy(scaled_);
  cairo_.cairo_font_face_destroy(face_);
}

// Returns 0, the missing glyph, both when the face cannot be locked and when the font has no such
// character.
uint16_t RealFont::Glyph(char32_t c) const {
  FT_Face ft = cairo_.cairo_ft_scaled_font_lock_face(scaled_);
  if (!ft) return 0;
  FT_UInt index = detail::FreeTypeLib().FT_Get_Char_Index(ft, c);
  cairo_.cairo_ft_scaled_font_unlock_face(scaled_);
  return static_cast<uint16_t>(index);
}

// Advances are measured once and kept by glyph index, with -1 for a slot not measured yet. Asking
// for glyph 500 first grows the cache to 501 slots and fills only the last.
int RealFont::Advance(uint16_t glyph) const {
  if (glyph < advanceCache_.size() && advanceCache_[glyph] >= 0) return advanceCache_[glyph];
  cairo_glyph_t g{glyph, 0, 0};
  cairo_text_extents_t extents;
  cairo_.cairo_scaled_font_glyph_extents(scaled_, &g, 1, &extents);
  int advance = Round(extents.x_advance);
  if (glyph >= advanceCache_.size()) advanceCache_.resize(glyph + 1u, -1);
  advanceCache_[glyph] = advance;
  return advance;
}

std::shared_ptr<RealFont> RealizeFont(const LOGFONTW& logfont) {
  static auto* cache = new std::map<std::string, std::shared_ptr<RealFont>>;
  // The key is every byte of the structure, including whatever follows the face name's terminator.
  // Requests that differ only there get separate entries.
  std::string key(reinterpret_cast<const char*>(&logfont), sizeof logfont);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  const CairoLibrary* library = Cairo();
  if (!library) return nullptr;
  const CairoLibrary& cairo = *library;

  detail::FontQuery query;
  query.family = FaceName(logfont);
  query.weight = logfont.lfWeight > 0 ? std::clamp<int>(logfont.lfWeight, 1, 999) : 400;
  query.slant = logfont.lfItalic ? detail::FontSlant::kItalic : detail::FontSlant::kNormal;
  FaceEntry* entry = nullptr;
  // The callback accepts a file by returning true and leaves its result in entry, which stays null
  // if no file is accepted.
  detail::OpenMatchingFont(query, [&](const detail::FontFileRef& file) {
    FaceEntry* plain = OpenFace(cairo, file, 0);
    if (!plain) return false;
    // A face without the asked weight or slant is thickened or slanted.
    int synthesize = 0;
    // Thickening needs a request of 600 or more and a face below 600: 700 on a 400 face is
    // thickened, 500 on the same face is not.
    if (query.weight >= 600 && plain->metrics.weight < 600) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (logfont.lfItalic && !plain->metrics.italic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    entry = synthesize ? OpenFace(cairo, file, synthesize) : plain;
    return entry != nullptr;
  });
  if (!entry) return nullptr;
  const FaceMetrics& m = entry->metrics;
  // A negative height gives the em directly; a positive one gives the cell and is converted. With
  // a cell of 2560 units and an em of 2048, height 20 gives 20 * 2048 / 2560 = 16 pixels per em,
  // while -20 gives 20.
  double cell = m.winAscent + m.winDescent;
  double ppem;
  if (logfont.lfHeight < 0)
    ppem = -static_cast<double>(logfont.lfHeight);
  else if (logfont.lfHeight > 0)
    ppem = logfont.lfHeight * m.unitsPerEm / cell;
  else
    ppem = 16.0 * m.unitsPerEm / cell;  // the default cell of 16 pixels
  ppem = std::clamp(ppem, 1.0, 4096.0);
  double scale = ppem / m.unitsPerEm;
  double scaleX = 1;
  // A requested width stretches the glyphs sideways only. If the average width comes to 8 pixels
  // and 12 is asked, scaleX is 1.5; a width of zero or less keeps the natural proportions.
  if (logfont.lfWidth > 0 && m.avgWidth > 0) scaleX = std::clamp(logfont.lfWidth / (m.avgWidth * scale), 0.05, 20.0);

  bool antialias = logfont.lfQuality == ANTIALIASED_QUALITY || logfont.lfQuality == CLEARTYPE_QUALITY ||
                   logfont.lfQuality == CLEARTYPE_NATURAL_QUALITY;
  cairo_matrix_t fontMatrix, identity;
  // Size and stretch are both in the font matrix and the other matrix is the identity, so the
  // extents that Advance reads are in device pixels.
  cairo.cairo_matrix_init_scale(&fontMatrix, ppem * scaleX, ppem);
  cairo.cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo.cairo_font_options_create();
  cairo.cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_scaled_font_t* scaled = cairo.cairo_scaled_font_create(entry->face, &fontMatrix, &identity, options);
  cairo.cairo_font_options_destroy(options);
  // Cairo reports failure through the status of the object it returns, not through a null pointer.
  if (cairo.cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo.cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  auto real = std::make_shared<RealFont>(cairo, entry->face, scaled);
  real->ppem = ppem;
  real->scaleX = scaleX;
  // Ascent and descent are rounded separately and the height is their sum. At 16 pixels per em,
  // 2000 and 560 units of 2048 become 16 and 4, so the height is 20 and the internal leading 4.
  real->ascent = Round(m.winAscent * scale);
  real->descent = Round(m.winDescent * scale);
  int height = real->ascent + real->descent;
  real->internalLeading = std::max(0, height - Round(ppem));
  // The descent is negative, so subtracting it adds its size. Only the part of this line height
  // beyond the Windows cell becomes external leading, and never less than zero.
  int hheaLine = m.hheaAscent - m.hheaDescent + m.lineGap;
  real->externalLeading = std::max(0, Round((hheaLine - cell) * scale));
  real->aveCharWidth = Round(m.avgWidth * scale * scaleX);
  // A face with no usable average width takes the measured advance of 'x', so this must follow the
  // creation of the scaled font.
  if (real->aveCharWidth <= 0) real->aveCharWidth = real->Advance(real->Glyph(U'x'));
  real->maxCharWidth = std::max(real->aveCharWidth, Round(m.maxAdvance * scale * scaleX));
  real->underlinePosition = std::max(1, Round(m.underlinePosition * scale));
  real->underlineThickness = std::max(1, Round(m.underlineThickness * scale));
  real->strikeoutPosition = std::max(1, Round(m.strikeoutPosition * scale));
  real->strikeoutThickness = std::max(1, Round(m.strikeoutSize * scale));
  // Weight and italic repeat what was asked, while family and pitch describe the face that was
  // found.
  real->weight = logfont.lfWeight > 0 ? logfont.lfWeight : FW_NORMAL;
  real->italic = logfont.lfItalic != 0;
  real->fixedPitch = m.fixedPitch;
  real->antialias = antialias;
  real->family = m.family;
  real->logfont = logfont;
  // The whole cache is emptied at 256 entries. Fonts still in use survive through their holders'
  // shared pointers.
  if (cache->size() >= 256) cache->clear();
  cache->emplace(key, real);
  return real;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW lf = *lplf;
  // The copy is always terminated, so a name that fills the array loses its last character.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return Insert<HFONT>(std::make_shared<Font>(lf));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = bItalic ? 1 : 0;
  lf.lfUnderline = bUnderline ? 1 : 0;
  lf.lfStrikeOut = bStrikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // Copying stops one short of the array, and the zeroed structure supplies the terminator. A null
  // name leaves the field empty, so FaceName later chooses by pitch and family.
  for (int i = 0; pszFaceName && i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}
