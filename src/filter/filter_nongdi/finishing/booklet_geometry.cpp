#include "booklet_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

BookletSetGeometry MakeBookletSetGeometry(const JobProperty& job, const PageProperty& jobFirst, int pageCount,
                                          const PageProperty* setFirst) {
  const BookletLayout& booklet = job.layout.booklet;
  BookletSetGeometry g;
  g.pagesPerSide = booklet.twoPagesBooklet ? 4 : 2;
  g.firstPortrait = job.firstPagePortrait != 0;
  g.rightToLeft = booklet.rightToLeft != 0;
  g.gutter = FromTenthMm(booklet.bookletGutter);
  g.PW = From600Dpi(jobFirst.targetWidth - 2 * jobFirst.targetMarginX);
  g.PH = From600Dpi(jobFirst.targetHeight - 2 * jobFirst.targetMarginY);
  g.SX = From600Dpi(jobFirst.targetMarginX);
  g.SY = From600Dpi(jobFirst.targetMarginY);
  int signature = booklet.signaturePages;
  // One folded sheet carries twice the pages of a side.
  int folded = signature > 0 ? signature : g.pagesPerSide * 2;
  int n = pageCount > 0 ? pageCount : 1;
  g.sideCount = folded * ((n - 1) / folded + 1) / g.pagesPerSide;
  g.foldPages = signature > 0 ? signature : g.sideCount * g.pagesPerSide;
  if (setFirst) {
    BookletPageBox first = BookletPageBoxOf(*setFirst);
    g.firstScale = ComputeBookletScale(g, first, 0);
    g.a0 = (g.PW - g.firstScale * first.ph) / 2;
    g.a8 = (g.PH / 2 - g.firstScale * first.ph) / 2;
  }
  return g;
}

BookletPageBox BookletPageBoxOf(const PageProperty& r) {
  BookletPageBox b;
  b.pw = From600Dpi(r.mediaWidth - 2 * r.mediaMarginX);
  b.ph = From600Dpi(r.mediaHeight - 2 * r.mediaMarginY);
  b.px = From600Dpi(r.mediaMarginX);
  b.py = From600Dpi(r.mediaMarginY);
  b.W = From600Dpi(r.mediaWidth);
  b.H = From600Dpi(r.mediaHeight);
  b.portrait = r.portrait != 0;
  return b;
}

BookletSlot ComputeBookletSlot(const BookletSetGeometry& g, int p) {
  int n = g.foldPages;
  // Pages the same distance from the outside of the fold share a side.
  int e = std::min(p - 1, n - p);
  bool odd = p % 2 == 1;
  if (g.pagesPerSide == 2) {
    int kind = odd ? 1 : 0;
    if (!g.firstPortrait && !g.rightToLeft) kind = 1 - kind;
    return {e, kind};
  }
  int kind = (e % 4 == 0 || e % 4 == 3) ? (odd ? 4 : 3) : (odd ? 2 : 5);
  auto remap = [&](int a, int b, int c, int d) {
    // kinds 5, 4, 3, 2 become a, b, c, d
    switch (kind) {
      case 5:
        kind = a;
        break;
      case 4:
        kind = b;
        break;
      case 3:
        kind = c;
        break;
      case 2:
        kind = d;
        break;
    }
  };
  if (g.firstPortrait && g.rightToLeft)
    remap(4, 5, 2, 3);
  else if (!g.firstPortrait && !g.rightToLeft)
    remap(2, 3, 4, 5);
  else if (!g.firstPortrait && g.rightToLeft)
    remap(3, 2, 5, 4);
  return {e / 2, kind};
}

double ComputeBookletScale(const BookletSetGeometry& g, const BookletPageBox& b, double a0) {
  if (b.pw <= 0 || b.ph <= 0) return 0;
  if (g.pagesPerSide == 2) return std::min((g.PH / 2 - g.gutter) / b.pw, (g.PW - a0) / b.ph);
  return std::min((g.PW / 2) / b.pw, (g.PH / 2 - g.gutter) / b.ph);
}

void ComputeBookletOffsets(const BookletSetGeometry& g, const BookletPageBox& b, double s, int k, double* x,
                           double* y) {
  const double PW = g.PW, PH = g.PH, SX = g.SX, SY = g.SY, gutter = g.gutter;
  double e = (k == 0 || k == 1) ? s * b.pw : s * b.ph;
  bool fits = (PH / 2 - e) / 2 >= gutter;
  double X, Y;
  if (k >= 2) {
    X = (PW / 2 - s * b.pw) / 2 + (1 - s) * SX;
    if (k == 3 || k == 5) X += PW / 2;
    Y = (1 - s) * SY;
    if (fits) {
      Y += (PH / 2 - s * b.ph) / 2;
    } else {
      if (k == 4 || k == 5) Y += 2 * g.a8;
      if (!b.portrait && s * b.ph > PH / 2 - gutter) Y += (PH / 2 - gutter) - s * b.ph;
    }
    if (k == 4 || k == 5) Y += PH / 2;
  } else {
    X = (1 - s) * SX + (b.portrait ? PW - s * b.ph - g.a0 : g.a0);
    Y = (1 - s) * SY;
    if (!g.firstPortrait) Y += PH / 2 - s * b.pw;
    if (fits) {
      Y += (g.firstPortrait ? 1 : -1) * (PH / 2 - s * b.pw) / 2;
    } else if (k == 1 && g.firstPortrait) {
      Y += PH / 2 - s * b.pw;
    } else if (k == 0 && !g.firstPortrait) {
      Y -= PH / 2 - s * b.pw;
    }
    if (k == 1) Y += PH / 2;
  }
  *x = X;
  *y = Y;
}

int BookletTurnType(const BookletSetGeometry& g, bool portrait) {
  bool four = g.pagesPerSide == 4;
  if (g.firstPortrait) {
    if (portrait) return four ? 0 : (g.rightToLeft ? 1 : 3);
    return four ? (g.rightToLeft ? 3 : 1) : 0;
  }
  if (portrait) return four ? 1 : 2;
  return four ? (g.rightToLeft ? 0 : 2) : (g.rightToLeft ? 1 : 3);
}

HRESULT PlaceBookletPage(const BookletSetGeometry& g, const PageProperty& r, BookletPlacement* out) {
  int position = r.pageNumber;
  if (position < 1 || position > g.foldPages) return E_INVALIDARG;
  BookletPlacement placed;
  placed.slot = ComputeBookletSlot(g, position);
  BookletPageBox b = BookletPageBoxOf(r);
  double s = r.fitToPage ? ComputeBookletScale(g, b, g.a0) : g.firstScale;
  placed.scale = s;
  if (!(s > 0)) {
    *out = placed;
    return E_FAIL;
  }
  double X = 0, Y = 0;
  ComputeBookletOffsets(g, b, s, placed.slot.kind, &X, &Y);
  // Four to a side, the clip keeps a page that is too tall or too wide for
  // its quarter out of its neighbours'.
  double pw = b.pw, ph = b.ph, px = b.px, py = b.py;
  if (g.pagesPerSide == 4) {
    if (std::floor(s * ph) > std::ceil(g.PH / 2 - g.gutter) && ph >= g.PH) ph = g.PH;
    double A = (g.PW / 2) / s - pw;
    if (A < 0) {
      px += -A / 2;
      pw += A;
    }
  }
  if (!b.portrait) {
    std::swap(pw, ph);
    std::swap(px, py);
  }
  placed.x = g.firstPortrait ? X : Y;
  placed.y = g.firstPortrait ? Y : X;
  placed.turn = QuarterTurnOf(BookletTurnType(g, b.portrait), b.portrait ? b.W : b.H, b.portrait ? b.H : b.W);
  placed.clipX = px;
  placed.clipY = py;
  placed.clipWidth = pw;
  placed.clipHeight = ph;
  *out = placed;
  return S_OK;
}
