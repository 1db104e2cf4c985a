// The maker's resource libraries in the user's language, and single strings
// and resources taken from them in the best-matching language.
#pragma once

#include <win/types.h>
#include <win/user.h>

struct UiContext;

// The library at `libraryPath` in the best language of the UI language
// list, following the file-name pattern that the language key may hold for
// it; null when none loads. The library is mapped for its resources only.
// The caller frees it with FreeLibrary.
HMODULE LoadLocalizedResourceDll(LPCWSTR libraryPath);
// The string and dialog resource libraries named by the driver data file
// for the model (defaults BRNTSLOC.DLL and BRNTRLOC.DLL), from the plug-in's
// folder. The caller frees them.
HMODULE LoadStringResourceDll(LPCWSTR model);
HMODULE LoadDialogResourceDll(LPCWSTR model);
// The network-extension library from the system folder, with the
// library's default name as the fallback. The caller frees it.
HMODULE LoadNetworkExtensionDll(LPCWSTR model);

// Copies string `id` of the module, cut to length - 1 characters and
// terminated; returns the characters copied. 0, with the buffer untouched,
// for an empty or missing string, a damaged string block or a zero length.
int LoadLocalizedString(HMODULE module, UINT id, LPWSTR buffer, int length);
// Finds, loads and locks a resource in the best language: the loaded
// resource's handle, with its address in *data; null when not found.
HGLOBAL FindLocalizedResource(HMODULE module, LPCWSTR name, LPCWSTR type, LPVOID* data);
// Runs a modal dialog from template `templateId` of the resource library in
// the best language; the dialog's instance is the plug-in module, so that
// the controls it places are the plug-in's classes. The dialog's result, or
// 0 when the template is not found.
INT_PTR LocalizedDialogBoxParam(HINSTANCE pluginModule, HMODULE resourceLibrary, UINT templateId, HWND owner,
                                DLGPROC dialogProc, LPARAM parameter);

// The help file's path: the plug-in's folder and the driver data key
// `Help File` of the model (or of `General`). FALSE when there is none.
BOOL GetHelpFilePath(LPCWSTR model, LPWSTR output, DWORD length);
// Stores the help file's path of the context's model in its help file
// field; the field is left empty when the model names no help file.
void InitHelpFilePath(UiContext* context);
