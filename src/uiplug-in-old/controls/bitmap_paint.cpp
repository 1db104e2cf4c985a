// The bitmap control's painter: frame, picture with magenta transparent,
// focus outline, caption and the inverted checked look, all drawn off
// screen and copied in one step so the control never flickers.
#include "bitmap_state.h"
#include "custom_controls.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kEmboss = 0x00B8074A;  // brush where the source is black, else the destination
// Inverts the destination where the source is black and leaves it alone where the source is white.
constexpr DWORD kInvertMasked = 0x00990066;

// No picture gives 0 × 0, which LayoutBitmapControl then lays out as 2 × 2.
SIZE PictureSize(const BitmapControlState& s) { return s.dib ? DibSize(s.dib) : SIZE{0, 0}; }

// The caption, at most 64 characters, and its size in the parent's font.
int CaptionText(HWND hwnd, WCHAR (&text)[65]) { return GetWindowTextW(hwnd, text, 65); }

SIZE MeasureCaption(HWND hwnd) {
  WCHAR text[65];
  int n = CaptionText(hwnd, text);
  SIZE size{0, 0};
  if (n <= 0) return size;
  HDC dc = GetDC(hwnd);
  // PaintCaption selects this same font; with another one the text would not fit the clip measured
  // here. If WM_GETFONT returns null, nothing is selected, the DC keeps its default font and old
  // is null, hence the test before restoring.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc, text, n, &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size;
}

// LoadThemeEntries keeps all its entry points or none, so this one test also covers
// drawThemeBackground.
bool Themed(const BitmapControlState& s) { return s.theme && ControlEntries().Themed(); }

// LineTo leaves out its end point, so (x2, y2) itself stays unpainted; Edges relies on this at the
// corners.
void Line(HDC dc, int x0, int y0, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Top and left from (R-1, T) over (L, T) to (L, B-1); bottom and right
// from there over (R-1, B-1) to (R-1, T-1).
void Edges(HDC dc, RECT r, int inset, COLORREF topLeft, COLORREF bottomRight, bool drawBottomRight = true) {
  // For a 10 × 10 rectangle at the origin and inset 0, the first stroke stops short of (0, 9),
  // where the second begins. The second heads for (9, -1), so it repaints (9, 0) in the
  // bottom-right colour.
  LONG L = r.left + inset, T = r.top + inset, R = r.right - inset, B = r.bottom - inset;
  Line(dc, R - 1, T, L, T, L, B - 1, topLeft);
  if (drawBottomRight) Line(dc, L, B - 1, R - 1, B - 1, R - 1, T - 1, bottomRight);
}

HBRUSH CheckerBrush(COLORREF a, COLORREF b) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap and would yield a
  // monochrome pattern.
  HBITMAP pattern = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pattern);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, ((x + y) & 1) ? b : a);
  SelectObject(dc, old);
  DeleteDC(dc);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);
  return brush;
}

// The order of the tests decides: a press wins over everything, and hover wins over checked, so a
// checked control under the mouse gives 2. Disabled and checked gives 3, the same as pressed.
int ThemeState(const BitmapControlState& s) {
  if (s.pressedInside) return 3;
  if (s.hot && !s.disabled) return 2;
  if (s.disabled) return s.checked ? 3 : 4;
  return s.checked ? 3 : 1;
}

void PaintClassicFrame(HDC dc, const BitmapControlState& s) {
  const RECT& f = s.layout.frame;
  COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
  // Unless checked, both colours are the face colour and the checker is a plain fill. It goes
  // first because the edges are drawn over it.
  HBRUSH fill = CheckerBrush(face, s.checked ? light : face);
  FillRect(dc, &f, fill);
  DeleteObject(fill);
  bool sunken = s.checked || s.pressedInside;
  if (!(s.style & BMPS_BORDER)) {
    if (!sunken) {
      Edges(dc, f, 0, face, frame);
      Edges(dc, f, 1, light, shadow);
    } else {
      Edges(dc, f, 0, shadow, light);
      Edges(dc, f, 1, frame, face);
    }
  } else if (!sunken) {
    Edges(dc, f, 0, light, shadow);
    LONG L = f.left + 1, T = f.top + 1, R = f.right - 1, B = f.bottom - 1;
    Line(dc, L, B - 1, R - 1, B - 1, R - 1, T - 1, shadow);
  } else {
    Edges(dc, f, 0, shadow, shadow, false);
  }
}

void PaintFrame(HDC dc, const BitmapControlState& s) {
  if (Themed(s)) {
    // The theme handle alone selects this branch; BMPS_FRAME is tested just for the classic look.
    ControlEntries().drawThemeBackground(s.theme, dc, 1, ThemeState(s), &s.layout.frame, nullptr);
  } else if (s.style & BMPS_FRAME) {
    PaintClassicFrame(dc, s);
  }
  if (s.style & BMPS_BORDER) {
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &s.layout.border, b);
    DeleteObject(b);
  }
}

void Blit(HDC to, const BitmapLayout& l, RECT d, HDC from, DWORD rop) {
  StretchBlt(to, d.left, d.top, d.right - d.left, d.bottom - d.top, from, l.source.x, l.source.y, l.sourceSize.cx,
             l.sourceSize.cy, rop);
}

// Paints the black pixels of the monochrome picture in a system colour, moved by shift pixels
// right and down. The text and background colours turn its 0 bits black and its 1 bits white, as
// kEmboss expects.
void Emboss(HDC to, RECT d, const BitmapLayout& l, HDC mono, int color, int shift) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(color));
  HGDIOBJ old = SelectObject(to, brush);
  SetTextColor(to, RGB(0, 0, 0));
  SetBkColor(to, RGB(255, 255, 255));
  OffsetRect(&d, shift, shift);
  Blit(to, l, d, mono, kEmboss);
  SelectObject(to, old);
  DeleteObject(brush);
}

void PaintPicture(HDC dc, const BitmapControlState& s) {
  const BitmapLayout& l = s.layout;
  const bool mono = s.dib->biBitCount == 1;
  const SIZE size = PictureSize(s);
  PictureDcs picture, mask, work;
  picture.Make(dc, CreatePictureBitmap(dc, s.dib, s.palette));
  if (!picture.bitmap) return;
  if (!mono) {
    MakeTransparencyMask(dc, picture.dc, size, mask, work);
  }
  RECT d = l.dest;
  // The pushed look moves the top-left corner but keeps the bottom-right, so the picture stays
  // inside its place. A 16 × 16 picture at (2, 2) goes to (3, 3)-(18, 18) and is squeezed to 15 ×
  // 15.
  if ((s.style & BMPS_PUSHBUTTON) && (s.checked || s.pressedInside)) d = RECT{d.left + 1, d.top + 1, d.right, d.bottom};
  if (s.disabled) {
    PictureDcs gray;
    gray.Make(dc, CreateBitmap(size.cx, size.cy, 1, 1, nullptr));
    SetBkColor(picture.dc, RGB(255, 255, 255));
    // Pixels of the source DC's background colour become 1, the rest 0. That colour is white in
    // both cases: set just above for picture.dc, and by MakeTransparencyMask for work.dc, where
    // magenta is already white too.
    BitBlt(gray.dc, 0, 0, size.cx, size.cy, mono ? picture.dc : work.dc, 0, 0, SRCCOPY);
    // The highlight goes first, one pixel down and right, so the grey copy covers all but a light
    // rim.
    Emboss(dc, d, l, gray.dc, COLOR_BTNHIGHLIGHT, 1);
    Emboss(dc, d, l, gray.dc, COLOR_GRAYTEXT, 0);
  } else if (mono || (s.style & BMPS_OPAQUE)) {
    Blit(dc, l, d, picture.dc, SRCCOPY);
  } else {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // First whitens the destination under the picture's own pixels and keeps it where the mask is
    // white. The AND with work then puts the picture on the white part, while work's white areas
    // leave the background as it was.
    Blit(dc, l, d, mask.dc, MERGEPAINT);
    Blit(dc, l, d, work.dc, SRCAND);
  }
  if ((s.style & BMPS_INVERTCHECKED) && s.checked) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // The mask is black on the picture's own pixels, so those are inverted and the transparent
    // ones are not.
    Blit(dc, l, d, mono ? picture.dc : mask.dc, kInvertMasked);
  }
}

void PaintCaption(HWND hwnd, HDC dc, const BitmapControlState& s) {
  WCHAR text[65];
  int n = CaptionText(hwnd, text);
  if (n <= 0) return;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  ExtTextOutW(dc, s.layout.textOrigin.x, s.layout.textOrigin.y, ETO_CLIPPED | ETO_OPAQUE, &s.layout.textClip, text, n,
              nullptr);
  if (old) SelectObject(dc, old);
}

}  // namespace

// Returns null above 8 bits per pixel. CreatePictureBitmap reads its colours back from this
// palette, which is how the colour adjustment reaches the picture; the resource's own table stays
// unchanged. Needs a non-null s.dib.
HPALETTE CreateBitmapPalette(const BitmapControlState& s) {
  UINT colors = DibColorCount(s.dib);
  if (colors == 0) return nullptr;
  const RGBQUAD* table = DibColorTable(s.dib);
  std::vector<RGBQUAD> adjusted(table, table + colors);
  if (s.style & BMPS_COLORADJUST) AdjustPaletteColors(table, adjusted.data(), colors, BuildColorAdjustRecord(s.adjust));
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colors * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(buffer.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = static_cast<WORD>(colors);
  for (UINT k = 0; k < colors; ++k)
    pal->palPalEntry[k] = PALETTEENTRY{adjusted[k].rgbRed, adjusted[k].rgbGreen, adjusted[k].rgbBlue, 0};
  return CreatePalette(pal);
}

// Painting uses the stored layout and does not compute it, so this must run again after a change
// of size, style, picture, caption or theme.
void LayoutControl(HWND hwnd, BitmapControlState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  s.layout =
      LayoutBitmapControl(SIZE{client.right, client.bottom}, s.style, PictureSize(s), MeasureCaption(hwnd), Themed(s));
}

namespace {

RECT RectInParent(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

void RepaintInParent(HWND hwnd) {
  RECT r = RectInParent(hwnd);
  InvalidateRect(GetParent(hwnd), &r, FALSE);
  UpdateWindow(GetParent(hwnd));
}

// Without a frame the parent must repaint what shows through the
// transparent pixels, so the parent is invalidated and not the control. The
// parent repaints first: its background, drawn unclipped by its children,
// would otherwise cover a picture the control had just drawn.
void InvalidateBitmapControl(HWND hwnd, const BitmapControlState& s) {
  if (!(s.style & BMPS_FRAME)) {
    HWND parent = GetParent(hwnd);
    RECT r = RectInParent(hwnd);
    InvalidateRect(parent, &r, TRUE);
    UpdateWindow(parent);
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (Themed(s)) {
    // Leaves the outermost pixel ring of the frame out of the update region: a 30 × 20 frame at
    // the origin gives (1, 1)-(29, 19).
    RECT r = s.layout.frame;
    InflateRect(&r, -1, -1);
    InvalidateRect(hwnd, &r, FALSE);
  } else {
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  UpdateWindow(hwnd);
}

void PaintBitmapControl(HWND hwnd, BitmapControlState& s) {
  s.style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  PictureDcs canvas;
  canvas.Make(screen, CreateCompatibleBitmap(screen, client.right, client.bottom));
  // The canvas starts as a copy of what is on screen, so transparent pixels show what the parent
  // painted there. This is why InvalidateBitmapControl updates the parent first.
  BitBlt(canvas.dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  SetBkMode(canvas.dc, OPAQUE);
  {
    // The inner block ends both palette selections before EndPaint gives up the screen DC and
    // before the canvas DC is deleted.
    SelectedPalette canvasPalette(canvas.dc, s.palette);
    PaintFrame(canvas.dc, s);
    if (s.dib) PaintPicture(canvas.dc, s);
    if ((s.style & BMPS_FOCUSRECT) && !s.disabled && s.hasFocus) DrawFocusRect(canvas.dc, &s.layout.focus);
    // Without a vertical caption field the layout leaves the text clip with no height, so there is
    // nothing to draw.
    if (s.style & BMPS_CAPTION_V) PaintCaption(hwnd, canvas.dc, s);
    SelectedPalette screenPalette(screen, s.palette);
    BitBlt(screen, 0, 0, client.right, client.bottom, canvas.dc, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

LRESULT RealizeControlPalette(HWND hwnd, const BitmapControlState& s) {
  // Counts the palette entries whose mapping changed; zero, also the result for a null palette,
  // saves a repaint.
  UINT changed = RealizeWindowPalette(hwnd, s.palette);
  if (changed) InvalidateBitmapControl(hwnd, s);
  return changed;
}
