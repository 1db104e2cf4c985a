// The two conversions between a ticket document and a DEVMODE with its
// private part, as the PrintTicket provider runs them.
#include "devmode_defaults.h"
#include "devmode_to_ticket.h"
#include "devmode_validate.h"
#include "model_helpers.h"
#include "ticket_document.h"

#include <win/memory.h>
#include <win/printoem.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The public fields the conversions read lie in the first part of the
// DEVMODE; a smaller buffer would be read past.
constexpr ULONG kPublicBytesRead = offsetof(DEVMODEW, dmDuplex) + sizeof(short);
// No DEVMODE is larger than its two 16-bit size words can say.
constexpr size_t kLargestDevmode = 2 * 0xFFFF;

// The DEVMODE a conversion writes from. With a bound printer that has a
// DEVMODE of its own, a copy of the incoming one no longer than the
// printer's, merged with the private part found in it (else in the
// printer's own, else the part handed over) and validated as the print
// core's merge would; without, the incoming DEVMODE and part as they are.
class WorkingDevmode {
 public:
  WorkingDevmode(const DEVMODEW& devmode, const PrivateDevmode& part) : public_(&devmode), part_(&part) {}

  HRESULT Prepare(HANDLE printer, ULONG devmodeSize, const PrivateDevmode& incomingPart) {
    if (!printer) return S_OK;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
    if (!info) return S_OK;
    HRESULT hr = info->pDevMode ? MergeCopy(printer, devmodeSize, info->pDevMode, incomingPart) : S_OK;
    GlobalFree(info);
    return hr;
  }

  const DEVMODEW& Public() const { return *public_; }
  const PrivateDevmode& Part() const { return *part_; }

 private:
  HRESULT MergeCopy(HANDLE printer, ULONG devmodeSize, DEVMODEW* own, const PrivateDevmode& incomingPart) {
    const size_t ownBytes = size_t{own->dmSize} + own->dmDriverExtra;
    const size_t copied = std::min<size_t>(devmodeSize, ownBytes);
    const size_t bytes = std::max(std::min<size_t>(devmodeSize, kLargestDevmode), sizeof(DEVMODEW));
    try {
      copy_.assign((bytes + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    auto* copy = reinterpret_cast<DEVMODEW*>(copy_.data());
    std::memcpy(copy, public_, copied);
    const PrivateDevmode* found = FindPrivateDevmode(copy, bytes);
    if (!found) found = FindPrivateDevmode(own, ownBytes);
    // Neither DEVMODE carries a part: the one handed over stands in, so
    // that its settings are not lost for a DEVMODE sized without it.
    if (!found) found = &incomingPart;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = copy;
    param.pPublicDMOut = copy;
    param.pOEMDMIn = const_cast<PrivateDevmode*>(found);
    param.pOEMDMOut = &merged_;
    param.cbBufSize = sizeof merged_;
    ConvertPrivateDevmode(&param);
    ValidatePrivateDevmode(&param);
    public_ = copy;
    part_ = &merged_;
    return S_OK;
  }

  std::vector<DWORD> copy_;
  PrivateDevmode merged_{};
  const DEVMODEW* public_;
  const PrivateDevmode* part_;
};

}  // namespace

HRESULT ConvertDevModeToPrintTicketWorker(const ConversionContext& context, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart, IXMLDOMDocument2* ticket) {
  if (!devmodeSize || !devmode || !privateSize || !privatePart || !ticket) return E_INVALIDARG;
  if (devmodeSize < kPublicBytesRead || privateSize < sizeof(PrivateDevmode)) return E_INVALIDARG;
  const auto& incoming = *static_cast<const PrivateDevmode*>(privatePart);
  WorkingDevmode work(*devmode, incoming);
  const HRESULT prepared = work.Prepare(context.printer, devmodeSize, incoming);
  PrintSchemaDom dom;
  HRESULT hr = dom.Attach(ticket, context.helper);
  if (FAILED(hr)) return hr;
  if (FAILED(prepared)) return prepared;
  // The filters look for the driver's names under one prefix.
  hr = dom.ClaimPrefix(u"ns0000", PrivateNamespace);
  if (SUCCEEDED(hr) && work.Part().dwJobIdStamp != LastJobIdSeen())
    hr = WriteJobInfoPjl(dom, context.printer, work.Part());
  if (FAILED(hr)) return hr;
  TicketPlan plan;
  PlanTicketFromDevmode(context.model, work.Public(), work.Part(), &plan);
  hr = WritePlanToTicket(dom, plan);
  if (SUCCEEDED(hr)) hr = WritePageMediaSizeToTicket(dom, context.model);
  return hr;
}

HRESULT ConvertPrintTicketToDevModeWorker(const ConversionContext& context, IXMLDOMDocument2* ticket, ULONG devmodeSize,
                                          PDEVMODEW devmode, ULONG privateSize, PVOID privatePart) {
  if (!ticket || !devmode || !privatePart) return E_INVALIDARG;
  if (devmodeSize < kPublicBytesRead || privateSize < sizeof(PrivateDevmode)) return E_INVALIDARG;
  // Validation writes public fields up to the end of the current layout,
  // which an older, shorter DEVMODE does not have.
  DEVMODEW full{};
  const size_t publicBytes = std::min<size_t>(devmodeSize, sizeof full);
  std::memcpy(&full, devmode, publicBytes);
  PrintSchemaDom dom;
  HRESULT hr = dom.Attach(ticket, context.helper);
  auto* priv = static_cast<PrivateDevmode*>(privatePart);
  if (SUCCEEDED(hr)) {
    DomTicketView view(dom);
    hr = ApplyTicketToDevmode(context.model, view, &full, priv);
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = context.printer;
  param.pPublicDMOut = &full;
  param.pOEMDMOut = priv;
  param.cbBufSize = privateSize;
  ValidatePrivateDevmode(&param);
  std::memcpy(devmode, &full, publicBytes);
  dom.Detach();
  return hr;
}
