// The paper steps of validation: mapping the spooler's paper ids to model
// papers for checking, sizes, the booklet and duplex papers, and the source,
// media, output bin and staple choices that the paper allows.
#include "devmode_validate_paper.h"

#include "forms.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"

#include <win/memory.h>
#include <win/strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD kFinisherUnit = 0x01;

WORD DefaultPaperId(const PrinterInfoRecord* info) { return GetPaperIdAt(info, static_cast<int>(info->paper.order)); }

bool IsCustomSize(WORD id) { return id == DMPAPER_USER || id == 263 || id == 264; }

// A paper id counts as duplex-capable when the duplex check answers it back.
bool DuplexCapable(const PrinterInfoRecord* info, LONG id) {
  WORD asked = static_cast<WORD>(id);
  WORD expected = asked >= kFirstCustomPaperId + 1 ? DMPAPER_USER : asked;
  return ValidateDuplexPaperId(info, asked) == expected;
}

// Maps one paper id through the forms: -1 when it cannot be mapped.
int MapThroughForms(const FORM_INFO_1W* forms, DWORD count, const PrinterInfoRecord* info, LONG id, LPCWSTR formName) {
  if (id >= 1 && static_cast<DWORD>(id) <= count) return FindPaperBySizeInForms(forms, count, info, id);
  if (!formName) return -1;
  for (DWORD i = 0; i < count; ++i) {
    if (forms[i].pName && lstrcmpiW(forms[i].pName, formName) == 0)
      return FindPaperBySizeInForms(forms, count, info, static_cast<int>(i + 1));
  }
  return -1;
}

void TakeDefaultSize(ValidationState& s) {
  WORD width = 0, length = 0;
  GetPaperPhysicalSize(&s.info, static_cast<int>(s.info.paper.order), &width, &length);
  s.dm->dmPaperWidth = static_cast<short>(width);
  s.dm->dmPaperLength = static_cast<short>(length);
}

bool WithinLimits(const UserSizeLimits* limits, LONG width, LONG length) {
  if (!limits) return true;
  return width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minHeight &&
         length <= limits->maxHeight;
}

// A user-defined paper's size from the custom-form block; false when the
// block does not know the paper.
bool UserPaperSize(const PrinterInfoRecord* info, WORD id, short* width, short* length) {
  WORD entry[3] = {};
  SHORT result = QueryUserPaperList(info, kUserPaperListAll | 6, entry, sizeof entry, id);
  if (result == -1 || entry[0] != id) return false;
  *width = static_cast<short>(entry[1]);
  *length = static_cast<short>(entry[2]);
  return true;
}

WORD UserPaperFlags(const PrinterInfoRecord* info, WORD id) {
  WORD flags = 0;
  if (QueryUserPaperList(info, kUserPaperListAll | 9, &flags, sizeof flags, id) == -1) return 0;
  return flags;
}

void StoreCustomEdges(ValidationState& s) {
  LONG width = std::max<short>(s.dm->dmPaperWidth, 0);
  LONG length = std::max<short>(s.dm->dmPaperLength, 0);
  if (s.info.dwCapabilityFlags & kCapWideUserDefinePaper) {
    s.part->wCustomShortEdge = static_cast<WORD>(width);
    s.part->wCustomLongEdge = static_cast<WORD>(length);
  } else {
    s.part->wCustomShortEdge = static_cast<WORD>(std::min(width, length));
    s.part->wCustomLongEdge = static_cast<WORD>(std::max(width, length));
  }
}

DWORD SourceBit(short source) {
  switch (source) {
    case 1:
      return 0x01;
    case 4:
    case 257:
      return 0x04;
    case 258:
      return 0x08;
    case 259:
      return 0x02;
    case 260:
      return 0x10;
    case 261:
      return 0x20;
    case 262:
      return 0x40;
    default:
      return 0x80;
  }
}

DWORD BinBit(SHORT bin) {
  switch (bin) {
    case 1:
      return 0x10000;
    case 17:
      return 0x40000;
    case 18:
      return 0x80000;
    default:
      return 0x20000;
  }
}

DWORD StapleBit(SHORT bin, DWORD staple) {
  if (bin == 17) {
    switch (staple) {
      case 0x12:
        return 0x2000000;
      case 0x20000:
        return 0x1000000;
      case 0x100000:
      case 0x1000000:
        return 0x8000000;
      case 0x200000:
      case 0x2000000:
        return 0x4000000;
      default:
        return 0;
    }
  }
  if (bin == 18) {
    switch (staple) {
      case 0x1:
      case 0x10000:
      case 0x10001:
      case 0x100000:
      case 0x100001:
      case 0x1000000:
      case 0x1000001:
        return 0x10000000;
      default:
        return 0;
    }
  }
  return 0;
}

LONG CheckedPaper(const ValidationState& s) { return FitOn(s.part) ? s.part->lFitPaperId : s.dm->dmPaperSize; }

}  // namespace

// The model's own papers (and the user-defined ones) are checked as they
// are; other ids are spooler forms, mapped to a model paper by size.
bool IsModelPaper(const PrinterInfoRecord* info, LONG id) {
  if (id <= 0 || id > 0xFFFF) return false;
  return id >= kFirstCustomPaperId || FindPaperIndex(info, static_cast<WORD>(id)) >= 0;
}

void MapPapersForChecking(ValidationState& s) {
  DEVMODEW* dm = s.dm;
  PrivateDevmode* p = s.part;
  s.incomingPaper = dm->dmPaperSize;
  s.incomingFit = p->lFitPaperId;
  int paper = IsModelPaper(&s.info, dm->dmPaperSize) ? dm->dmPaperSize : -1;
  int fit = IsModelPaper(&s.info, p->lFitPaperId) ? p->lFitPaperId : -1;
  WCHAR formName[CCHFORMNAME + 1] = {};
  std::memcpy(formName, dm->dmFormName, sizeof dm->dmFormName);
  if (formName[0] && (paper < 0 || fit < 0)) {
    DWORD count = 0;
    LPFORM_INFO_1W forms = AllocFormList(s.printer, &count);
    if (forms) {
      if (paper < 0) paper = MapThroughForms(forms, count, &s.info, dm->dmPaperSize, formName);
      if (fit < 0) fit = MapThroughForms(forms, count, &s.info, p->lFitPaperId, nullptr);
      GlobalFree(forms);
    }
  }
  // An unmapped value is checked as the default paper and does not come
  // back at the end; nor does an id that is no paper at all.
  s.paperKnown = dm->dmPaperSize > 0 && paper >= 0;
  s.fitKnown = p->lFitPaperId > 0 && fit >= 0;
  WORD fallback = DefaultPaperId(&s.info);
  dm->dmPaperSize = static_cast<short>(paper >= 0 ? paper : fallback);
  p->lFitPaperId = fit >= 0 ? fit : fallback;
  s.mappedPaper = dm->dmPaperSize;
  s.mappedFit = p->lFitPaperId;
}

void CheckPaperSize(ValidationState& s) {
  if (!Gated(s, DM_PAPERSIZE)) return;
  DEVMODEW* dm = s.dm;
  WORD id = static_cast<WORD>(dm->dmPaperSize);
  int index = id ? FindPaperIndex(&s.info, id) : -1;
  bool custom = false;
  if (index >= 0 && IsCustomSize(id)) {
    custom = true;
    if (!WithinLimits(s.limits, dm->dmPaperWidth, dm->dmPaperLength)) TakeDefaultSize(s);
  } else if (index >= 0) {
    WORD width = 0, length = 0;
    GetPaperPhysicalSize(&s.info, index, &width, &length);
    dm->dmPaperWidth = static_cast<short>(width);
    dm->dmPaperLength = static_cast<short>(length);
  } else if (id >= kFirstCustomPaperId && UserPaperSize(&s.info, id, &dm->dmPaperWidth, &dm->dmPaperLength)) {
    custom = true;
  } else {
    dm->dmPaperSize = static_cast<short>(DefaultPaperId(&s.info));
    TakeDefaultSize(s);
  }
  if (custom) StoreCustomEdges(s);
}

void CheckBookletAndDuplexPaper(ValidationState& s) {
  if (!Gated(s, DM_PAPERSIZE)) return;
  PrivateDevmode* p = s.part;
  if (p->dwLayoutType == kLayoutBooklet) {
    if (!FitOn(p) && !DuplexCapable(&s.info, s.dm->dmPaperSize)) p->dwFitFlags |= 0x1;
    if (FitOn(p) && !DuplexCapable(&s.info, p->lFitPaperId)) {
      p->lFitPaperId = ValidateDuplexPaperId(&s.info, static_cast<WORD>(p->lFitPaperId));
      p->dwFitFlags &= ~0x10u;
    }
    return;
  }
  if (!DuplexOn(s.dm)) return;
  LONG checked = CheckedPaper(s);
  if (checked > kFirstCustomPaperId) checked = DMPAPER_USER;
  if (!DuplexCapable(&s.info, checked)) s.dm->dmDuplex = DMDUP_SIMPLEX;
}

void CheckSourceMediaBinStaple(ValidationState& s) {
  DEVMODEW* dm = s.dm;
  PrivateDevmode* p = s.part;
  LONG checked = CheckedPaper(s);
  if (checked >= kFirstCustomPaperId && checked <= 0xFFFF) {
    bool asEnvelope = UserPaperFlags(&s.info, static_cast<WORD>(checked)) != 0;
    p->wUserDefPaper = asEnvelope ? 1 : 0;
    checked = asEnvelope ? 264 : DMPAPER_USER;
  }
  WORD paperId = checked >= 0 && checked <= 0xFFFF ? static_cast<WORD>(checked) : 0;
  DWORD paperMask = GetPaperSourceTypeMask(&s.info, FindPaperIndex(&s.info, paperId));
  const MediaTypeRow* media = GetMediaTypeRow(&s.info, FindMediaTypeIndex(&s.info, p->bMediaType));
  DWORD mediaMask = media ? media->dwSourceMask : ~0u;

  DWORD source = SourceBit(dm->dmDefaultSource);
  if (!(paperMask & source)) {
    dm->dmDefaultSource = 257;
    source = SourceBit(257);
  }
  if (!(mediaMask & source)) p->bMediaType = 0;

  DWORD bin = BinBit(p->sOutputBin);
  if (!(paperMask & bin) || !(mediaMask & bin)) {
    if (p->wDeviceOption & kFinisherUnit) {
      p->sOutputBin = p->sOutputBin == 17 ? 0 : 17;
    } else {
      p->sOutputBin = 1;
    }
  }
  if (p->dwStapleChoice) {
    DWORD staple = StapleBit(p->sOutputBin, p->dwStapleChoice);
    if (!staple || !(paperMask & staple) || !(mediaMask & staple)) p->dwStapleChoice = 0;
  }
}

void CheckLongEdgeFeed(ValidationState& s) {
  short source = s.dm->dmDefaultSource;
  LONG paper = CheckedPaper(s);
  if ((source != DMBIN_MANUAL && source != 257) ||
      (paper != DMPAPER_A4 && paper != DMPAPER_LETTER && paper != DMPAPER_B5))
    return;
  PrivateDevmode* p = s.part;
  if (p->sOutputBin == 18 || (p->dwStapleChoice & 0x1110000)) {
    p->wFeedFlags |= 0x2;
  } else if (p->dwStapleChoice & 0x2220000) {
    p->wFeedFlags &= static_cast<WORD>(~0x2u);
  }
}

void RestoreIncomingPapers(ValidationState& s) {
  if (s.paperKnown && s.dm->dmPaperSize == s.mappedPaper) s.dm->dmPaperSize = s.incomingPaper;
  if (s.fitKnown && s.part->lFitPaperId == s.mappedFit) s.part->lFitPaperId = s.incomingFit;
}
