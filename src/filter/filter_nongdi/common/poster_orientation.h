// Whether poster tiles should be portrait sheets: shared by the finishing
// filter, which composes the tiles, and the rotation filter, which must
// know how they were composed.
#pragma once

#include "job_records.h"

// width and height are the target paper in 600-dpi units, overlap in
// 0.1 mm; portrait is the page's own orientation; tilesX and tilesY the
// poster's tiles across and down. True when portrait tiles enlarge the
// page at least as much as landscape tiles would.
bool PosterPortraitBetter(int width, int height, int overlap, int portrait, int tilesX, int tilesY);

// Whether the tiles of the record's poster are portrait sheets: two tiles
// join along their long sides, four and nine keep the page's orientation,
// a custom poster takes the one asked for or the one that enlarges more.
bool PosterTilesPortrait(const PageProperty& record);
