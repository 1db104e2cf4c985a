// Resolution codes: -4..-1 pick one of the model's four quality slots, 300,
// 600 and 1200 are resolutions in dpi.
#include "model_resolution.h"

#include "model_cache.h"
#include "model_tables.h"

#include <win/strings.h>

namespace {

constexpr WORD kFallbackDpi = 600;

// The slot of a code: when slot 2 is unused the codes -3..-1 address slots
// 0..2, otherwise -4..-1 address slots 0..3. -1 for no slot.
int SlotOf(const PrinterInfoRecord* info, SHORT code) {
  if (code < -4 || code > -1) return -1;
  int slot = code + (info->sQuality[2] == -1 ? 3 : 4);
  return slot >= 0 && slot < kQualitySlots ? slot : -1;
}

// The quality row of a used slot, or -1.
int RowOf(const PrinterInfoRecord* info, int slot) {
  if (slot < 0) return -1;
  SHORT row = info->sQuality[slot];
  return row >= 0 && row < kQualityRows ? row : -1;
}

int FirstUsedRow(const PrinterInfoRecord* info) {
  for (int slot = 0; slot < kQualitySlots; ++slot) {
    if (RowOf(info, slot) >= 0) return RowOf(info, slot);
  }
  return -1;
}

bool IsDpiCode(SHORT code) { return code == 300 || code == 600 || code == 1200; }

// The row of the default code; an unused default slot falls back to the
// first used slot instead of asking for the default again.
int DefaultRow(const PrinterInfoRecord* info) {
  int row = RowOf(info, SlotOf(info, GetDefaultResolutionCode(info)));
  return row >= 0 ? row : FirstUsedRow(info);
}

WORD DefaultDpi(const PrinterInfoRecord* info) {
  SHORT code = GetDefaultResolutionCode(info);
  if (IsDpiCode(code)) return static_cast<WORD>(code);
  int row = DefaultRow(info);
  return row >= 0 ? kQualityTable[row].dpi : kFallbackDpi;
}

DWORD DecimalText(LPCWSTR text) {
  DWORD value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + static_cast<DWORD>(*text - u'0');
  return value;
}

}  // namespace

SHORT GetDefaultResolutionCode(const PrinterInfoRecord* info) {
  const ModelDefaults* defaults = info ? FindModelDefaults(info->szModelName) : nullptr;
  if (!defaults) return -3;
  SHORT q = defaults->UDPrintQuality;
  if ((q >= -4 && q <= -1) || IsDpiCode(q)) return q;
  return q > 0 ? static_cast<SHORT>(600) : static_cast<SHORT>(-3);
}

WORD FindResolutionCode(const PrinterInfoRecord* info, WORD dpi) {
  if (!info) return kNoResolutionCode;
  for (SHORT code = -4; code <= -1; ++code) {
    if (GetResolutionDpi(info, code) == dpi) return static_cast<WORD>(code);
  }
  return kNoResolutionCode;
}

WORD GetResolutionDpi(const PrinterInfoRecord* info, SHORT code) {
  if (!info) return kFallbackDpi;
  if (code >= -4 && code <= -1) {
    int row = RowOf(info, SlotOf(info, code));
    return row >= 0 ? kQualityTable[row].dpi : DefaultDpi(info);
  }
  if (IsDpiCode(code)) {
    for (int slot = 0; slot < kQualitySlots; ++slot) {
      int row = RowOf(info, slot);
      if (row >= 0 && kQualityTable[row].dpi == static_cast<WORD>(code)) return static_cast<WORD>(code);
    }
  }
  return DefaultDpi(info);
}

WORD GetResolutionFlags(const PrinterInfoRecord* info, SHORT code, SHORT alternative) {
  if (!info) return 0;
  if (code >= 0) code = alternative;
  if (code == -3 && (info->dwCapabilityFlags & kCapTrue1200)) return 32;
  int row = RowOf(info, SlotOf(info, code));
  if (row < 0) row = DefaultRow(info);
  return row >= 0 ? kQualityTable[row].flags : 0;
}

BOOL GetResolutionXY(const PrinterInfoRecord* info, SHORT code, DWORD* x, DWORD* y, DWORD* level) {
  DWORD vx = 0, vy = 0, vl = 0;
  int row = info ? RowOf(info, SlotOf(info, code)) : -1;
  if (row >= 0) {
    vx = DecimalText(ResolutionTextTable[row].resolutionX);
    vy = DecimalText(ResolutionTextTable[row].resolutionY);
    vl = DecimalText(ResolutionTextTable[row].level);
  }
  if (x) *x = vx;
  if (y) *y = vy;
  if (level) *level = vl;
  // Rows without texts (4 and 6) still name a quality the model offers:
  // they answer zeros, and the records built from them keep their place.
  return row >= 0 ? TRUE : FALSE;
}
