#include "xps_filter_base.h"

#include "send_tracker.h"

#include <win/memory.h>
#include <win/spooler.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

// Clears the variants on every path.
struct ScopedVariant {
  VARIANT v;
  ScopedVariant() { VariantInit(&v); }
  ~ScopedVariant() { VariantClear(&v); }
};

bool ReadInteger(const VARIANT& v, LONGLONG* out) {
  switch (v.vt) {
    case VT_I2:
      *out = v.iVal;
      return true;
    case VT_UI2:
      *out = v.uiVal;
      return true;
    case VT_I4:
    case VT_INT:
      *out = v.lVal;
      return true;
    case VT_UI4:
    case VT_UINT:
      *out = v.ulVal;
      return true;
    case VT_I8:
      *out = v.llVal;
      return true;
    case VT_UI8:
      *out = static_cast<LONGLONG>(v.ullVal);
      return true;
    default:
      return false;
  }
}

}  // namespace

XpsFilterBase::XpsFilterBase() = default;

XpsFilterBase::~XpsFilterBase() { FreePrinterData(); }

HRESULT XpsFilterBase::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintPipelineFilter) {
    *ppv = static_cast<IPrintPipelineFilter*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG XpsFilterBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG XpsFilterBase::Release() {
  LONG count = InterlockedDecrement(&refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT XpsFilterBase::InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* bag,
                                        IPrintPipelineManagerControl* control) {
  if (!communicator) return E_POINTER;
  provider.Reset();
  // Only what a request that succeeded hands over is a reference to keep.
  void* reader = nullptr;
  HRESULT hr = communicator->RequestReader(&reader);
  if (FAILED(hr)) return hr;
  provider.Attach(static_cast<IXpsDocumentProvider*>(reader));
  void* handedOver = nullptr;
  hr = communicator->RequestWriter(&handedOver);
  if (FAILED(hr)) return hr;
  auto writer = ComPtr<IXpsDocumentConsumer>::Adopt(static_cast<IXpsDocumentConsumer*>(handedOver));
  consumer.Reset();
  tracker_ = writer ? SendTracker::Create(writer.Get()) : nullptr;
  if (writer && !tracker_) return E_OUTOFMEMORY;
  consumer.Attach(tracker_);
  managerControl = ComPtr<IPrintPipelineManagerControl>(control);
  propertyBag = ComPtr<IPrintPipelinePropertyBag>(bag);
  if (propertyBag) {
    ScopedVariant handle;
    if (SUCCEEDED(propertyBag->GetProperty(u"PrinterHandle", &handle.v))) printerHandle = handle.v.byref;
  }
  return S_OK;
}

HRESULT XpsFilterBase::ShutdownOperation() {
  stopRequested = true;
  return S_OK;
}

HRESULT XpsFilterBase::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool joined = SUCCEEDED(hr);
  if (joined) {
    hr = InitializePrintTickets();
    if (SUCCEEDED(hr)) {
      hr = RunPartLoop();
      FreePrinterData();
    }
  }
  return FinishOperation(hr, joined);
}

HRESULT XpsFilterBase::RunPartLoop() {
  if (!provider) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  while (!stopRequested) {
    ComPtr<IUnknown> part;
    hr = provider->GetXpsPart(part.ReleaseAndGetAddressOf());
    if (FAILED(hr)) break;
    if (!part) {
      hr = S_OK;
      break;
    }
    hr = DispatchPart(part.Get());
    if (FAILED(hr)) break;
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT XpsFilterBase::FinishOperation(HRESULT result, bool leaveApartment) {
  if (consumer) consumer->CloseSender();
  if (FAILED(result) && managerControl) managerControl->RequestShutdown(result, nullptr);
  if (leaveApartment) CoUninitialize();
  if (managerControl) managerControl->FilterFinished();
  return result;
}

HRESULT XpsFilterBase::DispatchPart(IUnknown* part) {
  if (!part) return E_POINTER;
  if (!consumer) return E_UNEXPECTED;
  using Handler = HRESULT (*)(XpsFilterBase*, void*);
  struct Route {
    const IID* iid;
    Handler handle;
  };
  static const Route kRoutes[] = {
      {&IID_IXpsDocument,
       [](XpsFilterBase* f, void* p) { return f->ProcessXpsDocument(static_cast<IXpsDocument*>(p)); }},
      {&IID_IFixedDocumentSequence,
       [](XpsFilterBase* f, void* p) {
         return f->ProcessFixedDocumentSequence(static_cast<IFixedDocumentSequence*>(p));
       }},
      {&IID_IFixedDocument,
       [](XpsFilterBase* f, void* p) { return f->ProcessFixedDocument(static_cast<IFixedDocument*>(p)); }},
      {&IID_IFixedPage, [](XpsFilterBase* f, void* p) { return f->ProcessFixedPage(static_cast<IFixedPage*>(p)); }},
      {&IID_IPartDiscardControl,
       [](XpsFilterBase* f, void* p) { return f->ProcessDiscardControl(static_cast<IPartDiscardControl*>(p)); }},
  };
  for (const Route& route : kRoutes) {
    void* typed = nullptr;
    HRESULT hr = part->QueryInterface(*route.iid, &typed);
    if (hr == E_NOINTERFACE) continue;
    if (FAILED(hr)) return hr;
    if (tracker_) tracker_->BeginPart();
    hr = route.handle(this, typed);
    return SettleRefusedPart(part, hr);
  }
  return consumer->SendXpsUnknown(part);
}

HRESULT XpsFilterBase::SettleRefusedPart(IUnknown* part, HRESULT result) {
  if (result != E_NOINTERFACE) return result;
  HRESULT sent = S_OK;
  return tracker_ && tracker_->WasSent(part, &sent) ? sent : consumer->SendXpsUnknown(part);
}

HRESULT XpsFilterBase::ProcessXpsDocument(IXpsDocument* part) {
  auto held = ComPtr<IXpsDocument>::Adopt(part);
  return consumer->SendXpsDocument(part);
}

HRESULT XpsFilterBase::ProcessFixedDocumentSequence(IFixedDocumentSequence* part) {
  auto held = ComPtr<IFixedDocumentSequence>::Adopt(part);
  if (part) tickets.SetJobTicket(part);
  return consumer->SendFixedDocumentSequence(part);
}

HRESULT XpsFilterBase::ProcessFixedDocument(IFixedDocument* part) {
  auto held = ComPtr<IFixedDocument>::Adopt(part);
  if (part) tickets.SetDocumentTicket(part);
  return consumer->SendFixedDocument(part);
}

HRESULT XpsFilterBase::ProcessFixedPage(IFixedPage* part) {
  auto held = ComPtr<IFixedPage>::Adopt(part);
  if (part) tickets.SetPageTicket(part);
  return consumer->SendFixedPage(part);
}

HRESULT XpsFilterBase::ProcessDiscardControl(IPartDiscardControl* part) {
  auto held = ComPtr<IPartDiscardControl>::Adopt(part);
  return consumer->SendXpsUnknown(part);
}

HRESULT XpsFilterBase::InitializePrintTickets() {
  if (!propertyBag) return E_UNEXPECTED;
  ScopedVariant ticket, name;
  HRESULT hr = propertyBag->GetProperty(u"PerUserPrintTicket", &ticket.v);
  if (SUCCEEDED(hr)) hr = propertyBag->GetProperty(u"PrinterName", &name.v);
  if (FAILED(hr)) return hr;
  if (ticket.v.vt != VT_UNKNOWN || !ticket.v.punkVal || name.v.vt != VT_BSTR) return E_INVALIDARG;
  ComPtr<IPrintReadStreamFactory> factory;
  hr = ticket.v.punkVal->QueryInterface(IID_IPrintReadStreamFactory, factory.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ComPtr<IPrintReadStream> stream;
  hr = factory->GetStream(stream.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = tickets.SetDefaultTicket(stream.Get(), name.v.bstrVal);
  return hr;
}

HRESULT XpsFilterBase::ReadFeedRecords(LPCWSTR valueName, PaperFeedInfoRecord** records, UINT32* count) {
  if (*records) GlobalFree(*records);
  *records = nullptr;
  *count = 0;
  std::u16string name = valueName;
  DWORD type = 0, needed = 0;
  // The spooler answers with Win32 status codes, which are positive: they
  // become HRESULTs before anything tests them for failure.
  DWORD status = GetPrinterDataW(printerHandle, name.data(), &type, nullptr, 0, &needed);
  if (needed == 0 || (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)) return HRESULT_FROM_WIN32(status);
  void* buffer = GlobalAlloc(GPTR, needed);
  if (!buffer) return S_OK;
  DWORD got = 0;
  status = GetPrinterDataW(printerHandle, name.data(), &type, static_cast<BYTE*>(buffer), needed, &got);
  HRESULT hr = HRESULT_FROM_WIN32(status);
  if (FAILED(hr)) {
    GlobalFree(buffer);
    return hr;
  }
  *records = static_cast<PaperFeedInfoRecord*>(buffer);
  *count = (got < needed ? got : needed) / sizeof(PaperFeedInfoRecord);
  return hr;
}

HRESULT XpsFilterBase::ReadRotationInfo() {
  return ReadFeedRecords(u"RotationInfo", &rotationInfo, &rotationInfoCount);
}

HRESULT XpsFilterBase::ReadSelectableFeedDirectInfo() {
  return ReadFeedRecords(u"SelectableFeedDirectInfo", &feedDirectInfo, &feedDirectInfoCount);
}

void XpsFilterBase::FreePrinterData() {
  if (rotationInfo) GlobalFree(rotationInfo);
  if (feedDirectInfo) GlobalFree(feedDirectInfo);
  rotationInfo = feedDirectInfo = nullptr;
  rotationInfoCount = feedDirectInfoCount = 0;
}

namespace {

const PaperFeedInfoRecord* FindPaper(const PaperFeedInfoRecord* records, UINT32 count, int paperCode) {
  for (UINT32 i = 0; records && i < count; ++i)
    if (records[i].paperCode == paperCode) return &records[i];
  return nullptr;
}

}  // namespace

int XpsFilterBase::GetPageRotation(int paperCode, int inputBin, bool longEdgeFeed) const {
  const PaperFeedInfoRecord* rotation = FindPaper(rotationInfo, rotationInfoCount, paperCode);
  int r = rotation ? rotation->value : 0;
  const PaperFeedInfoRecord* feed = FindPaper(feedDirectInfo, feedDirectInfoCount, paperCode);
  if (!feed) return r;
  int m = feed->value;
  WORD bin = static_cast<WORD>(inputBin);
  // The manual-feed tray and the front tray take the paper either way when
  // the first bit is set; every other bin when the second is.
  bool selectable = (bin == 4 || bin == 257) ? (m == 1 || m == 3) : (m == 2 || m == 3);
  if (!selectable) return r;
  if (longEdgeFeed) return r == 0 ? 3 : r == 2 ? 1 : r;
  return r == 1 ? 2 : r == 3 ? 0 : r;
}

HRESULT XpsFilterBase::MakePropertyKey(LPWSTR buffer, size_t capacity, LPCWSTR prefix) {
  if (!buffer || !prefix) return E_POINTER;
  if (capacity == 0 || capacity > STRSAFE_MAX_CCH) return E_INVALIDARG;
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  LONGLONG jobId = 0;
  if (propertyBag) {
    ScopedVariant id;
    if (SUCCEEDED(propertyBag->GetProperty(u"PrintJobId", &id.v)) && !ReadInteger(id.v, &jobId)) jobId = 0;
  }
  return StringCchPrintfW(buffer, capacity, u"%s%lld", prefix, jobId);
}
