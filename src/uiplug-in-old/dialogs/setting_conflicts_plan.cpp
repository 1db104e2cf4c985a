// What the conflict dialog proposes for each conflict bit, and the changes
// it makes when the user confirms. The user's own change is never undone:
// each proposal names the kinds of change it must leave alone.
#include "setting_conflicts.h"
#include "setting_conflicts_bits.h"

#include "model_lookup.h"
#include "model_sources.h"

namespace {

// Chooses which of the plan's two masks a change goes into; the same number means different things
// in each, as 0x4 does.
enum PlanSet : BYTE { kA, kB };

// The change is left out when the request's kind is among notKinds, because that is what the user
// has just set.
struct Proposal {
  PlanSet set;
  DWORD change;
  WORD notKinds[3];  // 0 ends the list
};

struct BitPlan {
  ULONGLONG bit;
  Proposal first, second;
};

// Bits whose proposals depend on nothing but the request's kind; 0x1, 0x20
// and 0x40000 have rules of their own below.
const BitPlan kPlans[] = {
    {0x4, {kA, 0x1, {1}}, {kA, 0x20, {4}}},
    {0x8, {kA, 0x1, {1}}, {kA, 0x40, {5}}},
    {0x10, {kA, 0x1, {1}}, {kA, 0x80, {6}}},
    {0x40, {kA, 0x8, {2, 14}}, {kA, 0x20, {4}}},
    {0x80, {kA, 0x8, {2, 14}}, {kA, 0x40, {5}}},
    {0x100, {kA, 0x8, {2, 14}}, {kA, 0x80, {6}}},
    {0x200, {kA, 0x10, {3, 15}}, {kA, 0x20, {4}}},
    {0x400, {kA, 0x10, {3, 15}}, {kA, 0x40, {5}}},
    {0x800, {kA, 0x10, {3, 15}}, {kA, 0x80, {6}}},
    {0x8000, {kA, 0x1, {1}}, {kA, 0x1000, {10}}},
    {0x100000, {kA, 0x4000, {1}}, {kA, 0x1000, {10}}},
    {0x10000, {kA, 0x10, {3, 15}}, {kA, 0x1000, {10}}},
    {0x20000, {kA, 0x800, {9}}, {kA, 0x1000, {10, 2, 14}}},
    {0x80000, {kA, 0x800, {9}}, {kA, 0x40, {5}}},
    {0x200000, {kA, 0x80, {6}}, {kA, 0x1000, {10}}},
    {0x400000, {kA, 0x1, {1}}, {kA, 0x400, {5}}},
    {0x800000, {kA, 0x1, {1}}, {kA, 0x80, {11}}},
    {0x2000000, {kA, 0x80, {11}}, {kA, 0x1000, {10}}},
    {0x8000000, {kB, 0x4, {12}}, {kB, 0x8, {13}}},
    {kConflictCoverPaperSource, {kA, 0x1, {1}}, {kB, 0x100, {14, 16}}},
    {kConflictCoverMediaSource, {kB, 0x100, {14, 16}}, {kB, 0x400, {15, 16}}},
    {kConflictCoverSourceDuplex, {kB, 0x200, {14, 16}}, {kA, 0x20, {4}}},
    {kConflictCoverManualBooklet, {kB, 0x200, {14, 16}}, {kA, 0x80, {6}}},
    {kConflictCoverMediaDuplex, {kB, 0x400, {15, 16}}, {kA, 0x20, {4}}},
    {kConflictCoverMediaBooklet, {kB, 0x400, {15, 16}}, {kA, 0x80, {6}}},
};

bool Excluded(const Proposal& p, WORD kind) {
  for (WORD k : p.notKinds)
    if (k && k == kind) return true;
  return false;
}

// Changes are or-ed in, so two conflicts asking for the same change give one row and one action.
void Propose(ConflictPlan& plan, const Proposal& p, WORD kind) {
  if (Excluded(p, kind)) return;
  (p.set == kA ? plan.a : plan.b) |= p.change;
}

// The paper cannot come from its source: the automatic source when the
// model has one and the paper is one of its own, else the manual feed.
DWORD SourceForPaper(const UiContext* context, ULONGLONG bits, WORD value) {
  // With source 7 on the model and no kConflictPaperNotAutomatic, value 9 gives 0x8, the automatic
  // source. A value of 256 or 400 gives 0x4, the manual feed.
  bool automatic = FindSourceIndex(&context->model, 7) >= 0 && value < 356 && value != 256 && value != 263 &&
                   value != 264 && !(bits & kConflictPaperNotAutomatic);
  return automatic ? 0x8 : 0x4;
}

}  // namespace

// For a conflict between two settings, the one the user changed is left alone and the other is
// proposed. If the request is of neither kind, both are. Bit 0x4 with kind 1 gives only 0x20, with
// kind 4 only 0x1, and with kind 3 both.
ConflictPlan BuildConflictPlan(const UiContext* context, ULONGLONG bits) {
  ConflictPlan plan{0, 0};
  if (!context) return plan;
  // The low word tells which setting was changed, the high word its new value.
  const WORD kind = LOWORD(context->conflictRequest);
  const WORD value = HIWORD(context->conflictRequest);
  const DEVMODEW* dm = PublicPartOf(context);
  if (bits & kConflictPaperSource) {
    if (kind != kChangePaper) plan.a |= 0x1;
    if (kind != kChangeSource && kind != kChangeCoverSource) plan.a |= SourceForPaper(context, bits, value);
  }
  if ((bits & kConflictMediaSource) && kind != kChangeSource) {
    if (kind != kChangeCoverSource) plan.a |= 0x4;
    // Model 48 also has to give up two-sided printing here, but only if it is on.
    if (context->model.wModelID == 48 && dm && dm->dmDuplex != DMDUP_SIMPLEX) plan.a |= 0x20;
  }
  if ((bits & kConflictMediaSource) && kind != kChangeMedia && kind != kChangeCoverMedia) plan.a |= 0x10;
  if (bits & kConflictFinishingBin) {
    // Values 1 and 2 call for bin 18; others use the general bin switch of 0x40.
    if (kind != kChangeOutputBin) plan.a |= (value == 1 || value == 2) ? 0x2000 : 0x40;
    if (kind != kChangeFinishing) plan.a |= 0x1000;
  }
  for (const BitPlan& p : kPlans) {
    if (!(bits & p.bit)) continue;
    Propose(plan, p.first, kind);
    Propose(plan, p.second, kind);
  }
  return plan;
}

namespace {

bool FinisherInstalled(const UiContext* context) { return (context->model.wFinisherType & kFinisherInstalled) != 0; }

// With fit-to on, the paper changed is the one printed on, and the document's own size stays as it
// is. Id, width and length are written together so they keep describing one paper.
void SetPaper(UiContext* context, PrivateDevmode* part, DEVMODEW* dm, WORD paperId) {
  WORD width = 0, length = 0;
  GetPaperPhysicalSize(&context->model, FindPaperIndex(&context->model, paperId), &width, &length);
  if (part->dwFitFlags & 1) {
    part->lFitPaperId = paperId;
    part->wFitPaperWidth = width;
    part->wFitPaperLength = length;
  } else {
    dm->dmPaperSize = static_cast<short>(paperId);
    dm->dmPaperWidth = static_cast<short>(width);
    dm->dmPaperLength = static_cast<short>(length);
  }
}

// One page per sheet needs across, down and the choice index reset together. Two-sided printing is
// dropped as well, even if the plan has no 0x20.
void ApplyLayoutReset(PrivateDevmode* part, DEVMODEW* dm) {
  part->dwLayoutType = kLayoutPagesPerSheet;
  part->dwPagesPerSheet = part->dwPagesAcross = part->dwPagesDown = 1;
  part->dwPagesPerSheetChoice = 0;
  dm->dmDuplex = DMDUP_SIMPLEX;
}

}  // namespace

// The order settles plans with several bits for one setting: paper 0x1 goes before 0x4000, while
// for sources and bins the later line wins. With 0x40 and 0x400 both set, the bin ends as 0.
void ApplyConflictPlan(UiContext* context, ConflictPlan plan) {
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  if (!part || !dm) return;
  const DWORD a = plan.a, b = plan.b;
  if (a & 0x1) {
    SetPaper(context, part, dm, GetPaperIdAt(&context->model, static_cast<int>(context->model.paper.order)));
  } else if (a & 0x4000) {
    SetPaper(context, part, dm, 8);
  }
  if (a & 0x4) dm->dmDefaultSource = 4;
  if (a & 0x8) dm->dmDefaultSource = 7;
  if (a & 0x10) part->bMediaType = 0;
  if (a & 0x20) dm->dmDuplex = DMDUP_SIMPLEX;
  if (a & 0x40) {
    if (FinisherInstalled(context)) {
      // Depends on the bin's present value, so applying the same plan twice would switch it back;
      // the flip of wFeedFlags below behaves the same way.
      part->sOutputBin = part->sOutputBin == 17 ? 0 : 17;
    } else {
      part->sOutputBin = 1;
    }
  }
  if (a & 0x2000) part->sOutputBin = 18;
  if (a & 0x400) part->sOutputBin = 0;
  if (a & 0x80) ApplyLayoutReset(part, dm);
  if (a & 0x800) part->wFeedFlags ^= 0x2;
  if (a & 0x1000) part->dwStapleChoice = 0;
  if (b & 0x4) part->wColorDensity = 0;
  if (b & 0x8) part->wLumakrom = 0;
  if (b & 0x100) part->wCoverSource = 4;
  if (b & 0x200) part->wCoverSource = 1;
  if (b & 0x400) part->wCoverThick = 0;
}
