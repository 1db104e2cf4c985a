/*
 * Maps handle values to shared kernel objects under one mutex. Lookups hand out a shared
 * reference, so an object in use outlives the closing of its handle. CloseHandle asks the object
 * first and removes the entry only if it agrees.
 */
#include "kernel/handles.h"

#include "base/faults.h"

#include <win/errors.h>
#include <win/kernel_handles.h>

#include <mutex>
#include <unordered_map>

namespace winplat::detail {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> entries;
  // Start high and step by four, as Windows does, so a handle is never a
  // small integer that could pass for something else.
  uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  // Values run 0x1000, 0x1004, 0x1008 and are not reused after a close, so a stale handle doesn't
  // find a newer object.
  uintptr_t value = t.next;
  t.next += 4;
  t.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

void SetLastErrorInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.entries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.entries.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // Moved out so that a last reference is dropped after the mutex is released; a destructor that
    // used the table would otherwise deadlock.
    object = std::move(it->second);
    t.entries.erase(it);
  }
  return true;  // `object` is released outside the lock
}

}  // namespace winplat::detail

BOOL CloseHandle(HANDLE hObject) {
  using namespace winplat::detail;
  if (FailNow("CloseHandle")) return FALSE;
  auto object = LookupHandle(hObject);
  if (!object) return FALSE;
  // Runs without the table lock. If the object refuses, the handle stays open.
  if (!object->OnClose()) return FALSE;
  // Another thread may have closed the handle since the lookup; the removal then fails and so does
  // this call.
  return RemoveHandle(hObject) ? TRUE : FALSE;
}
