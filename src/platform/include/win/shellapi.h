// ShellExecuteW. Nothing is started here: an open request is recorded for
// the host (winplat/ui_host.h), which may print it, and answered as a
// successful start.
#pragma once

#include <win/types.h>

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Greater than 32 when the request was taken.
WINPLAT_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                           LPCWSTR lpDirectory, INT nShowCmd);
#define ShellExecute ShellExecuteW
