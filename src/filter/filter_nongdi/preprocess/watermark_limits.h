// What the watermark steps of the page road add to the settings that the
// ticket reader fills.
#pragma once

#include "watermark_settings.h"

#include <win/types.h>

inline constexpr INT32 kWatermarkTrimNone = 0;
inline constexpr INT32 kWatermarkTrimCircle = 1;
inline constexpr INT32 kWatermarkTrimFrame = 2;
inline constexpr INT32 kWatermarkTrimDoubleFrame = 3;

// The font sizes a watermark record can hold; a ticket may still carry any.
inline constexpr INT32 kWatermarkMinFontSize = 1;
inline constexpr INT32 kWatermarkMaxFontSize = 600;

// Field by field, the text and face name up to their terminators.
bool SameWatermarkSettings(const WatermarkSettings& a, const WatermarkSettings& b);
