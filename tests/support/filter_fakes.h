// Small fakes of the pipeline around one filter: parts of every kind, a part
// reader, a part writer that logs what it is sent, the pipeline's control,
// a write stream; each can be told to fail by name.
#pragma once

#include <gtest/gtest.h>
#include <win/comptr.h>
#include <win/filterpipeline.h>
#include <winplat/pipeline_host.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace filter_test {

inline constexpr IID IID_FakePart = MakeGuid("{6A1B2C3D-0000-4000-8000-00000000FA4E}");

template <class Base>
class Counted : public Base {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  ULONG refs() const { return refs_; }

 protected:
  virtual ~Counted() = default;
  HRESULT Answer(REFIID riid, void** ppv, std::initializer_list<IID> iids) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<Base*>(this);
    } else {
      for (const IID& iid : iids)
        if (riid == iid) *ppv = static_cast<Base*>(this);
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

class FakeTicket : public Counted<IPartPrintTicket> {
 public:
  explicit FakeTicket(std::string bytes) : bytes_(std::move(bytes)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, ppv, {IID_IPartPrintTicket, IID_IPartBase});
  }
  STDMETHODIMP GetUri(BSTR* uri) override {
    *uri = SysAllocString(u"/ticket.xml");
    return S_OK;
  }
  STDMETHODIMP GetStream(IPrintReadStream** stream) override {
    ComPtr<IPrintReadStreamFactory> factory;
    HRESULT hr = winplat::pipeline::CreateReadStreamFactory(std::vector<uint8_t>(bytes_.begin(), bytes_.end()),
                                                            factory.ReleaseAndGetAddressOf());
    return SUCCEEDED(hr) ? factory->GetStream(stream) : hr;
  }
  STDMETHODIMP GetPartCompression(EXpsCompressionOptions*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPartCompression(EXpsCompressionOptions) override { return E_NOTIMPL; }

 private:
  std::string bytes_;
};

enum class Kind { XpsDocument, Sequence, Document, Page, Discard, Other };

// A part of one kind. It answers its kind's interface (or fails the
// question with `qiFailure`), and IID_FakePart with itself.
class FakePart : public IFixedPage,
                 public IFixedDocument,
                 public IFixedDocumentSequence,
                 public IXpsDocument,
                 public IPartDiscardControl {
 public:
  FakePart(Kind kind, std::string name, std::optional<std::string> ticket = std::nullopt)
      : kind_(kind), name_(std::move(name)), ticket_(std::move(ticket)) {}

  const std::string& name() const { return name_; }
  HRESULT qiFailure = S_OK;
  HRESULT ticketFailure = S_OK;

  IUnknown* Unknown() { return static_cast<IFixedPage*>(this); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_FakePart) {
      *ppv = Unknown();
    } else if (Is(riid)) {
      if (FAILED(qiFailure)) return qiFailure;
      switch (kind_) {
        case Kind::XpsDocument:
          *ppv = static_cast<IXpsDocument*>(this);
          break;
        case Kind::Sequence:
          *ppv = static_cast<IFixedDocumentSequence*>(this);
          break;
        case Kind::Document:
          *ppv = static_cast<IFixedDocument*>(this);
          break;
        case Kind::Page:
          *ppv = static_cast<IFixedPage*>(this);
          break;
        case Kind::Discard:
          *ppv = static_cast<IPartDiscardControl*>(this);
          break;
        case Kind::Other:
          break;
      }
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  ULONG refs() const { return refs_; }

  STDMETHODIMP GetUri(BSTR* uri) override {
    *uri = SysAllocString(std::u16string(name_.begin(), name_.end()).c_str());
    return S_OK;
  }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPartCompression(EXpsCompressionOptions*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPartCompression(EXpsCompressionOptions) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** ticket) override {
    *ticket = nullptr;
    if (FAILED(ticketFailure)) return ticketFailure;
    if (!ticket_) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *ticket = new FakeTicket(*ticket_);
    return S_OK;
  }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
  STDMETHODIMP GetThumbnail(IPartThumbnail**) override { return E_NOTIMPL; }
  STDMETHODIMP SetThumbnail(IPartThumbnail*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDiscardProperties(BSTR*, BSTR*) override { return E_NOTIMPL; }

 private:
  virtual ~FakePart() = default;
  bool Is(REFIID riid) const {
    switch (kind_) {
      case Kind::XpsDocument:
        return riid == IID_IXpsDocument;
      case Kind::Sequence:
        return riid == IID_IFixedDocumentSequence;
      case Kind::Document:
        return riid == IID_IFixedDocument;
      case Kind::Page:
        return riid == IID_IFixedPage || riid == IID_IPartBase;
      case Kind::Discard:
        return riid == IID_IPartDiscardControl || riid == IID_IPartBase;
      case Kind::Other:
        return false;
    }
    return false;
  }

  Kind kind_;
  std::string name_;
  std::optional<std::string> ticket_;
  ULONG refs_ = 1;
};

inline std::string NameOf(IUnknown* part) {
  if (!part) return "(null)";
  void* found = nullptr;
  if (FAILED(part->QueryInterface(IID_FakePart, &found))) return "?";
  auto fake = ComPtr<FakePart>::Adopt(static_cast<FakePart*>(static_cast<IFixedPage*>(found)));
  return fake->name();
}

// Hands out its parts in order; `failAt` (0-based) fails that request.
class FakeProvider : public Counted<IXpsDocumentProvider> {
 public:
  // Takes over the parts' references.
  explicit FakeProvider(std::vector<FakePart*> parts) {
    for (FakePart* p : parts) parts_.push_back(ComPtr<FakePart>::Adopt(p));
  }
  std::optional<size_t> failAt;
  HRESULT failure = E_FAIL;
  int calls = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, ppv, {IID_IXpsDocumentProvider});
  }
  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    *part = nullptr;
    size_t i = static_cast<size_t>(calls++);
    if (failAt && *failAt == i) return failure;
    if (i < parts_.size()) {
      *part = parts_[i]->Unknown();
      (*part)->AddRef();
    }
    return S_OK;
  }

 private:
  ~FakeProvider() override = default;
  std::vector<ComPtr<FakePart>> parts_;
};

// Logs "<call> <part name>"; `failures` makes the send of a named part fail.
class FakeConsumer : public Counted<IXpsDocumentConsumer> {
 public:
  std::vector<std::string> log;
  std::map<std::string, HRESULT> failures;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, ppv, {IID_IXpsDocumentConsumer});
  }
  STDMETHODIMP SendXpsUnknown(IUnknown* p) override { return Record("SendXpsUnknown", p); }
  STDMETHODIMP SendXpsDocument(IXpsDocument* p) override { return Record("SendXpsDocument", p); }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence* p) override {
    return Record("SendFixedDocumentSequence", p);
  }
  STDMETHODIMP SendFixedDocument(IFixedDocument* p) override { return Record("SendFixedDocument", p); }
  STDMETHODIMP SendFixedPage(IFixedPage* p) override { return Record("SendFixedPage", p); }
  STDMETHODIMP CloseSender() override {
    log.push_back("CloseSender");
    return S_OK;
  }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR, REFIID, void**, IPrintWriteStream**) override { return E_NOTIMPL; }

 private:
  HRESULT Record(const char* call, IUnknown* part) {
    std::string name = NameOf(part);
    log.push_back(std::string(call) + " " + name);
    auto it = failures.find(name);
    return it == failures.end() ? S_OK : it->second;
  }
};

class FakeControl : public Counted<IPrintPipelineManagerControl> {
 public:
  std::vector<std::string> log;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, ppv, {IID_IPrintPipelineManagerControl});
  }
  STDMETHODIMP RequestShutdown(HRESULT hr, IImgErrorInfo*) override {
    char text[40];
    std::snprintf(text, sizeof text, "RequestShutdown 0x%08X", static_cast<unsigned>(hr));
    log.push_back(text);
    return S_OK;
  }
  STDMETHODIMP FilterFinished() override {
    log.push_back("FilterFinished");
    return S_OK;
  }
};

class FakeCommunicator : public Counted<IInterFilterCommunicator> {
 public:
  FakeCommunicator(IXpsDocumentProvider* reader, IXpsDocumentConsumer* writer) : reader_(reader), writer_(writer) {}
  HRESULT readerFailure = S_OK;
  HRESULT writerFailure = S_OK;
  int writerRequests = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, ppv, {IID_IInterFilterCommunicator});
  }
  STDMETHODIMP RequestReader(void** reader) override {
    if (FAILED(readerFailure)) return readerFailure;
    reader_->AddRef();
    *reader = reader_;
    return S_OK;
  }
  STDMETHODIMP RequestWriter(void** writer) override {
    ++writerRequests;
    if (FAILED(writerFailure)) return writerFailure;
    writer_->AddRef();
    *writer = writer_;
    return S_OK;
  }

 private:
  IXpsDocumentProvider* reader_;
  IXpsDocumentConsumer* writer_;
};

// Records every write; `failFrom` (0-based write number) makes that write
// and every later one fail; `chunk` caps what one write takes.
class FakeWriteStream : public Counted<IPrintWriteStream> {
 public:
  std::string bytes;
  std::vector<size_t> writes;
  std::optional<size_t> failFrom;
  HRESULT failure = E_FAIL;
  ULONG chunk = 0;
  bool closed = false;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, ppv, {IID_IPrintWriteStream}); }
  STDMETHODIMP WriteBytes(const void* data, ULONG n, ULONG* written) override {
    *written = 0;
    if (failFrom && writes.size() >= *failFrom) return failure;
    ULONG take = chunk && n > chunk ? chunk : n;
    bytes.append(static_cast<const char*>(data), take);
    writes.push_back(take);
    *written = take;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override { closed = true; }
};

}  // namespace filter_test
