// The pipeline's property bag as the pipeline host fills it for a job, for
// the tests that hand a filter its InitializeFilter arguments themselves.
#pragma once

#include <win/comptr.h>
#include <win/filterpipeline.h>
#include <winplat/pipeline_host.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jobbag {

struct JobBagSettings {
  LONG jobId = 0;                     // "PrintJobId"; left out when 0
  std::u16string printer;             // "PrinterName"; left out when empty
  HANDLE printerHandle = nullptr;     // "PrinterHandle"; left out when null
  std::optional<std::string> ticket;  // "PerUserPrintTicket", a stream factory over the text
};

// A stream over a copy of the bytes, from their start.
inline ComPtr<IPrintReadStream> ReadStreamOf(const std::string& bytes) {
  ComPtr<IPrintReadStreamFactory> factory;
  EXPECT_EQ(S_OK, winplat::pipeline::CreateReadStreamFactory(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                                             factory.ReleaseAndGetAddressOf()));
  ComPtr<IPrintReadStream> stream;
  if (factory) {
    EXPECT_EQ(S_OK, factory->GetStream(stream.ReleaseAndGetAddressOf()));
  }
  return stream;
}

inline ComPtr<IPrintPipelinePropertyBag> NewJobBag(const JobBagSettings& s) {
  ComPtr<IPrintPipelinePropertyBag> bag;
  EXPECT_EQ(S_OK, winplat::pipeline::CreatePropertyBag(bag.ReleaseAndGetAddressOf()));
  if (!bag) return bag;
  VARIANT v;
  if (s.ticket) {
    ComPtr<IPrintReadStreamFactory> factory;
    EXPECT_EQ(S_OK, winplat::pipeline::CreateReadStreamFactory(std::vector<uint8_t>(s.ticket->begin(), s.ticket->end()),
                                                               factory.ReleaseAndGetAddressOf()));
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = factory.Get();
    EXPECT_EQ(S_OK, bag->AddProperty(u"PerUserPrintTicket", &v));
  }
  if (!s.printer.empty()) {
    ComBstr name = ComBstr::Copy(s.printer.c_str());
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = name.Get();
    EXPECT_EQ(S_OK, bag->AddProperty(u"PrinterName", &v));
  }
  if (s.printerHandle) {
    VariantInit(&v);
    v.vt = VT_BYREF | VT_UI1;
    v.byref = s.printerHandle;
    EXPECT_EQ(S_OK, bag->AddProperty(u"PrinterHandle", &v));
  }
  if (s.jobId) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = s.jobId;
    EXPECT_EQ(S_OK, bag->AddProperty(u"PrintJobId", &v));
  }
  return bag;
}

}  // namespace jobbag
