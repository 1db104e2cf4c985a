#include "sheet_turns.h"

#include <page_geometry.h>
#include <poster_orientation.h>

#include <cstdint>

namespace {

// The paper is fed turned by a quarter: its long edge leads.
bool FedTurned(int rotationCode) { return rotationCode == 1 || rotationCode == 3; }

bool LandscapeTarget(const PageProperty& r) {
  return static_cast<uint32_t>(r.targetHeight) < static_cast<uint32_t>(r.targetWidth);
}

}  // namespace

int ComputeQuarterTurns(JobProperty* job, const PageProperty* r) {
  if (!job || !r) return 0;
  int turns = r->rotationCode & 3;
  if (!r->portrait) turns += 1;
  bool booklet = job->layoutType == JobLayoutBooklet;
  if (booklet) {
    if ((FedTurned(r->rotationCode) || LandscapeTarget(*r)) && !job->firstPagePortrait) turns += 2;
    job->longEdgeDuplex = 0;
  }
  if (job->twoSided || booklet) {
    // The back of a sheet comes out of the duplex unit turned about the
    // binding edge; which edge that is depends on the duplex kind, the
    // paper's shape and the way it is fed.
    bool backTurned = ((job->longEdgeDuplex != 0) != LandscapeTarget(*r)) != FedTurned(r->rotationCode);
    if (r->pageNumber % 2 == 0 && backTurned) turns += 2;
    if (booklet) return turns & 3;
  }
  if (r->portrait ? r->portraitReversed : r->landscapeReversed) turns += 2;
  return turns & 3;
}

void DecideSheetPortrait(const JobProperty& job, PageProperty* r) {
  if (job.layoutType == JobLayoutNUp)
    r->portrait = !NupSheetIsLandscape(job.layout.nup.pagesPerSheet, job.firstPagePortrait);
  else if (job.layoutType == JobLayoutPoster)
    r->portrait = PosterTilesPortrait(*r);
}

bool GutterApplies(const JobProperty& job, const PageProperty& r) {
  return job.bindingEdge != 0 && (!r.fitToPage || job.layoutType == JobLayoutNUp);
}

bool SheetNeedsRewrite(const JobProperty& job, const PageProperty& r, int quarterTurns) {
  return quarterTurns != 0 || job.pageLeftOffset != 0 || job.pageTopOffset != 0 || GutterApplies(job, r);
}
