// The region picture's per-window state and the steps its window procedure
// and its painter share.
#pragma once

#include "region_select.h"

#include <win/uxtheme.h>

// Allocated zero-filled from the process heap, with room for
// `regionCapacity` region handles after it (region 1 first, owned); setting
// more regions reallocates the block and rewrites its address into the
// window word.
struct RegionSelectState {
  int regionCount;
  int selected;  // 1-based; 0 none
  int pressed;   // 1-based; 0 none
  int hasFocus;
  int hot;  // the pressed region while the pointer is inside it
  DWORD style;
  COLORREF background;  // 0: the button-face colour
  HGLOBAL bitmap;       // the loaded RT_BITMAP resource
  WORD bitmapId;
  HMODULE module;
  HPALETTE palette;  // owned
  HTHEME theme;      // owned
  const BITMAPINFOHEADER* dib;
  int regionCapacity;
};

inline HRGN* RegionsOf(RegionSelectState& s) { return reinterpret_cast<HRGN*>(&s + 1); }
inline HRGN const* RegionsOf(const RegionSelectState& s) { return reinterpret_cast<HRGN const*>(&s + 1); }

void PaintRegionControl(HWND hwnd, const RegionSelectState& s);
LRESULT RealizeRegionPalette(HWND hwnd, const RegionSelectState& s);
