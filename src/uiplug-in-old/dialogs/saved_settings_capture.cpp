// What a saved set holds: the restore groups' field pairs read the other
// way, over the model's own records.
#include "saved_settings.h"

#include "model_lookup.h"
#include "model_sources.h"
#include "private_devmode.h"

#include <win/devmode.h>
#include <win/strings.h>

namespace {

// Turns the sheet's DEVMODEs into the two blocks of a saved set, a printer information record and
// a ModelDefaults. CaptureDriverSettings copies the model's own records, CaptureSettingsInto
// overwrites the captured fields group by group, and the results become the record's savedInfo and
// savedDefaults. Fields that no group writes keep the value they had in the block passed in.
// DriverSettingsDiffer relies on this when it runs the same capture over a copy of an entry.
// Single flag bits are unpacked into words of 0 or 1.
WORD Has(DWORD word, DWORD bit) { return (word & bit) ? 1 : 0; }

// 1, 2, 4 or 8 as 0..3; anything else leaves `choice`.
void OrderChoice(DWORD bits, DWORD* choice) {
  for (DWORD n = 0; n < 4; ++n) {
    if (bits == (1u << n)) *choice = n;
  }
}

// Paper, source and media are stored as positions in the lists of `pi`, not as ids, so `pi` must
// be the record whose lists those positions will be looked up in.
void CapturePaperInfo(const DEVMODEW& dm, const PrivateDevmode& p, PrinterInfoRecord& pi, ModelDefaults& md) {
  int paper = FindPaperIndex(&pi, static_cast<WORD>(dm.dmPaperSize));
  // A paper that is not in the list is stored by its id instead. The cast through WORD prevents
  // sign extension: a dmPaperSize of -1 becomes 65535.
  pi.paper.order =
      paper == kPaperNotFound ? static_cast<DWORD>(static_cast<WORD>(dm.dmPaperSize)) : static_cast<DWORD>(paper);
  md.wCustomWidth = p.wCustomShortEdge;
  md.wCustomHeight = p.wCustomLongEdge;
  md.UDDispType = p.wDispType;
  if (dm.dmDefaultSource >= 512) {
    // Source ids from 512 up stand for paper types. An order of -1 marks this case, and the
    // position goes into paperType.order, which SamePaperInfo compares only under that mark.
    pi.source.order = static_cast<DWORD>(-1);
    pi.paperType.order = static_cast<DWORD>(FindPaperTypeIndex(&pi, static_cast<WORD>(dm.dmDefaultSource)));
  } else {
    pi.source.order = static_cast<DWORD>(FindSourceIndex(&pi, dm.dmDefaultSource));
  }
  pi.media.order = static_cast<DWORD>(FindMediaTypeIndex(&pi, p.bMediaType));
  md.UDOrientation = static_cast<WORD>(dm.dmOrientation);
  // Stored inverted, unlike the portrait direction below: any non-zero direction becomes 0, and 0
  // becomes 1.
  md.UDLandDirect = p.wLandscapeDirection ? 0 : 1;
  md.UDPortDirect = p.wPortraitDirection;
}

void CaptureLayout(const DEVMODEW& dm, const PrivateDevmode& p, ModelDefaults& md) {
  md.UDfUserDefPaper = p.wUserDefPaper;
  md.UDfPaperKind = p.wPaperKind;
  // Carries the user's choice to include paper settings into the set, where QueryDriverSettingFlag
  // and DriverSettingsDiffer read it.
  md.UDDriverSetting_Pinfof = p.wSavedSettingPaperInfo;
  md.UDdwFinishingMode = p.dwLayoutType;
  // The two page orders share one word, each as a single bit in its own group of four. A
  // dwPageOrder of 0x40002 gives UDmultiPort 1 from the low bits and UDmultiLand 2 from bits 16 to
  // 19.
  OrderChoice(p.dwPageOrder & 0xF, &md.UDmultiPort);
  OrderChoice((p.dwPageOrder & 0xF0000) >> 16, &md.UDmultiLand);
  md.UDdwPageBorder = p.dwPageBorder;
  md.UDmultipage = p.dwPagesPerSheetChoice;
  md.UDdwSignature = p.lBookletSignature;
  md.UDRightToLeft = Has(p.dwBookletFlags, 0x2);
  md.UD2UP = Has(p.dwBookletFlags, 0x20);
  md.UDCstmX = static_cast<DWORD>(p.lPosterAcross);
  md.UDCstmY = static_cast<DWORD>(p.lPosterDown);
  md.UDRegistMarks = Has(p.dwPosterFlags, 0x4);
  md.UDOverlap = Has(p.dwPosterFlags, 0x8);
  md.UDDirectionPort = Has(p.dwPosterFlags, 0x2);
  md.UDDirectionAuto = Has(p.dwPosterFlags, 0x1);
  md.UDdwRegistColor = p.crCropMarkColor;
  md.UDOverlapWidth = static_cast<DWORD>(p.lOverlapMargin);
  md.UDEnlarge = p.dwPosterChoice;
  md.UDdmDuplex = static_cast<WORD>(dm.dmDuplex);
  md.UDBandArea_Nup = p.wBindingEdgeNup;
  md.UDBandArea_BookLet = p.wBindingEdgeBooklet;
  md.UDBandWidth_Nup = p.wGutterNup;
  md.UDBandWidth_BookLet = p.wGutterBooklet;
}

void CaptureFeed(const PrivateDevmode& p, ModelDefaults& md) {
  md.dwDefaultPaperId = static_cast<DWORD>(p.lFitPaperId);
  md.UDfitpage = p.dwFitFlags;
  md.UDCoverPrint = p.wCoverPrint;
  md.wCoverSourceId = p.wCoverSource;
  md.UDCoverPrintThick = p.wCoverThick;
  // wFeedFlags is split into one word per bit: 0x5 sets UDsizechk and UDIntraySize to 1, and
  // UDLongEdge and UDMPTsizechk to 0.
  md.UDLongEdge = Has(p.wFeedFlags, 0x2);
  md.UDsizechk = Has(p.wFeedFlags, 0x1);
  md.UDMPTsizechk = Has(p.wFeedFlags, 0x8);
  md.UDIntraySize = Has(p.wFeedFlags, 0x4);
  md.UDautotray = p.wAutoTray;
  md.UDMPFisManual = p.wMpfManual;
  md.wNoKey312 = p.wModelDefault794;
  md.wNoKey314 = p.wModelDefault796;
}

void CaptureJobOptions(const DEVMODEW& dm, const PrivateDevmode& p, ModelDefaults& md) {
  md.UDPrintQuality = p.sResolution;
  md.UDUiQuality = p.sUiQuality;
  md.UDTonerSave = p.wTonerSave;
  md.UDLumakrom = p.wLumakrom;
  md.UDwJobType = p.wJobType;
  md.UDCopies = static_cast<WORD>(dm.dmCopies);
  md.UDfCollate = p.wCollate;
  md.dwNoKey396 = p.dwStapleChoice;
  md.UDOutputBin = static_cast<WORD>(p.sOutputBin);
  md.UDdmScale = static_cast<WORD>(p.sScaling);
  md.UDBlankPaper_Skip = p.wSkipBlankPages;
  md.UDPrintMode = p.wPrintMode;
}

void CaptureColor(const PrivateDevmode& p, ModelDefaults& md) {
  md.UDDizaling = p.wMonoDithering;
  // The four signed adjustments share one array of words, with colour in elements 0 and 1 and grey
  // in 2 and 3. A negative value keeps its bit pattern, so -10 is stored as 65526.
  md.wNoKey614[2] = static_cast<WORD>(p.sGreyBrightness);
  md.wNoKey614[3] = static_cast<WORD>(p.sGreyContrast);
  md.wNoKey614[0] = static_cast<WORD>(p.sColorBrightness);
  md.wNoKey614[1] = static_cast<WORD>(p.sColorSaturation);
  md.UDfColor = p.wGreyFlags;
  md.UDhalftone = p.wHalftone;
  // Only three pairs of treatment and finish have a code: 0 and 3 give 2, 1 and 0 give 1, 1 and 1
  // give 0. Any other pair leaves the value already in the block.
  if (p.wBlackTreatment == 0 && p.wBlackFinish == 3) {
    md.UDBlackFinish = 2;
  } else if (p.wBlackTreatment == 1 && p.wBlackFinish == 0) {
    md.UDBlackFinish = 1;
  } else if (p.wBlackTreatment == 1 && p.wBlackFinish == 1) {
    md.UDBlackFinish = 0;
  }
  md.UDcoloradjust = p.wColorAdjust;
  md.UDcoloradjustOpt = p.wColorMatchingChoice;
  // With wColorMode 0, a wColorPrinting of 0 is stored as 2, 1 as 1 and anything else as 0.
  if (p.wColorMode != 0) {
    md.UDcolormode = 0;
  } else {
    md.UDcolormode = p.wColorPrinting == 0 ? 2 : p.wColorPrinting == 1 ? 1 : 0;
  }
  // UDcolormode is 0 for every non-zero colour mode, so the mode's low two bits are kept here as
  // well. The mark tells a captured value from a word that was never filled in; SameColor ignores
  // the word without it.
  md.wSavedColorMode = static_cast<WORD>(kSavedColorModeMark | (p.wColorMode & 0x3));
  md.UDfOverPrint = p.wOverprint;
  md.UDColorDensity = p.wColorDensity;
  md.UDColorProcessMode = p.wColorProcessMode;
}

void CaptureAdvanced(const PrivateDevmode& p, ModelDefaults& md) {
  md.UDImageThinOut = p.wImageThinOut;
  md.UDfDriverExpand = Has(p.wJobFlags, 0x1);
  md.UDAdjLine = Has(p.wJobFlags, 0x8);
  md.UDAP_Collate = Has(p.wJobFlags, 0x10);
  md.UDMaintenanceCycle = Has(p.wJobFlags, 0x20);
  md.UDTIFF = Has(p.wJobFlags, 0x80);
  md.UDBlackLetter = Has(p.wJobFlags, 0x400);
  // Inverted, as in the model's record, so that restoring reads it alike.
  md.UDSpoolEMF = Has(p.wJobFlags, 0x8000) ? 0 : 1;
  md.UDRop_MultiColor = Has(p.wColorFlags, 0x100);
  md.UDAlMatte = Has(p.wColorFlags, 0x20);
  md.UDGraphicsBlackCMYK = Has(p.wColorFlags, 0x200);
  md.UDPrDensity = p.sDarkness;
  md.UDOffsetX = p.wOffsetX;
  md.UDOffsetY = p.wOffsetY;
}

void CaptureOthers(const DEVMODEW& dm, const PrivateDevmode& p, PrinterInfoRecord& pi, ModelDefaults& md) {
  md.wWatermarkFlags = p.wWatermarkFlags;
  // The size of 20 includes the terminator, so at most 19 characters of the id are kept.
  lstrcpynW(md.szWatermarkId, p.szWatermarkId, 20);
  md.UDdwJobTypeOption = p.dwJobTypeOption & 0x1;
  md.UDOUTorBIT = dm.dmTTOption == DMTT_DOWNLOAD ? 1 : 0;
  md.UDScaleField = (dm.dmFields & DM_SCALE) ? 1 : 0;
  md.UDManualDuplex = p.wManualDuplex;
  md.UDDocContents = p.wEnvDocContents;
  md.UDEnvWarningDlg = p.wEnvWarningDisplay;
  md.UDEnableEnv = p.wEnvButtonEnable;
  // The casts sign-extend the word: 5 stays 5, while 0xFFFF becomes 0xFFFFFFFF.
  md.dwNoKey608 = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(p.wOverlayMode)));
  if (p.wFontSubstitution) {
    pi.dwCapabilityFlags |= kCapFontSubstitution;
  } else {
    // The bit has to be cleared explicitly, since the block starts as a copy that may already have
    // it set. The other capability bits stay as they are.
    pi.dwCapabilityFlags &= ~kCapFontSubstitution;
  }
}

}  // namespace

void CaptureSettingsInto(const DEVMODEW& dm, const PrivateDevmode& part, PrinterInfoRecord& pi, ModelDefaults& md) {
  CapturePaperInfo(dm, part, pi, md);
  CaptureLayout(dm, part, md);
  CaptureFeed(part, md);
  CaptureJobOptions(dm, part, md);
  CaptureColor(part, md);
  CaptureAdvanced(part, md);
  CaptureOthers(dm, part, pi, md);
}

// Takes no lock itself; OnDriverSettingSave holds the module lock around the call. If a pointer is
// missing, it returns early and the record keeps its previous saved set.
void CaptureDriverSettings(UiContext* context, ModelRecord* record) {
  if (!context || !record || !context->params) return;
  const DEVMODEW* dm = context->params->pPublicDM;
  const auto* part = static_cast<const PrivateDevmode*>(context->params->pOEMDM);
  if (!dm || !part) return;
  // The paper, source and media orders are positions in the lists the
  // sheet shows, which are the localized ones.
  const PrinterInfoRecord* localized = GetLocalizedPrinterInfo(record->info.szModelName);
  // Without localized lists the record's own are used. Working on copies leaves the model's own
  // info and defaults unchanged, as later restores to the defaults need them.
  PrinterInfoRecord pi = localized ? *localized : record->info;
  ModelDefaults md = record->defaults;
  CaptureSettingsInto(*dm, *part, pi, md);
  record->savedInfo = pi;
  record->savedDefaults = md;
}
