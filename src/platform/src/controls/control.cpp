/*
 * Common plumbing for the controls: their style and id, messages to the parent, text measuring and
 * class registration. A control's window procedure calls these helpers with its own window, and
 * they keep no state between calls. EnsureSystemClasses registers the dialog class and the control
 * classes a single time, and both InitCommonControls entry points lead to it.
 */
#include "controls/control.h"

#include "user/wm.h"

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::controls {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
int IdOf(HWND hwnd) { return GetDlgCtrlID(hwnd); }

void Command(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IdOf(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// The message is sent, not posted, so the header may sit on the caller's stack. The result is the
// parent's answer, or 0 without a parent.
LRESULT Notify(HWND hwnd, UINT code, NMHDR* header) {
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(IdOf(hwnd));
  header->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

HBRUSH ParentBrush(HWND hwnd, HDC dc, UINT msg) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, msg, reinterpret_cast<WPARAM>(dc), 0));
  return brush;
}

HFONT FontOr(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

int LineHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Failed metrics leave the zeroed height, so 13 stands in. List boxes divide by this value, so
  // it must stay positive.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HDC dc, const std::u16string& text) {
  SIZE s{};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  return s.cx;
}

void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style, HCURSOR cursor, HBRUSH background,
                          ATOM atom) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // Room for the state pointer that AttachState stores at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  user::AddSystemClass(wc, atom);
}

}  // namespace winplat::controls

namespace winplat::user {

void RegisterDialogClass();

void EnsureSystemClasses() {
  // The static initialiser runs the lambda once, even when first calls race. Nothing inside may
  // call EnsureSystemClasses again.
  static bool done = [] {
    RegisterDialogClass();
    controls::RegisterButton();
    controls::RegisterStatic();
    controls::RegisterEdit();
    controls::RegisterListBox();
    controls::RegisterComboBox();
    controls::RegisterScrollBar();
    controls::RegisterUpDown();
    controls::RegisterTrackbar();
    controls::RegisterTab();
    controls::RegisterListView();
    return true;
  }();
  (void)done;
}

}  // namespace winplat::user

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  // The size must match exactly; the requested class bits are not consulted, and everything is
  // registered.
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  winplat::user::EnsureSystemClasses();
  return TRUE;
}

void WINAPI InitCommonControls(void) { winplat::user::EnsureSystemClasses(); }
