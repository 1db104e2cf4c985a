// The non-client area in the classic look: borders, edges, the caption bar
// with its buttons, and the scroll bars a window's style asks for.
#pragma once

#include <win/user.h>

namespace winplat::user {

void PaintFrame(HWND hwnd);
// Where a point (screen coordinates) lies on the window: HTCLIENT, HTCAPTION,
// HTCLOSE, HTHELP, HTBORDER or HTNOWHERE.
LRESULT HitTestFrame(HWND hwnd, POINT screen);
// The caption font, made for one drawing; the caller deletes it.
HFONT CreateCaptionFont(bool bold);

}  // namespace winplat::user
