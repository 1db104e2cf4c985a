// Readers of the value syntaxes of the model data files. Each reader walks a
// text with a cursor and stops at the separator after its value (a `,`, or
// the end of the text); the caller steps over one separator with
// StepOverSeparator. A `;` starts a comment: the readers overwrite it with
// NUL so that nothing after it is read.
#pragma once

#include <win/types.h>

#include <cstddef>

// A signed integer: a `-` anywhere makes it negative, `0x` switches to
// hexadecimal, every other character is skipped.
LONG ParseIntValue(LPWSTR& cursor);
// The same without the sign.
DWORD ParseUIntValue(LPWSTR& cursor);
// The text between the first double quote and the closing one, returned in
// place (the closing quote becomes NUL); `\x` escapes are decoded. A `,` or
// `;` ends the value wherever it stands.
LPWSTR ParseQuotedValue(LPWSTR& cursor);
// Steps over the separator at the cursor unless the text has ended there.
void StepOverSeparator(LPWSTR& cursor);

enum YesNo : int { kNo = 0, kYes = 1, kYesNoUnknown = 2 };
// The first word starting with N or Y within `length` characters (stopping
// at `;`): no gives kNo, yes kYes, anything else kYesNoUnknown.
int ParseYesNo(LPCWSTR text, size_t length);

// Sums of fixed-width groups such as `TRAY.12_45` joined by ` + `; a
// malformed group keeps the bits read so far and adds the group's own
// malformed value. Double quotes are overwritten with NUL.
typedef DWORD PaperSourceMask;
typedef WORD FinisherMask;
PaperSourceMask ParsePaperSourceMask(LPWSTR text, size_t length);
FinisherMask ParseFinisherMask(LPWSTR text, size_t length);

// Reads up to `capacity` comma-separated unsigned values; returns the number read.
int ParseUIntList(LPWSTR text, DWORD* values, int capacity);
// The same for signed values stored in 16 bits.
int ParseShortList(LPWSTR text, SHORT* values, int capacity);
