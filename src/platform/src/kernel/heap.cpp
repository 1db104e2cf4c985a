#include "base/faults.h"

#include <win/errors.h>
#include <win/memory.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Every block is registered, so that a pointer this heap never gave, or
// gave and took back, fails where Windows would corrupt its heap. The
// registry is split by address, each part under a lock of its own: every
// thread of a job allocates from the process heap, and one lock for all of
// them had the filters' threads waiting on each other.
class Heap {
 public:
  explicit Heap(size_t maximum) : maximum_(maximum) {}
  ~Heap() {
    for (auto& shard : shards_)
      for (auto& [data, size] : shard.blocks) std::free(data);
  }

  void* Allocate(size_t bytes, bool zero) {
    if (!Reserve(bytes)) return nullptr;
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data) {
      total_.fetch_sub(bytes);
      return nullptr;
    }
    if (zero) std::memset(data, 0, bytes);
    Shard& shard = ShardOf(data);
    std::lock_guard lock(shard.mutex);
    shard.blocks.emplace(data, bytes);
    return data;
  }

  void* Reallocate(void* data, size_t bytes, DWORD flags) {
    Shard& shard = ShardOf(data);
    std::unique_lock lock(shard.mutex);
    auto it = shard.blocks.find(data);
    if (it == shard.blocks.end()) return nullptr;
    size_t old = it->second;
    if (bytes <= old) {
      it->second = bytes;  // shrinking keeps the block where it is
      total_.fetch_sub(old - bytes);
      return data;
    }
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return nullptr;  // malloc cannot promise to grow in place
    if (!Reserve(bytes - old)) return nullptr;
    void* moved = std::realloc(data, bytes);
    if (!moved) {
      total_.fetch_sub(bytes - old);
      return nullptr;
    }
    if (flags & HEAP_ZERO_MEMORY) std::memset(static_cast<char*>(moved) + old, 0, bytes - old);
    // The old address may be malloc's again the moment realloc gave it up:
    // its entry goes before this lock lets another thread register it.
    shard.blocks.erase(it);
    Shard& target = ShardOf(moved);
    if (&target == &shard) {
      shard.blocks.emplace(moved, bytes);
      return moved;
    }
    lock.unlock();
    std::lock_guard other(target.mutex);
    target.blocks.emplace(moved, bytes);
    return moved;
  }

  bool Free(void* data) {
    Shard& shard = ShardOf(data);
    std::lock_guard lock(shard.mutex);
    auto it = shard.blocks.find(data);
    if (it == shard.blocks.end()) return false;
    total_.fetch_sub(it->second);
    std::free(data);
    shard.blocks.erase(it);
    return true;
  }

  bool Size(const void* data, size_t* size) {
    Shard& shard = ShardOf(data);
    std::lock_guard lock(shard.mutex);
    auto it = shard.blocks.find(const_cast<void*>(data));
    if (it == shard.blocks.end()) return false;
    *size = it->second;
    return true;
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<void*, size_t> blocks;
  };
  static constexpr unsigned kShardBits = 6;

  Shard& ShardOf(const void* data) {
    // Blocks of one thread lie close together: the multiply spreads
    // neighbouring addresses over every part.
    uint64_t v = reinterpret_cast<uintptr_t>(data) >> 4;
    return shards_[(v * 0x9E3779B97F4A7C15ULL) >> (64 - kShardBits)];
  }

  // Counts `more` bytes against the maximum; false when they do not fit.
  bool Reserve(size_t more) {
    if (maximum_ == 0) {
      total_.fetch_add(more);
      return true;
    }
    size_t total = total_.load();
    do {
      if (more > maximum_ || total > maximum_ - more) return false;
    } while (!total_.compare_exchange_weak(total, total + more));
    return true;
  }

  Shard shards_[size_t(1) << kShardBits];
  std::atomic<size_t> total_{0};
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
  // The process heap is never destroyed: no lock to know it.
  if (handle == r.process) return r.process;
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
