#include "buffered_stream_writer.h"

#include <win/codepage.h>
#include <win/memory.h>
#include <win/strings.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

BufferedStreamWriter::~BufferedStreamWriter() {
  if (cursor_) HeapFree(GetProcessHeap(), 0, cursor_ - used_);
  if (utf8_) HeapFree(GetProcessHeap(), 0, utf8_);
}

HRESULT BufferedStreamWriter::Allocate(INT32 capacity) {
  if (capacity <= 0) return E_INVALIDARG;
  auto* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(capacity)));
  if (!buffer) return E_OUTOFMEMORY;
  if (cursor_) HeapFree(GetProcessHeap(), 0, cursor_ - used_);
  cursor_ = buffer;
  used_ = 0;
  capacity_ = capacity;
  return S_OK;
}

HRESULT BufferedStreamWriter::Grow(size_t n) {
  size_t wanted = n + 2 * static_cast<size_t>(capacity_);
  if (n > static_cast<size_t>(INT32_MAX) || wanted > static_cast<size_t>(INT32_MAX)) return E_OUTOFMEMORY;
  auto* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, wanted));
  if (!buffer) return E_OUTOFMEMORY;
  if (cursor_) {
    std::memcpy(buffer, cursor_ - used_, static_cast<size_t>(used_));
    HeapFree(GetProcessHeap(), 0, cursor_ - used_);
  }
  cursor_ = buffer + used_;
  capacity_ = static_cast<INT32>(wanted);
  return S_OK;
}

HRESULT BufferedStreamWriter::WriteToStream(const void* data, size_t n) {
  if (!stream_) return E_UNEXPECTED;
  auto* p = static_cast<const BYTE*>(data);
  while (n > 0) {
    ULONG chunk = static_cast<ULONG>(n > (1u << 30) ? (1u << 30) : n);
    ULONG written = 0;
    HRESULT hr = stream_->WriteBytes(p, chunk, &written);
    if (FAILED(hr)) return hr;
    if (written == 0 || written > chunk) return E_FAIL;
    p += written;
    n -= written;
  }
  return S_OK;
}

HRESULT BufferedStreamWriter::Append(const void* data, size_t n, bool wide) {
  HRESULT flushed = S_OK;
  if (n > static_cast<size_t>(capacity_ - used_)) {
    if (!stream_) {
      if (FAILED(Grow(n))) return E_OUTOFMEMORY;
    } else {
      // Half a surrogate pair at the end waits for its other half, so that
      // the pair is converted as one character.
      WCHAR held = 0;
      if (wide && used_ >= 2) {
        std::memcpy(&held, cursor_ - 2, 2);
        if (!IsHighSurrogate(held)) held = 0;
      }
      INT32 out = used_ - (held ? 2 : 0);
      if (out > 0) {
        flushed = wide ? WriteAsUtf8(cursor_ - used_, static_cast<size_t>(out)) : WriteToStream(cursor_ - used_, out);
        if (FAILED(flushed)) return flushed;
      }
      Clear();
      if (held) {
        std::memcpy(cursor_, &held, 2);
        cursor_ += 2;
        used_ = 2;
      }
      if (n >= static_cast<size_t>(capacity_) || n > static_cast<size_t>(capacity_ - used_)) {
        if (!wide) return WriteToStream(data, n);
        if (!held) return WriteAsUtf8(data, n);
        std::u16string joined(1, held);
        joined.append(static_cast<const WCHAR*>(data), n / 2);
        Clear();
        return WriteAsUtf8(joined.data(), joined.size() * 2);
      }
    }
  }
  std::memcpy(cursor_, data, n);
  cursor_ += n;
  used_ += static_cast<INT32>(n);
  return flushed;
}

HRESULT BufferedStreamWriter::WriteBytes(const void* data, size_t n) {
  if (n == 0) return S_OK;
  if (!data) return E_POINTER;
  return Append(data, n, false);
}

HRESULT BufferedStreamWriter::WriteWide(const void* data, size_t nBytes) {
  if (!utf16_) return S_OK;
  nBytes &= ~static_cast<size_t>(1);
  if (nBytes == 0) return S_OK;
  if (!data) return E_POINTER;
  return Append(data, nBytes, true);
}

HRESULT BufferedStreamWriter::WriteString(LPCWSTR text) {
  if (!text) return S_OK;
  return WriteWide(text, wcslen(text) * sizeof(WCHAR));
}

HRESULT BufferedStreamWriter::WriteFormat(LPCWSTR format, ...) {
  if (!format) return E_INVALIDARG;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = _vscwprintf(format, args);
  va_end(args);
  HRESULT hr = E_INVALIDARG;
  if (length >= 0) {
    auto* text = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
    if (!text) {
      hr = E_OUTOFMEMORY;
    } else {
      hr = vswprintf_s(text, static_cast<size_t>(length) + 1, format, again) < 0 ? E_INVALIDARG : WriteString(text);
      HeapFree(GetProcessHeap(), 0, text);
    }
  }
  va_end(again);
  return hr;
}

HRESULT BufferedStreamWriter::WriteAsUtf8(const void* data, size_t nBytes) {
  // A UTF-16 unit never takes more than three bytes of UTF-8, so a piece
  // converts in one call into room of three times its units, without
  // measuring it first; pieces keep that room small however much is
  // written at once.
  constexpr size_t kPieceUnits = 0x4000;
  size_t units = nBytes / 2;
  if (units == 0 || units > static_cast<size_t>(INT_MAX) / 3) return E_FAIL;
  size_t room = 3 * std::min(units, kPieceUnits);
  if (room > utf8Capacity_) {
    auto* grown = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, room));
    if (!grown) return E_OUTOFMEMORY;
    if (utf8_) HeapFree(GetProcessHeap(), 0, utf8_);
    utf8_ = grown;
    utf8Capacity_ = room;
  }
  auto* wide = static_cast<const WCHAR*>(data);
  for (size_t done = 0; done < units;) {
    size_t piece = std::min(units - done, kPieceUnits);
    // A surrogate pair stays in one piece, to be converted as one character.
    if (done + piece < units && IsHighSurrogate(wide[done + piece - 1])) --piece;
    int size = WideCharToMultiByte(CP_UTF8, 0, wide + done, static_cast<int>(piece), utf8_,
                                   static_cast<int>(utf8Capacity_), nullptr, nullptr);
    if (size <= 0) return E_FAIL;
    HRESULT hr = WriteToStream(utf8_, static_cast<size_t>(size));
    if (FAILED(hr)) return hr;
    done += piece;
  }
  return S_OK;
}

HRESULT BufferedStreamWriter::FlushUtf8() {
  HRESULT hr = used_ > 0 ? WriteAsUtf8(cursor_ - used_, static_cast<size_t>(used_)) : S_OK;
  Clear();
  return hr;
}

HRESULT BufferedStreamWriter::FlushBytes() {
  HRESULT hr = used_ > 0 ? WriteToStream(cursor_ - used_, static_cast<size_t>(used_)) : S_OK;
  Clear();
  return hr;
}

namespace {

// One integer conversion of a printf format, read from `at` (just past the
// '%'): flags, width, precision and a length of none, l, I32 (32 bits) or
// ll, I64, I, z (64 bits). Gives the conversion rewritten for one `long
// long` argument, or false for anything that is not such a conversion.
bool IntegerConversion(const char*& at, std::string& conversion, bool& is64, bool& isSigned) {
  conversion = "%";
  while (*at && std::strchr("-+ #0", *at)) conversion += *at++;
  for (int digits = 0; *at >= '0' && *at <= '9'; ++digits) {
    if (digits == 3) return false;  // a width too large to be meant
    conversion += *at++;
  }
  if (*at == '.') {
    conversion += *at++;
    for (int digits = 0; *at >= '0' && *at <= '9'; ++digits) {
      if (digits == 3) return false;
      conversion += *at++;
    }
  }
  is64 = false;
  if (std::strncmp(at, "I64", 3) == 0 || std::strncmp(at, "ll", 2) == 0) {
    at += *at == 'I' ? 3 : 2;
    is64 = true;
  } else if (std::strncmp(at, "I32", 3) == 0) {
    at += 3;
  } else if (*at == 'l') {
    ++at;
  } else if (*at == 'I' || *at == 'z') {
    ++at;
    is64 = sizeof(void*) == 8;
  }
  if (!*at || !std::strchr("diuxXo", *at)) return false;
  isSigned = *at == 'd' || *at == 'i';
  conversion += "ll";
  conversion += *at++;
  return true;
}

}  // namespace

HRESULT BufferedStreamWriter::WriteFormatRepeatedA(LPCSTR format, LONG_PTR value, int count) {
  if (!format || count < 0) return E_INVALIDARG;
  // A watermark's markup is replayed on every page: tens of kilobytes of
  // plain text with the page number in each Path's name. The text between
  // conversions goes across in runs, and a conversion seen before is not
  // formatted again, since every one shows the same value.
  std::string text;
  text.reserve(std::strlen(format) + 64);
  std::string conversion, lastConversion, lastPiece;
  int used = 0;
  for (const char* at = format; *at;) {
    const char* percent = std::strchr(at, '%');
    if (!percent) {
      text.append(at);
      break;
    }
    text.append(at, static_cast<size_t>(percent - at));
    at = percent + 1;
    if (*at == '%') {
      text += *at++;
      continue;
    }
    bool is64 = false, isSigned = false;
    if (!IntegerConversion(at, conversion, is64, isSigned) || ++used > count) return E_INVALIDARG;
    if (conversion != lastConversion) {
      // A 32-bit conversion shows the 32-bit integer that it would have read.
      long long shown = is64       ? static_cast<long long>(value)
                        : isSigned ? static_cast<long long>(static_cast<INT32>(value))
                                   : static_cast<long long>(static_cast<UINT32>(value));
      char piece[64];
      int n = sprintf_s(piece, sizeof piece, conversion.c_str(), shown);
      if (n < 0) return E_INVALIDARG;
      lastConversion = conversion;
      lastPiece.assign(piece, static_cast<size_t>(n));
    }
    text += lastPiece;
  }
  return WriteBytes(text.data(), text.size());
}
