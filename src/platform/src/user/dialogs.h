// Dialogs beneath the dialog API: the class, the default procedure's
// helpers and the modal loop that other boxes (message boxes, property
// sheets, the common dialogs) share.
#pragma once

#include <win/user.h>

#include <functional>

namespace winplat::user {

inline constexpr ATOM kDialogAtom = 0x8002;  // "#32770"

void RegisterDialogClass();
// Runs a modal loop for `dlg` until EndDialog, with the owner disabled; then
// destroys the dialog and gives the result.
INT_PTR RunModal(HWND dlg, HWND owner);
// The owner a modal box disables: the top-level window of `parent`.
HWND ModalOwner(HWND parent);
// Creates a dialog from a template of known size.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param);
// Bytes a template handed over by address may have: the rest of the
// resource it lies in, or a generous bound for one built in memory.
size_t TemplateBytes(const void* data);
// The id a dialog's Enter key presses: the focused push button's, else the
// default id, else IDOK.
int EnterId(HWND dlg);

}  // namespace winplat::user
