// Combo boxes: a drop-down list (CBS_DROPDOWNLIST), or an edit field over
// a list (CBS_DROPDOWN). The combo keeps the items; its dropped list shows
// them. Picking from the dropped list sends CBN_SELCHANGE, CBN_SELENDOK and
// CBN_CLOSEUP, in that order; a cancelled drop sends CBN_SELENDCANCEL and
// CBN_CLOSEUP.
//
// An owner-drawn one (CBS_OWNERDRAWFIXED) asks its owner for the heights of
// its selection field and its items (WM_MEASUREITEM, item -1 and 0) as it is
// made, and has the owner draw both (WM_DRAWITEM, ODT_COMBOBOX; the field
// with ODS_COMBOBOXEDIT); without CBS_HASSTRINGS an item is its data alone.
#include "controls/control.h"
#include "controls/listbox.h"
#include "controls/painter.h"
#include "user/wm.h"

#include <algorithm>
#include <vector>

namespace winplat::controls {

namespace {

constexpr int kEditId = 1001;
// Layout keeps the edit clear of this width and Paint draws the arrow in it, so both must use the
// same value.
constexpr int kButtonWidth = 16;

// An index in current must be valid for items, or -1 for no selection, because SyncEdit and Paint
// use it without a further check. The list handle is also the dropped flag. A height of 0 means
// that nobody has set one and the font decides.
struct ComboState {
  std::vector<ListItem> items;
  int current = -1;
  int droppedHeight = 100;  // the height the template gave: the closed box plus its list
  int itemHeight = 0;
  int fieldHeight = 0;  // the selection field's, when its owner said
  HWND edit = nullptr;
  HWND list = nullptr;  // while dropped
  bool focused = false;
  HFONT font = nullptr;
  int limit = 0;
};

bool DropList(HWND hwnd) { return (StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST; }
bool OwnerDrawn(HWND hwnd) { return StyleOf(hwnd) & CBS_OWNERDRAWFIXED; }
// An item that keeps no string carries the caller's value in its data member instead.
bool KeepsStrings(HWND hwnd) { return !OwnerDrawn(hwnd) || (StyleOf(hwnd) & CBS_HASSTRINGS); }

int FieldHeight(const ComboState* s) { return s->fieldHeight ? s->fieldHeight : LineHeight(s->font) + 2; }
int ItemHeight(const ComboState* s) { return s->itemHeight ? s->itemHeight : LineHeight(s->font); }
// With a line height of 16 and no height set, the field is 18 and the closed box 24.
int ClosedHeight(const ComboState* s) { return FieldHeight(s) + 6; }

// The owner's word on a height: item -1 is the selection field.
int Measure(HWND hwnd, UINT item, int height) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The structure goes out with the default height already filled in, so an owner that doesn't
  // answer leaves the default in place.
  MEASUREITEMSTRUCT mis{
      ODT_COMBOBOX, static_cast<UINT>(IdOf(hwnd)), item, static_cast<UINT>(r.right), static_cast<UINT>(height), 0};
  SendMessageW(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return static_cast<int>(mis.itemHeight);
}

// An item for the owner to draw: the selection field's, or one of the
// dropped list's, which the list hands up as its own.
void DrawItem(HWND hwnd, ComboState* s, DRAWITEMSTRUCT dis) {
  // The structure is a copy, so the list's own one stays as it was. The control's identity is
  // rewritten to the combo's, while the item number, state, device context and rectangle pass
  // through.
  dis.CtlType = ODT_COMBOBOX;
  dis.CtlID = static_cast<UINT>(IdOf(hwnd));
  dis.hwndItem = hwnd;
  int i = static_cast<int>(dis.itemID);
  // The data comes from the combo's own items. An item number out of range, such as -1, gives 0.
  dis.itemData = i >= 0 && i < static_cast<int>(s->items.size()) ? s->items[i].data : 0;
  SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Call this after each change of current. It sends no CBN_SELCHANGE: the paths that act for the
// user send that themselves, and CB_SETCURSEL doesn't.
void SyncEdit(HWND hwnd, ComboState* s) {
  if (s->edit) {
    SetWindowTextW(s->edit, s->current >= 0 ? s->items[s->current].text.c_str() : u"");
    SendMessageW(s->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Whatever height the window was given, it is cut or stretched to the closed height. This has to
// run again when the font or the field height changes.
void Layout(HWND hwnd, ComboState* s) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int height = ClosedHeight(s);
  if (r.bottom - r.top != height)
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (s->edit) {
    RECT c;
    GetClientRect(hwnd, &c);
    // The edit gets what the arrow button leaves: in a client area 100 wide, it starts at 2 and is
    // 80 wide.
    MoveWindow(s->edit, 2, 2, c.right - kButtonWidth - 4, c.bottom - 4, TRUE);
  }
}

// A negative pick means cancel. Without a dropped list this does nothing, so callers needn't check
// first.
void CloseUp(HWND hwnd, ComboState* s, int pick) {
  if (!s->list) return;
  HWND list = s->list;
  // The handle is cleared before the window is destroyed, so a message that comes back during the
  // destruction and calls CloseUp again returns at once.
  s->list = nullptr;
  DestroyWindow(list);
  if (pick >= 0) {
    // Picking the item that is already current sends CBN_SELENDOK without a CBN_SELCHANGE.
    if (pick != s->current) {
      s->current = pick;
      SyncEdit(hwnd, s);
      Command(hwnd, CBN_SELCHANGE);
    }
    Command(hwnd, CBN_SELENDOK);
  } else {
    Command(hwnd, CBN_SELENDCANCEL);
  }
  Command(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Drop(HWND hwnd, ComboState* s) {
  if (s->list) return;
  // The owner hears of the drop before the items are counted and copied, so it can still fill the
  // combo in its handler.
  Command(hwnd, CBN_DROPDOWN);
  RECT r;
  GetWindowRect(hwnd, &r);
  int itemH = ItemHeight(s);
  // The list gets the height left under the closed box, but at least one row and no more than its
  // items need. With rows of 16, a dropped height of 100 and a closed height of 24, there is room
  // for 76: three items need 3 * 16 + 2 = 50 and get 50, while ten need 162 and get 76. An empty
  // list is one row high.
  int listH = std::max(itemH + 2, s->droppedHeight - ClosedHeight(s));
  int wanted = static_cast<int>(std::max<size_t>(s->items.size(), 1)) * itemH + 2;
  listH = std::min(listH, wanted);
  // The list has no sort style because its row numbers must match the combo's item numbers:
  // CloseUp uses a row number as the new current. An owner-drawn list still has LBS_HASSTRINGS,
  // since the loop below adds its rows as strings, empty ones where the combo keeps none.
  DWORD listStyle = WS_POPUP | WS_BORDER | LBS_NOTIFY | (OwnerDrawn(hwnd) ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0);
  s->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", listStyle, r.left, r.bottom,
                            r.right - r.left, listH, hwnd, nullptr, nullptr, hwnd);
  if (!s->list) return;
  SendMessageW(s->list, kDroppedAttach, 0, reinterpret_cast<LPARAM>(hwnd));
  SendMessageW(s->list, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
  for (const ListItem& item : s->items) {
    LRESULT at = SendMessageW(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    SendMessageW(s->list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(item.data));
  }
  SendMessageW(s->list, LB_SETCURSEL, s->current, 0);
  // SW_SHOWNA shows the list without activating it. The focus has to stay with the combo or its
  // edit, because losing it closes the list.
  ShowWindow(s->list, SW_SHOWNA);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, HDC dc, ComboState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  RECT e = r;
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  bool enabled = IsWindowEnabled(hwnd);
  HBRUSH brush = ParentBrush(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  // The parent may set a text colour while it answers the colour message, so the colour is read
  // after ParentBrush.
  COLORREF text = GetTextColor(dc);
  FillRect(dc, &e, brush);
  RECT button{e.right - kButtonWidth, e.top, e.right, e.bottom};
  PaintArrowButton(dc, button, Arrow::kDown, s->list != nullptr, !enabled);
  // The edit covers the field and paints its own text.
  if (s->edit) return;
  RECT field{e.left + 1, e.top + 1, button.left - 1, e.bottom - 1};
  // While the list is dropped, the selection is highlighted there and not in the field.
  bool highlight = s->focused && !s->list;
  if (OwnerDrawn(hwnd) && s->current >= 0) {
    UINT state = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
    DrawItem(hwnd, s, DRAWITEMSTRUCT{0, 0, static_cast<UINT>(s->current), ODA_DRAWENTIRE, state, hwnd, dc, field, 0});
    // The owner also draws the highlight and the focus, going by the state bits. With nothing
    // selected, the standard painting below runs instead.
    return;
  }
  if (highlight) FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
  if (s->current >= 0) {
    RECT t = field;
    t.left += 2;
    PaintLabel(dc, t, s->items[s->current].text, s->font, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, false);
  }
  if (highlight) PaintFocus(dc, field);
}

LRESULT Insert(HWND hwnd, ComboState* s, int at, LPCWSTR text, bool sorted) {
  ListItem item;
  // Without strings, the pointer is really the caller's data and must not be read as text.
  if (KeepsStrings(hwnd))
    item.text = text ? text : u"";
  else
    item.data = reinterpret_cast<ULONG_PTR>(text);
  at = InsertItem(s->items, s->current, at, std::move(item), sorted);
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

LRESULT ItemMessages(HWND hwnd, ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  int n = static_cast<int>(s->items.size());
  switch (msg) {
    case CB_ADDSTRING:
      // CBS_SORT counts for CB_ADDSTRING; CB_INSERTSTRING puts the item where the caller asks,
      // even in a sorted combo.
      return Insert(hwnd, s, -1, reinterpret_cast<LPCWSTR>(lParam), StyleOf(hwnd) & CBS_SORT);
    case CB_INSERTSTRING:
      return Insert(hwnd, s, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_DELETESTRING:
      if (!EraseItem(s->items, s->current, wParam)) return CB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      // The count was taken before the deletion, so n - 1 is what remains.
      return n - 1;
    case CB_RESETCONTENT:
      s->items.clear();
      // This must come before SyncEdit, which would otherwise index into the emptied items.
      s->current = -1;
      SyncEdit(hwnd, s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return n;
    case CB_GETCURSEL:
      return s->current;
    case CB_SETCURSEL: {
      int i = static_cast<int>(wParam);
      // An index out of range, -1 included, clears the selection. The answer is then CB_ERR even
      // if clearing was the intent.
      s->current = i >= 0 && i < n ? i : -1;
      SyncEdit(hwnd, s);
      return s->current >= 0 ? s->current : CB_ERR;
    }
    case CB_GETLBTEXT:
      return CopyItemText(s->items, wParam, reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN:
      // The comparison is unsigned, so an index of -1 turns into a huge number and fails as well.
      return wParam < static_cast<WPARAM>(n) ? static_cast<LRESULT>(s->items[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return wParam < static_cast<WPARAM>(n) ? static_cast<LRESULT>(s->items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= static_cast<WPARAM>(n)) return CB_ERR;
      s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return lParam ? FindItem(s->items, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam),
                               msg == CB_FINDSTRINGEXACT)
                    : CB_ERR;
    case CB_SELECTSTRING: {
      int i = lParam ? FindItem(s->items, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false) : -1;
      // Without a match, the selection stays as it is and the answer is -1, which is CB_ERR.
      if (i >= 0) {
        s->current = i;
        SyncEdit(hwnd, s);
      }
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wParam)
        Drop(hwnd, s);
      else
        CloseUp(hwnd, s, -1);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->list != nullptr;
    case CB_GETITEMHEIGHT:
      return wParam == static_cast<WPARAM>(-1) ? FieldHeight(s) : ItemHeight(s);
    case CB_SETITEMHEIGHT:
      // Heights from 1 to 255 are accepted.
      if (static_cast<int>(lParam) <= 0 || lParam > 255) return CB_ERR;
      if (wParam == static_cast<WPARAM>(-1)) {
        s->fieldHeight = static_cast<int>(lParam);
        Layout(hwnd, s);
      } else {
        // No layout is needed here, because the closed box doesn't depend on the item height; Drop
        // reads it the next time.
        s->itemHeight = static_cast<int>(lParam);
      }
      return 0;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      // This is the full dropped height from the top of the closed box, even if the list itself
      // would be shorter for want of items.
      r.bottom = r.top + s->droppedHeight;
      *reinterpret_cast<RECT*>(lParam) = r;
      return TRUE;
    }
    case CB_LIMITTEXT:
      s->limit = static_cast<int>(wParam);
      if (s->edit) SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return s->edit ? SendMessageW(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      // The end is sign-extended so that 0xFFFF becomes -1, the end of the text: an lParam of
      // 0xFFFF0000 selects everything.
      return s->edit ? (SendMessageW(s->edit, EM_SETSEL, LOWORD(lParam), static_cast<SHORT>(HIWORD(lParam))), TRUE)
                     : CB_ERR;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void KeyDown(HWND hwnd, ComboState* s, WPARAM vk) {
  int n = static_cast<int>(s->items.size());
  if (vk == VK_F4 || (vk == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
    // F4 closes the list by accepting its selected row. If no row is selected, LB_GETCURSEL gives
    // -1 and the close counts as a cancel.
    if (s->list)
      CloseUp(hwnd, s, static_cast<int>(SendMessageW(s->list, LB_GETCURSEL, 0, 0)));
    else
      Drop(hwnd, s);
    return;
  }
  if (s->list) {
    // The list doesn't have the focus, so the combo passes the keys on to it.
    SendMessageW(s->list, WM_KEYDOWN, vk, 0);
    return;
  }
  // The moves stop at both ends. With nothing selected (-1), Up gives max(0, -2) = 0 and Down
  // gives min(n - 1, 0) = 0, so either one picks the first item.
  int at = s->current;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      at = std::max(0, at - 1);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      at = std::min(n - 1, at + 1);
      break;
    case VK_HOME:
      at = 0;
      break;
    case VK_END:
      at = n - 1;
      break;
    default:
      return;
  }
  // An empty combo must be left alone: Home would set current to 0 with no item there.
  if (n && at != s->current) {
    s->current = at;
    SyncEdit(hwnd, s);
    Command(hwnd, CBN_SELCHANGE);
  }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ComboState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Its font goes to its edit as well and changes its layout (below).
  if (LRESULT answer; msg != WM_SETFONT && AnswerPaintAndFont(hwnd, s, msg, wParam, lParam, Paint, &answer))
    return answer;
  switch (msg) {
    case WM_NCCREATE:
      s = AttachState<ComboState>(hwnd);
      // The height asked for is saved here, before Layout shrinks the window to its closed height
      // in WM_CREATE.
      s->droppedHeight = reinterpret_cast<CREATESTRUCTW*>(lParam)->cy;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCCALCSIZE: {
      // WS_VSCROLL on a combo box is its list's scroll bar, not its own.
      RECT* r = reinterpret_cast<RECT*>(lParam);
      RECT in = user::NonClientInsets(StyleOf(hwnd) & ~(WS_VSCROLL | WS_HSCROLL),
                                      static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      return 0;
    }
    // The combo draws its sunken edge inside the client area, in Paint.
    case WM_NCPAINT:
      return 0;
    case WM_CREATE:
      if (!DropList(hwnd)) {
        // The size is provisional; the Layout call at the end of this case puts the edit in place.
        s->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kEditId)),
                                  reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance, nullptr);
      }
      if (OwnerDrawn(hwnd)) {
        // Both heights are asked for before Layout, because the closed height depends on the
        // field's. They are still 0 at this point, so the owner is offered the font's defaults.
        s->fieldHeight = Measure(hwnd, static_cast<UINT>(-1), FieldHeight(s));
        s->itemHeight = Measure(hwnd, 0, ItemHeight(s));
      }
      Layout(hwnd, s);
      return 0;
    case WM_MEASUREITEM:
      // The dropped list's question, answered with what the owner said.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(ItemHeight(s));
      return TRUE;
    case WM_DRAWITEM:
      DrawItem(hwnd, s, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_NCDESTROY:
      FreeState<ComboState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      // The combo is going away, so its list is closed without the notifications that CloseUp
      // would send.
      if (s->list) {
        HWND list = s->list;
        s->list = nullptr;
        DestroyWindow(list);
      }
      return 0;
    case WM_GETDLGCODE:
      // While dropped, Enter and Escape close the list rather than the dialog.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (s->list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
      // The closed height follows the font unless a field height was set by the owner or by
      // CB_SETITEMHEIGHT.
      Layout(hwnd, s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      // The edit reports the focus back with EN_SETFOCUS, and CBN_SETFOCUS is sent from there, so
      // the parent isn't told twice.
      if (s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Command(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Handing the focus to its own edit doesn't count as losing it.
      if (s->edit && reinterpret_cast<HWND>(wParam) == s->edit) return 0;
      // Closing first means that the parent gets CBN_SELENDCANCEL and CBN_CLOSEUP before
      // CBN_KILLFOCUS.
      CloseUp(hwnd, s, -1);
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Command(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_COMMAND:
      // The second test matters when there is no edit: a command with a null lParam would
      // otherwise match the null handle.
      if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit) {
        switch (HIWORD(wParam)) {
          case EN_SETFOCUS:
            s->focused = true;
            Command(hwnd, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS:
            s->focused = false;
            CloseUp(hwnd, s, -1);
            Command(hwnd, CBN_KILLFOCUS);
            break;
          case EN_UPDATE:
            Command(hwnd, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            Command(hwnd, CBN_EDITCHANGE);
            break;
        }
      }
      return 0;
    case WM_SETTEXT:
      // Setting the text changes the edit alone; current keeps its value. A drop-down list has no
      // text of its own to set and answers CB_ERR.
      if (s->edit) return SetWindowTextW(s->edit, reinterpret_cast<LPCWSTR>(lParam));
      return CB_ERR;
    case WM_GETTEXT:
      if (s->edit) return GetWindowTextW(s->edit, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
      // The size in wParam includes the terminator, so a size of 0 has to be turned away before
      // wParam - 1 wraps around. With a size of 4, "Hello" is cut to three characters plus the
      // terminator, and the answer is 3.
      if (!lParam || !wParam) return 0;
      {
        std::u16string t = s->current >= 0 ? s->items[s->current].text : u"";
        size_t n = std::min(t.size(), static_cast<size_t>(wParam - 1));
        std::copy_n(t.data(), n, reinterpret_cast<LPWSTR>(lParam));
        reinterpret_cast<LPWSTR>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
      }
    case WM_GETTEXTLENGTH:
      if (s->edit) return GetWindowTextLengthW(s->edit);
      return s->current >= 0 ? static_cast<LRESULT>(s->items[s->current].text.size()) : 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      // A press on the combo while the list is open closes it as a cancel.
      if (s->list) {
        CloseUp(hwnd, s, -1);
        return 0;
      }
      // The focus moves before the list drops, because a loss of focus would close it again.
      if (s->edit)
        SetFocus(s->edit);
      else
        SetFocus(hwnd);
      Drop(hwnd, s);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, wParam);
      return 0;
    case WM_CHAR: {
      // With an edit, typing belongs there. Control characters such as Enter, Escape and Backspace
      // lie below the space and aren't searched for.
      if (s->edit || wParam < u' ') return 0;
      int i = FindItem(s->items, s->current, std::u16string(1, static_cast<char16_t>(wParam)), false);
      // Only a real change of selection is reported, as in KeyDown.
      if (i >= 0 && i != s->current) {
        s->current = i;
        SyncEdit(hwnd, s);
        Command(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case kDroppedPick:
      // The row arrives in wParam, and CloseUp takes a negative one as a cancel.
      CloseUp(hwnd, s, static_cast<int>(wParam));
      return 0;
  }
  // The CB_ messages are handled there, and whatever it doesn't know goes on to DefWindowProcW.
  return ItemMessages(hwnd, s, msg, wParam, lParam);
}

}  // namespace

void RegisterComboBox() { RegisterControlClass(u"ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC, nullptr, nullptr); }

}  // namespace winplat::controls
