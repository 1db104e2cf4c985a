/*
 * Implements the global memory calls over malloc, with one mutex-guarded table that maps handles
 * to blocks. A fixed block's handle is its address, while a moveable block gets an issued number
 * that stays the same when its memory moves, plus a reverse entry from address to handle. Every
 * change of a block's address must therefore keep both maps in step. GlobalReAlloc tries to
 * discard, then to resize in place, and only then to move.
 */
#include "base/checks.h"
#include "base/faults.h"

#include <win/errors.h>
#include <win/memory.h>

#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps size <= capacity. Only moveable blocks count locks; a fixed block's count stays 0.
struct GlobalBlock {
  void* data = nullptr;  // null for a moveable block of size zero (discarded)
  size_t size = 0;
  // Bytes set aside for growth; GlobalSize reports `size`, not this.
  size_t capacity = 0;
  unsigned lockCount = 0;
  bool moveable = false;
};

// Moveable handles are 4 more than a multiple of 16, so they can never equal
// the address of a fixed block (malloc aligns to 16), and they start far from
// the small values of kernel handles.
constexpr uintptr_t kMoveableBase = 0x5E0000000004ULL;
constexpr uintptr_t kMoveableStep = 16;
static_assert(alignof(std::max_align_t) >= 16);

constexpr UINT kAllocFlags = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_DISCARDABLE |
                             GMEM_NOT_BANKED | GMEM_SHARE | GMEM_NOTIFY;

struct GlobalTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, GlobalBlock> blocks;  // by handle
  std::unordered_map<const void*, uintptr_t> moveableByAddress;
  // Only ever goes up, so a moveable handle is not issued twice and a freed one can be recognised.
  uintptr_t nextMoveable = kMoveableBase;
};

GlobalTable& Table() {
  static GlobalTable* table = new GlobalTable;  // outlives static destructors of other modules
  return *table;
}

uintptr_t Key(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// After three moveable allocations, base + 32 passes; base + 48 is not issued yet and base + 8 is
// off the step.
bool WasIssuedMoveable(const GlobalTable& t, uintptr_t value) {
  return value >= kMoveableBase && value < t.nextMoveable && (value - kMoveableBase) % kMoveableStep == 0;
}

// The block behind `handle`, or null with ERROR_INVALID_HANDLE. Call with the
// table locked.
GlobalBlock* Find(GlobalTable& t, HGLOBAL handle, const char* caller) {
  auto it = t.blocks.find(Key(handle));
  if (it != t.blocks.end()) return &it->second;
  // Only moveable handles can be told apart this way; a stale fixed handle is just an address and
  // gets the plain error.
  if (winplat::detail::kDebugChecks && WasIssuedMoveable(t, Key(handle))) {
    winplat::detail::ReportMisuse("%s: global memory handle %p used after GlobalFree", caller, handle);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

void* AllocateBytes(size_t bytes, bool zero) {
  // malloc(0) may return null, which would look like a failure, so at least one byte is asked for.
  void* data = std::malloc(bytes ? bytes : 1);
  if (data && zero) std::memset(data, 0, bytes);
  return data;
}

// Call before `size` is updated: growing from 10 to 16 clears bytes 10 to 15. Growth within the
// capacity needs this too, because an earlier shrink leaves old data there.
void ZeroGrowth(GlobalBlock& block, size_t newSize, UINT flags) {
  if ((flags & GMEM_ZEROINIT) && newSize > block.size) {
    std::memset(static_cast<char*>(block.data) + block.size, 0, newSize - block.size);
  }
}

// Gives a moveable block of size zero, as Windows does for a discardable
// shrink to nothing: the handle stays, the memory goes.
HGLOBAL Discard(GlobalTable& t, HGLOBAL handle, GlobalBlock& block) {
  // The reverse entry goes first, while `data` still holds its key. On a block already discarded,
  // both this and the free do nothing.
  t.moveableByAddress.erase(block.data);
  std::free(block.data);
  block.data = nullptr;
  block.size = block.capacity = 0;
  return handle;
}

// Room for a block that grows to `bytes`: half as much again as it had, so
// that a block grown a little at a time (a memory stream, a table gaining
// rows) is not copied on every step.
size_t GrownCapacity(const GlobalBlock& block, size_t bytes) {
  size_t roomy = block.capacity + block.capacity / 2;
  // From a capacity of 100, a request for 120 gets 150, and one for 200 gets exactly 200. The
  // comparison with the old capacity rejects a sum that wrapped round.
  return block.capacity && roomy > block.capacity && roomy > bytes ? roomy : bytes;
}

HGLOBAL MoveBlock(GlobalTable& t, HGLOBAL handle, GlobalBlock& block, size_t bytes, UINT flags) {
  size_t capacity = GrownCapacity(block, bytes);
  void* data = std::realloc(block.data, capacity ? capacity : 1);
  // The extra room is optional, so a failure with it is retried at the exact size. A failed
  // realloc leaves the old memory valid, so the block is still intact if both attempts fail.
  if (!data && capacity != bytes) {
    capacity = bytes;
    data = std::realloc(block.data, bytes ? bytes : 1);
  }
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (block.moveable) {
    // Erase before insert: realloc may return the same address, and the other order would then
    // drop the new entry.
    t.moveableByAddress.erase(block.data);
    t.moveableByAddress[data] = Key(handle);
  }
  block.data = data;
  ZeroGrowth(block, bytes, flags);
  block.size = bytes;
  block.capacity = capacity;
  if (block.moveable) return handle;
  // A fixed block's handle is its address, so the entry is filed again under the new one. The copy
  // is needed because erasing destroys what `block` refers to.
  GlobalBlock moved = block;
  t.blocks.erase(Key(handle));  // `block` is gone from here on
  t.blocks.emplace(Key(data), moved);
  return data;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if (uFlags & ~kAllocFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (winplat::detail::TakeAllocationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  // A moveable block of zero bytes starts out discarded, with no memory. A fixed one still needs
  // an address, as that is its handle.
  if (!moveable || dwBytes) {
    data = AllocateBytes(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock block{data, dwBytes, dwBytes, 0, moveable};
  uintptr_t handle = Key(data);
  if (moveable) {
    handle = t.nextMoveable;
    t.nextMoveable += kMoveableStep;
    if (data) t.moveableByAddress[data] = handle;
  }
  t.blocks.emplace(handle, block);
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  if (uFlags & (GMEM_MODIFY | ~kAllocFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalReAlloc");
  if (!block) return nullptr;
  // A fixed or locked block may move only if the caller passes GMEM_MOVEABLE; an unlocked moveable
  // block may always move.
  bool mayMove = (uFlags & GMEM_MOVEABLE) || (block->moveable && block->lockCount == 0);
  // Without GMEM_MOVEABLE, a resize to zero takes the in-place path below and keeps the memory.
  if (block->moveable && dwBytes == 0 && block->lockCount == 0 && (uFlags & GMEM_MOVEABLE)) {
    return Discard(t, hMem, *block);
  }
  // With capacity 150 and size 120, a request for 140 changes only the size. A discarded block has
  // no data and goes on to MoveBlock, where realloc of null allocates afresh.
  if (block->data && dwBytes <= block->capacity) {
    ZeroGrowth(*block, dwBytes, uFlags);
    block->size = dwBytes;
    return hMem;
  }
  if (!mayMove || winplat::detail::TakeAllocationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return MoveBlock(t, hMem, *block, dwBytes, uFlags);
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalSize");
  // A discarded block also gives 0; only a bad handle sets the last error.
  return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL hMem) {
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalFlags");
  if (!block) return GMEM_INVALID_HANDLE;
  // The count is capped to fit the low byte, so it cannot spill into the flag bits above.
  UINT flags = std::min(block->lockCount, 255u);
  if (block->moveable && !block->data) flags |= GMEM_DISCARDED;
  return flags;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  if (winplat::detail::FailNow("GlobalLock")) return nullptr;
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalLock");
  if (!block) return nullptr;
  if (!block->moveable) return block->data;
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  // While the count is above zero, GlobalReAlloc will not move the block unless told it may, so
  // the returned pointer holds.
  ++block->lockCount;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalUnlock");
  if (!block) return FALSE;
  if (!block->moveable) return TRUE;
  if (block->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // FALSE also reports the last unlock, told from failure by NO_ERROR. After two locks, the
  // unlocks give TRUE, then FALSE with NO_ERROR, then FALSE with ERROR_NOT_LOCKED.
  if (--block->lockCount > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto fixed = t.blocks.find(Key(pMem));
  // Only a block's start address is found, not one inside it. A moveable handle passed as an
  // address is in this map too, hence the check.
  if (pMem && fixed != t.blocks.end() && !fixed->second.moveable) return const_cast<void*>(pMem);
  auto moveable = t.moveableByAddress.find(pMem);
  if (pMem && moveable != t.moveableByAddress.end()) return reinterpret_cast<HGLOBAL>(moveable->second);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  GlobalTable& t = Table();
  std::lock_guard lock(t.mutex);
  GlobalBlock* block = Find(t, hMem, "GlobalFree");
  // Failure is shown by handing the handle back; null means success.
  if (!block) return hMem;
  if (winplat::detail::kDebugChecks && block->lockCount > 0) {
    winplat::detail::AbortOnMisuse("GlobalFree: global memory block %p freed while locked %u time(s)", hMem,
                                   block->lockCount);
  }
  if (block->moveable) t.moveableByAddress.erase(block->data);
  std::free(block->data);
  t.blocks.erase(Key(hMem));
  return nullptr;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (!lpBuffer) return;
  struct sysinfo info {};
  sysinfo(&info);
  // sysinfo counts in units of mem_unit bytes, so each figure is scaled.
  auto bytes = [&](unsigned long units) { return static_cast<SIZE_T>(units) * info.mem_unit; };
  *lpBuffer = {};
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
  lpBuffer->dwTotalPhys = bytes(info.totalram);
  lpBuffer->dwAvailPhys = bytes(info.freeram + info.bufferram);
  lpBuffer->dwTotalPageFile = bytes(info.totalram + info.totalswap);
  lpBuffer->dwAvailPageFile = bytes(info.freeram + info.bufferram + info.freeswap);
  if (lpBuffer->dwTotalPhys) {
    // With 16 GB in all and 4 GB available this gives 100 - 25 = 75. A total of zero skips the
    // division and leaves the load at 0.
    lpBuffer->dwMemoryLoad = static_cast<DWORD>(100 - lpBuffer->dwAvailPhys * 100 / lpBuffer->dwTotalPhys);
  }
  // The user half of the x86-64 address space, less what the process maps.
  constexpr SIZE_T kUserSpace = SIZE_T{1} << 47;
  unsigned long pages = 0;
  // The first number in statm is the process's total mapped size in pages. If it can't be read,
  // the whole space counts as available.
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  lpBuffer->dwTotalVirtual = kUserSpace;
  // The min keeps the unsigned subtraction from wrapping below zero.
  lpBuffer->dwAvailVirtual = kUserSpace - std::min(kUserSpace, static_cast<SIZE_T>(pages) * sysconf(_SC_PAGESIZE));
}
