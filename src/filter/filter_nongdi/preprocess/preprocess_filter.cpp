#include "preprocess_filter.h"

#include "page_rewrite.h"
#include "watermark_context.h"

#include <allocation.h>
#include <failure_reason.h>

#include <win/kernel_handles.h>
#include <win/sync.h>
#include <win/trace.h>

#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr ULONGLONG kTraceJob = 0x8;

}  // namespace

HRESULT DuplicateStringPrefix(size_t count, LPCWSTR text, LPWSTR* out) {
  if (!text || !out) return E_POINTER;
  *out = nullptr;
  void* buffer = nullptr;
  if (count >= SIZE_MAX / sizeof(WCHAR) - 1 || FAILED(AllocateZeroedBuffer((count + 1) * sizeof(WCHAR), &buffer)))
    return E_FAIL;
  std::memcpy(buffer, text, count * sizeof(WCHAR));
  *out = static_cast<LPWSTR>(buffer);
  return S_OK;
}

PreprocessFilter::PreprocessFilter() : PreprocessFilter(PageWindow::WorkersFor(std::thread::hardware_concurrency())) {}

PreprocessFilter::PreprocessFilter(int pageWorkers)
    : records_(new (std::nothrow) PublishedRecords), window_(pageWorkers) {
  if (records_ && !records_->pages.IsValid()) {
    delete records_;
    records_ = nullptr;
  }
  job = records_ ? &records_->job : nullptr;
  pages = records_ ? &records_->pages : nullptr;
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

PreprocessFilter::~PreprocessFilter() {
  if (records_ && !abandoned_) {
    if (job->completionEvent) CloseHandle(job->completionEvent);
    delete records_;
  }
  if (stopEvent_) CloseHandle(stopEvent_);
  DestroyWatermarkContext();
}

HRESULT PreprocessFilter::ShutdownOperation() {
  stopRequested = true;
  if (stopEvent_) SetEvent(stopEvent_);
  window_.Interrupt();
  return S_OK;
}

HRESULT PreprocessFilter::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool joined = SUCCEEDED(hr);
  if (joined && (!records_ || !stopEvent_)) hr = E_OUTOFMEMORY;
  if (joined && SUCCEEDED(hr)) {
    hr = InitializePrintTickets();
    if (SUCCEEDED(hr)) {
      hr = RunPartLoop();
      // A part loop that ended on a failure of its own, not of a page,
      // still lets the pages read before it go on first.
      if (!pageFailed_ && !stopRequested) {
        ComPtr<IErrorInfo> reason;
        if (FAILED(hr)) reason = TakeThreadReason();
        HRESULT drained = DrainPages();
        if (FAILED(hr) && SUCCEEDED(drained)) PutThreadReason(reason);
        if (FAILED(drained)) hr = drained;
      }
      window_.Close();
      DestroyWatermarkContext();
      ticketAnswers.Clear();
      FreePrinterData();
    }
  }
  // The later filters drain what was sent while this one waits for them.
  if (consumer) consumer->CloseSender();
  WaitForCompletion();
  return FinishOperation(hr, joined);
}

void PreprocessFilter::WaitForCompletion() {
  if (!records_ || !job->completionEvent) return;
  if (published_) {
    HANDLE handles[2] = {job->completionEvent, stopEvent_};
    DWORD waited = WaitForMultipleObjects(stopEvent_ ? 2 : 1, handles, FALSE, kCompletionWaitMs);
    if (waited != WAIT_OBJECT_0) {
      WithdrawRecords();
      TRACE_WARNING(kTraceJob, "job ended without the completion signal (%s); records left allocated",
                    waited == WAIT_OBJECT_0 + 1 ? "stopped" : "time limit");
      return;
    }
  }
  CloseHandle(job->completionEvent);
  job->completionEvent = nullptr;
}

namespace {

// Records withdrawn without the completion signal live on for the rest of
// the process: another filter may still hold them. Keeping them in a list
// says so, instead of losing the last pointer to them.
void KeepAbandonedRecords(PublishedRecords* records) {
  static std::mutex mutex;
  static auto* kept = new std::vector<PublishedRecords*>;
  std::lock_guard lock(mutex);
  kept->push_back(records);
}

}  // namespace

void PreprocessFilter::WithdrawRecords() {
  // Whoever read the keys before they went may still use the records, and
  // may still signal the event, so neither is freed.
  RemoveJobRecords(*this, propertyBag.Get());
  KeepAbandonedRecords(records_);
  abandoned_ = true;
}

HRESULT PreprocessFilter::PublishRecords() {
  HRESULT hr = PublishJobRecords(*this, propertyBag.Get(), job, pages);
  published_ = SUCCEEDED(hr);
  return hr;
}

HRESULT PreprocessFilter::ReadJobSettings() {
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = tickets.GetPageTicket(&ticket);
  return SUCCEEDED(hr) ? ::ReadJobSettings(*this, ticket, job, &state) : hr;
}

HRESULT PreprocessFilter::ReadPageSettings() {
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = tickets.GetPageTicket(&ticket);
  if (SUCCEEDED(hr)) ReadPageWatermark(ticket);
  return SUCCEEDED(hr) ? ::ReadPageSettings(*this, printerHandle, &printerDataFlags, ticket, job, &state, &current,
                                            nullptr, &ticketAnswers)
                       : hr;
}

HRESULT PreprocessFilter::ProcessFixedDocumentSequence(IFixedDocumentSequence* part) {
  auto held = ComPtr<IFixedDocumentSequence>::Adopt(part);
  if (!job->completionEvent) job->completionEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  bool publishedBefore = published_;
  if (part && job->completionEvent && !published_ && SUCCEEDED(tickets.SetJobTicket(part)) &&
      SUCCEEDED(ReadJobSettings())) {
    HRESULT published = PublishRecords();
    if (FAILED(published)) TRACE_WARNING(kTraceJob, "records not published: 0x%08X", static_cast<unsigned>(published));
  }
  // The later filters look for the records only once they have the
  // sequence: until it is sent the record is this thread's alone.
  if (!publishedBefore) pageJob_ = *job;
  return consumer->SendFixedDocumentSequence(part);
}

HRESULT PreprocessFilter::DispatchPart(IUnknown* part) {
  if (!part) return E_POINTER;
  ComPtr<IFixedPage> page;
  if (FAILED(part->QueryInterface(IID_IFixedPage, page.ReleaseAndGetVoidAddress()))) {
    HRESULT hr = DrainPages();
    if (FAILED(hr) || stopRequested) return hr;
  }
  return XpsFilterBase::DispatchPart(part);
}

HRESULT PreprocessFilter::ProcessFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  auto held = ComPtr<IFixedPage>::Adopt(page);
  HRESULT hr = SendRewrittenPages(true, false);
  if (FAILED(hr) || stopRequested) return hr;
  return BeginPage(page);
}

HRESULT PreprocessFilter::BeginPage(IFixedPage* page) {
  ClearFailureReason();
  HRESULT hr = tickets.SetPageTicket(page);
  if (SUCCEEDED(hr)) hr = ReadPageSettings();
  pageJob_.firstPagePortrait = job->firstPagePortrait;  // the one field this filter writes later
  HRESULT rendered = S_OK;
  if (SUCCEEDED(hr)) {
    HRESULT earlier = PrepareWatermark(&rendered);
    if (FAILED(earlier) || stopRequested) return earlier;
  }
  auto work = std::unique_ptr<PageRewrite>(new (std::nothrow) PageRewrite);
  if (!work) hr = E_OUTOFMEMORY;
  ++pageCounter;
  if (work) {
    work->page = ComPtr<IFixedPage>(page);
    work->job = pageJob_;
    work->record = current;
    work->watermarkSettings = watermarkSettings;
    work->watermark = watermark;
    work->number = pageCounter;
    work->watermarkResult = rendered;
    work->result = hr;
    work->reasonBefore = TakeThreadReason();
    work->reasonAfter = work->reasonBefore;
    bool rewrite = SUCCEEDED(hr);
    hr = window_.Submit(std::move(work), rewrite);
    if (SUCCEEDED(hr) && rewrite) return SendRewrittenPages(false, false);
    if (SUCCEEDED(hr)) return DrainPages();
  }
  // The page could not even be handed over: the pages before it go on,
  // then it fails.
  ComPtr<IErrorInfo> reason = TakeThreadReason();
  HRESULT earlier = DrainPages();
  if (FAILED(earlier) || stopRequested) return earlier;
  PutThreadReason(reason);
  TRACE_ERROR(kTraceJob, "page %d failed: 0x%08X", pageCounter, static_cast<unsigned>(hr));
  AddFailedPage(pageCounter, page);
  pageFailed_ = true;
  return hr;
}

HRESULT PreprocessFilter::PrepareWatermark(HRESULT* rendered) {
  *rendered = S_OK;
  if (WatermarkRenderDue()) {
    ComPtr<IErrorInfo> reason = TakeThreadReason();
    HRESULT hr = DrainPages();
    if (FAILED(hr) || stopRequested) return hr;
    PutThreadReason(reason);
  }
  *rendered = RenderPageWatermark();
  return S_OK;
}

HRESULT PreprocessFilter::SendRewrittenPages(bool room, bool all) {
  for (;;) {
    if (stopRequested) return S_OK;
    bool wait = all ? !window_.Empty() : room && window_.Full();
    std::unique_ptr<PageRewrite> work = window_.TakeOldest(wait);
    if (!work) return S_OK;
    HRESULT hr = SendRewrittenPage(*work);
    if (FAILED(hr)) return hr;
  }
}

HRESULT PreprocessFilter::SendRewrittenPage(PageRewrite& work) {
  PutThreadReason(work.reasonAfter);
  IFixedPage* page = work.page.Get();
  HRESULT hr = work.result;
  if (SUCCEEDED(hr)) hr = pages->Append(work.record);
  if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(page);
  if (FAILED(hr)) {
    TRACE_ERROR(kTraceJob, "page %d failed: 0x%08X", work.number, static_cast<unsigned>(hr));
    AddFailedPage(work.number, page);
    hr = SettleRefusedPart(page, hr);
  }
  if (FAILED(hr)) {
    pageFailed_ = true;
    pageCounter = work.number;
  }
  return hr;
}
