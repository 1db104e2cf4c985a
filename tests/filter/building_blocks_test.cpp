// Heap strings, the buffered part writer and the stream adapters.
#include "filter_fakes.h"

#include <buffered_stream_writer.h>
#include <gtest/gtest.h>
#include <heap_string.h>
#include <stream_adapters.h>
#include <win/strsafe.h>
#include <winplat/testctl.h>
#include <xd_exception.h>

#include <cstring>
#include <functional>

namespace {

using filter_test::FakeWriteStream;

HRESULT Thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  return S_OK;
}

TEST(HeapString, CapacityStartsAt128AndDoubles) {
  struct Row {
    size_t first, then, capacity;
  } rows[] = {{127, 0, 128}, {128, 0, 256}, {100, 300, 512}, {0, 0, 128}, {1000, 10, 1024}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + " then " + std::to_string(row.then));
    HeapStringW s;
    s.Reserve(row.first);
    s.Reserve(row.then);
    EXPECT_EQ(row.capacity, s.GetCapacity());
    EXPECT_EQ(0u, s.GetLength());
  }
  HeapStringW grown(u"keep me");
  grown.Reserve(5000);
  EXPECT_EQ(std::u16string(u"keep me"), grown.Get());
}

TEST(HeapString, EditsAndTheirErrors) {
  HeapStringW s(u"hello world!");
  EXPECT_EQ(12u, s.GetLength());
  EXPECT_EQ(6, s.Find(u"world"));
  EXPECT_EQ(-1, s.Find(u"moon"));
  EXPECT_EQ(E_INVALIDARG, Thrown([&] { s.Delete(5, 10); }));
  EXPECT_EQ(std::u16string(u"hello world!"), s.Get());
  EXPECT_EQ(6u, s.Delete(5, 6));
  EXPECT_EQ(std::u16string(u"hello!"), s.Get());
  EXPECT_EQ(6u, s.Delete(-3, -1)) << "negative counts as 0";
  EXPECT_EQ(E_FAIL, Thrown([&] { s.Assign(nullptr); }));
  s.Assign(s.Get());
  EXPECT_EQ(std::u16string(u"hello!"), s.Get());
  s.Format(u"%s %d %.2f", u"page", 7, 2.5);
  EXPECT_EQ(std::u16string(u"page 7 2.50"), s.Get());
  EXPECT_EQ(E_INVALIDARG, Thrown([&] { s.Format(nullptr); }));
  HeapStringW empty(nullptr);
  EXPECT_EQ(0u, empty.GetLength());
  EXPECT_EQ(std::u16string(), empty.Get());
  winplat::test::FailAllocation(1);
  HeapStringW failing;
  EXPECT_EQ(E_OUTOFMEMORY, Thrown([&] { failing.Reserve(10); }));
  winplat::test::ResetFaults();
}

TEST(HeapString, BoundedCopiesNeverWritePastTheirCapacity) {
  struct Row {
    const char* name;
    size_t capacity;
    const char16_t* source;
    size_t count;
    HRESULT result;
    std::u16string text;
  } rows[] = {
      {"fits", 8, u"abc", 3, S_OK, u"abc"},
      {"count shorter than the text", 8, u"abcdef", 2, S_OK, u"ab"},
      {"text shorter than the count", 8, u"ab", 6, S_OK, u"ab"},
      {"cut at the capacity", 4, u"abcdef", 6, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
      {"count equal to the capacity", 4, u"abcd", 4, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc"},
      {"zero capacity", 0, u"abc", 3, E_INVALIDARG, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WCHAR buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(row.result, Thrown([&] { HeapStringW::CopyBounded(buffer, row.capacity, row.source, row.count); }));
    if (row.capacity) {
      EXPECT_EQ(row.text, std::u16string(buffer));
    }
    for (size_t i = row.capacity; i < 16; ++i) ASSERT_EQ(u'#', buffer[i]) << "written at " << i;
  }
  WCHAR one[1];
  EXPECT_EQ(E_INVALIDARG,
            Thrown([&] { HeapStringW::CopyBounded(one, static_cast<size_t>(STRSAFE_MAX_CCH) + 1, u"a", 1); }));
}

struct WriterRow {
  const char* name;
  size_t held;
  size_t added;
  std::vector<size_t> writes;
  INT32 used;
};

TEST(BufferedWriter, LargeDataFlushesOrGoesStraightThrough) {
  const INT32 kMiB = 1 << 20;
  WriterRow rows[] = {
      {"3 MiB into an empty writer", 0, 3u << 20, {3u << 20}, 0},
      {"600 KiB onto 600 KiB", 600u << 10, 600u << 10, {600u << 10}, 600 << 10},
      {"what fits is only buffered", 100, 200, {}, 300},
      {"1 MiB onto 1 byte", 1, 1u << 20, {1, 1u << 20}, 0},
  };
  for (const WriterRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
    BufferedStreamWriter writer(stream.Get(), false);
    ASSERT_EQ(S_OK, writer.Allocate(kMiB));
    std::string first(row.held, 'a'), second(row.added, 'b');
    EXPECT_EQ(S_OK, writer.WriteBytes(first.data(), first.size()));
    EXPECT_EQ(S_OK, writer.WriteBytes(second.data(), second.size()));
    EXPECT_EQ(row.writes, stream->writes);
    EXPECT_EQ(row.used, writer.Used());
    EXPECT_EQ(S_OK, writer.FlushBytes());
    EXPECT_EQ(first + second, stream->bytes) << "bytes lost or reordered";
  }
}

TEST(BufferedWriter, WithoutAStreamItGrows) {
  BufferedStreamWriter writer(nullptr, false);
  ASSERT_EQ(S_OK, writer.Allocate(16));
  EXPECT_EQ(S_OK, writer.WriteBytes("0123456789", 10));
  EXPECT_EQ(S_OK, writer.WriteBytes("abcdefghij", 10));
  EXPECT_EQ(16 + 10 + 16, writer.Capacity() - 0) << "n + 2 x capacity";
  EXPECT_EQ(std::string("0123456789abcdefghij"),
            std::string(reinterpret_cast<const char*>(writer.Data()), static_cast<size_t>(writer.Used())));
  winplat::test::FailAllocation(1);
  std::string big(100, 'x');
  EXPECT_EQ(E_OUTOFMEMORY, writer.WriteBytes(big.data(), big.size()));
  EXPECT_EQ(20, writer.Used()) << "nothing is appended when growth fails";
  winplat::test::ResetFaults();
}

TEST(BufferedWriter, Utf16TextLeavesAsUtf8) {
  // "Grüße 𝄞" with the clef's surrogate pair split across the flush.
  const std::u16string text = u"Gr\u00FC\u00DFe \U0001D11E!";
  for (INT32 capacity : {4, 6, 16, 64}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
    BufferedStreamWriter writer(stream.Get(), true);
    ASSERT_EQ(S_OK, writer.Allocate(capacity));
    for (char16_t c : text) ASSERT_EQ(S_OK, writer.WriteWide(&c, 2));
    EXPECT_EQ(S_OK, writer.FlushUtf8());
    EXPECT_EQ(std::string("Gr\xC3\xBC\xC3\x9F"
                          "e \xF0\x9D\x84\x9E!"),
              stream->bytes);
  }
  BufferedStreamWriter off(nullptr, false);
  ASSERT_EQ(S_OK, off.Allocate(16));
  EXPECT_EQ(S_OK, off.WriteString(u"ignored"));
  EXPECT_EQ(0, off.Used());
  auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
  BufferedStreamWriter writer(stream.Get(), true);
  ASSERT_EQ(S_OK, writer.Allocate(64));
  EXPECT_EQ(E_FAIL, writer.WriteAsUtf8(u"", 0));
  EXPECT_EQ(S_OK, writer.WriteFormat(u"<Canvas Width=\"%d\" Scale=\"%.1f\">", 816, 1.5));
  EXPECT_EQ(S_OK, writer.FlushUtf8());
  EXPECT_EQ("<Canvas Width=\"816\" Scale=\"1.5\">", stream->bytes);
}

TEST(BufferedWriter, AFailingStreamIsReported) {
  auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
  stream->failFrom = 0;
  stream->failure = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  BufferedStreamWriter writer(stream.Get(), false);
  ASSERT_EQ(S_OK, writer.Allocate(8));
  EXPECT_EQ(S_OK, writer.WriteBytes("1234", 4));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), writer.WriteBytes("56789", 5));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), writer.FlushBytes());
  // A stream that takes a little at a time still gets everything.
  auto slow = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
  slow->chunk = 3;
  BufferedStreamWriter patient(slow.Get(), false);
  ASSERT_EQ(S_OK, patient.Allocate(4));
  EXPECT_EQ(S_OK, patient.WriteBytes("abcdefghijk", 11));
  EXPECT_EQ("abcdefghijk", slow->bytes);
}

TEST(BufferedWriter, RepeatedPlaceholdersAreSubstituted) {
  struct Row {
    const char* name;
    const char* format;
    LONG_PTR value;
    int count;
    HRESULT result;
    std::string text;
  } rows[] = {
      {"three page numbers", "<Glyphs UnicodeString=\"%d\"/><Path Name=\"p%d_%d\"/>", 7, 3, S_OK,
       "<Glyphs UnicodeString=\"7\"/><Path Name=\"p7_7\"/>"},
      {"fewer placeholders than the count", "page %u", 12, 4, S_OK, "page 12"},
      {"flags, width and other bases", "[%05d|%-4d|%x|%X|%o|%+i]", 42, 6, S_OK, "[00042|42  |2a|2A|52|+42]"},
      {"a literal percent", "100%% of %d", 3, 1, S_OK, "100% of 3"},
      {"conversions taking turns", "%d-%x-%d-%x-%05d", 255, 5, S_OK, "255-ff-255-ff-00255"},
      {"no placeholders", "plain", 3, 0, S_OK, "plain"},
      {"32-bit conversions read 32 bits", "%d %u", -1, 2, S_OK, "-1 4294967295"},
      {"64-bit conversions", "%lld %I64d", 5000000000LL, 2, S_OK, "5000000000 5000000000"},
      {"more placeholders than the count", "%d %d %d", 1, 2, E_INVALIDARG, ""},
      {"a text conversion", "%s", 1, 1, E_INVALIDARG, ""},
      {"a float conversion", "%f", 1, 1, E_INVALIDARG, ""},
      {"a width from the arguments", "%*d", 1, 2, E_INVALIDARG, ""},
      {"%n", "%n", 1, 1, E_INVALIDARG, ""},
      {"a dangling percent", "50%", 1, 1, E_INVALIDARG, ""},
      {"an absurd width", "%100000d", 1, 1, E_INVALIDARG, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
    BufferedStreamWriter writer(stream.Get(), false);
    ASSERT_EQ(S_OK, writer.Allocate(256));
    EXPECT_EQ(row.result, writer.WriteFormatRepeatedA(row.format, row.value, row.count));
    EXPECT_EQ(S_OK, writer.FlushBytes());
    EXPECT_EQ(row.text, stream->bytes);
  }
}

// A read stream over fixed bytes.
class FakeReadStream : public filter_test::Counted<IPrintReadStream> {
 public:
  explicit FakeReadStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int seeks = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, ppv, {IID_IPrintReadStream}); }
  STDMETHODIMP Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override {
    ++seeks;
    LONGLONG base = origin == 0 ? 0 : origin == 1 ? static_cast<LONGLONG>(at_) : static_cast<LONGLONG>(bytes_.size());
    if (base + move < 0) return E_INVALIDARG;
    at_ = static_cast<size_t>(base + move);
    if (position) *position = at_;
    return S_OK;
  }
  STDMETHODIMP ReadBytes(void* buffer, ULONG n, ULONG* read, BOOL* eof) override {
    size_t take = at_ < bytes_.size() ? std::min<size_t>(n, bytes_.size() - at_) : 0;
    std::memcpy(buffer, bytes_.data() + at_, take);
    at_ += take;
    *read = static_cast<ULONG>(take);
    *eof = at_ >= bytes_.size();
    return S_OK;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

TEST(StreamAdapters, PrintStreamAdapterReadsSeeksAndStats) {
  auto inner = ComPtr<FakeReadStream>::Adopt(new FakeReadStream("0123456789"));
  PrintStreamAdapter* adapter = PrintStreamAdapter::Create(inner.Get());
  char buf[4];
  ULONG read = 0;
  EXPECT_EQ(E_POINTER, adapter->Read(buf, 4, nullptr));
  EXPECT_EQ(E_POINTER, adapter->Read(nullptr, 4, &read));
  EXPECT_EQ(S_OK, adapter->Read(buf, 0, &read));
  EXPECT_EQ(0u, read);
  EXPECT_EQ(S_OK, adapter->Read(buf, 4, &read));
  EXPECT_EQ("0123", std::string(buf, read));
  STATSTG stat{};
  ASSERT_EQ(S_OK, adapter->Stat(&stat, STATFLAG_DEFAULT));
  EXPECT_EQ(std::u16string(u"PrintReadStream"), stat.pwcsName);
  CoTaskMemFree(stat.pwcsName);
  EXPECT_EQ(10u, stat.cbSize.QuadPart);
  EXPECT_EQ(static_cast<DWORD>(STGTY_STREAM), stat.type);
  EXPECT_EQ(static_cast<DWORD>(STGM_SHARE_DENY_WRITE), stat.grfMode);
  EXPECT_EQ(static_cast<DWORD>(LOCK_WRITE), stat.grfLocksSupported);
  EXPECT_NE(0u, stat.ctime.dwHighDateTime);
  EXPECT_EQ(S_OK, adapter->Read(buf, 4, &read));
  EXPECT_EQ("4567", std::string(buf, read)) << "Stat must put the position back";
  int seeks = inner->seeks;
  ASSERT_EQ(S_OK, adapter->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(nullptr, stat.pwcsName);
  EXPECT_EQ(seeks, inner->seeks) << "the size is cached";
  LARGE_INTEGER move;
  move.QuadPart = 2;
  ULARGE_INTEGER at{};
  EXPECT_EQ(S_OK, adapter->Seek(move, STREAM_SEEK_SET, &at));
  EXPECT_EQ(2u, at.QuadPart);
  EXPECT_EQ(E_NOTIMPL, adapter->Write("x", 1, &read));
  IStream* clone = nullptr;
  EXPECT_EQ(E_NOTIMPL, adapter->Clone(&clone));
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(S_OK, adapter->QueryInterface(IID_IUnknown, unknown.ReleaseAndGetVoidAddress()));
  unknown.Reset();
  EXPECT_EQ(E_NOINTERFACE, adapter->QueryInterface(IID_ISequentialStream, unknown.ReleaseAndGetVoidAddress()));
  EXPECT_EQ(0u, adapter->Release());
  EXPECT_EQ(1u, inner->refs()) << "the adapter released its reference";
  EXPECT_EQ(E_POINTER, Thrown([] { PrintStreamAdapter::Create(nullptr); }));
}

TEST(StreamAdapters, SequentialStreamAdapterReadsToTheEnd) {
  auto inner = ComPtr<FakeReadStream>::Adopt(new FakeReadStream("abcdef"));
  ISequentialStream* adapter = nullptr;
  ASSERT_EQ(S_OK, SequentialStreamAdapter::Create(inner.Get(), &adapter));
  std::string all;
  char buf[4];
  ULONG read = 0;
  while (SUCCEEDED(adapter->Read(buf, 4, &read)) && read) all.append(buf, read);
  EXPECT_EQ("abcdef", all);
  EXPECT_EQ(E_NOTIMPL, adapter->Write("x", 1, &read));
  adapter->Release();
  EXPECT_EQ(1u, inner->refs());
  EXPECT_EQ(E_POINTER, SequentialStreamAdapter::Create(nullptr, &adapter));
  EXPECT_EQ(nullptr, adapter);
}

}  // namespace
