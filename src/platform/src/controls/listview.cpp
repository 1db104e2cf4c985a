// List views in report view: columns with a header row, items with
// sub-item texts. A state change asks the parent with LVN_ITEMCHANGING
// (TRUE refuses it) and reports LVN_ITEMCHANGED; a click then sends
// NM_CLICK, a double click NM_DBLCLK.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

// A field missing from the LVCOLUMNW mask on insert keeps its default here. A column's index is
// also its sub-item number: column c shows texts[c] of each row.
struct Column {
  std::u16string text;
  int width = 50;
  int fmt = LVCFMT_LEFT;
};

// texts[0] is the item's own label and texts[k] its sub-item k. The vector may be shorter than the
// column list; a missing entry reads and paints as empty.
struct Row {
  std::vector<std::u16string> texts;
  UINT state = 0;
  LPARAM param = 0;
};

// One per window, attached on WM_NCCREATE and freed on WM_NCDESTROY. Selection and focus are not
// kept here as indices but as LVIS_ bits in each row, so they move with the row when others are
// inserted or removed.
struct ListViewState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD exStyle = 0;
  // Index of the first row painted. LVM_ENSUREVISIBLE moves it and LVM_DELETEALLITEMS puts it back
  // to 0.
  int top = 0;
  bool focused = false;
  HFONT font = nullptr;
  int anchor = -1;  // where a Shift-click's range starts: the last plain or Ctrl-click
};

// Painting, hit testing, page counts and item rectangles all use this height, so rows are hit
// where they are drawn.
int RowHeight(const ListViewState* s) { return LineHeight(s->font) + 3; }
// Without a header this is 0 and the rows start at the top of the client area.
int HeaderHeight(HWND hwnd, const ListViewState* s) {
  return (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : LineHeight(s->font) + 6;
}

// Grows the row on demand: asking for sub-item 3 of a row with one text makes four, with 1 and 2
// left empty. The reference holds until the row's texts or the row list change.
std::u16string& TextSlot(Row& row, int sub) {
  if (static_cast<int>(row.texts.size()) <= sub) row.texts.resize(sub + 1);
  return row.texts[sub];
}

// Sets the state bits of one item, asking the parent first.
bool SetState(HWND hwnd, ListViewState* s, int i, UINT state, UINT mask) {
  Row& row = s->rows[i];
  // Bits outside the mask survive: a selected and focused row given state 0 with mask
  // LVIS_SELECTED stays focused.
  UINT next = (row.state & ~mask) | (state & mask);
  // No change counts as success and tells the parent nothing, so callers may pass rows that are
  // already as wanted.
  if (next == row.state) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  // Both state fields carry the whole state, not just the bits that differ.
  nm.uNewState = next;
  nm.uOldState = row.state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = row.param;
  if (Notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
  // The parent may have deleted rows while answering, so the index is checked again and the row
  // looked up afresh; `row` may no longer refer to anything.
  if (i >= static_cast<int>(s->rows.size())) return false;
  // Stored before LVN_ITEMCHANGED goes out, so a parent that queries the item from its handler
  // sees the new state.
  s->rows[i].state = next;
  NMLISTVIEW done = nm;
  done.hdr = {};
  Notify(hwnd, LVN_ITEMCHANGED, &done.hdr);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Makes `i` the one selected and focused item (single selection), the old
// one let go first, as a click does.
void Pick(HWND hwnd, ListViewState* s, int i) {
  // The size is read on each turn because SetState calls out to the parent, which can change the
  // row list. A parent that refuses a change leaves that row selected.
  for (int k = 0; k < static_cast<int>(s->rows.size()); ++k)
    if (k != i && (s->rows[k].state & (LVIS_SELECTED | LVIS_FOCUSED)))
      SetState(hwnd, s, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // A negative `i` only clears the other rows.
  if (i >= 0) SetState(hwnd, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Moves the focus to `i` alone, leaving the selection as it is.
void FocusOnly(HWND hwnd, ListViewState* s, int i) {
  // The old focus goes before the new one is set, so WM_KEYDOWN, which searches for the focused
  // row, has one row to move from.
  for (int k = 0; k < static_cast<int>(s->rows.size()); ++k)
    if (k != i && (s->rows[k].state & LVIS_FOCUSED)) SetState(hwnd, s, k, 0, LVIS_FOCUSED);
  SetState(hwnd, s, i, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selects the rows from the anchor to `i`, focus on `i`; the rows outside
// the range keep their selection only when `keep` (Ctrl held as well).
void SelectRange(HWND hwnd, ListViewState* s, int i, bool keep) {
  // With no anchor yet, or one past the end after deletions, the range is row `i` alone.
  int from = s->anchor >= 0 && s->anchor < static_cast<int>(s->rows.size()) ? s->anchor : i;
  // The range works in both directions: anchor 5 and a click on 2 select rows 2 to 5.
  int low = std::min(from, i), high = std::max(from, i);
  for (int k = 0; k < static_cast<int>(s->rows.size()); ++k) {
    bool inside = k >= low && k <= high;
    if (inside)
      SetState(hwnd, s, k, LVIS_SELECTED, LVIS_SELECTED);
    else if (!keep && (s->rows[k].state & LVIS_SELECTED))
      SetState(hwnd, s, k, 0, LVIS_SELECTED);
  }
  // The anchor is left alone, so a further Shift-click reshapes the same range: from anchor 2, a
  // click on 5 and then on 0 ends with rows 0 to 2.
  FocusOnly(hwnd, s, i);
}

// A click or a move to row `i`: with Shift a range from the anchor, with
// Ctrl (click only) the row toggled, else the row alone; a list view with
// LVS_SINGLESEL always takes the row alone.
void ChooseRow(HWND hwnd, ListViewState* s, int i, bool shift, bool control, bool toggle) {
  // Clearing both flags sends the call down to Pick, so the rest needs no single-selection case.
  if (StyleOf(hwnd) & LVS_SINGLESEL) shift = control = false;
  if (shift) {
    SelectRange(hwnd, s, i, control);
    return;
  }
  // Reached only without Shift. Arrow keys come through here too, so a later Shift range starts
  // from the row they moved to.
  s->anchor = i;
  if (control && toggle) {
    // Only the selected bit is toggled; focus follows separately, even when the click deselects
    // the row.
    SetState(hwnd, s, i, s->rows[i].state & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    FocusOnly(hwnd, s, i);
  } else if (control) {
    // Ctrl with a movement key: the focus travels and the selection stays.
    FocusOnly(hwnd, s, i);
  } else {
    Pick(hwnd, s, i);
  }
}

// Only y counts, so a click to the right of the last column still hits the row.
int RowAt(HWND hwnd, const ListViewState* s, int y) {
  int i = s->top + (y - HeaderHeight(hwnd, s)) / RowHeight(s);
  // The header test is needed as well as i < 0, because division rounds toward zero: with a 20
  // pixel header and 16 pixel rows, y = 17 gives -3 / 16 = 0, which would pass for the top row.
  if (y < HeaderHeight(hwnd, s) || i < 0 || i >= static_cast<int>(s->rows.size())) return -1;
  return i;
}

UINT Format(int fmt) { return (fmt & LVCFMT_RIGHT) ? DT_RIGHT : (fmt & LVCFMT_CENTER) ? DT_CENTER : DT_LEFT; }

// Paints the whole client area on each call: background, header cells, then rows from `top` down
// to the bottom edge.
void Paint(HWND hwnd, HDC dc, ListViewState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  int header = HeaderHeight(hwnd, s);
  int x = 0;
  // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter; text too long
  // for its cell ends in an ellipsis.
  UINT flags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (header)
    for (const Column& c : s->columns) {
      RECT h{x, 0, x + c.width, header};
      FillRect(dc, &h, GetSysColorBrush(COLOR_BTNFACE));
      RECT e = h;
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      RECT t{h.left + 6, h.top, h.right - 6, h.bottom};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      PaintLabel(dc, t, c.text, s->font, Format(c.fmt) | flags, false);
      x += c.width;
    }
  int h = RowHeight(s);
  bool full = s->exStyle & LVS_EX_FULLROWSELECT;
  for (int i = s->top; i < static_cast<int>(s->rows.size()); ++i) {
    // With a 20 pixel header, 16 pixel rows and top 10, row 12 starts at 20 + 2 * 16 = 52.
    int y = header + (i - s->top) * h;
    // A row that starts above the bottom edge is still drawn, even if it is cut off.
    if (y >= r.bottom) break;
    const Row& row = s->rows[i];
    // Without focus the selection is hidden unless LVS_SHOWSELALWAYS is set, and then it is drawn
    // in the button face colour with ordinary text.
    bool selected = (row.state & LVIS_SELECTED) && (s->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
    int cx = 0;
    for (size_t c = 0; c < s->columns.size(); ++c) {
      RECT cell{cx, y, cx + s->columns[c].width, y + h};
      // Without LVS_EX_FULLROWSELECT only the first column carries the highlight.
      bool mark = selected && (full || c == 0);
      if (mark) FillRect(dc, &cell, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(mark && s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT t{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
      PaintLabel(dc, t, c < row.texts.size() ? row.texts[c] : u"", s->font, Format(s->columns[c].fmt) | flags, false);
      if (s->exStyle & LVS_EX_GRIDLINES) FrameRect(dc, &cell, GetSysColorBrush(COLOR_3DLIGHT));
      cx += s->columns[c].width;
    }
    // Drawn after the cells, whose fills would cover it. By now cx is the sum of all column
    // widths, which is the full-row width.
    if (s->focused && (row.state & LVIS_FOCUSED))
      PaintFocus(dc, RECT{0, y, full ? cx : s->columns.empty() ? 0 : s->columns[0].width, y + h});
  }
}

// Answers LVM_GETITEMW and LVM_GETITEMTEXTW. Only the fields named in the mask are written.
LRESULT GetItem(ListViewState* s, LVITEMW* item) {
  if (!item || item->iItem < 0 || item->iItem >= static_cast<int>(s->rows.size())) return FALSE;
  Row& row = s->rows[item->iItem];
  if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    std::u16string t = item->iSubItem < static_cast<int>(row.texts.size()) ? row.texts[item->iSubItem] : u"";
    // One place is kept for the terminator: cchTextMax 5 turns "abcdefg" into "abcd" and a zero.
    size_t n = std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(t.data(), n, item->pszText);
    item->pszText[n] = 0;
  }
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  if (item->mask & LVIF_PARAM) item->lParam = row.param;
  return TRUE;
}

// Takes what ListViewProc does not handle itself. `n` is the row count on entry and does not
// follow later inserts or deletions.
LRESULT Messages(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  int n = static_cast<int>(s->rows.size());
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!col) return -1;
      Column c;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      // A position past the end appends: with two columns, 9 becomes 2, and that is the index
      // returned.
      int at = std::min(static_cast<int>(wParam), static_cast<int>(s->columns.size()));
      s->columns.insert(s->columns.begin() + at, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!col || wParam >= s->columns.size()) return FALSE;
      const Column& c = s->columns[wParam];
      if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
        size_t n = std::min(c.text.size(), static_cast<size_t>(col->cchTextMax - 1));
        std::copy_n(c.text.data(), n, col->pszText);
        col->pszText[n] = 0;
      }
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(wParam);
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!col || wParam >= s->columns.size()) return FALSE;
      Column& c = s->columns[wParam];
      // A null text clears the heading here, whereas on insert it is ignored.
      if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : u"";
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (wParam >= s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + wParam);
      return TRUE;
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= s->columns.size()) return FALSE;
      if (static_cast<int>(lParam) >= 0) s->columns[wParam].width = static_cast<int>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return wParam < s->columns.size() ? s->columns[wParam].width : 0;
    case LVM_INSERTITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      // Only whole items are inserted; sub-item texts are added afterwards through
      // LVM_SETITEMTEXTW or LVM_SETITEMW.
      if (!item || item->iSubItem != 0) return -1;
      Row row;
      if ((item->mask & LVIF_TEXT) && item->pszText) TextSlot(row, 0) = item->pszText;
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      // The initial state is stored directly, without asking the parent through LVN_ITEMCHANGING.
      if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
      // Out-of-range positions are pulled in: with 5 rows, 99 appends at 5 and a negative index
      // inserts at 0.
      int at = std::clamp(item->iItem, 0, n);
      s->rows.insert(s->rows.begin() + at, row);
      NMLISTVIEW nm{};
      nm.iItem = at;
      // Sent once the row is in the list, so the parent can already query it.
      Notify(hwnd, LVN_INSERTITEM, &nm.hdr);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= n) return FALSE;
      if ((item->mask & LVIF_TEXT) && item->pszText) TextSlot(s->rows[item->iItem], item->iSubItem) = item->pszText;
      if (item->mask & LVIF_PARAM) s->rows[item->iItem].param = item->lParam;
      if (item->mask & LVIF_STATE) SetState(hwnd, s, item->iItem, item->state, item->stateMask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || static_cast<int>(wParam) >= n) return FALSE;
      TextSlot(s->rows[wParam], item->iSubItem) = item->pszText ? item->pszText : u"";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW:
      return GetItem(s, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || static_cast<int>(wParam) >= n) return 0;
      // The row comes in wParam, so the caller's structure is rewritten, index and mask, to suit
      // GetItem.
      item->iItem = static_cast<int>(wParam);
      item->mask = LVIF_TEXT;
      GetItem(s, item);
      // Counts the text as copied, after any truncation to cchTextMax.
      return item->pszText ? static_cast<LRESULT>(std::char_traits<char16_t>::length(item->pszText)) : 0;
    }
    case LVM_GETITEMCOUNT:
      return n;
    case LVM_DELETEITEM: {
      if (wParam >= static_cast<WPARAM>(n)) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = static_cast<int>(wParam);
      nm.lParam = s->rows[wParam].param;
      // The row is still present during the notification, and its param goes along so the parent
      // can release what it stands for.
      Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
      s->rows.erase(s->rows.begin() + wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A parent that answers TRUE gets no LVN_DELETEITEM for the single rows.
      bool quiet = Notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr);
      for (int i = 0; i < n && !quiet; ++i) {
        NMLISTVIEW one{};
        one.iItem = 0;
        one.lParam = s->rows[i].param;
        Notify(hwnd, LVN_DELETEITEM, &one.hdr);
      }
      s->rows.clear();
      s->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item) return FALSE;
      int i = static_cast<int>(wParam);
      // Index -1 addresses all rows and answers TRUE even if the parent refuses some; a single row
      // returns SetState's result.
      if (i == -1) {
        for (int k = 0; k < n; ++k) SetState(hwnd, s, k, item->state, item->stateMask);
        return TRUE;
      }
      if (i < 0 || i >= n) return FALSE;
      return SetState(hwnd, s, i, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE:
      return wParam < static_cast<WPARAM>(n) ? (s->rows[wParam].state & lParam) : 0;
    case LVM_GETNEXTITEM: {
      int start = static_cast<int>(wParam);
      UINT want = LOWORD(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
      // The search starts after the given row and does not wrap, so -1 begins at row 0. Every
      // requested flag must be set, and with none requested the next row matches.
      for (int i = start + 1; i < n; ++i)
        if ((s->rows[i].state & want) == want) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->rows.begin(), s->rows.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      // A zero mask replaces all the bits; otherwise only masked ones change, so mask
      // LVS_EX_GRIDLINES with value 0 drops the grid and keeps full-row selection.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_ENSUREVISIBLE: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= n) return FALSE;
      RECT r;
      GetClientRect(hwnd, &r);
      // Whole rows only, and at least one: 200 pixels less a 20 pixel header hold 180 / 16 = 11
      // rows.
      int page = std::max(1, (static_cast<int>(r.bottom) - HeaderHeight(hwnd, s)) / RowHeight(s));
      if (i < s->top) s->top = i;
      // Scrolls just far enough to make `i` the last whole row: row 15 with a page of 11 gives top
      // 5.
      if (i >= s->top + page) s->top = i - page + 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT r;
      GetClientRect(hwnd, &r);
      return std::max(1, (static_cast<int>(r.bottom) - HeaderHeight(hwnd, s)) / RowHeight(s));
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || wParam >= static_cast<WPARAM>(n)) return FALSE;
      int w = 0;
      for (const Column& c : s->columns) w += c.width;
      // Relative to `top`, so a row scrolled out above gets a rectangle above the first visible
      // row.
      int y = HeaderHeight(hwnd, s) + (static_cast<int>(wParam) - s->top) * RowHeight(s);
      *r = RECT{0, y, w, y + RowHeight(s)};
      return TRUE;
    }
    // Paint draws the header as part of this window, so there is no header window to hand out.
    case LVM_GETHEADER:
      return 0;
    case LVM_SETBKCOLOR:
      return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Outside the rows `i` is -1 and lParam stays 0. The point is in client coordinates, as in the
// mouse message.
void Activate(HWND hwnd, ListViewState* s, UINT code, LPARAM lParam, int i) {
  NMITEMACTIVATE nm{};
  nm.iItem = i;
  nm.ptAction = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (i >= 0) nm.lParam = s->rows[i].param;
  Notify(hwnd, code, &nm.hdr);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListViewState>(hwnd);
  // Messages can arrive before WM_NCCREATE has attached the state, or after WM_NCDESTROY has freed
  // it.
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE:
      AttachState<ListViewState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<ListViewState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Keeps a dialog from taking the arrow keys to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR nm{};
      Notify(hwnd, s->focused ? NM_SETFOCUS : NM_KILLFOCUS, &nm);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // SetFocus delivers WM_SETFOCUS before it returns, so `focused` is up to date when the row
      // is chosen.
      SetFocus(hwnd);
      int i = RowAt(hwnd, s, GET_Y_LPARAM(lParam));
      if (i >= 0) ChooseRow(hwnd, s, i, wParam & MK_SHIFT, wParam & MK_CONTROL, true);
      return 0;
    }
    case WM_LBUTTONUP:
      // The selection already changed on button down; this reports the click, even one that hit no
      // row.
      Activate(hwnd, s, NM_CLICK, lParam, RowAt(hwnd, s, GET_Y_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONDBLCLK: {
      int i = RowAt(hwnd, s, GET_Y_LPARAM(lParam));
      Activate(hwnd, s, NM_DBLCLK, lParam, i);
      // Unlike NM_DBLCLK, this goes out only when a row was hit.
      if (i >= 0) Activate(hwnd, s, LVN_ITEMACTIVATE, lParam, i);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = static_cast<int>(s->rows.size());
      // With no focused row, -1 makes the Down key land on row 0.
      int at = -1;
      for (int i = 0; i < n; ++i)
        if (s->rows[i].state & LVIS_FOCUSED) at = i;
      if (wParam == VK_DOWN)
        at = std::min(n - 1, at + 1);
      else if (wParam == VK_UP)
        at = std::max(0, at - 1);
      else if (wParam == VK_HOME)
        at = 0;
      else if (wParam == VK_END)
        at = n - 1;
      else
        return 0;
      // The last argument is false, so Ctrl with a key moves the focus without toggling.
      if (at >= 0) ChooseRow(hwnd, s, at, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, false);
      return 0;
    }
  }
  return Messages(hwnd, s, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; without it a second click is just
// another button down.
void RegisterListView() { RegisterControlClass(WC_LISTVIEWW, ListViewProc, CS_DBLCLKS, nullptr, nullptr); }

}  // namespace winplat::controls
