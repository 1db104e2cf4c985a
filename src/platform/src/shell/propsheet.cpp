// Property sheets: a modal dialog with a tab for each page, OK, Cancel and
// Apply (and Help when asked). Pages are made when first shown. Leaving a
// page asks it (PSN_KILLACTIVE), showing one tells it (PSN_SETACTIVE); OK
// and Apply ask the page in front to let go and then send PSN_APPLY to every
// page made; Cancel sends PSN_RESET to them. PSM_CHANGED from a page enables
// Apply until the next apply, or until every changed page says PSM_UNCHANGED.
#include "user/dialog_template.h"
#include "user/dialogs.h"
#include "user/template_writer.h"
#include "user/wm.h"

#include <win/commctrl.h>
#include <win/process.h>
#include <win/prsht.h>
#include <win/strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// What an HPROPSHEETPAGE points to. CreatePropertySheetPageW makes the record at least
// sizeof(PROPSHEETPAGEW) long, so Page() may read any field even when the caller's structure was
// shorter. Callbacks and the page's dialog are given pointers into the record, so it must not be
// resized after that.
struct _PSP {
  std::vector<BYTE> record;  // the caller's PROPSHEETPAGEW, all dwSize bytes of it
  std::u16string title;
  PROPSHEETPAGEW& Page() { return *reinterpret_cast<PROPSHEETPAGEW*>(record.data()); }
};

namespace winplat::shell {

namespace {

using user::TemplateWriter;

std::atomic<int>& LivePages() {
  static std::atomic<int> live{0};
  return live;
}

// A text pointer may be a string resource number instead, which IS_INTRESOURCE tells apart. Null
// gives an empty string, and so does a number with no string, since the buffer starts zeroed. A
// resource string is cut at 255 characters.
std::u16string ResourceText(HINSTANCE instance, LPCWSTR text) {
  if (!text) return u"";
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buffer[256] = {};
  LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 256);
  return buffer;
}

// The page's template, as bytes it may change.
std::vector<BYTE> PageTemplate(HPROPSHEETPAGE page) {
  // Finds the template in memory or in the module's resources. One in memory comes with no size,
  // so it has to be measured. An empty result means missing or unreadable, and PropertySheetW then
  // leaves the page out. A copy is needed because MakePage rewrites the style and resource memory
  // is not for writing.
  PROPSHEETPAGEW& p = page->Page();
  const void* data = nullptr;
  size_t size = 0;
  if (p.dwFlags & PSP_DLGINDIRECT) {
    data = p.pResource;
    size = data ? user::TemplateBytes(data) : 0;
  } else {
    HRSRC info = FindResourceW(p.hInstance, p.pszTemplate, RT_DIALOG);
    if (info) {
      data = LockResource(LoadResource(p.hInstance, info));
      size = SizeofResource(p.hInstance, info);
    }
  }
  if (!data || !size) return {};
  auto t = user::ReadDialogTemplate(data, size);
  if (!t) return {};
  // What the template occupies is all that is copied.
  return std::vector<BYTE>(static_cast<const BYTE*>(data),
                           static_cast<const BYTE*>(data) + std::min<size_t>(size, 1 << 16));
}

struct SheetPage {
  HPROPSHEETPAGE handle;
  std::vector<BYTE> templ;
  HWND hwnd = nullptr;
  bool changed = false;
  SIZE units{};  // the template's size in dialog units
};

// State of one sheet, on PropertySheetW's stack and reached from the window through DWLP_USER.
// `current` is -1 until the first Show. `result` gathers the restart and reboot flags pages ask
// for, and `applied` records that an apply has succeeded.
struct Sheet {
  std::vector<SheetPage> pages;
  int current = -1;
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  DWORD flags = 0;
  INT_PTR result = 0;
  bool applied = false;
  bool closing = false;
};

Sheet* SheetOf(HWND dlg) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(dlg, DWLP_USER)); }

// Sends a WM_NOTIFY and reads the answer from DWLP_MSGRESULT, cleared first so that a page which
// sets nothing answers 0 and not a leftover value. A page not yet made also counts as 0, which
// callers take as no objection. The page may destroy itself while handling the message, hence the
// IsWindow test.
LRESULT NotifyPage(Sheet& s, int index, UINT code, LPARAM lParam = 0) {
  HWND page = s.pages[index].hwnd;
  if (!page) return 0;
  PSHNOTIFY nm{{s.hwnd, 0, code}, lParam};
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  return IsWindow(page) ? GetWindowLongPtrW(page, DWLP_MSGRESULT) : 0;
}

RECT PageArea(Sheet& s) {
  RECT r;
  GetWindowRect(s.tab, &r);
  MapWindowPoints(nullptr, s.hwnd, reinterpret_cast<POINT*>(&r), 2);
  SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

bool MakePage(Sheet& s, int index) {
  SheetPage& p = s.pages[index];
  if (p.hwnd) return true;
  PROPSHEETPAGEW& psp = p.handle->Page();
  // A page is a child dialog of the sheet, whatever its template says.
  DWORD* style = reinterpret_cast<DWORD*>(p.templ.data() +
                                          ((p.templ.size() > 4 && p.templ[2] == 0xFF && p.templ[3] == 0xFF) ? 12 : 0));
  // A plain template starts with its style. An extended one has 0xFFFF in bytes 2 and 3, and its
  // style comes at offset 12, after version, signature, help id and extended style.
  DWORD st;
  std::memcpy(&st, style, sizeof st);
  // WS_POPUP has to go because it conflicts with WS_CHILD, and WS_VISIBLE because the page must
  // stay hidden until Show has placed it and sent PSN_SETACTIVE. DS_CONTROL lets the keyboard move
  // between the page's controls and the sheet's.
  st = (st & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME | DS_CENTER)) |
       WS_CHILD | WS_TABSTOP | DS_CONTROL | DS_3DLOOK;
  std::memcpy(style, &st, sizeof st);
  // The callback gets the handle's own record, and hInstance and pfnDlgProc are read after it
  // returns, so a change to them counts. The template was copied earlier, so a change to that does
  // not. The dialog gets the same record as lParam, not the caller's structure.
  if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback) psp.pfnCallback(nullptr, PSPCB_CREATE, &psp);
  p.hwnd = user::CreateDialogFromTemplate(psp.hInstance, p.templ.data(), p.templ.size(), s.hwnd, psp.pfnDlgProc,
                                          reinterpret_cast<LPARAM>(&psp));
  if (!p.hwnd) return false;
  RECT area = PageArea(s);
  SetWindowPos(p.hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOACTIVATE);
  return true;
}

void UpdateHelp(Sheet& s) {
  HWND help = GetDlgItem(s.hwnd, IDHELP);
  if (help && s.current >= 0) EnableWindow(help, (s.pages[s.current].handle->Page().dwFlags & PSP_HASHELP) != 0);
}

// Shows page `index`; false when it cannot be made.
bool Show(Sheet& s, int index) {
  if (!MakePage(s, index)) return false;
  int old = s.current;
  // Set before PSN_SETACTIVE, so a page that asks the sheet for the current page while handling it
  // gets itself. When MakePage fails, `current` is untouched and the old page stays in front.
  s.current = index;
  NotifyPage(s, index, PSN_SETACTIVE);
  if (old >= 0 && old != index && s.pages[old].hwnd) ShowWindow(s.pages[old].hwnd, SW_HIDE);
  ShowWindow(s.pages[index].hwnd, SW_SHOW);
  // Placed on top as the active child, the page hears WM_CHILDACTIVATE, as
  // pages do on Windows each time they are shown.
  SetWindowPos(s.pages[index].hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SendMessageW(s.tab, TCM_SETCURSEL, index, 0);
  UpdateHelp(s);
  return true;
}

// Asks the page in front whether it may be left.
bool MayLeave(Sheet& s) { return s.current < 0 || !NotifyPage(s, s.current, PSN_KILLACTIVE); }

void SetApply(Sheet& s) {
  bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const SheetPage& p) { return p.changed; });
  if (HWND apply = GetDlgItem(s.hwnd, ID_APPLY_NOW)) EnableWindow(apply, any);
}

// PSN_APPLY to every page made; false when a page refused.
bool Apply(Sheet& s, bool closing) {
  if (!MayLeave(s)) return false;
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
    // Pages get TRUE in lParam for OK and FALSE for Apply. The first refusal stops the round:
    // pages before it have already applied, and the `changed` marks stay, so Apply remains
    // enabled. PSNRET_INVALID also brings the refusing page to the front;
    // PSNRET_INVALID_NOCHANGEPAGE leaves the current one there.
    LRESULT r = NotifyPage(s, i, PSN_APPLY, closing);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (r == PSNRET_INVALID && i != s.current) Show(s, i);
      return false;
    }
  }
  s.applied = true;
  for (auto& p : s.pages) p.changed = false;
  SetApply(s);
  return true;
}

void Cancel(Sheet& s) {
  if (s.current >= 0 && NotifyPage(s, s.current, PSN_QUERYCANCEL)) return;
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) NotifyPage(s, i, PSN_RESET, FALSE);
  // Changes applied earlier are not undone by Cancel, so the caller then gets 1 and not 0.
  EndDialog(s.hwnd, s.applied ? 1 : 0);
}

int IndexOfPage(Sheet& s, HWND page) {
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i)
    if (s.pages[i].hwnd == page) return i;
  return -1;
}

void Switch(Sheet& s, int to) {
  if (to < 0 || to >= static_cast<int>(s.pages.size()) || to == s.current) return;
  if (!MayLeave(s)) return;
  Show(s, to);
}

// Lays the sheet out around the largest page: the tab control, then the
// buttons in a row at the bottom right.
void Layout(Sheet& s) {
  int bx, by;
  user::DialogUnits(s.hwnd, &bx, &by);
  int w = 0, h = 0;
  for (const auto& p : s.pages) {
    // A dialog unit is a quarter of the base width across and an eighth of the base height down:
    // with a base width of 6, a page 200 units wide takes 300 pixels.
    w = std::max<int>(w, MulDiv(p.units.cx, bx, 4));
    h = std::max<int>(h, MulDiv(p.units.cy, by, 8));
  }
  int margin = MulDiv(7, bx, 4);
  RECT area{0, 0, w, h};
  // With TRUE the message goes from the wanted page area to the tab control's outer size. That
  // depends on the tabs and their font, so Fill has to run before Layout.
  SendMessageW(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  int tabW = area.right - area.left, tabH = area.bottom - area.top;
  MoveWindow(s.tab, margin, margin, tabW, tabH, FALSE);
  int bw = MulDiv(50, bx, 4), bh = MulDiv(14, by, 8), gap = MulDiv(4, bx, 4);
  int y = margin + tabH + margin;
  int x = margin + tabW;
  // Placed from the right edge leftwards, so they read OK, Cancel, Apply, Help. A button that was
  // not created takes no room. With a base width of 6 a button is 75 pixels and the gap 6: from a
  // right edge of 400, Help starts at 325 and Apply at 244.
  for (int id : {IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK}) {
    HWND b = GetDlgItem(s.hwnd, id);
    if (!b) continue;
    x -= bw;
    MoveWindow(b, x, y, bw, bh, FALSE);
    x -= gap;
  }
  RECT frame{0, 0, margin + tabW + margin, y + bh + margin};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_EXSTYLE)));
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  SetWindowPos(s.hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - fw) / 2, (GetSystemMetrics(SM_CYSCREEN) - fh) / 2, fw,
               fh, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Fill(Sheet& s) {
  for (auto& p : s.pages) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = p.handle->title.data();
    SendMessageW(s.tab, TCM_INSERTITEMW, SendMessageW(s.tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(s.tab, WM_SETFONT, SendMessageW(s.hwnd, WM_GETFONT, 0, 0), FALSE);
}

LRESULT SheetMessage(Sheet& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int i = IndexOfPage(s, reinterpret_cast<HWND>(wParam));
      if (i >= 0) s.pages[i].changed = msg == PSM_CHANGED;
      SetApply(s);
      return TRUE;
    }
    // A page handle in lParam wins over the index in wParam. The answer tells whether the page is
    // now in front, as the current page may refuse to be left.
    case PSM_SETCURSEL: {
      int to = static_cast<int>(wParam);
      if (lParam)
        for (int i = 0; i < static_cast<int>(s.pages.size()); ++i)
          if (s.pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) to = i;
      Switch(s, to);
      return s.current == to;
    }
    case PSM_GETCURRENTPAGEHWND:
      return s.current >= 0 ? reinterpret_cast<LRESULT>(s.pages[s.current].hwnd) : 0;
    case PSM_GETTABCONTROL:
      return reinterpret_cast<LRESULT>(s.tab);
    case PSM_INDEXTOPAGE:
      return wParam < s.pages.size() ? reinterpret_cast<LRESULT>(s.pages[wParam].hwnd) : 0;
    case PSM_PAGETOINDEX:
      return IndexOfPage(s, reinterpret_cast<HWND>(lParam));
    case PSM_PRESSBUTTON: {
      int id = wParam == PSBTN_OK         ? IDOK
               : wParam == PSBTN_CANCEL   ? IDCANCEL
               : wParam == PSBTN_APPLYNOW ? ID_APPLY_NOW
               : wParam == PSBTN_HELP     ? IDHELP
                                          : 0;
      // Posted, not sent, so the click is handled after the page that asked has returned from its
      // own message.
      if (HWND b = id ? GetDlgItem(s.hwnd, id) : nullptr) PostMessageW(b, BM_CLICK, 0, 0);
      return TRUE;
    }
    case PSM_APPLY:
      return Apply(s, false);
    case PSM_CANCELTOCLOSE:
      SetDlgItemTextW(s.hwnd, IDOK, u"Close");
      EnableWindow(GetDlgItem(s.hwnd, IDCANCEL), FALSE);
      return TRUE;
    case PSM_QUERYSIBLINGS:
      for (auto& p : s.pages)
        if (p.hwnd)
          if (LRESULT r = SendMessageW(p.hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
      return 0;
    case PSM_REBOOTSYSTEM:
      s.result |= ID_PSREBOOTSYSTEM;
      return TRUE;
    case PSM_RESTARTWINDOWS:
      s.result |= ID_PSRESTARTWINDOWS;
      return TRUE;
    case PSM_SETTITLEW: {
      std::u16string title = ResourceText(nullptr, reinterpret_cast<LPCWSTR>(lParam));
      if (wParam & PSH_PROPTITLE) title += u" Properties";
      SetWindowTextW(s.hwnd, title.c_str());
      return TRUE;
    }
    case PSM_GETRESULT:
      return s.result;
  }
  return 0;
}

// WM_INITDIALOG ties the Sheet to the window; messages before it are ignored. It returns FALSE to
// keep the dialog manager from choosing the focus, which PropertySheetW sets once a page is shown.
INT_PTR CALLBACK SheetProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(dlg);
  if (msg == WM_INITDIALOG) {
    s = reinterpret_cast<Sheet*>(lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, lParam);
    s->hwnd = dlg;
    s->tab = GetDlgItem(dlg, IDC_TABCONTROL);
    Fill(*s);
    Layout(*s);
    return FALSE;
  }
  if (!s) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // When a page refuses, the sheet stays open. Otherwise the result is 1, or the restart
          // and reboot flags if a page has set them.
          if (Apply(*s, true)) EndDialog(dlg, s->result ? s->result : 1);
          return TRUE;
        case IDCANCEL:
          Cancel(*s);
          return TRUE;
        case ID_APPLY_NOW:
          Apply(*s, false);
          return TRUE;
        case IDHELP:
          if (s->current >= 0) NotifyPage(*s, s->current, PSN_HELP);
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm->hwndFrom != s->tab) return FALSE;
      if (nm->code == TCN_SELCHANGING) {
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, MayLeave(*s) ? FALSE : TRUE);
        return TRUE;
      }
      // The tab control has already moved its selection, and the old page agreed at
      // TCN_SELCHANGING, so it is not asked again. If the new page cannot be made, the selection
      // goes back to the page still shown.
      if (nm->code == TCN_SELCHANGE) {
        int to = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        if (!Show(*s, to)) SendMessageW(s->tab, TCM_SETCURSEL, s->current, 0);
        return TRUE;
      }
      return FALSE;
    }
  }
  // The dialog manager hands DWLP_MSGRESULT to the sender when this procedure returns TRUE, so the
  // answer travels that way and not as the return value.
  if (msg >= PSM_SETCURSEL && msg <= PSM_GETRESULT) {
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, SheetMessage(*s, msg, wParam, lParam));
    return TRUE;
  }
  return FALSE;
}

// Ctrl+Tab and Ctrl+Shift+Tab move between pages wherever the focus is.
bool PageKey(Sheet& s, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
  if (!IsChild(s.hwnd, msg.hwnd) && msg.hwnd != s.hwnd) return false;
  int n = static_cast<int>(s.pages.size());
  if (n < 2) return true;
  bool back = GetKeyState(VK_SHIFT) & 0x8000;
  // Going back adds n - 1 instead of subtracting 1, which keeps the sum from going negative: from
  // page 0 of 3, (0 + 2) % 3 is 2, the last page.
  Switch(s, (s.current + (back ? n - 1 : 1)) % n);
  return true;
}

INT_PTR RunSheet(Sheet& s, HWND owner) {
  HWND dlg = s.hwnd;
  // EnableWindow returns zero when the window was enabled before. An owner that was already
  // disabled is left alone and not enabled at the end.
  bool disabled = owner && IsWindowEnabled(owner) && !EnableWindow(owner, FALSE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  UpdateWindow(dlg);
  INT_PTR result = -1;
  MSG msg;
  for (;;) {
    // EndDialog marks the dialog as ended and the window is destroyed below, so the mark is looked
    // at before waiting for another message. If the window has gone some other way, the result
    // stays -1.
    auto w = user::FindQuiet(dlg);
    if (!w || !w->dialog) break;
    if (w->dialog->ended) {
      result = w->dialog->result;
      break;
    }
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is put back so that the caller's own message loop sees it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (PageKey(s, msg)) continue;
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Before DestroyWindow on purpose: while the owner is disabled, Windows would activate some
  // other window when the sheet goes.
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  return result;
}

// The sizes and positions here are provisional, since Layout sets the real ones. WM_INITDIALOG
// arrives during creation and runs Fill and Layout, so s.pages must be complete before this call.
// Apply and Help exist only on request, which is why other functions test GetDlgItem for null.
HWND MakeSheetWindow(Sheet& s, const PROPSHEETHEADERW& h) {
  std::u16string caption = ResourceText(h.hInstance, h.pszCaption);
  if (h.dwFlags & PSH_PROPTITLE) caption += u" Properties";
  DWORD exStyle = (h.dwFlags & PSH_NOCONTEXTHELP) ? 0 : WS_EX_CONTEXTHELP;
  TemplateWriter t(DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION | WS_SYSMENU, exStyle, 0, 0, 200,
                   150, caption);
  // The pages lie over the tab control: it must not paint over them.
  t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS, 0, 4, 4, 192, 120, IDC_TABCONTROL,
         u"SysTabControl32", u"");
  t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 0, 130, 50, 14, IDOK, u"Button", u"OK");
  t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 130, 50, 14, IDCANCEL, u"Button", u"Cancel");
  if (!(h.dwFlags & PSH_NOAPPLYNOW))
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 0, 130, 50, 14, ID_APPLY_NOW, u"Button", u"&Apply");
  if (h.dwFlags & PSH_HASHELP)
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 130, 50, 14, IDHELP, u"Button", u"Help");
  s.flags = h.dwFlags;
  return user::CreateDialogFromTemplate(h.hInstance, t.Data(), t.Size(), user::ModalOwner(h.hwndParent), SheetProc,
                                        reinterpret_cast<LPARAM>(&s));
}

// The callback comes first because it is given a pointer into the record that `delete` frees. It
// pairs with PSPCB_ADDREF in CreatePropertySheetPageW, as the count does.
void Release(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW& p = page->Page();
  if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback) p.pfnCallback(nullptr, PSPCB_RELEASE, &p);
  delete page;
  --LivePages();
}

}  // namespace

int LivePropertySheetPages() { return LivePages().load(); }

bool PageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record, std::u16string* title) {
  if (!page) return false;
  if (record) std::memcpy(record, page->record.data(), sizeof(PROPSHEETPAGEW));
  if (title) *title = page->title;
  return true;
}

}  // namespace winplat::shell

using namespace winplat::shell;

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* handle = new _PSP;
  handle->record.assign(reinterpret_cast<const BYTE*>(page), reinterpret_cast<const BYTE*>(page) + page->dwSize);
  // A shorter structure is padded with zeros, so fields it lacks read as null. Extra bytes a
  // caller put after the structure were copied too and stay available to the page.
  handle->record.resize(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)));
  PROPSHEETPAGEW& p = handle->Page();
  if (p.dwFlags & PSP_USETITLE) handle->title = ResourceText(p.hInstance, p.pszTitle);
  ++LivePages();
  if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback) p.pfnCallback(nullptr, PSPCB_ADDREF, &p);
  return handle;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  if (!hPSPage) return FALSE;
  Release(hPSPage);
  return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || header->dwSize < 40 || (header->nPages && !header->phpage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (header->dwFlags & PSH_MODELESS) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the sheets here are all modal
    return -1;
  }
  Sheet sheet;
  std::vector<HPROPSHEETPAGE> handles;
  for (UINT i = 0; i < header->nPages; ++i) {
    // The array is stepped by the first record's dwSize and not by sizeof, so records with the
    // caller's own data at the end are found in the right place.
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* p = reinterpret_cast<const PROPSHEETPAGEW*>(reinterpret_cast<const BYTE*>(header->ppsp) +
                                                        static_cast<size_t>(i) * header->ppsp->dwSize);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(p);
      if (h) handles.push_back(h);
    } else if (header->phpage[i]) {
      handles.push_back(header->phpage[i]);
    }
  }
  // `handles` keeps the pages that are left out as well, so that they are released at the end.
  // Without PSP_USETITLE the tab shows the template's title.
  for (HPROPSHEETPAGE h : handles) {
    SheetPage p{h, PageTemplate(h)};
    auto t = winplat::user::ReadDialogTemplate(p.templ.data(), p.templ.size());
    if (!t) continue;  // a page whose template is missing or damaged is left out
    if (!(h->Page().dwFlags & PSP_USETITLE)) h->title = t->title;
    p.units = SIZE{t->cx, t->cy};
    sheet.pages.push_back(std::move(p));
  }
  INT_PTR result = -1;
  if (!sheet.pages.empty()) {
    HWND owner = winplat::user::ModalOwner(header->hwndParent);
    if (MakeSheetWindow(sheet, *header)) {
      UINT start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
      if (start >= sheet.pages.size()) start = 0;
      // If the start page cannot be made, the first page is tried. When both fail, the sheet is
      // destroyed without being shown and the result stays -1.
      if (Show(sheet, static_cast<int>(start)) || Show(sheet, 0)) {
        if (HWND first = GetNextDlgTabItem(sheet.pages[sheet.current].hwnd, nullptr, FALSE)) SetFocus(first);
        result = RunSheet(sheet, owner);
      } else {
        DestroyWindow(sheet.hwnd);
      }
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  // The sheet takes over the handles it was given, whether or not it could be shown, so the caller
  // must not destroy them afterwards. The page windows were given pointers into these records and
  // are gone by now.
  for (HPROPSHEETPAGE h : handles) Release(h);
  return result;
}
