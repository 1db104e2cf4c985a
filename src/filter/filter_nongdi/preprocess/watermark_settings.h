// A page's text watermark as its PrintTicket asks for it.
#pragma once

#include "print_ticket_reader.h"

struct WatermarkSettings {
  INT32 enabled;  // a text watermark that could be read completely
  INT32 firstPageOnly;
  SHORT fontSize;    // points
  UINT32 color;      // 0xRRGGBB
  INT32 fontWeight;  // 0 means 400
  BYTE italic;
  BYTE charSet;
  double opacity;
  SHORT adjustX;   // points, to the right
  SHORT adjustY;   // points, down
  SHORT angle;     // degrees, counter-clockwise
  INT32 trim;      // 0 none, 1 circle, 2 single frame, 3 double frame
  INT32 position;  // 0 upper left ... 3 centre ... 6 lower right
  WCHAR text[64];
  WCHAR fontName[32];
  INT32 marginX;  // 600 dpi
  INT32 marginY;
};

// Fills the settings from the private PageWatermark feature; a ticket
// without a text watermark leaves it disabled with S_OK. The result is
// that of the last read.
HRESULT ReadWatermarkSettings(PrintTicketReader& reader, WatermarkSettings* settings);
