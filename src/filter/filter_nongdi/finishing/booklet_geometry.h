// Where each page of a booklet set lands: its side, its half or quarter of
// the side, its scale, turn and clip. A set's geometry is fixed from the
// job's first page and the set's own first page before any page is
// written, so a page's placement depends on nothing but its record and the
// set, whatever order the pages are written in. Lengths are 1/96 inch.
#pragma once

#include <job_records.h>
#include <page_geometry.h>

struct BookletSetGeometry {
  int pagesPerSide = 2;  // 4 with two pages per booklet page
  int foldPages = 0;     // the signature, or the set rounded up to whole folded sheets
  int sideCount = 0;
  bool firstPortrait = true;
  bool rightToLeft = false;
  double gutter = 0;
  // The side's printable width and height and its margins, from the job's
  // first page's target paper.
  double PW = 0, PH = 0, SX = 0, SY = 0;
  // The scale of the set's first page, which the pages that are not fitted
  // share, and the offsets it leaves (0 without a first page).
  double firstScale = 0, a0 = 0, a8 = 0;
};

// The geometry of a set of `pageCount` pages. `jobFirst` is the job's first
// page's record; `setFirst` the record of the page at position 1 of this
// set, or null when the set has none.
BookletSetGeometry MakeBookletSetGeometry(const JobProperty& job, const PageProperty& jobFirst, int pageCount,
                                          const PageProperty* setFirst);

// One page's own box from its media size and margins.
struct BookletPageBox {
  double pw = 0, ph = 0;  // printable size
  double px = 0, py = 0;  // margins
  double W = 0, H = 0;    // full size
  bool portrait = true;
};
BookletPageBox BookletPageBoxOf(const PageProperty& record);

struct BookletSlot {
  int side;
  int kind;  // 0, 1 halves; 2 top-left, 3 top-right, 4 bottom-left, 5 bottom-right
};
// The slot of the page at `position` (1-based, within the signature or the
// job).
BookletSlot ComputeBookletSlot(const BookletSetGeometry& set, int position);
// The scale that fits the page into its slot; `a0` is the offset the set's
// first page leaves (0 while that page itself is measured).
double ComputeBookletScale(const BookletSetGeometry& set, const BookletPageBox& page, double a0);
// The translation of a page of scale s in a slot of the given kind, in the
// side's coordinates before the exchange for a landscape first page.
void ComputeBookletOffsets(const BookletSetGeometry& set, const BookletPageBox& page, double s, int kind, double* x,
                           double* y);
// The quarter turns (against the clock) that face the page towards the fold.
int BookletTurnType(const BookletSetGeometry& set, bool pagePortrait);

// Everything that is written for one page.
struct BookletPlacement {
  BookletSlot slot{};
  double scale = 0;
  double x = 0, y = 0;  // the translation as written
  QuarterTurn turn{};
  double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;  // in the page's own coordinates
};
// The record's page number is its position. E_INVALIDARG for a position
// outside the set; E_FAIL for a page that cannot be scaled, whose slot is
// still given.
HRESULT PlaceBookletPage(const BookletSetGeometry& set, const PageProperty& record, BookletPlacement* placement);
