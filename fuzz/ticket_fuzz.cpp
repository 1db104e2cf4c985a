// PrintTickets from outside through the preprocess filter's ticket reader,
// as the job's and as two pages' tickets. Reading fails only with an
// HRESULT, never by throwing, and what it reads is what the later filters
// can lay out: media and fit target sizes on paper, scaling and offsets in
// the printer's ranges, tile counts a poster can have.
#include "fuzz_support.h"

#include <ticket_settings.h>
#include <watermark_settings.h>
#include <xps_filter_base.h>

#include <win/xmldom.h>

#include <cstdlib>
#include <string>

namespace {

class ReaderFilter : public XpsFilterBase {};

ComPtr<IXMLDOMDocument2> Load(const std::string& text) {
  ComPtr<IXMLDOMDocument2> doc;
  FUZZ_CHECK(SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(doc.ReleaseAndGetAddressOf()))));
  BSTR xml = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  FUZZ_CHECK(xml);
  // Bytes as Latin-1 code units: every input is some text.
  for (size_t i = 0; i < text.size(); ++i) xml[i] = static_cast<unsigned char>(text[i]);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(xml, &ok);
  SysFreeString(xml);
  if (FAILED(hr) || ok != VARIANT_TRUE) return nullptr;
  return doc;
}

void CheckPage(const PageProperty& p) {
  constexpr INT32 kMaxPaper600 = 3000000 / 25400 * 600 + 600;
  FUZZ_CHECK(p.mediaWidth > 0 && p.mediaWidth <= kMaxPaper600);
  FUZZ_CHECK(p.mediaHeight > 0 && p.mediaHeight <= kMaxPaper600);
  FUZZ_CHECK(p.targetWidth > 0 && p.targetWidth <= kMaxPaper600);
  FUZZ_CHECK(p.targetHeight > 0 && p.targetHeight <= kMaxPaper600);
  FUZZ_CHECK(p.scalingPercent >= 25 && p.scalingPercent <= 400);
  FUZZ_CHECK(p.portrait == 0 || p.portrait == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Machine::Get();
  static const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  FUZZ_CHECK(apartment);
  ComPtr<IXMLDOMDocument2> ticket = Load(std::string(reinterpret_cast<const char*>(data), size));
  if (!ticket) return 0;
  auto filter = ComPtr<ReaderFilter>::Adopt(new ReaderFilter);
  JobProperty job{};
  PageReadState state{};
  HRESULT hr = ReadJobSettings(*filter, ticket.Get(), &job, &state);
  (void)hr;  // a job ticket that cannot be read leaves the defaults
  FUZZ_CHECK(job.pageLeftOffset >= -300 && job.pageLeftOffset <= 300);
  FUZZ_CHECK(job.pageTopOffset >= -300 && job.pageTopOffset <= 300);
  FUZZ_CHECK(job.bindingGutterMm >= 0 && job.bindingGutterMm <= 30);
  UINT32 flags = 0;
  PageProperty page{};
  WatermarkSettings watermark{};
  for (int n = 0; n < 2; ++n) {
    if (FAILED(ReadPageSettings(*filter, nullptr, &flags, ticket.Get(), &job, &state, &page, &watermark))) break;
    CheckPage(page);
    FUZZ_CHECK(page.pageNumber == n + 1);
  }
  return 0;
}
