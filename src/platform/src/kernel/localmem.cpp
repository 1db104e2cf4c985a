/*
 * Hands out malloc blocks that carry a small header in front, holding the requested size and a
 * state word. The handle a caller gets is the address just past that header, so it doubles as the
 * data pointer. The calls that take a handle step back to the header and test the state word
 * before they use or change the block.
 */
#include "base/faults.h"

#include <win/errors.h>
#include <win/memory.h>

#include <cstdlib>
#include <cstring>

namespace {

// The size sits in front of the block; the magic word catches a pointer
// that did not come from LocalAlloc, or one freed twice.
struct Header {
  size_t size;
  size_t magic;
};
constexpr size_t kLive = 0x4C6F63616C4D656DULL;  // "LocalMem"
constexpr size_t kFreed = 0x467265656446726DULL;

Header* HeaderOf(HLOCAL h) { return static_cast<Header*>(h) - 1; }

bool IsLive(HLOCAL h) { return h && HeaderOf(h)->magic == kLive; }

}  // namespace

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  if (winplat::detail::TakeAllocationFault() || uBytes > SIZE_MAX - sizeof(Header)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A request for 0 bytes still gets one byte behind the header, while the recorded size stays 0.
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + (uBytes ? uBytes : 1)));
  if (!header) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->size = uBytes;
  header->magic = kLive;
  if (uFlags & LMEM_ZEROINIT) std::memset(header + 1, 0, uBytes);
  return header + 1;
}

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  if (!IsLive(hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (winplat::detail::TakeAllocationFault() || uBytes > SIZE_MAX - sizeof(Header)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Header* old = HeaderOf(hMem);
  // Read before realloc, which may release the old header.
  size_t oldSize = old->size;
  // The state word moves with the contents. On failure the old block stays live with its old size.
  auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + (uBytes ? uBytes : 1)));
  if (!header) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->size = uBytes;
  // Only the grown part is cleared: from 10 to 16 bytes, bytes 10 to 15.
  if ((uFlags & LMEM_ZEROINIT) && uBytes > oldSize) {
    std::memset(reinterpret_cast<char*>(header + 1) + oldSize, 0, uBytes - oldSize);
  }
  return header + 1;
}

SIZE_T LocalSize(HLOCAL hMem) {
  if (!IsLive(hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return HeaderOf(hMem)->size;
}

LPVOID LocalLock(HLOCAL hMem) {
  if (!IsLive(hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return hMem;
}

// Blocks have no lock count, so the result is FALSE either way and the last error tells the cases
// apart.
BOOL LocalUnlock(HLOCAL hMem) {
  if (!IsLive(hMem))
    SetLastError(ERROR_INVALID_HANDLE);
  else
    SetLastError(ERROR_NOT_LOCKED);
  return FALSE;
}

HLOCAL LocalFree(HLOCAL hMem) {
  if (!hMem) return nullptr;
  if (!IsLive(hMem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  Header* header = HeaderOf(hMem);
  header->magic = kFreed;
  std::free(header);
  return nullptr;
}
