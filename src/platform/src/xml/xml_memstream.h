// The XML area's own memory stream: an IStream over bytes held in a
// std::string. A document hands one out, filled with its mark-up, when it
// is asked for IStream; it is not the global-memory stream of
// CreateStreamOnHGlobal.
#pragma once

#include <win/stream.h>

#include <string>

namespace winplat::xml {

// A new stream (one reference, position 0) holding `bytes`.
IStream* NewXmlMemoryStream(std::string bytes);

}  // namespace winplat::xml
