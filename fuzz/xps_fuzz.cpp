// XPS packages from outside. The input is written as a .xps file and read
// part by part, with every part's content, resources and tickets (a
// resource is inflated as its stream is read, so a damaged one fails there,
// with an error that says so, and the package is not read whole); the parts
// go through one pass-through stage into a package writer, as a pipeline
// carries them. Opening and reading fail only with an error that says what
// is wrong; a package read whole and written back reads again with the same
// parts in the same order and the same page mark-up.
#include "fuzz_support.h"

#include <win/errors.h>
#include <win/filterpipeline.h>
#include <winplat/pipeline_host.h>

#include <string>
#include <vector>

namespace {

using fuzz::Machine;
namespace pl = winplat::pipeline;

// Stops reading a stream that would not end.
constexpr size_t kMaxRead = size_t{64} << 20;

// Set when a resource's content turned out damaged or too large as it was
// read.
bool g_damaged = false;

bool DamagedContent(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) || hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
}

std::string ReadAll(IPrintReadStream* stream, bool resource) {
  std::string out;
  char buf[8192];
  for (;;) {
    ULONG got = 0;
    BOOL eof = FALSE;
    HRESULT hr = stream->ReadBytes(buf, sizeof buf, &got, &eof);
    if (resource && DamagedContent(hr)) {
      g_damaged = true;
      return out;
    }
    FUZZ_CHECK(SUCCEEDED(hr));
    FUZZ_CHECK(got <= sizeof buf);
    out.append(buf, got);
    if (eof || got == 0 || out.size() > kMaxRead) return out;
  }
}

std::string ContentOf(IPartBase* part, bool resource = false) {
  ComBstr uri;
  FUZZ_CHECK(part->GetUri(uri.ReleaseAndGetAddressOf()) == S_OK && uri.Get());
  ComPtr<IPrintReadStream> stream;
  FUZZ_CHECK(part->GetStream(stream.ReleaseAndGetAddressOf()) == S_OK);
  return ReadAll(stream.Get(), resource);
}

template <class T>
void TicketOf(T* holder) {
  ComPtr<IPartPrintTicket> ticket;
  HRESULT hr = holder->GetPrintTicket(ticket.ReleaseAndGetAddressOf());
  FUZZ_CHECK(hr == S_OK || hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  if (ticket) ContentOf(ticket.Get());
}

// One entry per part: its kind and, for a page, its mark-up.
std::string Inspect(IUnknown* part) {
  ComPtr<IFixedPage> page;
  ComPtr<IFixedDocument> doc;
  ComPtr<IFixedDocumentSequence> seq;
  ComPtr<IXpsDocument> xps;
  if (SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.ReleaseAndGetVoidAddress()))) {
    std::string markup = ContentOf(page.Get());
    TicketOf(page.Get());
    ComPtr<IXpsPartIterator> it;
    FUZZ_CHECK(page->GetXpsPartIterator(it.ReleaseAndGetAddressOf()) == S_OK);
    for (it->Reset(); !it->IsDone(); it->Next()) {
      ComBstr uri;
      ComPtr<IUnknown> resource;
      FUZZ_CHECK(it->Current(uri.ReleaseAndGetAddressOf(), resource.ReleaseAndGetAddressOf()) == S_OK && resource);
      ComPtr<IPartBase> base;
      FUZZ_CHECK(SUCCEEDED(resource->QueryInterface(IID_IPartBase, base.ReleaseAndGetVoidAddress())));
      ContentOf(base.Get(), true);
      ComPtr<IUnknown> same;
      FUZZ_CHECK(page->GetPagePart(uri.Get(), same.ReleaseAndGetAddressOf()) == S_OK);
    }
    return "page " + markup;
  }
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, doc.ReleaseAndGetVoidAddress()))) {
    ComBstr uri;
    FUZZ_CHECK(doc->GetUri(uri.ReleaseAndGetAddressOf()) == S_OK);
    TicketOf(doc.Get());
    return "document";
  }
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocumentSequence, seq.ReleaseAndGetVoidAddress()))) {
    ComBstr uri;
    FUZZ_CHECK(seq->GetUri(uri.ReleaseAndGetAddressOf()) == S_OK);
    TicketOf(seq.Get());
    return "sequence";
  }
  if (SUCCEEDED(part->QueryInterface(IID_IXpsDocument, xps.ReleaseAndGetVoidAddress()))) {
    ComPtr<IPartThumbnail> thumbnail;
    if (SUCCEEDED(xps->GetThumbnail(thumbnail.ReleaseAndGetAddressOf())) && thumbnail) ContentOf(thumbnail.Get(), true);
    return "xps";
  }
  ComPtr<IPartBase> other;
  if (SUCCEEDED(part->QueryInterface(IID_IPartBase, other.ReleaseAndGetVoidAddress()))) ContentOf(other.Get(), true);
  return "other";
}

HRESULT SendOn(IXpsDocumentConsumer* consumer, IUnknown* part) {
  ComPtr<IFixedPage> page;
  ComPtr<IFixedDocument> doc;
  ComPtr<IFixedDocumentSequence> seq;
  ComPtr<IXpsDocument> xps;
  if (SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.ReleaseAndGetVoidAddress())))
    return consumer->SendFixedPage(page.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, doc.ReleaseAndGetVoidAddress())))
    return consumer->SendFixedDocument(doc.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IFixedDocumentSequence, seq.ReleaseAndGetVoidAddress())))
    return consumer->SendFixedDocumentSequence(seq.Get());
  if (SUCCEEDED(part->QueryInterface(IID_IXpsDocument, xps.ReleaseAndGetVoidAddress())))
    return consumer->SendXpsDocument(xps.Get());
  return consumer->SendXpsUnknown(part);
}

bool KnownOpenFailure(HRESULT hr) {
  for (DWORD e : {ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT, ERROR_INVALID_DATA, ERROR_BAD_PATHNAME}) {
    if (hr == HRESULT_FROM_WIN32(e)) return true;
  }
  return false;
}

struct Reading {
  bool whole = false;  // every part read without a failure
  bool damaged = false;  // every part read, but a resource was damaged
  std::vector<std::string> parts;
};

// Reads the package; with a writer, hands each part through one stage on.
Reading ReadPackage(const std::string& path, pl::XpsPackageWriter* writer, bool* written) {
  Reading r;
  g_damaged = false;
  std::unique_ptr<pl::XpsPackageReader> reader;
  std::string error;
  HRESULT hr = pl::OpenXpsPackageReader(path, &reader, &error);
  if (FAILED(hr)) {
    FUZZ_CHECK(KnownOpenFailure(hr) && !error.empty() && !reader);
    return r;
  }
  FUZZ_CHECK(hr == S_OK && reader);
  auto first = pl::CreatePartQueue(1), last = pl::CreatePartQueue(1);
  ComPtr<IInterFilterCommunicator> comm;
  FUZZ_CHECK(pl::CreateInterFilterCommunicator(first, last, comm.ReleaseAndGetAddressOf()) == S_OK);
  ComPtr<IXpsDocumentProvider> provider;
  ComPtr<IXpsDocumentConsumer> consumer;
  FUZZ_CHECK(comm->RequestReader(provider.ReleaseAndGetVoidAddress()) == S_OK);
  FUZZ_CHECK(comm->RequestWriter(consumer.ReleaseAndGetVoidAddress()) == S_OK);
  for (size_t n = 0; n < 100000; ++n) {
    ComPtr<IUnknown> part;
    hr = reader->NextPart(part.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
      FUZZ_CHECK(!part && !reader->LastError().empty());
      return r;
    }
    if (!part) break;
    r.parts.push_back(Inspect(part.Get()));
    if (!writer || !*written) continue;
    // One part at a time through both queues, so one thread does it all.
    FUZZ_CHECK(first->Push(part.Get()) == S_OK);
    ComPtr<IUnknown> got, out;
    FUZZ_CHECK(provider->GetXpsPart(got.ReleaseAndGetAddressOf()) == S_OK && got.Get() == part.Get());
    FUZZ_CHECK(SendOn(consumer.Get(), got.Get()) == S_OK);
    FUZZ_CHECK(last->Pop(out.ReleaseAndGetAddressOf()) == S_OK && out);
    if (FAILED(writer->AddPart(out.Get()))) {
      FUZZ_CHECK(!writer->LastError().empty());
      *written = false;
    }
  }
  first->Close();
  consumer->CloseSender();
  r.whole = !g_damaged;
  r.damaged = g_damaged;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Machine& machine = Machine::Get();
  const fuzz::fs::path in = machine.root() / "in.xps", out = machine.root() / "out.xps";
  fuzz::WriteHostFile(in, std::string_view(reinterpret_cast<const char*>(data), size));
  std::error_code ec;
  fuzz::fs::remove(out, ec);
  std::unique_ptr<pl::XpsPackageWriter> writer;
  std::string error;
  FUZZ_CHECK(pl::CreateXpsPackageWriter(out.string(), &writer, &error) == S_OK);
  bool written = true;
  Reading before = ReadPackage(in.string(), writer.get(), &written);
  if (before.damaged && written) {
    // The writer reads the damaged resource too: the package is refused.
    FUZZ_CHECK(FAILED(writer->Commit()) && !writer->LastError().empty());
    writer.reset();
    FUZZ_CHECK(!fuzz::fs::exists(out));
    return 0;
  }
  if (!before.whole || !written) return 0;
  HRESULT hr = writer->Commit();
  FUZZ_CHECK(SUCCEEDED(hr) || !writer->LastError().empty());
  writer.reset();
  if (FAILED(hr)) {
    FUZZ_CHECK(!fuzz::fs::exists(out));
    return 0;
  }
  bool unused = false;
  Reading after = ReadPackage(out.string(), nullptr, &unused);
  FUZZ_CHECK(after.whole);
  FUZZ_CHECK(after.parts == before.parts);
  return 0;
}
