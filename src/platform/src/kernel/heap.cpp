#include "base/faults.h"

#include <win/errors.h>
#include <win/memory.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

class Heap {
 public:
  explicit Heap(size_t maximum) : maximum_(maximum) {}
  ~Heap() {
    for (auto& [data, size] : blocks_) std::free(data);
  }

  void* Allocate(size_t bytes, bool zero) {
    std::lock_guard lock(mutex_);
    if (!Fits(bytes)) return nullptr;
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    if (zero) std::memset(data, 0, bytes);
    blocks_.emplace(data, bytes);
    total_ += bytes;
    return data;
  }

  void* Reallocate(void* data, size_t bytes, DWORD flags) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(data);
    if (it == blocks_.end()) return nullptr;
    size_t old = it->second;
    if (bytes > old && !Fits(bytes - old)) return nullptr;
    if (bytes > old && (flags & HEAP_REALLOC_IN_PLACE_ONLY)) return nullptr;  // malloc cannot promise to grow in place
    void* moved = data;
    if (bytes > old) {
      moved = std::realloc(data, bytes);
      if (!moved) return nullptr;
      if (flags & HEAP_ZERO_MEMORY) std::memset(static_cast<char*>(moved) + old, 0, bytes - old);
      blocks_.erase(it);
      blocks_.emplace(moved, bytes);
    } else {
      it->second = bytes;  // shrinking keeps the block where it is
    }
    total_ = total_ - old + bytes;
    return moved;
  }

  bool Free(void* data) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(data);
    if (it == blocks_.end()) return false;
    total_ -= it->second;
    std::free(data);
    blocks_.erase(it);
    return true;
  }

  bool Size(const void* data, size_t* size) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(const_cast<void*>(data));
    if (it == blocks_.end()) return false;
    *size = it->second;
    return true;
  }

 private:
  bool Fits(size_t more) const { return maximum_ == 0 || (more <= maximum_ && total_ <= maximum_ - more); }

  std::mutex mutex_;
  std::unordered_map<void*, size_t> blocks_;
  size_t total_ = 0;
  const size_t maximum_;
};

struct HeapRegistry {
  std::mutex mutex;
  std::unordered_set<Heap*> heaps;
  Heap* process = nullptr;
};

HeapRegistry& Registry() {
  static HeapRegistry* registry = [] {
    auto* r = new HeapRegistry;  // outlives static destructors of other modules
    r->process = new Heap(0);
    r->heaps.insert(r->process);
    return r;
  }();
  return *registry;
}

// The heap behind `handle`, or null. A heap stays valid until HeapDestroy,
// which callers must not race with their own use of the heap.
Heap* FindHeap(HANDLE handle) {
  HeapRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto* heap = static_cast<Heap*>(handle);
  return r.heaps.count(heap) ? heap : nullptr;
}

}  // namespace

HANDLE GetProcessHeap() { return Registry().process; }

HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
  (void)flOptions;
  if (dwMaximumSize && dwInitialSize > dwMaximumSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (winplat::detail::TakeAllocationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* heap = new Heap(dwMaximumSize);
  HeapRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  r.heaps.insert(heap);
  return heap;
}

BOOL HeapDestroy(HANDLE hHeap) {
  HeapRegistry& r = Registry();
  Heap* heap = static_cast<Heap*>(hHeap);
  {
    std::lock_guard lock(r.mutex);
    if (heap == r.process || !r.heaps.erase(heap)) {
      SetLastError(heap == r.process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap* heap = FindHeap(hHeap);
  if (!heap || winplat::detail::TakeAllocationFault()) return nullptr;
  return heap->Allocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Heap* heap = FindHeap(hHeap);
  if (!heap || !lpMem || winplat::detail::TakeAllocationFault()) return nullptr;
  return heap->Reallocate(lpMem, dwBytes, dwFlags);
}

BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  (void)dwFlags;
  Heap* heap = FindHeap(hHeap);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpMem) return TRUE;
  if (!heap->Free(lpMem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  (void)dwFlags;
  Heap* heap = FindHeap(hHeap);
  size_t size = 0;
  if (!heap || !heap->Size(lpMem, &size)) return static_cast<SIZE_T>(-1);
  return size;
}
