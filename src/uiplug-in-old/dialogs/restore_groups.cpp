/*
 * Writes stored settings back into the sheet's public and private DEVMODE, one group at a time or
 * all together. OpenRestore picks the source, either the model's defaults or the set saved for the
 * model, and gathers every pointer in a Restore; the group functions then copy and translate from
 * it. Some groups write the same words or read what an earlier one wrote, so the order in
 * RestoreAll matters. The page's controls are not touched here.
 */
#include "restore_groups.h"

#include "model_cache.h"
#include "model_defaults.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "private_devmode.h"
#include "ui_context_setup.h"
#include "watermark_list.h"

#include <win/devmode.h>
#include <win/memory.h>
#include <win/strings.h>

#include <cstring>

namespace {

// Paper orders below this are positions in the model's paper list; from here on the order is
// itself the paper id.
constexpr DWORD kFirstUserPaperOrder = 357;
constexpr WORD kDuplexUnit = 0x08;
constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

// One restore: where it reads and where it writes.
struct Restore {
  DEVMODEW* dm;
  PrivateDevmode* part;
  const ModelDefaults* md;
  const PrinterInfoRecord* pi;     // the source's printer information
  const PrinterInfoRecord* sheet;  // the sheet's own copy
  UiContext* context;
  bool saved;
  bool paperInfo;  // the paper rows apply
};

// Fills r, or returns false when a DEVMODE is missing or the model has no record; r may then be
// half filled and must not be used. With the model defaults, pi and sheet are the same record.
// With a saved set, pi is the information saved with it, and paperInfo depends on whether the set
// was stored with its paper rows.
bool OpenRestore(UiContext* context, BOOL saved, Restore* r) {
  if (!context || !context->params || !context->params->pPublicDM || !context->params->pOEMDM) return false;
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  // The part's name may lack its terminator; it is read within its field.
  WCHAR model[32] = {};
  lstrcpynW(model, part->szModelName, 32);
  r->dm = context->params->pPublicDM;
  r->part = part;
  r->sheet = &context->model;
  r->context = context;
  r->saved = saved != FALSE;
  if (r->saved) {
    const ModelRecord* record = FindModelRecord(model);
    if (!record) return false;
    r->md = &record->savedDefaults;
    r->pi = &record->savedInfo;
    r->paperInfo = r->md->UDDriverSetting_Pinfof != 0;
  } else {
    r->md = FindModelDefaults(model);
    if (!r->md) return false;
    r->pi = &context->model;
    r->paperInfo = true;
  }
  return true;
}

bool Monochrome(const PrinterInfoRecord* info) { return (info->dwCapabilityFlags & kCapMonochrome) != 0; }

// The colour mode of colour printing: a saved set brings back its own, the
// model defaults give 0 for colour mode 1 and 3 for the others.
WORD ColorModeForColor(const Restore& r) {
  // The mark tells that a mode was stored at all; the mode itself is in the low two bits.
  if (r.saved && (r.md->wSavedColorMode & kSavedColorModeMark)) return r.md->wSavedColorMode & 0x3;
  return r.md->UDcolormode == 1 ? 0 : 3;
}
bool IsCustomSizePaper(DWORD id) { return id == 256 || id == 263 || id == 264; }
// Turns any nonzero setting into the given flag: Bit(5, 0x20) is 0x20 and Bit(0, 0x20) is 0.
WORD Bit(DWORD value, WORD bit) { return value ? bit : 0; }

// Reads dmPaperSize, so it must follow whatever sets the paper. Only 256 announces its length and
// width in dmFields; 263 and 264 take a custom size too, but leave both bits clear.
void SetPaperSizeFields(const Restore& r) {
  if (r.dm->dmPaperSize == 256) {
    r.dm->dmFields |= kPaperSizeFields;
  } else {
    r.dm->dmFields &= ~kPaperSizeFields;
  }
}

// dmPaperSize and the four size words from the paper at PaperOrder.
void RestorePaper(const Restore& r) {
  DWORD order = r.pi->paper.order;
  WORD paperId = 0;
  // Order 3 asks the model's list for its entry 3, while order 357 is taken as paper id 357.
  if (order < kFirstUserPaperOrder) {
    paperId = GetPaperIdAt(r.pi, static_cast<int>(order));
    if (paperId == 0) return;  // not in the model's list: the size stays
  } else {
    paperId = static_cast<WORD>(order);
  }
  r.dm->dmPaperSize = static_cast<short>(paperId);
  WORD width = 0;
  WORD height = 0;
  // These papers have no size of their own: the sheet size and the part's two custom edges all
  // come from the stored custom size.
  if (IsCustomSizePaper(paperId)) {
    r.dm->dmPaperWidth = static_cast<short>(r.md->wCustomWidth);
    r.dm->dmPaperLength = static_cast<short>(r.md->wCustomHeight);
    r.part->wCustomShortEdge = r.md->wCustomWidth;
    r.part->wCustomLongEdge = r.md->wCustomHeight;
    return;
  }
  bool modelPaper =
      order < kFirstUserPaperOrder && GetPaperPhysicalSize(r.pi, static_cast<int>(order), &width, &height);
  // A paper without a size in the model's list is looked up among the user papers.
  if (!modelPaper && !GetUserPaperSize(paperId, &width, &height)) return;
  r.dm->dmPaperWidth = static_cast<short>(width);
  r.dm->dmPaperLength = static_cast<short>(height);
  // Only a model paper restored from the defaults also presets the custom size. A saved set or a
  // user paper brings back the stored custom size, independent of the paper chosen.
  bool sameSize = modelPaper && !r.saved;
  r.part->wCustomShortEdge = sameSize ? width : r.md->wCustomWidth;
  r.part->wCustomLongEdge = sameSize ? height : r.md->wCustomHeight;
}

void RestoreSourceAndMedia(const Restore& r) {
  // An order of -1 means that no source was chosen but a paper type; the id of that type then goes
  // into dmDefaultSource, in place of a source id.
  if (r.pi->source.order == static_cast<DWORD>(-1)) {
    r.dm->dmDefaultSource =
        static_cast<short>(GetPaperTypeIdAt(r.pi, kPaperTypeIndexBase + static_cast<int>(r.pi->paperType.order)));
  } else {
    r.dm->dmDefaultSource = GetSourceIdAt(r.pi, static_cast<int>(r.pi->source.order));
  }
  const MediaTypeRow* media = GetMediaTypeRow(r.pi, static_cast<int>(r.pi->media.order));
  // An order without a row leaves the media type as it was.
  if (media) r.part->bMediaType = static_cast<BYTE>(media->wMediaId);
}

void RestorePaperInfoRows(const Restore& r) {
  RestorePaper(r);
  r.part->wDispType = r.md->UDDispType;
  RestoreSourceAndMedia(r);
  r.dm->dmOrientation = static_cast<short>(r.md->UDOrientation);
  // The two directions are stored with opposite senses: a nonzero UDLandDirect gives 0, a nonzero
  // UDPortDirect gives 1.
  r.part->wLandscapeDirection = r.md->UDLandDirect ? 0 : 1;
  r.part->wPortraitDirection = r.md->UDPortDirect ? 1 : 0;
}

void RestorePagesPerSheet(const Restore& r) {
  struct Grid {
    DWORD pages, across, down;
  };
  // Indexed by UDmultipage: choice 3 is six pages, two across and three down. A choice past the
  // table gives one page per sheet.
  static constexpr Grid kGrids[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
  DWORD choice = r.md->UDmultipage;
  const Grid& g = choice < sizeof kGrids / sizeof kGrids[0] ? kGrids[choice] : kGrids[0];
  r.part->dwPagesPerSheet = g.pages;
  r.part->dwPagesAcross = g.across;
  r.part->dwPagesDown = g.down;
  r.part->dwPagesPerSheetChoice = choice;
  // Each order is a single bit, one in the low half of the word and one in the high half.
  // UDmultiPort 2 gives 4 and UDmultiLand 1 adds 0x20000, together 0x20004.
  if (r.md->UDmultiPort <= 3) r.part->dwPageOrder = 1u << r.md->UDmultiPort;
  if (r.md->UDmultiLand <= 3) r.part->dwPageOrder += 0x10000u << r.md->UDmultiLand;
  r.part->dwPageBorder = r.md->UDdwPageBorder;
}

void RestoreBookletAndPoster(const Restore& r) {
  const ModelDefaults& md = *r.md;
  r.part->lBookletSignature = md.UDdwSignature;
  // The signed test counts a stored 0xFFFFFFFF, which is -1, as off, whereas Bit counts any
  // nonzero value as on.
  r.part->dwBookletFlags = (static_cast<LONG>(md.UDRightToLeft) > 0 ? 2u : 0u) | Bit(md.UD2UP, 0x20);
  // Choices 1 and 2 stand for 4 and 9 pages and choice 3 for -1, which is no page count; anything
  // else means 2 pages.
  switch (md.UDEnlarge) {
    case 1:
      r.part->lPosterPages = 4;
      break;
    case 2:
      r.part->lPosterPages = 9;
      break;
    case 3:
      r.part->lPosterPages = -1;
      break;
    default:
      r.part->lPosterPages = 2;
      break;
  }
  r.part->lPosterAcross = static_cast<LONG>(md.UDCstmX);
  r.part->lPosterDown = static_cast<LONG>(md.UDCstmY);
  // Marks on together with overlap give 0x4 | 0x8 = 0xC.
  r.part->dwPosterFlags = (static_cast<LONG>(md.UDRegistMarks) > 0 ? 4u : 0u) | Bit(md.UDOverlap, 0x8) |
                          Bit(md.UDDirectionPort, 0x2) | Bit(md.UDDirectionAuto, 0x1);
  r.part->crCropMarkColor = md.UDdwRegistColor;
  r.part->lOverlapMargin = static_cast<LONG>(md.UDOverlapWidth);
  r.part->dwPosterChoice = md.UDEnlarge;
}

// Needs dwLayoutType to be set already. Both stored pairs are kept in the part, and wBindingEdge
// and wGutter repeat the pair that belongs to the current layout.
void RestoreBinding(const Restore& r) {
  const ModelDefaults& md = *r.md;
  r.part->wReserved588 = 0;
  r.part->wBindingEdgeNup = md.UDBandArea_Nup;
  r.part->wBindingEdgeBooklet = md.UDBandArea_BookLet;
  r.part->wGutterNup = md.UDBandWidth_Nup;
  r.part->wGutterBooklet = md.UDBandWidth_BookLet;
  bool booklet = r.part->dwLayoutType == kLayoutBooklet;
  r.part->wBindingEdge = booklet ? md.UDBandArea_BookLet : md.UDBandArea_Nup;
  r.part->wGutter = booklet ? md.UDBandWidth_BookLet : md.UDBandWidth_Nup;
}

// The setup page's colour choice, for the models that show it there.
void RestoreSetupColorChoice(const Restore& r) {
  if (!r.part->wMonoSetupDialog) return;
  // Colour mode 2 is the monochrome setting; a monochrome model overrules any other.
  if (r.md->UDcolormode != 2 && !Monochrome(r.pi)) {
    // Colour printing that is already on keeps its present mode.
    if (r.part->wColorPrinting != 0) return;
    r.part->wColorPrinting = 1;
    r.dm->dmColor = DMCOLOR_COLOR;
    r.part->wColorMode = ColorModeForColor(r);
  } else {
    r.part->wColorPrinting = 0;
    r.dm->dmColor = DMCOLOR_MONOCHROME;
    r.part->wColorMode = 0;
  }
}

// Paper comes first because SetPaperSizeFields reads the paper id, and the layout comes before
// RestoreBinding, which chooses its pair by it. Without paper rows the current paper stays and
// only its field bits are brought into line.
void RestoreSetupGroup(const Restore& r) {
  if (r.paperInfo) RestorePaperInfoRows(r);
  const ModelDefaults& md = *r.md;
  r.part->wUserDefPaper = md.UDfUserDefPaper;
  r.part->wPaperKind = md.UDfPaperKind;
  r.part->wReservedFlag628 = 0;
  r.part->wSavedSettingPaperInfo = md.UDDriverSetting_Pinfof;
  SetPaperSizeFields(r);
  // Taken from the part as it stands, not from the restored set: whether the unit is there
  // describes the device.
  bool duplexUnit = (r.part->wDeviceOption & kDuplexUnit) != 0;
  // A booklet needs the duplex unit. Without it the stored booklet layout becomes 0; other layouts
  // pass unchanged.
  r.part->dwLayoutType = md.UDdwFinishingMode == kLayoutBooklet && !duplexUnit ? 0 : md.UDdwFinishingMode;
  RestorePagesPerSheet(r);
  r.part->dwReserved48 = 0;
  r.part->dwReserved60 = 0;
  r.part->dwReserved64 = 0;
  r.part->dwReserved116 = 0;
  RestoreBookletAndPoster(r);
  r.part->wLandscapeDirectionByKind = 1;
  // 1 is DMDUP_SIMPLEX, the only choice without the unit.
  r.dm->dmDuplex = static_cast<short>(duplexUnit ? md.UDdmDuplex : 1);
  RestoreBinding(r);
  RestoreSetupColorChoice(r);
}

void RestoreFeedGroup(const Restore& r) {
  // The whole group depends on the paper rows; a saved set without them changes nothing here.
  if (!r.paperInfo) return;
  const ModelDefaults& md = *r.md;
  r.part->lFitPaperId = static_cast<LONG>(md.dwDefaultPaperId);
  r.part->dwFitFlags = md.UDfitpage ? 1 : 0;
  int fit = FindPaperIndex(r.pi, static_cast<WORD>(r.part->lFitPaperId));
  WORD width = 0;
  WORD height = 0;
  // A paper that is not in the list, or has no size there, leaves the previous fit size in place.
  if (fit >= 0 && GetPaperPhysicalSize(r.pi, fit, &width, &height)) {
    r.part->wFitPaperWidth = width;
    r.part->wFitPaperLength = height;
  }
  r.part->wCoverPrint = md.UDCoverPrint;
  r.part->wCoverSource = md.wCoverSourceId;
  r.part->wCoverThick = md.UDCoverPrintThick;
  bool a3 = (r.pi->dwCapabilityFlags & kCapA3Printer) != 0;
  // Only the low four bits belong to this group. With UDsizechk and UDMPTsizechk set alone, 0x35
  // becomes 0x30 | 0x9 = 0x39.
  WORD feed = static_cast<WORD>(r.part->wFeedFlags & ~0xF);
  feed |=
      Bit(a3 && md.UDLongEdge, 0x2) | Bit(md.UDsizechk, 0x1) | Bit(md.UDMPTsizechk, 0x8) | Bit(md.UDIntraySize, 0x4);
  r.part->wFeedFlags = feed;
  // Repeated here because this group can also run without the setup group.
  SetPaperSizeFields(r);
  r.part->wAutoTray = md.UDautotray ? 1 : 0;
  r.part->wMpfManual = md.UDMPFisManual;
  r.part->wModelDefault794 = md.wNoKey312;
  r.part->wModelDefault796 = md.wNoKey314;
}

void RestoreJobOptionGroup(const Restore& r) {
  const ModelDefaults& md = *r.md;
  r.part->sResolution = md.UDPrintQuality;
  r.part->sUiQuality = md.UDUiQuality;
  // Looked up in the sheet's own printer information even for a saved set. Both axes get the same
  // figure.
  WORD dpi = GetResolutionDpi(r.sheet, md.UDPrintQuality);
  r.dm->dmPrintQuality = static_cast<short>(dpi);
  r.dm->dmYResolution = static_cast<short>(dpi);
  r.part->wTonerSave = md.UDTonerSave;
  r.part->wLumakrom = md.UDLumakrom;
  r.part->dwTrueBlackTonerSave = md.UDTrueBk_TonerSave;
  r.part->wJobType = md.UDwJobType;
  r.dm->dmCopies = static_cast<short>(md.UDCopies);
  SetDevmodeCollate(r.dm, r.part, &md.UDfCollate);
  // Staple and output bin go with the paper rows and keep their values when a saved set has none.
  if (r.paperInfo) {
    r.part->dwStapleChoice = md.dwNoKey396;
    r.part->sOutputBin = static_cast<SHORT>(md.UDOutputBin);
  }
  r.dm->dmScale = static_cast<short>(md.UDdmScale);
  // The scale is held in both DEVMODE parts, which must agree.
  r.part->sScaling = static_cast<SHORT>(md.UDdmScale);
  r.part->wSkipBlankPages = md.UDBlankPaper_Skip;
  // Models without this capability are fixed at print mode 1. Otherwise the companion is 1 only
  // for mode 1: a stored mode 2 gives a companion of 0, and RestoreColorGroup then sets the mode
  // itself to 0.
  if (r.sheet->dwCapabilityFlags & kCapResidentFont) {
    r.part->wPrintMode = md.UDPrintMode;
    r.part->wPrintModeCompanion = md.UDPrintMode == 1 ? 1 : 0;
  } else {
    r.part->wPrintMode = 1;
    r.part->wPrintModeCompanion = 1;
  }
}

// The stored value and the part number the choices differently: 2 becomes 3, 1 becomes 0, and
// anything else becomes 1.
WORD BlackFinishCode(WORD blackFinish) {
  if (blackFinish == 2) return 3;
  return blackFinish == 1 ? 0 : 1;
}

void RestoreColorFlags(const Restore& r) {
  // The low four bits are rebuilt here; the higher ones belong to RestoreAdvancedGroup, which in
  // turn keeps these four.
  WORD flags = static_cast<WORD>(r.part->wColorFlags & ~0xF);
  WORD black = r.md->UDBlackFinish;
  // On these models the choice is one of three bits: 2 gives 4, 1 gives 2, anything else 1. Other
  // models keep the four bits clear and use wBlackTreatment, where 2 gives 0 and the rest 1.
  if (r.pi->dwCapabilityFlags & kCapMKK) {
    flags |= black == 2 ? 4 : black == 1 ? 2 : 1;
  } else {
    r.part->wBlackTreatment = black == 2 ? 0 : 1;
  }
  r.part->wColorFlags = flags;
}

void RestoreColorGroup(const Restore& r) {
  const ModelDefaults& md = *r.md;
  bool mono = Monochrome(r.pi);
  r.part->wMonoDithering = md.UDDizaling;
  r.part->sGreyBrightness = static_cast<SHORT>(md.wNoKey614[2]);
  r.part->sGreyContrast = static_cast<SHORT>(md.wNoKey614[3]);
  r.part->sColorBrightness = static_cast<SHORT>(md.wNoKey614[0]);
  r.part->sColorSaturation = static_cast<SHORT>(md.wNoKey614[1]);
  // Reads the companion that RestoreJobOptionGroup sets, so in a full restore that group has to
  // run first.
  if (r.part->wPrintModeCompanion == 0) r.part->wPrintMode = 0;
  // Takes only bit 0x2 of UDfColor; bit 0x1 is left for RestoreAdvancedGroup, so either group can
  // be restored without disturbing the other.
  r.part->wGreyFlags = static_cast<WORD>((r.part->wGreyFlags & ~0x2) | (md.UDfColor & 0x2));
  r.part->wHalftone = md.UDhalftone;
  r.part->wBlackFinish = BlackFinishCode(md.UDBlackFinish);
  r.part->wReservedFlag608 = 1;
  r.part->wColorManagement = 0;
  r.part->wUserColorKind = 0;
  r.part->wUserColorId = 0;
  r.part->wReservedFlag754 = 1;
  r.part->wColorAdjust = md.UDcoloradjust;
  r.part->wColorMatchingChoice = md.UDcoloradjustOpt;
  bool color = md.UDcolormode != 2 && !mono;
  r.part->wColorMode = color && md.UDcolormode != 1 ? 3 : 0;
  // A marked saved mode replaces the one just derived, but only when colour is printed at all;
  // monochrome stays at 0.
  if (color && r.saved && (md.wSavedColorMode & kSavedColorModeMark)) r.part->wColorMode = ColorModeForColor(r);
  r.part->wOverprint = md.UDfOverPrint;
  r.part->wColorDensity = md.UDColorDensity;
  RestoreColorFlags(r);
  r.part->wColorPrinting = color ? 1 : 0;
  r.dm->dmColor = color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  SyncDetailFlagWords(r.part);
  r.part->wReservedFlag606 = 0;
  r.part->wColorProcessMode = md.UDColorProcessMode;
}

void RestoreAdvancedGroup(const Restore& r) {
  const ModelDefaults& md = *r.md;
  // Keeps the four bits of RestoreColorFlags and drops the rest, which are set again below.
  r.part->wColorFlags &= 0xF;
  // Built anew from the stored switches. With only UDfDriverExpand and UDTIFF on it becomes 0x81,
  // and a UDSpoolEMF of 0 makes that 0x8081.
  r.part->wJobFlags = 0;
  r.part->wOverprint = 0;
  r.part->wImageThinOut = md.UDImageThinOut;
  r.part->wHbrMode = md.UDfHbrMode;
  // UDSpoolEMF is kept inverted in every record, as the defaults read it.
  r.part->wJobFlags = Bit(md.UDfDriverExpand, 0x1) | Bit(md.UDAdjLine, 0x8) | Bit(md.UDAP_Collate, 0x10) |
                      Bit(md.UDMaintenanceCycle, 0x20) | Bit(md.UDTIFF, 0x80) | Bit(md.UDBlackLetter, 0x400) |
                      Bit(md.UDSpoolEMF == 0, 0x8000);
  // The 0x20 flag is set only on models with this capability, whatever the stored value says.
  bool mkk = (r.pi->dwCapabilityFlags & kCapMKK) != 0;
  r.part->wColorFlags |=
      Bit(md.UDRop_MultiColor, 0x100) | Bit(mkk && md.UDAlMatte, 0x20) | Bit(md.UDGraphicsBlackCMYK, 0x200);
  // In a full restore this replaces the value from RestoreColorGroup, reducing it to 0 or 1.
  r.part->wOverprint = md.UDfOverPrint ? 1 : 0;
  r.part->wGreyFlags = static_cast<WORD>((r.part->wGreyFlags & ~0x1) | (md.UDfColor & 0x1));
  r.part->sDarkness = md.UDPrDensity;
  r.part->wOffsetX = md.UDOffsetX;
  r.part->wOffsetY = md.UDOffsetY;
  SyncDetailFlagWords(r.part);
}

// The record of the sheet's list whose id is the part's, copied into the
// edit copy and the part.
void ApplyListedWatermark(const Restore& r) {
  UiContext* context = r.context;
  if (LoadSheetWatermarkList(context) != 0) return;
  // A copy of its own, since the part that holds the id is written to when a record matches.
  WCHAR id[20] = {};
  lstrcpynW(id, r.part->szWatermarkId, 20);
  // Kept aside and put back after the search, so the restored flags stand whatever selecting the
  // record does to them.
  WORD flags = r.part->wWatermarkFlags;
  for (HGLOBAL node = context->watermarks.first; node;) {
    auto* record = static_cast<WatermarkRecord*>(GlobalLock(node));
    // Returning here loses nothing: the search ends at the first match, so the part has not been
    // written yet.
    if (!record) return;
    // Read while the block is locked; after GlobalUnlock the record must not be used.
    HGLOBAL next = record->links.next;
    bool match = lstrcmpW(record->id, id) == 0;
    if (match) {
      std::memcpy(&context->watermarkEdit, record, sizeof(WatermarkRecord));
      SelectWatermarkIntoDevmode(*record, false, *r.part);
    }
    GlobalUnlock(node);
    // Tested only after the unlock, so a matching node is released as well. Without a match the
    // edit copy stays as it was.
    if (match) break;
    node = next;
  }
  r.part->wWatermarkFlags = flags;
}

void RestoreWatermarkGroup(const Restore& r) {
  r.part->wWatermarkFlags &= static_cast<WORD>(~0x3);
  std::memset(r.part->szWatermarkId, 0, sizeof r.part->szWatermarkId);
  MergePredefinedWatermarks();
  r.part->wWatermarkFlags = r.md->wWatermarkFlags;
  lstrcpynW(r.part->szWatermarkId, r.md->szWatermarkId, 20);
  // With the watermark off, flags and id are still restored, but no record is looked up.
  if (r.part->wWatermarkFlags & kWatermarkOn) ApplyListedWatermark(r);
}

// The group is a template argument, so each page's entry point is a single call. If OpenRestore
// fails, the group does not run and both DEVMODEs stay as they are.
template <void (*Group)(const Restore&)>
void RunGroup(UiContext* context, BOOL saved) {
  Restore r{};
  if (OpenRestore(context, saved, &r)) Group(r);
}

// Opens the source once, so all groups read the same set. Job options precede colour, which reads
// the print mode companion, and colour precedes the advanced group, whose overprint value is the
// one that stays.
void RestoreAll(UiContext* context, BOOL saved) {
  Restore r{};
  if (!OpenRestore(context, saved, &r)) return;
  RestoreSetupGroup(r);
  RestoreFeedGroup(r);
  RestoreJobOptionGroup(r);
  RestoreColorGroup(r);
  RestoreAdvancedGroup(r);
  RestoreWatermarkGroup(r);
  // Belongs to no group, so only a full restore brings it back. The low 16 bits are used: 0x10002
  // gives 2.
  r.part->wOverlayMode = static_cast<WORD>(r.md->dwNoKey608 & 0xFFFF);
}

}  // namespace

// In this and the next five functions, saved chooses the source: TRUE for the set saved for the
// model, FALSE for the model's defaults.
void RestoreSetupPageDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreSetupGroup>(context, saved); }
void RestoreFeedDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreFeedGroup>(context, saved); }
void RestoreJobOptionDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreJobOptionGroup>(context, saved); }
void RestoreColorDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreColorGroup>(context, saved); }
void RestoreAdvancedDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreAdvancedGroup>(context, saved); }
void RestoreWatermarkDefaults(UiContext* context, BOOL saved) { RunGroup<RestoreWatermarkGroup>(context, saved); }
void RestoreAllDefaults(UiContext* context) { RestoreAll(context, FALSE); }
void RestoreAllFromSavedSet(UiContext* context) { RestoreAll(context, TRUE); }
