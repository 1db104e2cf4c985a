// The turns of a sheet per paper feed, bin and duplex side; the sheet
// orientation of N-up and poster jobs; the poster orientation test.
#include "page_records.h"

#include <job_records.h>
#include <poster_orientation.h>
#include <sheet_turns.h>
#include <xps_filter_base.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An A4 sheet.
PageProperty Sheet(bool portrait, int rotationCode, int pageNumber) {
  PageProperty r = xpspages::PageRecord(4960, 7014, portrait);
  r.rotationCode = rotationCode;
  r.pageNumber = pageNumber;
  return r;
}

TEST(SheetTurnsTest, QuarterTurnsPerFeedSideAndDirection) {
  struct Case {
    const char* name;
    PageProperty sheet;
    std::function<void(JobProperty&)> job;
    int turns;
  };
  auto twoSidedLong = [](JobProperty& j) { j.twoSided = j.longEdgeDuplex = 1; };
  auto twoSidedShort = [](JobProperty& j) { j.twoSided = 1; };
  auto reversed = [](PageProperty r) {
    r.portraitReversed = r.landscapeReversed = 1;
    return r;
  };
  auto wide = [](PageProperty r) {
    std::swap(r.targetWidth, r.targetHeight);
    return r;
  };
  const Case cases[] = {
      {"portrait, fed upright, one-sided", Sheet(true, 0, 1), {}, 0},
      {"landscape, fed upright", Sheet(false, 0, 1), {}, 1},
      {"portrait, fed turned left", Sheet(true, 1, 1), {}, 1},
      {"portrait, fed upside down", Sheet(true, 2, 1), {}, 2},
      {"landscape, fed turned right", Sheet(false, 3, 1), {}, 0},
      {"one-sided back page is not turned", Sheet(true, 0, 2), {}, 0},
      {"long edge, front", Sheet(true, 0, 1), twoSidedLong, 0},
      {"long edge, back: parity 1 ^ 0 ^ 0", Sheet(true, 0, 2), twoSidedLong, 2},
      {"long edge, back, paper fed turned: parity 1 ^ 0 ^ 1", Sheet(true, 1, 2), twoSidedLong, 1},
      {"long edge, back, landscape paper: parity 1 ^ 1 ^ 0", wide(Sheet(true, 0, 2)), twoSidedLong, 0},
      {"short edge, back: parity 0", Sheet(true, 0, 2), twoSidedShort, 0},
      {"short edge, back, paper fed turned: parity 1", Sheet(true, 1, 2), twoSidedShort, 3},
      {"short edge, back, landscape sheet", Sheet(false, 0, 2), twoSidedShort, 1},
      {"portrait reversed", reversed(Sheet(true, 0, 1)), {}, 2},
      {"landscape reversed", reversed(Sheet(false, 0, 1)), {}, 3},
      {"reversed on a long-edge back side: two half turns", reversed(Sheet(true, 0, 2)), twoSidedLong, 0},
      {"booklet side, portrait first page", Sheet(true, 0, 2),
       [](JobProperty& j) { j.layoutType = JobLayoutBooklet, j.twoSided = 1, j.firstPagePortrait = 1; }, 0},
      {"booklet back side, landscape first page, paper fed turned", Sheet(true, 1, 2),
       [](JobProperty& j) { j.layoutType = JobLayoutBooklet, j.twoSided = 1; }, 1},
      {"booklet ignores the reversed directions", reversed(Sheet(true, 0, 1)),
       [](JobProperty& j) { j.layoutType = JobLayoutBooklet, j.twoSided = 1, j.firstPagePortrait = 1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobProperty job{};
    if (c.job) c.job(job);
    EXPECT_EQ(ComputeQuarterTurns(&job, &c.sheet), c.turns);
  }
}

TEST(SheetTurnsTest, BookletClearsTheLongEdgeFlagSoItsBackSidesFollowShortEdgeRules) {
  JobProperty job{};
  job.layoutType = JobLayoutBooklet;
  job.twoSided = job.longEdgeDuplex = job.firstPagePortrait = 1;
  PageProperty back = Sheet(true, 0, 2);
  EXPECT_EQ(ComputeQuarterTurns(&job, &back), 0);
  EXPECT_EQ(job.longEdgeDuplex, 0);
  job.layoutType = JobLayoutNormal;
  job.longEdgeDuplex = 1;
  EXPECT_EQ(ComputeQuarterTurns(&job, &back), 2);
  EXPECT_EQ(job.longEdgeDuplex, 1) << "only booklets change the job record";
}

TEST(SheetTurnsTest, SheetOrientationOfComposedSheets) {
  struct Case {
    const char* name;
    int layout, pagesPerSheet, firstPortrait;
    int posterType, sheetOrientation, pagePortrait;
    int portrait;
  };
  const Case cases[] = {
      {"normal job keeps the page's", JobLayoutNormal, 0, 1, 0, 0, 0, 0},
      {"2 up of portrait pages: landscape sheet", JobLayoutNUp, 2, 1, 0, 0, 1, 0},
      {"6 up of landscape pages: portrait sheet", JobLayoutNUp, 6, 0, 0, 0, 0, 1},
      {"8 up", JobLayoutNUp, 8, 1, 0, 0, 1, 0},
      {"4 up follows the first page", JobLayoutNUp, 4, 1, 0, 0, 0, 1},
      {"16 up of landscape pages", JobLayoutNUp, 16, 0, 0, 0, 1, 0},
      {"poster of 2 tiles turns the page", JobLayoutPoster, 0, 1, 0, 0, 1, 0},
      {"poster of 4 tiles keeps it", JobLayoutPoster, 0, 1, 1, 0, 0, 0},
      {"custom poster, portrait tiles", JobLayoutPoster, 0, 1, 3, 1, 0, 1},
      {"custom poster, landscape tiles", JobLayoutPoster, 0, 1, 3, 2, 1, 0},
      // 1 x 2 portrait tiles of A4 under a portrait A4 page enlarge it to
      // 100%, landscape tiles to 141%.
      {"custom poster, automatic: 1 across, 2 down", JobLayoutPoster, 0, 1, 3, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobProperty job{};
    job.layoutType = c.layout;
    job.layout.nup.pagesPerSheet = c.pagesPerSheet;
    job.firstPagePortrait = c.firstPortrait;
    PageProperty r = Sheet(c.pagePortrait, 0, 1);
    r.posterType = c.posterType;
    r.posterSheetOrientation = c.sheetOrientation;
    r.posterTilesX = 1;
    r.posterTilesY = 2;
    DecideSheetPortrait(job, &r);
    EXPECT_EQ(r.portrait, c.portrait);
  }
}

TEST(SheetTurnsTest, PosterTilesArePortraitWhenTheyEnlargeAtLeastAsMuch) {
  struct Case {
    const char* name;
    int width, height, overlap, portrait, across, down;
    bool portraitBetter;
  };
  const Case cases[] = {
      {"square paper: a tie chooses portrait", 6000, 6000, 0, 1, 2, 1, true},
      {"2 x 2 of A4 under a portrait page", 4960, 7014, 0, 1, 2, 2, true},
      {"3 across, 1 down, portrait page", 4960, 7014, 0, 1, 3, 1, true},
      {"1 across, 2 down, portrait page", 4960, 7014, 0, 1, 1, 2, false},
      {"1 across, 2 down, landscape page", 4960, 7014, 0, 0, 1, 2, false},
      {"2 across, 1 down, landscape page", 4960, 7014, 0, 0, 2, 1, true},
      // 127 mm of overlap is 3000 dots: landscape tiles 1 x 2 give
      // min(141%, (9920 - 3000) / 7014 = 98%), portrait ones 100%.
      {"a wide overlap makes portrait tiles win", 4960, 7014, 1270, 1, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PosterPortraitBetter(c.width, c.height, c.overlap, c.portrait, c.across, c.down), c.portraitBetter);
  }
}

TEST(SheetTurnsTest, RewriteOnlyWhenSomethingChanges) {
  struct Case {
    const char* name;
    std::function<void(JobProperty&, PageProperty&)> set;
    int turns;
    bool rewrite, gutter;
  };
  const Case cases[] = {
      {"nothing to do", {}, 0, false, false},
      {"a turn", {}, 1, true, false},
      {"an offset down only", [](JobProperty& j, PageProperty&) { j.pageTopOffset = 1; }, 0, true, false},
      {"a negative offset", [](JobProperty& j, PageProperty&) { j.pageLeftOffset = -10; }, 0, true, false},
      {"binding on an unfitted page", [](JobProperty& j, PageProperty&) { j.bindingEdge = 3; }, 0, true, true},
      {"binding on a fitted page of a normal job",
       [](JobProperty& j, PageProperty& r) { j.bindingEdge = 3, r.fitToPage = 1; }, 0, false, false},
      {"binding on a fitted page of an N-up job",
       [](JobProperty& j, PageProperty& r) { j.bindingEdge = 3, r.fitToPage = 1, j.layoutType = JobLayoutNUp; }, 0,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobProperty job{};
    PageProperty r = Sheet(true, 0, 1);
    if (c.set) c.set(job, r);
    EXPECT_EQ(SheetNeedsRewrite(job, r, c.turns), c.rewrite);
    EXPECT_EQ(GutterApplies(job, r), c.gutter);
  }
}

}  // namespace
