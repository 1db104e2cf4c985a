// The preprocess filter's reading of the job's and each page's settings
// from the merged PrintTicket into the job record and the page record.
#pragma once

#include "watermark_settings.h"

#include <job_records.h>

#include <win/xmldom.h>

class TicketAnswers;
class XpsFilterBase;

// What the readings keep between pages beside the records themselves: the
// job's fit-to-page target and cover page, and the previous page's values
// that the change tests compare with. Zero-filled before the first page.
struct PageReadState {
  INT32 pageLayoutChanged;  // orientation or media size changed, or first page
  INT32 lastOrientation;
  INT32 lastPaperIndex;
  INT32 lastMediaWidthUm;
  INT32 lastMediaHeightUm;
  INT32 lastTargetIndex;
  INT32 lastTargetWidth;
  INT32 lastTargetHeight;
  INT32 fitToPageOn;
  INT32 fitWidth;  // 600 dpi; 0 when the target could not be read
  INT32 fitHeight;
  INT32 fitPaperIndex;
  SHORT lastInputBin;
  SHORT lastMediaType;
  INT32 lastResolutionX;
  INT32 lastResolutionY;
  INT32 lastResolutionLevel;
  INT32 coverPageOn;
  SHORT coverInputBin;
  SHORT coverMediaType;
  INT32 pagesRead;
};

// Fills the job record from the ticket, after reading the printer data on
// rotations and feed directions into the filter. An absent feature is no
// failure; a thrown failure returns its HRESULT.
HRESULT ReadJobSettings(XpsFilterBase& filter, IXMLDOMDocument2* ticket, JobProperty* job, PageReadState* state);

// Fills `current` (which keeps the previous page's values where the ticket
// says nothing new) for the next page; sets the job's first-page
// orientation while reading the first page. `printerDataFlags` is the
// filter's copy of the printer data value ZemPrinterData, read from the
// printer while it is 0. The page's watermark settings are read first,
// into `watermark` when it is given. With `answers`, a ticket read before
// through the same store is answered from it.
HRESULT ReadPageSettings(XpsFilterBase& filter, HANDLE printer, UINT32* printerDataFlags, IXMLDOMDocument2* ticket,
                         JobProperty* job, PageReadState* state, PageProperty* current,
                         WatermarkSettings* watermark = nullptr, TicketAnswers* answers = nullptr);

// The 4-byte printer data value ZemPrinterData; 0 when it is absent or
// unreadable.
UINT32 ReadPrinterDataFlags(HANDLE printer);
