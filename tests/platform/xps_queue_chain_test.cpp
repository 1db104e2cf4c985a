// The queues of one job bounded together: what waits between all the
// filters, not what waits in each queue, is what a long job holds, yet a
// part larger than the bound still reaches the end, and a stop ends every
// thread that waits for room.
#include "xps_support.h"

#include <winplat/pipeline_host.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueueChain;
using winplat::pipeline::PartQueue;

constexpr size_t kCapacity = 8;
constexpr size_t kBound = size_t(256) << 10;

std::string Stamp(size_t n) { return "page " + std::to_string(n) + " "; }

// Pages with content in memory of `size` bytes, stamped with their number,
// as a filter hands them on: sent through a communicator of their own.
class PageMaker {
 public:
  PageMaker() : scratch_(winplat::pipeline::CreatePartQueue(1)) {
    EXPECT_EQ(CreateInterFilterCommunicator(scratch_, scratch_, comm_.ReleaseAndGetAddressOf()), S_OK);
    comm_->RequestWriter(consumer_.ReleaseAndGetVoidAddress());
  }
  ComPtr<IUnknown> Page(size_t n, size_t size) {
    ComPtr<IFixedPage> page = NewStampedPage(consumer_.Get(), n, size);
    ComPtr<IUnknown> sent;
    EXPECT_EQ(consumer_->SendFixedPage(page.Get()), S_OK);
    EXPECT_EQ(scratch_->Pop(sent.ReleaseAndGetAddressOf()), S_OK);
    return sent;
  }

 private:
  std::shared_ptr<PartQueue> scratch_;
  ComPtr<IInterFilterCommunicator> comm_;
  ComPtr<IXpsDocumentConsumer> consumer_;
};

std::string PageContent(IUnknown* part) {
  ComPtr<IFixedPage> page;
  if (!part || FAILED(part->QueryInterface(IID_PPV_ARGS(page.ReleaseAndGetAddressOf())))) return "";
  return ContentOf(page.Get());
}

pid_t ThreadId() { return pid_t(syscall(SYS_gettid)); }

// Until the thread sleeps (in a wait) or is gone: a push that waits for
// room sleeps, and one let in wrongly has then returned.
void UntilAsleepOrGone(pid_t thread) {
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (;;) {
    std::ifstream in(path);
    std::string stat;
    if (!std::getline(in, stat)) return;
    size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'R') return;
    std::this_thread::yield();
  }
}

// Takes the oldest part of a queue, as its reader does.
void Drop(PartQueue& queue) {
  ComPtr<IUnknown> part;
  EXPECT_EQ(queue.Pop(part.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_NE(part.Get(), nullptr);
}

// Pops from one queue and pushes on into the next, as a filter that passes
// every part does, until the end or a failure.
void Forward(PartQueue& from, PartQueue& to, HRESULT* result) {
  for (;;) {
    ComPtr<IUnknown> part;
    HRESULT hr = from.Pop(part.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
      *result = hr;
      to.Shutdown(hr);
      return;
    }
    if (!part) break;
    hr = to.Push(part.Get());
    if (FAILED(hr)) {
      *result = hr;
      return;
    }
  }
  to.Close();
  *result = S_OK;
}

// The later queue holds a page; the earlier one takes the pages that fit
// beside it within the bound, and the next one must wait for the later
// queue's reader, though the earlier queue alone would have room for it.
TEST(PartQueueChain, APageWaitsForRoomInTheWholeChain) {
  const struct {
    const char* name;
    size_t later;
    std::vector<size_t> fit;
    size_t waits;
  } rows[] = {
      {"the bound is shared", kBound / 2, {kBound / 4}, kBound / 4 + 1},
      {"fitting pages", kBound / 4, {kBound / 4, kBound / 4}, kBound / 4 + 1},
      // Past the bound an empty queue takes a page only when the queues
      // after it are empty too.
      {"behind a page larger than the bound", 2 * kBound, {}, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto chain = CreatePartQueueChain(2, kCapacity, kBound);
    ASSERT_EQ(chain.size(), 2u);
    PageMaker maker;
    ASSERT_EQ(chain[1]->Push(maker.Page(0, row.later).Get()), S_OK);
    std::vector<ComPtr<IUnknown>> pages;
    for (size_t size : row.fit) pages.push_back(maker.Page(pages.size() + 1, size));
    pages.push_back(maker.Page(pages.size() + 1, row.waits));
    std::mutex mutex;
    std::condition_variable changed;
    size_t begun = 0, returned = 0;
    pid_t producerId = 0;
    bool popped = false;
    std::vector<bool> poppedWhenLetIn;
    std::vector<HRESULT> pushed;
    std::thread producer([&] {
      for (auto& page : pages) {
        {
          std::lock_guard lock(mutex);
          producerId = ThreadId();
          ++begun;
        }
        changed.notify_all();
        HRESULT hr = chain[0]->Push(page.Get());
        std::lock_guard lock(mutex);
        pushed.push_back(hr);
        poppedWhenLetIn.push_back(popped);
        ++returned;
        changed.notify_all();
      }
    });
    {
      // Every page that fits went in without the later queue's reader,
      // and the one that must wait is being pushed.
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return returned >= row.fit.size() && begun == pages.size(); });
    }
    UntilAsleepOrGone(producerId);
    {
      std::lock_guard lock(mutex);
      popped = true;
    }
    ComPtr<IUnknown> part;
    ASSERT_EQ(chain[1]->Pop(part.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(PageContent(part.Get()).substr(0, Stamp(0).size()), Stamp(0));
    producer.join();
    for (HRESULT hr : pushed) EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(poppedWhenLetIn.back()) << "a page went in past the bound the queues share";
    for (size_t n = 1; n <= pages.size(); ++n) {
      ASSERT_EQ(chain[0]->Pop(part.ReleaseAndGetAddressOf()), S_OK);
      EXPECT_EQ(PageContent(part.Get()).substr(0, Stamp(n).size()), Stamp(n));
    }
  }
}

// A producer that waits for room before it makes its next part holds none
// while the queue is full, and is let go once a part could go in: one that
// fits in what is left of the bound, or one that passes alone. A stop lets
// it go too, with the stop's reason.
TEST(PartQueueChain, WaitingForRoomEndsWhenAPartCouldGoIn) {
  using Chain = std::vector<std::shared_ptr<PartQueue>>;
  const HRESULT kBrokenPipe = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
  const struct {
    const char* name;
    std::vector<size_t> first, second;  // pages queued in each queue
    size_t waitsOn;                     // the queue whose producer waits
    bool waits;
    void (*release)(Chain&);
    HRESULT expected;
  } rows[] = {
      {"below the bound", {kBound / 2}, {}, 0, false, nullptr, S_OK},
      {"the bound reached", {kBound}, {}, 0, true, [](Chain& c) { Drop(*c[0]); }, S_OK},
      {"a page larger than the bound", {3 * kBound}, {}, 0, true, [](Chain& c) { Drop(*c[0]); }, S_OK},
      {"the count reached", std::vector<size_t>(kCapacity, 10), {}, 0, true, [](Chain& c) { Drop(*c[0]); }, S_OK},
      {"a later queue holds the bound", {}, {kBound}, 0, true, [](Chain& c) { Drop(*c[1]); }, S_OK},
      // Past the bound an empty queue with nothing after it has room: a
      // page larger than the bound passes alone.
      {"only an earlier queue holds the bound", {2 * kBound}, {}, 1, false, nullptr, S_OK},
      {"stopped", {kBound}, {}, 0, true, [](Chain& c) { c[0]->Shutdown(E_ABORT); }, E_ABORT},
      {"its reader ended", {kBound}, {}, 0, true, [](Chain& c) { c[0]->EndReader(); }, kBrokenPipe},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Chain chain = CreatePartQueueChain(2, kCapacity, kBound);
    PageMaker maker;
    for (size_t size : row.first) ASSERT_EQ(chain[0]->Push(maker.Page(0, size).Get()), S_OK);
    for (size_t size : row.second) ASSERT_EQ(chain[1]->Push(maker.Page(0, size).Get()), S_OK);
    PartQueue& queue = *chain[row.waitsOn];
    std::mutex mutex;
    std::condition_variable changed;
    pid_t id = 0;
    bool returned = false;
    HRESULT hr = E_FAIL;
    std::thread producer([&] {
      {
        std::lock_guard lock(mutex);
        id = ThreadId();
      }
      changed.notify_all();
      HRESULT got = queue.WaitForRoom();
      std::lock_guard lock(mutex);
      hr = got;
      returned = true;
    });
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return id != 0; });
    }
    UntilAsleepOrGone(id);
    bool early;
    {
      std::lock_guard lock(mutex);
      early = returned;
    }
    EXPECT_EQ(early, !row.waits) << (row.waits ? "let go without room" : "kept waiting with room");
    if (row.release) row.release(chain);
    // A producer kept waiting wrongly is let go, so that the test goes on.
    if (!row.waits && !early) queue.Shutdown(E_ABORT);
    producer.join();
    if (row.waits || early) {
      EXPECT_EQ(hr, row.expected);
    }
  }
}

// A chain of four queues with three forwarding filters, fed and drained by
// threads of the test, as the host runs a job.
class ChainRun {
 public:
  explicit ChainRun(size_t queues) : chain_(CreatePartQueueChain(queues, kCapacity, kBound)) {
    results_.assign(queues - 1, E_FAIL);
    for (size_t i = 0; i + 1 < queues; ++i)
      filters_.emplace_back([this, i] { Forward(*chain_[i], *chain_[i + 1], &results_[i]); });
  }
  ~ChainRun() { Join(); }

  PartQueue& First() { return *chain_.front(); }
  PartQueue& Last() { return *chain_.back(); }
  void ShutdownAll(HRESULT reason) {
    for (auto& q : chain_) q->Shutdown(reason);
  }
  void Join() {
    for (auto& t : filters_)
      if (t.joinable()) t.join();
  }
  const std::vector<HRESULT>& Results() const { return results_; }

 private:
  std::vector<std::shared_ptr<PartQueue>> chain_;
  std::vector<HRESULT> results_;
  std::vector<std::thread> filters_;
};

TEST(PartQueueChain, PartsLargerThanTheBoundPassTheWholeChainInOrder) {
  const std::vector<size_t> sizes = {1000, 3 * kBound, 100, 2 * kBound, kBound, kBound / 2, 4 * kBound, 10};
  ChainRun run(4);
  PageMaker maker;
  std::vector<ComPtr<IUnknown>> pages;
  for (size_t n = 0; n < sizes.size(); ++n) pages.push_back(maker.Page(n, sizes[n]));
  HRESULT fed = E_FAIL;
  std::thread feeder([&] {
    fed = S_OK;
    for (auto& page : pages)
      if (FAILED(fed = run.First().Push(page.Get()))) break;
    run.First().Close();
  });
  for (size_t n = 0; n < sizes.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    ComPtr<IUnknown> part;
    ASSERT_EQ(run.Last().Pop(part.ReleaseAndGetAddressOf()), S_OK);
    std::string content = PageContent(part.Get());
    EXPECT_EQ(content.size(), std::max(sizes[n], Stamp(n).size()));
    EXPECT_EQ(content.substr(0, Stamp(n).size()), Stamp(n));
  }
  ComPtr<IUnknown> end;
  EXPECT_EQ(run.Last().Pop(end.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(end.Get(), nullptr);
  feeder.join();
  run.Join();
  EXPECT_EQ(fed, S_OK);
  for (HRESULT hr : run.Results()) EXPECT_EQ(hr, S_OK);
}

// A feeder that makes each page only once there is room for it, as the
// host reads the package, gets every page through in order: those larger
// than the bound too, and whether the queue is alone or starts a chain.
TEST(PartQueueChain, PagesMadeOnceThereIsRoomAllArriveInOrder) {
  const std::vector<size_t> sizes = {3 * kBound, 100, kBound, kBound / 2, kBound / 2, 2 * kBound, 10, 10, kBound};
  for (size_t queues : {1, 4}) {
    SCOPED_TRACE(std::to_string(queues) + " queues");
    std::unique_ptr<ChainRun> run;
    std::shared_ptr<PartQueue> alone;
    if (queues == 1) {
      alone = winplat::pipeline::CreatePartQueue(kCapacity, kBound);
    } else {
      run = std::make_unique<ChainRun>(queues);
    }
    PartQueue& first = alone ? *alone : run->First();
    PartQueue& last = alone ? *alone : run->Last();
    HRESULT fed = E_FAIL;
    std::thread feeder([&] {
      PageMaker maker;
      fed = S_OK;
      for (size_t n = 0; n < sizes.size() && SUCCEEDED(fed); ++n) {
        if (FAILED(fed = first.WaitForRoom())) break;
        fed = first.Push(maker.Page(n, sizes[n]).Get());
      }
      first.Close();
    });
    for (size_t n = 0; n < sizes.size(); ++n) {
      SCOPED_TRACE("page " + std::to_string(n));
      ComPtr<IUnknown> part;
      ASSERT_EQ(last.Pop(part.ReleaseAndGetAddressOf()), S_OK);
      std::string content = PageContent(part.Get());
      EXPECT_EQ(content.size(), std::max(sizes[n], Stamp(n).size()));
      EXPECT_EQ(content.substr(0, Stamp(n).size()), Stamp(n));
    }
    ComPtr<IUnknown> end;
    EXPECT_EQ(last.Pop(end.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(end.Get(), nullptr);
    feeder.join();
    EXPECT_EQ(fed, S_OK);
    if (run) {
      run->Join();
      for (HRESULT hr : run->Results()) EXPECT_EQ(hr, S_OK);
    }
  }
}

TEST(PartQueueChain, AStopWhileTheBoundIsReachedEndsEveryThread) {
  // Nothing drains the chain: each filter ends up holding a page it cannot
  // hand on and the feeder one it cannot hand over, until the stop.
  ChainRun run(4);
  PageMaker maker;
  std::mutex mutex;
  std::condition_variable changed;
  size_t begun = 0;
  HRESULT fed = S_OK;
  std::thread feeder([&] {
    for (size_t n = 0; n < 32 && SUCCEEDED(fed); ++n) {
      ComPtr<IUnknown> page = maker.Page(n, kBound * 3 / 4);
      {
        std::lock_guard lock(mutex);
        begun = n + 1;
      }
      changed.notify_all();
      fed = run.First().Push(page.Get());
    }
  });
  {
    // A page takes three quarters of the bound: once the first waits in
    // the last queue, the second cannot go in.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return begun >= 2; });
  }
  run.ShutdownAll(E_ABORT);
  feeder.join();
  run.Join();
  EXPECT_EQ(fed, E_ABORT);
  for (HRESULT hr : run.Results()) EXPECT_EQ(hr, E_ABORT);
}

}  // namespace
