// The passes of the settings-conflict check: one for the document body and
// one more for the cover page when one is printed, each testing the paper's
// and the media's capability masks against layout, two-sided, output bin,
// finishing and source.
#include "setting_conflicts.h"
#include "setting_conflicts_bits.h"

#include "model_lookup.h"
#include "model_sources.h"

#include <win/user.h>

namespace {

// What one pass looks at, gathered once.
struct Pass {
  const UiContext* context;
  // A reference to the caller's settings, so a Pass must not outlive them.
  const ConflictSettings& s;
  // The low word of the context's conflict request, one of ConflictChange.
  WORD kind;
  // The high word of the request: the new value, for example the new paper id when the kind is
  // kChangePaper.
  WORD value;
  WORD paperId;  // 0 when the index is outside the model's list
  DWORD pm;      // the paper's source-type mask
  DWORD mm;      // the media's capability mask
  // Conflict bits 0 to 31, gathered across the steps. Bits from 32 up do not fit and are returned
  // separately.
  DWORD r = 0;
};

bool In(WORD v, std::initializer_list<WORD> values) {
  for (WORD x : values)
    if (x == v) return true;
  return false;
}

// Exact values, not a bit test: bit 0 alone or with just one of 0x10000, 0x100000 and 0x1000000.
// 0x110001 does not match.
bool IsPunch(DWORD t) { return t == 1 || t == 0x10001 || t == 0x100001 || t == 0x1000001; }
bool LongEdgeFeed(const Pass& p) { return (p.s.feedBits & 0x2) != 0; }
bool ManualFeed(SHORT source) { return source == 4 || source == 257; }

DWORD MediaMask(const UiContext* context, SHORT source, WORD media) {
  const PrinterInfoRecord* info = &context->model;
  // From source 512 on, the mask is that of media 0 and the chosen media is judged by its number
  // in TestSource. A media the model does not have gives mask 0, which fails each mask test.
  int index = FindMediaTypeIndex(info, source >= 512 ? 0 : media);
  if (index < 0) return 0;
  const MediaTypeRow* row = GetMediaTypeRow(info, index);
  return row ? row->dwSourceMask : 0;
}

// A user paper outside the sizes the duplex unit of models 48 and 49 turns.
bool UserPaperTooOddForDuplex(const Pass& p) {
  WORD width = 0, length = 0;
  // While the paper is being changed the DEVMODE still describes the old one, so the new size
  // comes from the user paper's record. For other changes the DEVMODE is current.
  if (p.kind == kChangePaper) {
    CustomFormRecord form;
    if (!FindUserPaper(&p.context->model, p.value, form)) return false;
    width = form.wWidth;
    length = form.wHeight;
  } else {
    const DEVMODEW* dm = PublicPartOf(p.context);
    if (static_cast<WORD>(dm->dmPaperSize) < 356) return false;
    width = static_cast<WORD>(dm->dmPaperWidth);
    length = static_cast<WORD>(dm->dmPaperLength);
  }
  // The limits are inclusive and, like the DEVMODE sizes, in tenths of a millimetre: 2100 by 2970
  // passes, while 2160 by 2970 is too wide.
  return width < 1820 || width > 2159 || length < 2570 || length > 3556;
}

// Layout and two-sided; false when the layout skips to the output bin.
bool LayoutAndDuplex(Pass& p) {
  // Bit 0x100 of both masks stands for two-sided printing. Booklets are tested against the same
  // bit, only reported under their own conflict bits.
  const bool d = p.pm & 0x100, md = p.mm & 0x100;
  const bool booklet = p.s.layout == kLayoutBooklet;
  // Posters are not tested for two-sided printing, whatever the duplex setting says.
  if (p.s.layout == kLayoutPoster) {
    if (p.paperId == 0 || In(p.paperId, {256, 263, 264})) p.r |= kConflictPosterPaper;
    if (p.s.finishing) p.r |= kConflictPosterFinishing;
    return false;
  }
  if (booklet) {
    // A booklet needs two-sided paper and media even when the duplex setting is simplex, and it
    // clashes with any finishing.
    p.r |= (p.s.finishing ? kConflictBookletFinishing : 0) | (d ? 0 : kConflictPaperBooklet) |
           (md ? 0 : kConflictMediaBooklet);
  } else {
    if (p.s.duplex == DMDUP_SIMPLEX) return false;
    p.r |= (d ? 0 : kConflictPaperDuplex) | (md ? 0 : kConflictMediaDuplex);
  }
  const WORD model = p.context->model.wModelID;
  if ((p.s.deviceOptions & 0x8) && (model == 48 || model == 49) && UserPaperTooOddForDuplex(p))
    p.r |= booklet ? kConflictPaperBooklet : kConflictPaperDuplex;
  return true;
}

// The capability bit that finishing `t` needs; 0 for values no paper allows.
DWORD FinishingBit(DWORD t, SHORT bin) {
  // Punch is decided first and needs the same bit in each bin. Other finishings may depend on the
  // bin: 0x10000 needs 0x10000000 in bin 18 but 0x2000000 elsewhere.
  if (IsPunch(t)) return 0x40000000;
  switch (t) {
    case 0x10000:
      return bin == 18 ? 0x10000000 : 0x2000000;
    case 0x20000:
      return 0x1000000;
    case 0x100000:
    case 0x1000000:
      return bin == 18 ? 0x10000000 : 0x8000000;
    case 0x200000:
    case 0x2000000:
      return 0x4000000;
    default:
      return 0;
  }
}

struct BinTest {
  bool paperOk;
  bool mediaOk;
};

// Runs only with a finishing set and bin 0, 17 or 18. It may overrule the bin answers in `bins`,
// so OutputBin must evaluate those afterwards.
void Finishing(Pass& p, BinTest& bins) {
  const DWORD t = p.s.finishing;
  const SHORT bin = p.s.outputBin;
  DWORD x = FinishingBit(t, bin);
  bool test = true;
  if (bin == 18) {
    // These three clash with bin 18 but have a capability bit, so paper and media are still
    // tested. A finishing without any bit gets the bin conflict alone.
    if (t == 0x200000 || t == 0x2000000 || t == 0x20000) p.r |= kConflictFinishingBin;
    if (x == 0) {
      p.r |= kConflictFinishingBin;
      test = false;
    }
  }
  if (!test) return;
  DWORD paperX = x;
  // Paper without 0x80000 but with 0x40000 is tested for the bit that 0x10000 needs outside bin
  // 18. The media is still held to the bin 18 bit.
  if (bin == 18 && t == 0x10000 && !(p.pm & 0x80000) && (p.pm & 0x40000)) paperX = 0x2000000;
  const bool paperHas = x && (p.pm & paperX);
  const bool mediaHas = x && (p.mm & x);
  if (!paperHas) p.r |= (t == 0x200000 || t == 0x2000000) ? kConflictPaperSecondStaple : kConflictPaperFinishing;
  if (!mediaHas) p.r |= kConflictMediaFinishing;
  if (bin == 0) {
    // Paper and media could both be finished, so bin 0 is what stands in the way. Marking both bin
    // answers as good keeps the same clash from being reported against paper and media too.
    if (paperHas && mediaHas) {
      p.r |= kConflictFinishingBin;
      bins.paperOk = bins.mediaOk = true;
    }
    // When the finishing is what the user just changed, bin 0 is reported even if paper or media
    // cannot be finished either.
    if (p.kind == kChangeFinishing) p.r |= kConflictFinishingBin;
  }
  if (bin == 17 && IsPunch(t)) p.r |= kConflictFinishingBin;
}

// A bin the switch does not list leaves both answers false and is reported as clashing with paper
// and media.
void OutputBin(Pass& p) {
  const SHORT bin = p.s.outputBin;
  BinTest bins{false, false};
  bool paperTested = true;
  switch (bin) {
    case 0:
      bins = {(p.pm & 0x20000) != 0, (p.mm & 0x20000) != 0};
      break;
    case 1:
      bins = {(p.pm & 0x10000) != 0, (p.mm & 0x10000) != 0};
      break;
    case 18:
      bins = {(p.pm & 0x80000) != 0, (p.mm & 0x80000) != 0};
      break;
    case 17:
      bins = {true, (p.mm & 0x40000) != 0};
      // For bin 17 the paper is judged by the finisher test further down, not by the general paper
      // test.
      paperTested = false;
      break;
    default:
      break;
  }
  if ((bin == 0 || bin == 17 || bin == 18) && p.s.finishing) Finishing(p, bins);
  if (bin == 17 || bin == 18) {
    // Bit 0x40000 suits both bins, while 0x80000 is enough for bin 18 only. Paper with 0x80000
    // alone therefore passes in bin 18 and clashes in bin 17.
    if (!(p.pm & 0x40000) && (bin == 17 || !(p.pm & 0x80000))) {
      p.r |= kConflictFinisherPaper;
      if (!(p.mm & 0x20000)) p.r |= kConflictMediaBin;
      // The clash is already reported as kConflictFinisherPaper; without this line, bin 18 would
      // also report kConflictPaperBin for it.
      bins.paperOk = true;
    }
    if (bin == 18 && (p.pm & 0x80000) && !(p.mm & 0x80000)) p.r |= kConflictMediaBin;
    if (bin == 18 && ManualFeed(p.s.source) && !LongEdgeFeed(p)) p.r |= kConflictManualFinisherFaceDown;
  }
  if (paperTested && !bins.paperOk) p.r |= kConflictPaperBin;
  if (!bins.mediaOk) {
    p.r |= kConflictMediaBin;
    if ((p.s.deviceOptions & 0x1) && p.kind != kChangePaper && In(p.paperId, {266, 267, 269}))
      p.r |= kConflictFinisherPaper;
  }
}

struct SourceTest {
  DWORD paperBit;  // 0: the source fails
  bool mediaOk;
};

// Pairs the bit the paper's mask must have with the verdict on the media. Sources 1 to 262 use the
// same bit for both. Sources from 512 share paper bit 0x80, and some go by media number: 514 takes
// media 0 and 6 but not 9.
SourceTest TestSource(const Pass& p) {
  const WORD media = p.s.media;
  const DWORD mm = p.mm;
  switch (p.s.source) {
    case 1:
      return {0x1, (mm & 0x1) != 0};
    case 259:
      return {0x2, (mm & 0x2) != 0};
    case 4:
    case 257:
      return {0x4, (mm & 0x4) != 0};
    case 258:
      return {0x8, (mm & 0x8) != 0};
    case 260:
      return {0x10, (mm & 0x10) != 0};
    case 261:
      return {0x20, (mm & 0x20) != 0};
    case 262:
      return {0x40, (mm & 0x40) != 0};
    case 7:
      return {0x80, (mm & 0x80) != 0};
    case 512:
      return {0x80, media <= 5 || media == 12};
    case 514:
      return {0x80, media == 0 || media == 6};
    case 515:
      return {0x80, In(media, {0, 9, 10})};
    case 520:
      return {0x80, media == 0 || media == 11};
    default:
      // Reached by 513, 516 to 519 and 521 to 525, which have no media list of their own.
      if (p.s.source >= 513 && p.s.source <= 525) return {0x80, (mm & 0x80) != 0};
      return {0, false};
  }
}

void PaperTypeSource(Pass& p) {
  const SHORT source = p.s.source;
  // These paper ids clash with every source from 512 to 525, even when their mask has bit 0x80.
  if (In(p.paperId, {19, 20, 27, 28, 30, 37, 43, 71, 72, 73, 74, 82, 91, 259, 271, 274})) p.r |= kConflictPaperSource;
  const bool twoSided = p.s.duplex != DMDUP_SIMPLEX;
  if (source == 514 || source == 515) {
    if ((p.context->model.dwCapabilityFlags & kCapA3Printer) && (p.s.outputBin == 0 || p.s.outputBin == 18))
      p.r |= kConflictPaperTypeBin;
    if (twoSided) p.r |= kConflictSourceDuplex;
  }
  if (source == 520 && twoSided) p.r |= kConflictSourceDuplex;
}

void ManualFeedSource(Pass& p) {
  const DWORD caps = p.context->model.dwCapabilityFlags;
  auto manualDuplex = [&] {
    // A booklet is also two-sided, so it is tested first and reported as a booklet clash, not as a
    // duplex one.
    if (p.s.layout == kLayoutBooklet) {
      p.r |= kConflictManualBooklet;
    } else if (p.s.duplex != DMDUP_SIMPLEX) {
      p.r |= kConflictSourceDuplex;
    }
  };
  if (!(caps & kCapMPTDuplex)) manualDuplex();
  // Both conditions may hold. The second call then sets the same bit again, which changes nothing.
  if ((p.s.deviceOptions & 0x8) && (caps & kCapMptIsManual)) manualDuplex();
  // Reads the bits found so far, so LayoutAndDuplex and OutputBin must have run. 0x40801F includes
  // the paper's duplex, bin, booklet, finishing and finisher conflicts; with one of them present,
  // finishing is tested for papers other than 1, 9 and 13 too.
  if (In(p.paperId, {9, 1, 13}) || (p.kind != kChangePaper && (p.r & 0x40801F))) {
    const DWORD t = p.s.finishing;
    // The two groups need opposite feed directions: 0x10000 clashes without long-edge feed,
    // 0x20000 clashes with it.
    if ((t & 0x1110001) && !LongEdgeFeed(p)) p.r |= kConflictManualFinishing;
    if ((t & 0x2220000) && LongEdgeFeed(p)) p.r |= kConflictManualFinishing;
  }
}

bool SizeFitsSource(const Pass& p) {
  const SHORT source = p.s.source;
  // The new paper comes from the request because the DEVMODE still holds the old one. Only a
  // change of paper or source can break the size limits here, so other kinds pass.
  if (p.kind == kChangePaper) return CheckPaperFitsSource(p.context, p.value, source) != 0;
  if (p.kind == kChangeSource) {
    const DEVMODEW* dm = PublicPartOf(p.context);
    return CheckPaperFitsSource(p.context, static_cast<WORD>(dm->dmPaperSize), source) != 0;
  }
  return true;
}

ULONGLONG Source(Pass& p) {
  SourceTest test = TestSource(p);
  const SHORT source = p.s.source;
  if (source >= 512 && source <= 525) PaperTypeSource(p);
  if (ManualFeed(source)) ManualFeedSource(p);
  if (In(static_cast<WORD>(source), {1, 259, 260, 261, 262}) && !SizeFitsSource(p)) p.r |= kConflictPaperSource;
  ULONGLONG extra = 0;
  // A source unknown to TestSource has bit 0 and fails for any paper. Paper that also lacks 0x80,
  // the bit source 7 needs, gets a further conflict at bit 41, which is why it travels in `extra`
  // and not in `r`.
  if (!test.paperBit || !(p.pm & test.paperBit)) {
    p.r |= kConflictPaperSource;
    if (!(p.pm & 0x80)) extra = kConflictPaperNotAutomatic;
  }
  if (!test.mediaOk) p.r |= kConflictMediaSource;
  return extra;
}

ULONGLONG RunPass(UiContext* context, const ConflictSettings& s) {
  // Cleared for each pass, so the context does not hold the result afterwards;
  // CheckSettingConflicts stores the total once all passes are done.
  context->conflictBits = 0;
  const WORD kind = LOWORD(context->conflictRequest);
  Pass p{context,
         s,
         kind,
         HIWORD(context->conflictRequest),
         GetPaperIdAt(&context->model, s.paperIndex),
         GetPaperSourceTypeMask(&context->model, s.paperIndex),
         MediaMask(context, s.source, s.media)};
  // The return value is not needed, as the bin is tested either way. The order of the three steps
  // matters, since the manual-feed test in Source reads bits the first two set.
  LayoutAndDuplex(p);
  OutputBin(p);
  ULONGLONG extra = Source(p);
  return ULONGLONG{p.r} | extra;
}

bool IsCoverChange(WORD kind) {
  return kind == kChangeCoverSource || kind == kChangeCoverMedia || kind == kChangeCoverPage;
}

}  // namespace

// Bits 0 and 5 (0x21) become bits 32 and 34 (0x500000000). Bits without a pair in the table are
// added unchanged. Targets all lie above the sources, so no bit is moved twice.
void MapConflictFlags(ULONGLONG bits, ULONGLONG& accumulator) {
  static const int kMoves[][2] = {{0, 32}, {1, 33}, {5, 34}, {6, 35}, {8, 36}, {9, 37}, {11, 38}, {24, 39}};
  for (const auto& move : kMoves) {
    const ULONGLONG from = ULONGLONG{1} << move[0];
    if (!(bits & from)) continue;
    bits &= ~from;
    bits |= ULONGLONG{1} << move[1];
  }
  accumulator |= bits;
}

// The first pass takes the settings given; later ones the cover page's
// source and media, or for a cover-page change the body's, since then the
// given ones are the cover's new values.
ULONGLONG FindSettingConflicts(UiContext* context, const ConflictSettings& settings) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  if (!part || !dm) return 0;
  const SHORT cover = static_cast<SHORT>(part->wCoverPrint);
  if (cover < 0) return 0;
  const bool coverChange = IsCoverChange(LOWORD(context->conflictRequest));
  ULONGLONG accumulator = 0;
  // wCoverPrint 0 gives one pass and 1 gives two. Layout, bin, finishing and paper stay the same
  // in each; only source and media are exchanged.
  for (int n = 0; n <= cover; ++n) {
    ConflictSettings s = settings;
    if (n > 0 && coverChange) {
      s.source = dm->dmDefaultSource;
      s.media = part->bMediaType;
    } else if (n > 0) {
      s.source = static_cast<SHORT>(part->wCoverSource);
      s.media = part->wCoverThick;
    }
    ULONGLONG r = RunPass(context, s);
    // For a cover-page change the first pass carries the cover's new values, so that pass is the
    // one to map and the later ones belong to the body. Without a cover page nothing is mapped.
    const bool coverPass = cover > 0 && (coverChange ? n == 0 : n > 0);
    if (coverPass) {
      MapConflictFlags(r, accumulator);
    } else {
      accumulator |= r;
    }
  }
  return accumulator;
}

int CheckSettingConflicts(HWND page, UiContext* context, int paperIndex, SHORT source, WORD media, SHORT duplex,
                          SHORT outputBin, DWORD layout, DWORD deviceOptions, DWORD feedBits, DWORD finishing) {
  // The caller must have set the context's conflict request beforehand; the passes read both kind
  // and value from it.
  if (!PrivatePartOf(context) || !PublicPartOf(context)) return kTakeChangeBack;
  if (static_cast<SHORT>(PrivatePartOf(context)->wCoverPrint) < 0) return kStoreChange;
  ConflictSettings s{paperIndex,           source,          media,    duplex, outputBin, layout,
                     deviceOptions & 0xFF, feedBits & 0xFF, finishing};
  ULONGLONG bits = FindSettingConflicts(context, s);
  if (bits == 0) return kStoreChange;
  // Must come after the passes, which clear this field. The dialog takes its conflicts from here.
  context->conflictBits = bits;
  return RunConflictDialog(page, context);
}

int CheckConflictsForPage(HWND page, UiContext* context, SHORT outputBin, DWORD finishing) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  if (!part || !dm) return kTakeChangeBack;
  // Changing to bin 18 gives the request 0x120005: the bin in the high word, kind 5 in the low
  // one. The remaining settings are taken from the DEVMODE as it stands.
  context->conflictRequest = ConflictRequest(kChangeOutputBin, static_cast<WORD>(outputBin));
  int paper = GetSelectedPaperIndex(context, static_cast<WORD>(dm->dmPaperSize), static_cast<WORD>(part->lFitPaperId));
  return CheckSettingConflicts(page, context, paper, dm->dmDefaultSource, part->bMediaType, dm->dmDuplex, outputBin,
                               part->dwLayoutType, part->wDeviceOption, part->wFeedFlags, finishing);
}

int ShowConflictDialogWithFlag(HWND page, UiContext* context, DWORD first, DWORD second) {
  if (!context) return kStoreChange;
  context->conflictBits = 0;
  // Only the value 1 counts as on. The bits were cleared just before, so nothing from an earlier
  // check remains when no dialog is shown.
  if (first != 1 || second != 1) return kStoreChange;
  context->conflictBits = kConflictDensityAndLumakrom;
  return RunConflictDialog(page, context);
}
