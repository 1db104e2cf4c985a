#include "page_rewrite.h"

#include "fixed_page_sax_handler.h"
#include "page_parse.h"
#include "preprocess_filter.h"
#include "watermark_context.h"

#include <allocation.h>
#include <canvas_stack.h>

#include <new>
#include <string>

namespace {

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

HRESULT ParsePage(IFixedPage* page, BufferedStreamWriter& writer, CanvasStack& canvases, const PageRewrite& work) {
  std::u16string folder = u"/";
  ComBstr uri;
  if (SUCCEEDED(page->GetUri(uri.ReleaseAndGetAddressOf())) && uri)
    folder = FolderOf(std::u16string(uri.Get(), uri.Length()));
  ComPtr<IPrintReadStream> in;
  HRESULT hr = page->GetStream(in.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  auto handler = ComPtr<FixedPageSaxHandler>::Adopt(new (std::nothrow) FixedPageSaxHandler(
      &writer, page, &canvases, &work.job, &work.record, FixedPageSaxHandler::kPageMode));
  if (!handler) return E_OUTOFMEMORY;
  handler->SetBaseFolder(folder);
  return ParseWithHandler(in.Get(), handler.Get());
}

HRESULT RewritePage(PageRewrite& work) {
  IFixedPage* page = work.page.Get();
  ComPtr<IPrintWriteStream> out;
  HRESULT hr = page->GetWriteStream(out.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  BufferedStreamWriter writer(out.Get(), true);
  hr = writer.Allocate(kMarkupWriterBytes);
  CanvasStack canvases(&writer);
  if (SUCCEEDED(hr)) hr = ParsePage(page, writer, canvases, work);
  if (SUCCEEDED(hr)) hr = writer.FlushUtf8();
  if (SUCCEEDED(hr)) hr = work.watermarkResult;
  if (SUCCEEDED(hr)) hr = WriteWatermark(writer, work.watermarkSettings, work.watermark, work.number - 1);
  // The later filters find the page's end by its last bytes, so a page
  // whose end did not reach the stream must not go on.
  if (SUCCEEDED(hr)) hr = canvases.ClosePage();
  out->Close();
  return hr;
}

}  // namespace

bool WatermarkDrawn(const WatermarkSettings& settings) {
  if (!settings.enabled) return false;
  return settings.fontSize >= kWatermarkMinFontSize && settings.fontSize <= kWatermarkMaxFontSize;
}

HRESULT WriteWatermark(BufferedStreamWriter& writer, const WatermarkSettings& settings,
                       const WatermarkContext* watermark, INT32 pagesBefore) {
  if (!WatermarkDrawn(settings) || !watermark || !watermark->rendered) return S_OK;
  if (settings.firstPageOnly && pagesBefore != 0) return S_OK;
  return writer.WriteFormatRepeatedA(watermark->markup.Text(), pagesBefore, watermark->pathCount);
}

void RunPageRewrite(PageRewrite& work) {
  PutThreadReason(work.reasonBefore);
  try {
    work.result = work.page ? RewritePage(work) : E_POINTER;
  } catch (const std::bad_alloc&) {
    work.result = E_OUTOFMEMORY;
  }
  work.reasonAfter = TakeThreadReason();
}

ComPtr<IErrorInfo> TakeThreadReason() {
  ComPtr<IErrorInfo> reason;
  GetErrorInfo(0, reason.ReleaseAndGetAddressOf());
  return reason;
}

void PutThreadReason(const ComPtr<IErrorInfo>& reason) { SetErrorInfo(0, reason.Get()); }
