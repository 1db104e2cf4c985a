// The layout preview control (class ZEMLAYOUTPREVIEW_CTL): a small picture
// of the output sheet for pages per sheet, booklet or poster. The page sets
// every value by a private message and then asks for one repaint; the
// control never reads a setting itself.
#pragma once

#include <win/gdi.h>
#include <win/types.h>
#include <win/user.h>

// Private messages; each returns 0.
enum : UINT {
  LPV_SETPAPERSIZE = 4375,     // lParam: width | height << 16 (0.1 mm)
  LPV_SETORIENTATION = 4376,   // lParam: 1 portrait, 2 landscape
  LPV_SETBORDER = 4377,        // lParam: 0 no page border
  LPV_SETLIMITSIZE = 4378,     // lParam: width | height << 16
  LPV_SETNUP = 4379,           // lParam: nupCode | pageOrder << 16
  LPV_REPAINT = 4380,          // wParam: non-zero repaints
  LPV_SETPAPERKIND = 4381,     // wParam
  LPV_SETDUPLEX = 4382,        // wParam: 0 one-sided, 1 long edge, 2 short edge
  LPV_SETBINDING = 4383,       // wParam: edge 0-4; lParam: gutter
  LPV_SETOUTPUTSIZE = 4384,    // lParam: width | height << 16
  LPV_SETMODE = 4385,          // wParam: 0 pages per sheet, 1 booklet, 2 poster
  LPV_SETSTAPLE = 4386,        // wParam: staple code; lParam: side 0-4
  LPV_SETPOSTER = 4390,        // wParam: pages; lParam: across | down << 16
  LPV_SETCROPMARKS = 4392,     // wParam
  LPV_SETOVERLAP = 4393,       // wParam
  LPV_SETOVERLAPWIDTH = 4394,  // wParam: 0.1 mm
  LPV_SETPOSTERORIENT = 4395,  // wParam: 1 portrait tiles, 2 landscape tiles
  LPV_SETRIGHTTOLEFT = 4396,   // wParam
  LPV_SETTWOPAGES = 4397,      // wParam
  LPV_SETRESOURCES = 4398,     // wParam: the library holding the pictures
  LPV_SETCOLOR = 4399,         // wParam
  LPV_SETSIGNATURE = 4400,     // lParam: -1 no limit, 1-4
  LPV_SETA3FRAME = 4401,       // wParam
};

// Test menu commands (Ctrl+Shift+click).
enum : UINT {
  kLpvMenuNup = 60,      // 60-65: 1, 2, 4, 6, 9, 16 pages
  kLpvMenuGrid = 66,     // 66-71: fixed grids
  kLpvMenuOrder = 10,    // 10-14: page order 0-4
  kLpvMenuBorder = 20,   // toggles the border
  kLpvMenuDuplex = 30,   // 30-32: duplex 0-2
  kLpvMenuBinding = 40,  // 40-44: binding 0-4
};

// One block per window, moveable global memory whose handle is window word 0.
struct LayoutPreviewState {
  WORD paperWidth, paperHeight;
  WORD orientation;
  WORD limitWidth, limitHeight;
  WORD nupCode;  // 1, 2, 4, 6, 9, 16, or columns << 8 | rows
  DWORD border;
  WORD paperKind;
  WORD pageOrder;  // 0 default, 1 LRLR, 2 LLRR, 3 RLRL, 4 RRLL
  WORD duplex;
  WORD binding;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  WORD gutter;
  WORD mode;
  WORD outputWidth, outputHeight;
  WORD stapleCode;
  WORD stapleSide;
  WORD posterPages;
  WORD posterAcross, posterDown;
  DWORD cropMarks;
  DWORD overlap;
  WORD overlapWidth;
  WORD posterSheetOrientation;
  WORD rightToLeft;
  WORD twoPagesBooklet;
  HMODULE resourceModule;
  DWORD colour;
  LONG signature;
  DWORD a3Frame;
};

// The class procedure; the module exports it as LayoutPreviewProc.
LRESULT CALLBACK LayoutPreviewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A copy of the window's state; FALSE when it has none.
BOOL GetLayoutPreviewState(HWND hwnd, LayoutPreviewState* out);

// The 1-based page an N-up cell shows, for a grid of columns x rows.
int GetNupPageNumber(int columns, int rows, int order, int row, int column);

// The pictures, one per mode, inside the client rectangle.
void DrawNupLayout(HWND hwnd, HDC dc, const LayoutPreviewState& s, const RECT& client);
void DrawBookletLayout(HWND hwnd, HDC dc, const LayoutPreviewState& s, const RECT& client);
void DrawPosterLayout(HWND hwnd, HDC dc, const LayoutPreviewState& s, const RECT& client);
void PaintLayoutPreview(HWND hwnd, HDC dc, const LayoutPreviewState& s);
