#include "rotation_filter.h"

#include "page_rotator.h"
#include "sheet_turns.h"

#include <win/comptr.h>
#include <win/sync.h>
#include <win/trace.h>

namespace {

constexpr ULONGLONG kTraceRotation = 0x10;

}  // namespace

HRESULT RotationFilter::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool joined = SUCCEEDED(hr);
  if (joined) hr = RunPartLoop();
  ReleaseRecords();
  if (joined) FreePrinterData();
  return FinishOperation(hr, joined);
}

HRESULT RotationFilter::TakeRecord(LPCWSTR prefix, void** record) {
  *record = nullptr;
  if (!propertyBag) return E_UNEXPECTED;
  WCHAR key[PropertyKeyCapacity];
  HRESULT hr = MakePropertyKey(key, PropertyKeyCapacity, prefix);
  if (FAILED(hr)) return hr;
  VARIANT v;
  VariantInit(&v);
  hr = propertyBag->GetProperty(key, &v);
  if (FAILED(hr)) return hr;
  if (v.vt == (VT_BYREF | VT_UI1) && v.byref) *record = v.byref;
  VariantClear(&v);
  if (!*record) return E_UNEXPECTED;
  return propertyBag->DeleteProperty(key) ? S_OK : E_FAIL;
}

void RotationFilter::TakeRecords() {
  if (recordsLookedUp_) return;
  recordsLookedUp_ = true;
  void* found = nullptr;
  HRESULT hr = TakeRecord(JobPropertyKeyPrefix, &found);
  job = static_cast<JobProperty*>(found);
  if (SUCCEEDED(hr)) {
    hr = TakeRecord(PagePropertyKeyPrefix, &found);
    records = static_cast<PagePropertyList*>(found);
  }
  if (!job || !records)
    TRACE_WARNING(kTraceRotation, "job records not found (0x%08X): sheets pass unchanged", static_cast<unsigned>(hr));
}

HRESULT RotationFilter::ProcessFixedDocumentSequence(IFixedDocumentSequence* part) {
  auto held = ComPtr<IFixedDocumentSequence>::Adopt(part);
  TakeRecords();
  return consumer->SendFixedDocumentSequence(part);
}

HRESULT RotationFilter::ProcessFixedDocument(IFixedDocument* part) {
  auto held = ComPtr<IFixedDocument>::Adopt(part);
  return consumer->SendFixedDocument(part);
}

bool RotationFilter::TakeSheetRecord() {
  if (!job || !records) return false;
  // The cursor keeps this filter's place in the list: finding a sheet's
  // record costs one step, not a walk from the head.
  const PagePropertyNode* node = cursor_ ? records->Next(cursor_) : records->First();
  ++sheetsSeen_;
  PageProperty next;
  if (node && SUCCEEDED(records->Read(node, &next))) {
    currentNode = cursor_ ? currentNode + 1 : 0;
    cursor_ = node;
    // The sheets before this one have gone on, and no filter upstream works
    // on a record before this sheet's (a sheet is sent only after its
    // pages' records were read and written), so a long job need not keep
    // a record for every sheet it printed.
    records->RetireBefore(node);
    sheetRecord = next;
    haveSheetRecord_ = true;
    return true;
  }
  // Sides of a booklet signature may outnumber its pages' records; every
  // one of them is a copy of the same first-page record, so the last one
  // stands for the rest.
  TRACE_WARNING(kTraceRotation, "no record for sheet %lu; %s", static_cast<unsigned long>(sheetsSeen_),
                haveSheetRecord_ ? "the previous sheet's is used" : "the sheet passes unchanged");
  return haveSheetRecord_;
}

void RotationFilter::DecideSheetOrientation() {
  if (!job) return;
  DecideSheetPortrait(*job, &sheetRecord);
  quarterTurns = ComputeQuarterTurns(job, &sheetRecord);
}

HRESULT RotationFilter::ProcessFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  auto held = ComPtr<IFixedPage>::Adopt(page);
  ++pageCounter;
  HRESULT hr = S_OK;
  if (TakeSheetRecord()) {
    // The back-side rules count from wherever the paper, bin, media or
    // resolution changed.
    if (sheetRecord.settingsChanged) pageCounter = 1;
    sheetRecord.pageNumber = pageCounter;
    DecideSheetOrientation();
    if (SheetNeedsRewrite(*job, sheetRecord, quarterTurns)) hr = RewriteSheet(page);
  }
  if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(page);
  return hr;
}

HRESULT RotationFilter::RewriteSheet(IFixedPage* page) {
  ComPtr<IPrintReadStream> in;
  ComPtr<IPrintWriteStream> out;
  HRESULT hr = page->GetStream(in.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = page->GetWriteStream(out.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) {
    PageRotator rotator(out.Get(), in.Get(), job, &sheetRecord, quarterTurns);
    hr = rotator.Rewrite();
  }
  // A sheet whose rewrite failed half-way is never handed on: its write
  // stream stays unclosed, so the page keeps its content, and the failure
  // ends the job.
  if (SUCCEEDED(hr)) out->Close();
  if (FAILED(hr))
    TRACE_ERROR(kTraceRotation, "sheet %d could not be rewritten: 0x%08X", pageCounter, static_cast<unsigned>(hr));
  return hr;
}

void RotationFilter::ReleaseRecords() {
  // A filter stopped or failed before the document sequence still finds
  // the records, so that the preprocess filter is never left waiting.
  TakeRecords();
  if (propertyBag) {
    WCHAR key[PropertyKeyCapacity];
    for (LPCWSTR prefix : {JobPropertyKeyPrefix, PagePropertyKeyPrefix})
      if (SUCCEEDED(MakePropertyKey(key, PropertyKeyCapacity, prefix))) propertyBag->DeleteProperty(key);
  }
  // The last use of the records: once signalled, the preprocess filter may
  // free them.
  if (job && job->completionEvent && !signalled_) {
    signalled_ = true;
    if (!SetEvent(job->completionEvent))
      TRACE_ERROR(kTraceRotation, "completion event not signalled: %lu", static_cast<unsigned long>(GetLastError()));
  }
  job = nullptr;
  records = nullptr;
}
