// Document events. On the GDI print path the handler keeps, per process
// and printer, a table of the printer's device contexts with a copy of
// each one's DEVMODE, and stamps the spooler's job id into the private part
// when a document starts, so that the next conversion of that DEVMODE into
// a PrintTicket attaches the job's information. On the XPS print path it
// completes the job PrintTicket with the job information before the print
// core adds it to the document sequence.
#pragma once

#include <win/prcomoem.h>
#include <win/printoem.h>
#include <win/types.h>

// The device context of an event of the XPS print path.
inline const HDC kXpsPathDc = reinterpret_cast<HDC>(static_cast<INT_PTR>(-1));

// Always S_OK; *result gets DOCUMENTEVENT_SUCCESS for every event handled
// or filtered and for every XPS-path event, DOCUMENTEVENT_UNSUPPORTED for
// any other GDI-path event. A failure inside an event ends that event's
// work and leaves the job as it was.
HRESULT HandleDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                            PINT result, IPrintCoreHelper* helper);

// The XPS path's pieces, each testable on its own.

// The job id and the ticket of the sequence-PrintTicket event's input: the
// ticket as zero-terminated UTF-16 in a new global-memory block that the
// caller frees, null when the collection has no usable "PrintTicket".
void ReadDocEventProperties(const PrintPropertiesCollection* in, DWORD* jobId, LPWSTR* ticket);
// The reply of the sequence-PrintTicket event: one buffer property
// "PrintTicket" over `utf8` (which it then owns), in four global-memory
// blocks that FreeDocEventReply frees; null without memory.
PrintPropertiesCollection* BuildPrintTicketProperty(DWORD size, LPBYTE utf8);
void FreeDocEventReply(PrintPropertiesCollection* reply);
// The ticket with the job's JobInfoPJL added (unless it has one), as UTF-8
// with a byte-order mark and without a terminator, in a new global-memory
// block that the caller frees; null when the ticket cannot be loaded or
// written.
LPBYTE AddJobInfoToPrintTicket(HANDLE printer, DWORD jobId, LPCWSTR ticket, IPrintCoreHelper* helper, DWORD* size);
