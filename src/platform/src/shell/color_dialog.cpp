// ChooseColorW: the colour chooser in its two widths. The left part holds
// the 48 basic colours, the 16 custom ones and the buttons; the full width
// adds the hue-saturation field, the luminosity bar, the colour mixed so
// far and its six values. Each box is an owner-drawn button, so a click or
// the keyboard picks it as any button is pressed. "Add to Custom Colors"
// writes into the caller's array at once, as Windows does, so a custom
// colour made and then cancelled is still in the array.
#include "shell/common_dialog.h"
#include "user/template_writer.h"

#include <win/commdlg.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace winplat::shell {

namespace {

using user::TemplateWriter;

// Hue runs 0..239, saturation and luminosity 0..240, as in Windows' box.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// Works out to 160. Greys have no hue of their own and show this one; with saturation 0, ToRgb
// does not look at it.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// The basic colours, row by row, eight a row.
constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

struct Hls {
  int h = 0, s = 0, l = 0;
};

// Integer conversion with rounding. Pure red has hi 255 and lo 0, which gives l = 61455 / 510 =
// 120, s = 240 and h = 0; pure green gets hue 80 and pure blue 160.
Hls ToHls(COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  Hls out;
  out.l = ((hi + lo) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  if (hi == lo) {
    out.h = kUndefinedHue;
    return out;
  }
  int spread = hi - lo;
  // The divisor is the largest spread possible at this lightness, with one formula for the dark
  // half and one for the light half. Neither divisor can be 0, because hi and lo differ here.
  if (out.l <= kHlsMax / 2)
    out.s = (spread * kHlsMax + (hi + lo) / 2) / (hi + lo);
  else
    out.s = (spread * kHlsMax + (2 * kRgbMax - hi - lo) / 2) / (2 * kRgbMax - hi - lo);
  // How far a channel lies below the highest one, scaled to 0..40, a sixth of the hue circle. The
  // highest channel picks the base hue and the other two shift it by up to 40 either way.
  auto delta = [&](int v) { return ((hi - v) * (kHlsMax / 6) + spread / 2) / spread; };
  if (r == hi)
    out.h = delta(b) - delta(g);
  else if (g == hi)
    out.h = kHlsMax / 3 + delta(r) - delta(b);
  else
    out.h = 2 * kHlsMax / 3 + delta(g) - delta(r);
  // Magenta, for example, has red highest with delta(b) = 0 and delta(g) = 40, so -40 wraps to
  // 200.
  if (out.h < 0) out.h += kHlsMax;
  if (out.h >= kHlsMax) out.h -= kHlsMax;
  return out;
}

// One channel's level as the hue goes round: it rises from n1 to n2 over 0..40, stays at n2 until
// 120, falls back by 160 and rests at n1. One wrap is enough because ToRgb shifts the hue by no
// more than 80. Adding 20 before dividing by 40 rounds to nearest.
int HueToValue(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

// m2 and m1 are the highest and lowest channel levels on the 0..240 scale, and the channels read
// the same curve a third of the circle apart. For h 0, s 240, l 120 they are 240 and 0: red reads
// hue 80 and gets 255, green reads 0 and blue reads 160, and both get 0.
COLORREF ToRgb(const Hls& c) {
  if (c.s == 0) {
    int v = c.l * kRgbMax / kHlsMax;
    return RGB(v, v, v);
  }
  int m2 = c.l <= kHlsMax / 2 ? (c.l * (kHlsMax + c.s) + kHlsMax / 2) / kHlsMax
                              : c.l + c.s - (c.l * c.s + kHlsMax / 2) / kHlsMax;
  int m1 = 2 * c.l - m2;
  auto channel = [&](int hue) {
    return std::clamp((HueToValue(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax);
  };
  return RGB(channel(c.h + kHlsMax / 3), channel(c.h), channel(c.h - kHlsMax / 3));
}

// Dialog units of the two widths.
constexpr short kNarrow = 148;
// The right part starts at x = 152, past the narrow width of 148, so widening the window uncovers
// it without moving a control.
constexpr short kWide = 300;
constexpr short kHeight = 186;

// State of one open dialog, reached through the window's DWLP_USER. current and hls describe the
// same colour and must be changed together, as SetColor, SetHls and EditChanged do. customTarget
// is the index, 0 to 15, of the custom box that the next added colour goes into.
struct Chooser {
  CHOOSECOLORW* cc = nullptr;
  Hook hook;
  COLORREF current = 0;
  Hls hls;
  int customTarget = 0;
  bool full = false;
  bool updating = false;  // the dialog is writing its own edits
};

// OpenFully shows exactly these controls. A control added to the right part of the template must
// be listed here too, or it stays hidden when the narrow dialog is widened.
const int kRightPart[] = {COLOR_RAINBOW,  COLOR_LUMSCROLL, COLOR_CURRENT,  COLOR_SOLID,      COLOR_HUEACCEL,
                          COLOR_SATACCEL, COLOR_LUMACCEL,  COLOR_REDACCEL, COLOR_GREENACCEL, COLOR_BLUEACCEL,
                          COLOR_HUE,      COLOR_SAT,       COLOR_LUM,      COLOR_RED,        COLOR_GREEN,
                          COLOR_BLUE,     COLOR_ADD};

std::vector<BYTE> Template(const Chooser& c) {
  TemplateWriter t(DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                   c.full ? kWide : kNarrow, kHeight, u"Color");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // Each set of boxes is one tab stop; the arrow keys move within it.
  const DWORD box = child | BS_OWNERDRAW;
  t.Item(child | SS_LEFT, 0, 6, 4, 136, 9, 0xFFFF, u"Static", u"&Basic colors:");
  // Eight boxes a row, 17 units apart across and 14 down: box 10 is column 2 of row 1, at x = 40,
  // y = 29.
  for (int i = 0; i < 48; ++i)
    t.Item(box | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 0, static_cast<short>(6 + (i % 8) * 17),
           static_cast<short>(15 + (i / 8) * 14), 14, 11, static_cast<DWORD>(COLOR_BASIC_FIRST + i), u"Button", u"");
  t.Item(child | SS_LEFT, 0, 6, 101, 136, 9, 0xFFFF, u"Static", u"&Custom colors:");
  for (int i = 0; i < 16; ++i)
    t.Item(box | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 0, static_cast<short>(6 + (i % 8) * 17),
           static_cast<short>(112 + (i / 8) * 14), 14, 11, static_cast<DWORD>(COLOR_CUSTOM_FIRST + i), u"Button", u"");
  // The button can widen the dialog just once, so it starts disabled when the dialog is already
  // wide or the caller forbids widening.
  DWORD mixState = (c.full || (c.cc->Flags & CC_PREVENTFULLOPEN)) ? WS_DISABLED : 0;
  t.Item(child | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | mixState, 0, 6, 146, 136, 14, COLOR_MIX, u"Button",
         u"&Define Custom Colors >>");
  t.Item(child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 6, 166, 44, 14, IDOK, u"Button", u"OK");
  t.Item(child | WS_TABSTOP | BS_PUSHBUTTON, 0, 54, 166, 44, 14, IDCANCEL, u"Button", u"Cancel");
  // The right part, hidden until the box is opened to its full width.
  const DWORD right = WS_CHILD | (c.full ? WS_VISIBLE : 0);
  // SS_NOTIFY is what makes a static control report STN_CLICKED. The field and the bar need it for
  // picking; the sample of the current colour takes no clicks and goes without.
  t.Item(right | SS_OWNERDRAW | SS_NOTIFY, 0, 152, 6, 118, 104, COLOR_RAINBOW, u"Static", u"");
  t.Item(right | SS_OWNERDRAW | SS_NOTIFY, 0, 274, 4, 18, 108, COLOR_LUMSCROLL, u"Static", u"");
  t.Item(right | SS_OWNERDRAW, 0, 152, 116, 40, 26, COLOR_CURRENT, u"Static", u"");
  t.Item(right | SS_CENTER, 0, 152, 144, 40, 9, COLOR_SOLID, u"Static", u"Color|Solid");
  struct Value {
    int label, edit;
    const char16_t* text;
    short x, y;
  } values[] = {
      {COLOR_HUEACCEL, COLOR_HUE, u"Hu&e:", 196, 116},       {COLOR_SATACCEL, COLOR_SAT, u"&Sat:", 196, 131},
      {COLOR_LUMACCEL, COLOR_LUM, u"&Lum:", 196, 146},       {COLOR_REDACCEL, COLOR_RED, u"&Red:", 244, 116},
      {COLOR_GREENACCEL, COLOR_GREEN, u"&Green:", 244, 131}, {COLOR_BLUEACCEL, COLOR_BLUE, u"Bl&ue:", 244, 146}};
  // Each label comes directly before its edit, because a static control's mnemonic moves the focus
  // to the next control that can take it.
  for (const Value& v : values) {
    t.Item(right | SS_RIGHT, 0, v.x, static_cast<short>(v.y + 2), 22, 9, static_cast<DWORD>(v.label), u"Static",
           v.text);
    t.Item(right | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
           static_cast<short>(v.x + 24), v.y, 22, 12, static_cast<DWORD>(v.edit), u"Edit", u"");
  }
  t.Item(right | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, 152, 166, 140, 14, COLOR_ADD, u"Button",
         u"&Add to Custom Colors");
  return std::vector<BYTE>(t.Data(), t.Data() + t.Size());
}

// Just marks the control as stale; the painting comes later as a WM_DRAWITEM that reads the state
// of that moment.
void Redraw(HWND dlg, int id) { InvalidateRect(GetDlgItem(dlg, id), nullptr, TRUE); }

// Writing an edit sends EN_CHANGE before SetDlgItemInt returns. Without the flag, EditChanged
// would answer the first write by mixing the new hue with the old saturation and luminosity still
// in the other edits.
void ShowValues(HWND dlg, Chooser& c) {
  c.updating = true;
  SetDlgItemInt(dlg, COLOR_HUE, static_cast<UINT>(c.hls.h), FALSE);
  SetDlgItemInt(dlg, COLOR_SAT, static_cast<UINT>(c.hls.s), FALSE);
  SetDlgItemInt(dlg, COLOR_LUM, static_cast<UINT>(c.hls.l), FALSE);
  SetDlgItemInt(dlg, COLOR_RED, GetRValue(c.current), FALSE);
  SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(c.current), FALSE);
  SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(c.current), FALSE);
  c.updating = false;
  for (int id : {COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT}) Redraw(dlg, id);
}

// Keeps the exact RGB value and derives the HLS from it, as the way back loses precision: RGB(128,
// 128, 128) gives luminosity 120, which ToRgb turns into 127.
void SetColor(HWND dlg, Chooser& c, COLORREF color) {
  c.current = color & 0xFFFFFF;
  c.hls = ToHls(c.current);
  ShowValues(dlg, c);
}

// Here the HLS is the value kept as given and the RGB is derived, so the cross and the marker stay
// where the user put them.
void SetHls(HWND dlg, Chooser& c, Hls hls) {
  c.hls = hls;
  c.current = ToRgb(hls);
  ShowValues(dlg, c);
}

// An edit's value, held to its range: a value past it is replaced in the
// edit at once by the largest. An empty edit counts as 0.
int ValueOf(HWND dlg, int id, int most) {
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
  if (!ok) return 0;
  // The edits accept three typed characters, so v is at most 999 here and the cast keeps its sign.
  if (static_cast<int>(v) <= most) return static_cast<int>(v);
  SetDlgItemInt(dlg, id, static_cast<UINT>(most), FALSE);
  // Writing the text moves the caret to the front. The limits in use, 239, 240 and 255, all have
  // three digits, so position 3 puts it back at the end.
  SendDlgItemMessageW(dlg, id, EM_SETSEL, 3, 3);
  return most;
}

// Recomputes the other three edits from the three of the group being typed in. It does not use
// ShowValues, which would rewrite the edit under the user's hands and disturb the caret or a
// half-typed number. The flag also absorbs the EN_CHANGE sent when ValueOf replaces a number that
// is too large.
void EditChanged(HWND dlg, Chooser& c, int id) {
  if (c.updating) return;
  c.updating = true;
  if (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) {
    c.current = RGB(ValueOf(dlg, COLOR_RED, 255), ValueOf(dlg, COLOR_GREEN, 255), ValueOf(dlg, COLOR_BLUE, 255));
    c.hls = ToHls(c.current);
    SetDlgItemInt(dlg, COLOR_HUE, static_cast<UINT>(c.hls.h), FALSE);
    SetDlgItemInt(dlg, COLOR_SAT, static_cast<UINT>(c.hls.s), FALSE);
    SetDlgItemInt(dlg, COLOR_LUM, static_cast<UINT>(c.hls.l), FALSE);
  } else {
    // Hue stops at 239 because 240 would be the same point of the circle as 0.
    c.hls = {ValueOf(dlg, COLOR_HUE, kHlsMax - 1), ValueOf(dlg, COLOR_SAT, kHlsMax), ValueOf(dlg, COLOR_LUM, kHlsMax)};
    c.current = ToRgb(c.hls);
    SetDlgItemInt(dlg, COLOR_RED, GetRValue(c.current), FALSE);
    SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(c.current), FALSE);
    SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(c.current), FALSE);
  }
  c.updating = false;
  for (int r : {COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT}) Redraw(dlg, r);
}

void OpenFully(HWND dlg, Chooser& c) {
  if (c.full) return;
  c.full = true;
  RECT units{0, 0, kWide, kHeight};
  // Dialog units depend on the dialog's font, so they are turned into pixels first. The frame and
  // caption are then added, because SetWindowPos takes the outer size.
  MapDialogRect(dlg, &units);
  RECT frame = units;
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dlg, GWL_EXSTYLE)));
  SetWindowPos(dlg, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int id : kRightPart) ShowWindow(GetDlgItem(dlg, id), SW_SHOWNA);
  EnableWindow(GetDlgItem(dlg, COLOR_MIX), FALSE);
  // The pressed button usually has the focus, and once disabled it would take no keys. The hue
  // edit can receive the focus because it was shown above.
  SetFocus(GetDlgItem(dlg, COLOR_HUE));
}

// A point of the pressed control, from where the pointer was.
POINT PointIn(HWND control) {
  // A click notification carries no position, so this takes the pointer's place from the last
  // message fetched. The halves are read as signed shorts, since screen coordinates are negative
  // on a monitor left of or above the primary one.
  DWORD pos = GetMessagePos();
  POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  ScreenToClient(control, &p);
  RECT r;
  GetClientRect(control, &r);
  // The inner max keeps the upper bound at 0 or more for an empty control; std::clamp requires its
  // bounds to be in order.
  p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(0, r.right - 1));
  p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(0, r.bottom - 1));
  return p;
}

// The field's inner rectangle, inside the sunken edge it draws itself.
RECT InsideEdge(RECT r) {
  // Two pixels is the width of the sunken edge. Painting and click handling both go through this
  // inset, so a click selects the colour drawn under the pointer.
  InflateRect(&r, -2, -2);
  return r;
}

RECT FieldOf(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  return InsideEdge(r);
}

// Calls at with coordinates relative to r and sends the finished image in one call. Pixels are 32
// bits wide, so rows need no padding.
void PaintPixels(HDC dc, const RECT& r, const std::function<COLORREF(int, int)>& at) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  std::vector<DWORD> bits(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = at(x, y);
      // The bitmap wants red in the high byte, while a COLORREF has it in the low one: pure red
      // goes from 0x0000FF to 0xFF0000.
      bits[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
    }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height makes the bitmap run from the top down, so that row 0 of bits is the top
  // line.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                    bits.data(), &info, DIB_RGB_COLORS);
}

// The brush is created here and so must be deleted here, unlike the system and stock brushes used
// elsewhere, which are not ours to delete.
void FillWith(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void DrawBox(const DRAWITEMSTRUCT& d, COLORREF color, bool chosen) {
  RECT r = d.rcItem;
  // Repainting the whole box also wipes an old focus rectangle. DrawFocusRect inverts pixels, so
  // drawing it over an earlier one would erase it.
  FillRect(d.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The chosen box has a dark frame around its edge.
  if (chosen) FrameRect(d.hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InflateRect(&r, -1, -1);
  // BF_ADJUST shrinks r to the area inside the edge, which is what the colour then fills.
  DrawEdge(d.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillWith(d.hDC, r, color);
  if (d.itemState & ODS_FOCUS) {
    RECT f = d.rcItem;
    DrawFocusRect(d.hDC, &f);
  }
}

void DrawRainbow(const DRAWITEMSTRUCT& d, const Chooser& c) {
  RECT edge = d.rcItem;
  DrawEdge(d.hDC, &edge, EDGE_SUNKEN, BF_RECT);
  RECT r = InsideEdge(d.rcItem);
  int saved = SaveDC(d.hDC);
  // The arms of the cross reach up to 9 pixels from its centre, so near a border they would run
  // over the sunken edge without this clip.
  IntersectClipRect(d.hDC, r.left, r.top, r.right, r.bottom);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Hue runs from 0 at the left to 239 at the right, and saturation from 240 at the top to 0 at
  // the bottom. Luminosity is held at 120, so the field looks the same however dark the chosen
  // colour is. The max keeps a field one pixel wide or high from dividing by 0.
  PaintPixels(d.hDC, r, [&](int x, int y) {
    return ToRgb({x * (kHlsMax - 1) / std::max(1, w - 1), kHlsMax - y * kHlsMax / std::max(1, h - 1), kHlsMax / 2});
  });
  // The cross at the colour's hue and saturation.
  int cx = r.left + c.hls.h * std::max(1, w - 1) / (kHlsMax - 1);
  int cy = r.top + (kHlsMax - c.hls.s) * std::max(1, h - 1) / kHlsMax;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Four arms, 5 pixels long and 3 thick, with the middle left open so the chosen point stays
  // visible.
  RECT bars[] = {{cx - 8, cy - 1, cx - 3, cy + 2},
                 {cx + 4, cy - 1, cx + 9, cy + 2},
                 {cx - 1, cy - 8, cx + 2, cy - 3},
                 {cx - 1, cy + 4, cx + 2, cy + 9}};
  for (RECT& b : bars) FillRect(d.hDC, &b, black);
  RestoreDC(d.hDC, saved);
}

// The luminosity bar: the bar on the left, the marker's room on the right.
constexpr int kMarkerRoom = 8;

void DrawLumBar(const DRAWITEMSTRUCT& d, const Chooser& c) {
  RECT r = d.rcItem;
  FillRect(d.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The 4 pixels left above and below make room for the marker, which extends that far from its
  // centre line. The click handling in Command uses the same inset and must change with it.
  RECT bar{r.left, r.top + 4, r.right - kMarkerRoom, r.bottom - 4};
  int h = bar.bottom - bar.top;
  PaintPixels(d.hDC, bar, [&](int, int y) {
    return ToRgb({c.hls.h, c.hls.s, kHlsMax - y * kHlsMax / std::max(1, h - 1)});
  });
  int y = bar.top + (kHlsMax - c.hls.l) * std::max(1, h - 1) / kHlsMax;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Five columns one pixel wide, 9, 7, 5, 3 and 1 pixels tall from left to right and centred on y.
  // They start one pixel from the bar and fit within kMarkerRoom.
  for (int i = 0; i < 5; ++i) {
    RECT line{bar.right + 1 + i, y - (4 - i), bar.right + 2 + i, y + (5 - i)};
    FillRect(d.hDC, &line, black);
  }
}

void DrawItem(HWND dlg, const Chooser& c, const DRAWITEMSTRUCT& d) {
  int id = static_cast<int>(d.CtlID);
  if (id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48) {
    // A basic box is framed when its colour equals the current one; a custom box, below, when it
    // is the target for the next added colour, whatever colour it holds.
    DrawBox(d, kBasic[id - COLOR_BASIC_FIRST], kBasic[id - COLOR_BASIC_FIRST] == c.current);
  } else if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + 16) {
    DrawBox(d, c.cc->lpCustColors[id - COLOR_CUSTOM_FIRST], id - COLOR_CUSTOM_FIRST == c.customTarget);
  } else if (id == COLOR_RAINBOW) {
    DrawRainbow(d, c);
  } else if (id == COLOR_LUMSCROLL) {
    DrawLumBar(d, c);
  } else if (id == COLOR_CURRENT) {
    RECT r = d.rcItem;
    DrawEdge(d.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillWith(d.hDC, r, c.current);
  }
  (void)dlg;
}

void Command(HWND dlg, Chooser& c, int id, int code) {
  if (id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48 && code == BN_CLICKED) {
    SetColor(dlg, c, kBasic[id - COLOR_BASIC_FIRST]);
    // The frame follows the current colour, so one box may lose it while another gains it.
    // Redrawing all 48 avoids tracking which.
    for (int i = 0; i < 48; ++i) Redraw(dlg, COLOR_BASIC_FIRST + i);
  } else if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + 16 && code == BN_CLICKED) {
    // The old target has to be marked before customTarget changes, as its index is lost
    // afterwards.
    Redraw(dlg, COLOR_CUSTOM_FIRST + c.customTarget);
    c.customTarget = id - COLOR_CUSTOM_FIRST;
    SetColor(dlg, c, c.cc->lpCustColors[c.customTarget]);
    Redraw(dlg, id);
  } else if (id == COLOR_RAINBOW && code == STN_CLICKED) {
    HWND field = GetDlgItem(dlg, COLOR_RAINBOW);
    RECT r = FieldOf(field);
    POINT p = PointIn(field);
    // The inverse of the mapping in DrawRainbow. In a field 101 pixels square, x = 50 gives hue 50
    // * 239 / 100 = 119 and y = 25 gives saturation 240 - 60 = 180. Luminosity is kept.
    LONG x = std::clamp<LONG>(p.x - r.left, 0, r.right - r.left - 1);
    LONG y = std::clamp<LONG>(p.y - r.top, 0, r.bottom - r.top - 1);
    SetHls(dlg, c,
           {x * (kHlsMax - 1) / std::max<LONG>(1, r.right - r.left - 1),
            kHlsMax - y * kHlsMax / std::max<LONG>(1, r.bottom - r.top - 1), c.hls.l});
  } else if (id == COLOR_LUMSCROLL && code == STN_CLICKED) {
    HWND bar = GetDlgItem(dlg, COLOR_LUMSCROLL);
    RECT r;
    GetClientRect(bar, &r);
    POINT p = PointIn(bar);
    // The bar's height less one, with the 4 pixels at each end taken off as in DrawLumBar. If h is
    // 100, p.y = 54 gives 240 - 120 = 120; a click in the margins goes past the range and is
    // clamped to 240 or 0.
    int h = std::max<LONG>(1, r.bottom - 8 - 1);
    SetHls(dlg, c, {c.hls.h, c.hls.s, std::clamp<int>(kHlsMax - (p.y - 4) * kHlsMax / h, 0, kHlsMax)});
  } else if (id >= COLOR_HUE && id <= COLOR_BLUE && code == EN_CHANGE) {
    EditChanged(dlg, c, id);
  } else if (id >= COLOR_HUE && id <= COLOR_BLUE && code == EN_KILLFOCUS) {
    ShowValues(dlg, c);  // an emptied edit shows the 0 it counts as
  } else if (id == COLOR_ADD) {
    c.cc->lpCustColors[c.customTarget] = c.current;
    Redraw(dlg, COLOR_CUSTOM_FIRST + c.customTarget);
    // Moves on to the next box, with 15 going back to 0, so repeated adds fill the boxes in turn
    // before overwriting the first.
    c.customTarget = (c.customTarget + 1) % 16;
    Redraw(dlg, COLOR_CUSTOM_FIRST + c.customTarget);
  } else if (id == COLOR_MIX) {
    OpenFully(dlg, c);
  } else if (id == IDOK) {
    // The result is written on OK alone; Cancel and closing leave the caller's rgbResult as it
    // was.
    c.cc->rgbResult = c.current;
    EndDialog(dlg, TRUE);
  } else if (id == IDCANCEL) {
    EndDialog(dlg, FALSE);
  }
}

INT_PTR CALLBACK ChooserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the pointer. Messages that arrive earlier, such as WM_SETFONT,
  // must get by without it, hence the checks on c below.
  auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (c && c->hook.Takes(dlg, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<Chooser*>(lParam);
      // Stored before SetColor runs, because filling the edits sends WM_COMMAND back into this
      // procedure.
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE})
        SendDlgItemMessageW(dlg, id, EM_LIMITTEXT, 3, 0);
      SetColor(dlg, *c, c->current);
      // The focus starts on the basic box of the colour, if there is one.
      HWND first = GetDlgItem(dlg, COLOR_BASIC_FIRST);
      for (int i = 0; i < 48; ++i)
        if (kBasic[i] == c->current) first = GetDlgItem(dlg, COLOR_BASIC_FIRST + i);
      SetFocus(first);
      // The hook was skipped at the top because c was still null for this message. It is called
      // here, after the controls are filled, with the caller's CHOOSECOLORW as lParam instead of
      // the internal Chooser.
      if (c->hook.proc) c->hook.proc(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(c->cc));
      // FALSE tells the dialog manager to leave the focus where SetFocus put it; TRUE would let it
      // choose a control itself.
      return FALSE;
    }
    case WM_DRAWITEM:
      if (c) DrawItem(dlg, *c, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (c) Command(dlg, *c, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dlg, FALSE);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

}  // namespace winplat::shell

using namespace winplat::shell;

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
  // The size is checked before another field is read, so a null or wrongly sized request passes on
  // just false and null.
  bool sized = lpcc && lpcc->lStructSize == sizeof(CHOOSECOLORW);
  if (!UsableRequest(sized, sized && lpcc->lpCustColors, sized ? lpcc->hwndOwner : nullptr)) return FALSE;
  // The window holds a pointer to this local, so it has to outlive the dialog.
  Chooser c;
  c.cc = lpcc;
  if (lpcc->Flags & CC_ENABLEHOOK) c.hook.proc = lpcc->lpfnHook;
  // Without CC_RGBINIT the dialog starts from black. The mask drops the top byte, which is not
  // part of the colour and would spoil the comparison with the basic colours.
  c.current = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult & 0xFFFFFF : RGB(0, 0, 0);
  // CC_PREVENTFULLOPEN wins when both flags are set.
  c.full = (lpcc->Flags & CC_FULLOPEN) && !(lpcc->Flags & CC_PREVENTFULLOPEN);
  return RunChooser(Template(c), lpcc->hwndOwner, ChooserProc, reinterpret_cast<LPARAM>(&c));
}
