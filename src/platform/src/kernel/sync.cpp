/*
 * Implements events and mutexes as objects whose state is guarded by one process-wide lock, with
 * one condition variable to announce changes. Creating or opening puts an object behind a handle.
 * A wait turns its handles into shared pointers, then tests and takes the objects under the lock,
 * sleeping on the condition between attempts. Setting an event, releasing a mutex or ending a
 * thread that owns one changes the state under the same lock and then wakes the waiters, which
 * test again.
 */
#include "base/faults.h"
#include "kernel/named_objects.h"
#include "kernel/waitable.h"

#include <win/errors.h>
#include <win/process.h>
#include <win/sync.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace winplat::detail {

// One lock covers all objects so that a wait for several can test and take them as a single step.
std::mutex& WaitLock() {
  static std::mutex* lock = new std::mutex;  // outlives threads that end after static destruction
  return *lock;
}

std::condition_variable& WaitCondition() {
  static std::condition_variable* condition = new std::condition_variable;
  return *condition;
}

// Waiters for different objects share the condition, so waking just one could pick a thread whose
// object did not change.
void NotifyWaiters() { WaitCondition().notify_all(); }

namespace {

// IsSignaled and Acquire rely on the caller holding WaitLock(). Set takes that lock itself and
// must not be called with it held.
class Event final : public Waitable, public NamedObject {
 public:
  Event(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}
  bool IsSignaled(DWORD) const override { return signaled_; }
  bool Acquire(DWORD) override {
    // An auto-reset event is used up by the wait that takes it, so one Set lets one waiter
    // through; a manual-reset event stays signaled. The false result means not abandoned.
    if (!manualReset_) signaled_ = false;
    return false;
  }
  void Set(bool signaled) {
    {
      std::lock_guard lock(WaitLock());
      signaled_ = signaled;
    }
    // A reset cannot make any wait succeed, so it wakes nobody.
    if (signaled) NotifyWaiters();
  }

 private:
  const bool manualReset_;
  bool signaled_;
};

class Mutex;

// The mutexes a thread owns; when the thread ends, they are abandoned so
// that the next waiter gets them with WAIT_ABANDONED instead of waiting
// forever.
class OwnedMutexes {
 public:
  ~OwnedMutexes();
  void Add(const std::shared_ptr<Mutex>& mutex) { owned_.push_back(mutex); }
  void Remove(const Mutex* mutex) {
    std::erase_if(owned_, [&](const std::weak_ptr<Mutex>& m) {
      auto held = m.lock();
      // Entries whose mutex is already gone are swept out along the way.
      return !held || held.get() == mutex;
    });
  }

 private:
  // Weak, so that this list does not keep a mutex alive after its last handle closes.
  std::vector<std::weak_ptr<Mutex>> owned_;
};

thread_local OwnedMutexes t_owned;

class Mutex final : public Waitable, public NamedObject, public std::enable_shared_from_this<Mutex> {
 public:
  // Also signaled for its owner, so a thread can take the mutex again without blocking on itself.
  bool IsSignaled(DWORD thread) const override { return owner_ == 0 || owner_ == thread; }
  bool Acquire(DWORD thread) override {
    // A repeated take only raises the count; the mutex stays listed once in t_owned.
    if (owner_ == thread) {
      ++recursion_;
      return false;
    }
    owner_ = thread;
    recursion_ = 1;
    // t_owned is the calling thread's list, so `thread` must be the caller's own id.
    t_owned.Add(shared_from_this());
    // The flag is read and cleared together, so only the first owner after the abandonment is
    // told.
    bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  // False when `thread` does not own the mutex. Call with WaitLock() held.
  bool Release(DWORD thread) {
    if (owner_ != thread) return false;
    // Taken twice, the count goes 2, 1, 0, and only the second release frees the mutex.
    if (--recursion_ == 0) {
      owner_ = 0;
      t_owned.Remove(this);
    }
    return true;
  }
  // Drops ownership whatever the recursion count, since the owner will make no more releases.
  // Needs WaitLock() held.
  void Abandon(DWORD thread) {
    if (owner_ != thread) return;
    owner_ = 0;
    recursion_ = 0;
    abandoned_ = true;
  }

 private:
  DWORD owner_ = 0;
  unsigned recursion_ = 0;
  bool abandoned_ = false;
};

// Runs on the ending thread itself, so its current id is the one stored as owner. It is defined
// after Mutex because it calls into that class.
OwnedMutexes::~OwnedMutexes() {
  DWORD self = GetCurrentThreadId();
  bool any = false;
  {
    std::lock_guard lock(WaitLock());
    for (auto& weak : owned_) {
      if (auto mutex = weak.lock()) {
        mutex->Abandon(self);
        any = true;
      }
    }
  }
  if (any) NotifyWaiters();
}

// Makes a handle to a new or existing named object of type T; `make` builds
// a new one.
template <class T, class Make>
HANDLE CreateNamed(const char* function, LPCWSTR lpName, Make make) {
  if (FailNow(function)) return nullptr;
  auto name = ObjectName(lpName);
  if (!name) return nullptr;
  std::shared_ptr<T> object;
  bool existed = false;
  if (name->empty()) {
    object = make();
  } else {
    auto named = FindOrCreateNamedObject(
        *name, [&] { return std::shared_ptr<NamedObject>(make()); }, &existed);
    object = std::dynamic_pointer_cast<T>(named);
    // The name is held by an object of another type, for example a mutex when an event is asked
    // for.
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  HANDLE handle = InsertHandle(object);
  // Set after the handle is made, on success too, because callers read it to learn whether the
  // object already existed.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Looks the handles up; nullopt with the last error set when one is not a
// waitable object, or when a wait-all names one object twice.
std::optional<std::vector<std::shared_ptr<Waitable>>> LookupWaitables(DWORD count, const HANDLE* handles,
                                                                      bool waitAll) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    // The shared pointers keep the objects alive through the wait, even if another thread closes
    // the handles.
    auto object = LookupHandleAs<Waitable>(handles[i]);
    if (!object) return std::nullopt;
    // Objects are compared, not handles: two handles to one named mutex count as a duplicate.
    if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return std::nullopt;
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

// With WaitLock() held: takes what the wait asks for if it can be had now.
std::optional<DWORD> TryTake(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD self) {
  if (waitAll) {
    // The first pass only tests. Nothing is taken until everything is ready, so a wait for all
    // holds none of its objects while it sleeps.
    for (auto& object : objects) {
      if (!object->IsSignaled(self)) return std::nullopt;
    }
    std::optional<DWORD> abandoned;
    for (DWORD i = 0; i < objects.size(); ++i) {
      // Acquire must stand first in the condition: the other way round, objects after the first
      // abandoned one would never be taken. The lowest abandoned index is reported.
      if (objects[i]->Acquire(self) && !abandoned) abandoned = i;
    }
    return abandoned ? WAIT_ABANDONED_0 + *abandoned : WAIT_OBJECT_0;
  }
  for (DWORD i = 0; i < objects.size(); ++i) {
    // The lowest ready index wins, and later objects stay untouched. With 1 and 2 ready, the
    // result is WAIT_OBJECT_0 + 1, or WAIT_ABANDONED_0 + 1 if object 1 was abandoned.
    if (objects[i]->IsSignaled(self)) return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
  }
  return std::nullopt;
}

DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const DWORD self = GetCurrentThreadId();
  // Fixed once, so wakeups meant for other waiters do not lengthen the timeout.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(WaitLock());
  for (;;) {
    // Tried before the deadline is looked at, so a timeout of 0 still takes an object that is
    // ready.
    if (auto result = TryTake(objects, waitAll, self)) return *result;
    if (milliseconds == INFINITE) {
      WaitCondition().wait(lock);
    } else if (Clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    } else {
      WaitCondition().wait_until(lock, deadline);
    }
  }
}

}  // namespace
}  // namespace winplat::detail

using namespace winplat::detail;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  return CreateNamed<Event>("CreateEventW", lpName,
                            [&] { return std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE); });
}

BOOL SetEvent(HANDLE hEvent) {
  auto event = LookupHandleAs<Event>(hEvent);
  if (!event) return FALSE;
  event->Set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  auto event = LookupHandleAs<Event>(hEvent);
  if (!event) return FALSE;
  event->Set(false);
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  return CreateNamed<Mutex>("CreateMutexW", lpName, [&] {
    auto mutex = std::make_shared<Mutex>();
    // Runs only for a new mutex; an existing one is not taken, whatever bInitialOwner says. For a
    // named mutex the namespace's lock is held here, so code holding WaitLock() must not call into
    // the namespace. Acquire uses shared_from_this, so it has to wait until make_shared is done.
    if (bInitialOwner) {
      std::lock_guard lock(WaitLock());
      mutex->Acquire(GetCurrentThreadId());
    }
    return mutex;
  });
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
  if (FailNow("OpenMutexW")) return nullptr;
  auto name = ObjectName(lpName);
  if (!name) return nullptr;
  if (name->empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto named = FindNamedObject(*name);
  if (!named) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto mutex = std::dynamic_pointer_cast<Mutex>(named);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Another handle to the same mutex; opening does not take ownership.
  return InsertHandle(mutex);
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = LookupHandleAs<Mutex>(hMutex);
  if (!mutex) return FALSE;
  {
    std::lock_guard lock(WaitLock());
    if (!mutex->Release(GetCurrentThreadId())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  // Sent even if the owner still holds the mutex recursively; the waiters then test again and go
  // back to sleep.
  NotifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  auto objects = LookupWaitables(nCount, lpHandles, bWaitAll != FALSE);
  if (!objects) return WAIT_FAILED;
  return Wait(*objects, bWaitAll != FALSE, dwMilliseconds);
}
