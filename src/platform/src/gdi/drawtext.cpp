// DrawTextW: lines, word breaks, ellipses, prefixes and alignment in a
// rectangle, drawn with the DC's font and colours.
#include "gdi/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace winplat::gdi;

namespace {

// One line ready to draw. The underline value indexes text itself, so any step that shortens or
// rewrites text has to keep the two in step.
struct Line {
  std::u16string text;
  int underline = -1;  // the prefixed character of this line, or -1
};

// Removes the '&' prefixes: "&&" is one '&', "&x" underlines x.
std::u16string StripPrefixes(const std::u16string& text, int* underline) {
  // The index is taken from out before the character is appended, so it counts in the stripped
  // text. "A&&B &C" becomes "A&B C" with underline 4. When several characters are prefixed, the
  // last one wins.
  std::u16string out;
  *underline = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') *underline = static_cast<int>(out.size());
    } else if (text[i] == u'&') {
      // A lone '&' at the very end prefixes nothing and is dropped.
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Measures in logical units, the same units as the caller's rectangle. It holds references only,
// so the DC and the font must outlive it.
class Measure {
 public:
  Measure(const DeviceContext& dc, const RealFont& font) : dc_(dc), font_(font) {}
  int Width(const std::u16string& s) const {
    return LogicalWidth(dc_, LayoutText(font_, s.data(), static_cast<int>(s.size()), false).width);
  }

 private:
  const DeviceContext& dc_;
  const RealFont& font_;
};

// Replaces each tab with spaces until the text reaches the next tab stop. With stops every 64
// units and 70 already used, the target is (70 / 64 + 1) * 64 = 128.
std::u16string ExpandTabs(const std::u16string& s, const Measure& m, int tabWidth) {
  std::u16string out;
  for (char16_t c : s) {
    if (c != u'\t') {
      out.push_back(c);
      continue;
    }
    int w = m.Width(out);
    // At least one space goes in before the test, so a tab always separates, and a tab width of
    // zero gives exactly one space.
    do out.push_back(u' ');
    while (tabWidth > 0 && m.Width(out) < (w / tabWidth + 1) * tabWidth);
  }
  return out;
}

// Fills lines greedily: a word joins the current line unless the joined text would be wider than
// width. Runs of spaces between words become one space, and the spaces at a break disappear.
std::vector<std::u16string> BreakWords(const std::u16string& line, const Measure& m, int width) {
  std::vector<std::u16string> lines;
  std::u16string current;
  size_t i = 0;
  while (i < line.size()) {
    size_t end = i;
    while (end < line.size() && line[end] != u' ') ++end;
    std::u16string word = line.substr(i, end - i);
    std::u16string candidate = current.empty() ? word : current + u" " + word;
    // The test for an empty current line lets a word wider than the rectangle stand alone on its
    // line, unbroken.
    if (!current.empty() && m.Width(candidate) > width) {
      lines.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    i = end;
    while (i < line.size() && line[i] == u' ') ++i;
  }
  // This also runs for empty input, so a blank line still yields one line and keeps its height.
  lines.push_back(current);
  return lines;
}

// Text that fits comes back unchanged. Otherwise characters leave the end until the rest plus the
// dots fits; if nothing fits, the dots alone are returned, even when they are wider than width.
std::u16string WithEllipsis(const std::u16string& s, const Measure& m, int width) {
  if (m.Width(s) <= width) return s;
  std::u16string cut = s;
  while (!cut.empty() && m.Width(cut + u"...") > width) cut.pop_back();
  return cut + u"...";
}

}  // namespace

int WINAPI DrawTextW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (!lprc || (!lpchText && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means the text ends at its terminator. A null text gets this far only with a
  // count of zero and is then laid out as empty.
  if (cchText < 0) cchText = lpchText ? static_cast<int>(std::char_traits<char16_t>::length(lpchText)) : 0;
  auto font = DcFont(*dc);
  if (!font) return 0;
  Measure measure(*dc, *font);
  int lineHeight =
      LogicalHeight(*dc, font->ascent + font->descent + ((format & DT_EXTERNALLEADING) ? font->externalLeading : 0));
  int width = lprc->right - lprc->left;
  // The layout works on a copy, so writing back to the caller's buffer further down cannot disturb
  // it.
  std::u16string text(lpchText ? lpchText : u"", static_cast<size_t>(cchText));

  // Lines: one for DT_SINGLELINE, else split at line ends and, with
  // DT_WORDBREAK, at the spaces where the rectangle's width runs out.
  std::vector<std::u16string> raw;
  // Line ends are removed rather than turned into spaces: "a\r\nb" becomes "ab".
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    raw.push_back(one);
  } else {
    std::u16string current;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        raw.push_back(current);
        current.clear();
        // A carriage return with its line feed counts as one break, while either one alone also
        // ends a line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        current.push_back(text[i]);
      }
    }
    // The rest after the last break is a line too, so "a\n" gives two lines and empty text gives
    // one.
    raw.push_back(current);
  }
  int tabWidth = 8 * LogicalWidth(*dc, font->aveCharWidth);
  std::vector<Line> lines;
  for (std::u16string& r : raw) {
    Line base;
    base.text = (format & DT_NOPREFIX) ? r : StripPrefixes(r, &base.underline);
    if (format & DT_EXPANDTABS) base.text = ExpandTabs(base.text, measure, tabWidth);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width > 0) {
      for (std::u16string& piece : BreakWords(base.text, measure, width)) lines.push_back({piece, -1});
      if (!lines.empty() && base.underline >= 0 && base.underline < static_cast<int>(lines.back().text.size()))
        lines.back().underline = -1;
    } else {
      lines.push_back(base);
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (Line& l : lines) {
      std::u16string shown = WithEllipsis(l.text, measure, width);
      // The size less three is the index of the first dot. If "Settings" with underline 5 is shown
      // as "Sett...", that index is 4, so the underlined character is gone and the mark goes with
      // it.
      if (shown != l.text && l.underline >= static_cast<int>(shown.size()) - 3) l.underline = -1;
      l.text = shown;
    }
    if ((format & DT_MODIFYSTRING) && lpchText && lines.size() == 1 && !(format & DT_CALCRECT)) {
      // The caller's buffer gets the text as shown; it has room for the
      // ellipsis by contract (four more characters).
      const std::u16string& shown = lines[0].text;
      std::memcpy(lpchText, shown.data(), shown.size() * sizeof(WCHAR));
      lpchText[shown.size()] = 0;
    }
  }
  int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, measure.Width(l.text));

  if (format & DT_CALCRECT) {
    // Wrapped text keeps the width it was given unless a line is wider: with a width of 100 and
    // lines of 90 and 130, right becomes left + 130.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || widest > width) lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total;
    return total;
  }

  int y = lprc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = lprc->top + (lprc->bottom - lprc->top - total) / 2;
    else if (format & DT_BOTTOM)
      y = lprc->bottom - total;
  }
  // The x and y below are the top left corner of each line, so the DC's own alignment is set aside
  // until the loop ends. An early return added in between would have to restore it.
  UINT align = dc->state.textAlign;
  dc->state.textAlign = TA_LEFT | TA_TOP;
  UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const Line& l : lines) {
    int w = measure.Width(l.text);
    int x = lprc->left;
    if (format & DT_CENTER)
      x = lprc->left + (width - w) / 2;
    else if (format & DT_RIGHT)
      x = lprc->right - w;
    DrawTextRun(*dc, x, y, options, lprc, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
    if (l.underline >= 0 && !(format & DT_HIDEPREFIX)) {
      // Both edges come from the widths of the text before and through the character, so the bar
      // follows the same layout as the drawn run.
      int from = measure.Width(l.text.substr(0, static_cast<size_t>(l.underline)));
      int to = measure.Width(l.text.substr(0, static_cast<size_t>(l.underline) + 1));
      int underY = y + LogicalHeight(*dc, font->ascent + font->underlinePosition);
      RECT bar{x + from, underY, x + to, underY + std::max(1, LogicalHeight(*dc, font->underlineThickness))};
      // The bar is filled separately from the text run and its clipping option, so it is cut to
      // the rectangle here.
      if (!(format & DT_NOCLIP)) IntersectRect(&bar, &bar, lprc);
      HBRUSH brush = CreateSolidBrush(dc->state.textColor);
      FillRect(hdc, &bar, brush);
      DeleteObject(brush);
    }
    y += lineHeight;
  }
  dc->state.textAlign = align;
  // By now y is below the drawn line, so the result includes the offset from the top: a line of 16
  // centred in a height of 40 starts at 12 and returns 28.
  if (format & (DT_VCENTER | DT_BOTTOM)) return (format & DT_SINGLELINE) ? y - lprc->top : total;
  return total;
}
