// Tab controls. A click on another tab, or an arrow key, asks the parent
// with TCN_SELCHANGING (a non-zero answer keeps the current tab) and then
// says TCN_SELCHANGE; TCM_SETCURSEL changes the tab without a word.
#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

namespace {

// Implements a tab control with a single row of tabs above a raised page area. Tab rectangles are
// not stored but measured from the texts whenever they are needed, so painting, clicks and
// TCM_GETITEMRECT work from the same layout. User input goes through one function that asks the
// parent and then announces the change, while messages from the program edit the list and the
// current index directly.
struct TabItem {
  std::u16string text;
  LPARAM param = 0;
};

struct TabState {
  std::vector<TabItem> items;
  // Index into items, and -1 exactly when there are no tabs. Inserting, deleting and selecting
  // each have to keep it so.
  int current = -1;
  bool focused = false;
  HFONT font = nullptr;
};

// Painting, hit testing and TCM_ADJUSTRECT all build on this height, so a change here moves the
// tabs and the page area together.
int RowHeight(const TabState* s) { return LineHeight(s->font) + 7; }

// Lays the tabs side by side from x = 2, each 12 wider than its text: texts of 30 and 40 give 2 to
// 44 and 44 to 96. The control's font must be selected first, or the widths would not match the
// painted text.
std::vector<RECT> TabRects(HWND hwnd, const TabState* s) {
  std::vector<RECT> rects;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  int x = 2;
  for (const TabItem& item : s->items) {
    int w = TextWidth(dc, item.text) + 12;
    rects.push_back(RECT{x, 2, x + w, 2 + RowHeight(s)});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return rects;
}

// Refuses an index out of range or already current before the parent hears of it, so the arrow
// keys can pass current - 1 or + 1 unchecked.
bool Change(HWND hwnd, TabState* s, int to) {
  if (to < 0 || to >= static_cast<int>(s->items.size()) || to == s->current) return false;
  NMHDR nm{};
  if (Notify(hwnd, TCN_SELCHANGING, &nm)) return false;
  // Set between the two notifications: a parent that sends TCM_GETCURSEL sees the old tab during
  // TCN_SELCHANGING and the new one during TCN_SELCHANGE.
  s->current = to;
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR done{};
  Notify(hwnd, TCN_SELCHANGE, &done);
  return true;
}

void Paint(HWND hwnd, HDC dc, TabState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, ParentBrush(hwnd, dc, WM_CTLCOLORDLG));
  int row = RowHeight(s);
  // Overlaps the row of tabs by one pixel. With a row of 20 the tabs span 2 to 22 and the body
  // begins at 21; the tabs are painted afterwards, on top of it.
  RECT body{0, row + 2 - 1, r.right, r.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  auto rects = TabRects(hwnd, s);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT t = rects[i];
    bool selected = static_cast<int>(i) == s->current;
    // The current tab is drawn larger, and its extra pixel at the bottom covers the body's top
    // edge, so the tab seems to open into the page.
    if (selected) {
      InflateRect(&t, 2, 0);
      t.top -= 2;
      t.bottom += 1;
    }
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = t;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    RECT text = t;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    PaintLabel(dc, text, s->items[i].text, s->font, DT_CENTER | DT_VCENTER | DT_SINGLELINE, !IsWindowEnabled(hwnd));
    if (selected && s->focused) {
      RECT f = t;
      InflateRect(&f, -3, -3);
      PaintFocus(dc, f);
    }
  }
}

// Serves three messages that share the TCITEMW structure; mask says which fields count. Failure is
// -1 for an insertion, because 0 is a valid index there, and FALSE for the other two.
LRESULT Item(TabState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<TCITEMW*>(lParam);
  int n = static_cast<int>(s->items.size());
  if (!item || static_cast<int>(wParam) < 0) return msg == TCM_INSERTITEMW ? -1 : FALSE;
  if (msg == TCM_INSERTITEMW) {
    // An index past the end appends.
    int at = std::min(static_cast<int>(wParam), n);
    TabItem t;
    if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
    if (item->mask & TCIF_PARAM) t.param = item->lParam;
    s->items.insert(s->items.begin() + at, t);
    // The first tab becomes current without a notification. Later insertions at or before the
    // current tab shift the index so that the same tab stays selected: with current 1, inserting
    // at 0 makes it 2.
    if (s->current < 0)
      s->current = 0;
    else if (at <= s->current && n > 0)
      s->current++;
    return at;
  }
  if (static_cast<int>(wParam) >= n) return FALSE;
  TabItem& t = s->items[wParam];
  if (msg == TCM_SETITEMW) {
    if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
    if (item->mask & TCIF_PARAM) t.param = item->lParam;
    return TRUE;
  }
  if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    // cchTextMax counts the terminator: a buffer of 4 receives "Opt" from "Options".
    size_t k = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(t.text.data(), k, item->pszText);
    item->pszText[k] = 0;
  }
  if (item->mask & TCIF_PARAM) item->lParam = t.param;
  return TRUE;
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<TabState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE:
      AttachState<TabState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<TabState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      auto rects = TabRects(hwnd, s);
      for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p)) {
          if (!(StyleOf(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
          Change(hwnd, s, static_cast<int>(i));
          break;
        }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) Change(hwnd, s, s->current - 1);
      if (wParam == VK_RIGHT) Change(hwnd, s, s->current + 1);
      return 0;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case TCM_INSERTITEMW:
    case TCM_SETITEMW:
    case TCM_GETITEMW:
      return Item(s, msg, wParam, lParam);
    case TCM_DELETEITEM:
      // wParam is unsigned, so a negative index turns into a huge one and is refused here too.
      if (wParam >= s->items.size()) return FALSE;
      s->items.erase(s->items.begin() + wParam);
      // Removing the last tab while it is current selects the new last one, or gives -1 when none
      // remain.
      if (s->current >= static_cast<int>(s->items.size())) s->current = static_cast<int>(s->items.size()) - 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return s->current;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      int old = s->current;
      // As some tab is current whenever tabs exist, -1 can only mean that the index was refused.
      if (wParam >= s->items.size()) return -1;
      s->current = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT: {
      // The plain layout rectangle, without the enlargement that Paint gives the current tab.
      auto rects = TabRects(hwnd, s);
      if (wParam >= rects.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[wParam];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int top = RowHeight(s) + 2;
      // A non-zero wParam turns a page area into the window rectangle around it, and zero does the
      // reverse; the two must stay exact inverses. With a row of 20, top is 22, and a window of 0,
      // 0, 200, 100 gives a page of 4, 24, 196, 96.
      if (wParam) {
        r->left -= 4;
        r->right += 4;
        r->top -= top + 2;
        r->bottom += 4;
      } else {
        r->left += 4;
        r->right -= 4;
        r->top += top + 2;
        r->bottom -= 4;
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTab() { RegisterControlClass(WC_TABCONTROLW, TabProc, CS_DBLCLKS, nullptr, nullptr); }

}  // namespace winplat::controls
