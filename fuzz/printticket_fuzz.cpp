// PrintTicket merges of outside tickets. The input is a base ticket, then
// after the first NUL byte a delta ticket (none when there is no NUL). Each
// scope's merge succeeds or fails with the ticket's format error and a
// message; a merged ticket is itself a base that merges to itself.
#include "fuzz_support.h"

#include <win/errors.h>
#include <win/prntvpt.h>
#include <win/spooler.h>
#include <win/stream.h>
#include <winplat/spooler_host.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using fuzz::Machine;

// Installs the driver, adds its printer and opens the provider on the first call; later merges
// share the one handle.
HPTPROVIDER Provider() {
  static HPTPROVIDER provider = [] {
    const Machine& machine = Machine::Get();
    fuzz::fs::path source = machine.root() / "package";
    fuzz::WriteHostFile(source / "FUZZUI.so", "ui module");
    winplat::DriverPackage package;
    package.name = u"Fuzz Driver";
    package.driverFile = u"FUZZDRV.dll";
    package.configFile = u"FUZZUI.dll";
    package.dataFile = u"FUZZ.DAT";
    package.defaultDataType = u"RAW";
    winplat::DriverInstallReport report;
    FUZZ_CHECK(winplat::InstallDriverPackage(package, {source.string()}, &report) == ERROR_SUCCESS);
    winplat::PrinterSetup setup;
    setup.name = u"Fuzz Printer";
    setup.driver = package.name;
    FUZZ_CHECK(winplat::AddLocalPrinter(setup) == ERROR_SUCCESS);
    HPTPROVIDER h = nullptr;
    FUZZ_CHECK(PTOpenProvider(u"Fuzz Printer", 1, &h) == S_OK);
    return h;
  }();
  return provider;
}

class Stream {
 public:
  explicit Stream(std::string_view bytes) {
    // The stream allocates its own memory and, with TRUE, frees it on the last release.
    FUZZ_CHECK(CreateStreamOnHGlobal(nullptr, TRUE, s_.ReleaseAndGetAddressOf()) == S_OK);
    if (!bytes.empty()) {
      ULONG written = 0;
      FUZZ_CHECK(s_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) == S_OK);
    }
    // Writing leaves the position at the end; without the rewind a reader would find the ticket
    // empty.
    LARGE_INTEGER zero{};
    s_->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  IStream* get() const { return s_.Get(); }
  std::string Contents() const {
    LARGE_INTEGER zero{};
    s_->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string out;
    char buf[4096];
    // At the end of the stream Read still succeeds, so it is the zero count that ends the loop.
    ULONG got = 0;
    while (SUCCEEDED(s_->Read(buf, sizeof buf, &got)) && got) out.append(buf, got);
    return out;
  }

 private:
  ComPtr<IStream> s_;
};

struct Result {
  HRESULT hr;
  std::string ticket;
};

// A null delta means no delta stream at all, while an empty one is still passed as an empty
// stream.
Result Merge(std::string_view base, const std::string_view* delta, EPrintTicketScope scope) {
  Stream b(base), r("");
  std::optional<Stream> d;
  if (delta) d.emplace(*delta);
  ComBstr message;
  HRESULT hr = PTMergeAndValidatePrintTicket(Provider(), b.get(), d ? d->get() : nullptr, scope, r.get(),
                                             message.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) {
    // Compared with the exact code because other success codes exist, such as the one for a
    // resolved conflict.
    FUZZ_CHECK(hr == S_PT_NO_CONFLICT && !message);
  } else {
    // The delta may be blamed only if there was one.
    FUZZ_CHECK(hr == E_PRINTTICKET_FORMAT || (delta && hr == E_DELTA_PRINTTICKET_FORMAT));
    FUZZ_CHECK(message && message.Length() > 0);
  }
  return {hr, SUCCEEDED(hr) ? r.Contents() : std::string()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Only the first NUL divides: "a", NUL, "b", NUL, "c" gives the base "a" and a delta that keeps
  // the second NUL. With a NUL at the very end the delta is empty but present.
  size_t cut = input.find('\0');
  std::string_view base = input.substr(0, cut);
  std::string_view delta = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const std::string_view* withDelta = cut == std::string_view::npos ? nullptr : &delta;
  for (EPrintTicketScope scope : {kPTPageScope, kPTDocumentScope, kPTJobScope}) {
    Result merged = Merge(base, withDelta, scope);
    // A refused ticket ends this scope only; the others are still tried.
    if (FAILED(merged.hr)) continue;
    // The first merged ticket must be accepted as a base, but need not come back byte for byte.
    // Equality is asked only from this second result on, which a third merge must reproduce
    // exactly.
    Result alone = Merge(merged.ticket, nullptr, scope);
    FUZZ_CHECK(alone.hr == S_PT_NO_CONFLICT);
    FUZZ_CHECK(Merge(alone.ticket, nullptr, scope).ticket == alone.ticket);
  }
  return 0;
}
