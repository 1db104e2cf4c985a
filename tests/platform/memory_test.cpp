#include <win/errors.h>
#include <win/memory.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

class Memory : public ::testing::Test {
 protected:
  void SetUp() override { winplat::test::ResetFaults(); }
  void TearDown() override { winplat::test::ResetFaults(); }
};

void Fill(void* data, size_t size, int seed) {
  auto* bytes = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + seed);
}

bool HasPattern(const void* data, size_t size, int seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(i * 7 + seed)) return false;
  }
  return true;
}

bool AllZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

TEST_F(Memory, MoveableHandleIsNotAnAddressAndCountsLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_TRUE(AllZero(p, 64));
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(Memory, FixedBlockIsItsOwnAddressAndNeverLocked) {
  HGLOBAL h = GlobalAlloc(GPTR, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllZero(h, 32));
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(Memory, StaleAndForeignHandlesFailWithInvalidHandle) {
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(moveable), nullptr);
  int onStack = 0;
  struct Row {
    const char* name;
    HGLOBAL handle;
  } rows[] = {{"freed moveable handle", moveable}, {"address not from GlobalAlloc", &onStack}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(row.handle), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(row.handle), 0u);
    EXPECT_EQ(GlobalFlags(row.handle), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(row.handle));
    EXPECT_EQ(GlobalReAlloc(row.handle, 16, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(row.handle), row.handle);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // A handle is never handed out again, so the stale one stays stale.
  std::vector<HGLOBAL> later;
  for (int i = 0; i < 100; ++i) later.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
  for (HGLOBAL h : later) {
    EXPECT_NE(h, moveable);
    GlobalFree(h);
  }
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
}

TEST_F(Memory, ReAllocMovesOnlyWhenAllowedAndKeepsTheBytes) {
  struct Row {
    const char* name;
    UINT allocFlags;
    bool locked;
    UINT reallocFlags;
    size_t newSize;
    bool succeeds;
  } rows[] = {
      {"unlocked moveable grows", GMEM_MOVEABLE, false, 0, 1 << 20, true},
      {"locked moveable may not move", GMEM_MOVEABLE, true, 0, 1 << 20, false},
      {"locked moveable moves when asked", GMEM_MOVEABLE, true, GMEM_MOVEABLE, 1 << 20, true},
      {"fixed may not move", GMEM_FIXED, false, 0, 1 << 20, false},
      {"fixed moves when asked", GMEM_FIXED, false, GMEM_MOVEABLE, 1 << 20, true},
      {"fixed shrinks in place", GMEM_FIXED, false, 0, 100, true},
      {"locked moveable shrinks in place", GMEM_MOVEABLE, true, 0, 100, true},
  };
  constexpr size_t kOld = 4096;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HGLOBAL h = GlobalAlloc(row.allocFlags, kOld);
    ASSERT_NE(h, nullptr);
    void* before = GlobalLock(h);
    Fill(before, kOld, 3);
    if (!row.locked) GlobalUnlock(h);

    HGLOBAL after = GlobalReAlloc(h, row.newSize, row.reallocFlags | GMEM_ZEROINIT);
    if (!row.succeeds) {
      EXPECT_EQ(after, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      EXPECT_EQ(GlobalSize(h), kOld);
      EXPECT_TRUE(HasPattern(before, kOld, 3));
      after = h;
    } else {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(GlobalSize(after), row.newSize);
      if (row.allocFlags & GMEM_MOVEABLE) {
        EXPECT_EQ(after, h);
      }
      EXPECT_EQ(GlobalFlags(after) & GMEM_LOCKCOUNT, row.locked ? 1u : 0u);
      void* data = GlobalLock(after);
      size_t kept = std::min(kOld, row.newSize);
      EXPECT_TRUE(HasPattern(data, kept, 3));
      if (row.newSize > kOld) {
        EXPECT_TRUE(AllZero(static_cast<char*>(data) + kOld, row.newSize - kOld));
      } else {
        EXPECT_EQ(data, before);
      }
      GlobalUnlock(after);
    }
    if (row.locked) GlobalUnlock(after);
    EXPECT_EQ(GlobalFree(after), nullptr);
  }
}

TEST_F(Memory, FixedBlockThatMovedLeavesItsOldAddressInvalid) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
  HGLOBAL moved = GlobalReAlloc(h, 1 << 22, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  if (moved != h) {
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GlobalHandle(moved), moved);
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST_F(Memory, EmptyMoveableBlockIsDiscardedUntilItGrows) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_NE(GlobalFlags(h) & GMEM_DISCARDED, 0u);
  ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 10));
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(Memory, RejectsUnknownFlagsAndAttributeChanges) {
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(0x10000, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

#ifndef NDEBUG
TEST_F(Memory, FreeingALockedBlockAbortsInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalLock(h);
  EXPECT_DEATH(GlobalFree(h), "GlobalFree: global memory block .* freed while locked 1 time");
  GlobalUnlock(h);
  GlobalFree(h);
}
#endif

// Each allocator fails cleanly when the platform's nth allocation is made to
// fail, and works again on the next call.
TEST_F(Memory, InjectedAllocationFailure) {
  HANDLE heap = GetProcessHeap();
  struct Row {
    const char* name;
    std::function<void*()> allocate;
    std::function<void(void*)> release;
    DWORD lastError;  // 0: the allocator does not set one
  } rows[] = {
      {"GlobalAlloc fixed", [] { return GlobalAlloc(GMEM_FIXED, 16); }, [](void* p) { GlobalFree(p); },
       ERROR_NOT_ENOUGH_MEMORY},
      {"GlobalAlloc moveable", [] { return GlobalAlloc(GHND, 16); }, [](void* p) { GlobalFree(p); },
       ERROR_NOT_ENOUGH_MEMORY},
      {"LocalAlloc", [] { return LocalAlloc(LPTR, 16); }, [](void* p) { LocalFree(p); }, ERROR_NOT_ENOUGH_MEMORY},
      {"HeapAlloc", [&] { return HeapAlloc(heap, 0, 16); }, [&](void* p) { HeapFree(heap, 0, p); }, 0},
      {"HeapCreate", [] { return HeapCreate(0, 0, 0); }, [](void* p) { HeapDestroy(p); }, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    winplat::test::FailAllocation(1);
    SetLastError(0);
    EXPECT_EQ(row.allocate(), nullptr);
    EXPECT_EQ(GetLastError(), row.lastError);
    void* p = row.allocate();
    EXPECT_NE(p, nullptr);
    row.release(p);
  }
}

TEST_F(Memory, InjectedFailureOfAGrowthKeepsTheBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 256);
  Fill(GlobalLock(h), 256, 9);
  GlobalUnlock(h);
  winplat::test::FailAllocation(1);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(h), 256u);
  EXPECT_TRUE(HasPattern(GlobalLock(h), 256, 9));
  GlobalUnlock(h);

  HANDLE heap = GetProcessHeap();
  void* p = HeapAlloc(heap, 0, 64);
  Fill(p, 64, 5);
  winplat::test::FailAllocation(1);
  EXPECT_EQ(HeapReAlloc(heap, 0, p, 4096), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, p), 64u);
  EXPECT_TRUE(HasPattern(p, 64, 5));
  EXPECT_TRUE(HeapFree(heap, 0, p));
  GlobalFree(h);
}

TEST_F(Memory, HeapBlocksZeroGrowAndBelongToTheirHeap) {
  HANDLE heap = GetProcessHeap();
  ASSERT_EQ(heap, GetProcessHeap());
  auto* p = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 100));
  EXPECT_EQ(HeapSize(heap, 0, p), 100u);
  Fill(p, 100, 1);

  auto* grown = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 5000));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, grown), 5000u);
  EXPECT_TRUE(HasPattern(grown, 100, 1));
  EXPECT_TRUE(AllZero(grown + 100, 4900));

  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 6000), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 50), grown);
  EXPECT_EQ(HeapSize(heap, 0, grown), 50u);

  HANDLE other = HeapCreate(0, 0, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(HeapFree(other, 0, grown));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HeapSize(other, 0, grown), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapFree(heap, 0, grown));
  EXPECT_FALSE(HeapFree(heap, 0, grown));  // twice
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapDestroy(other));
  EXPECT_FALSE(HeapDestroy(other));
  EXPECT_FALSE(HeapDestroy(heap));
}

TEST_F(Memory, BoundedHeapRefusesWhatWouldExceedItsMaximum) {
  HANDLE heap = HeapCreate(0, 0, 1000);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, 0, a, 1001), nullptr);
  void* b = HeapAlloc(heap, 0, 400);
  EXPECT_NE(b, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_NE(HeapAlloc(heap, 0, 600), nullptr);
  // Destroying the heap frees what is still allocated in it (the leak
  // checker of the sanitizer build would report it otherwise).
  EXPECT_TRUE(HeapDestroy(heap));
}

// What the heap must refuse, whichever thread allocated the block: a block
// freed twice, one of another heap, an address inside a block, one of
// malloc's, each refused without touching the memory.
TEST_F(Memory, HeapRefusesBlocksItDidNotGiveOrTookBack) {
  HANDLE heap = GetProcessHeap();
  HANDLE other = HeapCreate(0, 0, 0);
  ASSERT_NE(other, nullptr);
  void* freed = nullptr;
  void* foreign = nullptr;
  char* live = nullptr;
  std::thread([&] {
    freed = HeapAlloc(heap, 0, 32);
    foreign = HeapAlloc(other, 0, 32);
    live = static_cast<char*>(HeapAlloc(heap, 0, 64));
  }).join();
  ASSERT_TRUE(freed && foreign && live);
  ASSERT_TRUE(HeapFree(heap, 0, freed));
  void* fromMalloc = std::malloc(16);
  const struct {
    const char* name;
    void* block;
  } rows[] = {
      {"a block freed already", freed},
      {"a block of another heap", foreign},
      {"an address inside a block", live + 8},
      {"a block from malloc", fromMalloc},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    EXPECT_FALSE(HeapFree(heap, 0, row.block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(HeapSize(heap, 0, row.block), static_cast<SIZE_T>(-1));
    EXPECT_EQ(HeapReAlloc(heap, 0, row.block, 128), nullptr);
  }
  EXPECT_EQ(HeapSize(heap, 0, live), 64u);
  std::free(fromMalloc);
  EXPECT_TRUE(HeapFree(heap, 0, live));
  EXPECT_TRUE(HeapDestroy(other));
}

// Threads allocating, growing and freeing each other's blocks at once: every
// block keeps its size and bytes, and each is freed exactly once.
TEST_F(Memory, HeapBlocksPassBetweenThreads) {
  HANDLE heap = GetProcessHeap();
  constexpr int kThreads = 4, kBlocks = 2000;
  std::vector<std::vector<char*>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) {
        size_t size = 16 + size_t(i % 50) * 8;
        auto* p = static_cast<char*>(HeapAlloc(heap, 0, size));
        if (!p) return;
        Fill(p, size, t);
        // Growing moves most blocks, from one part of the heap's
        // bookkeeping to another.
        auto* grown = static_cast<char*>(HeapReAlloc(heap, 0, p, size * 3));
        if (!grown) return;
        made[t].push_back(grown);
      }
    });
  }
  for (auto& t : threads) t.join();
  threads.clear();
  std::atomic<int> bad{0};
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(made[t].size(), size_t(kBlocks));
    // Each thread frees the blocks another made.
    threads.emplace_back([&, t] {
      const int owner = (t + 1) % kThreads;
      for (int i = 0; i < kBlocks; ++i) {
        char* p = made[owner][i];
        size_t size = 16 + size_t(i % 50) * 8;
        if (HeapSize(heap, 0, p) != size * 3 || !HasPattern(p, size, owner) || !HeapFree(heap, 0, p)) ++bad;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  for (auto& blocks : made)
    for (char* p : blocks) EXPECT_FALSE(HeapFree(heap, 0, p));
}

TEST_F(Memory, MemoryStatusDescribesTheHost) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(status.dwTotalPhys, SIZE_T{16} << 20);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
  EXPECT_LE(status.dwAvailPageFile, status.dwTotalPageFile);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_LT(status.dwAvailVirtual, status.dwTotalVirtual);
}

}  // namespace
