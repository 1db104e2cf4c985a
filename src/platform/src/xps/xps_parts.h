// The part objects that travel through the pipeline, over a neutral model
// of names, content types and shared immutable content.
#pragma once

#include "xps/xps_com.h"
#include "xps/xps_streams.h"

#include <win/xpsparts.h>

#include <string>
#include <vector>

namespace winplat::xps {

enum class PartKind {
  Font,
  Image,
  ColorProfile,
  ResourceDictionary,
  Thumbnail,
  PrintTicket,
  DiscardControl,
  Other,
};

// The kind of resource a content type names (fonts, images, colour
// profiles, resource dictionaries; anything else is Other).
PartKind ResourceKindOf(const std::string& contentType);
// The content type a new part of this kind gets from its name's extension.
std::string DefaultContentType(PartKind kind, const std::u16string& name);

// A resource, PrintTicket or discard-control part (reference count 1),
// answering IPartBase and the interface of its kind.
ComPtr<IPartBase> NewResourcePart(PartKind kind, std::u16string uri, std::string contentType, Bytes content);

struct PageResource {
  std::u16string uri;
  ComPtr<IUnknown> part;
};

ComPtr<IFixedPage> NewFixedPage(std::u16string uri, Bytes content, ComPtr<IPartPrintTicket> ticket,
                                std::vector<PageResource> resources);
ComPtr<IFixedDocument> NewFixedDocument(std::u16string uri, ComPtr<IPartPrintTicket> ticket);
ComPtr<IFixedDocumentSequence> NewFixedDocumentSequence(std::u16string uri, ComPtr<IPartPrintTicket> ticket);
ComPtr<IXpsDocument> NewXpsDocument(ComPtr<IPartThumbnail> thumbnail);

// What the next filter receives for a page sent downstream: a page of this
// layer becomes a new page object whose content is what was written to its
// write stream and closed (its own content when nothing was), with the same
// resources and ticket; any other page goes on as it is.
ComPtr<IFixedPage> PageForNextFilter(IFixedPage* page);

// IXpsDocumentConsumer::GetNewEmptyPart: a page or resource named `uri`.
HRESULT NewEmptyPart(LPCWSTR uri, REFIID riid, void** object, IPrintWriteStream** writeStream);

}  // namespace winplat::xps
