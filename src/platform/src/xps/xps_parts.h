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

// The same, with content read from where it is stored as it is consumed.
ComPtr<IPartBase> NewStoredResourcePart(PartKind kind, std::u16string uri, std::string contentType, Stored content);

// What a part of this layer shows, found without reading it: its content
// when it is in memory, and a token that every part object showing the same
// content shares (content is never changed in place, so the same token is
// the same bytes). False for parts of other makers.
struct HeldContent {
  Bytes bytes;  // null for stored content
  std::shared_ptr<const void> identity;
};
bool HeldContentOf(IUnknown* part, HeldContent* out);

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
