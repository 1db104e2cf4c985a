#include "finishing_filter.h"

#include <win/trace.h>

#include <new>
#include <utility>

namespace {

constexpr ULONGLONG kTraceFinishing = 0x10;

}  // namespace

FinishingFilter::~FinishingFilter() { ReleaseDeferredParts(); }

HRESULT FinishingFilter::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool joined = SUCCEEDED(hr);
  if (joined) hr = RunPartLoop();
  hr = FinishEngines(hr);
  if (joined) FreePrinterData();
  return FinishOperation(hr, joined);
}

HRESULT FinishingFilter::FinishEngines(HRESULT result) {
  if (nup) {
    // The open sheet goes out even after a failure; the first failure is
    // the one the job reports.
    HRESULT finished = nup->FinishSheet(consumer.Get());
    if (SUCCEEDED(result)) result = finished;
    nup.reset();
  }
  if (booklet) {
    // A job's last side may have no page of its own; the copy gives it a
    // record, as every side needs one downstream.
    // Its sheet is the booklet's, so it takes the booklet's orientation,
    // not that of the last page.
    PageProperty last{};
    if (records && SUCCEEDED(records->GetAt(currentNode, &last))) {
      last.portrait = booklet->FirstRecord().portrait;
      records->Append(last);
    }
    HRESULT flushed = booklet->Flush();
    if (SUCCEEDED(result)) result = flushed;
    booklet.reset();
  }
  return result;
}

HRESULT FinishingFilter::ProcessFixedDocumentSequence(IFixedDocumentSequence* part) {
  auto held = ComPtr<IFixedDocumentSequence>::Adopt(part);
  HRESULT found = FindJobRecords(*this, propertyBag.Get(), &job, &records);
  if (FAILED(found)) {
    // Without the preprocess filter's records nothing can be imposed; the
    // pages go on as they came.
    TRACE_WARNING(kTraceFinishing, "job records not found (0x%08X): pages pass through", static_cast<unsigned>(found));
    job = nullptr;
    records = nullptr;
  }
  passThrough = !job || job->layoutType == JobLayoutNormal;
  recordsRead = 1;
  HRESULT hr = S_OK;
  if (partsDeferred) {
    if (passThrough) hr = SendDeferredParts();
    ReleaseDeferredParts();
  }
  if (SUCCEEDED(hr)) hr = consumer->SendFixedDocumentSequence(part);
  return hr;
}

HRESULT FinishingFilter::SendDeferredParts() {
  for (const ComPtr<IUnknown>& part : deferredParts) {
    HRESULT hr = consumer->SendXpsUnknown(part.Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void FinishingFilter::ReleaseDeferredParts() { deferredParts.clear(); }

HRESULT FinishingFilter::ProcessFixedDocument(IFixedDocument* part) {
  auto held = ComPtr<IFixedDocument>::Adopt(part);
  // Pages of later documents join the first one downstream, so that the
  // sheets composed across them stay in one document.
  HRESULT hr = S_OK;
  if (firstDocument) {
    hr = consumer->SendFixedDocument(part);
    firstDocument = 0;
  }
  return hr;
}

HRESULT FinishingFilter::ProcessDiscardControl(IPartDiscardControl* part) {
  auto held = ComPtr<IPartDiscardControl>::Adopt(part);
  HRESULT hr = S_OK;
  if (!recordsRead) {
    ComPtr<IUnknown> kept;
    hr = part ? held.As(&kept) : E_POINTER;
    if (SUCCEEDED(hr)) {
      try {
        deferredParts.push_back(std::move(kept));
        partsDeferred = 1;
      } catch (...) {
        hr = E_OUTOFMEMORY;
      }
    }
  } else if (passThrough) {
    hr = consumer->SendXpsUnknown(part);
  }
  return hr;
}

bool FinishingFilter::TakePageRecord(int pageNumber) {
  if (!job || !records) return false;
  size_t index = pageNumber == 1 ? 0 : currentNode + 1;
  PageProperty record;
  if (FAILED(records->GetAt(index, &record))) {
    TRACE_ERROR(kTraceFinishing, "no record for page %d", pageNumber);
    return false;
  }
  currentNode = index;
  record.pageNumber = pageNumber;
  if (FAILED(records->SetAt(index, record))) return false;
  currentRecord = record;
  haveRecord_ = true;
  return true;
}

HRESULT FinishingFilter::StartEngine() {
  switch (job->layoutType) {
    case JobLayoutNUp:
      nup.reset(new (std::nothrow) NupImposer(&nupCopier, job, records, records->First()));
      return nup ? S_OK : E_OUTOFMEMORY;
    case JobLayoutBooklet:
      currentRecord.settingsChanged = 0;
      records->SetAt(currentNode, currentRecord);
      booklet.reset(new (std::nothrow) BookletCollector(consumer.Get(), job, currentRecord, records));
      if (!booklet) return E_OUTOFMEMORY;
      if (job->layout.booklet.twoPagesBooklet) job->layout.booklet.signaturePages *= 2;
      return S_OK;
    case JobLayoutPoster:
      return S_OK;
    default:
      break;
  }
  TRACE_ERROR(kTraceFinishing, "layout %d is not built into this filter; the job ends",
              static_cast<int>(job->layoutType));
  return E_NOTIMPL;
}

HRESULT FinishingFilter::ProcessFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  auto held = ComPtr<IFixedPage>::Adopt(page);
  ++pageCounter;
  bool haveRecord = TakePageRecord(pageCounter);
  HRESULT hr = S_OK;
  if (!passThrough) {
    if (!haveRecord) {
      hr = E_UNEXPECTED;
    } else if (pageCounter == 1) {
      hr = StartEngine();
    }
  }
  if (SUCCEEDED(hr)) hr = DispatchPage(page);
  return hr;
}

HRESULT FinishingFilter::DispatchPage(IFixedPage* page) {
  // A page that could not be placed would be missing from the print, so it
  // ends the job.
  if (nup) return nup->PlacePage(consumer.Get(), page, currentRecord);
  if (booklet) {
    ComPtr<IPrintReadStream> stream;
    HRESULT hr = page->GetStream(stream.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    return booklet->AddPage(page, stream.Get(), currentNode);
  }
  if (!passThrough && job->layoutType == JobLayoutPoster) return ProcessPosterPage(page);
  consumer->SendFixedPage(page);
  return S_OK;
}
