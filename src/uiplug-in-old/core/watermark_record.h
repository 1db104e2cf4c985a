// A user's text watermark as the shared INI file's "Watermark" section
// keeps it: one key per watermark (its id), sixteen comma-separated fields.
// The file is writable by everyone, so a value is read within bounds and
// every number limited to its range.
#pragma once

#include "global_mem_list.h"

#include <win/types.h>

#include <string>

struct WatermarkRecord {
  GlobalMemListLinks links;  // owned by the list; kept by every copy
  WORD fontSize;             // 1..600 points
  SHORT angle;               // -180..180 degrees
  DWORD color;               // COLORREF, at most 0xFFFFFF
  LONG xOffset;              // -1000..1000 points
  LONG yOffset;
  WCHAR id[64];  // "W%07lu"; empty for the no-watermark record
  WCHAR faceName[32];
  WCHAR text[64];
  LONG weight;
  BYTE italic;
  BYTE charSet;
  WORD position;  // 0..6, 7 tiled
  WORD trim;      // 0..3
  WORD style;     // 0x1000: the built-in job-information watermark
};

inline constexpr WORD kBuiltInWatermark = 0x1000;
// A value longer than this is cut; the reader and the writer agree on it.
inline constexpr int kWatermarkValueChars = 127;

// Fills `record` (links untouched) from the key and value of one entry.
void ParseWatermarkValue(const WCHAR* key, const WCHAR* value, WatermarkRecord& record);
// The entry's value; at most kWatermarkValueChars characters.
std::u16string FormatWatermarkValue(const WatermarkRecord& record);
// "W%07lu" of `seed`.
std::u16string WatermarkId(unsigned long seed);
// The seed a new record's id starts from: the sum of its text's code units.
unsigned long WatermarkIdSeed(const WCHAR* text);
// Equal in everything the user can set (not the id or the links).
bool SameWatermarkSettings(const WatermarkRecord& a, const WatermarkRecord& b);
