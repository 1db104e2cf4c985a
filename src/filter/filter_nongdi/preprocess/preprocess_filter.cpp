#include "preprocess_filter.h"

#include "fixed_page_sax_handler.h"
#include "page_parse.h"
#include "watermark_context.h"

#include <allocation.h>
#include <failure_reason.h>

#include <win/kernel_handles.h>
#include <win/sync.h>
#include <win/trace.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr ULONGLONG kTraceJob = 0x8;

// The folder of a part name, slash included; a part at the package root
// lies in "/".
std::u16string FolderOf(const std::u16string& uri) {
  size_t slash = uri.find_last_of(u'/');
  if (slash == std::u16string::npos || slash == 0) return u"/";
  LPWSTR copy = nullptr;
  if (FAILED(DuplicateStringPrefix(slash + 1, uri.c_str(), &copy))) throw std::bad_alloc();
  std::u16string folder = copy;
  FreeBuffer(copy);
  return folder;
}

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

PreprocessFilter::PreprocessFilter() : records_(new (std::nothrow) PublishedRecords) {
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
  if (part && job->completionEvent && !published_ && SUCCEEDED(tickets.SetJobTicket(part)) &&
      SUCCEEDED(ReadJobSettings())) {
    HRESULT published = PublishRecords();
    if (FAILED(published)) TRACE_WARNING(kTraceJob, "records not published: 0x%08X", static_cast<unsigned>(published));
  }
  return consumer->SendFixedDocumentSequence(part);
}

HRESULT PreprocessFilter::ProcessFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  auto held = ComPtr<IFixedPage>::Adopt(page);
  ClearFailureReason();
  HRESULT hr = tickets.SetPageTicket(page);
  if (SUCCEEDED(hr)) hr = ReadPageSettings();
  if (SUCCEEDED(hr)) {
    try {
      hr = RewritePage(page);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ++pageCounter;
  if (SUCCEEDED(hr)) hr = pages->Append(current);
  if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(page);
  if (FAILED(hr)) {
    TRACE_ERROR(kTraceJob, "page %d failed: 0x%08X", pageCounter, static_cast<unsigned>(hr));
    AddFailedPage(pageCounter, page);
  }
  return hr;
}

HRESULT PreprocessFilter::RewritePage(IFixedPage* page) {
  ComPtr<IPrintWriteStream> out;
  HRESULT hr = page->GetWriteStream(out.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  BufferedStreamWriter writer(out.Get(), true);
  hr = writer.Allocate(kMarkupWriterBytes);
  std::u16string folder = u"/";
  if (SUCCEEDED(hr)) {
    ComBstr uri;
    if (SUCCEEDED(page->GetUri(uri.ReleaseAndGetAddressOf())) && uri)
      folder = FolderOf(std::u16string(uri.Get(), uri.Length()));
  }
  CanvasStack canvases(&writer);
  ComPtr<IPrintReadStream> in;
  if (SUCCEEDED(hr)) hr = page->GetStream(in.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) {
    auto handler = ComPtr<FixedPageSaxHandler>::Adopt(new (std::nothrow) FixedPageSaxHandler(
        &writer, page, &canvases, job, &current, FixedPageSaxHandler::kPageMode));
    if (!handler) {
      hr = E_OUTOFMEMORY;
    } else {
      handler->SetBaseFolder(folder);
      hr = ParseWithHandler(in.Get(), handler.Get());
    }
  }
  if (SUCCEEDED(hr)) hr = writer.FlushUtf8();
  if (SUCCEEDED(hr)) hr = RenderPageWatermark();
  if (SUCCEEDED(hr)) hr = WritePageWatermark(writer);
  // The later filters find the page's end by its last bytes, so a page
  // whose end did not reach the stream must not go on.
  if (SUCCEEDED(hr)) hr = canvases.ClosePage();
  out->Close();
  return hr;
}
