// Kernel objects that the wait functions can wait on. One lock and one
// condition guard the state of every waitable object, so that a wait-all
// can take several objects at once without a lock order.
#pragma once

#include "kernel/handles.h"

#include <condition_variable>
#include <mutex>

namespace winplat::detail {

class Waitable : public KernelObject {
 public:
  // Both are called with WaitLock() held, by the thread that waits.
  virtual bool IsSignaled(DWORD thread) const = 0;
  // Takes the object for `thread`: an auto-reset event resets, a mutex gets
  // its owner. True when the object was an abandoned mutex.
  virtual bool Acquire(DWORD thread) = 0;
};

std::mutex& WaitLock();
// Wakes every waiter to look again; call after a change of any waitable
// object's state, with or without WaitLock() held.
void NotifyWaiters();
std::condition_variable& WaitCondition();

}  // namespace winplat::detail
