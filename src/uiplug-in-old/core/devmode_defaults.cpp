// Defaults of the private part, conversion of another part, and locating the
// part inside a full DEVMODE.
#include "devmode_defaults.h"

#include "device_options.h"
#include "driver_data.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "model_sources.h"

#include <win/memory.h>
#include <win/spooler.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr DWORD kDefaultPublicFields =
    DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR;
constexpr WORD kDeviceDuplexUnit = 0x08;

WORD Flag(bool on, WORD bit) { return on ? bit : 0; }

struct DefaultPaper {
  LONG id;
  WORD width;
  WORD length;
};

DefaultPaper DefaultPaperOf(const PrinterInfoRecord* info, const ModelDefaults* ud) {
  DefaultPaper paper{static_cast<LONG>(ud->dwDefaultPaperId), ud->wCustomWidth, ud->wCustomHeight};
  int index = static_cast<int>(info->paper.order);
  WORD width = 0, length = 0;
  if (GetPaperPhysicalSize(info, index, &width, &length)) {
    paper.id = GetPaperIdAt(info, index);
    paper.width = width;
    paper.length = length;
  }
  return paper;
}

DWORD PageOrderDefault(const ModelDefaults* ud) {
  static constexpr DWORD kOrders[] = {0x1, 0x2, 0x4, 0x8};
  DWORD portrait = ud->UDmultiPort < 4 ? kOrders[ud->UDmultiPort] : 1;
  DWORD landscape = ud->UDmultiLand < 4 ? kOrders[ud->UDmultiLand] : 0x2;
  return portrait | (landscape << 16);
}

WORD JobFlagsDefault(const ModelDefaults* ud) {
  WORD flags = 0;
  flags |= Flag(ud->UDfDriverExpand != 0, 0x1);
  flags |= Flag(ud->UDAdjLine != 0, 0x8);
  flags |= Flag(ud->UDAP_Collate != 0, 0x10);
  flags |= Flag(ud->UDMaintenanceCycle != 0, 0x20);
  flags |= Flag(ud->UDTIFF != 0, 0x80);
  flags |= Flag(ud->UDBlackLetter != 0, 0x400);
  // The record keeps UDSpoolEMF inverted: 0 there means the key is on.
  flags |= Flag(ud->UDSpoolEMF == 0, 0x8000);
  return flags;
}

WORD ColorFlagsDefault(const PrinterInfoRecord* info, const ModelDefaults* ud) {
  WORD flags = 0;
  if (info->dwCapabilityFlags & kCapMKK) {
    flags |= ud->UDBlackFinish == 2 ? 4 : ud->UDBlackFinish == 1 ? 2 : 1;
    flags |= Flag(ud->UDAlMatte != 0, 0x20);
  }
  flags |= Flag(ud->UDRop_MultiColor != 0, 0x100);
  flags |= Flag(ud->UDGraphicsBlackCMYK != 0, 0x200);
  return flags;
}

WORD FeedFlagsDefault(const PrinterInfoRecord* info, const ModelDefaults* ud) {
  WORD flags = Flag(ud->UDsizechk != 0, 0x1);
  flags |= Flag(ud->UDLongEdge != 0 && (info->dwCapabilityFlags & kCapA3Printer), 0x2);
  flags |= Flag(ud->UDIntraySize != 0, 0x4);
  flags |= Flag(ud->UDMPTsizechk != 0, 0x8);
  return flags;
}

// The model-default device options; the printer's own replace them after.
WORD DeviceOptionDefault(const ModelDefaults* ud) {
  return Flag(ud->UDHdd != 0, 0x02) | Flag(ud->UDJobSpool != 0, 0x20) | Flag(ud->UDFinisher != 0, 0x01) |
         Flag(ud->UDDuplex != 0, 0x08);
}

void FillLayout(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud) {
  DWORD caps = info->dwCapabilityFlags;
  p->dwLayoutType = ud->UDdwFinishingMode;
  if (p->dwLayoutType == kLayoutBooklet && (!(caps & kCapDuplex) || ud->UDDuplex == 0)) p->dwLayoutType = 0;
  p->dwPagesPerSheetChoice = ud->UDmultipage;
  SetPagesPerSheetFromChoice(p);
  p->dwPageOrder = PageOrderDefault(ud);
  p->dwPageBorder = ud->UDdwPageBorder;
  p->lBookletSignature = ud->UDdwSignature;
  p->dwBookletFlags = (ud->UDRightToLeft ? 0x2u : 0u) | (ud->UD2UP ? 0x20u : 0u);
}

void FillFitAndPoster(PrivateDevmode* p, const DefaultPaper& paper, const ModelDefaults* ud) {
  p->lFitPaperId = paper.id;
  p->dwFitFlags = ud->UDfitpage ? 0x1 : 0;
  p->wFitPaperWidth = paper.width;
  p->wFitPaperLength = paper.length;
  p->dwPosterChoice = ud->UDEnlarge;
  p->lPosterPages = PosterPagesForChoice(ud->UDEnlarge);
  p->lPosterAcross = static_cast<LONG>(ud->UDCstmX);
  p->lPosterDown = static_cast<LONG>(ud->UDCstmY);
  p->dwPosterFlags = (ud->UDDirectionAuto ? 0x1u : 0u) | (ud->UDDirectionPort ? 0x2u : 0u) |
                     (ud->UDRegistMarks ? 0x4u : 0u) | (ud->UDOverlap ? 0x8u : 0u);
  p->crCropMarkColor = ud->UDdwRegistColor;
  p->lOverlapMargin = static_cast<LONG>(ud->UDOverlapWidth);
}

void FillImageAndPaper(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud,
                       const DefaultPaper& paper) {
  p->wMonoDithering = ud->UDDizaling;
  p->wHbrMode = ud->UDfHbrMode;
  // The model data carry no greyscale brightness or contrast of their own.
  p->sGreyBrightness = 0;
  p->sGreyContrast = 0;
  p->wGreyFlags = ud->UDfColor;
  p->wCustomShortEdge = paper.width;
  p->wCustomLongEdge = paper.length;
  p->wUserDefPaper = ud->UDfUserDefPaper;
  p->wPaperKind = ud->UDfPaperKind;
  const MediaTypeRow* media = GetMediaTypeRow(info, static_cast<int>(info->media.order));
  p->bMediaType = media ? static_cast<BYTE>(media->wMediaId) : 0;
  p->sDarkness = ud->UDPrDensity;
  p->wTonerSave = ud->UDTonerSave;
  p->wAutoTray = ud->UDautotray;
  p->wWatermarkFlags = ud->wWatermarkFlags;
}

void FillDirectionsAndModes(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud,
                            LPCWSTR driverName) {
  DWORD caps = info->dwCapabilityFlags;
  p->wLandscapeDirection = ud->UDLandDirect ? 0 : 1;
  p->wLandscapeDirectionByKind = 1;
  p->wPortraitDirection = ud->UDPortDirect ? 1 : 0;
  p->wPrintMode = (caps & kCapResidentFont) ? ud->UDPrintMode : 1;
  p->wPrintModeCompanion = p->wPrintMode == 1 ? 1 : 2;
  p->wFontSubstitution = (caps & kCapFontSubstitution) ? 1 : 0;
  StringCchCopyNW(p->szModelName, 32, driverName, 31);
  bool booklet = p->dwLayoutType == kLayoutBooklet;
  p->wBindingEdgeNup = ud->UDBandArea_Nup;
  p->wBindingEdgeBooklet = (caps & kCapDuplex) ? ud->UDBandArea_BookLet : 0;
  p->wBindingEdge = booklet ? ud->UDBandArea_BookLet : ud->UDBandArea_Nup;
  p->wGutterNup = ud->UDBandWidth_Nup;
  p->wGutterBooklet = ud->UDBandWidth_BookLet;
  p->wGutter = booklet ? ud->UDBandWidth_BookLet : ud->UDBandWidth_Nup;
}

void FillColor(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud) {
  p->wColorPrinting = ud->UDcolormode == 2 ? 0 : 1;
  p->wBlackTreatment = ud->UDBlackFinish == 2 ? 0 : 1;
  p->wReservedFlag608 = 1;
  p->wHalftone = ud->UDhalftone;
  p->wColorAdjust = ud->UDcoloradjust;
  p->wColorMatchingChoice = ud->UDcoloradjustOpt;
  p->wColorMode = ud->UDcolormode == 0 ? 3 : 0;
  p->wBlackFinish = ud->UDBlackFinish == 2 ? 3 : ud->UDBlackFinish == 1 ? 0 : 1;
  p->wColorFlags = ColorFlagsDefault(info, ud);
  p->wColorModeCopy = p->wColorMode;
}

void FillJob(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud) {
  p->wJobType = ud->UDwJobType;
  p->sOutputBin = static_cast<SHORT>(ud->UDOutputBin);
  p->wDeviceOption = DeviceOptionDefault(ud);
  p->sUiQuality = ud->UDUiQuality;
  p->wSourceOption = ud->UDSouceOption;
  p->dwJobTypeOption = ud->UDdwJobTypeOption ? 3 : 2;
  p->wReservedFlag754 = 1;
  p->wCollate = ud->UDfCollate == 1 ? 1 : 0;
  p->wColorProcessMode = ud->UDColorProcessMode;
  p->wImageThinOut = ud->UDImageThinOut;
  p->wJobFlags = JobFlagsDefault(ud);
  p->wReservedNumber766 = 2;
  p->wOverprint = ud->UDfOverPrint;
  p->wCoverPrint = ud->UDCoverPrint;
  p->wCoverSource = ud->wCoverSourceId;
  p->wCoverThick = ud->UDCoverPrintThick;
  p->wMpfManual = ud->UDMPFisManual;
  p->wEnvDocContents = ud->UDDocContents;
  p->wEnvButtonEnable = ud->UDEnableEnv;
  p->wEnvWarningDisplay = ud->UDEnvWarningDlg;
  const WORD thresholds[6] = {ud->UDFreeHdd_General32, ud->UDFreeMem_General32, ud->UDFreeGdi_General32,
                              ud->UDFreeHdd_DTP32,     ud->UDFreeMem_DTP32,     ud->UDFreeGdi_DTP32};
  std::memcpy(p->awFreeThresholds, thresholds, sizeof thresholds);
  p->wSavedSettingPaperInfo = ud->UDDriverSetting_Pinfof;
  p->wFeedFlags = FeedFlagsDefault(info, ud);
}

void FillTail(PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud) {
  p->wColorDensity = ud->UDColorDensity;
  p->wLumakrom = ud->UDLumakrom;
  p->wSkipBlankPages = ud->UDBlankPaper_Skip;
  p->wDispType = ud->UDDispType;
  p->wIgnoreVqt = ud->UDIgnoreVQT;
  p->wMonoSetupDialog = ud->UDMonoStupDlg;
  p->sResolution = GetDefaultResolutionCode(info);
  p->wManualDuplex = ud->UDManualDuplex;
  p->sScaling = static_cast<SHORT>(ud->UDdmScale);
  p->dwTrueBlackTonerSave = ud->UDTrueBk_TonerSave;
  p->wOffsetX = ud->UDOffsetX;
  p->wOffsetY = ud->UDOffsetY;
}

void FillPublicDefaults(DEVMODEW* dm, const PrivateDevmode* p, const PrinterInfoRecord* info, const ModelDefaults* ud,
                        const DefaultPaper& paper) {
  dm->dmPaperSize = static_cast<short>(paper.id);
  dm->dmPrintQuality = static_cast<short>(GetResolutionDpi(info, p->sResolution));
  dm->dmYResolution = dm->dmPrintQuality;
  dm->dmOrientation = static_cast<short>(ud->UDOrientation);
  dm->dmDefaultSource = static_cast<short>(DefaultSourceId(info));
  dm->dmCopies = static_cast<short>(ud->UDCopies);
  dm->dmScale = static_cast<short>(ud->UDdmScale);
  dm->dmColor = (ud->UDfColor & 1) && ud->UDcolormode != 2 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  dm->dmDuplex = (info->dwCapabilityFlags & kCapDuplex) ? static_cast<short>(ud->UDdmDuplex) : 0;
  dm->dmCollate = ud->UDfCollate == 1 ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  dm->dmTTOption = ud->UDOUTorBIT ? DMTT_DOWNLOAD : DMTT_DOWNLOAD_OUTLINE;
  dm->dmFields |= kDefaultPublicFields;
  if (p->wDeviceOption & kDeviceDuplexUnit) {
    dm->dmFields |= DM_DUPLEX;
  } else {
    dm->dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
  }
}

}  // namespace

void SetPagesPerSheetFromChoice(PrivateDevmode* part) {
  DWORD choice = part->dwPagesPerSheetChoice;
  const PagesPerSheetLayout& layout = kPagesPerSheetLayouts[choice < std::size(kPagesPerSheetLayouts) ? choice : 0];
  part->dwPagesPerSheet = layout.pages;
  part->dwPagesAcross = layout.across;
  part->dwPagesDown = layout.down;
}

LONG PosterPagesForChoice(DWORD choice) {
  switch (choice) {
    case 1:
      return 4;
    case 2:
      return 9;
    case 3:
      return -1;
    default:
      return 2;
  }
}

WORD DefaultSourceId(const PrinterInfoRecord* info) {
  if (info->source.count > 0) return static_cast<WORD>(GetSourceIdAt(info, static_cast<int>(info->source.order)));
  return GetPaperTypeIdAt(info, kPaperTypeIndexBase + static_cast<int>(info->paperType.order));
}

BOOL GetPrinterModelName(HANDLE printer, LPWSTR name) {
  name[0] = 0;
  auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(printer, 2));
  if (!driver) return FALSE;
  BOOL ok = driver->pName && driver->pName[0];
  if (ok) StringCchCopyNW(name, kModelNameLength, driver->pName, kModelNameLength - 1);
  GlobalFree(driver);
  return ok;
}

PrinterInfoRecord* FindPartModel(HANDLE printer, const PrivateDevmode* part) {
  if (part) {
    // The name travels with the part and may come from anywhere: it is
    // only looked up, never used to load model data, and need not be
    // terminated.
    WCHAR name[std::size(PrivateDevmode{}.szModelName) + 1] = {};
    std::memcpy(name, part->szModelName, sizeof part->szModelName);
    if (name[0]) {
      if (PrinterInfoRecord* info = GetLocalizedPrinterInfo(name)) return info;
    }
  }
  WCHAR driver[kModelNameLength];
  if (!GetPrinterModelName(printer, driver)) return nullptr;
  PrinterInfoRecord* info = GetLocalizedPrinterInfo(driver);
  if (!info) {
    LoadModelData(driver, FALSE);
    info = GetLocalizedPrinterInfo(driver);
  }
  return info;
}

BOOL FillPrivateDevmodeDefaults(HANDLE printer, LPCWSTR driverName, PrivateDevmode* part, DEVMODEW* publicDevmode) {
  PrinterInfoRecord* info = GetLocalizedPrinterInfo(driverName);
  if (!info) {
    LoadModelData(driverName, FALSE);
    info = GetLocalizedPrinterInfo(driverName);
  }
  const ModelDefaults* cached = info ? FindModelDefaults(driverName) : nullptr;
  if (!cached) return FALSE;
  ModelDefaults defaults = *cached;
  const ModelDefaults* ud = &defaults;
  PrivateDevmode p{};
  p.dwSize = kPrivateDevmodeSize;
  p.dwSignature = kPrivateDevmodeSignature;
  p.dwVersion = kPrivateDevmodeVersion;
  // Monochrome models always print in black and white, and later readers of
  // the model defaults see that too; the cached record is shared with
  // readers that take no lock, so a copy with the change replaces it.
  if ((info->dwCapabilityFlags & kCapMonochrome) && defaults.UDcolormode != 2) {
    defaults.UDcolormode = 2;
    EditModelRecord(driverName, [](ModelRecord* r) {
      if (r->info.dwCapabilityFlags & kCapMonochrome) r->defaults.UDcolormode = 2;
    });
  }
  DefaultPaper paper = DefaultPaperOf(info, ud);
  FillLayout(&p, info, ud);
  FillFitAndPoster(&p, paper, ud);
  FillImageAndPaper(&p, info, ud, paper);
  FillDirectionsAndModes(&p, info, ud, driverName);
  FillColor(&p, info, ud);
  FillJob(&p, info, ud);
  FillTail(&p, info, ud);
  LoadDeviceOptionsIntoSettings(printer, &p);
  if (publicDevmode) {
    FillPublicDefaults(publicDevmode, &p, info, ud, paper);
    p.dwPublicFields = publicDevmode->dmFields;
  } else {
    p.dwPublicFields = kDefaultPublicFields | ((p.wDeviceOption & kDeviceDuplexUnit) ? DM_DUPLEX : 0);
  }
  std::memcpy(part, &p, sizeof p);
  return TRUE;
}

BOOL SetDefaultPrivateDevmode(POEMDMPARAM param) {
  if (!param || !param->pOEMDMOut) return FALSE;
  WCHAR driver[kModelNameLength];
  if (!GetPrinterModelName(param->hPrinter, driver)) return FALSE;
  return FillPrivateDevmodeDefaults(param->hPrinter, driver, static_cast<PrivateDevmode*>(param->pOEMDMOut),
                                    param->pPublicDMIn);
}

namespace {

// How many bytes from the input part's start may be read: all there is
// when the part lies outside the input DEVMODE, else never past the end of
// its driver-extra area. A part that starts right at that end (an area too
// small for any part) has nothing to read.
DWORD ReadableInputRoom(const OEMDMPARAM* param) {
  const DEVMODEW* dm = param->pPublicDMIn;
  if (!dm) return kPrivateDevmodeSize;
  auto* begin = reinterpret_cast<const BYTE*>(dm);
  auto* end = begin + dm->dmSize + dm->dmDriverExtra;
  auto* part = static_cast<const BYTE*>(param->pOEMDMIn);
  if (part < begin || part > end) return kPrivateDevmodeSize;
  return std::min<DWORD>(static_cast<DWORD>(end - part), kPrivateDevmodeSize);
}

}  // namespace

BOOL ConvertPrivateDevmode(POEMDMPARAM param) {
  if (!param || !param->pOEMDMIn || !param->pOEMDMOut) return FALSE;
  auto* out = static_cast<PrivateDevmode*>(param->pOEMDMOut);
  DWORD room = ReadableInputRoom(param);
  OEM_DMEXTRAHEADER in{};
  if (room >= sizeof in) std::memcpy(&in, param->pOEMDMIn, sizeof in);
  // The output is this plug-in's part whatever it holds yet, so the input
  // is compared with the plug-in's own signature.
  bool sameKind = in.dwSignature == kPrivateDevmodeSignature && in.dwSize >= sizeof(OEM_DMEXTRAHEADER);
  // Its own size, never more than the output holds or the input has room for.
  DWORD bytes = sameKind ? std::min(in.dwSize, room) : 0;
  // The fields a shorter part lacks keep their defaults rather than zero;
  // the copy goes through a buffer of its own, so the two parts may overlap.
  WCHAR driver[kModelNameLength];
  PrivateDevmode fresh{};
  bool haveDefaults = GetPrinterModelName(param->hPrinter, driver) &&
                      FillPrivateDevmodeDefaults(param->hPrinter, driver, &fresh, nullptr);
  if (!sameKind && !haveDefaults) return FALSE;
  if (sameKind) std::memcpy(&fresh, param->pOEMDMIn, bytes);
  std::memcpy(out, &fresh, sizeof fresh);
  out->dwSize = kPrivateDevmodeSize;
  out->dwVersion = kPrivateDevmodeVersion;
  out->dwSignature = kPrivateDevmodeSignature;
  return TRUE;
}

PrivateDevmode* FindPrivateDevmode(DEVMODEW* devmode, size_t bufferBytes) {
  if (!devmode || bufferBytes < offsetof(DEVMODEW, dmFields)) return nullptr;
  size_t publicBytes = devmode->dmSize;
  size_t extra = devmode->dmDriverExtra;
  if (publicBytes < offsetof(DEVMODEW, dmFields) || publicBytes + extra > bufferBytes) return nullptr;
  if (extra < kPrivateDevmodeSize) return nullptr;
  BYTE* area = reinterpret_cast<BYTE*>(devmode) + publicBytes;
  for (size_t pos = 0; pos + kPrivateDevmodeSize <= extra; ++pos) {
    OEM_DMEXTRAHEADER header;
    std::memcpy(&header, area + pos, sizeof header);
    if (header.dwSize == kPrivateDevmodeSize && header.dwSignature == kPrivateDevmodeSignature &&
        header.dwVersion == kPrivateDevmodeVersion) {
      // The callers read the part's fields in place, which needs their
      // natural alignment.
      if (reinterpret_cast<uintptr_t>(area + pos) % alignof(PrivateDevmode) != 0) return nullptr;
      return reinterpret_cast<PrivateDevmode*>(area + pos);
    }
  }
  return nullptr;
}
