#include "module_state.h"

namespace {

LONG volatile g_liveObjects = 0;
LONG volatile g_serverLocks = 0;
CRITICAL_SECTION g_moduleLock;

}  // namespace

ULONG SharedAddRef(LONG volatile* count) { return static_cast<ULONG>(InterlockedIncrement(count)); }
ULONG SharedRelease(LONG volatile* count) { return static_cast<ULONG>(InterlockedDecrement(count)); }

void CountObjectCreated() { InterlockedIncrement(&g_liveObjects); }
void CountObjectDestroyed() { InterlockedDecrement(&g_liveObjects); }
LONG LiveObjectCount() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

void AddServerLock() { InterlockedIncrement(&g_serverLocks); }

void RemoveServerLock() {
  // An unlock without a lock must not leave the count below zero, or the
  // module would never again agree to be unloaded.
  for (LONG seen = ServerLockCount(); seen > 0; seen = ServerLockCount()) {
    if (InterlockedCompareExchange(&g_serverLocks, seen - 1, seen) == seen) break;
  }
}

LONG ServerLockCount() { return InterlockedCompareExchange(&g_serverLocks, 0, 0); }

HRESULT CanUnloadPlugin() { return LiveObjectCount() != 0 || ServerLockCount() != 0 ? S_FALSE : S_OK; }

void InitializeModuleLock() { InitializeCriticalSection(&g_moduleLock); }
void DeleteModuleLock() { DeleteCriticalSection(&g_moduleLock); }
LPCRITICAL_SECTION ModuleLock() { return &g_moduleLock; }
