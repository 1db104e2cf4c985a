// What every control shares: its state hung on the window (window extra
// bytes 0), the notifications to its parent, its font and the colours the
// parent chooses for it.
#pragma once

#include <win/commctrl.h>
#include <win/user.h>

#include <string>

namespace winplat::controls {

// The control's state, made at WM_NCCREATE and freed at WM_NCDESTROY.
template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
template <class T>
T* AttachState(HWND hwnd) {
  T* s = new T;
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <class T>
void FreeState(HWND hwnd) {
  delete StateOf<T>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

// What most controls answer alike: all of their painting in WM_PAINT (the
// background with the rest, so WM_ERASEBKGND does nothing), and the font of
// WM_SETFONT kept in the state's `font`. True when `msg` was one of these,
// with its answer in `*answer`.
template <class T>
bool AnswerPaintAndFont(HWND hwnd, T* s, UINT msg, WPARAM wParam, LPARAM lParam, void (*paint)(HWND, HDC, T*),
                        LRESULT* answer) {
  *answer = 0;
  switch (msg) {
    case WM_ERASEBKGND:
      *answer = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return true;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    case WM_GETFONT:
      *answer = reinterpret_cast<LRESULT>(s->font);
      return true;
  }
  return false;
}

DWORD StyleOf(HWND hwnd);
int IdOf(HWND hwnd);
// WM_COMMAND with the control's id and `code` to its parent.
void Command(HWND hwnd, WORD code);
// WM_NOTIFY to the parent; fills in the header.
LRESULT Notify(HWND hwnd, UINT code, NMHDR* header);
// The parent's brush for the control (WM_CTLCOLOR*), which also sets the
// DC's colours; the system's when the parent gives none.
HBRUSH ParentBrush(HWND hwnd, HDC dc, UINT ctlColorMessage);
// The font to draw with: the one set with WM_SETFONT, else the system's.
HFONT FontOr(HFONT font);
// Height of a line of text in the font.
int LineHeight(HFONT font);
int TextWidth(HDC dc, const std::u16string& text);
// Registers a system class with one pointer of window extra bytes.
void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style, HCURSOR cursor, HBRUSH background,
                          ATOM atom = 0);

void RegisterButton();
void RegisterStatic();
void RegisterEdit();
void RegisterListBox();
void RegisterComboBox();
void RegisterScrollBar();
void RegisterUpDown();
void RegisterTrackbar();
void RegisterTab();
void RegisterListView();

}  // namespace winplat::controls
