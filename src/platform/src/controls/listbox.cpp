// List boxes. Selection changes by the user send LBN_SELCHANGE (with
// LBS_NOTIFY); changes by messages send nothing, as on Windows.
#include "controls/listbox.h"

#include "controls/control.h"
#include "controls/painter.h"

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <utility>
#include <vector>

namespace winplat::controls {

namespace {

// In a single-selection list, `current` and the one selected item change together. In a
// multiple-selection list the items' own flags hold the selection, and `current` just marks where
// the keyboard is.
struct ListBoxState {
  std::vector<ListItem> items;
  int current = -1;  // the selection (single) or the caret item (multiple)
  // Index of the first item drawn.
  int top = 0;
  // Zero means that the height follows the font, see ItemHeight.
  int itemHeight = 0;
  bool focused = false;
  bool tracking = false;
  HFONT font = nullptr;
  HWND combo = nullptr;  // the combo box this list drops from, if any
};

// Lowers each unit on its own, so the length stays the same. Sorting and searching both compare
// these keys, which makes them ignore case alike.
std::u16string Folded(const std::u16string& s) {
  std::u16string out = s;
  for (auto& c : out) c = static_cast<char16_t>(std::towlower(c));
  return out;
}

bool MultiSel(HWND hwnd) { return StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
// Both list classes share one window procedure, and the class name tells them apart.
bool IsDroppedList(HWND hwnd) {
  WCHAR name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return std::u16string(name) == u"ComboLBox";
}

// Who measures and draws an owner-drawn list's items: a dropped list's
// combo box, which answers for its own owner, else the parent.
HWND DrawerOf(HWND hwnd, const ListBoxState* s) { return s->combo ? s->combo : GetParent(hwnd); }

// A dropped list reports whatever its style says, because its combo box depends on it.
bool Notifies(HWND hwnd, const ListBoxState* s) { return s->combo || (StyleOf(hwnd) & LBS_NOTIFY); }

int ItemHeight(const ListBoxState* s) { return s->itemHeight ? s->itemHeight : LineHeight(s->font); }

// Counts whole items: a height of 100 with items of 16 gives 6. The minimum of 1 keeps paging and
// scrolling sensible in a window lower than one item.
int Visible(HWND hwnd, const ListBoxState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom / ItemHeight(s)));
}

// Scrolls no further than needed. With top 0 and 6 items showing, index 8 gives top 3, which shows
// items 3 to 8. A negative index, meaning no item, leaves the scroll alone.
void EnsureVisible(HWND hwnd, ListBoxState* s, int index) {
  if (index < 0) return;
  if (index < s->top) s->top = index;
  int shown = Visible(hwnd, s);
  if (index >= s->top + shown) s->top = index - shown + 1;
}

// Toggles the item in a multiple-selection list and otherwise makes it the sole selection, where
// -1 clears it. Callers pass `notify` as true for the user's actions and false for messages from
// the program.
void Select(HWND hwnd, ListBoxState* s, int index, bool notify) {
  int n = static_cast<int>(s->items.size());
  if (index >= n) return;
  bool changed = false;
  if (MultiSel(hwnd)) {
    if (index >= 0) {
      s->items[index].selected = !s->items[index].selected;
      changed = true;
    }
  } else {
    // Choosing the current item again is no change, so no notification follows.
    changed = index != s->current;
    for (auto& item : s->items) item.selected = false;
    if (index >= 0) s->items[index].selected = true;
  }
  s->current = index;
  EnsureVisible(hwnd, s, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent last, so a parent that asks for the selection in its handler gets the new one.
  if (notify && changed && Notifies(hwnd, s)) Command(hwnd, LBN_SELCHANGE);
}

// With top 3 and items of 16, y = 40 falls in item 3 + 2 = 5. Space below the last item gives -1.
int ItemAt(const ListBoxState* s, int y) {
  int i = s->top + y / ItemHeight(s);
  return i >= 0 && i < static_cast<int>(s->items.size()) ? i : -1;
}

void PaintItem(HWND hwnd, HDC dc, ListBoxState* s, int i, RECT r) {
  const ListItem& item = s->items[i];
  DWORD style = StyleOf(hwnd);
  // The drawer is responsible for the whole row, including highlight and focus, which it learns
  // from the item state. Nothing is drawn over its result.
  if (style & LBS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT dis{ODT_LISTBOX,
                       static_cast<UINT>(IdOf(hwnd)),
                       static_cast<UINT>(i),
                       ODA_DRAWENTIRE,
                       (item.selected ? ODS_SELECTED : 0u) | (s->focused && i == s->current ? ODS_FOCUS : 0u),
                       hwnd,
                       dc,
                       r,
                       item.data};
    SendMessageW(DrawerOf(hwnd, s), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (item.selected) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // This colour stays on the DC, which is why Paint sets the text colour again before each item.
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  RECT t = r;
  t.left += 2;
  PaintLabel(dc, t, item.text, s->font, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, false);
  if (s->focused && i == s->current) PaintFocus(dc, r);
}

void Paint(HWND hwnd, HDC dc, ListBoxState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH brush = ParentBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
  COLORREF text = GetTextColor(dc);
  FillRect(dc, &r, brush);
  int h = ItemHeight(s);
  for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
    int y = (i - s->top) * h;
    // Stops at the first row that starts below the window, so a row cut off by the bottom edge is
    // still drawn.
    if (y >= r.bottom) break;
    SetTextColor(dc, IsWindowEnabled(hwnd) ? text : GetSysColor(COLOR_GRAYTEXT));
    PaintItem(hwnd, dc, s, i, RECT{0, y, r.right, y + h});
  }
}

LRESULT Insert(HWND hwnd, ListBoxState* s, int at, LPCWSTR text, bool sorted) {
  ListItem item;
  // An owner-drawn list without LBS_HASSTRINGS keeps the caller's value as item data and must not
  // read it as a string.
  if (StyleOf(hwnd) & LBS_HASSTRINGS || !(StyleOf(hwnd) & LBS_OWNERDRAWFIXED))
    item.text = text ? text : u"";
  else
    item.data = reinterpret_cast<ULONG_PTR>(text);
  at = InsertItem(s->items, s->current, at, std::move(item), sorted);
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

// Answers the LB_ messages and passes others to the default procedure. `n` is the count before the
// message takes effect.
LRESULT Messages(HWND hwnd, ListBoxState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  int n = static_cast<int>(s->items.size());
  switch (msg) {
    case LB_ADDSTRING:
      // Position -1 appends unless LBS_SORT chooses the place. LB_INSERTSTRING passes false
      // instead, so its position holds even in a sorted list.
      return Insert(hwnd, s, -1, reinterpret_cast<LPCWSTR>(lParam), StyleOf(hwnd) & LBS_SORT);
    case LB_INSERTSTRING:
      return Insert(hwnd, s, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_DELETESTRING:
      if (!EraseItem(s->items, s->current, wParam)) return LB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      // `n` was read before the removal, so this is the number of items left.
      return n - 1;
    case LB_RESETCONTENT:
      s->items.clear();
      s->current = -1;
      s->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_SETCURSEL: {
      if (MultiSel(hwnd)) return LB_ERR;
      int i = static_cast<int>(wParam);
      // An index out of range clears the selection just as -1 does, and both return LB_ERR.
      if (i < -1 || i >= n) i = -1;
      Select(hwnd, s, i, false);
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
      if (MultiSel(hwnd)) return s->current;
      return s->current >= 0 ? s->current : LB_ERR;
    case LB_SETSEL: {
      if (!MultiSel(hwnd)) return LB_ERR;
      int i = static_cast<int>(lParam);
      if (i < -1 || i >= n) return LB_ERR;
      // Index -1 sets or clears every item. The caret item stays where it is, and nothing is sent.
      for (int k = 0; k < n; ++k)
        if (i == -1 || k == i) s->items[k].selected = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL:
      // The comparison is unsigned, so a negative index becomes a huge one and fails the same
      // test.
      return wParam < static_cast<WPARAM>(n) ? (s->items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
      if (!MultiSel(hwnd)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETTEXT:
      return CopyItemText(s->items, wParam, reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN:
      return wParam < static_cast<WPARAM>(n) ? static_cast<LRESULT>(s->items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return wParam < static_cast<WPARAM>(n) ? static_cast<LRESULT>(s->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (wParam >= static_cast<WPARAM>(n)) return LB_ERR;
      s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return lParam ? FindItem(s->items, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam),
                               msg == LB_FINDSTRINGEXACT)
                    : LB_ERR;
    case LB_SELECTSTRING: {
      if (!lParam) return LB_ERR;
      int i = FindItem(s->items, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
      if (i >= 0 && !MultiSel(hwnd)) Select(hwnd, s, i, false);
      return i;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      // The max lets index 0 through on an empty list.
      if (wParam >= static_cast<WPARAM>(std::max(n, 1))) return LB_ERR;
      s->top = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT:
      return ItemHeight(s);
    case LB_SETITEMHEIGHT:
      // A height of 0 goes back to following the font.
      s->itemHeight = LOWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT: {
      if (wParam >= static_cast<WPARAM>(n) || !lParam) return LB_ERR;
      RECT r;
      GetClientRect(hwnd, &r);
      // Items scrolled off get coordinates outside the window: with top 3 and items of 16, item 1
      // starts at -32.
      int y = (static_cast<int>(wParam) - s->top) * ItemHeight(s);
      *reinterpret_cast<RECT*>(lParam) = RECT{0, y, r.right, y + ItemHeight(s)};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      int i = ItemAt(s, GET_Y_LPARAM(lParam));
      // The high word is 1 when no item lies at the point; the low word then names the last item,
      // or 0 in an empty list.
      return i < 0 ? MAKELONG(std::max(0, n - 1), 1) : MAKELONG(i, 0);
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Works out the target index first, then either moves the caret item alone or selects the target,
// depending on the list's kind.
void KeyDown(HWND hwnd, ListBoxState* s, WPARAM vk) {
  int n = static_cast<int>(s->items.size());
  if (!n) return;
  int at = s->current;
  int page = Visible(hwnd, s);
  switch (vk) {
    case VK_UP:
      at = std::max(0, at - 1);
      break;
    case VK_DOWN:
      // With no current item, -1 + 1 makes Down start at the first one.
      at = std::min(n - 1, at + 1);
      break;
    case VK_HOME:
      at = 0;
      break;
    case VK_END:
      at = n - 1;
      break;
    case VK_PRIOR:
      // Paging moves one less than a page, so one item stays in view as a reference: with 6
      // showing, Page Up from 10 goes to 5 and Page Down to 15.
      at = std::max(0, at - page + 1);
      break;
    case VK_NEXT:
      at = std::min(n - 1, std::max(at, 0) + page - 1);
      break;
    case VK_RETURN:
      // A dropped list hands its choice to the combo box; Escape sends -1 in place of an index.
      if (s->combo) SendMessageW(s->combo, kDroppedPick, s->current, 0);
      return;
    case VK_ESCAPE:
      if (s->combo) SendMessageW(s->combo, kDroppedPick, static_cast<WPARAM>(-1), 0);
      return;
    case VK_SPACE:
      if (MultiSel(hwnd) && s->current >= 0) Select(hwnd, s, s->current, true);
      return;
    default:
      return;
  }
  // Here the arrow keys move without selecting, and Space toggles the item they reach.
  if (MultiSel(hwnd)) {
    s->current = at;
    EnsureVisible(hwnd, s, at);
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  Select(hwnd, s, at, true);
}

// Serves both list classes. `combo` being set marks a dropped list, which leaves the focus alone
// and reports picks to its combo box. Messages not handled here go on to Messages.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListBoxState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (LRESULT answer; AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer)) return answer;
  switch (msg) {
    case WM_NCCREATE:
      AttachState<ListBoxState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // A combo box names itself when it drops its list, before the list
      // asks for its height.
      if (IsDroppedList(hwnd)) s->combo = static_cast<HWND>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      if (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(IdOf(hwnd)), 0, 0, 0, 0};
        // The request starts from the font's line height, so a drawer that leaves it unanswered
        // still yields a usable value. Once stored, a nonzero height no longer follows WM_SETFONT.
        mis.itemHeight = static_cast<UINT>(ItemHeight(s));
        SendMessageW(DrawerOf(hwnd, s), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        s->itemHeight = static_cast<int>(mis.itemHeight);
      }
      return 0;
    case WM_NCDESTROY:
      FreeState<ListBoxState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MOUSEACTIVATE:
      // A dropped list leaves the activation and the focus where they are.
      if (s->combo) return MA_NOACTIVATE;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case kDroppedAttach:
      s->combo = reinterpret_cast<HWND>(lParam);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (Notifies(hwnd, s) && !s->combo) Command(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (Notifies(hwnd, s) && !s->combo) Command(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // The focus moves before the selection changes, so LBN_SETFOCUS reaches the parent first.
      if (!s->combo) SetFocus(hwnd);
      int i = ItemAt(s, GET_Y_LPARAM(lParam));
      if (i >= 0) {
        if (MultiSel(hwnd)) {
          s->items[i].selected = !s->items[i].selected;
          s->current = i;
          InvalidateRect(hwnd, nullptr, TRUE);
        } else {
          // The press shows the selection at once, but the parent or combo box is told on release.
          s->current = i;
          for (auto& item : s->items) item.selected = false;
          s->items[i].selected = true;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      s->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP:
      // A release whose press did not begin in this list is ignored.
      if (s->tracking) {
        s->tracking = false;
        ReleaseCapture();
        if (s->combo) {
          RECT r;
          GetClientRect(hwnd, &r);
          POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          // Letting go outside the list sends -1, so no item is picked.
          SendMessageW(s->combo, kDroppedPick, PtInRect(&r, p) ? s->current : -1, 0);
        } else if (Notifies(hwnd, s)) {
          Command(hwnd, LBN_SELCHANGE);
        }
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies(hwnd, s) && !s->combo) Command(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, wParam);
      return 0;
    case WM_CHAR: {
      if (wParam < u' ') return 0;
      // The search begins after the current item, so repeating a letter walks through its matches.
      // With "apple", "bear" and "avocado" and item 0 current, "a" goes to item 2 and then back to
      // 0.
      int i = FindItem(s->items, s->current, std::u16string(1, static_cast<char16_t>(wParam)), false);
      if (i >= 0 && !MultiSel(hwnd)) Select(hwnd, s, i, true);
      return 0;
    }
  }
  return Messages(hwnd, s, msg, wParam, lParam);
}

}  // namespace

// Returns the place actually used; a position below 0 or past the end appends. `current` stays on
// the same item: if it was 2, an insertion at 1 makes it 3. With -1 it is left as it is.
int InsertItem(std::vector<ListItem>& items, int& current, int at, ListItem item, bool sorted) {
  int n = static_cast<int>(items.size());
  // The key is needed here, before the item is moved into the vector.
  if (sorted) at = SortedPosition(items, item.text);
  if (at < 0 || at > n) at = n;
  items.insert(items.begin() + at, std::move(item));
  if (current >= at) current++;
  return at;
}

// Keeps `current` on its item: from 3, erasing item 1 makes it 2, and erasing item 3 itself makes
// it -1. An index past the end changes nothing.
bool EraseItem(std::vector<ListItem>& items, int& current, WPARAM index) {
  if (index >= items.size()) return false;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  int i = static_cast<int>(index);
  if (current == i) current = -1;
  if (current > i) current--;
  return true;
}

// The caller must provide room for the text and a terminator, as no buffer size is passed. A null
// `out` just asks for the length, which excludes the terminator.
LRESULT CopyItemText(const std::vector<ListItem>& items, WPARAM index, LPWSTR out) {
  if (index >= items.size()) return -1;
  const auto& text = items[index].text;
  if (out) {
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
  }
  return static_cast<LRESULT>(text.size());
}

// Expects the items to be in order already. Equal keys are passed over, so a new item goes after
// its equals: "BOB" added to "Ann" and "bob" lands at 2.
int SortedPosition(const std::vector<ListItem>& items, const std::u16string& text) {
  std::u16string key = Folded(text);
  int at = 0;
  while (at < static_cast<int>(items.size()) && Folded(items[at].text) <= key) ++at;
  return at;
}

// Looks at the item after `start` first, wraps round and tries `start` last: with 4 items and
// start 2 the order is 3, 0, 1, 2. A start of -1 or out of range begins at item 0.
int FindItem(const std::vector<ListItem>& items, int start, const std::u16string& prefix, bool exact) {
  int n = static_cast<int>(items.size());
  if (!n) return -1;
  if (start < -1 || start >= n) start = -1;
  std::u16string key = Folded(prefix);
  for (int step = 1; step <= n; ++step) {
    int i = (start + step) % n;
    std::u16string t = Folded(items[i].text);
    // compare clips its range to the item's length, so an item shorter than the prefix simply
    // fails to match.
    if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

void RegisterListBox() {
  RegisterControlClass(u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, nullptr, nullptr);
  // The dropped list has the same procedure but asks for CS_SAVEBITS, which suits a window that
  // briefly covers others.
  RegisterControlClass(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, nullptr, nullptr);
}

}  // namespace winplat::controls
