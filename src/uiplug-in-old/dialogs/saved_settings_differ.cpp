// Whether the sheet's settings are still those of the selected entry. The
// settings are captured over a copy of the entry's blocks: a field the
// entry would restore unchanged then compares equal. The black finish is
// compared so too: the colour-flag word it would be checked against also
// carries the advanced group's bits, and the derived words follow the
// model's kind, so a whole-word check would call every set changed.
#include "saved_settings.h"

#include "model_cache.h"
#include "private_devmode.h"

#include <win/strings.h>

#include <cstring>

namespace {

// Decides whether the sheet still matches the selected entry, returning 0 for a match and 1 for a
// difference. SameAlways and SamePaperInfo compare the entry's blocks with the captured copy,
// while SameColor checks the colour mode directly against the private DEVMODE. Paper fields count
// only for the model defaults or for a set saved with paper info. Missing DEVMODEs or a model that
// is not loaded are reported as a difference.
constexpr WORD kDuplexUnit = 0x08;

// Works only in functions whose two ModelDefaults parameters are called `a` and `b`; it is
// undefined again after SamePaperInfo.
#define BRNT_SAME(field) (a.field == b.field)

// Layout type, duplex and colour mode are missing here because DriverSettingsDiffer tests them by
// rules that depend on the device. A newly captured field needs a term here or in SamePaperInfo,
// or a change to it goes unnoticed.
bool SameAlways(const ModelDefaults& a, const ModelDefaults& b) {
  return BRNT_SAME(UDfUserDefPaper) && BRNT_SAME(UDfPaperKind) && BRNT_SAME(UDDriverSetting_Pinfof) &&
         BRNT_SAME(UDmultiPort) && BRNT_SAME(UDmultiLand) && BRNT_SAME(UDdwPageBorder) && BRNT_SAME(UDmultipage) &&
         BRNT_SAME(UDdwSignature) && BRNT_SAME(UDRightToLeft) && BRNT_SAME(UD2UP) && BRNT_SAME(UDCstmX) &&
         BRNT_SAME(UDCstmY) && BRNT_SAME(UDRegistMarks) && BRNT_SAME(UDOverlap) && BRNT_SAME(UDDirectionPort) &&
         BRNT_SAME(UDDirectionAuto) && BRNT_SAME(UDdwRegistColor) && BRNT_SAME(UDOverlapWidth) &&
         BRNT_SAME(UDEnlarge) && BRNT_SAME(UDBandArea_Nup) && BRNT_SAME(UDBandArea_BookLet) &&
         BRNT_SAME(UDBandWidth_Nup) && BRNT_SAME(UDBandWidth_BookLet) && BRNT_SAME(UDPrintQuality) &&
         BRNT_SAME(UDUiQuality) && BRNT_SAME(UDTonerSave) && BRNT_SAME(UDLumakrom) && BRNT_SAME(UDwJobType) &&
         BRNT_SAME(UDCopies) && BRNT_SAME(UDfCollate) && BRNT_SAME(UDdmScale) && BRNT_SAME(UDBlankPaper_Skip) &&
         BRNT_SAME(UDPrintMode) && BRNT_SAME(UDDizaling) && BRNT_SAME(wNoKey614[0]) && BRNT_SAME(wNoKey614[1]) &&
         BRNT_SAME(wNoKey614[2]) && BRNT_SAME(wNoKey614[3]) && BRNT_SAME(UDfColor) && BRNT_SAME(UDhalftone) &&
         BRNT_SAME(UDBlackFinish) && BRNT_SAME(UDcoloradjust) && BRNT_SAME(UDcoloradjustOpt) &&
         BRNT_SAME(UDfOverPrint) && BRNT_SAME(UDColorDensity) && BRNT_SAME(UDColorProcessMode) &&
         BRNT_SAME(UDImageThinOut) && BRNT_SAME(UDfDriverExpand) && BRNT_SAME(UDAdjLine) && BRNT_SAME(UDAP_Collate) &&
         BRNT_SAME(UDMaintenanceCycle) && BRNT_SAME(UDTIFF) && BRNT_SAME(UDBlackLetter) && BRNT_SAME(UDSpoolEMF) &&
         BRNT_SAME(UDRop_MultiColor) && BRNT_SAME(UDAlMatte) && BRNT_SAME(UDGraphicsBlackCMYK) &&
         BRNT_SAME(UDPrDensity) && BRNT_SAME(UDOffsetX) && BRNT_SAME(UDOffsetY) && BRNT_SAME(wWatermarkFlags) &&
         BRNT_SAME(UDdwJobTypeOption) && BRNT_SAME(dwNoKey608) &&
         std::memcmp(a.szWatermarkId, b.szWatermarkId, sizeof a.szWatermarkId) == 0;
}

bool SamePaperInfo(const ModelDefaults& a, const ModelDefaults& b, const PrinterInfoRecord& x,
                   const PrinterInfoRecord& y, WORD paperId) {
  // The custom width and height count only for these three paper ids. With any other paper they
  // may differ from the entry without making it changed.
  bool custom = paperId == 256 || paperId == 263 || paperId == 264;
  // `x` is the entry's record, and its values choose the tests: the paper type is compared only
  // when its source order is -1, and UDLongEdge only when it has kCapA3Printer.
  return x.paper.order == y.paper.order && (!custom || (BRNT_SAME(wCustomWidth) && BRNT_SAME(wCustomHeight))) &&
         BRNT_SAME(UDDispType) && x.source.order == y.source.order &&
         (x.source.order != static_cast<DWORD>(-1) || x.paperType.order == y.paperType.order) &&
         x.media.order == y.media.order && BRNT_SAME(UDIntraySize) && BRNT_SAME(UDMPTsizechk) && BRNT_SAME(UDsizechk) &&
         ((x.dwCapabilityFlags & kCapA3Printer) == 0 || BRNT_SAME(UDLongEdge)) && BRNT_SAME(UDLandDirect) &&
         BRNT_SAME(UDManualDuplex) && BRNT_SAME(UDMPFisManual) && BRNT_SAME(dwNoKey396) && BRNT_SAME(wNoKey314) &&
         BRNT_SAME(wNoKey312) && BRNT_SAME(UDCoverPrintThick) && BRNT_SAME(UDCoverPrint) && BRNT_SAME(UDOutputBin) &&
         BRNT_SAME(UDPortDirect) && BRNT_SAME(UDautotray) && BRNT_SAME(UDfitpage) && BRNT_SAME(dwDefaultPaperId) &&
         BRNT_SAME(UDOrientation);
}

#undef BRNT_SAME

bool SameColor(const ModelDefaults& md, const PrinterInfoRecord& pi, const PrivateDevmode& p, bool saved) {
  bool mono = (pi.dwCapabilityFlags & kCapMonochrome) != 0;
  // A monochrome model, or an entry with colour mode 1, accepts a wColorPrinting of either 0 or 1,
  // so both count as unchanged.
  if (mono || md.UDcolormode == 1) return p.wColorMode == 0 && p.wColorPrinting <= 1;
  if (md.UDcolormode == 2) return p.wColorMode == 0 && p.wColorPrinting == 0;
  // The remaining entries expect colour mode 3, unless a saved set carries a marked mode. A set
  // captured with wColorMode 2 therefore matches a sheet at 2, not at 3. The model defaults ignore
  // the saved word.
  WORD mode = 3;
  if (saved && (md.wSavedColorMode & kSavedColorModeMark)) mode = md.wSavedColorMode & 0x3;
  return p.wColorMode == mode && p.wColorPrinting == 1;
}

}  // namespace

int DriverSettingsDiffer(UiContext* context) {
  if (!context || !context->params || !context->params->pPublicDM || !context->params->pOEMDM) return 1;
  const DEVMODEW& dm = *context->params->pPublicDM;
  const auto& part = *static_cast<const PrivateDevmode*>(context->params->pOEMDM);
  if (part.sSavedSettingIndex == kCurrentSettingsEntry) return 1;
  WCHAR model[32] = {};
  lstrcpynW(model, part.szModelName, 32);
  const ModelRecord* record = FindModelRecord(model);
  if (!record) return 1;
  bool saved = part.sSavedSettingIndex != kModelDefaultsEntry;
  const ModelDefaults& md = saved ? record->savedDefaults : record->defaults;
  // For the model defaults the printer information is the sheet's own copy, the same pairing the
  // restore functions use, so both work from the same lists.
  const PrinterInfoRecord& pi = saved ? record->savedInfo : context->model;
  // Capturing over a copy also keeps the bytes behind the watermark id's terminator, so the memcmp
  // over the whole field does not fail on leftovers when the id is unchanged.
  ModelDefaults capturedMd = md;
  PrinterInfoRecord capturedPi = pi;
  CaptureSettingsInto(dm, part, capturedPi, capturedMd);
  // The overlay word is captured sign-extended and restored from its low half.
  capturedMd.dwNoKey608 = (md.dwNoKey608 & 0xFFFF0000u) | (capturedMd.dwNoKey608 & 0xFFFF);
  bool duplexUnit = (part.wDeviceOption & kDuplexUnit) != 0;
  // Without a duplex unit, an entry with finishing mode 1 is expected on the sheet as layout 0, so
  // a sheet at layout 0 still matches it. Other modes are compared as stored.
  DWORD layout = md.UDdwFinishingMode == 1 && !duplexUnit ? 0 : md.UDdwFinishingMode;
  // With a duplex unit the duplex value must equal the entry's. Without one the sheet has to be at
  // 1, which is simplex, whatever the entry holds.
  bool same = SameAlways(md, capturedMd) && part.dwLayoutType == layout &&
              (duplexUnit ? capturedMd.UDdmDuplex == md.UDdmDuplex : dm.dmDuplex == 1) &&
              SameColor(md, pi, part, saved);
  // Restoring a set without paper info leaves the paper settings alone, so a different paper on
  // the sheet does not count as a change to that set.
  if (same && (!saved || md.UDDriverSetting_Pinfof)) {
    same = SamePaperInfo(md, capturedMd, pi, capturedPi, static_cast<WORD>(dm.dmPaperSize));
  }
  return same ? 0 : 1;
}
