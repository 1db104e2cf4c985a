// Neutral font services under the DirectWrite surface: fontconfig finds the
// machine's best font for a request, FreeType opens it and answers for its
// metrics, character map, advances and outlines in design units.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace winplat::detail {

enum class FontSlant { kNormal = 0, kOblique = 1, kItalic = 2 };

struct FontQuery {
  std::u16string family;
  int weight = 400;  // OpenType weight class, 1 to 999
  FontSlant slant = FontSlant::kNormal;
  int stretch = 5;  // OpenType width class, 1 to 9
  std::u16string locale;
};

struct FontFileRef {
  std::string path;  // host path
  int index = 0;
};

// Offers the machine's outline font files for `query` to `open`, best
// first, until it takes one (returns true); false when it takes none. A
// family the machine lacks gets fontconfig's nearest substitute, so the
// caller cannot tell it from the real one. The files come from the record
// of earlier processes' matches while it holds, else from fontconfig.
using FontFileOpener = std::function<bool(const FontFileRef&)>;
bool OpenMatchingFont(const FontQuery& query, const FontFileOpener& open);

// The families of the machine's outline fonts, each once, sorted; only
// `family` (compared without regard to case) when it is not empty, so an
// empty answer says the machine lacks that family.
std::vector<std::u16string> ListFontFamilies(const std::u16string& family);

// What a face tells about itself, in design units.
struct FaceInfo {
  int unitsPerEm = 0;
  int ascent = 0;   // above the baseline, positive
  int descent = 0;  // below the baseline, positive
  int lineGap = 0;
  int capHeight = 0;
  int xHeight = 0;
  int underlinePosition = 0;
  int underlineThickness = 0;
  int strikethroughPosition = 0;
  int strikethroughThickness = 0;
  int weight = 400;
  FontSlant slant = FontSlant::kNormal;
  int stretch = 5;
  bool symbol = false;
  bool cff = false;
  bool collection = false;
  int index = 0;
  int glyphCount = 0;
  std::u16string win32Family;  // the family name GDI knows the face by
};

struct OutlinePoint {
  double x;
  double y;
};
// A line uses points[0]; a cubic Bezier all three.
struct OutlineSegment {
  bool cubic;
  OutlinePoint points[3];
};
struct OutlineContour {
  OutlinePoint start;
  std::vector<OutlineSegment> segments;
};

struct GlyphDesignMetrics {
  int32_t leftSideBearing;
  uint32_t advanceWidth;
  int32_t rightSideBearing;
  int32_t topSideBearing;
  uint32_t advanceHeight;
  int32_t bottomSideBearing;
  int32_t verticalOriginY;
};

class FontEngine;

// One open face. Its calls are safe from any thread: they take the engine's
// lock, since FreeType objects of one library must not be used at once.
class Face {
 public:
  Face(std::shared_ptr<FontEngine> engine, FT_FaceRec_* face, FaceInfo info);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const FaceInfo& Info() const { return info_; }
  // 0 when the face has no glyph for the code point.
  uint16_t GlyphIndex(uint32_t codePoint) const;
  // Horizontal advance of each glyph, in design units; false for a glyph
  // index the face lacks.
  bool Advances(const std::vector<uint16_t>& glyphs, std::vector<int32_t>* advances) const;
  bool DesignMetrics(uint16_t glyph, GlyphDesignMetrics* metrics) const;
  // The glyph's contours, unhinted, in design units with y up; quadratic
  // segments come raised to cubic ones. False when the glyph cannot be read.
  bool Outline(uint16_t glyph, std::vector<OutlineContour>* contours) const;

 private:
  std::shared_ptr<FontEngine> engine_;
  FT_FaceRec_* face_;
  const FaceInfo info_;
};

// One FreeType library with its lock and the faces opened from it.
class FontEngine : public std::enable_shared_from_this<FontEngine> {
 public:
  // Null when FreeType cannot start.
  static std::shared_ptr<FontEngine> Create();
  ~FontEngine();
  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  // The open face for a file, opened on first use; null when the file is
  // not a font FreeType reads with outlines.
  std::shared_ptr<Face> OpenFace(const FontFileRef& file);
  std::mutex& Lock() { return mutex_; }

 private:
  explicit FontEngine(FT_LibraryRec_* library) : library_(library) {}
  FT_LibraryRec_* library_;
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::weak_ptr<Face>> faces_;
};

// The best open face for `query`: the best match that opens, else any
// usable font of the machine; null when there is none.
std::shared_ptr<Face> FindFace(FontEngine& engine, const FontQuery& query);

}  // namespace winplat::detail
