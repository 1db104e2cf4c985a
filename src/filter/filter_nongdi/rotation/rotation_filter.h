// The last filter of the pipeline: turns and shifts every sheet for the
// paper's feed, the duplex back side and the reversed page directions,
// clips it to the binding gutter where the preprocess filter has not, and
// ends the job for the preprocess filter, which waits for its signal.
#pragma once

#include <job_records.h>
#include <xps_filter_base.h>

class RotationFilter : public XpsFilterBase {
 public:
  STDMETHODIMP StartOperation() override;
  HRESULT ProcessFixedPage(IFixedPage* page) override;
  HRESULT ProcessFixedDocumentSequence(IFixedDocumentSequence* part) override;
  HRESULT ProcessFixedDocument(IFixedDocument* part) override;

  // The sheet record's orientation as the finishing filter composed the
  // sheet, then the quarter turns.
  void DecideSheetOrientation();

 private:
  // The records the preprocess filter published, each taken out of the
  // property bag as it is read.
  void TakeRecords();
  HRESULT TakeRecord(LPCWSTR prefix, void** record);
  // The current sheet's record, copied from the list; false when there is
  // none to use.
  bool TakeSheetRecord();
  HRESULT RewriteSheet(IFixedPage* page);
  // The end of every job, however it ended: neither key is left in the
  // bag, and the preprocess filter is told that the records are free.
  void ReleaseRecords();

  JobProperty* job = nullptr;
  PageProperty sheetRecord{};
  PagePropertyList* records = nullptr;
  size_t currentNode = 0;  // index of the current sheet's record in the list
  INT32 quarterTurns = 0;

  size_t sheetsSeen_ = 0;
  const PagePropertyNode* cursor_ = nullptr;  // the node of currentNode
  bool haveSheetRecord_ = false;
  bool recordsLookedUp_ = false;
  bool signalled_ = false;
};
