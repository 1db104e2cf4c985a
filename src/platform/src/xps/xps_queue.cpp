// The queues of parts between filters, and each filter's reader and writer
// over them.
#include "xps/xps_com.h"
#include "xps/xps_parts.h"

#include <winplat/pipeline_host.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace winplat::pipeline {
namespace {

using xps::RefCounted;

// What a queued part keeps in memory of its own: the content of a part of
// this layer that holds it in memory. Content read from the package as it is
// consumed, and parts of other makers, count nothing (their size is not known
// without reading them). A page's resources are not counted either: they are
// shared with other pages and stay in memory whether or not the page waits.
size_t HeldBytesOf(IUnknown* part) {
  xps::HeldContent held;
  if (!xps::HeldContentOf(part, &held) || !held.bytes) return 0;
  return held.bytes->size();
}

// What the queues of one chain share: one lock, and one bound on the bytes
// they hold together, so that what a job holds between its filters does not
// grow with the number of filters.
struct QueueChain {
  QueueChain(size_t queues, size_t maxBytes) : maxBytes(maxBytes), waiting(queues, 0) {}

  // Caller holds the lock.
  bool EmptyAfter(size_t index) const {
    for (size_t i = index + 1; i < waiting.size(); ++i)
      if (waiting[i]) return false;
    return true;
  }

  const size_t maxBytes;  // 0: bounded by the count alone
  std::mutex mutex;
  std::condition_variable room;  // a part left a queue, or a queue stopped
  size_t heldBytes = 0;
  std::vector<size_t> waiting;  // parts in each queue, in chain order
};

class BlockingPartQueue final : public PartQueue {
 public:
  BlockingPartQueue(std::shared_ptr<QueueChain> chain, size_t index, size_t capacity)
      : chain_(std::move(chain)), index_(index), capacity_(capacity ? capacity : 1) {}

  HRESULT Push(IUnknown* part) override {
    if (!part) return E_POINTER;
    const size_t size = chain_->maxBytes ? HeldBytesOf(part) : 0;
    std::unique_lock lock(chain_->mutex);
    chain_->room.wait(lock, [&] { return shutdown_ || readerEnded_ || closed_ || HasRoomFor(size); });
    if (shutdown_) return reason_;
    if (readerEnded_) return HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    if (closed_) return E_UNEXPECTED;
    parts_.push_back({ComPtr<IUnknown>(part), size});
    Counted(+1, size);
    partOrEnd_.notify_one();
    return S_OK;
  }

  HRESULT WaitForRoom() override {
    std::unique_lock lock(chain_->mutex);
    chain_->room.wait(lock, [&] { return shutdown_ || readerEnded_ || closed_ || HasRoom(); });
    if (shutdown_) return reason_;
    if (readerEnded_) return HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    if (closed_) return E_UNEXPECTED;
    return S_OK;
  }

  void Close() override {
    std::lock_guard lock(chain_->mutex);
    closed_ = true;
    partOrEnd_.notify_all();
    chain_->room.notify_all();
  }

  HRESULT Pop(IUnknown** part) override {
    if (!part) return E_POINTER;
    *part = nullptr;
    std::unique_lock lock(chain_->mutex);
    partOrEnd_.wait(lock, [&] { return shutdown_ || closed_ || !parts_.empty(); });
    if (shutdown_) return reason_;
    if (parts_.empty()) return S_OK;
    Counted(-1, parts_.front().size);
    *part = parts_.front().part.Detach();
    parts_.pop_front();
    // Producers of every queue of the chain may wait for what this frees
    // (more than one of a queue, too: a part too large for the room left
    // by another's), and it may let in a part of any of them.
    chain_->room.notify_all();
    return S_OK;
  }

  void EndReader() override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(chain_->mutex);
      readerEnded_ = true;
      Drop(&dropped);
    }
  }

  void Shutdown(HRESULT reason) override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(chain_->mutex);
      if (!shutdown_) reason_ = FAILED(reason) ? reason : HRESULT_FROM_WIN32(ERROR_CANCELLED);
      shutdown_ = true;
      Drop(&dropped);
      partOrEnd_.notify_all();
    }
  }

  bool IsShutDown(HRESULT* reason) const override {
    std::lock_guard lock(chain_->mutex);
    if (reason) *reason = shutdown_ ? reason_ : S_OK;
    return shutdown_;
  }

 private:
  struct Queued {
    ComPtr<IUnknown> part;
    size_t size;  // as it was when pushed, so that the count stays balanced
  };

  // Caller holds the lock.
  void Counted(int parts, size_t bytes) {
    chain_->waiting[index_] += size_t(parts);
    if (parts > 0) {
      chain_->heldBytes += bytes;
    } else {
      chain_->heldBytes -= bytes;
    }
  }

  // Caller holds the lock; the parts are released once it is let go.
  void Drop(std::deque<Queued>* dropped) {
    for (const Queued& q : parts_) Counted(-1, q.size);
    dropped->swap(parts_);
    chain_->room.notify_all();
  }

  // Caller holds the lock. Past the byte bound a part still goes into an
  // empty queue when every queue after it is empty too: the parts of the
  // chain then always move towards its end, so a part larger than the
  // bound passes alone and a bound reached by the queues nearer the start
  // never keeps a filter from handing on what the later ones wait for.
  bool HasRoomFor(size_t size) const {
    if (parts_.size() >= capacity_) return false;
    if (!chain_->maxBytes || chain_->heldBytes + size <= chain_->maxBytes) return true;
    return PassesAlone();
  }
  // Caller holds the lock. Room for some part not yet made: one that fits
  // in what is left of the bound, however small, or one that passes alone.
  bool HasRoom() const {
    if (parts_.size() >= capacity_) return false;
    return !chain_->maxBytes || chain_->heldBytes < chain_->maxBytes || PassesAlone();
  }
  bool PassesAlone() const { return parts_.empty() && chain_->EmptyAfter(index_); }

  const std::shared_ptr<QueueChain> chain_;
  const size_t index_;
  const size_t capacity_;
  std::condition_variable partOrEnd_;
  std::deque<Queued> parts_;
  bool closed_ = false;
  bool readerEnded_ = false;
  bool shutdown_ = false;
  HRESULT reason_ = S_OK;
};

class Provider final : public RefCounted<IXpsDocumentProvider> {
 public:
  explicit Provider(std::shared_ptr<PartQueue> queue) : queue_(std::move(queue)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IXpsDocumentProvider>(riid, ppv); }
  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    if (!part) return E_POINTER;
    return queue_->Pop(part);
  }

 private:
  std::shared_ptr<PartQueue> queue_;
};

class Consumer final : public RefCounted<IXpsDocumentConsumer> {
 public:
  explicit Consumer(std::shared_ptr<PartQueue> queue) : queue_(std::move(queue)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IXpsDocumentConsumer>(riid, ppv); }

  STDMETHODIMP SendXpsUnknown(IUnknown* part) override { return Send(part); }
  STDMETHODIMP SendXpsDocument(IXpsDocument* document) override {
    if (!document) return E_POINTER;
    {
      // Only one XPS document per job.
      std::lock_guard lock(mutex_);
      if (sentDocument_) return E_UNEXPECTED;
      sentDocument_ = true;
    }
    return Send(document);
  }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence* sequence) override { return Send(sequence); }
  STDMETHODIMP SendFixedDocument(IFixedDocument* document) override { return Send(document); }
  STDMETHODIMP SendFixedPage(IFixedPage* page) override {
    if (!page) return E_POINTER;
    ComPtr<IFixedPage> next = xps::PageForNextFilter(page);
    return Send(next.Get());
  }
  STDMETHODIMP CloseSender() override {
    queue_->Close();
    return S_OK;
  }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** object, IPrintWriteStream** stream) override {
    return xps::NewEmptyPart(uri, riid, object, stream);
  }

 private:
  HRESULT Send(IUnknown* part) {
    if (!part) return E_POINTER;
    return queue_->Push(part);
  }

  std::shared_ptr<PartQueue> queue_;
  std::mutex mutex_;
  bool sentDocument_ = false;
};

class Communicator final : public RefCounted<IInterFilterCommunicator> {
 public:
  Communicator(std::shared_ptr<PartQueue> input, std::shared_ptr<PartQueue> output)
      : provider_(ComPtr<IXpsDocumentProvider>::Adopt(new Provider(std::move(input)))),
        consumer_(ComPtr<IXpsDocumentConsumer>::Adopt(new Consumer(std::move(output)))) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IInterFilterCommunicator>(riid, ppv);
  }
  STDMETHODIMP RequestReader(void** reader) override {
    if (!reader) return E_POINTER;
    *reader = ComPtr<IXpsDocumentProvider>(provider_).Detach();
    return S_OK;
  }
  STDMETHODIMP RequestWriter(void** writer) override {
    if (!writer) return E_POINTER;
    *writer = ComPtr<IXpsDocumentConsumer>(consumer_).Detach();
    return S_OK;
  }

 private:
  ComPtr<IXpsDocumentProvider> provider_;
  ComPtr<IXpsDocumentConsumer> consumer_;
};

}  // namespace

std::shared_ptr<PartQueue> CreatePartQueue(size_t capacity, size_t maxBytes) {
  return std::make_shared<BlockingPartQueue>(std::make_shared<QueueChain>(1, maxBytes), 0, capacity);
}

std::vector<std::shared_ptr<PartQueue>> CreatePartQueueChain(size_t queues, size_t capacity, size_t maxBytes) {
  auto chain = std::make_shared<QueueChain>(queues, maxBytes);
  std::vector<std::shared_ptr<PartQueue>> made;
  made.reserve(queues);
  for (size_t i = 0; i < queues; ++i) made.push_back(std::make_shared<BlockingPartQueue>(chain, i, capacity));
  return made;
}

HRESULT CreateInterFilterCommunicator(std::shared_ptr<PartQueue> input, std::shared_ptr<PartQueue> output,
                                      IInterFilterCommunicator** communicator) {
  if (!communicator) return E_POINTER;
  *communicator = nullptr;
  if (!input || !output) return E_INVALIDARG;
  *communicator = new Communicator(std::move(input), std::move(output));
  return S_OK;
}

}  // namespace winplat::pipeline
