// The notice the document sheet shows when a choice will be printed
// two-sided by hand, unless the user asked for it no more on this printer.
#pragma once

#include "ui_context.h"

#include <win/types.h>

inline constexpr WCHAR kManualDuplexNoticeValue[] = u"ManualDuplexAndCopiesMsgDisable";

// Shows the notice for source 1 when `show` is set and the printer's data
// does not turn it off; the dialog's answer, or 0 when it was not shown.
INT_PTR ShowManualDuplexNotice(HWND owner, UiContext* context, WORD sourceId, BOOL show);
INT_PTR CALLBACK ManualDuplexNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
