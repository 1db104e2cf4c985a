#include "canvas_stack.h"

#include "page_markup.h"

HRESULT CanvasStack::CloseAll() {
  if (!writer_) return open_ > 0 ? E_UNEXPECTED : S_OK;
  HRESULT hr = S_OK;
  for (; SUCCEEDED(hr) && open_ > 0; --open_) hr = writer_->WriteBytes("</Canvas>", 9);
  return hr;
}

HRESULT CanvasStack::ClosePage() {
  HRESULT hr = CloseAll();
  return SUCCEEDED(hr) ? EndFixedPage(writer_) : hr;
}

HRESULT EndFixedPage(BufferedStreamWriter* writer) {
  if (!writer) return E_POINTER;
  HRESULT hr = writer->WriteBytes(kFixedPageEnd, kFixedPageEndBytes);
  return SUCCEEDED(hr) ? writer->Flush() : hr;
}
