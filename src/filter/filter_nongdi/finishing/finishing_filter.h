// The second filter of the pipeline: passes pages through, or hands them
// to the imposition engine the job's layout asks for, and keeps the
// page-record list at one record per page it sends on, so that the
// rotation filter finds each sheet's record where the sheet is.
#pragma once

#include "booklet_imposer.h"
#include "nup_imposer.h"
#include "page_resource_copier.h"

#include <job_records.h>
#include <xps_filter_base.h>

#include <win/comptr.h>

#include <memory>
#include <vector>

class FinishingFilter : public XpsFilterBase {
 public:
  FinishingFilter() = default;
  ~FinishingFilter() override;

  STDMETHODIMP StartOperation() override;
  HRESULT ProcessDiscardControl(IPartDiscardControl* part) override;
  HRESULT ProcessFixedPage(IFixedPage* page) override;
  HRESULT ProcessFixedDocumentSequence(IFixedDocumentSequence* part) override;
  HRESULT ProcessFixedDocument(IFixedDocument* part) override;

 private:
  // The current page's record, numbered; false when there is none.
  bool TakePageRecord(int pageNumber);
  HRESULT StartEngine();
  // Hands the page to the job's engine, or sends it on unchanged.
  HRESULT DispatchPage(IFixedPage* page);
  HRESULT ProcessPosterPage(IFixedPage* page);
  HRESULT SendPosterTile(IFixedPage* page, IPrintReadStream* source, IPartPrintTicket* ticket, int tile, bool last);
  HRESULT SendDeferredParts();
  void ReleaseDeferredParts();
  HRESULT FinishEngines(HRESULT result);

  PageResourceCopier nupCopier;
  INT32 firstDocument = 1;
  JobProperty* job = nullptr;
  PageProperty currentRecord{};  // copy of the record at currentNode
  PagePropertyList* records = nullptr;
  size_t currentNode = 0;  // index of the current page's record in the list
  std::unique_ptr<BookletCollector> booklet;
  std::unique_ptr<NupImposer> nup;
  PageResourceCopier posterCopier;
  std::vector<ComPtr<IUnknown>> deferredParts;
  INT32 partsDeferred = 0;
  INT32 recordsRead = 0;
  INT32 passThrough = 0;

  bool haveRecord_ = false;
};
