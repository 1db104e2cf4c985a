// Window classes. A class belongs to the module that registered it; a
// CS_GLOBALCLASS class and the platform's own classes (the dialog class and
// the controls) are found from any module. Class names are compared without
// regard to case, as atoms are.
#include "user/wm.h"

#include "base/faults.h"

#include <cstring>

#include <win/strings.h>
#include <winplat/ui_host.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace winplat::user {

namespace {

// Classes in order of registration, guarded by UserLock. They are shared pointers, so whoever
// still holds a class keeps it alive after it leaves the table. Atoms are handed out from 0xC000
// upwards, where Windows puts the atoms of strings.
struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
};

ClassTable& Table() {
  static auto* table = new ClassTable;
  return *table;
}

// Folds unit by unit; beyond ASCII the result depends on the C locale in force. Both sides of a
// comparison must go through it.
std::u16string Folded(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = static_cast<char16_t>(std::towlower(c));
  return out;
}

bool IsAtom(LPCWSTR name) { return IS_INTRESOURCE(name); }

// The atom test has to come first: an atom is a small number in a pointer's place, and reading it
// as a string would crash.
bool Matches(const WindowClass& c, LPCWSTR name) {
  if (IsAtom(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  return Folded(c.name) == Folded(name);
}

// Refuses null and the empty string, so that Matches can be given the name without further checks.
bool ValidName(LPCWSTR name) {
  if (!name) return false;
  if (IsAtom(name)) return reinterpret_cast<ULONG_PTR>(name) != 0;
  return name[0] != 0;
}

// Finds only a class registered by this very module, passing over global classes of others and the
// platform's own. Takes no lock; the caller must hold UserLock.
std::shared_ptr<WindowClass> FindExact(LPCWSTR name, HINSTANCE instance) {
  for (auto& c : Table().classes)
    if (!c->system && c->instance == instance && Matches(*c, name)) return c;
  return nullptr;
}

// Adds a class and returns its atom, or 0 with the last error set. Platform classes skip the
// duplicate check and may bring a fixed atom; with 0 the next free number is used.
ATOM Register(const WNDCLASSEXW& wc, bool system, ATOM atom = 0) {
  std::lock_guard lock(UserLock());
  // Extra bytes are limited to 40 for the class and 296 for each window; negative counts are
  // refused before they are turned into sizes.
  if (!ValidName(wc.lpszClassName) || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40 ||
      wc.cbWndExtra > 40 + 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!system) {
    bool global = wc.style & CS_GLOBALCLASS;
    for (auto& c : Table().classes) {
      // Platform classes don't count as duplicates, so a program may register its own class under
      // a control's name, and FindClass will then prefer it.
      if (!Matches(*c, wc.lpszClassName) || c->system) continue;
      // Two modules may use the same name unless both classes are global, since a lookup from a
      // third module couldn't tell those apart.
      if (c->instance == wc.hInstance || (global && (c->style & CS_GLOBALCLASS))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->atom = atom ? atom : Table().nextAtom++;
  c->name = IsAtom(wc.lpszClassName) ? u"#" + std::u16string() : std::u16string(wc.lpszClassName);
  c->instance = wc.hInstance;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->icon = wc.hIcon;
  c->smallIcon = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
  c->windowExtra = wc.cbWndExtra;
  // Class extra bytes start as zero, which is what GetClassLongPtrW returns until they are set.
  c->extra.assign(wc.cbClsExtra, 0);
  c->system = system;
  Table().classes.push_back(c);
  return c->atom;
}

// The menu and class names point into the class itself, so they are good only while it exists.
// cbSize is left as the caller had it.
void Fill(const WindowClass& c, WNDCLASSEXW* out) {
  out->style = c.style;
  out->lpfnWndProc = c.proc;
  out->cbClsExtra = static_cast<int>(c.extra.size());
  out->cbWndExtra = c.windowExtra;
  out->hInstance = c.instance;
  out->hIcon = c.icon;
  out->hCursor = c.cursor;
  out->hbrBackground = c.background;
  out->lpszMenuName = c.menuName.empty() ? nullptr : c.menuName.c_str();
  out->lpszClassName = c.name.c_str();
  out->hIconSm = c.smallIcon;
}

}  // namespace

// The order of the search decides which class wins: the module's own, then a global one from any
// module, then the platform's. Returns null without setting the last error; that is left to the
// callers.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance) {
  if (!ValidName(name)) return nullptr;
  EnsureSystemClasses();
  std::lock_guard lock(UserLock());
  if (auto c = FindExact(name, instance)) return c;
  for (auto& c : Table().classes)
    if (!c->system && (c->style & CS_GLOBALCLASS) && Matches(*c, name)) return c;
  for (auto& c : Table().classes)
    if (c->system && Matches(*c, name)) return c;
  return nullptr;
}

void AddSystemClass(const WNDCLASSEXW& wc, ATOM atom) { Register(wc, true, atom); }

// Platform classes are left out, so the count shows only what programs registered and haven't
// unregistered.
int LiveClassCount() {
  std::lock_guard lock(UserLock());
  return static_cast<int>(
      std::count_if(Table().classes.begin(), Table().classes.end(), [](const auto& c) { return !c->system; }));
}

}  // namespace winplat::user

using namespace winplat::user;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
  // The size tells whether the caller filled in this very structure; it is checked before any
  // other field is read.
  if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  return Register(*lpwcx, false);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (winplat::detail::FailNow("RegisterClassW")) return 0;
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The fields are filled by position and must keep the order of WNDCLASSEXW. The older structure
  // has no small icon, hence the null at the end.
  WNDCLASSEXW wc{sizeof(wc),
                 lpWndClass->style,
                 lpWndClass->lpfnWndProc,
                 lpWndClass->cbClsExtra,
                 lpWndClass->cbWndExtra,
                 lpWndClass->hInstance,
                 lpWndClass->hIcon,
                 lpWndClass->hCursor,
                 lpWndClass->hbrBackground,
                 lpWndClass->lpszMenuName,
                 lpWndClass->lpszClassName,
                 nullptr};
  return RegisterClassExW(&wc);
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  std::lock_guard lock(UserLock());
  // Only the module's own class can be removed here. For a platform class, or a global one from
  // another module, the search finds nothing and the call fails.
  auto c = ValidName(lpClassName) ? FindExact(lpClassName, hInstance) : nullptr;
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A window still refers to its class, so the class can't leave the table until its last window
  // is gone.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& classes = Table().classes;
  classes.erase(std::find(classes.begin(), classes.end(), c));
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  if (!lpwcx) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  auto c = FindClass(lpszClass, hInstance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, lpwcx);
  // The atom serves as the TRUE value: it is never 0 for a registered class that took its number
  // from the table.
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The names copied out below point into the class and not into `wc`, so they outlive this local.
  BOOL ok = GetClassInfoExW(hInstance, lpClassName, &wc);
  if (!ok) return FALSE;
  *lpWndClass = WNDCLASSW{wc.style, wc.lpfnWndProc, wc.cbClsExtra,    wc.cbWndExtra,   wc.hInstance,
                          wc.hIcon, wc.hCursor,     wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName};
  return ok;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  auto w = Find(hWnd);
  if (!w) return 0;
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::lock_guard lock(UserLock());
  // Leaves room for the terminator: "Button" with nMaxCount 4 gives "But" and returns 3. A count
  // of 1 gives an empty string and 0.
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), nMaxCount - 1);
  std::copy_n(w->cls->name.data(), n, lpClassName);
  lpClassName[n] = 0;
  return n;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex) {
  auto w = Find(hWnd);
  if (!w) return 0;
  std::lock_guard lock(UserLock());
  WindowClass& c = *w->cls;
  switch (nIndex) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
      return c.style;
    case GCW_ATOM:
      return c.atom;
  }
  // The named indexes are negative; from 0 upwards the index is a byte offset into the class's
  // extra bytes. A whole value must fit: with 16 extra bytes and 8-byte values, the last valid
  // offset is 8. memcpy copes with offsets that aren't aligned.
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) <= c.extra.size()) {
    ULONG_PTR v;
    std::memcpy(&v, c.extra.data() + nIndex, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto w = Find(hWnd);
  if (!w) return 0;
  std::lock_guard lock(UserLock());
  // The class is shared by its windows, so a change made through one window is seen by all of
  // them.
  WindowClass& c = *w->cls;
  ULONG_PTR old = 0;
  // Exchanges a handle field for the new value and keeps the old one as the result; the style is a
  // plain number and is handled separately.
  auto swap = [&](auto& field) {
    old = reinterpret_cast<ULONG_PTR>(field);
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(dwNewLong);
  };
  switch (nIndex) {
    case GCLP_HBRBACKGROUND:
      swap(c.background);
      return old;
    case GCLP_HCURSOR:
      swap(c.cursor);
      return old;
    case GCLP_HICON:
      swap(c.icon);
      return old;
    case GCL_STYLE:
      old = c.style;
      c.style = static_cast<UINT>(dwNewLong);
      return old;
  }
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) <= c.extra.size()) {
    // The old bytes have to be read before the new ones overwrite them. A result of 0 may simply
    // be the old value, so only the last error tells it from a failure.
    std::memcpy(&old, c.extra.data() + nIndex, sizeof old);
    std::memcpy(c.extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

namespace winplat::ui {
int LiveWindows() { return user::LiveWindowCount(); }
int LiveWindowClasses() { return user::LiveClassCount(); }
}  // namespace winplat::ui
