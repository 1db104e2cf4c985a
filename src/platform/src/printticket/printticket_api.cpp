// PTOpenProvider, PTMergeAndValidatePrintTicket, PTCloseProvider over the
// ticket model. Provider handles are checked against the set of open ones,
// so a closed or made-up handle is refused instead of followed.
#include "base/faults.h"
#include "printticket/printticket_model.h"
#include "strings/unicode.h"

#include <win/prntvpt.h>
#include <win/spooler.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

// Opens and closes provider handles and merges print tickets read from streams. A handle is the
// address of a Provider, and it counts as valid while that address is in the shared ProviderTable,
// whose mutex guards each access to the set. A merge reads and parses the base and the optional
// delta, hands both to the ticket model and writes the result only after both have parsed.
struct Provider {
  std::u16string printerName;
};

struct ProviderTable {
  std::mutex mutex;
  std::set<Provider*> open;
};

// Allocated once and not freed, so the table is still usable while other static objects are being
// destroyed.
ProviderTable& Providers() {
  static ProviderTable* table = new ProviderTable;
  return *table;
}

// Compares the address without following it, so a stale handle does no harm here. The lock ends on
// return; the merge does not touch the Provider afterwards.
bool IsOpen(HPTPROVIDER handle) {
  ProviderTable& t = Providers();
  std::lock_guard lock(t.mutex);
  return t.open.count(reinterpret_cast<Provider*>(handle)) != 0;
}

// Reads from the stream's position to its end.
HRESULT ReadAll(IStream* stream, std::string& out) {
  char chunk[16384];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    out.append(chunk, got);
    // S_FALSE tells LoadTicket the ticket is over the limit; FAILED does not catch it. Testing
    // before the end of the stream also catches a last chunk that crosses the limit.
    if (out.size() > winplat::pt::kMaxTicketBytes) return S_FALSE;
    if (got == 0 || hr == S_FALSE) return S_OK;
  }
}

// A stream may take less than it was offered, so each round goes on from what was written. Taking
// nothing counts as full, since the loop would otherwise not end.
HRESULT WriteAll(IStream* stream, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ULONG written = 0;
    ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 20));
    HRESULT hr = stream->Write(bytes.data() + done, n, &written);
    if (FAILED(hr)) return hr;
    if (written == 0) return STG_E_MEDIUMFULL;
    done += written;
  }
  return S_OK;
}

// The caller owns the BSTR and frees it with SysFreeString.
void SetMessage(BSTR* out, const std::string& text) {
  if (out) *out = SysAllocString(winplat::detail::Widen(text).c_str());
}

// Reads and parses one ticket; a failure gives formatError with a message.
HRESULT LoadTicket(IStream* stream, HRESULT formatError, const char* which, std::optional<winplat::pt::Ticket>& out,
                   BSTR* message) {
  std::string bytes;
  HRESULT hr = ReadAll(stream, bytes);
  // A stream that fails to read gives its own error and no message; formatError is kept for
  // content.
  if (FAILED(hr)) return hr;
  // Stands as the message only when ReadAll stopped at the limit; ParseTicket puts its own reason
  // in its place.
  std::string error = "the ticket is too large";
  if (hr == S_OK) out = winplat::pt::ParseTicket(bytes, error);
  if (!out) {
    SetMessage(message, std::string(which) + ": " + error);
    return formatError;
  }
  return S_OK;
}

}  // namespace

HRESULT WINAPI PTOpenProvider(PCWSTR pszPrinterName, DWORD dwVersion, HPTPROVIDER* phProvider) {
  if (!phProvider) return E_POINTER;
  *phProvider = nullptr;
  if (!pszPrinterName) return E_POINTER;
  if (auto f = winplat::detail::TakeFault("PTOpenProvider")) return f->hr;
  if (!*pszPrinterName || dwVersion != 1) return E_INVALIDARG;
  // Bound to a printer that exists, as the spooler knows it.
  std::u16string name = pszPrinterName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return HRESULT_FROM_WIN32(GetLastError());
  // Opening only proved that the printer exists; the Provider keeps its name, not the spooler
  // handle.
  ClosePrinter(printer);
  auto* provider = new (std::nothrow) Provider{std::move(name)};
  if (!provider) return E_OUTOFMEMORY;
  ProviderTable& t = Providers();
  std::lock_guard lock(t.mutex);
  t.open.insert(provider);
  *phProvider = reinterpret_cast<HPTPROVIDER>(provider);
  return S_OK;
}

HRESULT WINAPI PTCloseProvider(HPTPROVIDER hProvider) {
  if (auto f = winplat::detail::TakeFault("PTCloseProvider")) return f->hr;
  auto* provider = reinterpret_cast<Provider*>(hProvider);
  {
    ProviderTable& t = Providers();
    std::lock_guard lock(t.mutex);
    // Erasing decides who may delete: of two calls closing the same handle, one removes it and the
    // other gets E_HANDLE.
    if (!t.open.erase(provider)) return E_HANDLE;
  }
  delete provider;
  return S_OK;
}

HRESULT WINAPI PTMergeAndValidatePrintTicket(HPTPROVIDER hProvider, IStream* pBaseTicket, IStream* pDeltaTicket,
                                             EPrintTicketScope scope, IStream* pResultTicket, BSTR* pbstrErrorMessage) {
  if (pbstrErrorMessage) *pbstrErrorMessage = nullptr;
  if (!pBaseTicket || !pResultTicket) return E_POINTER;
  if (!IsOpen(hProvider)) return E_HANDLE;
  if (scope < kPTPageScope || scope > kPTJobScope) return E_INVALIDARG;
  if (auto f = winplat::detail::TakeFault("PTMergeAndValidatePrintTicket")) return f->hr;
  std::optional<winplat::pt::Ticket> base, delta;
  HRESULT hr = LoadTicket(pBaseTicket, E_PRINTTICKET_FORMAT, "base ticket", base, pbstrErrorMessage);
  if (FAILED(hr)) return hr;
  if (pDeltaTicket) {
    hr = LoadTicket(pDeltaTicket, E_DELTA_PRINTTICKET_FORMAT, "delta ticket", delta, pbstrErrorMessage);
    if (FAILED(hr)) return hr;
  }
  // The base is moved from and the delta is emptied, so neither may be used after this. Without a
  // delta the base alone becomes the result.
  winplat::pt::Ticket merged = winplat::pt::MergeTickets(std::move(*base), delta ? &*delta : nullptr, scope);
  hr = WriteAll(pResultTicket, winplat::pt::WriteTicket(merged));
  // A failure here may leave part of the ticket in the result stream, since earlier pieces are
  // already written.
  if (FAILED(hr)) {
    SetMessage(pbstrErrorMessage, "the merged ticket could not be written");
    return hr;
  }
  return S_PT_NO_CONFLICT;
}
