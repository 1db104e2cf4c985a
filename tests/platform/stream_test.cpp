/*
 * Tests the IStream that CreateStreamOnHGlobal puts on a global memory block: reading, writing,
 * seeking, resizing, cloning, copying and running out of memory. Most tests take a stream from
 * NewStream, drive it through small helpers that check each result, and compare both views of the
 * data, the one through the stream and the raw block behind it. The fixture owns the current
 * stream, so a test releases only the clones and extra streams it makes itself. Allocation faults
 * are global state and are cleared around every test.
 */
#include <win/comptr.h>
#include <win/memory.h>
#include <win/stream.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Stream : public ::testing::Test {
 protected:
  // Faults are cleared both before and after a test, so one that is still armed when a test ends
  // cannot fail an allocation in the next.
  void SetUp() override { winplat::test::ResetFaults(); }
  void TearDown() override {
    stream_.Reset();
    winplat::test::ResetFaults();
  }

  // A new stream on a new block that goes with the stream.
  IStream* NewStream() {
    // ReleaseAndGetAddressOf first drops the stream of an earlier call. The pointer returned is
    // borrowed from stream_, so the caller must not release it.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream_.ReleaseAndGetAddressOf()), S_OK);
    return stream_.Get();
  }

  static void WriteAll(IStream* s, const std::string& bytes) {
    ULONG written = 0;
    // The count is checked as well as the result, because a write that stored only part of the
    // bytes must not pass as complete.
    ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    ASSERT_EQ(written, bytes.size());
  }
  static ULONGLONG Position(IStream* s) {
    ULARGE_INTEGER position{};
    // A move of zero from the current position changes nothing and reports where the stream
    // stands.
    EXPECT_EQ(s->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
    return position.QuadPart;
  }
  static void SeekTo(IStream* s, LONGLONG offset, DWORD origin = STREAM_SEEK_SET) {
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ASSERT_EQ(s->Seek(move, origin, nullptr), S_OK);
  }
  // Reads at most count bytes and cuts the string to what arrived. A short read still has to
  // return S_OK, so the end of the data shows only in the length.
  static std::string ReadUpTo(IStream* s, ULONG count) {
    std::string bytes(count, '\0');
    ULONG read = 0;
    EXPECT_EQ(s->Read(bytes.data(), count, &read), S_OK);
    bytes.resize(read);
    return bytes;
  }
  static ULONGLONG SizeOf(IStream* s) {
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, which leaves no string for the caller to free.
    EXPECT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    return stat.cbSize.QuadPart;
  }
  // The stream's block, as a caller of GetHGlobalFromStream sees it.
  static std::string BlockOf(IStream* s) {
    HGLOBAL block = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(s, &block), S_OK);
    SIZE_T size = GlobalSize(block);
    // An empty block has no bytes to copy, so it is never locked and no string is built from a
    // null pointer.
    if (size == 0) return {};
    // The bytes are copied out while the block is locked, since the address of a moveable block
    // holds only until the unlock.
    std::string bytes(static_cast<const char*>(GlobalLock(block)), size);
    GlobalUnlock(block);
    return bytes;
  }

  ComPtr<IStream> stream_;
};

// Repeats the letters a to w, so byte 22 is 'w' and byte 23 is 'a' again. As 23 is prime, pieces
// of 7 bytes or of a power of two do not line up with the pattern, and a piece that is lost or
// misplaced shows up.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST_F(Stream, GrowsWithEachWriteAndReadsBack) {
  IStream* s = NewStream();
  const std::string data = Pattern(100003);
  // 100003 is 14286 times 7 plus 1, so the last write carries a single byte and the stream has to
  // grow by uneven steps.
  for (size_t at = 0; at < data.size(); at += 7) WriteAll(s, data.substr(at, 7));
  EXPECT_EQ(SizeOf(s), data.size());
  EXPECT_EQ(Position(s), data.size());
  EXPECT_EQ(BlockOf(s), data);  // the block holds exactly what was written
  SeekTo(s, 0);
  EXPECT_EQ(ReadUpTo(s, 200000), data);
  EXPECT_EQ(ReadUpTo(s, 10), "");  // at the end: S_OK and nothing read
}

TEST_F(Stream, SeekFromEachOrigin) {
  IStream* s = NewStream();
  WriteAll(s, Pattern(100));
  // Every row starts at position 10 in a stream of 100 bytes. For example, -3 from the current
  // position gives 7, -1 from the end gives 99, and -11 from the current position would give -1
  // and is refused.
  struct Row {
    const char* name;
    LONGLONG move;
    DWORD origin;
    HRESULT hr;
    ULONGLONG position;  // after the call; unchanged on failure
  } rows[] = {
      {"set", 5, STREAM_SEEK_SET, S_OK, 5},
      {"back from here", -3, STREAM_SEEK_CUR, S_OK, 7},
      {"back from the end", -1, STREAM_SEEK_END, S_OK, 99},
      {"past the end", 10, STREAM_SEEK_END, S_OK, 110},
      {"before the start from here", -11, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 10},
      {"before the start", -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 10},
      {"before the start from the end", -101, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 10},
      {"unknown origin", 0, 3, STG_E_INVALIDFUNCTION, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeekTo(s, 10);
    LARGE_INTEGER move{};
    move.QuadPart = row.move;
    ULARGE_INTEGER reported{};
    // A value that no row expects, so a successful seek that forgets to report its position is
    // caught.
    reported.QuadPart = 12345;
    EXPECT_EQ(s->Seek(move, row.origin, &reported), row.hr);
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(reported.QuadPart, row.position);
    }
    EXPECT_EQ(Position(s), row.position);
  }
  EXPECT_EQ(SizeOf(s), 100u);  // seeking never changes the size
}

TEST_F(Stream, WritePastTheEndLeavesZerosInTheGap) {
  IStream* s = NewStream();
  // Seeking beyond the end of the empty stream is allowed. Only the write makes it grow, to 12
  // bytes, with the skipped ten set to zero.
  SeekTo(s, 10);
  WriteAll(s, "ab");
  EXPECT_EQ(BlockOf(s), std::string(10, '\0') + "ab");
}

TEST_F(Stream, SetSizeCutsAndExtendsButKeepsThePosition) {
  IStream* s = NewStream();
  WriteAll(s, "0123456789");
  ULARGE_INTEGER size{};
  size.QuadPart = 3;
  ASSERT_EQ(s->SetSize(size), S_OK);
  EXPECT_EQ(Position(s), 10u);
  // The position is still 10 while the size is now 3, and reading from there succeeds with
  // nothing.
  EXPECT_EQ(ReadUpTo(s, 5), "");
  EXPECT_EQ(BlockOf(s), "012");
  size.QuadPart = 6;
  ASSERT_EQ(s->SetSize(size), S_OK);
  // The length is given because the text contains zero bytes. The zeros also show that the digits
  // cut off earlier do not come back when the stream grows.
  EXPECT_EQ(BlockOf(s), std::string("012\0\0\0", 6));
  size.QuadPart = 0;
  ASSERT_EQ(s->SetSize(size), S_OK);
  EXPECT_EQ(SizeOf(s), 0u);
  // Without this seek the position would still be 10, and the text would land behind a gap of ten
  // zeros.
  SeekTo(s, 0);
  WriteAll(s, "again");
  EXPECT_EQ(BlockOf(s), "again");
}

TEST_F(Stream, CloneSharesTheBlockWithItsOwnPosition) {
  IStream* s = NewStream();
  WriteAll(s, "hello world");
  SeekTo(s, 6);
  IStream* clone = nullptr;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  EXPECT_EQ(Position(clone), 6u);  // starts where the original was
  EXPECT_EQ(ReadUpTo(clone, 5), "world");
  EXPECT_EQ(Position(s), 6u);

  SeekTo(clone, 0);
  WriteAll(clone, "HELLO");
  // The original still stands at 6, so six bytes end at 12, one past the old size of 11. The clone
  // has to see both the new text and the new size.
  WriteAll(s, "WORLD!");
  EXPECT_EQ(SizeOf(clone), 12u);
  EXPECT_EQ(BlockOf(clone), "HELLO WORLD!");

  HGLOBAL fromOriginal = nullptr, fromClone = nullptr;
  GetHGlobalFromStream(s, &fromOriginal);
  GetHGlobalFromStream(clone, &fromClone);
  EXPECT_EQ(fromOriginal, fromClone);

  // The block lives until the last of the two goes; the sanitizer build's
  // leak checker reports it if it outlives them.
  stream_.Reset();
  SeekTo(clone, 0);
  EXPECT_EQ(ReadUpTo(clone, 5), "HELLO");
  // A count of 0 means the clone held the last reference to itself, and the shared block goes with
  // it.
  EXPECT_EQ(clone->Release(), 0u);
}

// With FALSE as its second argument, CreateStreamOnHGlobal leaves the block to the caller, who has
// to free it after the stream is gone.
TEST_F(Stream, ACallersBlockIsUsedAsItIsAndKeptWhenAsked) {
  struct Row {
    const char* name;
    UINT flags;
  } rows[] = {{"moveable block", GMEM_MOVEABLE}, {"fixed block", GMEM_FIXED}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HGLOBAL block = GlobalAlloc(row.flags, 5);
    std::memcpy(GlobalLock(block), "hello", 5);
    GlobalUnlock(block);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
    EXPECT_EQ(SizeOf(s), 5u);
    EXPECT_EQ(ReadUpTo(s, 100), "hello");
    // The read stopped at position 5, so this write ends at 70005 and forces the block to grow.
    WriteAll(s, Pattern(70000));
    HGLOBAL now = nullptr;
    // Growing may give a fixed block a new address, which is also its handle. The current one
    // therefore has to be fetched from the stream before the release.
    ASSERT_EQ(GetHGlobalFromStream(s, &now), S_OK);
    if (row.flags & GMEM_MOVEABLE) {
      EXPECT_EQ(now, block);  // a moveable block keeps its handle as it grows
    }
    EXPECT_EQ(s->Release(), 0u);
    ASSERT_EQ(GlobalSize(now), 70005u);  // still there after the release
    EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(now)), 5), "hello");
    GlobalUnlock(now);
    // GlobalFree returns null on success, which shows that the stream had not freed the block
    // already.
    EXPECT_EQ(GlobalFree(now), nullptr);
  }
}

TEST_F(Stream, CopyToAdvancesBothStreams) {
  IStream* s = NewStream();
  const std::string data = Pattern(50000);
  WriteAll(s, data);
  IStream* target = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
  WriteAll(target, "head:");

  struct Row {
    const char* name;
    ULONGLONG count;
    ULONGLONG expected;
  } rows[] = {{"part", 30000, 30000}, {"more than is left", 1 << 20, 19900}, {"at the end", 10, 0}};
  SeekTo(s, 100);
  std::string copied;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ULARGE_INTEGER count{}, read{}, written{};
    count.QuadPart = row.count;
    ASSERT_EQ(s->CopyTo(target, count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, row.expected);
    EXPECT_EQ(written.QuadPart, row.expected);
  }
  EXPECT_EQ(Position(s), data.size());
  EXPECT_EQ(BlockOf(target), "head:" + data.substr(100));
  EXPECT_EQ(target->CopyTo(nullptr, ULARGE_INTEGER{}, nullptr, nullptr), STG_E_INVALIDPOINTER);
  target->Release();
}

// Source and target share one block, so the copy makes the block it is reading from grow. Code
// that held on to the block's old address during the copy would read the wrong memory.
TEST_F(Stream, CopyToAClonedSelfAppends) {
  IStream* s = NewStream();
  WriteAll(s, "abcdef");
  IStream* tail = nullptr;
  ASSERT_EQ(s->Clone(&tail), S_OK);  // at the end
  SeekTo(s, 0);
  ULARGE_INTEGER count{};
  count.QuadPart = 6;
  ASSERT_EQ(s->CopyTo(tail, count, nullptr, nullptr), S_OK);
  EXPECT_EQ(BlockOf(s), "abcdefabcdef");
  tail->Release();
}

TEST_F(Stream, StatAndInterfaces) {
  IStream* s = NewStream();
  WriteAll(s, "1234");
  STATSTG stat{};
  // Starts with a name that is not null, to show that Stat clears the field even when the flags
  // ask for a name.
  stat.pwcsName = reinterpret_cast<LPOLESTR>(&stat);
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(s->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);

  ISequentialStream* sequential = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_PPV_ARGS(&sequential)), S_OK);
  // COM tells objects apart by their IUnknown, so both interfaces have to lead to the same one.
  EXPECT_EQ(static_cast<IUnknown*>(sequential), static_cast<IUnknown*>(s));
  // One reference remains, the one held by stream_.
  EXPECT_EQ(sequential->Release(), 1u);
  // The pointer starts out non-null because a failed QueryInterface has to set it to null.
  IClassFactory* factory = reinterpret_cast<IClassFactory*>(&stat);
  EXPECT_EQ(s->QueryInterface(IID_PPV_ARGS(&factory)), E_NOINTERFACE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
}

// An IStream that is not a memory stream.
struct OtherStream final : IStream {
  // Each method refuses or does nothing. The reference count is a constant because the object
  // lives on the test's stack and must not delete itself.
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }
};

TEST_F(Stream, BadArguments) {
  OtherStream other;
  HGLOBAL block = nullptr;
  EXPECT_EQ(GetHGlobalFromStream(&other, &block), E_INVALIDARG);
  EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
  // A handle that has been freed must be recognised as invalid and not taken over as a block.
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalFree(freed);
  // Starts non-null so that the failed creation is seen to clear it.
  IStream* s = reinterpret_cast<IStream*>(&other);
  EXPECT_EQ(CreateStreamOnHGlobal(freed, TRUE, &s), E_INVALIDARG);
  EXPECT_EQ(s, nullptr);
  s = NewStream();
  EXPECT_EQ(s->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Clone(nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(Stream, ShortMemoryFailsCleanly) {
  // Each allocation the creation makes fails in turn; every failure frees
  // what the call made and leaves the caller's block alone.
  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 8);
  for (HGLOBAL given : {static_cast<HGLOBAL>(nullptr), mine}) {
    SCOPED_TRACE(given ? "caller's block" : "new block");
    int failures = 0;
    // Fails the first allocation, then the second and so on until the creation succeeds, so the
    // test need not know how many there are. If there were two, the third round would be the one
    // that succeeds.
    for (int nth = 1;; ++nth) {
      winplat::test::FailAllocation(nth);
      IStream* s = nullptr;
      HRESULT hr = CreateStreamOnHGlobal(given, TRUE, &s);
      // The fault is cleared before anything is checked, so it cannot hit an allocation made by
      // the checks or the release.
      winplat::test::ResetFaults();
      if (hr == S_OK) {
        if (given) {
          HGLOBAL taken = nullptr;
          GetHGlobalFromStream(s, &taken);
          EXPECT_EQ(taken, given);
        }
        // The stream was created with TRUE, so this release frees the caller's block as well, and
        // mine must not be used afterwards.
        s->Release();
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      EXPECT_EQ(s, nullptr);
      if (given) {
        EXPECT_EQ(GlobalSize(given), 8u);
      }
    }
    // Without at least one failure the injected fault never reached the creation, and the checks
    // in the loop proved nothing.
    EXPECT_GE(failures, 1);
  }

  IStream* s = NewStream();
  WriteAll(s, "kept");
  winplat::test::FailAllocation(1);
  // Set to 99 so that the 0 expected below must have been stored by the failing write.
  ULONG written = 99;
  const std::string big = Pattern(1 << 20);
  // Growing to a megabyte needs memory that is refused. The stream reports a full medium and keeps
  // its position, size and content as they were.
  EXPECT_EQ(s->Write(big.data(), static_cast<ULONG>(big.size()), &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Position(s), 4u);
  EXPECT_EQ(BlockOf(s), "kept");
  winplat::test::FailAllocation(1);
  ULARGE_INTEGER size{};
  size.QuadPart = 1 << 20;
  EXPECT_EQ(s->SetSize(size), STG_E_MEDIUMFULL);
  EXPECT_EQ(SizeOf(s), 4u);
}

}  // namespace
