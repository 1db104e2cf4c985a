#include "page_markup.h"

#include <win/comptr.h>
#include <win/memory.h>
#include <win/stream.h>

#include <cstring>
#include <string_view>

namespace {

std::string_view View(const BYTE* buffer, size_t length) {
  return std::string_view(reinterpret_cast<const char*>(buffer), length);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first attribute `name` (with its '="') that starts after a blank.
size_t FindAttribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1))
    if (at > 0 && IsBlank(tag[at - 1])) return at;
  return std::string_view::npos;
}

}  // namespace

void HeapBytesDeleter::operator()(BYTE* p) const {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

HRESULT ReadStreamSize(IPrintReadStream* in, ULONGLONG* size) {
  if (!in || !size) return E_POINTER;
  // The call holds a reference of its own, as every reader of a page does.
  ComPtr<IPrintReadStream> hold(in);
  *size = 0;
  HRESULT hr = in->Seek(0, STREAM_SEEK_END, size);
  ULONGLONG ignored = 0;
  HRESULT back = in->Seek(0, STREAM_SEEK_SET, &ignored);
  return FAILED(hr) ? hr : back;
}

HRESULT ReadStreamChunk(IPrintReadStream* in, ULONG count, BYTE* buffer) {
  if (!in || (!buffer && count)) return E_POINTER;
  ComPtr<IPrintReadStream> hold(in);
  // A stream may hand out less than asked for at a time; only a stream that
  // has nothing more is short.
  ULONG done = 0;
  while (done < count) {
    ULONG got = 0;
    BOOL end = FALSE;
    HRESULT hr = in->ReadBytes(buffer + done, count - done, &got, &end);
    if (FAILED(hr)) return hr;
    if (got > count - done) return E_UNEXPECTED;
    done += got;
    if (done < count && (end || got == 0)) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
  }
  return S_OK;
}

HRESULT CheckPageEnd(IPrintReadStream* in, ULONGLONG size) {
  if (!in) return E_POINTER;
  if (size < kFixedPageEndBytes) return E_FAIL;
  ComPtr<IPrintReadStream> hold(in);
  ULONGLONG at = 0;
  HRESULT hr = in->Seek(static_cast<LONGLONG>(size - kFixedPageEndBytes), STREAM_SEEK_SET, &at);
  BYTE tail[kFixedPageEndBytes];
  if (SUCCEEDED(hr)) hr = ReadStreamChunk(in, sizeof tail, tail);
  HRESULT back = in->Seek(0, STREAM_SEEK_SET, &at);
  if (FAILED(hr)) return hr;
  if (FAILED(back)) return back;
  return std::memcmp(tail, kFixedPageEnd, sizeof tail) == 0 ? S_OK : E_FAIL;
}

long long FindStartTagEnd(const BYTE* buffer, size_t length) {
  if (!buffer) return -1;
  std::string_view text = View(buffer, length);
  size_t tag = text.find("<FixedPage");
  size_t end = text.find('>', tag == std::string_view::npos ? 0 : tag);
  return end == std::string_view::npos ? -1 : static_cast<long long>(end);
}

HRESULT ReadPageStartTag(IPrintReadStream* in, ULONGLONG maximum, ULONG* length, HeapBytes* buffer) {
  if (!in || !length || !buffer) return E_POINTER;
  ComPtr<IPrintReadStream> hold(in);
  buffer->reset();
  if (maximum == 0 || *length == 0 || *length > maximum) return E_INVALIDARG;
  for (;;) {
    HeapBytes chunk(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, *length)));
    if (!chunk) return E_OUTOFMEMORY;
    HRESULT hr = ReadStreamChunk(in, *length, chunk.get());
    if (FAILED(hr)) return hr;
    if (FindStartTagEnd(chunk.get(), *length) >= 0) {
      *buffer = std::move(chunk);
      return S_OK;
    }
    // Without its end the start tag cannot be copied, and nothing may be
    // guessed from the bytes before it.
    if (*length == maximum) return E_FAIL;
    ULONGLONG at = 0;
    hr = in->Seek(0, STREAM_SEEK_SET, &at);
    if (FAILED(hr)) return hr;
    ULONGLONG doubled = 2ull * *length;
    ULONGLONG next = doubled < maximum ? doubled : maximum;
    if (next > 0x7FFFFFFFull) return E_OUTOFMEMORY;
    *length = static_cast<ULONG>(next);
  }
}

HRESULT CollectNamespaceDeclarations(const BYTE* buffer, size_t length, size_t* offset,
                                     std::vector<std::string>* declarations) {
  if (!buffer || !offset || !declarations) return E_POINTER;
  long long end = FindStartTagEnd(buffer, length);
  if (end < 0) return E_FAIL;
  *offset += static_cast<size_t>(end) + 1;
  std::string_view tag = View(buffer, static_cast<size_t>(end));
  for (size_t at = tag.find("xmlns:"); at != std::string_view::npos; at = tag.find("xmlns:", at)) {
    size_t open = tag.find('"', at);
    size_t close = open == std::string_view::npos ? open : tag.find('"', open + 1);
    if (close == std::string_view::npos) break;
    declarations->emplace_back(tag.substr(at, close + 1 - at));
    at = close + 1;
  }
  return S_OK;
}

HRESULT CopyStartTagSwapSize(const BYTE* buffer, size_t length, bool exchange, BufferedStreamWriter* writer,
                             size_t* offset) {
  if (!buffer || !writer || !offset) return E_POINTER;
  long long end = FindStartTagEnd(buffer, length);
  if (end < 0) return E_FAIL;
  std::string_view tag = View(buffer, static_cast<size_t>(end) + 1);
  HRESULT hr = S_OK;
  size_t copied = 0;
  if (exchange) {
    constexpr std::string_view kWidth = "Width=\"", kHeight = "Height=\"";
    size_t width = FindAttribute(tag, kWidth), height = FindAttribute(tag, kHeight);
    if (width == std::string_view::npos || height == std::string_view::npos) return E_FAIL;
    bool widthFirst = width < height;
    size_t first = widthFirst ? width : height, second = widthFirst ? height : width;
    std::string_view firstName = widthFirst ? kWidth : kHeight, secondName = widthFirst ? kHeight : kWidth;
    // Only the names change places, so each value ends up under the other
    // name and everything else in the tag stays as it was.
    hr = writer->WriteBytes(tag.data(), first);
    if (SUCCEEDED(hr)) hr = writer->WriteBytes(secondName.data(), secondName.size());
    size_t between = first + firstName.size();
    if (SUCCEEDED(hr)) hr = writer->WriteBytes(tag.data() + between, second - between);
    if (SUCCEEDED(hr)) hr = writer->WriteBytes(firstName.data(), firstName.size());
    copied = second + secondName.size();
  }
  if (SUCCEEDED(hr)) hr = writer->WriteBytes(tag.data() + copied, tag.size() - copied);
  if (SUCCEEDED(hr)) *offset += tag.size();
  return hr;
}

HRESULT SourcePage::Open(IPrintReadStream* in) {
  HRESULT hr = ReadStreamSize(in, &size);
  if (SUCCEEDED(hr)) hr = CheckPageEnd(in, size);
  if (FAILED(hr)) return hr;
  body = size - kFixedPageEndBytes;
  if (body == 0) return E_FAIL;
  chunk = static_cast<ULONG>(body < kPageChunkBytes ? body : kPageChunkBytes);
  return ReadPageStartTag(in, body, &chunk, &buffer);
}
