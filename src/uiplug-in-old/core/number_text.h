// Lengths as decimal text with a fixed number of decimal places. Nothing
// here allocates.
#pragma once

#include <win/types.h>

// The largest value FormatFixedPointNumber writes, and room for its longest
// text ("9999.9") with the terminator.
inline constexpr DWORD kFixedPointMax = 99999;
inline constexpr DWORD kFixedPointTextLength = 8;

// Writes `value` with a point before its last `decimals` digits, at most two
// of them shown (truncated). FALSE, with an empty output where there is
// room, for a value above kFixedPointMax, decimals outside 0..5, or an
// output shorter than the text.
BOOL FormatFixedPointNumber(LPWSTR output, DWORD length, DWORD value, int decimals);
// 0 and the value scaled by 10 to the power `decimals` (0..9); 1 for a bad
// character or a value that does not fit in 32 bits.
int ParseFixedPointNumber(LPCWSTR text, int decimals, DWORD* value);
