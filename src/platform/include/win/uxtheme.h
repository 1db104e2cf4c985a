// Visual styles. By default no theme is active, as on a Windows with the
// classic look: IsThemeActive answers FALSE and OpenThemeData NULL, and
// callers draw their classic frames. When the test control turns the
// classic-look style on, the calls answer and draw the classic look for the
// parts used here (push buttons, tab bodies); other parts draw a flat face.
#pragma once

#include <win/gdi.h>
#include <win/types.h>

typedef HANDLE HTHEME;

// Button parts and push-button states.
#define BP_PUSHBUTTON 1
#define BP_RADIOBUTTON 2
#define BP_CHECKBOX 3
#define BP_GROUPBOX 4
#define PBS_NORMAL 1
#define PBS_HOT 2
#define PBS_PRESSED 3
#define PBS_DISABLED 4
#define PBS_DEFAULTED 5
// Tab parts.
#define TABP_TABITEM 1
#define TABP_PANE 9
#define TABP_BODY 10

#define DTT_GRAYED 0x1

WINPLAT_API BOOL WINAPI IsThemeActive(void);
WINPLAT_API BOOL WINAPI IsAppThemed(void);
// NULL while no theme is active (the last error is then E_PROP_ID_UNSUPPORTED's
// Win32 code, as on Windows) or for a class name it does not know.
WINPLAT_API HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
WINPLAT_API HRESULT WINAPI CloseThemeData(HTHEME hTheme);
WINPLAT_API HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCRECT pRect,
                                               LPCRECT pClipRect);
WINPLAT_API HRESULT WINAPI DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText,
                                         int cchText, DWORD dwTextFlags, DWORD dwTextFlags2, LPCRECT pRect);
WINPLAT_API HRESULT WINAPI DrawThemeEdge(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCRECT pDestRect,
                                         UINT uEdge, UINT uFlags, LPRECT pContentRect);
WINPLAT_API HRESULT WINAPI GetThemeBackgroundContentRect(HTHEME hTheme, HDC hdc, int iPartId, int iStateId,
                                                         LPCRECT pBoundingRect, LPRECT pContentRect);
