// One page's rewrite as a piece of work that any thread can do: parse the
// page's mark-up, write the rewritten page into its write stream and add
// the watermark. It reads only what it is handed, so pages read one after
// another by the part loop can be rewritten side by side.
#pragma once

#include "watermark_settings.h"

#include <buffered_stream_writer.h>
#include <job_records.h>

#include <win/comptr.h>
#include <win/errorinfo.h>
#include <win/xpsparts.h>

struct WatermarkContext;

// What the part loop read for a page, copied when it read it: the loop
// goes on to the next page's ticket while this one is rewritten.
struct PageRewrite {
  ComPtr<IFixedPage> page;
  JobProperty job{};
  PageProperty record{};
  WatermarkSettings watermarkSettings{};
  // Rendered by the loop for this page or an earlier one; nothing changes
  // it while a page that reads it is being rewritten.
  const WatermarkContext* watermark = nullptr;
  INT32 number = 0;  // the page's place in the job, from 1
  // The watermark's render for this page (it leaves no failure reason),
  // which counts only once the page's own mark-up went through.
  HRESULT watermarkResult = S_OK;
  // The loop thread's failure reason when the page was handed over, and
  // the rewriting thread's when the rewrite ended.
  ComPtr<IErrorInfo> reasonBefore;
  ComPtr<IErrorInfo> reasonAfter;
  HRESULT result = S_OK;
};

// Whether these settings draw a watermark at all: a size no watermark
// record can hold is a damaged ticket, and the page goes without one.
bool WatermarkDrawn(const WatermarkSettings& settings);

// Replays the stored watermark into the page, numbered by the pages
// before it; nothing when the page has none.
HRESULT WriteWatermark(BufferedStreamWriter& writer, const WatermarkSettings& settings,
                       const WatermarkContext* watermark, INT32 pagesBefore);

// Rewrites work.page on the calling thread, which must have joined an
// apartment; sets work.result and work.reasonAfter. Out of memory is a
// failed page.
void RunPageRewrite(PageRewrite& work);

// The thread's failure reason, taken from it, and put back.
ComPtr<IErrorInfo> TakeThreadReason();
void PutThreadReason(const ComPtr<IErrorInfo>& reason);
