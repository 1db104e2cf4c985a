/*
 * Measures a window's non-client parts from its style bits and draws or hit-tests them. PaintFrame
 * and HitTestFrame both start from Measure, so what is drawn and what can be clicked come from the
 * same rectangles. Those are in window coordinates, the origin of the DC from GetWindowDC, so
 * HitTestFrame first moves its screen point by the window's corner. A part the style does not ask
 * for stays an empty rectangle, which is neither painted nor hit.
 */
#include "user/frame.h"

#include "user/wm.h"

namespace winplat::user {

namespace {

// Height of the bar alone. One more line lies below it, painted by Caption, hence the added 1 in
// Measure.
constexpr int kCaptionBar = 18;

struct FrameParts {
  RECT window;   // window coordinates
  RECT inside;   // inside the borders
  RECT caption;  // empty without a caption
  RECT close;
  RECT help;
  RECT vscroll;
};

FrameParts Measure(const Window& w) {
  FrameParts f{};
  f.window = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  // The scroll bar styles are masked out so that the insets hold just borders and caption. Taking
  // the caption's 19 rows off the top then leaves the border.
  RECT in = NonClientInsets(w.style & ~(WS_VSCROLL | WS_HSCROLL), w.exStyle);
  if ((w.style & WS_CAPTION) == WS_CAPTION) in.top -= kCaptionBar + 1;
  f.inside = RECT{in.left, in.top, f.window.right - in.right, f.window.bottom - in.bottom};
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    f.caption = RECT{f.inside.left, f.inside.top, f.inside.right, f.inside.top + kCaptionBar};
    // Buttons are laid out from the right. With the caption ending at 200, close spans 182 to 198
    // and help 164 to 180, two pixels apart. Help needs WS_SYSMENU too.
    int right = f.caption.right - 2;
    if (w.style & WS_SYSMENU) {
      f.close = RECT{right - 16, f.caption.top + 2, right, f.caption.top + 16};
      right -= 18;
      if (w.exStyle & WS_EX_CONTEXTHELP) f.help = RECT{right - 16, f.caption.top + 2, right, f.caption.top + 16};
    }
  }
  if (w.style & WS_VSCROLL) {
    // Here the scroll styles stay in, so the bar starts where the full right inset does and any
    // client edge remains outside it.
    RECT nc = NonClientInsets(w.style, w.exStyle);
    f.vscroll = RECT{f.window.right - nc.right, nc.top, f.window.right - nc.right + 16, f.window.bottom - nc.bottom};
  }
  return f;
}

void FrameBorders(HDC dc, const Window& w, const FrameParts& f) {
  RECT r = f.window;
  // BF_ADJUST and InflateRect shrink r after each layer, so the order of drawing is the order from
  // the outside in. A sizing frame gets two rows of face colour, a dialog frame one.
  if ((w.style & WS_THICKFRAME) || (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int face = (w.style & WS_THICKFRAME) ? 2 : 1;
    for (int i = 0; i < face; ++i) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(&r, -1, -1);
    }
  } else if (w.style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (w.exStyle & WS_EX_CLIENTEDGE)
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  else if (w.exStyle & WS_EX_STATICEDGE)
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

void CaptionButton(HDC dc, RECT r, const char16_t* glyph) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  HFONT font = CreateCaptionFont(true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, const_cast<LPWSTR>(glyph), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The old font goes back first, because GDI does not delete a font properly while it is selected
  // into a DC.
  SelectObject(dc, old);
  DeleteObject(font);
}

void Caption(HDC dc, const Window& w, const FrameParts& f, bool active) {
  RECT bar = f.caption;
  FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  RECT line{bar.left, bar.bottom, bar.right, bar.bottom + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
  RECT text = bar;
  text.left += 4;
  // Help lies to the left of close, so it is tested first; the title stops two pixels before
  // whichever button is leftmost.
  if (!IsRectEmpty(&f.help))
    text.right = f.help.left - 2;
  else if (!IsRectEmpty(&f.close))
    text.right = f.close.left - 2;
  HFONT font = CreateCaptionFont(true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  std::u16string title = w.text;
  DrawTextW(dc, title.data(), static_cast<int>(title.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  DeleteObject(font);
  if (!IsRectEmpty(&f.close)) CaptionButton(dc, f.close, u"x");
  if (!IsRectEmpty(&f.help)) CaptionButton(dc, f.help, u"?");
}

void ScrollBarFrame(HDC dc, const FrameParts& f) {
  RECT track = f.vscroll;
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  RECT up{track.left, track.top, track.right, track.top + 16};
  RECT down{track.left, track.bottom - 16, track.right, track.bottom};
  for (RECT* b : {&up, &down}) {
    FillRect(dc, b, GetSysColorBrush(COLOR_BTNFACE));
    RECT e = *b;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  }
  // Four rows widen by two pixels each: 1, 3, 5, 7. Pointing up they run from cy-2 down to cy+1;
  // pointing down they start at cy+1 and go up, so both arrows fill the same rows.
  auto arrow = [&](RECT b, bool pointsUp) {
    int cx = (b.left + b.right) / 2;
    int cy = (b.top + b.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
      int y = pointsUp ? cy - 2 + i : cy + 1 - i;
      RECT row{cx - i, y, cx + i + 1, y + 1};
      FillRect(dc, &row, GetSysColorBrush(COLOR_BTNTEXT));
    }
  };
  arrow(up, true);
  arrow(down, false);
}

}  // namespace

HFONT CreateCaptionFont(bool bold) {
  // A negative height asks for 11 pixels of character height, without the internal leading.
  return CreateFontW(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
}

void PaintFrame(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) return;
  FrameParts f = Measure(*w);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FrameBorders(dc, *w, f);
  if (!IsRectEmpty(&f.caption)) Caption(dc, *w, f, GetActiveWindow() == hwnd);
  if (!IsRectEmpty(&f.vscroll)) ScrollBarFrame(dc, f);
  ReleaseDC(hwnd, dc);
}

LRESULT HitTestFrame(HWND hwnd, POINT screen) {
  auto w = FindQuiet(hwnd);
  if (!w) return HTNOWHERE;
  RECT wr = ScreenRect(*w);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  POINT o = ClientOrigin(*w);
  RECT client{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
  if (PtInRect(&client, screen)) return HTCLIENT;
  FrameParts f = Measure(*w);
  POINT p{screen.x - wr.left, screen.y - wr.top};
  // The buttons lie inside the caption's rectangle and must be tested before it. What matches no
  // part, the scroll bar included, counts as border.
  if (PtInRect(&f.close, p)) return HTCLOSE;
  if (PtInRect(&f.help, p)) return HTHELP;
  if (PtInRect(&f.caption, p)) return HTCAPTION;
  return HTBORDER;
}

}  // namespace winplat::user
