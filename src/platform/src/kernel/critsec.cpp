// Critical sections live entirely in the caller's record: a futex-style lock
// word (0 free, 1 held, 2 held with waiters), the owner and the recursion
// count, so that they need no allocation and no deletion work.
#include "base/checks.h"

#include <win/process.h>
#include <win/sync.h>

#include <atomic>

namespace {

using winplat::detail::AbortOnMisuse;
using winplat::detail::kDebugChecks;

// A zero-filled record matches neither marker, so it is reported as never initialised.
constexpr DWORD kInitialised = 0x43726974;  // "Crit"
constexpr DWORD kDeleted = 0x44656164;      // "Dead"

// The record's fields are plain integers; atomic_ref gives atomic access without changing its
// layout.
std::atomic_ref<LONG> StateOf(LPCRITICAL_SECTION cs) { return std::atomic_ref<LONG>(cs->State); }
std::atomic_ref<DWORD> OwnerOf(LPCRITICAL_SECTION cs) { return std::atomic_ref<DWORD>(cs->OwningThread); }

void CheckUsable(LPCRITICAL_SECTION cs, const char* caller) {
  if (!kDebugChecks) return;
  DWORD marker = std::atomic_ref<DWORD>(cs->Marker).load(std::memory_order_relaxed);
  if (marker == kDeleted) AbortOnMisuse("%s: critical section %p used after DeleteCriticalSection", caller, (void*)cs);
  if (marker != kInitialised) AbortOnMisuse("%s: critical section %p was never initialised", caller, (void*)cs);
}

// With the word at 1, a second thread fails the first exchange, stores 2 and sleeps. The owner's
// leave swaps in 0, sees 2 and wakes it; its own exchange then returns 0 and it holds the lock.
// The word is now 2 even if nobody else waits, which costs at most one needless wake but never
// loses one.
void Lock(LPCRITICAL_SECTION cs) {
  auto state = StateOf(cs);
  LONG seen = 0;
  if (state.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
  if (seen != 2) seen = state.exchange(2, std::memory_order_acquire);
  while (seen != 0) {
    // Returns at once if the word is no longer 2, so a release just before the wait is not missed.
    state.wait(2, std::memory_order_relaxed);
    seen = state.exchange(2, std::memory_order_acquire);
  }
}

// Call only with the lock word won: the recursion count is a plain field that only the owner may
// change.
void TakeOwnership(LPCRITICAL_SECTION cs, DWORD self) {
  OwnerOf(cs).store(self, std::memory_order_relaxed);
  cs->RecursionCount = 1;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  *lpCriticalSection = {};
  std::atomic_ref<DWORD>(lpCriticalSection->Marker).store(kInitialised, std::memory_order_release);
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CheckUsable(lpCriticalSection, "EnterCriticalSection");
  DWORD self = GetCurrentThreadId();
  // A relaxed read is enough, because only this thread ever stores its own id here; a stale value
  // can only name another thread or 0.
  if (OwnerOf(lpCriticalSection).load(std::memory_order_relaxed) == self) {
    ++lpCriticalSection->RecursionCount;
    return;
  }
  Lock(lpCriticalSection);
  TakeOwnership(lpCriticalSection, self);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CheckUsable(lpCriticalSection, "TryEnterCriticalSection");
  DWORD self = GetCurrentThreadId();
  if (OwnerOf(lpCriticalSection).load(std::memory_order_relaxed) == self) {
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  LONG expected = 0;
  // A failed try leaves the word alone and does not mark it as having waiters.
  if (!StateOf(lpCriticalSection).compare_exchange_strong(expected, 1, std::memory_order_acquire)) return FALSE;
  TakeOwnership(lpCriticalSection, self);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CheckUsable(lpCriticalSection, "LeaveCriticalSection");
  // Without debug checks the call returns with the record unchanged, so the real owner keeps its
  // lock.
  if (OwnerOf(lpCriticalSection).load(std::memory_order_relaxed) != GetCurrentThreadId()) {
    // Windows corrupts the section here; nothing sound can be done but refuse.
    if (kDebugChecks) {
      AbortOnMisuse("LeaveCriticalSection: critical section %p left by a thread that does not own it",
                    (void*)lpCriticalSection);
    }
    return;
  }
  if (--lpCriticalSection->RecursionCount > 0) return;
  // The owner must be cleared before the word is freed; afterwards the store could wipe out the id
  // of the next owner.
  OwnerOf(lpCriticalSection).store(0, std::memory_order_relaxed);
  auto state = StateOf(lpCriticalSection);
  // The release pairs with the acquire in Lock, making this thread's writes visible to the next
  // owner.
  if (state.exchange(0, std::memory_order_release) == 2) state.notify_one();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CheckUsable(lpCriticalSection, "DeleteCriticalSection");
  if (kDebugChecks && OwnerOf(lpCriticalSection).load(std::memory_order_relaxed) != 0) {
    AbortOnMisuse("DeleteCriticalSection: critical section %p deleted while held", (void*)lpCriticalSection);
  }
  std::atomic_ref<DWORD>(lpCriticalSection->Marker).store(kDeleted, std::memory_order_release);
}
