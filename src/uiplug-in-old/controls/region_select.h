// The picture with clickable polygonal areas (class ZEMPAGE_REGION_CTL):
// the setup page shows the printer with its paper sources on it, and the
// user picks a source by clicking its tray or with the arrow keys.
#pragma once

#include <win/gdi.h>
#include <win/types.h>
#include <win/user.h>

struct UiContext;

#define RGNCTL_SETREGIONS 0x401
#define RGNCTL_SETBITMAP 0x402
#define RGNCTL_SETBKCOLOR 0x403
#define RGNCTL_SELECT 0x404
#define RGNCTL_SETSTYLE 0x405

// Style bits.
#define RGNS_KEEP 0x0001
#define RGNS_UNSCALED 0x0002  // the picture at its own size from the top-left corner
#define RGNS_NOFOCUSRECT 0x0010

// The class procedure; the module exports it as RgnSelectWndProc. A pick
// reaches the parent as WM_COMMAND with the control's id in wParam and the
// zero-based region index in lParam.
LRESULT CALLBACK RegionSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The DIB's colour table as a logical palette; null for 24-bit pictures.
// The caller deletes it.
HPALETTE CreateRegionBitmapPalette(const BITMAPINFOHEADER* dib);

// The setup page's source picture, item 150 of its dialog.
inline constexpr int kSourcePictureItem = 150;

// The picture and areas of a model with its installed trays: `trayOption`
// is the number of optional trays (0-3), plus 8 with the multi-purpose tray
// drawn open.
struct SourcePolygon {
  int pointCount;
  const POINT* points;
};
struct SourcePicture {
  WORD bitmapId;
  int regionCount;
  const SourcePolygon* regions;
};
SourcePicture ChooseSourcePicture(WORD modelId, DWORD capabilityFlags, int trayOption);

// Gives item 150 of `dialog` the model's picture from the sheet's dialog
// library and one region per source; the control owns the regions.
void SetSourcePictureRegions(HWND dialog, int trayOption, const UiContext* context);
