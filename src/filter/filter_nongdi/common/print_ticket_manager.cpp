#include "print_ticket_manager.h"

#include "stream_adapters.h"
#include "xd_exception.h"

#include <win/stream.h>

#include <utility>

namespace {

HRESULT NewDocument(ComPtr<IXMLDOMDocument2>* doc) {
  HRESULT hr =
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc->ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) (*doc)->put_async(VARIANT_FALSE);
  return hr;
}

HRESULT LoadFrom(IXMLDOMDocument2* doc, IUnknown* source) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = source;
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->load(v, &ok);
  if (FAILED(hr)) return hr;
  return ok == VARIANT_TRUE ? S_OK : S_FALSE;
}

}  // namespace

PrintTicketManager::~PrintTicketManager() {
  if (provider_) PTCloseProvider(provider_);
  provider_ = nullptr;
  ReleaseAll();
}

void PrintTicketManager::ReleaseAll() {
  pageTicket_.Reset();
  documentTicket_.Reset();
  jobTicket_.Reset();
  defaultTicket_.Reset();
}

PrintTicketManager::Ticket* PrintTicketManager::Level(int scope) {
  switch (scope) {
    case kPTPageScope:
      return &pageTicket_;
    case kPTDocumentScope:
      return &documentTicket_;
    case kPTJobScope:
      return &jobTicket_;
    default:
      return nullptr;
  }
}

HRESULT PrintTicketManager::SetDefaultTicket(IPrintReadStream* stream, LPCWSTR printerName) {
  if (provider_) {
    PTCloseProvider(provider_);
    provider_ = nullptr;
  }
  if (!stream) return E_POINTER;
  if (!printerName || !*printerName) return E_INVALIDARG;
  HRESULT hr = PTOpenProvider(printerName, 1, &provider_);
  if (FAILED(hr)) {
    provider_ = nullptr;
    return hr;
  }
  ComPtr<IStream> adapter;
  try {
    adapter.Attach(PrintStreamAdapter::Create(stream));
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  ReleaseAll();
  return LoadTicket(adapter.Get(), &defaultTicket_);
}

HRESULT PrintTicketManager::LoadTicket(IStream* stream, Ticket* ticket) {
  ticket->Reset();
  Ticket doc;
  HRESULT hr = NewDocument(&doc);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER zero{};
  hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = LoadFrom(doc.Get(), stream) == S_OK ? S_OK : E_FAIL;
  if (FAILED(hr)) return hr;
  *ticket = std::move(doc);
  return S_OK;
}

HRESULT PrintTicketManager::LoadPartTicket(int scope, IPartPrintTicket* partTicket) {
  Ticket doc;
  HRESULT hr = NewDocument(&doc);
  if (FAILED(hr)) return hr;
  ComPtr<IPrintReadStream> read;
  hr = partTicket->GetStream(read.ReleaseAndGetAddressOf());
  ComPtr<ISequentialStream> adapter;
  if (SUCCEEDED(hr)) hr = SequentialStreamAdapter::Create(read.Get(), adapter.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = LoadFrom(doc.Get(), adapter.Get());
  // A ticket that does not parse is treated like no ticket at all.
  if (hr == S_OK) return MergeIntoScope(scope, doc.Get());
  return SUCCEEDED(hr) ? S_FALSE : hr;
}

HRESULT PrintTicketManager::MergeIntoScope(int scope, IXMLDOMDocument2* delta) {
  const Ticket* parent = scope == kPTPageScope       ? &documentTicket_
                         : scope == kPTDocumentScope ? &jobTicket_
                         : scope == kPTJobScope      ? &defaultTicket_
                                                     : nullptr;
  if (!parent) return E_INVALIDARG;
  if (!*parent) return E_UNEXPECTED;
  Ticket merged;
  HRESULT hr = MergeTickets(scope, delta, parent->Get(), &merged);
  if (FAILED(hr)) return hr;
  *Level(scope) = merged;
  return hr;
}

HRESULT PrintTicketManager::MergeTickets(int scope, IXMLDOMDocument2* delta, IXMLDOMDocument2* base, Ticket* result) {
  if (!provider_) return E_UNEXPECTED;
  if (!delta || !base || !result) return E_POINTER;
  result->Reset();
  ComPtr<IStream> merged;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, merged.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IStream> baseXml, deltaXml;
  hr = base->QueryInterface(IID_IStream, baseXml.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = delta->QueryInterface(IID_IStream, deltaXml.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) {
    ComBstr error;
    hr = PTMergeAndValidatePrintTicket(provider_, baseXml.Get(), deltaXml.Get(), static_cast<EPrintTicketScope>(scope),
                                       merged.Get(), error.ReleaseAndGetAddressOf());
  }
  if (SUCCEEDED(hr)) hr = LoadTicket(merged.Get(), result);
  return hr;
}

// A level without a ticket of its own shares its parent's document rather
// than a copy of it: nobody edits a level's ticket (a new ticket replaces
// the document), and readers keep what a document answered, which only
// pays when the pages that inherit one ticket are handed the same one.
HRESULT PrintTicketManager::FillMissingScopes(int scope) {
  if (!defaultTicket_) return E_UNEXPECTED;
  if (!jobTicket_) jobTicket_ = defaultTicket_;
  if (scope <= kPTDocumentScope && !documentTicket_) documentTicket_ = jobTicket_;
  if (scope == kPTPageScope && !pageTicket_) pageTicket_ = documentTicket_;
  return S_OK;
}

void PrintTicketManager::DropScopes(int scope) {
  pageTicket_.Reset();
  if (scope >= kPTDocumentScope) documentTicket_.Reset();
  if (scope >= kPTJobScope) jobTicket_.Reset();
}

template <class Part>
HRESULT PrintTicketManager::SetLevelTicket(Part* part, int scope) {
  if (!part) return E_POINTER;
  ComPtr<IPartPrintTicket> ticket;
  HRESULT hr = part->GetPrintTicket(ticket.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && ticket) {
    hr = LoadPartTicket(scope, ticket.Get());
    if (hr != S_FALSE) return hr;
  } else if (SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) {
    hr = S_OK;
  } else {
    return hr;
  }
  DropScopes(scope);
  return FillMissingScopes(scope);
}

HRESULT PrintTicketManager::SetJobTicket(IFixedDocumentSequence* part) { return SetLevelTicket(part, kPTJobScope); }
HRESULT PrintTicketManager::SetDocumentTicket(IFixedDocument* part) { return SetLevelTicket(part, kPTDocumentScope); }
HRESULT PrintTicketManager::SetPageTicket(IFixedPage* part) { return SetLevelTicket(part, kPTPageScope); }

HRESULT PrintTicketManager::GetPageTicket(IXMLDOMDocument2** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  HRESULT hr = FillMissingScopes(kPTPageScope);
  if (FAILED(hr)) return hr;
  if (!pageTicket_) return E_FAIL;
  *ticket = pageTicket_.Get();
  return S_OK;
}
