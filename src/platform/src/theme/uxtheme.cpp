// Visual styles over the classic look. Windows without an active theme
// answers OpenThemeData with NULL, and that is this layer's default; the
// test control can turn on a "classic" style whose parts draw what the
// classic controls draw, so that both paths of a control can be exercised.
#include <win/errors.h>
#include <win/gdi.h>
#include <win/process.h>
#include <win/user.h>
#include <win/uxtheme.h>
#include <winplat/testctl.h>

#include "strings/unicode.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class ThemeClass { kButton, kTab };

// The theme handles now open. A handle is a made-up number, not a pointer, and must only be looked
// up here, never dereferenced. Numbers go up by four and are not given out again after a close, so
// a stale handle is not mistaken for a newer one. The mutex guards both the map and the counter.
struct ThemeTable {
  std::mutex mutex;
  std::map<uintptr_t, ThemeClass> open;
  uintptr_t next = 0x7B000000;
};

// The table is allocated once and never deleted, so it can still be used while static objects are
// being destroyed at exit.
ThemeTable& Themes() {
  static ThemeTable* table = new ThemeTable;
  return *table;
}

// Read without the table's lock. It governs only whether new handles are given out: those already
// open keep working after the theme is turned off, because Find doesn't look at it.
std::atomic<bool> g_active{false};

constexpr DWORD kPropIdUnsupported = 0x80070490;  // E_PROP_ID_UNSUPPORTED

// Copies the class out under the lock, so callers draw without holding it. On failure `*kind` is
// left unset and must not be read.
bool Find(HTHEME theme, ThemeClass* kind) {
  ThemeTable& t = Themes();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(reinterpret_cast<uintptr_t>(theme));
  if (it == t.open.end()) return false;
  *kind = it->second;
  return true;
}

// Runs `draw` with the DC clipped to the clip rectangle, when one is given.
template <class F>
void Clipped(HDC hdc, LPCRECT clip, F&& draw) {
  // Saving and restoring the whole DC brings back the caller's clip region; intersecting can only
  // narrow that region, never widen it.
  int saved = SaveDC(hdc);
  if (clip) IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
  draw();
  RestoreDC(hdc, saved);
}

}  // namespace

namespace winplat::test {
// Windows tells every window when the theme changes; here, the windows of
// the thread that changed it.
void SetThemeActive(bool on) {
  // The exchange stores and compares in one step, so setting the value it already has sends no
  // messages.
  if (g_active.exchange(on) == on) return;
  // The windows are gathered first and told afterwards, because a handler of the message may
  // create or destroy windows, which would disturb the enumeration.
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND top, LPARAM p) {
        auto* list = reinterpret_cast<std::vector<HWND>*>(p);
        // TRUE here means "go on with the next window", not success.
        if (GetWindowThreadProcessId(top, nullptr) != GetCurrentThreadId()) return TRUE;
        list->push_back(top);
        EnumChildWindows(
            top,
            [](HWND child, LPARAM q) {
              reinterpret_cast<std::vector<HWND>*>(q)->push_back(child);
              return TRUE;
            },
            p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  // A handler called earlier in this loop may have destroyed a window further down the list.
  for (HWND w : windows)
    if (IsWindow(w)) SendMessageW(w, WM_THEMECHANGED, 0, 0);
}
}  // namespace winplat::test

BOOL WINAPI IsThemeActive(void) { return g_active ? TRUE : FALSE; }
BOOL WINAPI IsAppThemed(void) { return IsThemeActive(); }

HTHEME WINAPI OpenThemeData(HWND, LPCWSTR pszClassList) {
  if (!g_active || !pszClassList) {
    SetLastError(kPropIdUnsupported);
    return nullptr;
  }
  // The first class of the list that this style knows.
  std::u16string list(pszClassList);
  size_t at = 0;
  // The `<=` lets an empty list or a trailing semicolon yield one empty name, which matches
  // nothing. For "Foo;Button" the first pass ends at 3, the second starts at 4 and finds the
  // button class; after the last name `at` exceeds the size and the loop stops.
  while (at <= list.size()) {
    size_t end = list.find(u';', at);
    if (end == std::u16string::npos) end = list.size();
    std::u16string name = list.substr(at, end - at);
    ThemeClass kind;
    bool known = true;
    if (winplat::detail::EqualsNoCase(name, u"Button"))
      kind = ThemeClass::kButton;
    else if (winplat::detail::EqualsNoCase(name, u"Tab"))
      kind = ThemeClass::kTab;
    else
      known = false;
    if (known) {
      ThemeTable& t = Themes();
      std::lock_guard lock(t.mutex);
      uintptr_t value = t.next;
      t.next += 4;
      t.open.emplace(value, kind);
      return reinterpret_cast<HTHEME>(value);
    }
    at = end + 1;
  }
  SetLastError(kPropIdUnsupported);
  return nullptr;
}

HRESULT WINAPI CloseThemeData(HTHEME hTheme) {
  ThemeTable& t = Themes();
  std::lock_guard lock(t.mutex);
  // Closing a handle a second time finds nothing to erase and gives E_HANDLE.
  return t.open.erase(reinterpret_cast<uintptr_t>(hTheme)) ? S_OK : E_HANDLE;
}

HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCRECT pRect,
                                   LPCRECT pClipRect) {
  ThemeClass kind;
  if (!Find(hTheme, &kind)) return E_HANDLE;
  if (!pRect) return E_POINTER;
  if (GetObjectType(hdc) != OBJ_DC && GetObjectType(hdc) != OBJ_MEMDC) return E_HANDLE;
  Clipped(hdc, pClipRect, [&] {
    // DrawEdge and InflateRect may change the rectangle they get, so they work on a copy of the
    // caller's.
    RECT r = *pRect;
    if (kind == ThemeClass::kButton && iPartId == BP_PUSHBUTTON) {
      // The classic push button: raised, or sunken and flat while pressed.
      if (iStateId == PBS_PRESSED) {
        DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
      } else {
        // The default button's frame takes the outermost pixel, and the raised edge is then drawn
        // inside it.
        if (iStateId == PBS_DEFAULTED) {
          FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
          InflateRect(&r, -1, -1);
        }
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      }
    } else if (kind == ThemeClass::kTab && iPartId == TABP_PANE) {
      DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    } else {
      // A part this style doesn't know is still painted, as a plain button face, and the call
      // succeeds.
      FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
  });
  return S_OK;
}

HRESULT WINAPI GetThemeBackgroundContentRect(HTHEME hTheme, HDC, int iPartId, int, LPCRECT pBoundingRect,
                                             LPRECT pContentRect) {
  ThemeClass kind;
  if (!Find(hTheme, &kind)) return E_HANDLE;
  if (!pBoundingRect || !pContentRect) return E_POINTER;
  *pContentRect = *pBoundingRect;
  // The inset goes by part and not by state, so content doesn't shift when a button is pressed or
  // becomes the default. A push button of 0,0,75,23 gives 3,3,72,20.
  int inset = 0;
  if (kind == ThemeClass::kButton && iPartId == BP_PUSHBUTTON) inset = 3;
  if (kind == ThemeClass::kTab && iPartId == TABP_PANE) inset = 2;
  InflateRect(pContentRect, -inset, -inset);
  return S_OK;
}

HRESULT WINAPI DrawThemeText(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, LPCWSTR pszText, int cchText,
                             DWORD dwTextFlags, DWORD, LPCRECT pRect) {
  ThemeClass kind;
  if (!Find(hTheme, &kind)) return E_HANDLE;
  // A null text is accepted only with a count of zero; with -1 there would be no string to
  // measure.
  if (!pRect || (!pszText && cchText)) return E_POINTER;
  bool disabled = kind == ThemeClass::kButton && iPartId == BP_PUSHBUTTON && iStateId == PBS_DISABLED;
  RECT r = *pRect;
  std::u16string text = pszText ? (cchText < 0 ? std::u16string(pszText) : std::u16string(pszText, cchText)) : u"";
  int mode = SetBkMode(hdc, TRANSPARENT);
  COLORREF color = SetTextColor(hdc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  // The text is a local copy with no spare room, so DT_MODIFYSTRING, which lets DrawTextW write a
  // longer string back, is taken out.
  int drawn = DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &r, dwTextFlags & ~DT_MODIFYSTRING);
  SetTextColor(hdc, color);
  SetBkMode(hdc, mode);
  // Zero from DrawTextW means failure only when there was something to draw.
  return drawn || text.empty() ? S_OK : E_FAIL;
}

HRESULT WINAPI DrawThemeEdge(HTHEME hTheme, HDC hdc, int, int, LPCRECT pDestRect, UINT uEdge, UINT uFlags,
                             LPRECT pContentRect) {
  ThemeClass kind;
  if (!Find(hTheme, &kind)) return E_HANDLE;
  if (!pDestRect) return E_POINTER;
  RECT r = *pDestRect;
  // BF_ADJUST makes DrawEdge shrink `r` to the area inside the edge, and that is what the caller
  // receives as the content rectangle.
  if (!DrawEdge(hdc, &r, uEdge, uFlags | BF_ADJUST)) return E_FAIL;
  if (pContentRect) *pContentRect = r;
  return S_OK;
}
