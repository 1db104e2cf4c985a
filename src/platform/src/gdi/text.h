// Text on a DC: the DC's font made real at the DC's scale, strings laid out
// into glyphs and whole-pixel advances, and the one drawing routine behind
// TextOutW, ExtTextOutW and DrawTextW.
#pragma once

#include "gdi/dc.h"
#include "gdi/fonts.h"

#include <vector>

namespace winplat::gdi {

std::shared_ptr<RealFont> DcFont(const DeviceContext& dc);

struct TextRun {
  std::vector<uint16_t> glyphs;
  std::vector<int> advances;     // device pixels, one per glyph
  std::vector<int> sourceIndex;  // the first code unit of each glyph
  int width = 0;
};
// Surrogate pairs make one glyph; with `glyphIndexes` the string holds
// glyph indexes already.
TextRun LayoutText(const RealFont& font, const WCHAR* text, int count, bool glyphIndexes);

// ExtTextOutW's work on a looked-up DC.
bool DrawTextRun(DeviceContext& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const INT* dx);

// Device lengths to logical ones along each axis, rounded.
int LogicalWidth(const DeviceContext& dc, int device);
int LogicalHeight(const DeviceContext& dc, int device);

}  // namespace winplat::gdi
