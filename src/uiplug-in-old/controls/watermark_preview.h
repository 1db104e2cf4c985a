// The watermark preview control (class ZEMPAGE_WATERMARK_CTL): a sheet of
// the chosen paper drawn to scale with the watermark text on it as it will
// print. The watermark dialogs send every value by a private message; the
// control keeps them and redraws from them, and never reads a setting.
#pragma once

#include <win/gdi.h>
#include <win/types.h>
#include <win/user.h>

// Private messages; each returns 0. wParam non-zero repaints after the
// store, except for WMPCTL_SETRESOURCE whose wParam is the module.
enum : UINT {
  WMPCTL_SETPAPERSIZE = 4359,     // lParam: width | height << 16 (points)
  WMPCTL_SETOFFSET = 4360,        // lParam: x | y << 16 (signed points)
  WMPCTL_SETFONT = 4361,          // lParam: const LOGFONTW*
  WMPCTL_SETANGLE = 4362,         // lParam: 0-359 degrees
  WMPCTL_SETSIZE = 4363,          // lParam: points
  WMPCTL_SETPRESETCOLOR = 4364,   // lParam: 0 white, 50 grey, else black
  WMPCTL_SETCOLOR = 4365,         // lParam: COLORREF
  WMPCTL_REALIZEPALETTE = 4366,   //
  WMPCTL_SETTEXT = 4367,          // lParam: const WCHAR*, 63 units kept
  WMPCTL_SETPOSITION = 4387,      // lParam: 0-6, 7 repeated over the page
  WMPCTL_SETPRINTMARGINS = 4388,  // lParam: x | y << 16 (points)
  WMPCTL_SETWMMARGINS = 4389,     // lParam: x | y << 16 (points)
  WMPCTL_SETTRIM = 4391,          // lParam: 0 none, 1 circle, 2 frame, 3 double frame
  WMPCTL_SETRESOURCE = 4402,      // wParam: the library holding bitmaps 634-637
};

// One block per window, moveable global memory whose handle is window word 0.
struct WatermarkPreviewState {
  WORD paperWidth, paperHeight;
  SHORT xOffset, yOffset;
  WORD textSize;
  WORD angle;
  COLORREF colour;
  HPALETTE palette;  // owned
  LOGFONTW font;
  WCHAR text[64];
  WORD position;
  SHORT printMarginX, printMarginY;
  SHORT wmMarginX, wmMarginY;
  WORD trim;
  HMODULE resourceModule;
};

// The class procedure; not exported.
LRESULT CALLBACK WatermarkPreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A copy of the window's state; FALSE when it has none.
BOOL GetWatermarkPreviewState(HWND hwnd, WatermarkPreviewState* out);

void PaintWatermarkPreview(HWND hwnd, HDC dc, WatermarkPreviewState& s);

// Where one paint puts the text, in client pixels; the tests and the
// painter share it so the picture can be checked against the arithmetic.
struct WatermarkGeometry {
  int scale = 0;                     // points x 100 / scale = pixels; 0 draws only the outline
  int x0 = 0, y0 = 0, w = 0, h = 0;  // the page
  RECT area{};                       // the placement area
  RECT box{};                        // the trim box (or the rotated text box)
  POINT reference{};                 // bottom-left of the unrotated text
  int textWidth = 0, textHeight = 0, rotatedWidth = 0, rotatedHeight = 0;
  int circle = 0;  // the circle's diameter
};
// The page and the scale for a client of `width` x `height`.
WatermarkGeometry WatermarkPageGeometry(const WatermarkPreviewState& s, int width, int height);
// The rest of the geometry for a text extent of cx x cy pixels.
void PlaceWatermarkText(const WatermarkPreviewState& s, int cx, int cy, WatermarkGeometry& g);
// round(sin a x 10000) for a = 0..90.
int WatermarkSine(int degrees);
