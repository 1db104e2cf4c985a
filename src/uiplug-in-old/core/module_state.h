// What the whole module shares, whichever of its objects is at work: the
// counts that decide whether it may be unloaded, the reference-count steps
// that every COM object of the module takes, and the module-wide critical
// section.
#pragma once

#include <win/com.h>
#include <win/sync.h>

// The trace-control GUID that all the driver's modules share.
inline constexpr GUID kTraceControlGuid = MakeGuid("{79AD6DCE-ADAD-47AE-B49E-41BCDCCF9ED8}");

// The reference-count steps of every COM object of the module: interlocked,
// each returning the new count. An object deletes itself when its Release
// sees zero.
ULONG SharedAddRef(LONG volatile* count);
ULONG SharedRelease(LONG volatile* count);

// Live objects (the plug-in object and the PrintTicket provider) count
// themselves in when made and out when destroyed; the factory does not.
void CountObjectCreated();
void CountObjectDestroyed();
LONG LiveObjectCount();

// IClassFactory::LockServer's count. Removing a lock that was never taken
// leaves the count at zero.
void AddServerLock();
void RemoveServerLock();
LONG ServerLockCount();

// What the module's DllCanUnloadNow answers.
HRESULT CanUnloadPlugin();

// Taken for a whole model-data load and for a whole document event, so
// those never interleave; it lives from process attach to process detach.
void InitializeModuleLock();
void DeleteModuleLock();
LPCRITICAL_SECTION ModuleLock();
