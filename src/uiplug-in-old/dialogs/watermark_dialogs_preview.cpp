// What the two watermark dialogs send their preview: a record's look, and
// the job's paper with the margins the printer keeps, all in points.
#include "watermark_dialogs.h"

#include "localized_resources.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "private_devmode.h"
#include "watermark_preview.h"

#include <win/devmode.h>
#include <win/process.h>
#include <win/prsht.h>
#include <win/strings.h>

namespace {

constexpr int kPreview = 912;
constexpr UINT kFirstItemString = 1711;        // character sets below 128
constexpr UINT kFirstSymbolItemString = 1707;  // the others

LPARAM Pair(LONG low, LONG high) { return static_cast<LPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }

bool IsCustomSize(WORD paper) { return paper == 256 || paper == 263 || paper == 264; }

// The model's paper row for the job's paper; null for a size the user
// gives or a paper the model lacks.
const CommonPaperRow* JobPaperRow(const UiContext* context, const DEVMODEW* dm) {
  const CommonPaperTable* table = GetCommonPaperTable();
  if (!table || IsCustomSize(dm->dmPaperSize)) return nullptr;
  const int index = FindPaperIndex(&context->model, dm->dmPaperSize);
  if (index < 0 || index >= context->model.paper.count) return nullptr;
  const DWORD row = context->model.paper.index[index];
  return row < kCommonPaperRows ? &table->rows[row] : nullptr;
}

void SendPaper(HWND preview, const UiContext* context) {
  const DEVMODEW* dm = context->params ? context->params->pPublicDM : nullptr;
  if (!dm) return;
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  const CommonPaperRow* row = JobPaperRow(context, dm);
  LONG width = 0, height = 0;
  if (row) {
    width = row->wWidthDots * 72 / 300;
    height = row->wHeightDots * 72 / 300;
  } else {
    width = dm->dmPaperWidth * 72 / 254;
    height = dm->dmPaperLength * 72 / 254;
  }
  SendMessageW(preview, WMPCTL_SETPAPERSIZE, 1, landscape ? Pair(height, width) : Pair(width, height));
  LONG marginX = 0, marginY = 0;
  if (row) {
    // The record gives the printable width and height, then the left and
    // top borders that the printer cannot reach.
    const PrintableRecord& p = landscape ? row->landscape : row->portrait;
    marginX = p.value[2] * 72 / 300;
    marginY = p.value[3] * 72 / 300;
  }
  SendMessageW(preview, WMPCTL_SETPRINTMARGINS, 1, Pair(marginX, marginY));
}

void SendWatermarkMargins(HWND preview, const UiContext* context) {
  const ModelDefaults* defaults = FindModelDefaults(context->driverName);
  if (!defaults) return;
  SendMessageW(preview, WMPCTL_SETWMMARGINS, 1,
               Pair(defaults->UDWM_XOffset * 72 / 300, defaults->UDWM_YOffset * 72 / 300));
}

void SendFont(HWND dialog, HWND preview, const WatermarkRecord& record) {
  LOGFONTW font{};
  HDC dc = GetDC(dialog);
  if (dc) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, record.faceName, LF_FACESIZE);
    EnumFontFamiliesExW(dc, &wanted, EnumWatermarkFontProc, reinterpret_cast<LPARAM>(&font), 0);
  }
  lstrcpynW(font.lfFaceName, record.faceName, LF_FACESIZE);
  font.lfWeight = record.weight;
  font.lfItalic = record.italic;
  font.lfCharSet = record.charSet;
  font.lfHeight = -MulDiv(record.fontSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
  if (dc) ReleaseDC(dialog, dc);
  SendMessageW(preview, WMPCTL_SETFONT, 1, reinterpret_cast<LPARAM>(&font));
}

}  // namespace

int CALLBACK EnumWatermarkFontProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM lParam) {
  if (font && lParam) *reinterpret_cast<LOGFONTW*>(lParam) = *font;
  return 0;
}

void BuiltinWatermarkText(HMODULE stringLibrary, const WatermarkRecord& record, LPWSTR text, int length) {
  if (!text || length <= 0) return;
  text[0] = 0;
  const UINT first = record.charSet < 128 ? kFirstItemString : kFirstSymbolItemString;
  const int limit = length - 1 < 63 ? length - 1 : 63;
  int used = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (!(record.style & (1u << bit))) continue;
    WCHAR item[64] = {};
    if (LoadLocalizedString(stringLibrary, first + static_cast<UINT>(bit), item, 64) <= 0) continue;
    if (used > 0 && used < limit) text[used++] = u' ';
    for (int i = 0; item[i] && used < limit; ++i) text[used++] = item[i];
    text[used] = 0;
  }
}

void SetBuiltinWatermarkText(HWND dialog, const UiContext* context, const WatermarkRecord& record) {
  WCHAR text[64] = {};
  BuiltinWatermarkText(context->stringLibrary, record, text, 64);
  SendDlgItemMessageW(dialog, kPreview, WMPCTL_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}

void UpdateWatermarkPreview(HWND dialog, const UiContext* context, const WatermarkRecord& record) {
  HWND preview = GetDlgItem(dialog, kPreview);
  if (!preview || !context) return;
  SendMessageW(preview, WMPCTL_SETOFFSET, 0, Pair(record.xOffset, record.yOffset));
  SendMessageW(preview, WMPCTL_SETSIZE, 0, record.fontSize);
  SendMessageW(preview, WMPCTL_SETTEXT, 0, reinterpret_cast<LPARAM>(record.text));
  SendMessageW(preview, WMPCTL_SETCOLOR, 0, static_cast<LPARAM>(record.color));
  SendMessageW(preview, WMPCTL_SETPOSITION, 0, record.position);
  SendMessageW(preview, WMPCTL_SETTRIM, 0, record.trim);
  SendMessageW(preview, WMPCTL_SETANGLE, 0, record.angle < 0 ? record.angle + 360 : record.angle);
  if (record.style) SetBuiltinWatermarkText(dialog, context, record);
  SendFont(dialog, preview, record);
  SendPaper(preview, context);
  SendWatermarkMargins(preview, context);
  SendMessageW(preview, WMPCTL_SETRESOURCE, reinterpret_cast<WPARAM>(context->dialogLibrary), 0);
}

HWND WatermarkOwningPage(HWND dialog) {
  // A modal dialog is owned by the top-level window of the window that
  // opened it: the edit dialog by the list dialog, that one by the sheet,
  // whose current page is the one that opened the list.
  HWND top = dialog ? GetWindow(dialog, GW_OWNER) : nullptr;
  if (!top) return nullptr;
  while (HWND above = GetWindow(top, GW_OWNER)) top = above;
  return reinterpret_cast<HWND>(SendMessageW(top, PSM_GETCURRENTPAGEHWND, 0, 0));
}
