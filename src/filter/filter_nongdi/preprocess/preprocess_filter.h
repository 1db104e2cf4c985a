// The first filter of the driver's pipeline: reads the job and page settings
// from the PrintTicket, publishes the job record and the page records for
// the filters after it, and rewrites every fixed page's mark-up.
#pragma once

#include "page_window.h"
#include "print_ticket_reader.h"
#include "ticket_settings.h"
#include "watermark_limits.h"

#include <buffered_stream_writer.h>
#include <job_records.h>
#include <xps_filter_base.h>

struct WatermarkContext;

// The records the later filters are handed. They live apart from the filter
// object, so that a job whose end was never signalled can leave them in
// place for a filter that may still read them.
struct PublishedRecords {
  JobProperty job{};
  PagePropertyList pages;  // its head is allocated here
};

class PreprocessFilter : public XpsFilterBase {
 public:
  PreprocessFilter();
  ~PreprocessFilter() override;

  STDMETHODIMP ShutdownOperation() override;
  STDMETHODIMP StartOperation() override;
  HRESULT ProcessFixedPage(IFixedPage* page) override;
  HRESULT ProcessFixedDocumentSequence(IFixedDocumentSequence* part) override;
  // A part that is not a page goes on only after every page before it.
  HRESULT DispatchPart(IUnknown* part) override;

  HRESULT ReadJobSettings();
  HRESULT ReadPageSettings();
  HRESULT CreateWatermarkContext();

  // How long the filter waits for the last filter to be done with the
  // records once its own part loop has ended.
  static constexpr DWORD kCompletionWaitMs = 30 * 60 * 1000;

 protected:
  // Pages are rewritten by `pageWorkers` threads beside the part loop's
  // (none: on the part loop's own thread).
  explicit PreprocessFilter(int pageWorkers);

  // The page road's watermark steps, after the page's own mark-up: render
  // the stored mark-up when this page needs it, then replay it.
  // The page's watermark settings; a ticket that cannot be read leaves the
  // page without a watermark.
  void ReadPageWatermark(IXMLDOMDocument2* ticket);
  bool WatermarkOnThisPage() const;
  HRESULT RenderPageWatermark();
  HRESULT WritePageWatermark(BufferedStreamWriter& writer);
  void DestroyWatermarkContext();

  WatermarkContext* watermark = nullptr;
  // Null when they could not be allocated; the job then fails at its start.
  PublishedRecords* records_;
  JobProperty* job;
  // The job record as this filter wrote it, which each page's rewrite
  // takes a copy of: once the record is published the later filters write
  // fields of it on their own threads while pages are still being read.
  JobProperty pageJob_{};
  PagePropertyList* pages;
  PageProperty current{};
  WatermarkSettings watermarkSettings{};
  // The previous page's values and the job's fit and cover settings.
  PageReadState state{};
  // What the current page ticket answered; pages that share the ticket
  // share the answers.
  TicketAnswers ticketAnswers;

 private:
  HRESULT PublishRecords();
  void WaitForCompletion();
  void WithdrawRecords();
  // Hands the page over for its rewrite, with what its ticket said.
  HRESULT BeginPage(IFixedPage* page);
  // Renders the watermark on this thread when the page needs a new one,
  // once no page that replays the stored one is still being rewritten.
  HRESULT PrepareWatermark(HRESULT* rendered);
  bool WatermarkRenderDue() const;
  // Records and sends the rewritten pages that are next in order: those
  // already done, and then, while the window is full (`room`) or until it
  // is empty (`all`), waits for the oldest. S_OK once stopped.
  HRESULT SendRewrittenPages(bool room, bool all);
  HRESULT DrainPages() { return SendRewrittenPages(false, true); }
  HRESULT SendRewrittenPage(PageRewrite& work);

  PageWindow window_;
  bool pageFailed_ = false;  // the pages still in the window never go on

  HANDLE stopEvent_ = nullptr;  // set by ShutdownOperation
  bool abandoned_ = false;      // the records were left to whoever still holds them
  bool published_ = false;
};

// The first count units of text in a new zero-filled buffer of count + 1
// units, which the caller frees with FreeBuffer; E_FAIL when it cannot be
// had.
HRESULT DuplicateStringPrefix(size_t count, LPCWSTR text, LPWSTR* out);
