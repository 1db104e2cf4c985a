// What a print-core host asks a printer's PrintTicket provider for: the
// printer's default DEVMODE, the provider bound to the printer, and the
// core's part of a ticket or of a PrintCapabilities document for the
// provider to complete, read back as text.
#pragma once

#include "printhost.h"

#include <win/xmldom.h>

#include <memory>
#include <string>

namespace printhost {

// The core's part of a job ticket: the schema's namespaces declared, no
// feature set.
inline constexpr char16_t kCoreTicket[] =
    u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\"/>";
// The same for a PrintCapabilities document.
inline constexpr char16_t kCoreCapabilities[] =
    u"<psf:PrintCapabilities "
    u"xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\"/>";

// The printer's default DEVMODE: its global default when that holds a
// private part of the plug-in's size, else the plug-in's defaults. Empty,
// or what failed.
std::string PrinterDefaultDevmode(IPrintOemUI2* plugin, HANDLE printer, HMODULE module,
                                  std::unique_ptr<HostDevmode>* dm);

// The provider bound to the printer as the print core binds it. Empty, or
// what failed.
std::string BindTicketProvider(IPrintOemPrintTicketProvider* provider, HANDLE printer);

// A document loaded from the text. Empty, or what failed.
std::string LoadSchemaDocument(const std::u16string& xml, ComPtr<IXMLDOMDocument2>* doc);

// The document's text in UTF-8, with an XML declaration. Empty, or what
// failed.
std::string SchemaDocumentText(IXMLDOMDocument2* doc, std::string* text);

}  // namespace printhost
