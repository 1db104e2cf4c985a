// The base of the three filters: binds to the pipeline, runs the part loop
// on the pipeline's thread, dispatches each part by kind to an overridable
// handler, keeps each level's PrintTicket, reads the printer data on paper
// feed directions and reports failure and completion to the pipeline.
#pragma once

#include "paper_feed_info.h"
#include "print_ticket_manager.h"

#include <win/comptr.h>
#include <win/filterpipeline.h>

#include <atomic>

class SendTracker;

class XpsFilterBase : public IPrintPipelineFilter {
 public:
  XpsFilterBase();
  XpsFilterBase(const XpsFilterBase&) = delete;
  XpsFilterBase& operator=(const XpsFilterBase&) = delete;

  // Slots 0-5: IUnknown and IPrintPipelineFilter.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                                IPrintPipelineManagerControl* managerControl) override;
  // Only sets the stop flag, which the part loop tests before every part;
  // callable from any thread.
  STDMETHODIMP ShutdownOperation() override;
  STDMETHODIMP StartOperation() override;

  // Slots 6-11. Each handler owns the reference it is given and releases it
  // before it returns (it adopts it into a ComPtr).
  virtual HRESULT ProcessDiscardControl(IPartDiscardControl* part);
  virtual HRESULT ProcessFixedPage(IFixedPage* part);
  virtual HRESULT ProcessXpsDocument(IXpsDocument* part);
  virtual HRESULT ProcessFixedDocumentSequence(IFixedDocumentSequence* part);
  virtual HRESULT ProcessFixedDocument(IFixedDocument* part);
  virtual HRESULT DispatchPart(IUnknown* part);

  // Declared after the slots so that it follows them in the table.
  virtual ~XpsFilterBase();

  // Loads the user's default ticket and the printer name into `tickets`.
  HRESULT InitializePrintTickets();
  // Copies of the printer data values; absent or unreadable data leaves the
  // lookups empty. Return the spooler's status as an HRESULT.
  HRESULT ReadRotationInfo();
  HRESULT ReadSelectableFeedDirectInfo();
  void FreePrinterData();
  // Rotation code 0-3 of a paper taken from a bin.
  int GetPageRotation(int paperCode, int inputBin, bool longEdgeFeed) const;
  // prefix + the decimal job id ("PrintJobId", 0 when it cannot be read) in
  // a zero-filled buffer of `capacity` units; the text is cut to fit and
  // then gives STRSAFE_E_INSUFFICIENT_BUFFER.
  HRESULT MakePropertyKey(LPWSTR buffer, size_t capacity, LPCWSTR prefix);

 protected:
  // The parts of StartOperation, for filters that run their own: the loop
  // over parts until none is left, the stop flag is set or a part fails; and
  // the end (close the writer, report a failure, leave the apartment when
  // `leaveApartment`, FilterFinished).
  HRESULT RunPartLoop();
  HRESULT FinishOperation(HRESULT result, bool leaveApartment);
  // A handler's result for `part` once the dispatcher has taken it: a part
  // given back as not its kind goes on as it is, unless the handler
  // already sent it, and then that send's outcome stands. For a handler
  // that finishes a part while a later one is dispatched.
  HRESULT SettleRefusedPart(IUnknown* part, HRESULT result);

  // Released in the reverse order, after the ticket manager.
  ComPtr<IPrintPipelineManagerControl> managerControl;
  ComPtr<IXpsDocumentProvider> provider;
  ComPtr<IXpsDocumentConsumer> consumer;
  ComPtr<IPrintPipelinePropertyBag> propertyBag;
  std::atomic<bool> stopRequested{false};
  LONG volatile refCount = 1;
  INT32 pageCounter = 0;
  HANDLE printerHandle = nullptr;  // lent by the pipeline; never closed here
  PrintTicketManager tickets;
  UINT32 printerDataFlags = 0;
  PaperFeedInfoRecord* rotationInfo = nullptr;
  UINT32 rotationInfoCount = 0;
  PaperFeedInfoRecord* feedDirectInfo = nullptr;
  UINT32 feedDirectInfoCount = 0;

 private:
  HRESULT ReadFeedRecords(LPCWSTR valueName, PaperFeedInfoRecord** records, UINT32* count);
  SendTracker* tracker_ = nullptr;  // the same object as `consumer`
};
