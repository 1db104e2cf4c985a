#include "poster_orientation.h"

#include <algorithm>
#include <cstdint>

namespace {

// The enlargement in whole percent that tiles of `across` x `down` sheets,
// each `tileW` x `tileH`, overlapping by `overlap`, give a page of
// `pageW` x `pageH`: the smaller of the two directions.
int64_t Enlargement(int64_t tileW, int64_t tileH, int64_t across, int64_t down, int64_t overlap, int64_t pageW,
                    int64_t pageH) {
  if (pageW <= 0 || pageH <= 0) return 0;
  int64_t x = (tileW * across - (across - 1) * overlap) * 100 / pageW;
  int64_t y = (tileH * down - (down - 1) * overlap) * 100 / pageH;
  return std::min(x, y);
}

}  // namespace

bool PosterPortraitBetter(int width, int height, int overlap, int portrait, int tilesX, int tilesY) {
  // The overlap rounded to 600 dpi, in the 16 bits it has always been kept in.
  int64_t ov = static_cast<int16_t>((static_cast<int64_t>(overlap) * 6000 + 1270) / 2540);
  int64_t w = width, h = height;
  int64_t pw = portrait ? w : h, ph = portrait ? h : w;
  int64_t asPortrait = Enlargement(w, h, tilesX, tilesY, ov, pw, ph);
  int64_t asLandscape = Enlargement(h, w, tilesX, tilesY, ov, pw, ph);
  return asPortrait >= asLandscape;
}

bool PosterTilesPortrait(const PageProperty& r) {
  switch (r.posterType) {
    case 0:
      return !r.portrait;
    case 1:
    case 2:
      return r.portrait != 0;
    default:
      if (r.posterSheetOrientation == 1) return true;
      if (r.posterSheetOrientation == 2) return false;
      return PosterPortraitBetter(r.targetWidth, r.targetHeight, r.posterOverlap, r.portrait, r.posterTilesX,
                                  r.posterTilesY);
  }
}
