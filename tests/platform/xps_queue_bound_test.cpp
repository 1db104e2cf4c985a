// A queue between filters bounded in bytes as well as in parts: a producer of
// large pages waits for a slow reader instead of piling pages up in memory,
// a page larger than the bound still gets through, and a stop still ends a
// producer that waits.
#include "xps_support.h"

#include <winplat/pipeline_host.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueue;
using winplat::pipeline::PartQueue;

constexpr size_t kCapacity = 8;
constexpr size_t kBound = size_t(1) << 20;
constexpr size_t kLargePage = 300 * 1024;  // about a Ghostscript text page

std::string Stamp(size_t n) { return "page " + std::to_string(n) + " "; }

// A producer thread sends pages of the given sizes through one bounded
// queue; the test reads them one by one, holding each read back until the
// producer has run as far ahead as the queue lets it. The reader counts a
// pop before it makes it, and the producer reads that count once its send
// returns: every page from that count to the one just sent was in the queue
// together at that moment, whatever the threads did in between.
class BoundedQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = CreatePartQueue(kCapacity, kBound);
    ASSERT_EQ(CreateInterFilterCommunicator(queue_, queue_, comm_.ReleaseAndGetAddressOf()), S_OK);
    comm_->RequestWriter(consumer_.ReleaseAndGetVoidAddress());
    comm_->RequestReader(provider_.ReleaseAndGetVoidAddress());
  }
  void TearDown() override {
    if (producer_.joinable()) producer_.join();
  }

  ComPtr<IFixedPage> NewPage(size_t n, size_t size) { return NewStampedPage(consumer_.Get(), n, size); }

  void StartProducer(std::vector<size_t> sizes) {
    sizes_ = std::move(sizes);
    producer_ = std::thread([this] {
      for (size_t n = 0; n < sizes_.size(); ++n) {
        ComPtr<IFixedPage> page = NewPage(n, sizes_[n]);
        Note([&] { announced_ = n + 1; });
        HRESULT hr = consumer_->SendFixedPage(page.Get());
        Note([&] { heldFrom_.push_back(hr == S_OK ? popsBegun_ : n + 1); });
        if (hr != S_OK) break;
      }
      consumer_->CloseSender();
      Note([&] { done_ = true; });
    });
  }

  // The first page after `first` that a correct queue keeps waiting while
  // `first` and those after it wait to be read (the end of the list when
  // all of them fit).
  size_t FirstThatWaits(size_t first) const {
    size_t bytes = 0;
    for (size_t n = first; n < sizes_.size(); ++n) {
      bytes += sizes_[n];
      if (n > first && (bytes > kBound || n - first + 1 > kCapacity)) return n;
    }
    return sizes_.size();
  }

  // Reads every page, each once the producer has reached the page it should
  // wait at; checks each arrives in its turn.
  void ReadAll() {
    for (size_t n = 0; n < sizes_.size(); ++n) {
      const size_t waitsAt = FirstThatWaits(n);
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ || announced_ > waitsAt; });
        popsBegun_ = n + 1;
      }
      ComPtr<IUnknown> part;
      ASSERT_EQ(provider_->GetXpsPart(part.ReleaseAndGetAddressOf()), S_OK);
      ComPtr<IFixedPage> page;
      ASSERT_TRUE(part && SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(page.ReleaseAndGetAddressOf()))));
      std::string content = ContentOf(page.Get());
      EXPECT_EQ(content.size(), std::max(sizes_[n], Stamp(n).size()));
      EXPECT_EQ(content.substr(0, Stamp(n).size()), Stamp(n)) << "pages arrive in the order sent";
    }
    ComPtr<IUnknown> end;
    ASSERT_EQ(provider_->GetXpsPart(end.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(end.Get(), nullptr);
    producer_.join();
  }

  // After ReadAll: what the queue held together, at each page's admission,
  // never passed the bound unless that page was alone.
  void ExpectBoundKept() {
    ASSERT_EQ(heldFrom_.size(), sizes_.size());
    for (size_t n = 0; n < sizes_.size(); ++n) {
      size_t bytes = 0;
      for (size_t m = heldFrom_[n]; m <= n; ++m) bytes += sizes_[m];
      EXPECT_TRUE(heldFrom_[n] == n || bytes <= kBound) << "page " << n << " was let in with pages " << heldFrom_[n]
                                                        << " to " << n << " waiting: " << bytes << " bytes";
    }
  }

  template <class F>
  void Note(F change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }

  std::shared_ptr<PartQueue> queue_;
  ComPtr<IInterFilterCommunicator> comm_;
  ComPtr<IXpsDocumentConsumer> consumer_;
  ComPtr<IXpsDocumentProvider> provider_;
  std::vector<size_t> sizes_;
  std::thread producer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t announced_ = 0;  // pages the producer began to send
  size_t popsBegun_ = 0;
  std::vector<size_t> heldFrom_;  // per page: the first page still queued when it went in
  bool done_ = false;
};

TEST_F(BoundedQueueTest, LargePagesWaitForTheReaderInsteadOfPilingUp) {
  StartProducer(std::vector<size_t>(12, kLargePage));
  ReadAll();
  ExpectBoundKept();
}

TEST_F(BoundedQueueTest, APageLargerThanTheBoundGoesThroughAlone) {
  StartProducer({1000, 2 * kBound, 1000, kLargePage, 3 * kBound, kLargePage});
  ReadAll();
  ExpectBoundKept();
}

TEST_F(BoundedQueueTest, SmallPagesAreBoundedByTheirCount) {
  // Pages far below the bound: the queue still takes no more than its count.
  StartProducer(std::vector<size_t>(3 * kCapacity, 100));
  ReadAll();
  for (size_t n = 0; n < heldFrom_.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    EXPECT_LE(n + 1 - std::min(heldFrom_[n], n + 1), kCapacity);
  }
}

TEST_F(BoundedQueueTest, AStopEndsAProducerWaitingForRoom) {
  struct Row {
    const char* name;
    void (*stop)(PartQueue&);
    HRESULT expected;
  };
  const Row rows[] = {
      {"shutdown", [](PartQueue& q) { q.Shutdown(E_ABORT); }, E_ABORT},
      {"reader ended", [](PartQueue& q) { q.EndReader(); }, HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto queue = CreatePartQueue(kCapacity, kBound);
    ComPtr<IInterFilterCommunicator> comm;
    ASSERT_EQ(CreateInterFilterCommunicator(queue, queue, comm.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IXpsDocumentConsumer> consumer;
    comm->RequestWriter(consumer.ReleaseAndGetVoidAddress());
    ComPtr<IFixedPage> big = NewPage(0, kBound), next = NewPage(1, kLargePage);
    ASSERT_EQ(consumer->SendFixedPage(big.Get()), S_OK);
    // The count leaves room: only the bytes keep the second page waiting.
    HRESULT pushed = S_OK;
    std::thread producer([&] { pushed = consumer->SendFixedPage(next.Get()); });
    row.stop(*queue);
    producer.join();
    EXPECT_EQ(pushed, row.expected);
  }
}

}  // namespace
