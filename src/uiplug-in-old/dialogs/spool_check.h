// The device page's spool check: how much disk the spooler has and how much
// memory is free, against the thresholds of the chosen spool mode, and the
// spool mode and warning choice the printer keeps in its device options.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

#include <vector>

inline constexpr UINT kSpoolCheckTemplate = 1700;

// What the dialog measures, in megabytes (2^20 bytes).
struct SpoolSpace {
  BOOL diskKnown;  // FALSE when the disk query failed
  ULONGLONG diskMegabytes;
  ULONGLONG physicalMegabytes;
  ULONGLONG pageFileMegabytes;
};

// The spooler's folder as the printer server names it, within `length`
// characters; FALSE when it names none (the caller then asks for the
// current drive).
BOOL ReadDefaultSpoolDirectory(LPWSTR folder, DWORD length);
SpoolSpace QuerySpoolSpace();
// The message strings of what is short for the spool mode of `options`, in
// the order the dialog lists them; empty when nothing is.
std::vector<UINT> SpoolShortages(const SpoolSpace& space, const DeviceOptionRecord& options);

// Modal, with the sheet's context as its parameter; its OK keeps the spool
// mode and warning choice, Cancel puts them back.
INT_PTR CALLBACK SpoolCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
