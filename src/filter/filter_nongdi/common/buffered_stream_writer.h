// The buffered writer through which rewritten parts reach the pipeline's
// write stream. In UTF-16 mode the buffer collects UTF-16 text, which goes
// out as UTF-8; otherwise it collects bytes that are already final. The
// owner empties one kind before appending the other.
#pragma once

#include <win/printstreams.h>

// What a page's writer holds before it writes to its stream. Pages go out
// in pieces of this size whatever it is; a larger buffer saves nothing but
// costs its room for every page (and every booklet side held open).
inline constexpr INT32 kMarkupWriterBytes = 0x10000;

class BufferedStreamWriter {
 public:
  // A writer over `stream` (not owned; may be null, the writer then grows
  // instead of flushing). Call Allocate before writing.
  BufferedStreamWriter(IPrintWriteStream* stream, bool utf16) : stream_(stream), utf16_(utf16) {}
  BufferedStreamWriter(const BufferedStreamWriter&) = delete;
  BufferedStreamWriter& operator=(const BufferedStreamWriter&) = delete;
  ~BufferedStreamWriter();

  // The buffer of `capacity` bytes; E_OUTOFMEMORY when it cannot be had,
  // E_INVALIDARG for a capacity that is not positive.
  HRESULT Allocate(INT32 capacity);

  HRESULT WriteBytes(const void* data, size_t n);
  // UTF-16 text of nBytes bytes; nothing unless UTF-16 mode is on.
  HRESULT WriteWide(const void* data, size_t nBytes);
  HRESULT WriteString(LPCWSTR text);
  HRESULT WriteFormat(LPCWSTR format, ...);
  // Converts nBytes / 2 UTF-16 units to UTF-8 and writes them straight to
  // the stream; E_FAIL when that yields nothing.
  HRESULT WriteAsUtf8(const void* data, size_t nBytes);
  // 8-bit text whose integer placeholders all stand for `value`; a format
  // with more than `count` of them, or with any other conversion, gives
  // E_INVALIDARG.
  HRESULT WriteFormatRepeatedA(LPCSTR format, LONG_PTR value, int count);
  // Capacity becomes n + 2 x capacity, keeping what is buffered.
  HRESULT Grow(size_t n);

  // Writes out what is buffered (as UTF-8 in UTF-16 mode, as it is
  // otherwise) and empties the buffer.
  HRESULT FlushUtf8();
  HRESULT FlushBytes();

  // Narrow mark-up of the composed pages (page_markup_writer.cpp).
  // printf-style 8-bit text, numbers formatted without regard to the
  // user's locale, appended with WriteBytes.
  HRESULT WriteFormatA(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  // Writes what is held to the stream in one call and empties the buffer.
  HRESULT Flush();
  // Flushes, then copies `count` bytes from `in` (at its current position)
  // to the stream in chunks of at most the capacity, through the buffer.
  HRESULT CopyFromStream(IPrintReadStream* in, ULONGLONG count);
  void FreeBuffer();

  const BYTE* Data() const { return cursor_ - used_; }
  INT32 Used() const { return used_; }
  INT32 Capacity() const { return capacity_; }
  void Clear() {
    cursor_ -= used_;
    used_ = 0;
  }

 private:
  HRESULT WriteToStream(const void* data, size_t n);
  HRESULT Append(const void* data, size_t n, bool wide);

  BYTE* cursor_ = nullptr;
  INT32 used_ = 0;
  INT32 capacity_ = 0;
  // Room for one piece of UTF-8 on its way out, kept from piece to piece.
  char* utf8_ = nullptr;
  size_t utf8Capacity_ = 0;
  IPrintWriteStream* stream_;
  bool utf16_;
};
