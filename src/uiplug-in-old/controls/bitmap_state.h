// The bitmap control's per-window state and the steps its window procedure
// and its painter share.
#pragma once

#include "bitmap_control.h"
#include "dib_picture.h"

#include <win/uxtheme.h>

struct BitmapControlState {
  HGLOBAL bitmap;  // the loaded RT_BITMAP resource
  const BITMAPINFOHEADER* dib;
  DWORD dibSize;
  DWORD style;
  DWORD checked;
  DWORD disabled;
  DWORD hasFocus;
  DWORD pressedInside;
  DWORD buttonDown;
  BitmapLayout layout;
  HMODULE module;
  WORD bitmapId;
  HPALETTE palette;  // owned
  BitmapColorAdjust adjust;
  HTHEME theme;  // owned
  DWORD hot;
};

HPALETTE CreateBitmapPalette(const BitmapControlState& s);
void LayoutControl(HWND hwnd, BitmapControlState& s);
void InvalidateBitmapControl(HWND hwnd, const BitmapControlState& s);
void RepaintInParent(HWND hwnd);
void PaintBitmapControl(HWND hwnd, BitmapControlState& s);
LRESULT RealizeControlPalette(HWND hwnd, const BitmapControlState& s);
