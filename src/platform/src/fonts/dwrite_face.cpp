// Faces opened through FreeType: metrics, character map, advances and
// outlines, all in design units, unhinted.
#include "fonts/dwrite_fonts.h"
#include "fonts/freetype_library.h"
#include "strings/unicode.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

namespace winplat::detail {
namespace {

// FT_LOAD_NO_SCALE returns font units, so no pixel size has to be set on a face before its glyphs
// are loaded.
constexpr FT_Int32 kDesignLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// This and the two masks below test the fsSelection field of the OS/2 table.
constexpr FT_UShort kUseTypoMetrics = 1 << 7;
constexpr FT_UShort kItalicBit = 1 << 0;
constexpr FT_UShort kObliqueBit = 1 << 9;

// The family name from the name table's Windows entries (English first),
// which is the name GDI lists the face under.
std::u16string Win32FamilyName(FT_Face face) {
  std::u16string best;
  bool bestIsEnglish = false;
  FT_UInt count = detail::FreeTypeLib().FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (detail::FreeTypeLib().FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    if (name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != TT_NAME_ID_FONT_FAMILY) continue;
    bool english = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES;
    // The first usable name is held until a US English one replaces it, and after that nothing
    // does. Names in the order Japanese, English, German give the English one.
    if (!best.empty() && (bestIsEnglish || !english)) continue;
    std::u16string text;
    // These names are stored as big-endian UTF-16, so the bytes 0x00 0x41 become 'A'. Testing k +
    // 1 drops an odd last byte and copes with a length of 0.
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      text.push_back(static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]));
    if (text.empty()) continue;
    best = std::move(text);
    bestIsEnglish = english;
  }
  if (best.empty() && face->family_name) best = Widen(face->family_name);
  return best;
}

// The top of a glyph above the baseline, for faces whose OS/2 table is too
// old to carry cap and x heights.
int GlyphTop(FT_Face face, FT_ULong codePoint) {
  FT_UInt glyph = detail::FreeTypeLib().FT_Get_Char_Index(face, codePoint);
  // Index 0 means the map lacks the character. Loading it would measure the missing-glyph box
  // instead of a letter.
  if (glyph == 0 || detail::FreeTypeLib().FT_Load_Glyph(face, glyph, kDesignLoad) != 0) return 0;
  return static_cast<int>(face->glyph->metrics.horiBearingY);
}

// Vertical metrics as DirectWrite reports them: the OS/2 Windows metrics,
// or the typographic ones when the font asks for those.
void ReadVerticalMetrics(FT_Face face, const TT_OS2* os2, FaceInfo* info) {
  const auto* hhea = static_cast<const TT_HoriHeader*>(detail::FreeTypeLib().FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (os2 && (os2->fsSelection & kUseTypoMetrics)) {
    info->ascent = os2->sTypoAscender;
    // The table counts depths below the baseline as negative, while FaceInfo holds descent as
    // positive: -200 becomes 200. The Windows descent in the next branch is positive already.
    info->descent = -os2->sTypoDescender;
    info->lineGap = os2->sTypoLineGap;
  } else if (os2 && (os2->usWinAscent || os2->usWinDescent)) {
    info->ascent = os2->usWinAscent;
    info->descent = os2->usWinDescent;
    int hheaHeight = hhea ? hhea->Ascender - hhea->Descender : 0;
    int hheaGap = hhea ? hhea->Line_Gap : 0;
    // The hhea gap shrinks by whatever the Windows height has already added. With a Windows height
    // of 1200, an hhea height of 1000 and a gap of 250, the result is 250 - 200 = 50, which keeps
    // the line at 1250. A negative result becomes 0.
    info->lineGap = std::max(0, hheaGap - ((info->ascent + info->descent) - hheaHeight));
  } else {
    info->ascent = face->ascender;
    info->descent = -face->descender;
    // FreeType's height is the distance between baselines, so the part beyond ascender and
    // descender is the gap.
    info->lineGap = std::max(0, face->height - (face->ascender - face->descender));
  }
}

FontSlant SlantOf(FT_Face face, const TT_OS2* os2) {
  // The oblique bit has a meaning only from version 4 of the table on; older tables leave it
  // reserved.
  if (os2 && os2->version >= 4 && (os2->fsSelection & kObliqueBit)) return FontSlant::kOblique;
  bool italic = (os2 && (os2->fsSelection & kItalicBit)) || (face->style_flags & FT_STYLE_FLAG_ITALIC);
  if (!italic) return FontSlant::kNormal;
  // Faces that slant the upright design call themselves oblique in their
  // style name even when the table marks them italic.
  if (face->style_name && std::strstr(face->style_name, "Oblique")) return FontSlant::kOblique;
  return FontSlant::kItalic;
}

bool HasSymbolMap(FT_Face face) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
  }
  return false;
}

FaceInfo ReadInfo(FT_Face face, int index) {
  FaceInfo info;
  const auto* os2 = static_cast<const TT_OS2*>(detail::FreeTypeLib().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with this version number. Turning it into null sends every
  // later use of os2 to its fallback.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  const auto* post = static_cast<const TT_Postscript*>(detail::FreeTypeLib().FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  info.unitsPerEm = face->units_per_EM;
  ReadVerticalMetrics(face, os2, &info);
  // The cap and x heights joined the table in version 2. For older ones GlyphTop looks up letters
  // through the selected character map, so OpenFace must select the map before it calls ReadInfo.
  bool modernOs2 = os2 && os2->version >= 2;
  info.capHeight = modernOs2 ? os2->sCapHeight : GlyphTop(face, 'H');
  info.xHeight = modernOs2 ? os2->sxHeight : GlyphTop(face, 'x');
  info.underlinePosition = post ? post->underlinePosition : face->underline_position;
  info.underlineThickness = post ? post->underlineThickness : face->underline_thickness;
  // This fallback and the next read xHeight and underlineThickness, so those have to be filled in
  // first. An x height of 500 puts the line at 250.
  info.strikethroughPosition = os2 ? os2->yStrikeoutPosition : info.xHeight / 2;
  info.strikethroughThickness = os2 ? os2->yStrikeoutSize : info.underlineThickness;
  int weight = os2 ? os2->usWeightClass : 0;
  // A weight outside 1 to 999, including the 0 used when there is no table, gives way to the bold
  // flag: 700 when set, 400 when not.
  info.weight = weight >= 1 && weight <= 999 ? weight : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  info.slant = SlantOf(face, os2);
  // Class 5 is the normal width, used when the table is missing or its value lies outside 1 to 9.
  info.stretch = os2 && os2->usWidthClass >= 1 && os2->usWidthClass <= 9 ? os2->usWidthClass : 5;
  // Only a face without a Unicode map is a symbol font; OpenFace has tried
  // to select that map already.
  info.symbol = HasSymbolMap(face) && (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE);
  info.cff = std::strcmp(detail::FreeTypeLib().FT_Get_Font_Format(face), "CFF") == 0;
  info.collection = face->num_faces > 1;
  info.index = index;
  // The cap keeps every index below glyphCount within the uint16_t that callers pass.
  info.glyphCount = static_cast<int>(std::min<FT_Long>(face->num_glyphs, 0xFFFF));
  info.win32Family = Win32FamilyName(face);
  return info;
}

// Collects FreeType's decomposition as contours, raising each quadratic
// segment to the cubic one that traces the same curve.
struct OutlineCollector {
  std::vector<OutlineContour>* contours;
  // FreeType hands a callback only the control and end points, so the start of a curve has to be
  // remembered from the previous call.
  OutlinePoint current{};

  static OutlinePoint Point(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }
  static OutlineCollector* Of(void* user) { return static_cast<OutlineCollector*>(user); }

  // Each callback returns 0 to go on; any other value stops the decomposition, and Outline then
  // fails.
  static int MoveTo(const FT_Vector* to, void* user) {
    OutlineCollector* c = Of(user);
    c->current = Point(to);
    c->contours->push_back({c->current, {}});
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    OutlineCollector* c = Of(user);
    // A segment before the first MoveTo has no contour to join, and back() on an empty vector is
    // undefined.
    if (c->contours->empty()) return 1;
    c->current = Point(to);
    c->contours->back().segments.push_back({false, {c->current, {}, {}}});
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineCollector* c = Of(user);
    if (c->contours->empty()) return 1;
    OutlinePoint p0 = c->current, q = Point(control), p = Point(to);
    // Each cubic control point lies two thirds of the way from its end point to the quadratic one.
    // From (0,0) to (60,0) with control (30,60), they are (20,40) and (40,40).
    OutlinePoint c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
    OutlinePoint c2{p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
    c->current = p;
    c->contours->back().segments.push_back({true, {c1, c2, p}});
    return 0;
  }
  static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    OutlineCollector* c = Of(user);
    if (c->contours->empty()) return 1;
    c->current = Point(to);
    c->contours->back().segments.push_back({true, {Point(control1), Point(control2), c->current}});
    return 0;
  }
};

}  // namespace

// The Face takes over the FreeType handle and closes it in its destructor. Its share in the engine
// keeps the library alive until then.
Face::Face(std::shared_ptr<FontEngine> engine, FT_FaceRec_* face, FaceInfo info)
    : engine_(std::move(engine)), face_(face), info_(std::move(info)) {}

Face::~Face() {
  // The guard is local to the body, so the lock is released before engine_ is dropped; the engine
  // may end with that last reference.
  std::lock_guard lock(engine_->Lock());
  detail::FreeTypeLib().FT_Done_Face(face_);
}

uint16_t Face::GlyphIndex(uint32_t codePoint) const {
  std::lock_guard lock(engine_->Lock());
  // In a symbol font a code such as 0x41 that finds nothing here is tried again as 0xF041.
  FT_UInt glyph = detail::FreeTypeLib().FT_Get_Char_Index(face_, codePoint);
  // Symbol fonts map their characters into U+F000..U+F0FF; the 8-bit codes
  // callers pass reach them there.
  if (glyph == 0 && info_.symbol && codePoint <= 0xFF)
    glyph = detail::FreeTypeLib().FT_Get_Char_Index(face_, 0xF000 + codePoint);
  return glyph <= 0xFFFF ? static_cast<uint16_t>(glyph) : 0;
}

// On failure the vector keeps the advances found before the bad glyph, so check the result before
// using it.
bool Face::Advances(const std::vector<uint16_t>& glyphs, std::vector<int32_t>* advances) const {
  std::lock_guard lock(engine_->Lock());
  advances->clear();
  for (uint16_t glyph : glyphs) {
    FT_Fixed advance = 0;
    if (glyph >= info_.glyphCount ||
        detail::FreeTypeLib().FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
      return false;
    // Unscaled advances are whole font units, not 16.16 fixed point, so no shift is needed.
    advances->push_back(static_cast<int32_t>(advance));
  }
  return true;
}

bool Face::DesignMetrics(uint16_t glyph, GlyphDesignMetrics* metrics) const {
  std::lock_guard lock(engine_->Lock());
  if (glyph >= info_.glyphCount || detail::FreeTypeLib().FT_Load_Glyph(face_, glyph, kDesignLoad) != 0) return false;
  const FT_Glyph_Metrics& m = face_->glyph->metrics;
  auto lsb = static_cast<int32_t>(m.horiBearingX), width = static_cast<int32_t>(m.width);
  auto top = static_cast<int32_t>(m.horiBearingY), height = static_cast<int32_t>(m.height);
  metrics->leftSideBearing = lsb;
  metrics->advanceWidth = static_cast<uint32_t>(m.horiAdvance);
  // What the advance leaves after the left bearing and the ink: 600 - 50 - 500 = 50. It is
  // negative when the ink reaches past the advance.
  metrics->rightSideBearing = static_cast<int32_t>(m.horiAdvance) - lsb - width;
  if (FT_HAS_VERTICAL(face_)) {
    metrics->advanceHeight = static_cast<uint32_t>(m.vertAdvance);
    metrics->topSideBearing = static_cast<int32_t>(m.vertBearingY);
    metrics->verticalOriginY = metrics->topSideBearing + top;
  } else {
    // Without vertical metrics, the face's ascent and descent stand in for them. With ascent 900,
    // descent 300 and a glyph whose top and height are both 700, the advance height is 1200, the
    // top bearing 200 and the bottom bearing 1200 - 200 - 700 = 300.
    metrics->advanceHeight = static_cast<uint32_t>(info_.ascent + info_.descent);
    metrics->verticalOriginY = info_.ascent;
    metrics->topSideBearing = info_.ascent - top;
  }
  metrics->bottomSideBearing = static_cast<int32_t>(metrics->advanceHeight) - metrics->topSideBearing - height;
  return true;
}

bool Face::Outline(uint16_t glyph, std::vector<OutlineContour>* contours) const {
  contours->clear();
  std::lock_guard lock(engine_->Lock());
  if (glyph >= info_.glyphCount || detail::FreeTypeLib().FT_Load_Glyph(face_, glyph, kDesignLoad) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  // Only outline glyphs can be decomposed. One without contours, such as a space, still succeeds
  // and leaves the list empty.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // Zeroed fields leave shift and delta at 0, so points reach the collector in unchanged design
  // units.
  FT_Outline_Funcs funcs{};
  funcs.move_to = &OutlineCollector::MoveTo;
  funcs.line_to = &OutlineCollector::LineTo;
  funcs.conic_to = &OutlineCollector::ConicTo;
  funcs.cubic_to = &OutlineCollector::CubicTo;
  OutlineCollector collector{contours};
  if (detail::FreeTypeLib().FT_Outline_Decompose(&slot->outline, &funcs, &collector) != 0) {
    // A decomposition that stops midway has already added contours; clearing them keeps a partial
    // shape from the caller.
    contours->clear();
    return false;
  }
  return true;
}

std::shared_ptr<FontEngine> FontEngine::Create() {
  FT_Library library = nullptr;
  if (detail::FreeTypeLib().FT_Init_FreeType(&library) != 0) return nullptr;
  // OpenFace calls shared_from_this, which needs the engine to be owned by a shared_ptr.
  return std::shared_ptr<FontEngine>(new FontEngine(library));
}

// Every Face holds a share of its engine, so this runs only after their handles are closed.
FontEngine::~FontEngine() { detail::FreeTypeLib().FT_Done_FreeType(library_); }

// Returns the face already open for the same path and index, or opens one. The cache holds weak
// references, so a face closes when its last user lets go, and its expired entry is overwritten on
// the next request.
std::shared_ptr<Face> FontEngine::OpenFace(const FontFileRef& file) {
  const auto& lib = detail::FreeTypeLib();
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(file.path, file.index);
  auto it = faces_.find(key);
  if (it != faces_.end()) {
    if (auto open = it->second.lock()) return open;
  }
  FT_Face face = nullptr;
  if (lib.FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0) return nullptr;
  // ReadInfo depends on SFNT tables and design units, which bitmap-only and other formats lack. No
  // Face owns the handle yet, so it is closed by hand here.
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->num_glyphs <= 0) {
    lib.FT_Done_Face(face);
    return nullptr;
  }
  // The result is ignored because a symbol font may have no Unicode map; ReadInfo looks at the map
  // actually selected. The symbol map is chosen only after that, as choosing it earlier would hide
  // a Unicode map from the test.
  lib.FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  FaceInfo info = ReadInfo(face, file.index);
  if (info.symbol) lib.FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
  auto opened = std::make_shared<Face>(shared_from_this(), face, std::move(info));
  faces_[key] = opened;
  return opened;
}

}  // namespace winplat::detail
