#include "custom_controls.h"

#include "bitmap_control.h"
#include "layout_preview.h"
#include "module_paths.h"
#include "region_select.h"
#include "watermark_preview.h"

#include <win/module.h>
#include <win/resource.h>

#include <cstring>
#include <string>

namespace {

// All calls come from the sheet's thread, as the rest of the process-wide
// UI state; hence no lock.
UINT g_useCount = 0;
HMODULE g_windowLibrary = nullptr;
HMODULE g_themeLibrary = nullptr;
CustomControlEntries g_entries;

struct ControlClass {
  UINT stringId;
  const char16_t* fallback;
  WNDPROC proc;
  HBRUSH background;
};

const ControlClass kClasses[] = {
    {5, u"ZEMBITMAP_CTL", BitmapControlWndProc, nullptr},
    {3, u"ZEMPAGE_REGION_CTL", RegionSelectWndProc, nullptr},
    {2, u"ZEMPAGE_WATERMARK_CTL", WatermarkPreviewProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
    {4, u"ZEMLAYOUTPREVIEW_CTL", LayoutPreviewWndProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
};
constexpr int kClassCount = sizeof kClasses / sizeof kClasses[0];

template <typename F>
F Entry(HMODULE library, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(library, name));
}

void LoadWindowEntries() {
  if (g_windowLibrary) return;
  g_windowLibrary = LoadLibraryW(u"user32.dll");
  if (!g_windowLibrary) return;
  g_entries.trackMouseEvent = Entry<decltype(g_entries.trackMouseEvent)>(g_windowLibrary, "TrackMouseEvent");
  if (!g_entries.trackMouseEvent) {
    FreeLibrary(g_windowLibrary);
    g_windowLibrary = nullptr;
  }
}

void ClearThemeEntries() {
  BOOL(WINAPI * track)(LPTRACKMOUSEEVENT) = g_entries.trackMouseEvent;
  g_entries = CustomControlEntries{};
  g_entries.trackMouseEvent = track;
}

// All six or none: a half-present theme library would leave a control
// drawing a themed background with an unthemed edge.
void LoadThemeEntries() {
  if (g_themeLibrary) return;
  g_themeLibrary = LoadLibraryW(u"UxTheme.dll");
  if (!g_themeLibrary) return;
  CustomControlEntries& e = g_entries;
  e.openThemeData = Entry<decltype(e.openThemeData)>(g_themeLibrary, "OpenThemeData");
  e.closeThemeData = Entry<decltype(e.closeThemeData)>(g_themeLibrary, "CloseThemeData");
  e.drawThemeBackground = Entry<decltype(e.drawThemeBackground)>(g_themeLibrary, "DrawThemeBackground");
  e.getThemeBackgroundContentRect =
      Entry<decltype(e.getThemeBackgroundContentRect)>(g_themeLibrary, "GetThemeBackgroundContentRect");
  e.drawThemeText = Entry<decltype(e.drawThemeText)>(g_themeLibrary, "DrawThemeText");
  e.drawThemeEdge = Entry<decltype(e.drawThemeEdge)>(g_themeLibrary, "DrawThemeEdge");
  if (!e.openThemeData || !e.closeThemeData || !e.drawThemeBackground || !e.getThemeBackgroundContentRect ||
      !e.drawThemeText || !e.drawThemeEdge) {
    ClearThemeEntries();
    FreeLibrary(g_themeLibrary);
    g_themeLibrary = nullptr;
  }
}

void FreeEntryLibraries() {
  if (g_windowLibrary) {
    FreeLibrary(g_windowLibrary);
    g_windowLibrary = nullptr;
    g_entries.trackMouseEvent = nullptr;
  }
  if (g_themeLibrary) {
    FreeLibrary(g_themeLibrary);
    g_themeLibrary = nullptr;
    ClearThemeEntries();
  }
}

BOOL RegisterControlClass(HINSTANCE instance, const ControlClass& c, const WCHAR* name) {
  WNDCLASSW wc{};
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = c.proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = c.background;
  wc.lpszClassName = name;
  return RegisterClassW(&wc) != 0;
}

void UnregisterControlClass(HINSTANCE instance, HINSTANCE resourceLibrary, const ControlClass& c) {
  WCHAR name[64];
  CustomControlClassName(resourceLibrary, c.stringId, c.fallback, name);
  WNDCLASSW info;
  if (GetClassInfoW(instance, name, &info)) UnregisterClassW(name, instance);
}

}  // namespace

void CustomControlClassName(HINSTANCE resourceLibrary, UINT id, const char16_t* fallback, WCHAR (&name)[64]) {
  name[0] = 0;
  if (!resourceLibrary || LoadStringW(resourceLibrary, id, name, 64) <= 0) {
    size_t n = std::char_traits<char16_t>::length(fallback);
    if (n > 63) n = 63;
    std::memcpy(name, fallback, n * sizeof(WCHAR));
    name[n] = 0;
  }
}

// The class instance is the module kept at attach time, whatever handle
// the caller holds; the first argument is kept for the callers' sake.
BOOL RegisterCustomControls(HINSTANCE, HINSTANCE resourceLibrary) {
  LoadWindowEntries();
  LoadThemeEntries();
  HINSTANCE instance = GetPluginModule();
  for (int k = 0; k < kClassCount; ++k) {
    WCHAR name[64];
    CustomControlClassName(resourceLibrary, kClasses[k].stringId, kClasses[k].fallback, name);
    WNDCLASSW info;
    if (GetClassInfoW(instance, name, &info)) continue;
    if (!RegisterControlClass(instance, kClasses[k], name)) {
      for (int j = k; j >= 0; --j) UnregisterControlClass(instance, resourceLibrary, kClasses[j]);
      return FALSE;
    }
  }
  ++g_useCount;
  return TRUE;
}

// The count never goes below zero, so an unregistration after a failed
// registration cannot wrap it and keep the classes for ever. A sheet whose
// registration failed should still not unregister while another sheet is
// open: it would take the classes from under that sheet's controls, so the
// sheet remembers its result and unregisters only after a success.
void UnregisterCustomControls(HINSTANCE, HINSTANCE resourceLibrary) {
  if (g_useCount == 0) return;
  if (--g_useCount != 0) return;
  HINSTANCE instance = GetPluginModule();
  for (int k = kClassCount - 1; k >= 0; --k) UnregisterControlClass(instance, resourceLibrary, kClasses[k]);
  FreeEntryLibraries();
}

const CustomControlEntries& ControlEntries() { return g_entries; }
UINT CustomControlUseCount() { return g_useCount; }
