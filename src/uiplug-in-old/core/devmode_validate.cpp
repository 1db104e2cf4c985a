// Validation and merge of the private part against the public DEVMODE, step
// by step in the order the rest of the driver relies on.
#include "devmode_validate.h"

#include "device_options.h"
#include "devmode_defaults.h"
#include "devmode_validate_fields.h"
#include "devmode_validate_paper.h"
#include "forms.h"
#include "model_cache.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"

#include <algorithm>

namespace {

constexpr DWORD kPrivateFieldMask = 0x1F1F;
constexpr WORD kFinisherUnit = 0x01;
constexpr WORD kDuplexUnit = 0x08;

// Step 1.
void TakePublicFields(ValidationState& s) {
  s.dm->dmFields = (s.dm->dmFields & ~kPrivateFieldMask) | (s.part->dwPublicFields & kPrivateFieldMask);
  s.gate = s.dm->dmFields;
}

// Step 4.
void RewriteHeader(ValidationState& s) {
  PrivateDevmode* p = s.part;
  p->dwSize = kPrivateDevmodeSize;
  p->dwSignature = kPrivateDevmodeSignature;
  p->dwVersion = kPrivateDevmodeVersion;
  if (p->dwReservedPercent1 > 100) p->dwReservedPercent1 = 0;
  if (p->dwReservedPercent2 > 100) p->dwReservedPercent2 = 0;
  LoadDeviceOptionsIntoSettings(s.printer, p);
}

// Step 5.
void CheckLayoutAndOptions(ValidationState& s) {
  PrivateDevmode* p = s.part;
  if (p->dwLayoutType > kLayoutPoster) p->dwLayoutType = kLayoutPagesPerSheet;
  if (p->dwFitFlags & 0xFFFFFFEC) p->dwFitFlags = 0;
  if (p->wDeviceOption & 0xFFD4) p->wDeviceOption &= 0x2B;
  if (p->wDeviceOption & kFinisherUnit) {
    s.info.wFinisherType |= kFinisherInstalled;
  } else {
    s.info.wFinisherType &= static_cast<WORD>(~kFinisherInstalled);
  }
  s.limits = GetUserSizeLimits(&s.info);
}

// Step 6.
void CheckDuplex(ValidationState& s) {
  DEVMODEW* dm = s.dm;
  if (s.part->wDeviceOption & kDuplexUnit) {
    dm->dmFields |= DM_DUPLEX;
    if (dm->dmDuplex < DMDUP_SIMPLEX || dm->dmDuplex > DMDUP_HORIZONTAL) dm->dmDuplex = DMDUP_SIMPLEX;
  } else {
    dm->dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
    dm->dmDuplex = DMDUP_SIMPLEX;
  }
}

// Step 7.
void CheckOrientationAndCopies(ValidationState& s) {
  DEVMODEW* dm = s.dm;
  if (Gated(s, DM_ORIENTATION) && dm->dmOrientation != DMORIENT_PORTRAIT && dm->dmOrientation != DMORIENT_LANDSCAPE)
    dm->dmOrientation = DMORIENT_PORTRAIT;
  if (Gated(s, DM_COPIES)) dm->dmCopies = std::clamp<short>(dm->dmCopies, 1, 999);
  if (s.part->wSkipBlankPages > 1) s.part->wSkipBlankPages = 0;
  if (s.part->dwTrueBlackTonerSave > 1) s.part->dwTrueBlackTonerSave = 0;
}

bool IsOfferedCode(const PrinterInfoRecord* info, SHORT code) {
  DWORD x = 0, y = 0, level = 0;
  return code >= -4 && code <= -1 && GetResolutionXY(info, code, &x, &y, &level);
}

void CheckResolutionCode(ValidationState& s) {
  PrivateDevmode* p = s.part;
  DEVMODEW* dm = s.dm;
  if (!IsOfferedCode(&s.info, p->sResolution)) {
    SHORT code = GetDefaultResolutionCode(&s.info);
    p->sResolution = code;
    p->sUiQuality = code;
    dm->dmPrintQuality = static_cast<short>(GetResolutionDpi(&s.info, code));
    dm->dmYResolution = dm->dmPrintQuality;
  }
  if (dm->dmPrintQuality == static_cast<short>(GetResolutionDpi(&s.info, p->sResolution))) return;
  for (SHORT code = -1; code >= -4; --code) {
    if (IsOfferedCode(&s.info, code) && GetResolutionDpi(&s.info, code) == static_cast<WORD>(dm->dmPrintQuality)) {
      p->sResolution = code;
      p->sUiQuality = code;
      return;
    }
  }
}

void CheckResolutionDpi(ValidationState& s) {
  PrivateDevmode* p = s.part;
  WORD dpi = GetResolutionDpi(&s.info, p->sResolution);
  p->sResolution = static_cast<SHORT>(dpi);
  if (dpi == 150 || dpi == 300) {
    p->sUiQuality = -1;
  } else if (dpi == 600 || dpi == 1200) {
    if (p->sUiQuality < -4 || p->sUiQuality > -2) p->sUiQuality = -2;
  } else {
    p->sResolution = GetDefaultResolutionCode(&s.info);
  }
}

// Step 8.
void CheckResolution(ValidationState& s) {
  if (GetDefaultResolutionCode(&s.info) < 0) {
    CheckResolutionCode(s);
  } else {
    CheckResolutionDpi(s);
  }
}

// Step 11.
void ClearPaperExtent(ValidationState& s) {
  if (s.dm->dmPaperSize != DMPAPER_USER) s.dm->dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// Step 12.
void CheckDefaultSource(ValidationState& s) {
  if (!Gated(s, DM_DEFAULTSOURCE)) return;
  DEVMODEW* dm = s.dm;
  if (FindSourceIndex(&s.info, dm->dmDefaultSource) >= 0) return;
  if (dm->dmDefaultSource >= 0 && FindPaperTypeIndex(&s.info, static_cast<WORD>(dm->dmDefaultSource)) >= 0) return;
  if (dm->dmDefaultSource == DMBIN_MANUAL && FindSourceIndex(&s.info, 257) >= 0) {
    dm->dmDefaultSource = 257;
    return;
  }
  dm->dmDefaultSource = static_cast<short>(DefaultSourceId(&s.info));
}

// Step 13.
void CheckScaleFontColorCollate(ValidationState& s) {
  DEVMODEW* dm = s.dm;
  PrivateDevmode* p = s.part;
  if (Gated(s, DM_SCALE) && dm->dmScale != 0) dm->dmScale = std::clamp<short>(dm->dmScale, 25, 400);
  if (Gated(s, DM_TTOPTION) && (dm->dmTTOption < DMTT_BITMAP || dm->dmTTOption > DMTT_DOWNLOAD_OUTLINE))
    dm->dmTTOption = DMTT_DOWNLOAD;
  if (Gated(s, DM_COLOR)) {
    if (dm->dmColor == DMCOLOR_COLOR && p->wColorPrinting == 0) {
      p->wColorPrinting = 1;
      p->wColorMode = 3;
    } else if (dm->dmColor == DMCOLOR_MONOCHROME && p->wColorPrinting == 1) {
      p->wColorPrinting = 0;
      p->wColorMode = 0;
    }
  }
  if (Gated(s, DM_COLLATE) && (dm->dmCollate == 0 || dm->dmCollate == 1)) {
    if (p->wJobFlags & 0x10) {
      p->wCollate = static_cast<WORD>(dm->dmCollate);
    } else {
      WORD both = (dm->dmCollate == 1 || p->wCollate == 1) ? 1 : 0;
      p->wCollate = both;
      dm->dmCollate = static_cast<short>(both);
    }
  }
}

// Step 15.
void CheckManualDuplex(ValidationState& s) {
  PrivateDevmode* p = s.part;
  if (p->wManualDuplex != 1) return;
  bool booklet = p->dwLayoutType == kLayoutBooklet;
  bool nupDuplex = p->dwLayoutType == kLayoutPagesPerSheet && DuplexOn(s.dm);
  if (!booklet && !nupDuplex) return;
  s.dm->dmCopies = 1;
  p->wCoverPrint = 0;
  if (nupDuplex) {
    p->dwPagesPerSheet = p->dwPagesAcross = p->dwPagesDown = 1;
    p->dwPagesPerSheetChoice = 0;
  }
}

}  // namespace

BOOL ValidatePrivateDevmode(POEMDMPARAM param) {
  if (!param || !param->pPublicDMOut || !param->pOEMDMOut) return FALSE;
  ValidationState s;
  s.printer = param->hPrinter;
  s.dm = param->pPublicDMOut;
  s.part = static_cast<PrivateDevmode*>(param->pOEMDMOut);
  TakePublicFields(s);
  const PrinterInfoRecord* shared = FindPartModel(s.printer, s.part);
  if (!shared) return FALSE;
  s.info = *shared;
  // The user-defined papers checked below are the printer's custom forms.
  PublishPrinterCustomForms(s.printer, shared);
  MapPapersForChecking(s);
  RewriteHeader(s);
  CheckLayoutAndOptions(s);
  CheckDuplex(s);
  CheckOrientationAndCopies(s);
  CheckResolution(s);
  CheckPaperSize(s);
  CheckBookletAndDuplexPaper(s);
  ClearPaperExtent(s);
  CheckDefaultSource(s);
  CheckScaleFontColorCollate(s);
  CheckTableFields(s);
  SetDerivedFields(s);
  CheckManualDuplex(s);
  CheckSourceMediaBinStaple(s);
  CheckLongEdgeFeed(s);
  ApplyModelIcmSettings(s.dm, s.part, &s.info);
  RestoreIncomingPapers(s);
  return TRUE;
}

void ApplyModelIcmSettings(DEVMODEW* devmode, const PrivateDevmode* part, const PrinterInfoRecord* info) {
  if (!devmode || !part || !info) return;
  const ModelDefaults* ud = FindModelDefaults(info->szModelName);
  if (!ud) return;
  constexpr DWORD kIcmFields = DM_ICMMETHOD | DM_ICMINTENT;
  if (part->wColorPrinting == 1 && part->wColorManagement == 1 && part->wColorAdjust == 2 && ud->UDICMMethod != 0) {
    devmode->dmFields |= kIcmFields;
    devmode->dmICMMethod = ud->UDICMMethod;
    devmode->dmICMIntent = ud->UDICMIntent;
  } else {
    devmode->dmFields &= ~kIcmFields;
    devmode->dmICMMethod = 0;
    devmode->dmICMIntent = 0;
  }
}
