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

class BlockingPartQueue final : public PartQueue {
 public:
  explicit BlockingPartQueue(size_t capacity) : capacity_(capacity ? capacity : 1) {}

  HRESULT Push(IUnknown* part) override {
    if (!part) return E_POINTER;
    std::unique_lock lock(mutex_);
    roomOrEnd_.wait(lock, [&] { return shutdown_ || readerEnded_ || closed_ || parts_.size() < capacity_; });
    if (shutdown_) return reason_;
    if (readerEnded_) return HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    if (closed_) return E_UNEXPECTED;
    parts_.emplace_back(part);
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
    *part = parts_.front().Detach();
    parts_.pop_front();
    roomOrEnd_.notify_one();
    return S_OK;
  }

  void EndReader() override {
    std::deque<ComPtr<IUnknown>> dropped;
    {
      std::lock_guard lock(mutex_);
      readerEnded_ = true;
      dropped.swap(parts_);
      roomOrEnd_.notify_all();
    }
  }

  void Shutdown(HRESULT reason) override {
    std::deque<ComPtr<IUnknown>> dropped;
    {
      std::lock_guard lock(mutex_);
      if (!shutdown_) reason_ = FAILED(reason) ? reason : HRESULT_FROM_WIN32(ERROR_CANCELLED);
      shutdown_ = true;
      dropped.swap(parts_);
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
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable partOrEnd_;
  std::condition_variable roomOrEnd_;
  std::deque<ComPtr<IUnknown>> parts_;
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

std::shared_ptr<PartQueue> CreatePartQueue(size_t capacity) { return std::make_shared<BlockingPartQueue>(capacity); }

HRESULT CreateInterFilterCommunicator(std::shared_ptr<PartQueue> input, std::shared_ptr<PartQueue> output,
                                      IInterFilterCommunicator** communicator) {
  if (!communicator) return E_POINTER;
  *communicator = nullptr;
  if (!input || !output) return E_INVALIDARG;
  *communicator = new Communicator(std::move(input), std::move(output));
  return S_OK;
}

}  // namespace winplat::pipeline
