// The region picture's painter: background, the picture with magenta
// transparent, then on the screen the focus rectangle, the selected
// region's half-tone mark and the hot region's frame.
#include "custom_controls.h"
#include "dib_picture.h"
#include "region_select_state.h"

namespace {

// Paints the control in two stages: background and picture go into an off-screen canvas, which is
// copied to the window in one blit, and the marks are then drawn on the window itself.
// PaintRegionControl computes one target size that all the steps share. The state is only read
// here; it is changed in the window procedure, which then invalidates the window.
bool Themed(const RegionSelectState& s) { return s.theme && ControlEntries().Themed(); }

COLORREF Background(const RegionSelectState& s) { return s.background ? s.background : GetSysColor(COLOR_BTNFACE); }

// Unscaled, the picture keeps its size but is cut to the client area: 200 x 150 in a 120 x 200
// client gives 120 x 150. Otherwise it fills the client area.
SIZE TargetSize(const RegionSelectState& s, SIZE client) {
  if (!(s.style & RGNS_UNSCALED) || !s.dib) return client;
  SIZE picture = DibSize(s.dib);
  return SIZE{picture.cx < client.cx ? picture.cx : client.cx, picture.cy < client.cy ? picture.cy : client.cy};
}

// Themed, the tab body is laid over the size of the sheet's client area
// (the control's grandparent) with its height doubled, so that its shading
// runs on from the page behind the control.
void PaintBackground(HWND hwnd, HDC dc, const RegionSelectState& s, SIZE target) {
  RECT area{0, 0, target.cx, target.cy};
  if (Themed(s)) {
    RECT sheet{0, 0, target.cx, target.cy};
    HWND grandparent = GetParent(GetParent(hwnd));
    if (grandparent) GetClientRect(grandparent, &sheet);
    sheet.bottom *= 2;
    ControlEntries().drawThemeBackground(s.theme, dc, 10, 0, &sheet, &area);
    return;
  }
  // The pen has the fill's colour, so Rectangle shows no outline.
  HPEN pen = CreatePen(PS_SOLID, 1, Background(s));
  HBRUSH brush = CreateSolidBrush(Background(s));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, 0, 0, target.cx, target.cy);
  // The old objects go back first, because GDI does not delete a pen or brush properly while it is
  // selected into a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void PaintPicture(HDC dc, const RegionSelectState& s, SIZE target) {
  const SIZE size = DibSize(s.dib);
  // Unscaled, source and target sizes are equal, so StretchBlt copies pixel for pixel and cuts off
  // what exceeds the target.
  const SIZE from = (s.style & RGNS_UNSCALED) ? target : size;
  PictureDcs picture, mask, work;
  picture.Make(dc, CreatePictureBitmap(dc, s.dib, s.palette));
  if (!picture.bitmap) return;
  MakeTransparencyMask(dc, picture.dc, size, mask, work);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  // MERGEPAINT turns the canvas white where the mask is black and keeps it where the mask is
  // white; SRCAND then lays the work bitmap over it. The two blits only work in this order.
  StretchBlt(dc, 0, 0, target.cx, target.cy, mask.dc, 0, 0, from.cx, from.cy, MERGEPAINT);
  StretchBlt(dc, 0, 0, target.cx, target.cy, work.dc, 0, 0, from.cx, from.cy, SRCAND);
}

HBRUSH CheckerBrush() {
  static const WORD kRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kRows);
  // The pattern brush keeps its own copy of the bitmap, so the bitmap can be deleted straight
  // away.
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);
  return brush;
}

// The mark blackens every other pixel of the selected region and leaves
// the picture visible through the rest.
void PaintMarks(HDC dc, const RegionSelectState& s, SIZE target) {
  if (s.regionCount < 1) return;
  if (s.hasFocus && !(s.style & RGNS_NOFOCUSRECT)) {
    RECT focus{2, 2, target.cx - 2, target.cy - 2};
    // The 2-pixel inset leaves nothing to draw when the target is 4 pixels wide or less, or as
    // low.
    if (focus.right > focus.left && focus.bottom > focus.top) DrawFocusRect(dc, &focus);
  }
  // The regions are used in client coordinates as given; they are not stretched with the picture.
  const HRGN* regions = RegionsOf(s);
  if (s.selected >= 1 && s.selected <= s.regionCount && regions[s.selected - 1]) {
    HBRUSH checker = CheckerBrush();
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // R2_MASKPEN ANDs the brush with the screen: its black pixels blacken, its white ones leave
    // the picture as it is.
    int oldMix = SetROP2(dc, R2_MASKPEN);
    HGDIOBJ oldBrush = SelectObject(dc, checker);
    PaintRgn(dc, regions[s.selected - 1]);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldMix);
    DeleteObject(checker);
  }
  if (s.hot >= 1 && s.hot <= s.regionCount && regions[s.hot - 1])
    FrameRgn(dc, regions[s.hot - 1], static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
}

}  // namespace

void PaintRegionControl(HWND hwnd, const RegionSelectState& s) {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  const SIZE target = TargetSize(s, SIZE{client.right, client.bottom});
  PictureDcs canvas;
  canvas.Make(screen, CreateCompatibleBitmap(screen, client.right, client.bottom));
  // An unscaled picture may cover only part of the client area, so the canvas starts as a copy of
  // the screen; the rest would otherwise be copied back undefined.
  BitBlt(canvas.dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  SetBkMode(canvas.dc, OPAQUE);
  {
    SelectedPalette canvasPalette(canvas.dc, s.palette);
    PaintBackground(hwnd, canvas.dc, s, target);
    if (s.dib) PaintPicture(canvas.dc, s, target);
    SelectedPalette screenPalette(screen, s.palette);
    BitBlt(screen, 0, 0, client.right, client.bottom, canvas.dc, 0, 0, SRCCOPY);
    // Drawn after the blit, which would otherwise overwrite the marks.
    PaintMarks(screen, s, target);
  }
  EndPaint(hwnd, &ps);
}

// Repaints only if realizing the palette changed entries, and returns that count as the answer to
// WM_QUERYNEWPALETTE.
LRESULT RealizeRegionPalette(HWND hwnd, const RegionSelectState& s) {
  UINT changed = RealizeWindowPalette(hwnd, s.palette);
  if (changed) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  }
  return changed;
}
