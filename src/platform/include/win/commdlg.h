// The common dialogs used here: the colour chooser and the font chooser.
//
// Where they differ from Windows: neither takes a template of the caller's
// (CC_ENABLETEMPLATE, CF_ENABLETEMPLATE), nor shows Help; the colour
// chooser's field and bar take clicks, not drags. The font chooser lists
// the machine's families (all scalable, so CF_TTONLY leaves them all) in
// drop-down lists rather than open lists, has no effects (CF_EFFECTS) or
// script list (the result keeps the caller's character set, or the
// family's when that was DEFAULT_CHARSET), and gives sizes for the screen
// whatever hDC or CF_PRINTERFONTS say, as Windows 7 and later do.
#pragma once

#include <win/gdi.h>
#include <win/user.h>

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

typedef struct tagCHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTW lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
} CHOOSEFONTW, *LPCHOOSEFONTW;
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_NOSCRIPTSEL 0x00800000
#define CF_TTONLY 0x00040000
#define CF_FORCEFONTEXIST 0x00010000

// What ChooseFontW says of the font chosen.
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000
#define SIMULATED_FONTTYPE 0x8000

// The controls of the two dialogs, for the host's input.
#define COLOR_BASIC_FIRST 0x0100   // the 48 basic colours, then
#define COLOR_CUSTOM_FIRST 0x0200  // the 16 custom ones
#define COLOR_LUMSCROLL 702        // the luminosity bar
#define COLOR_HUE 703
#define COLOR_SAT 704
#define COLOR_LUM 705
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_RAINBOW 710  // the hue-saturation field
#define COLOR_ADD 712
#define COLOR_SOLID 713
#define COLOR_MIX 719
#define COLOR_HUEACCEL 723  // the labels of the six values
#define COLOR_SATACCEL 724
#define COLOR_LUMACCEL 725
#define COLOR_REDACCEL 726
#define COLOR_GREENACCEL 727
#define COLOR_BLUEACCEL 728
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc5 0x0444
#define grp2 0x0431

// Why the last common dialog ended without a result (0: the user cancelled).
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_DIALOGFAILURE 0xFFFF
#define CFERR_NOFONTS 0x2001

WINPLAT_API BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
WINPLAT_API BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf);
WINPLAT_API DWORD WINAPI CommDlgExtendedError(void);
#define ChooseColor ChooseColorW
#define ChooseFont ChooseFontW
