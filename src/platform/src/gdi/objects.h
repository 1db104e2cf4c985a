// The process's table of GDI objects. Pens, brushes, fonts, bitmaps,
// palettes, regions and device contexts are entries here, apart from the
// kernel's handles: a GDI handle is never a kernel handle, handles are never
// reused, and each lookup checks the kind, so a stale or mistyped handle is
// caught rather than drawn with.
#pragma once

#include <win/errors.h>
#include <win/gdi.h>

#include <memory>
#include <mutex>

namespace winplat::gdi {

class GdiObject {
 public:
  explicit GdiObject(DWORD type) : type_(type) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  DWORD Type() const { return type_; }
  HGDIOBJ Handle() const { return handle_; }
  bool Stock() const { return stock_; }
  // Device contexts that have this object selected; a selected object whose
  // handle was deleted goes when the last of them lets it go.
  int selections = 0;
  bool deletePending = false;

 private:
  friend HGDIOBJ InsertObject(std::shared_ptr<GdiObject>, bool);
  DWORD type_;
  HGDIOBJ handle_ = nullptr;
  bool stock_ = false;
};

// Every GDI entry point holds this lock while it works: the objects are
// shared by all threads of the process, as on Windows.
std::recursive_mutex& GdiLock();

// A new handle for `object`. Stock objects are never deleted and are not
// counted as live.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object, bool stock = false);
template <class Handle, class T>
Handle Insert(std::shared_ptr<T> object) {
  return static_cast<Handle>(InsertObject(std::move(object)));
}

// The object behind `handle`, or null with ERROR_INVALID_HANDLE when the
// handle is not live.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
// The same for one kind; a handle of another kind is also invalid.
template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupObject(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Drops the handle; the object lives on while someone holds it.
void RemoveObject(HGDIOBJ handle);
// Called when a DC lets go of an object: a deleted one goes now.
void Deselected(const std::shared_ptr<GdiObject>& object);

int LiveObjectCount();

}  // namespace winplat::gdi
