/*
 * Draws labels, push buttons, check and radio marks and arrows with GDI, using system colours
 * throughout. The functions keep no state: the look comes entirely from the arguments and the
 * device context. Larger pieces are built from smaller ones, so a push button ends in PaintLabel
 * and PaintFocus, and an arrow button in PaintArrow. Brushes come from the system and are not
 * deleted here.
 */
#include "controls/painter.h"

#include "controls/control.h"

namespace winplat::controls {

RECT PaintLabel(HDC dc, RECT r, const std::u16string& text, HFONT font, UINT format, bool disabled) {
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  int mode = SetBkMode(dc, TRANSPARENT);
  std::u16string copy = text;
  RECT calc = r;
  // DT_CALCRECT only measures, into a copy, so the drawing below still aligns within the full `r`.
  DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &calc, format | DT_CALCRECT);
  if (disabled) {
    COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    // The light copy, one pixel down and right, must go first so the grey text lies over it.
    DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &r, format);
    SetTextColor(dc, oldColor);
  } else {
    // Enabled text takes whatever colour the caller has set on the device context.
    DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &r, format);
  }
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  return calc;
}

// DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it; call it once on a
// fresh background.
void PaintFocus(HDC dc, RECT r) { DrawFocusRect(dc, &r); }

void PaintPushButton(HDC dc, RECT r, const ButtonLook& look, const std::u16string& text, HFONT font) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  if (look.isDefault || look.focused) {
    FrameRect(dc, &e, GetSysColorBrush(COLOR_WINDOWFRAME));
    // Moves the edge inside the dark frame, which would otherwise be overdrawn.
    InflateRect(&e, -1, -1);
  }
  if (look.pushed) {
    FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  }
  RECT t = r;
  // The label shifts with the press; the focus rectangle below does not.
  if (look.pushed) OffsetRect(&t, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  PaintLabel(dc, t, text, font, DT_CENTER | DT_VCENTER | DT_SINGLELINE, look.disabled);
  if (look.focused) {
    RECT f = r;
    InflateRect(&f, -4, -4);
    PaintFocus(dc, f);
  }
}

void PaintCheckMark(HDC dc, RECT box, UINT check, bool radio, bool disabled, bool pushed) {
  HBRUSH face = GetSysColorBrush(disabled || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
  HBRUSH mark = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  if (!radio) {
    RECT e = box;
    // BF_ADJUST shrinks `e` to the inside of the edge, so the fill and the tick leave the border
    // intact.
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &e, face);
    if (check == BST_CHECKED || check == BST_INDETERMINATE) {
      // The classic tick: seven columns three pixels tall.
      HBRUSH b = check == BST_INDETERMINATE ? GetSysColorBrush(COLOR_BTNSHADOW) : mark;
      // Offsets from the top of each column: the stroke falls to its lowest at the third column,
      // then climbs to the right.
      const int drop[7] = {2, 3, 4, 3, 2, 1, 0};
      for (int i = 0; i < 7; ++i) {
        RECT col{e.left + 1 + i, e.top + 1 + drop[i], e.left + 2 + i, e.top + 4 + drop[i]};
        FillRect(dc, &col, b);
      }
    }
    return;
  }
  // Without a pen the ellipses are pure fills. Each covers most of the one before, leaving a dark
  // rim at the upper left and a light one at the lower right.
  HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
  HGDIOBJ oldPen = SelectObject(dc, none);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  Ellipse(dc, box.left + 1, box.top + 1, box.right + 1, box.bottom + 1);
  SelectObject(dc, face);
  Ellipse(dc, box.left + 1, box.top + 1, box.right, box.bottom);
  if (check == BST_CHECKED) {
    SelectObject(dc, mark);
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    Ellipse(dc, cx - 2, cy - 2, cx + 3, cy + 3);
  }
  // The old objects go back so the caller's device context is left as it was.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

void PaintArrow(HDC dc, RECT r, Arrow arrow, bool disabled) {
  HBRUSH b = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, held between 1 and 4: a 12 by 16 rectangle gives 3.
  int size = std::max(1, std::min<int>((r.right - r.left) / 4, (r.bottom - r.top) / 4));
  size = std::min(size, 4);
  // Line i is 2 * i + 1 pixels long, starting at the tip, so size 3 draws 1, 3 and 5.
  for (int i = 0; i < size; ++i) {
    RECT line;
    switch (arrow) {
      case Arrow::kUp:
        line = RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1};
        break;
      case Arrow::kDown:
        line = RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1};
        break;
      case Arrow::kLeft:
        line = RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1};
        break;
      case Arrow::kRight:
        line = RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1};
        break;
    }
    FillRect(dc, &line, b);
  }
}

void PaintArrowButton(HDC dc, RECT r, Arrow arrow, bool pushed, bool disabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  if (pushed)
    FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
  else
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  RECT a = r;
  if (pushed) OffsetRect(&a, 1, 1);
  PaintArrow(dc, a, arrow, disabled);
}

}  // namespace winplat::controls
