// The pipeline's read and write streams over byte buffers.
#pragma once

#include "xps/xps_com.h"

#include <win/printstreams.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace winplat::xps {

// Content is shared between every stream and part that shows it, and never
// changed once made: new content is a new buffer.
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// Content of exactly its size: spare room the vector kept is given back.
Bytes MakeBytes(std::vector<uint8_t> data);
Bytes EmptyBytes();

// Content that stays where it is stored (an item of the package read) and
// is read only as a stream asks for it, a buffer at a time.
class StoredContent {
 public:
  virtual ~StoredContent() = default;
  // A new stream at the start of the content (the caller releases it).
  virtual HRESULT OpenStream(IPrintReadStream** stream) const = 0;
};
using Stored = std::shared_ptr<const StoredContent>;

// A new read stream at the start of `content` (reference count 1).
IPrintReadStream* NewReadStream(Bytes content);

// A new write stream; Close hands what was written to `onClose` (once).
// Writes after Close fail.
IPrintWriteStream* NewWriteStream(std::function<void(Bytes)> onClose);

IPrintReadStreamFactory* NewReadStreamFactory(Bytes content);

// Where IPrintReadStream::Seek moves from `position` in content of `size`
// bytes; STG_E_INVALIDFUNCTION for an unknown origin or a place before the
// start or past what a position holds.
HRESULT SeekTarget(LONGLONG move, DWORD origin, ULONGLONG position, ULONGLONG size, ULONGLONG* target);

// Reads a whole stream from its current position (a foreign part's content).
HRESULT ReadWholeStream(IPrintReadStream* stream, std::vector<uint8_t>* out);

}  // namespace winplat::xps
