// Where the picture, its caption and its frames go inside the control.
#include "bitmap_control.h"

#include <algorithm>

namespace {

// One axis of the picture: [lo, hi) from the placement field (0 fill,
// 1 start, 2 centre, 3 end) within an extent with inset i.
void PlaceAxis(int place, int extent, int inset, int size, LONG& lo, LONG& hi) {
  switch (place) {
    case 0:
      lo = inset;
      hi = extent - inset;
      break;
    case 1:
      lo = inset;
      hi = inset + size;
      break;
    case 2:
      lo = (extent - size) / 2;
      hi = lo + size;
      break;
    default:
      hi = extent - inset;
      lo = hi - size;
      break;
  }
}

// One axis of the caption (field 1 before the picture, 2 centred on it,
// 3 after it): the caption's start, moving the picture when it sits at the
// same edge. Returns false for no caption on this axis.
bool PlaceCaption(int field, int place, int extent, int inset, int size, LONG& lo, LONG& hi, LONG& start) {
  switch (field) {
    case 1:
      if (place == 1) {
        lo += size + 1;
        hi += size + 1;
        start = inset;
      } else {
        start = lo - size - 1;
      }
      return true;
    case 2:
      start = lo + (hi - size - lo) / 2;
      return true;
    case 3:
      if (place == 3) {
        lo -= size + 1;
        hi -= size + 1;
        start = extent - inset - size;
      } else {
        start = hi + 1;
      }
      return true;
    default:
      return false;
  }
}

RECT Grow(RECT r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

RECT Intersect(RECT a, RECT b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

BitmapLayout LayoutBitmapControl(SIZE client, DWORD style, SIZE picture, SIZE caption, bool themed) {
  const bool framed = style & BMPS_FRAME;
  const int frameWidth = framed ? (themed ? 5 : 2) : 0;
  const int inset = frameWidth + ((style & BMPS_BORDER) ? 1 : 0);
  const int bw = picture.cx > 0 ? picture.cx : 2, bh = picture.cy > 0 ? picture.cy : 2;
  const int vplace = style & BMPS_VPLACE, hplace = (style & BMPS_HPLACE) >> 2;

  RECT pic{};
  PlaceAxis(vplace, client.cy, inset, bh, pic.top, pic.bottom);
  PlaceAxis(hplace, client.cx, inset, bw, pic.left, pic.right);

  BitmapLayout out{};
  RECT cap{};
  LONG capTop = 0, capLeft = 0;
  if (PlaceCaption((style & BMPS_CAPTION_V) >> 4, vplace, client.cy, inset, caption.cy, pic.top, pic.bottom, capTop)) {
    cap.top = capTop;
    cap.bottom = capTop + caption.cy;
  }
  if (PlaceCaption((style & BMPS_CAPTION_H) >> 6, hplace, client.cx, inset, caption.cx, pic.left, pic.right, capLeft)) {
    cap.left = capLeft;
    cap.right = capLeft + caption.cx;
  }

  const RECT inner{inset, inset, client.cx - inset, client.cy - inset};
  RECT clipped = Intersect(pic, inner);
  if (style & (BMPS_VPLACE | BMPS_HPLACE)) {
    out.source.x = clipped.left - pic.left;
    out.source.y = clipped.top - pic.top;
  }
  // A filled axis stretches the whole picture; a placed one shows as much
  // of it as is visible, at its own size.
  out.sourceSize.cx = hplace == 0 ? bw : clipped.right - clipped.left;
  out.sourceSize.cy = vplace == 0 ? bh : clipped.bottom - clipped.top;
  out.dest = clipped;
  out.hit = clipped;
  out.frame = Grow(clipped, frameWidth);
  out.border = Grow(clipped, inset);
  out.focus = framed ? Grow(out.frame, -4) : Grow(clipped, -1);
  out.textClip = Intersect(cap, inner);
  out.textOrigin = POINT{cap.left, cap.top};
  return out;
}
