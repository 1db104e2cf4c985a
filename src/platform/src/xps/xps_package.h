// Names and types of an XPS package's own parts and relationships.
#pragma once

namespace winplat::xps {

inline constexpr char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";
// ConvertOpenXpsMarkup compares this byte for byte and writes kXpsNamespace in its place, so a
// change in case or a trailing slash would stop the match.
inline constexpr char kOpenXpsNamespace[] = "http://schemas.openxps.org/oxps/v1.0";
inline constexpr char kRelationshipsNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char kContentTypesNamespace[] = "http://schemas.openxmlformats.org/package/2006/content-types";

inline constexpr char kRelStartPart[] = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation";
// The reader takes the first start-part relationship of either spelling; this one marks the whole
// package as OpenXPS, which turns on the conversion of its pages and resource dictionaries.
inline constexpr char kRelStartPartOxps[] = "http://schemas.openxps.org/oxps/v1.0/fixedrepresentation";
// Followed from a page, and from a resource dictionary the page names, but no deeper.
inline constexpr char kRelRequiredResource[] = "http://schemas.microsoft.com/xps/2005/06/required-resource";
inline constexpr char kRelRequiredResourceOxps[] = "http://schemas.openxps.org/oxps/v1.0/required-resource";
// The first such relationship of a sequence, document or page gives its ticket; later ones are
// ignored.
inline constexpr char kRelPrintTicket[] = "http://schemas.microsoft.com/xps/2005/06/printticket";
inline constexpr char kRelPrintTicketOxps[] = "http://schemas.openxps.org/oxps/v1.0/printticket";
inline constexpr char kRelDiscardControl[] = "http://schemas.microsoft.com/xps/2005/06/discard-control";
inline constexpr char kRelDiscardControlOxps[] = "http://schemas.openxps.org/oxps/v1.0/discard-control";
// One spelling serves both formats. On the package it gives the document's thumbnail, on a page
// one of the page's resources.
inline constexpr char kRelThumbnail[] =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

inline constexpr char kTypeRelationships[] = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr char kTypeSequence[] = "application/vnd.ms-package.xps-fixeddocumentsequence+xml";
inline constexpr char kTypeDocument[] = "application/vnd.ms-package.xps-fixeddocument+xml";
inline constexpr char kTypePage[] = "application/vnd.ms-package.xps-fixedpage+xml";
// A start part of this type marks the package as OpenXPS even if its relationship has the XPS
// spelling.
inline constexpr char kTypeSequenceOxps[] = "application/vnd.openxps-fixeddocumentsequence+xml";
inline constexpr char kTypeDocumentOxps[] = "application/vnd.openxps-fixeddocument+xml";
inline constexpr char kTypePageOxps[] = "application/vnd.openxps-fixedpage+xml";
inline constexpr char kTypePrintTicket[] = "application/vnd.ms-printing.printticket+xml";
inline constexpr char kTypeDiscardControl[] = "application/vnd.ms-package.xps-discard-control+xml";

}  // namespace winplat::xps
