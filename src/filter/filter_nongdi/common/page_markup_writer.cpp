// The narrow side of the buffered writer, through which the finishing and
// rotation filters compose pages: formatted mark-up and page bodies copied
// byte for byte from the source page.
#include "buffered_stream_writer.h"
#include "page_markup.h"

#include <win/comptr.h>
#include <win/memory.h>
#include <win/strings.h>

#include <cstdarg>

HRESULT BufferedStreamWriter::WriteFormatA(LPCSTR format, ...) {
  if (!format) return E_INVALIDARG;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // The platform's printf family never looks at the user's locale, so a
  // number always has a point and no grouping, as mark-up needs. Nearly
  // every element the composed pages write fits the stack; only a longer
  // one (or a bad format, refused again) is measured and formatted twice.
  char stack[1024];
  int length = _vsnprintf_s(stack, sizeof stack, _TRUNCATE, format, args);
  va_end(args);
  HRESULT hr = E_INVALIDARG;
  if (length >= 0) {
    hr = WriteBytes(stack, static_cast<size_t>(length));
  } else if ((length = _vscprintf(format, again)) >= 0) {
    auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<size_t>(length) + 1));
    if (!text) {
      hr = E_OUTOFMEMORY;
    } else {
      va_list third;
      va_copy(third, again);
      int written = vsprintf_s(text, static_cast<size_t>(length) + 1, format, third);
      va_end(third);
      hr = written == length ? WriteBytes(text, static_cast<size_t>(length)) : E_INVALIDARG;
      HeapFree(GetProcessHeap(), 0, text);
    }
  }
  va_end(again);
  return hr;
}

HRESULT BufferedStreamWriter::Flush() { return FlushBytes(); }

HRESULT BufferedStreamWriter::CopyFromStream(IPrintReadStream* in, ULONGLONG count) {
  if (!in) return E_POINTER;
  if (!cursor_ || capacity_ <= 0) return E_UNEXPECTED;
  ComPtr<IPrintReadStream> hold(in);
  HRESULT hr = Flush();
  while (SUCCEEDED(hr) && count > 0) {
    ULONG chunk = static_cast<ULONG>(count < static_cast<ULONGLONG>(capacity_) ? count : capacity_);
    hr = ReadStreamChunk(in, chunk, cursor_);
    if (SUCCEEDED(hr)) hr = WriteToStream(cursor_, chunk);
    count -= chunk;
  }
  return hr;
}

void BufferedStreamWriter::FreeBuffer() {
  if (!cursor_) return;
  HeapFree(GetProcessHeap(), 0, cursor_ - used_);
  cursor_ = nullptr;
  used_ = 0;
  capacity_ = 0;
}
