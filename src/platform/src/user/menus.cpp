// Popup menus: items kept by the window manager, and TrackPopupMenu's own
// loop over a popup window that lists them. A pick the host arranged is
// made as soon as the menu is up.
#include "user/answers.h"
#include "user/frame.h"
#include "user/messages.h"
#include "user/wm.h"

namespace winplat::user {

namespace {

constexpr ATOM kMenuAtom = 0x8000;  // "#32768"
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;

// For an MF_POPUP item, id holds the submenu's HMENU instead of a command number.
struct MenuItem {
  UINT flags;
  UINT_PTR id;
  std::u16string text;
};

struct Menu {
  std::vector<MenuItem> items;
  bool popup = true;
};

// Guarded by UserLock. Handles are made-up numbers counted up from next and serve only as keys of
// the map; they point to nothing.
struct MenuTable {
  std::map<HMENU, Menu> menus;
  uintptr_t next = 0x50010;
};

// Allocated once and never destroyed, so the table stays usable while the process shuts down.
MenuTable& Menus() {
  static auto* t = new MenuTable;
  return *t;
}

// The caller must hold UserLock and keep it for as long as it uses the pointer, because
// DestroyMenu on another thread frees the entry.
Menu* Lookup(HMENU h) {
  auto it = Menus().menus.find(h);
  if (it == Menus().menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// Handles step by 4, 0x50010 then 0x50014, and are not reused after DestroyMenu, so an old handle
// fails in Lookup instead of reaching a newer menu.
HMENU MakeMenu(bool popup) {
  std::lock_guard lock(UserLock());
  auto h = reinterpret_cast<HMENU>(Menus().next);
  Menus().next += 4;
  Menus().menus[h].popup = popup;
  return h;
}

// Finds an item by position or by command id, as flags say. Separators are skipped in the search
// by id, and the first match wins among duplicates. The pointer goes into the items vector, so
// appending an item may invalidate it.
MenuItem* ItemOf(Menu& m, UINT which, UINT flags) {
  if (flags & MF_BYPOSITION) return which < m.items.size() ? &m.items[which] : nullptr;
  for (MenuItem& item : m.items)
    if (!(item.flags & MF_SEPARATOR) && item.id == which) return &item;
  return nullptr;
}

// What the open popup shows: its items, where each lies, and the choice.
struct Tracking {
  HMENU menu;
  std::vector<MenuItem> items;
  std::vector<RECT> rects;
  // Index into items and rects, or -1 when nothing is highlighted.
  int hot = -1;
  // Ends the loop in TrackPopupMenu. Escape sets it while chosen stays 0, which is how a cancelled
  // menu differs from a pick.
  bool done = false;
  UINT chosen = 0;
};

// The pointer lives in the window's extra bytes. It is null while CreateWindowExW runs and again
// during DestroyWindow, and MenuProc then leaves the messages to DefWindowProcW.
Tracking* TrackingOf(HWND hwnd) { return reinterpret_cast<Tracking*>(GetWindowLongPtrW(hwnd, 0)); }

bool Selectable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Draws from the copied items and the rectangles made by Layout, so t.rects must hold one entry
// per item.
void PaintMenu(HWND hwnd, Tracking& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  HFONT font = CreateCaptionFont(false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < t.items.size(); ++i) {
    RECT r = t.rects[i];
    const MenuItem& item = t.items[i];
    if (item.flags & MF_SEPARATOR) {
      RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = static_cast<int>(i) == t.hot;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!Selectable(item) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT text = r;
    // Leaves an 18 pixel column on the left for the check mark, which Layout counts in the width.
    text.left += 18;
    std::u16string label = item.text;
    DrawTextW(dc, label.data(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (item.flags & MF_CHECKED) {
      // In an 18 pixel high item this is a 6 by 6 square: 6 to 12 across, and top + 6 to bottom -
      // 6 down.
      RECT mark{r.left + 6, r.top + 6, r.left + 12, r.bottom - 6};
      FillRect(dc, &mark, GetSysColorBrush(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
  }
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
}

int ItemAt(const Tracking& t, POINT p) {
  for (size_t i = 0; i < t.rects.size(); ++i)
    if (PtInRect(&t.rects[i], p)) return static_cast<int>(i);
  return -1;
}

// Ignores a click outside the items and one on a separator or greyed item, so the menu stays up
// after it.
void Choose(Tracking& t, int index) {
  if (index < 0 || !Selectable(t.items[index])) return;
  t.chosen = static_cast<UINT>(t.items[index].id);
  t.done = true;
}

// Moves the highlight to the next selectable item, wrapping at both ends. It tries each item once,
// so a menu with nothing selectable keeps its highlight, and an empty one never reaches the
// division by n.
void Step(HWND hwnd, Tracking& t, int direction) {
  int n = static_cast<int>(t.items.size());
  for (int k = 1; k <= n; ++k) {
    // With no highlight, down starts from -1 and up from 0. For three items, down gives (-1 + 1 +
    // 6) % 3 = 0, the first, and up gives (0 - 1 + 6) % 3 = 2, the last. Adding n * 2 keeps the
    // left side from going negative, where % would give a negative index.
    int i = ((t.hot < 0 ? (direction > 0 ? -1 : 0) : t.hot) + direction * k + n * 2) % n;
    if (Selectable(t.items[i])) {
      t.hot = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return;
    }
  }
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tracking* t = TrackingOf(hwnd);
  if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      PaintMenu(hwnd, *t);
      return 0;
    case WM_ERASEBKGND:
      // PaintMenu fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // Keeps the owner's window active when the menu is clicked.
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      int hot = ItemAt(*t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Leaving the items clears the highlight, but passing over a separator or greyed item keeps
      // the last one.
      if (hot != t->hot && (hot < 0 || Selectable(t->items[hot]))) {
        t->hot = hot;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      Choose(*t, ItemAt(*t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) t->done = true;
      if (wParam == VK_DOWN) Step(hwnd, *t, 1);
      if (wParam == VK_UP) Step(hwnd, *t, -1);
      if (wParam == VK_RETURN) Choose(*t, t->hot);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterMenuClass() {
  // The initializer of a static runs once even when several threads open menus together, so the
  // class is added a single time.
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = MenuProc;
    // Room for the Tracking pointer that TrackingOf reads.
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = u"#32768";
    AddSystemClass(wc, kMenuAtom);
    return true;
  }();
  (void)done;
}

// Lays the items out from (x, y) and gives the popup's size.
SIZE Layout(Tracking& t) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateCaptionFont(false);
  HGDIOBJ old = SelectObject(dc, font);
  int width = 80;
  for (const MenuItem& item : t.items) {
    SIZE s{};
    GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &s);
    // 18 pixels for the check column and 24 of space on the right; the popup is never narrower
    // than the starting 80.
    width = std::max<int>(width, s.cx + 18 + 24);
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  int y = 0;
  for (const MenuItem& item : t.items) {
    int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    // Rectangles stack downwards without gaps: an item, a separator and an item take 0 to 18, 18
    // to 26 and 26 to 44.
    t.rects.push_back(RECT{0, y, width, y + h});
    y += h;
  }
  // The extra 6 pixels each way are for the popup's frame, as the rectangles are in client
  // coordinates.
  return SIZE{width + 6, y + 6};
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

HMENU WINAPI CreatePopupMenu(void) { return MakeMenu(true); }
HMENU WINAPI CreateMenu(void) { return MakeMenu(false); }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard lock(UserLock());
  if (!Lookup(hMenu)) return FALSE;
  for (const MenuItem& item : Menus().menus[hMenu].items)
    if (item.flags & MF_POPUP) Menus().menus.erase(reinterpret_cast<HMENU>(item.id));
  Menus().menus.erase(hMenu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  std::lock_guard lock(UserLock());
  return Menus().menus.count(hMenu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  std::lock_guard lock(UserLock());
  Menu* m = Lookup(hMenu);
  if (!m) return FALSE;
  MenuItem item{uFlags, uIDNewItem, {}};
  // For separators, bitmaps and owner-drawn items lpNewItem need not be a string, so it is not
  // read as one.
  if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && lpNewItem) item.text = lpNewItem;
  m->items.push_back(item);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard lock(UserLock());
  Menu* m = Lookup(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard lock(UserLock());
  Menu* m = Lookup(hMenu);
  if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[nPos];
  // A submenu has no command id, so it gives the same -1 as a bad position.
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

// uCheck carries both the way to find the item (MF_BYPOSITION) and the new state. Returns the
// former MF_CHECKED bit, or -1 when the menu or item is not found.
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard lock(UserLock());
  Menu* m = Lookup(hMenu);
  MenuItem* item = m ? ItemOf(*m, uIDCheckItem, uCheck) : nullptr;
  if (!item) return static_cast<DWORD>(-1);
  DWORD old = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return old;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard lock(UserLock());
  Menu* m = Lookup(hMenu);
  MenuItem* item = m ? ItemOf(*m, uIDEnableItem, uEnable) : nullptr;
  if (!item) return -1;
  BOOL old = static_cast<BOOL>(item->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so MF_ENABLED, which is 0, clears grey and disabled at once.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Runs its own message loop until an item is chosen, the menu is cancelled or the popup
// disappears. The Tracking on this stack frame is shared with MenuProc through the window's extra
// bytes.
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  Tracking t;
  {
    std::lock_guard lock(UserLock());
    Menu* m = Lookup(hMenu);
    if (!m) return FALSE;
    t.menu = hMenu;
    // A copy, so the lock can be released before messages are sent and the handlers may change or
    // destroy the menu while it is shown.
    t.items = m->items;
  }
  if (!Find(hWnd)) return FALSE;
  // One menu per thread at a time: a handler that opens another from inside the loop below is
  // refused.
  if (Input().inMenu) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  RegisterMenuClass();
  bool notify = !(uFlags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(hWnd, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  }
  SIZE size = Layout(t);
  // x and y name the corner or edge the flags ask for and are turned into the top left here. At x
  // = 300 and a width of 100, right alignment starts at 200 and centring at 250.
  if (uFlags & TPM_RIGHTALIGN) x -= size.cx;
  if (uFlags & TPM_CENTERALIGN) x -= size.cx / 2;
  if (uFlags & TPM_BOTTOMALIGN) y -= size.cy;
  HWND popup =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, reinterpret_cast<LPCWSTR>(kMenuAtom), u"",
                      WS_POPUP | WS_BORDER | WS_DLGFRAME, x, y, size.cx, size.cy, hWnd, nullptr, nullptr, nullptr);
  if (!popup) return FALSE;
  SetWindowLongPtrW(popup, 0, reinterpret_cast<LONG_PTR>(&t));
  ShowWindow(popup, SW_SHOWNA);
  Input().inMenu = true;
  if (auto pick = TakeMenuPick()) {
    int index = -1;
    for (size_t i = 0; i < t.items.size(); ++i)
      if (!(t.items[i].flags & MF_SEPARATOR) && t.items[i].id == *pick) index = static_cast<int>(i);
    if (index >= 0) {
      // The pick is played as a click in the middle of its item, so it passes through MenuProc and
      // Choose as a user's click would.
      RECT r = t.rects[index];
      LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      PostMessageW(popup, WM_MOUSEMOVE, 0, at);
      PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(popup, WM_LBUTTONUP, 0, at);
    } else {
      // A pick that names no item closes the menu; otherwise the loop would go on waiting for
      // input.
      PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    }
  }
  MSG msg;
  while (!t.done && IsWindow(popup)) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      // GetMessageW has consumed the quit request, so it is made again for the caller's own loop
      // to see.
      if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Keys go to the menu while it is up, wherever the focus is.
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) msg.hwnd = popup;
    DispatchMessageW(&msg);
  }
  Input().inMenu = false;
  if (IsWindow(popup)) {
    // The Tracking dies with this function, so the window is cut off from it before destruction
    // sends more messages.
    SetWindowLongPtrW(popup, 0, 0);
    DestroyWindow(popup);
  }
  if (notify) {
    SendMessageW(hWnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    SendMessageW(hWnd, WM_EXITMENULOOP, TRUE, 0);
  }
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  // Posted, so the command runs after this function has returned. With TPM_RETURNCMD the caller
  // gets the id as the result and no WM_COMMAND is sent.
  if (t.chosen) PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return TRUE;
}
