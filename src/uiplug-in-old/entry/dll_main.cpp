// The module's exports. Each is a thin door into the core, so that this
// file is the list of what BRNT_UI exports and nothing else is.
#include "bitmap_control.h"
#include "class_factory.h"
#include "dll_entry.h"
#include "installed_options.h"
#include "layout_preview.h"
#include "module_state.h"
#include "region_select.h"

#include <win/module.h>

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return PluginDllMain(module, reason, reserved);
}

WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return GetPluginClassObject(rclsid, riid, ppv);
}

WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return CanUnloadPlugin(); }

// For the driver's installer and tools: detect the printer's installed
// options, and apply the installer's duplex default.
WINPLAT_EXPORT void WINAPI ConfigDeviceOptionExp(HANDLE printer, LPCWSTR modelName) {
  ConfigDeviceOption(printer, modelName);
}

WINPLAT_EXPORT DWORD WINAPI NotifyDrvInstToPrinter(HANDLE printer, LPCWSTR modelName) {
  return NotifyDriverInstall(printer, modelName);
}

// The picture and image-button control's procedure, for programs that
// subclass the plug-in's pictures.
WINPLAT_EXPORT LRESULT CALLBACK MemBmpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BitmapControlWndProc(hwnd, msg, wParam, lParam);
}

// The layout preview's procedure, for the same programs.
WINPLAT_EXPORT LRESULT CALLBACK LayoutPreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return LayoutPreviewWndProc(hwnd, msg, wParam, lParam);
}

// The region picture's procedure, for the same programs.
WINPLAT_EXPORT LRESULT CALLBACK RgnSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RegionSelectWndProc(hwnd, msg, wParam, lParam);
}
