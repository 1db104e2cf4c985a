#include "document_events.h"

#include "devmode_defaults.h"
#include "doc_event_table.h"
#include "model_helpers.h"
#include "module_state.h"
#include "private_devmode.h"

#include <win/com.h>
#include <win/gdi.h>
#include <win/memory.h>
#include <win/spooler.h>
#include <win/sync.h>

#include <cstring>
#include <iterator>

namespace {

constexpr DWORD kXpsEvents[] = {DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE,
                                DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPOST};
constexpr DWORD kGdiEvents[] = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_RESETDCPRE,
                                DOCUMENTEVENT_RESETDCPOST, DOCUMENTEVENT_DELETEDC,     DOCUMENTEVENT_STARTDOCPOST};

// Enters the module's critical section for the whole event.
class EventLock {
 public:
  EventLock() { EnterCriticalSection(ModuleLock()); }
  ~EventLock() { LeaveCriticalSection(ModuleLock()); }
  EventLock(const EventLock&) = delete;
  EventLock& operator=(const EventLock&) = delete;
};

template <size_t N>
void AnswerFilter(ULONG outSize, PVOID out, const DWORD (&events)[N]) {
  if (!out || outSize < offsetof(DOCEVENT_FILTER, aDocEventCall)) return;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  const size_t room = (outSize - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD);
  if (filter->cElementsAllocated < N || room < N) {
    filter->cElementsNeeded = N;
    filter->cElementsReturned = 0;
    return;
  }
  std::memcpy(filter->aDocEventCall, events, sizeof events);
  filter->cElementsReturned = N;
}

// The DEVMODE a pointer-sized input or output points to.
PDEVMODEW* DevmodeSlot(ULONG size, PVOID at) {
  return at && size >= sizeof(PDEVMODEW) ? static_cast<PDEVMODEW*>(at) : nullptr;
}

PDEVMODEW EventDevmode(INT event, ULONG inSize, PVOID in) {
  if (event == DOCUMENTEVENT_CREATEDCPRE)
    return in && inSize >= sizeof(DOCEVENT_CREATEDCPRE) ? static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm : nullptr;
  PDEVMODEW* slot = DevmodeSlot(inSize, in);
  return slot ? *slot : nullptr;
}

// A DEVMODE belongs to the printer when it has the device name and the
// version and size fields of the printer's default DEVMODE.
bool BelongsToPrinter(HANDLE printer, const DEVMODEW* devmode) {
  if (!devmode) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!info) return false;
  const DEVMODEW* own = info->pDevMode;
  const bool same = own && std::memcmp(own->dmDeviceName, devmode->dmDeviceName, sizeof own->dmDeviceName) == 0 &&
                    own->dmSpecVersion == devmode->dmSpecVersion && own->dmDriverVersion == devmode->dmDriverVersion &&
                    own->dmSize == devmode->dmSize && own->dmDriverExtra == devmode->dmDriverExtra;
  GlobalFree(info);
  return same;
}

// ResetDCW with the stamped copy, keeping what the application selected.
void ResetKeepingSelection(HDC dc, const DEVMODEW* devmode) {
  const int fillMode = GetPolyFillMode(dc);
  const UINT kinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP};
  HGDIOBJ selected[std::size(kinds)];
  for (size_t i = 0; i < std::size(kinds); ++i) selected[i] = GetCurrentObject(dc, kinds[i]);
  ResetDCW(dc, devmode);
  SetPolyFillMode(dc, fillMode);
  for (HGDIOBJ object : selected)
    if (object) SelectObject(dc, object);
}

void StampJobId(DocEventTable* table, HDC dc, ULONG inSize, PVOID in) {
  if (!in || inSize < sizeof(LONG)) return;
  LONG jobId = 0;
  std::memcpy(&jobId, in, sizeof jobId);
  DocEventEntry* entry = DocEventTableFind(table, dc);
  if (!entry || !entry->devmode) return;
  PDEVMODEW copy = entry->devmode;
  PrivateDevmode* part = FindPrivateDevmode(copy, static_cast<size_t>(copy->dmSize) + copy->dmDriverExtra);
  // Stamped once: a copy that has its job id was reset with it already.
  if (!part || part->dwJobIdStamp != 0) return;
  part->dwJobIdStamp = static_cast<DWORD>(jobId);
  ResetKeepingSelection(dc, copy);
}

INT GdiPathEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  switch (event) {
    case DOCUMENTEVENT_QUERYFILTER:
      AnswerFilter(outSize, out, kGdiEvents);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
    case DOCUMENTEVENT_DELETEDC:
    case DOCUMENTEVENT_STARTDOCPOST:
      break;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
  if (!printer) return DOCUMENTEVENT_SUCCESS;
  DocEventTable table;
  table.printer = printer;
  PDEVMODEW devmode = EventDevmode(event, inSize, in);
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      if (PDEVMODEW* slot = DevmodeSlot(outSize, out); slot && BelongsToPrinter(printer, devmode)) *slot = devmode;
      break;
    case DOCUMENTEVENT_CREATEDCPOST:
      if (hdc && BelongsToPrinter(printer, devmode) && !DocEventTableFind(&table, hdc))
        DocEventTableAdd(&table, hdc, devmode);
      break;
    case DOCUMENTEVENT_RESETDCPOST:
      if (BelongsToPrinter(printer, devmode)) DocEventTableUpdate(&table, hdc, devmode);
      break;
    case DOCUMENTEVENT_DELETEDC:
      DocEventTablePurge(&table, 0);
      DocEventTableRemove(&table, hdc);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      StampJobId(&table, hdc, inSize, in);
      break;
  }
  ReleaseDocEventTable(&table);
  return DOCUMENTEVENT_SUCCESS;
}

void CompleteSequenceTicket(HANDLE printer, PVOID in, ULONG outSize, PVOID out, IPrintCoreHelper* helper) {
  if (!in || !out || outSize < sizeof(PrintPropertiesCollection*)) return;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DWORD jobId = 0;
  LPWSTR ticket = nullptr;
  ReadDocEventProperties(static_cast<const PrintPropertiesCollection*>(in), &jobId, &ticket);
  if (ticket) {
    DWORD size = 0;
    LPBYTE completed = AddJobInfoToPrintTicket(printer, jobId, ticket, helper, &size);
    GlobalFree(ticket);
    if (completed) {
      PrintPropertiesCollection* reply = BuildPrintTicketProperty(size, completed);
      if (reply)
        *static_cast<PrintPropertiesCollection**>(out) = reply;
      else
        GlobalFree(completed);
    }
  }
  if (com == S_OK || com == S_FALSE) CoUninitialize();
}

INT XpsPathEvent(HANDLE printer, INT event, PVOID in, ULONG outSize, PVOID out, IPrintCoreHelper* helper) {
  switch (event) {
    case DOCUMENTEVENT_QUERYFILTER:
      AnswerFilter(outSize, out, kXpsEvents);
      break;
    case DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE:
      CompleteSequenceTicket(printer, in, outSize, out, helper);
      break;
    case DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPOST:
      FreeDocEventReply(static_cast<PrintPropertiesCollection*>(in));
      break;
  }
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

HRESULT HandleDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                            PINT result, IPrintCoreHelper* helper) {
  EventLock lock;
  const INT answer = hdc == kXpsPathDc ? XpsPathEvent(printer, event, in, outSize, out, helper)
                                       : GdiPathEvent(printer, hdc, event, inSize, in, outSize, out);
  if (result) *result = answer;
  return S_OK;
}
