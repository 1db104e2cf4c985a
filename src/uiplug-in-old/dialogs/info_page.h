// The document sheet's information page: the maker's logo and picture from
// the information-page library, and a button that opens the support
// address the capability file gives. Its procedure, InfoPageDlgProc, is
// declared with the other pages' in property_pages.h.
#pragma once

#include "ui_context.h"

#include <win/gdi.h>
#include <win/types.h>

inline constexpr int kInfoLogoItem = 1001;
inline constexpr int kInfoAddressButton = 1002;
inline constexpr int kInfoPictureItem = 1101;
inline constexpr UINT kInfoLogoBitmap = 1100;
inline constexpr UINT kInfoPictureBitmap = 1003;

// The support address of the model, within `length` characters; FALSE when
// the capability file gives none, or one longer than the reader allows,
// which would open another address once cut.
BOOL ReadInfoPageAddress(HANDLE printer, LPCWSTR model, LPWSTR address, DWORD length);

// The library's logo (packed DIB 1100) at (x, y) with a sunken frame round
// it; FALSE when the library has no drawable logo.
BOOL DrawInfoLogo(HDC dc, HMODULE library, int x, int y);
// Bitmap 1003 of the library at (x, y), magenta left out.
BOOL DrawTransparentBitmap(HDC dc, HMODULE library, int x, int y);
