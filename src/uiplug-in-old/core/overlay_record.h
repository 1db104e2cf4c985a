// An overlay definition: a form kept on the printer, named by the user and
// printed under the pages of a job. The payload of a GlobalMemList node.
#pragma once

#include "global_mem_list.h"

#include <win/types.h>

struct OverlayRecord {
  GlobalMemListLinks links;  // owned by the list
  DWORD id;                  // one bit, unique in the list
  WCHAR name[64];            // no "!"
  WCHAR formNumbers[32];     // one to three of 0..32767, joined by commas
  DWORD pageMode;            // 0..3 the fixed choices, 4 custom pages
  WCHAR customPages[256];    // a normalised page list, with page mode 4
};
