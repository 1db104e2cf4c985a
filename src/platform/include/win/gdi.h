// GDI and the drawing calls of the window manager's library: device
// contexts, bitmaps, palettes, pens, brushes, fonts, text, lines and shapes,
// blits, regions, clipping and mapping, with Windows' pixel rules.
//
// Where this layer differs from Windows:
// - One display: a 96-dpi, 32-bit true-colour screen of 1024 x 768 pixels
//   without a palette (RASTERCAPS has no RC_PALETTE). GetDC(NULL) draws into
//   an off-screen copy of it; window DCs come from the window manager.
// - Printer DCs (CreateDCW) and information DCs answer for their printer and
//   DEVMODE but keep no page pixels: drawing on them succeeds and leaves no
//   trace. PASSTHROUGH data reaches the test control, not a printer.
// - Text is drawn without antialiasing unless the font asks for
//   ANTIALIASED_QUALITY or a ClearType quality (grey levels on 16-bit and
//   deeper surfaces). Fonts come from the machine's outline fonts; a face the
//   machine lacks gets the nearest substitute, as the DirectWrite surface
//   does; there are no raster or device fonts.
// - Geometric pens wider than one pixel draw round-capped strokes; shapes
//   drawn with them centre the stroke on the outline (PS_INSIDEFRAME is
//   treated as PS_SOLID). World transforms, paths, metafiles, ICM and RLE
//   bitmaps are not supported.
// - Bitmaps are limited to 16384 pixels a side and 256 MiB of pixels; larger
//   requests fail as an out-of-memory would (ERROR_NOT_ENOUGH_MEMORY).
//   Coordinates are limited to GDI's 27-bit device space (ERROR_INVALID_
//   PARAMETER past it).
// - Ellipses, rounded corners and polygons cover the pixels whose centres
//   lie inside the shape; Windows' own rasteriser can differ from that by a
//   pixel on some edges. Hatch lines run along the last row and column of
//   the 8 x 8 cell.
// - Monochrome DDBs take the DC's text and background colours when blitted
//   (and make 1 of the source's background colour when blitted to); one-bit
//   DIB sections use their colour table instead, both ways.
// - Printer DCs raise no document events in the driver; StartDocW adds a
//   job record to the spooler, which EndDoc leaves as it is. GETTECHNOLOGY
//   answers "XPSDrv".
// - DrawTextW treats DT_PATH_ELLIPSIS and DT_WORD_ELLIPSIS as an end
//   ellipsis; GetCharacterPlacementW does not reorder, ligate or kern;
//   EnumFontFamiliesExW gives each machine family once.
#pragma once

#include <win/devmode.h>
#include <win/gdi_types.h>
#include <win/types.h>

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Background modes, fill modes, mix modes, stretch modes.
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Raster operations.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// Bitmaps.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

#define CBM_INIT 0x04L

// Regions.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

// Text.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

typedef struct tagGCP_RESULTSW {
  DWORD lStructSize;
  LPWSTR lpOutString;
  UINT* lpOrder;
  int* lpDx;
  int* lpCaretPos;
  LPSTR lpClass;
  LPWSTR lpGlyphs;
  UINT nGlyphs;
  int nMaxFit;
} GCP_RESULTSW, *LPGCP_RESULTSW;
#define GCP_DBCS 0x0001
#define GCP_REORDER 0x0002
#define GCP_USEKERNING 0x0008
#define GCP_GLYPHSHAPE 0x0010
#define GCP_LIGATE 0x0020
#define GCP_DIACRITIC 0x0100
#define GCP_KASHIDA 0x0400
#define GCP_ERROR 0x8000
#define GCP_JUSTIFY 0x00010000L
#define GCP_CLASSIN 0x00080000L
#define GCP_MAXEXTENT 0x00100000L

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// Escapes and documents.
#define NEWFRAME 1
#define ABORTDOC 2
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define QUERYESCSUPPORT 8
#define GETTECHNOLOGY 20
#define PASSTHROUGH 19
#define POSTSCRIPT_PASSTHROUGH 4115
#define SP_ERROR (-1)

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
typedef DOCINFOW DOCINFO;

// The window manager's drawing calls.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

typedef int(CALLBACK* GOBJENUMPROC)(LPVOID, LPARAM);

// Objects. DeleteObject refuses (FALSE) a bitmap that is selected into a DC;
// a selected pen, brush, font or palette is deleted when the last DC lets it
// go, and DeleteObject answers TRUE at once. Stock objects are never deleted
// (DeleteObject answers TRUE). A deleted or never-made handle gives the
// failure result with ERROR_INVALID_HANDLE.
WINPLAT_API HGDIOBJ WINAPI GetStockObject(int i);
WINPLAT_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
WINPLAT_API DWORD WINAPI GetObjectType(HGDIOBJ h);
WINPLAT_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
#define GetObject GetObjectW
WINPLAT_API BOOL WINAPI GdiFlush(void);

// Device contexts.
WINPLAT_API HDC WINAPI CreateCompatibleDC(HDC hdc);
// lpszDriver "DISPLAY" gives a screen DC; otherwise lpszDevice names a
// spooler printer and pdm (or the printer's default DEVMODE) sets its page.
WINPLAT_API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
WINPLAT_API HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// Takes the new DEVMODE's page and keeps the selected objects, colours,
// modes and mapping; the clip region, in the old page's pixels, is lifted.
// An information DC becomes a printer DC. Fails (NULL) on a DC that is not
// a printer or information DC, for a DEVMODE whose sizes lie, or while a
// page is open.
WINPLAT_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm);
WINPLAT_API BOOL WINAPI DeleteDC(HDC hdc);
WINPLAT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINPLAT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
WINPLAT_API int WINAPI SaveDC(HDC hdc);
WINPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
WINPLAT_API int WINAPI GetDeviceCaps(HDC hdc, int index);
WINPLAT_API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
WINPLAT_API int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);
WINPLAT_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
WINPLAT_API int WINAPI StartPage(HDC hdc);
WINPLAT_API int WINAPI EndPage(HDC hdc);
WINPLAT_API int WINAPI EndDoc(HDC hdc);
WINPLAT_API int WINAPI AbortDoc(HDC hdc);
// The screen DC (hWnd NULL) or a window's DC from the window manager.
WINPLAT_API HDC WINAPI GetDC(HWND hWnd);
WINPLAT_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
WINPLAT_API HWND WINAPI WindowFromDC(HDC hDC);

// Attributes.
WINPLAT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINPLAT_API COLORREF WINAPI GetTextColor(HDC hdc);
WINPLAT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINPLAT_API COLORREF WINAPI GetBkColor(HDC hdc);
WINPLAT_API int WINAPI SetBkMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetBkMode(HDC hdc);
WINPLAT_API int WINAPI SetROP2(HDC hdc, int rop2);
WINPLAT_API int WINAPI GetROP2(HDC hdc);
WINPLAT_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetPolyFillMode(HDC hdc);
WINPLAT_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetStretchBltMode(HDC hdc);
WINPLAT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WINPLAT_API UINT WINAPI GetTextAlign(HDC hdc);
WINPLAT_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
WINPLAT_API COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
WINPLAT_API COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
WINPLAT_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);

// Mapping.
WINPLAT_API int WINAPI SetMapMode(HDC hdc, int iMode);
WINPLAT_API int WINAPI GetMapMode(HDC hdc);
WINPLAT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
WINPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
WINPLAT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
WINPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
WINPLAT_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
WINPLAT_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
// Only GM_COMPATIBLE: SetGraphicsMode(GM_ADVANCED) and SetWorldTransform fail.
WINPLAT_API int WINAPI SetGraphicsMode(HDC hdc, int iMode);
WINPLAT_API int WINAPI GetGraphicsMode(HDC hdc);
WINPLAT_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);

// Pens and brushes.
WINPLAT_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINPLAT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
WINPLAT_API HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                     const DWORD* pstyle);
WINPLAT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINPLAT_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
WINPLAT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
WINPLAT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
WINPLAT_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
// The classic Windows scheme; it never changes.
WINPLAT_API DWORD WINAPI GetSysColor(int nIndex);
WINPLAT_API HBRUSH WINAPI GetSysColorBrush(int nIndex);

// Bitmaps.
WINPLAT_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WINPLAT_API HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm);
WINPLAT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// hSection must be NULL (no file-mapping sections).
WINPLAT_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                            HANDLE hSection, DWORD offset);
WINPLAT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                          const BITMAPINFO* pbmi, UINT iUsage);
WINPLAT_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                                 UINT usage);
WINPLAT_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                                 const BITMAPINFO* lpbmi, UINT ColorUse);
WINPLAT_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                         UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                         UINT ColorUse);
WINPLAT_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                     int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                     UINT iUsage, DWORD rop);
WINPLAT_API UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
WINPLAT_API UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
WINPLAT_API LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
// RT_BITMAP resources (packed DIBs) of a module; LoadImageW also reads .bmp
// files (LR_LOADFROMFILE). Only IMAGE_BITMAP; LR_SHARED is ignored.
WINPLAT_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
WINPLAT_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);

// Palettes. The screen has no palette: RealizePalette maps nothing and
// answers 0 there; on memory DCs the palette gives PALETTEINDEX colours.
WINPLAT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
WINPLAT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
WINPLAT_API UINT WINAPI RealizePalette(HDC hdc);
WINPLAT_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINPLAT_API UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
WINPLAT_API UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINPLAT_API UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
WINPLAT_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

// Lines and shapes.
WINPLAT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINPLAT_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
WINPLAT_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
WINPLAT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINPLAT_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WINPLAT_API BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
WINPLAT_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINPLAT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINPLAT_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINPLAT_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINPLAT_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
WINPLAT_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
WINPLAT_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);

// Blits.
WINPLAT_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WINPLAT_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                   int ySrc, int wSrc, int hSrc, DWORD rop);
WINPLAT_API BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
WINPLAT_API BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                                int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);

// Regions.
WINPLAT_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WINPLAT_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
WINPLAT_API HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
WINPLAT_API HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect);
WINPLAT_API HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
WINPLAT_API HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
WINPLAT_API HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
WINPLAT_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WINPLAT_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
WINPLAT_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WINPLAT_API BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
WINPLAT_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WINPLAT_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
WINPLAT_API BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINPLAT_API BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
WINPLAT_API BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
WINPLAT_API BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);

// Clipping. Clip regions are in device coordinates.
WINPLAT_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
WINPLAT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
WINPLAT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
WINPLAT_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
WINPLAT_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
WINPLAT_API BOOL WINAPI PtVisible(HDC hdc, int x, int y);
WINPLAT_API BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect);

// Fonts and text.
WINPLAT_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                     DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                     DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                     LPCWSTR pszFaceName);
WINPLAT_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
WINPLAT_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
WINPLAT_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
WINPLAT_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
WINPLAT_API BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                              LPINT lpnDx, LPSIZE lpSize);
WINPLAT_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
// Fills lpGlyphs, lpDx, lpOrder, lpCaretPos and lpOutString as asked; no
// reordering, ligatures or kerning (the flags beyond GCP_MAXEXTENT are
// ignored). Returns the extent (width low word, height high word) or 0.
WINPLAT_API DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int nMexExtent,
                                                LPGCP_RESULTSW lpResults, DWORD dwFlags);
WINPLAT_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
WINPLAT_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                    const INT* lpDx);
WINPLAT_API int WINAPI DrawTextW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// Each machine family once, with its regular face.
WINPLAT_API int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                           DWORD dwFlags);

// Rectangles.
WINPLAT_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
WINPLAT_API BOOL WINAPI SetRectEmpty(LPRECT lprc);
WINPLAT_API BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
WINPLAT_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
WINPLAT_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
WINPLAT_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WINPLAT_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WINPLAT_API BOOL WINAPI IsRectEmpty(const RECT* lprc);
WINPLAT_API BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
WINPLAT_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
