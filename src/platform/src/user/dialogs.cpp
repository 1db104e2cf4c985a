// Dialog boxes: made from their template in dialog units of the template's
// font, run by DefDlgProcW around the application's dialog procedure, and,
// when modal, inside their own message loop with the owner disabled.
#include "user/dialogs.h"

#include <win/process.h>

#include "module/loader.h"
#include "user/dialog_template.h"
#include "user/messages.h"
#include "user/wm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace winplat::user {

namespace {

// The size TemplateBytes gives the parser for a template that is not found inside a resource:
// 1048576 bytes.
constexpr size_t kUnboundedTemplate = 1 << 20;

// Turns the class ordinals a template may use into class names. Null for any other value makes
// CreateItem fail.
const char16_t* ControlClassOf(WORD atom) {
  switch (atom) {
    case 0x80:
      return u"Button";
    case 0x81:
      return u"Edit";
    case 0x82:
      return u"Static";
    case 0x83:
      return u"ListBox";
    case 0x84:
      return u"ScrollBar";
    case 0x85:
      return u"ComboBox";
  }
  return nullptr;
}

// Base units of a font, as Windows measures them: the average width of the
// 52 letters, rounded, and the font's height.
void BaseUnitsOf(HFONT font, int* x, int* y) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE size{};
  const char16_t* letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Dividing the width of 52 letters by 26 gives twice the average, and adding one before halving
  // rounds it. A width of 390 gives 15, then 16 / 2 = 8, for an average of 7.5.
  GetTextExtentPoint32W(dc, letters, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *x = (size.cx / 26 + 1) / 2;
  *y = tm.tmHeight;
  // If measuring failed the values are zero, which would shrink every control to nothing, so fixed
  // units take over.
  if (*x <= 0) *x = 8;
  if (*y <= 0) *y = 16;
}

// `owned` tells the caller whether the font has to be deleted later; it stays false for stock
// fonts.
HFONT TemplateFont(const DialogTemplateData& t, bool* owned) {
  *owned = false;
  if (!t.hasFont) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  int points = t.pointSize == 0x7FFF ? 8 : t.pointSize;
  // A negative height asks for the character height without internal leading. At 96 dots per inch,
  // 8 points give MulDiv(8, 96, 72) = 11, so the height is -11.
  lf.lfHeight = -MulDiv(points, 96, 72);
  lf.lfWeight = t.weight;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  // The name is cut to fit; the zeroed structure supplies the terminator.
  size_t n = std::min<size_t>(t.typeface.size(), LF_FACESIZE - 1);
  std::copy_n(t.typeface.data(), n, lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  *owned = font != nullptr;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height:
// with base units of 8 by 16, a control of 50 by 14 becomes 100 by 28 pixels. Width and height are
// scaled by themselves, so equal controls come out equal wherever they stand.
RECT ToPixels(int baseX, int baseY, int x, int y, int cx, int cy) {
  int left = MulDiv(x, baseX, 4);
  int top = MulDiv(y, baseY, 8);
  return RECT{left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
}

POINT DialogPosition(const DialogTemplateData& t, HWND owner, const RECT& frame, const RECT& units) {
  int w = frame.right - frame.left;
  int h = frame.bottom - frame.top;
  // Centred on the screen, not on the owner. The lower bound of 0 keeps the top left corner
  // visible when the dialog is larger than the screen.
  if (t.style & (DS_CENTER | DS_CENTERMOUSE))
    return POINT{std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2),
                 std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2)};
  POINT p{units.left, units.top};
  // Template positions count from the owner's client area unless DS_ABSALIGN makes them screen
  // coordinates.
  if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &p);
  return p;
}

bool CreateItem(HWND dlg, HINSTANCE instance, const DialogItemData& item, int baseX, int baseY, HFONT font,
                bool setFont) {
  std::u16string cls;
  if (item.windowClass.ordinal) {
    const char16_t* name = ControlClassOf(item.windowClass.id);
    if (!name) return false;
    cls = name;
  } else {
    cls = item.windowClass.name;
  }
  std::u16string title;
  if (item.title.ordinal) {
    // An ordinal title travels as 0xFFFF followed by the id. DefWindowProcW recognises this form
    // and does not store it as text.
    title = {0xFFFF, static_cast<char16_t>(item.title.id)};
  } else {
    title = item.title.name;
  }
  RECT r = ToPixels(baseX, baseY, item.x, item.y, item.cx, item.cy);
  // This copy lives only until the function returns, so a control has to take what it needs from
  // its creation data while it is being created.
  std::vector<BYTE> data = item.creationData;
  DWORD style = item.style | WS_CHILD;
  DWORD exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
  // Dialogs draw the border of an edit or list box sunken, as Windows has
  // since its three-dimensional look.
  if ((style & WS_BORDER) && (cls == u"Edit" || cls == u"ListBox")) {
    style &= ~WS_BORDER;
    exStyle |= WS_EX_CLIENTEDGE;
  }
  // For a child window the menu parameter carries the control id, the one GetDlgItem later
  // searches for.
  HWND ctl = CreateWindowExW(exStyle, cls.c_str(), title.c_str(), style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance,
                             data.empty() ? nullptr : data.data());
  if (!ctl) return false;
  // Sent only when the template names a font; otherwise the control keeps its own default. No
  // redraw is asked for, as the dialog is still hidden.
  if (setFont) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return true;
}

// Null for a window that is no dialog, and again once WM_NCDESTROY has dropped the state. The
// pointer is not an owner, so fetch it anew after sending messages that might destroy the dialog.
DialogState* StateOf(HWND dlg) {
  auto w = FindQuiet(dlg);
  return w ? w->dialog.get() : nullptr;
}

// The procedure is read from the window's extra bytes each time, so an application can replace it
// with SetWindowLongPtrW while the dialog is running.
DLGPROC ProcOf(HWND dlg) { return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC)); }

// Messages whose answer a dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
    // CreateDialogFromTemplate uses this return value to decide about the initial focus.
    case WM_INITDIALOG:
      return true;
  }
  return false;
}

HWND FirstTabItem(HWND dlg) {
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  return first;
}

void RestoreFocus(HWND dlg) {
  DialogState* s = StateOf(dlg);
  // The remembered control may have been destroyed or moved elsewhere in the meantime, so it
  // counts only while it is still inside the dialog.
  HWND target = s && s->lastFocus && IsChild(dlg, s->lastFocus) ? s->lastFocus : FirstTabItem(dlg);
  if (target) SetFocus(target);
}

// Runs for messages the dialog procedure did not handle, and for all of them while no procedure is
// set. What has no case here goes on to DefWindowProcW.
LRESULT DefaultDialog(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself for the brush, which gives its procedure the chance to supply one.
      // Unanswered, the message ends in CtlColor of the default window procedure.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
      if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT r;
      GetClientRect(dlg, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        RestoreFocus(dlg);
      } else if (DialogState* s = StateOf(dlg)) {
        HWND focus = GetFocus();
        // Remembered on deactivation, so that RestoreFocus can return to the same control when the
        // dialog becomes active again.
        if (focus && IsChild(dlg, focus)) s->lastFocus = focus;
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dlg);
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      // A disabled Cancel button means the dialog must not be closed now, so the request ends in a
      // beep.
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Closing is only a Cancel command to the dialog procedure. Nothing is destroyed here; the
      // procedure has to end the dialog itself.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_GETFONT: {
      DialogState* s = StateOf(dlg);
      return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    }
    // The answer holds the id in the low word and DC_HASDEFID in the high word. Zero means no
    // default button, and EnterId then falls back to IDOK.
    case DM_GETDEFID: {
      HWND child = GetWindow(dlg, GW_CHILD);
      for (; child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      HWND child = GetWindow(dlg, GW_CHILD);
      for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
        LRESULT code = SendMessageW(child, WM_GETDLGCODE, 0, 0);
        // Only push buttons may pass: BM_SETSTYLE would turn a check box or radio button into a
        // push button.
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
        bool isDefault = GetDlgCtrlID(child) == static_cast<int>(wParam);
        SendMessageW(child, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      }
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND focus = GetFocus();
      // The meaning of wParam depends on lParam: a window handle when it is nonzero, otherwise a
      // direction, with nonzero for backwards.
      HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dlg, focus, wParam != 0);
      if (next) {
        SetFocus(next);
        // Selects the whole text, so that typing replaces it.
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    case WM_NCDESTROY: {
      auto w = FindQuiet(dlg);
      if (w && w->dialog) {
        // The controls were given this font, so it is deleted only now, when the child windows are
        // already gone. Dropping the state also ends the loop in RunModal if the dialog is
        // destroyed without EndDialog.
        if (w->dialog->ownsFont) DeleteObject(w->dialog->font);
        w->dialog.reset();
      }
      return DefWindowProcW(dlg, msg, wParam, lParam);
    }
  }
  return DefWindowProcW(dlg, msg, wParam, lParam);
}

}  // namespace

size_t TemplateBytes(const void* data) {
  size_t inResource = detail::ResourceBytesFrom(data);
  return inResource ? inResource : kUnboundedTemplate;
}

// RunModal disables the window returned here, so a parent is first resolved through RootOf. An
// invalid handle gives no owner.
HWND ModalOwner(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  return RootOf(parent);
}

int EnterId(HWND dlg) {
  HWND focus = GetFocus();
  // A focused push button takes Enter before the default button does.
  if (focus && IsChild(dlg, focus) &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
    return GetDlgCtrlID(focus);
  LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param) {
  // Has to come before CreateWindowExW, which names this class by its atom when the template gives
  // none.
  RegisterDialogClass();
  auto t = ReadDialogTemplate(data, size);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool owned = false;
  HFONT font = TemplateFont(*t, &owned);
  int baseX, baseY;
  BaseUnitsOf(font, &baseX, &baseY);
  DWORD style = t->style;
  DWORD exStyle = t->exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  // A dialog used as a control has no caption of its own, and WS_EX_CONTROLPARENT lets Collect put
  // its controls into the parent's tab order.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT units = ToPixels(baseX, baseY, t->x, t->y, t->cx, t->cy);
  RECT frame{0, 0, units.right - units.left, units.bottom - units.top};
  // The template gives the size of the client area, so the frame is added around it. The styles
  // must be final by now, since they decide how thick the frame is.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  POINT at{units.left, units.top};
  // A child dialog keeps its template position, which already counts from the parent's client
  // area.
  if (!(style & WS_CHILD)) at = DialogPosition(*t, parent, frame, units);
  std::u16string cls = t->windowClass.present && !t->windowClass.ordinal ? t->windowClass.name : u"";
  // Points into `cls` or packs an atom into the pointer, so `cls` must live until the window is
  // created.
  LPCWSTR clsName =
      cls.empty()
          ? reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(t->windowClass.ordinal ? t->windowClass.id : kDialogAtom))
          : cls.c_str();
  // Created hidden even if the template says visible, so that the controls and WM_INITDIALOG are
  // finished before anything is shown further down.
  HWND dlg = CreateWindowExW(exStyle, clsName, t->title.c_str(), style & ~WS_VISIBLE, at.x, at.y,
                             frame.right - frame.left, frame.bottom - frame.top, parent, nullptr, instance, nullptr);
  if (!dlg) {
    // No window exists that could free the font. Once the state below is set, WM_NCDESTROY does
    // it.
    if (owned) DeleteObject(font);
    return nullptr;
  }
  {
    auto w = FindQuiet(dlg);
    std::lock_guard lock(UserLock());
    // Until this point DefDlgProcW finds no state and does not call the dialog procedure, so the
    // creation messages such as WM_NCCREATE never reach it.
    w->dialog = std::make_unique<DialogState>();
    w->dialog->font = font;
    w->dialog->ownsFont = owned;
    w->dialog->baseX = baseX;
    w->dialog->baseY = baseY;
    // An application's own dialog class may have reserved too few extra bytes for the procedure's
    // slot; nothing is written then.
    if (w->extra.size() >= DWLP_USER + sizeof(LONG_PTR))
      std::memcpy(w->extra.data() + DWLP_DLGPROC, &proc, sizeof proc);
  }
  if (t->hasFont) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const auto& item : t->items) {
    // Creating a control sends messages that can run application code, and that code may destroy
    // the dialog.
    if (!IsWindow(dlg)) return nullptr;
    if (!CreateItem(dlg, instance, item, baseX, baseY, font, t->hasFont) && !(t->style & DS_NOFAILCREATE)) {
      // Destroying the dialog also frees its font through WM_NCDESTROY. The error is set
      // afterwards so that the destruction cannot overwrite it.
      DestroyWindow(dlg);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  }
  HWND first = FirstTabItem(dlg);
  // A nonzero answer asks for the focus to be set on `first`; zero means the procedure has dealt
  // with the focus itself.
  LRESULT focusIt = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  if (DialogState* s = StateOf(dlg); s && focusIt && first && IsWindow(first)) {
    // Stored even when the dialog is not active yet: RestoreFocus then finds it at the next
    // activation.
    s->lastFocus = first;
    if (GetActiveWindow() == dlg || (style & WS_CHILD)) SetFocus(first);
  }
  if (style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  return IsWindow(dlg) ? dlg : nullptr;
}

INT_PTR RunModal(HWND dlg, HWND owner) {
  auto w = FindQuiet(dlg);
  if (!w || !w->dialog) return -1;
  w->dialog->modal = true;
  // EnableWindow returns whether the window was disabled before, so this is true only if this call
  // disabled it. An owner that was already disabled, perhaps by another dialog, is not enabled at
  // the end.
  bool disabled = owner && IsWindowEnabled(owner) && !EnableWindow(owner, FALSE);
  // The procedure may have called EndDialog during WM_INITDIALOG already. The loop then stops on
  // its first pass with that result.
  if (!w->dialog->ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  INT_PTR result = -1;
  MSG msg;
  for (;;) {
    // Looked up again on each pass, because the last message may have destroyed the dialog. The
    // result is then -1.
    auto live = FindQuiet(dlg);
    if (!live || !live->dialog) break;
    // Tested before GetMessageW, which could otherwise wait for a message that never comes.
    if (live->dialog->ended) {
      result = live->dialog->result;
      break;
    }
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is meant for the outer message loop too, so it is posted again with the same exit
      // code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The owner has to be enabled before the dialog disappears, or the system would pass it over and
  // activate some other window.
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    if (owner && IsWindow(owner) && GetActiveWindow() == dlg) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  return result;
}

}  // namespace winplat::user

using namespace winplat::user;

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindQuiet(hDlg);
  if (!w) return 0;
  DLGPROC proc = w->dialog ? ProcOf(hDlg) : nullptr;
  if (proc) {
    // Cleared first, so that a result left from an earlier message is not returned for this one.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    // If the procedure destroyed the dialog, its extra bytes can no longer be read, so the return
    // value itself is the answer.
    if (!IsWindow(hDlg)) return handled;
    // A nonzero return only says "handled"; the real result is in DWLP_MSGRESULT, except for the
    // messages that answer directly.
    if (handled) return AnswersDirectly(Msg) ? handled : GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
  }
  return DefaultDialog(hDlg, Msg, wParam, lParam);
}

namespace winplat::user {

void RegisterDialogClass() {
  // The initialiser of a static local runs once, even with several threads, so repeated calls cost
  // nothing.
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    // Reserves the room for the message result, the dialog procedure and the application's own
    // value.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32770";
    AddSystemClass(wc, kDialogAtom);
    return true;
  }();
  (void)done;
}

}  // namespace winplat::user

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return CreateDialogFromTemplate(hInstance, lpTemplate, TemplateBytes(lpTemplate), hWndParent, lpDialogFunc,
                                  dwInitParam);
}

namespace {

// Null means the template was not found or not loaded; `size` is set only once the resource is
// found.
const void* FindTemplate(HINSTANCE instance, LPCWSTR name, size_t* size) {
  HRSRC info = FindResourceW(instance, name, RT_DIALOG);
  if (!info) return nullptr;
  const void* data = LockResource(LoadResource(instance, info));
  *size = SizeofResource(instance, info);
  return data;
}

}  // namespace

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  size_t size = 0;
  const void* data = FindTemplate(hInstance, lpTemplateName, &size);
  if (!data) return nullptr;
  return CreateDialogFromTemplate(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  // Must be checked here, since ModalOwner would quietly turn a bad handle into no owner.
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  HWND owner = ModalOwner(hWndParent);
  HWND dlg = CreateDialogFromTemplate(hInstance, hDialogTemplate, TemplateBytes(hDialogTemplate), owner, lpDialogFunc,
                                      dwInitParam);
  if (!dlg) return -1;
  return RunModal(dlg, owner);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  size_t size = 0;
  const void* data = FindTemplate(hInstance, lpTemplateName, &size);
  if (!data) return -1;
  HWND owner = ModalOwner(hWndParent);
  HWND dlg = CreateDialogFromTemplate(hInstance, data, size, owner, lpDialogFunc, dwInitParam);
  if (!dlg) return -1;
  return RunModal(dlg, owner);
}

// Only records the result and hides a modal dialog; RunModal destroys it when its loop sees
// `ended`. A modeless dialog is neither hidden nor destroyed by this call.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  auto w = Find(hDlg);
  if (!w) return FALSE;
  if (!w->dialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  w->dialog->ended = true;
  w->dialog->result = nResult;
  if (w->dialog->modal) {
    // Enabled before the dialog is hidden, so that activation can return to the owner.
    if (w->owner && IsWindow(w->owner)) EnableWindow(w->owner, TRUE);
    ShowWindow(hDlg, SW_HIDE);
    // Wake the modal loop, which may be waiting for a message.
    PostMessageW(hDlg, WM_NULL, 0, 0);
  }
  return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  auto w = Find(hDlg);
  if (!w || !lpRect) return FALSE;
  if (!w->dialog) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  int bx = w->dialog->baseX, by = w->dialog->baseY;
  // Each edge is scaled by itself, so a width can differ by a pixel from ToPixels. With a base
  // width of 7, edges 1 and 3 become 2 and 5, a width of 3, while a width of 2 scales to 4.
  lpRect->left = MulDiv(lpRect->left, bx, 4);
  lpRect->right = MulDiv(lpRect->right, bx, 4);
  lpRect->top = MulDiv(lpRect->top, by, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, by, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
  static LONG units = [] {
    int x, y;
    BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &x, &y);
    // The width goes into the low word and the height into the high word, as DialogUnits unpacks
    // them. The font is measured on the first call only.
    return MAKELONG(x, y);
  }();
  return units;
}

namespace winplat::user {

// A window without dialog state gets the units of the system font.
void DialogUnits(HWND dlg, int* baseX, int* baseY) {
  auto w = FindQuiet(dlg);
  if (w && w->dialog) {
    *baseX = w->dialog->baseX;
    *baseY = w->dialog->baseY;
    return;
  }
  LONG units = GetDialogBaseUnits();
  *baseX = LOWORD(units);
  *baseY = HIWORD(units);
}

}  // namespace winplat::user
