// The process's table of kernel handles. Files, events, mutexes, file
// mappings and the other kernel objects of the layer are entries here, so
// that one CloseHandle closes any of them and a stale handle is caught.
#pragma once

#include <win/types.h>

#include <memory>

namespace winplat::detail {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called by CloseHandle before the entry goes; false (with the last error
  // set) keeps the handle open.
  virtual bool OnClose() { return true; }
};

// A new handle for `object`; handles are never reused while the process
// lives, so a handle used after CloseHandle is always caught.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

void SetLastErrorInvalidHandle();

// The object behind `handle`, or null (with ERROR_INVALID_HANDLE) when the
// handle is not open or is of another kind.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastErrorInvalidHandle();
  return object;
}

// Removes the entry; the object lives on while someone still holds it.
bool RemoveHandle(HANDLE handle);

}  // namespace winplat::detail
