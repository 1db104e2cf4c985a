/*
 * Serves part content to readers from memory and gathers what is written into new content. Written
 * pieces are joined when the stream closes, turned into an immutable shared block by MakeBytes and
 * handed to the close callback. Read streams and their factories share such blocks without copying
 * them, so each read stream has only its own position to guard. The pipeline functions at the end
 * wrap a caller's bytes in the same kind of block.
 */
#include "xps/xps_streams.h"

#include "base/faults.h"
#include "xps/xps_package.h"
#include "xps/xps_parts.h"

#include <winplat/pipeline_host.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace winplat::xps {
namespace {

class ReadStream final : public RefCounted<IPrintReadStream> {
 public:
  explicit ReadStream(Bytes content) : content_(std::move(content)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IPrintReadStream>(riid, ppv); }

  STDMETHODIMP Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    std::lock_guard lock(mutex_);
    // SeekTarget takes the position by value and stores a target only on success, so a failed seek
    // leaves position_ as it was.
    HRESULT hr = SeekTarget(move, origin, position_, content_->size(), &position_);
    if (SUCCEEDED(hr) && newPosition) *newPosition = position_;
    return hr;
  }

  STDMETHODIMP ReadBytes(void* buffer, ULONG requested, ULONG* read, BOOL* endOfFile) override {
    if (read) *read = 0;
    if (!buffer && requested) return E_POINTER;
    std::lock_guard lock(mutex_);
    size_t size = content_->size();
    // A seek may have gone past the end, where the subtraction would wrap round to a huge count.
    size_t available = position_ < size ? size - static_cast<size_t>(position_) : 0;
    size_t n = requested < available ? requested : available;
    if (n) std::memcpy(buffer, content_->data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    // The end is reported by the read that reaches it, not by the next one: with 10 bytes and
    // position 8, a request for 4 returns 2 and sets the flag.
    if (endOfFile) *endOfFile = position_ >= size ? TRUE : FALSE;
    return S_OK;
  }

 private:
  std::mutex mutex_;
  // Never null: NewReadStream puts the shared empty block in place of null content, so the methods
  // use it unchecked.
  Bytes content_;
  ULONGLONG position_ = 0;
};

// The content is delivered only by Close. A stream released without it drops what was written and
// never runs the callback.
class WriteStream final : public RefCounted<IPrintWriteStream> {
 public:
  explicit WriteStream(std::function<void(Bytes)> onClose) : onClose_(std::move(onClose)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IPrintWriteStream>(riid, ppv); }

  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && count) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (closed_) return E_UNEXPECTED;
    try {
      Append(static_cast<const uint8_t*>(buffer), count);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (written) *written = count;
    return S_OK;
  }

  STDMETHODIMP_(void) Close() override {
    std::function<void(Bytes)> onClose;
    Bytes content;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
      content = Joined();
      onClose = std::move(onClose_);
    }
    // Called outside the lock, so the callback may use this stream again without deadlock. Since
    // closed_ is already set, a second Close returns early and the callback runs at most once.
    if (onClose) onClose(std::move(content));
  }

 private:
  // What is written gathers in pieces, joined once when the stream is
  // closed: a vector grown by doubling copied a page several times over
  // and took blocks far larger than the page.
  void Append(const uint8_t* p, ULONG count) {
    // A write is never split between pieces. Writes of 100, 10 and 70000 bytes make three: one of
    // 100, one with room for 65536 that holds 10, and one of 70000, because the 65526 bytes left
    // in the second are too few.
    if (pieces_.empty() || pieces_.back().capacity() - pieces_.back().size() < count) {
      pieces_.emplace_back();
      // The first piece is exactly the first write, which is often all
      // of it; later ones leave room for more writes.
      pieces_.back().reserve(pieces_.size() == 1 ? count : std::max<size_t>(count, kPieceRoom));
    }
    pieces_.back().insert(pieces_.back().end(), p, p + count);
    size_ += count;
  }

  Bytes Joined() {
    if (pieces_.empty()) return MakeBytes({});
    // A single piece is moved, not copied.
    if (pieces_.size() == 1) return MakeBytes(std::move(pieces_.front()));
    std::vector<uint8_t> all;
    all.reserve(size_);
    for (auto& piece : pieces_) {
      all.insert(all.end(), piece.begin(), piece.end());
      // Swapping with an empty vector frees the piece's memory at once, which clear() would not
      // do, so the pieces shrink away as the joined copy fills.
      std::vector<uint8_t>().swap(piece);
    }
    pieces_.clear();
    return MakeBytes(std::move(all));
  }

  static constexpr size_t kPieceRoom = size_t(64) << 10;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> pieces_;
  size_t size_ = 0;
  bool closed_ = false;
  std::function<void(Bytes)> onClose_;
};

class ReadStreamFactory final : public RefCounted<IPrintReadStreamFactory> {
 public:
  explicit ReadStreamFactory(Bytes content) : content_(std::move(content)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPrintReadStreamFactory>(riid, ppv);
  }
  STDMETHODIMP GetStream(IPrintReadStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = NewReadStream(content_);
    return S_OK;
  }

 private:
  Bytes content_;
};

// Spare room below this is not worth a copy.
constexpr size_t kSpareKept = size_t(4) << 10;

}  // namespace

Bytes MakeBytes(std::vector<uint8_t> data) {
  // Content grown a piece at a time keeps up to as much again in spare
  // room, held for as long as the part lives, and parts wait in every
  // queue of the pipeline: a copy of the exact size costs less than that.
  size_t spare = data.capacity() - data.size();
  // Both limits must be passed. 40000 bytes in a capacity of 65536 leave 25536 spare, above 4096
  // and above 5000, so they are shrunk; 100000 in 110000 leave 10000, below 12500, and stay as
  // they are.
  if (spare > kSpareKept && spare > data.size() / 8) data.shrink_to_fit();
  return std::make_shared<const std::vector<uint8_t>>(std::move(data));
}

Bytes EmptyBytes() {
  static const Bytes empty = MakeBytes({});
  return empty;
}

IPrintReadStream* NewReadStream(Bytes content) { return new ReadStream(content ? std::move(content) : EmptyBytes()); }

IPrintWriteStream* NewWriteStream(std::function<void(Bytes)> onClose) { return new WriteStream(std::move(onClose)); }

IPrintReadStreamFactory* NewReadStreamFactory(Bytes content) {
  return new ReadStreamFactory(content ? std::move(content) : EmptyBytes());
}

// Origins 0, 1 and 2 count from the start, the current position and the end. A target past the end
// is allowed: with size 10 and origin 2, a move of -4 gives 6 and 5 gives 15, while -11 fails. The
// target is not written on failure.
HRESULT SeekTarget(LONGLONG move, DWORD origin, ULONGLONG position, ULONGLONG size, ULONGLONG* target) {
  LONGLONG base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<LONGLONG>(position);
      break;
    case 2:
      base = static_cast<LONGLONG>(size);
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // The upper limit is tested by subtraction because base + move could itself overflow, which is
  // undefined for signed values.
  if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
  *target = static_cast<ULONGLONG>(base + move);
  return S_OK;
}

// Replaces what out held. When a read fails, out keeps the bytes gathered up to then, so callers
// must look at the result first.
HRESULT ReadWholeStream(IPrintReadStream* stream, std::vector<uint8_t>* out) {
  if (!stream || !out) return E_POINTER;
  out->clear();
  uint8_t chunk[65536];
  for (;;) {
    ULONG read = 0;
    BOOL eof = FALSE;
    HRESULT hr = stream->ReadBytes(chunk, sizeof chunk, &read, &eof);
    if (FAILED(hr)) return hr;
    out->insert(out->end(), chunk, chunk + read);
    // A read of nothing also ends the loop, so a stream that never sets the end flag cannot keep
    // it running for ever.
    if (eof || read == 0) return S_OK;
  }
}

}  // namespace winplat::xps

namespace winplat::pipeline {
HRESULT CreateReadStreamFactory(std::vector<uint8_t> bytes, IPrintReadStreamFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = xps::NewReadStreamFactory(xps::MakeBytes(std::move(bytes)));
  return S_OK;
}

HRESULT CreatePrintTicketPart(const std::u16string& uri, std::vector<uint8_t> bytes, IPartPrintTicket** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  // Part names must be absolute: "/ticket.xml" passes, "ticket.xml" does not.
  if (uri.empty() || uri[0] != u'/') return E_INVALIDARG;
  ComPtr<IPartBase> part =
      xps::NewResourcePart(xps::PartKind::PrintTicket, uri, xps::kTypePrintTicket, xps::MakeBytes(std::move(bytes)));
  // QueryInterface gives the caller a reference of its own, and the local one is released on
  // return.
  return part ? part->QueryInterface(IID_IPartPrintTicket, reinterpret_cast<void**>(ticket)) : E_OUTOFMEMORY;
}
}  // namespace winplat::pipeline
