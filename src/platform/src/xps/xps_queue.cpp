// The queues of parts between filters, and each filter's reader and writer
// over them.
#include "xps/xps_com.h"
#include "xps/xps_parts.h"

#include <winplat/pipeline_host.h>

#include <condition_variable>
#include <deque>
#include <mutex>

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

class BlockingPartQueue final : public PartQueue {
 public:
  BlockingPartQueue(size_t capacity, size_t maxBytes) : capacity_(capacity ? capacity : 1), maxBytes_(maxBytes) {}

  HRESULT Push(IUnknown* part) override {
    if (!part) return E_POINTER;
    const size_t size = maxBytes_ ? HeldBytesOf(part) : 0;
    std::unique_lock lock(mutex_);
    roomOrEnd_.wait(lock, [&] { return shutdown_ || readerEnded_ || closed_ || HasRoomFor(size); });
    if (shutdown_) return reason_;
    if (readerEnded_) return HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    if (closed_) return E_UNEXPECTED;
    parts_.push_back({ComPtr<IUnknown>(part), size});
    heldBytes_ += size;
    partOrEnd_.notify_one();
    return S_OK;
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    partOrEnd_.notify_all();
    roomOrEnd_.notify_all();
  }

  HRESULT Pop(IUnknown** part) override {
    if (!part) return E_POINTER;
    *part = nullptr;
    std::unique_lock lock(mutex_);
    partOrEnd_.wait(lock, [&] { return shutdown_ || closed_ || !parts_.empty(); });
    if (shutdown_) return reason_;
    if (parts_.empty()) return S_OK;
    heldBytes_ -= parts_.front().size;
    *part = parts_.front().part.Detach();
    parts_.pop_front();
    // More than one producer may wait (a part too large for the room left
    // by another's), and what one pop frees may let in a part of either.
    roomOrEnd_.notify_all();
    return S_OK;
  }

  void EndReader() override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(mutex_);
      readerEnded_ = true;
      dropped.swap(parts_);
      heldBytes_ = 0;
      roomOrEnd_.notify_all();
    }
  }

  void Shutdown(HRESULT reason) override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(mutex_);
      if (!shutdown_) reason_ = FAILED(reason) ? reason : HRESULT_FROM_WIN32(ERROR_CANCELLED);
      shutdown_ = true;
      dropped.swap(parts_);
      heldBytes_ = 0;
      partOrEnd_.notify_all();
      roomOrEnd_.notify_all();
    }
  }

  bool IsShutDown(HRESULT* reason) const override {
    std::lock_guard lock(mutex_);
    if (reason) *reason = shutdown_ ? reason_ : S_OK;
    return shutdown_;
  }

 private:
  struct Queued {
    ComPtr<IUnknown> part;
    size_t size;  // as it was when pushed, so that the count stays balanced
  };

  // Caller holds the lock. A part larger than the byte bound still goes
  // into an empty queue, alone: refusing it would stop the job for good.
  bool HasRoomFor(size_t size) const {
    if (parts_.size() >= capacity_) return false;
    if (!maxBytes_ || parts_.empty()) return true;
    return heldBytes_ + size <= maxBytes_;
  }

  const size_t capacity_;
  const size_t maxBytes_;  // 0: bounded by the count alone
  mutable std::mutex mutex_;
  std::condition_variable partOrEnd_;
  std::condition_variable roomOrEnd_;
  std::deque<Queued> parts_;
  size_t heldBytes_ = 0;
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
  return std::make_shared<BlockingPartQueue>(capacity, maxBytes);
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
