// The page road's watermark steps: render the stored mark-up when the page
// needs it, and replay it into the page after the page's own content.
#include "page_rewrite.h"
#include "preprocess_filter.h"
#include "print_ticket_reader.h"
#include "watermark_context.h"
#include "watermark_settings.h"

#include <xd_exception.h>

#include <win/trace.h>

#include <new>

namespace {
constexpr ULONGLONG kTraceWatermark = 0x10;
}

HRESULT PreprocessFilter::CreateWatermarkContext() {
  if (watermark) return S_OK;
  watermark = new (std::nothrow) WatermarkContext();
  return watermark ? S_OK : E_OUTOFMEMORY;
}

void PreprocessFilter::DestroyWatermarkContext() {
  delete watermark;
  watermark = nullptr;
}

void PreprocessFilter::ReadPageWatermark(IXMLDOMDocument2* ticket) {
  watermarkSettings = WatermarkSettings{};
  try {
    PrintTicketReader reader(ticket, &ticketAnswers);
    ReadWatermarkSettings(reader, &watermarkSettings);
  } catch (const CXDException& e) {
    TRACE_WARNING(kTraceWatermark, "page %d: ticket not readable for the watermark: 0x%08X", pageCounter + 1,
                  static_cast<unsigned>(e.GetHResult()));
  } catch (const std::bad_alloc&) {
    watermarkSettings = WatermarkSettings{};
  }
}

bool PreprocessFilter::WatermarkOnThisPage() const { return WatermarkDrawn(watermarkSettings); }

// Settings that differ from the stored mark-up's, or a render that failed
// or never happened, need a render as much as a new page size does.
bool PreprocessFilter::WatermarkRenderDue() const {
  if (!WatermarkOnThisPage()) return false;
  return state.pageLayoutChanged || !watermark || watermark->NeedsRender(watermarkSettings, current);
}

HRESULT PreprocessFilter::RenderPageWatermark() {
  if (!watermarkSettings.enabled) return S_OK;
  // A size no watermark record can hold is a damaged ticket: the page goes
  // without its watermark rather than the job failing.
  if (!WatermarkOnThisPage()) {
    TRACE_WARNING(kTraceWatermark, "page %d: watermark font size %d out of range; no watermark", pageCounter + 1,
                  watermarkSettings.fontSize);
    return S_OK;
  }
  if (!WatermarkRenderDue()) return S_OK;
  HRESULT hr = CreateWatermarkContext();
  if (SUCCEEDED(hr)) hr = watermark->Render(watermarkSettings, current);
  return hr;
}

HRESULT PreprocessFilter::WritePageWatermark(BufferedStreamWriter& writer) {
  return WriteWatermark(writer, watermarkSettings, watermark, pageCounter);
}
