// The window manager's queue calls beneath the message API: posting input,
// the idle work a waiting thread runs, and forgetting a window's timers.
#pragma once

#include <win/user.h>

#include <functional>
#include <thread>

namespace winplat::user {

// Work that a thread runs when it waits for a message and none is there:
// true when it did something (and so may have posted input).
void SetIdleWork(std::function<bool()> work);
// Posts input (mouse or keyboard) to a window's thread, stamped with the
// cursor's position.
bool PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostTo(std::thread::id thread, const MSG& msg);
// No posted or sent message waits on this thread.
bool QueueEmpty();
// This thread has a timer, so a wait for a message ends.
bool TimersPending();
// Input the host queued by screen position or for the focus: its window is
// found when the message is taken, as for input from a device.
inline const HWND kRawInput = reinterpret_cast<HWND>(static_cast<intptr_t>(-100));
// Marks a button-down that follows a click at the same spot in time for a
// double click.
inline constexpr DWORD kSecondClick = 0xFFFFFFFF;
// Finds the window for raw input and turns the message into what that
// window gets; false when no window takes it.
bool ResolveRawInput(MSG* msg);
// Drops the timers and posted messages of a window that is going.
void DropTimers(HWND hwnd);

}  // namespace winplat::user
