// The four window classes that the dialog templates place, registered while
// any property sheet needs them, and the optional mouse-tracking and
// visual-style entry points the controls call through.
#pragma once

#include <win/types.h>
#include <win/user.h>
#include <win/uxtheme.h>

// Counted: each sheet registers while it is set up and unregisters when its
// UI context is freed. TRUE when all four classes exist afterwards.
BOOL RegisterCustomControls(HINSTANCE pluginModule, HINSTANCE resourceLibrary);
void UnregisterCustomControls(HINSTANCE pluginModule, HINSTANCE resourceLibrary);

// The class name for string `id` of the resource library, or `fallback`
// when the library has no such string.
void CustomControlClassName(HINSTANCE resourceLibrary, UINT id, const char16_t* fallback, WCHAR (&name)[64]);

// Null when the system lacks them; the controls then show no hover state
// and draw unthemed.
struct CustomControlEntries {
  BOOL(WINAPI* trackMouseEvent)(LPTRACKMOUSEEVENT) = nullptr;
  HTHEME(WINAPI* openThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* closeThemeData)(HTHEME) = nullptr;
  HRESULT(WINAPI* drawThemeBackground)(HTHEME, HDC, int, int, LPCRECT, LPCRECT) = nullptr;
  HRESULT(WINAPI* getThemeBackgroundContentRect)(HTHEME, HDC, int, int, LPCRECT, LPRECT) = nullptr;
  HRESULT(WINAPI* drawThemeText)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, LPCRECT) = nullptr;
  HRESULT(WINAPI* drawThemeEdge)(HTHEME, HDC, int, int, LPCRECT, UINT, UINT, LPRECT) = nullptr;
  bool Themed() const { return openThemeData != nullptr; }
};
const CustomControlEntries& ControlEntries();

// Registrations not yet matched by an unregistration.
UINT CustomControlUseCount();
