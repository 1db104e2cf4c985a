// The plug-in's two PrintTicket conversions over outside input. The first
// byte chooses the model's kind and installed units, the second the
// direction: even, the rest is a DEVMODE with its private part for the
// ticket writer; odd, the rest is a ticket for the reader. Every DEVMODE
// gives a well-formed ticket with the driver's namespace under ns0000,
// which reads back; every ticket that loads reads into a DEVMODE without
// failing, and that DEVMODE gives a well-formed ticket again.
#include "fuzz_support.h"

#include <core_helper.h>
#include <ticket_document.h>

#include <win/codepage.h>
#include <win/xmldom.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char16_t kCoreTicket[] =
    u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    u"version=\"1\"><psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
    u"</psf:PrintTicket>";

struct FullDevmode {
  DEVMODEW pub;
  PrivateDevmode part;
};

// A model of the kind the flags say, with a standard and a maker's paper.
ConversionModel ModelOf(uint8_t flags) {
  ConversionModel model{};
  model.a3Printer = flags & 0x01;
  model.mediaCheckMpt = flags & 0x02;
  model.mptIsManual = flags & 0x04;
  model.tonerSave3 = flags & 0x08;
  model.duplexUnit = flags & 0x10;
  model.finisherInstalled = flags & 0x20;
  model.quality[0] = 0, model.quality[1] = 1, model.quality[2] = flags & 0x40 ? 2 : -1, model.quality[3] = -1;
  model.defaultResolution = 1;
  model.papers = {{9, 210000, 297000, 210000, 297000}, {266, 329000, 483000, 329014, 482981}};
  model.defaultPaper = flags & 0x80 ? -1 : 0;
  return model;
}

ComPtr<IXMLDOMDocument2> Load(const std::u16string& xml) {
  ComPtr<IXMLDOMDocument2> doc;
  FUZZ_CHECK(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                              doc.ReleaseAndGetVoidAddress()) == S_OK);
  ComBstr source = ComBstr::Copy(xml.c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (doc->loadXML(source.Get(), &loaded) != S_OK || loaded != VARIANT_TRUE) doc.Reset();
  return doc;
}

std::u16string Text(IXMLDOMDocument2* doc) {
  ComBstr xml;
  FUZZ_CHECK(doc->get_xml(xml.ReleaseAndGetAddressOf()) == S_OK && xml);
  return std::u16string(xml.Get(), SysStringLen(xml.Get()));
}

// The DEVMODE written into the core's ticket: the writer succeeds, the
// ticket is well-formed and binds the driver's namespace to ns0000.
ComPtr<IXMLDOMDocument2> Written(const ConversionContext& context, FullDevmode& dm) {
  ComPtr<IXMLDOMDocument2> ticket = Load(kCoreTicket);
  FUZZ_CHECK(ticket);
  const HRESULT hr =
      ConvertDevModeToPrintTicketWorker(context, sizeof dm.pub, &dm.pub, sizeof dm.part, &dm.part, ticket.Get());
  FUZZ_CHECK(hr == S_OK || hr == S_FALSE);
  const std::u16string text = Text(ticket.Get());
  ComPtr<IXMLDOMDocument2> again = Load(text);
  FUZZ_CHECK(again);
  const std::u16string binding = std::u16string(u"xmlns:ns0000=\"") + PrivateNamespace + u"\"";
  FUZZ_CHECK(text.find(binding) != std::u16string::npos);
  return again;
}

// The ticket read into a DEVMODE that starts zero-filled but for its sizes.
FullDevmode Read(const ConversionContext& context, IXMLDOMDocument2* ticket, HRESULT* hr) {
  FullDevmode dm{};
  dm.pub.dmSpecVersion = DM_SPECVERSION;
  dm.pub.dmSize = sizeof dm.pub;
  dm.pub.dmDriverExtra = sizeof dm.part;
  *hr = ConvertPrintTicketToDevModeWorker(context, ticket, sizeof dm.pub, &dm.pub, sizeof dm.part, &dm.part);
  return dm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Machine::Get();
  static const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  FUZZ_CHECK(com);
  static ComPtr<printhost::HostCoreHelper> helper = printhost::NewCoreHelper();
  if (size < 2) return 0;
  const ConversionContext context{nullptr, helper.Get(), ModelOf(data[0])};
  const bool toTicket = (data[1] & 1) == 0;
  data += 2, size -= 2;
  if (toTicket) {
    FullDevmode dm{};
    std::memcpy(&dm, data, std::min(size, sizeof dm));
    ComPtr<IXMLDOMDocument2> ticket = Written(context, dm);
    HRESULT hr = E_FAIL;
    FullDevmode back = Read(context, ticket.Get(), &hr);
    FUZZ_CHECK(SUCCEEDED(hr));
    Written(context, back);
  } else {
    std::string xml(reinterpret_cast<const char*>(data), size);
    int n = MultiByteToWideChar(CP_UTF8, 0, xml.data(), static_cast<int>(xml.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, xml.data(), static_cast<int>(xml.size()), wide.data(), n);
    ComPtr<IXMLDOMDocument2> ticket = Load(wide);
    if (!ticket) return 0;
    HRESULT hr = E_FAIL;
    FullDevmode back = Read(context, ticket.Get(), &hr);
    // A ticket that is not a PrintTicket may be refused, but what the
    // reader leaves is a DEVMODE the writer takes.
    Written(context, back);
  }
  return 0;
}
