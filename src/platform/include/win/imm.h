// Input method contexts. This platform has no input method editor, but a
// window's association is kept as Windows keeps it, so that a dialog that
// turns the input method off for an edit (by associating no context) can be
// seen to have done so: ImmGetContext then answers NULL for that window.
#pragma once

#include <win/types.h>

DECLARE_HANDLE(HIMC);

// Associates `himc` (NULL: none, the input method off) with the window and
// answers the context it had; NULL for a window that is not there.
WINPLAT_API HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);
// The window's context, NULL when it has none or is not there.
WINPLAT_API HIMC WINAPI ImmGetContext(HWND hWnd);
WINPLAT_API BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
