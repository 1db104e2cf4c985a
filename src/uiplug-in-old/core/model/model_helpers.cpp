// Helpers beside the lookups: the user's measurement system, the poster's
// sheet orientation, the derived words of the private part, collation, the
// printer's information and small number texts.
#include "model_helpers.h"

#include "model_lookup.h"
#include "private_devmode.h"
#include "ui_language.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/nls.h>
#include <win/spooler.h>

#include <algorithm>
#include <cstdint>

// Supplies small calculations on units, poster layout, derived black settings, collation, printer
// queries and number texts. The functions keep no state between calls: results go back by value,
// into the caller's devmode or private part, or into a buffer. The poster choice is the longest
// path: it brings paper sizes to 300-dpi dots, then compares the scale that each sheet orientation
// allows.
BOOL IsInchLocale() {
  DWORD country = CurrentUserCountry();
  switch (country) {
    case 1:
    case 2:
    case 51:
    case 52:
    case 54:
    case 56:
    case 57:
    case 58:
    case 591:
    case 593:
    case 595:
    case 598:
      return TRUE;
    default:
      return country >= 501 && country <= 507 ? TRUE : FALSE;
  }
}

namespace {

struct Size {
  int64_t width;
  int64_t height;
};

bool IsCustomPaper(WORD paperId) { return paperId == 256 || paperId == 263 || paperId == 264; }

// A paper's printable size in 300-dpi dots; custom and unknown papers take
// the public DEVMODE's size.
Size PaperDots(const DEVMODEW* devmode, const PrinterInfoRecord* info, WORD paperId) {
  int index = FindPaperIndex(info, paperId);
  if (IsCustomPaper(paperId) || index < 0) {
    // Negative sizes are raised to 0 before the cast, because as a DWORD they would become huge.
    return {static_cast<int64_t>(TenthMmToDots(static_cast<DWORD>(std::max<short>(devmode->dmPaperWidth, 0)))),
            static_cast<int64_t>(TenthMmToDots(static_cast<DWORD>(std::max<short>(devmode->dmPaperLength, 0))))};
  }
  DWORD size = 0;
  GetPaperPrintableSize(info, index, devmode->dmOrientation, &size);
  return {static_cast<int64_t>(size & 0xFFFF), static_cast<int64_t>(size >> 16)};
}

// The length covered by the tiles, less one overlap per seam, as a whole percentage of the page.
// Two sheets of 2400 dots with an overlap of 100 on a 2400-dot page give 4700 * 100 / 2400 = 195.
int64_t Scale(int64_t tiles, int64_t sheet, int64_t overlap, int64_t page) {
  return (tiles * sheet - (tiles - 1) * overlap) * 100 / page;
}

}  // namespace

int ChoosePosterOrientation(const DEVMODEW* devmode, const PrivateDevmode* part, const PrinterInfoRecord* info) {
  if (!devmode || !part || !info) return 1;
  DWORD flags = part->dwPosterFlags;
  // With bit 0 clear nothing is computed: bit 1 alone decides between 1 and 2.
  if (!(flags & 0x1)) return (flags & 0x2) ? 1 : 2;
  const Size sheet = PaperDots(devmode, info, static_cast<WORD>(devmode->dmPaperSize));
  Size page = sheet;
  if (devmode->dmOrientation != 1) std::swap(page.width, page.height);
  Size target = sheet;
  if (part->dwFitFlags & 0x1) target = PaperDots(devmode, info, static_cast<WORD>(part->lFitPaperId));
  // A page without extent gives no scale to compare.
  if (page.width <= 0 || page.height <= 0) return 1;
  int64_t x = std::max<LONG>(part->lPosterAcross, 1);
  int64_t y = std::max<LONG>(part->lPosterDown, 1);
  int64_t overlap = TenthMmToDots(static_cast<DWORD>(std::max<LONG>(part->lOverlapMargin, 0)));
  // The tighter axis limits the scale. One across and two down, with a 2400 x 3200 page and sheet
  // and no overlap, gives min(100, 200) = 100 upright and min(133, 150) = 133 turned, so the
  // result is 2. A tie keeps 1.
  int64_t upright =
      std::min(Scale(x, target.width, overlap, page.width), Scale(y, target.height, overlap, page.height));
  int64_t turned = std::min(Scale(x, target.height, overlap, page.width), Scale(y, target.width, overlap, page.height));
  return upright < turned ? 2 : 1;
}

void SyncDetailFlagWords(PrivateDevmode* part) {
  if (!part) return;
  WORD flags = part->wColorFlags;
  // Bit 0x100 is added to the local copy only; wColorFlags itself stays unchanged.
  if (part->wColorMode == 0 && part->wHalftone == 2) flags |= 0x100;
  if (flags & 0x100) {
    // With 0x100 set, a low nibble of exactly 1 becomes 2: 0x101 turns into 0x102 and so takes the
    // last branch below, with finish 0 instead of 1.
    if ((flags & 0xF) == 1) flags = static_cast<WORD>((flags & ~0xD) | 0x2);
    part->wRopMultiColor = 1;
  } else {
    part->wRopMultiColor = 0;
  }
  if (flags & 0x1) {
    part->wBlackTreatment = 1;
    part->wBlackFinish = 1;
  } else if (flags & 0x4) {
    part->wBlackTreatment = 0;
    part->wBlackFinish = 3;
  } else {
    if (flags & 0x2) part->wBlackTreatment = 1;
    part->wBlackFinish = 0;
  }
  // These bits override the treatment chosen above, so they must be tested last; 0x10 wins over
  // 0x20.
  if (flags & 0x10) {
    part->wBlackTreatment = 2;
  } else if (flags & 0x20) {
    part->wBlackTreatment = 0;
  }
}

void SetDevmodeCollate(DEVMODEW* devmode, PrivateDevmode* part, const WORD* value) {
  if (!devmode || !part) return;
  devmode->dmFields |= DM_COLLATE;
  if (value) {
    WORD collate = *value == 1 ? 1 : 0;
    part->wCollate = collate;
    devmode->dmCollate = static_cast<short>(collate);
  } else {
    // Without a value the private part is the source, and the public field follows it.
    devmode->dmCollate = static_cast<short>(part->wCollate);
  }
}

LPBYTE AllocPrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives no
  // size to allocate.
  if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    return nullptr;
  }
  auto* buffer = static_cast<LPBYTE>(GlobalAlloc(GMEM_FIXED, needed));
  if (!buffer) return nullptr;
  if (!GetPrinterW(printer, level, buffer, needed, &needed)) {
    GlobalFree(buffer);
    return nullptr;
  }
  return buffer;
}

int IntToText(LONG value, LPWSTR output) {
  WCHAR digits[12];
  int n = 0;
  // Negating as unsigned keeps the lowest LONG correct: -2147483648 gives 2147483648. The output
  // may need 12 characters: sign, ten digits and terminator.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (value < 0) output[length++] = u'-';
  while (n) output[length++] = digits[--n];
  output[length] = 0;
  return length;
}

LONG TextToInt(LPCWSTR text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  uint32_t value = 0;
  // Stops at the first non-digit, so "-12ab" gives -12; too large a number wraps modulo 2^32.
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - u'0');
  return static_cast<LONG>(negative ? 0u - value : value);
}

int ParseDecimal(LPCWSTR text, LONG* value) {
  uint32_t v = 0;
  int n = 0;
  // The returned digit count tells "0" (1) from null or digitless text (0), though the value is 0
  // in both cases.
  for (; text && text[n] >= u'0' && text[n] <= u'9'; ++n) v = v * 10u + static_cast<uint32_t>(text[n] - u'0');
  if (value) *value = static_cast<LONG>(v);
  return n;
}
