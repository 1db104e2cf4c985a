// The overlay test page: a document of one page whose only content is the
// printer command that prints the chosen overlay, sent with the job's
// settings turned to that overlay alone.
#include "overlays.h"

#include "setting_conflicts.h"

#include <win/gdi.h>
#include <win/strings.h>

#include <cstring>

namespace {

constexpr WORD kTestPrintMode = 2;

// PASSTHROUGH data starts with its 16-bit byte count; the input size is the
// whole buffer, the count word included, or the printer gets nothing.
struct PassThroughEscape {
  WORD count;
  BYTE bytes[2];
};

int PrintOnePage(UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  WCHAR driver[32] = {};
  lstrcpynW(driver, part->szModelName, 32);
  WCHAR device[CCHDEVICENAME + 1] = {};
  DEVMODEW* dm = PublicPartOf(context);
  lstrcpynW(device, dm->dmDeviceName, CCHDEVICENAME + 1);
  HDC dc = CreateDCW(driver, device, nullptr, dm);
  if (!dc) return 0;
  DOCINFOW info{sizeof(DOCINFOW), u"Overlay Test Print", nullptr, nullptr, 0};
  int result = 0;
  if (StartDocW(dc, &info) > 0) {
    if (StartPage(dc) > 0) {
      PassThroughEscape escape{2, {0x1B, 0x1B}};
      char buffer[sizeof escape];
      std::memcpy(buffer, &escape, sizeof buffer);
      ExtEscape(dc, PASSTHROUGH, static_cast<int>(sizeof buffer), buffer, 0, nullptr);
      EndPage(dc);
      result = 1;
    } else {
      AbortDoc(dc);
    }
    EndDoc(dc);
  }
  DeleteDC(dc);
  return result;
}

}  // namespace

int PrintOverlayTestPage(UiContext* context, DWORD id) {
  PrivateDevmode* part = PrivatePartOf(context);
  if (!part || !PublicPartOf(context)) return 0;
  WORD overlayMode = part->wOverlayMode;
  WORD watermarkFlags = part->wWatermarkFlags;
  DWORD ids[4];
  std::memcpy(ids, part->adwOverlayIds, sizeof ids);

  part->wOverlayMode = kTestPrintMode;
  part->adwOverlayIds[0] = id;
  part->adwOverlayIds[1] = part->adwOverlayIds[2] = part->adwOverlayIds[3] = 0;
  part->wWatermarkFlags = 0;
  int result = PrintOnePage(context);

  part->wOverlayMode = overlayMode;
  part->wWatermarkFlags = watermarkFlags;
  std::memcpy(part->adwOverlayIds, ids, sizeof ids);
  return result;
}
