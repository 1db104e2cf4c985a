// The field-by-field checks of the private part and the words derived from
// other fields.
#include "devmode_validate_fields.h"

#include "devmode_defaults.h"
#include "forms.h"
#include "model_helpers.h"
#include "model_lookup.h"

#include <cstring>

namespace {

LONG ReadField(const PrivateDevmode* part, WORD offset, BYTE width, bool isSigned) {
  const BYTE* at = reinterpret_cast<const BYTE*>(part) + offset;
  if (width == 2) {
    WORD v;
    std::memcpy(&v, at, 2);
    return isSigned ? static_cast<SHORT>(v) : static_cast<LONG>(v);
  }
  DWORD v;
  std::memcpy(&v, at, 4);
  return static_cast<LONG>(v);
}

DWORD ReadBits(const PrivateDevmode* part, WORD offset, BYTE width) {
  return static_cast<DWORD>(ReadField(part, offset, width, false)) & (width == 2 ? 0xFFFFu : 0xFFFFFFFFu);
}

void WriteField(PrivateDevmode* part, WORD offset, BYTE width, LONG value) {
  BYTE* at = reinterpret_cast<BYTE*>(part) + offset;
  if (width == 2) {
    auto v = static_cast<WORD>(value);
    std::memcpy(at, &v, 2);
  } else {
    auto v = static_cast<DWORD>(value);
    std::memcpy(at, &v, 4);
  }
}

void CheckRanges(PrivateDevmode* part) {
  for (const PrivateDevmodeRange& row : kPrivateDevmodeRanges) {
    LONG value = ReadField(part, row.offset, row.width, row.isSigned);
    // An unsigned 32-bit field above LONG's range reads negative: out of range.
    bool outside = value < row.min || value > row.max;
    if (!outside) continue;
    if (row.offset == kScalingOffset) {
      WriteField(part, row.offset, row.width, value < row.min ? row.min : row.max);
    } else {
      WriteField(part, row.offset, row.width, row.replacement);
    }
  }
}

void CheckBits(PrivateDevmode* part) {
  for (const PrivateDevmodeBits& row : kPrivateDevmodeBits) {
    DWORD value = ReadBits(part, row.offset, row.width);
    if (!(value & row.invalidBits)) continue;
    WriteField(part, row.offset, row.width, static_cast<LONG>(row.keepBits ? value & row.keepBits : row.replacement));
  }
}

void CheckImageFields(PrivateDevmode* p) {
  if (p->lBookletSignature != -1 && (p->lBookletSignature < 1 || p->lBookletSignature > 4)) p->lBookletSignature = -1;
  if (p->crCropMarkColor > 0xFFFFFF) p->crCropMarkColor &= 0xFFFFFF;
  WORD pattern = p->wMonoDithering & 0xFF;
  WORD texture = p->wMonoDithering >> 8;
  if (pattern > 3) pattern = 1;
  if (texture > 5 && texture < 0xFD) texture = 0xFD;
  p->wMonoDithering = static_cast<WORD>((texture << 8) | pattern);
  p->wGreyFlags &= 0x3;
  p->bReserved243 = 0;
  if (p->sDarkness == 0 || p->sDarkness < -5 || p->sDarkness > 5) p->sDarkness = -3;
}

void CheckModelFields(ValidationState& s) {
  PrivateDevmode* p = s.part;
  DWORD caps = s.info.dwCapabilityFlags;
  if (s.limits) {
    if (p->wCustomShortEdge < s.limits->minWidth || p->wCustomShortEdge > s.limits->maxWidth)
      p->wCustomShortEdge = 2100;
    if (p->wCustomLongEdge < s.limits->minHeight || p->wCustomLongEdge > s.limits->maxHeight) p->wCustomLongEdge = 2970;
  }
  if (FindPaperIndex(&s.info, 264) < 0) p->wUserDefPaper = 0;
  if (p->wTonerSave > ((caps & kCapTonerSave3) ? 4 : 2)) p->wTonerSave = 0;
  if (p->wWatermarkFlags & 0xFEFC) {
    p->wWatermarkFlags = 0;
    std::memset(p->szWatermarkId, 0, sizeof p->szWatermarkId);
  }
  if (p->wFontSubstitution > 1) p->wFontSubstitution = (caps & kCapFontSubstitution) ? 1 : 0;
  if (p->sOutputBin != 0 && p->sOutputBin != 1 && p->sOutputBin != 17 && p->sOutputBin != 18) p->sOutputBin = 0;
  p->wSourceOption &= 0x107;
  p->dwJobTypeOption &= 0x7;
  if (p->wColorFlags & 0xFCC8) p->wColorFlags = (caps & kCapMKK) ? 1 : 0;
}

}  // namespace

// Step 14.
void CheckTableFields(ValidationState& s) {
  CheckRanges(s.part);
  CheckBits(s.part);
  CheckImageFields(s.part);
  CheckModelFields(s);
}

void SetDerivedFields(ValidationState& s) {
  PrivateDevmode* p = s.part;
  SetPagesPerSheetFromChoice(p);
  p->lPosterPages = PosterPagesForChoice(p->dwPosterChoice);
  if (p->dwPosterFlags & 0x1) {
    if (ChoosePosterOrientation(s.dm, p, &s.info) == 1) {
      p->dwPosterFlags |= 0x2;
    } else {
      p->dwPosterFlags &= ~0x2u;
    }
  }
  SyncDetailFlagWords(p);
  p->wColorModeCopy = p->wColorMode;
}
