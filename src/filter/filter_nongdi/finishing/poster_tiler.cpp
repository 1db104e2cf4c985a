#include "poster_tiler.h"

#include <page_geometry.h>
#include <page_markup.h>
#include <poster_orientation.h>

#include <cstdint>
#include <utility>

namespace {

constexpr double kMarkArm = 11.338582677165356;  // 3 mm

// The tile counts across and down that the fixed poster types stand for.
void FixTileCounts(PageProperty* r) {
  switch (r->posterType) {
    case 0:
      r->posterTilesX = r->portrait ? 1 : 2;
      r->posterTilesY = r->portrait ? 2 : 1;
      break;
    case 1:
      r->posterTilesX = r->posterTilesY = 2;
      break;
    case 2:
      r->posterTilesX = r->posterTilesY = 3;
      break;
    default:
      break;
  }
}

}  // namespace

int PosterTileCount(const PageProperty& r) {
  switch (r.posterType) {
    case 0:
      return 2;
    case 1:
      return 4;
    case 2:
      return 9;
    default: {
      int64_t n = static_cast<int64_t>(r.posterTilesX) * r.posterTilesY;
      return n > 0 && n <= 10000 ? static_cast<int>(n) : 0;
    }
  }
}

bool PosterOverlapFits(const PageProperty& r) {
  if (r.posterOverlap < 0) return false;
  // The overlap is taken from the printable extent of the tile in both
  // directions, whichever way the tiles turn.
  double ov = FromTenthMm(r.posterOverlap);
  double across = From600Dpi(r.targetWidth) - 2 * From600Dpi(r.targetMarginX);
  double down = From600Dpi(r.targetHeight) - 2 * From600Dpi(r.targetMarginY);
  return ov < across && ov < down;
}

float PosterScale(const PageProperty& r, int portrait) {
  int64_t pageW = (r.mediaWidth - 2 * r.mediaMarginX) / 2, pageH = (r.mediaHeight - 2 * r.mediaMarginY) / 2;
  if (!portrait) std::swap(pageW, pageH);
  int64_t tileW = (r.targetWidth - 2 * r.targetMarginY) / 2, tileH = (r.targetHeight - 2 * r.targetMarginY) / 2;
  int64_t ov = static_cast<int64_t>(r.posterOverlap) * 300 / 254;
  int64_t posterW = r.posterTilesX * tileW - (r.posterTilesX - 1) * ov;
  int64_t posterH = r.posterTilesY * tileH - (r.posterTilesY - 1) * ov;
  if (pageW <= 0 || pageH <= 0) return 0;
  int64_t widthPercent = posterW * 100 / pageW, heightPercent = posterH * 100 / pageH;
  return widthPercent > heightPercent ? static_cast<float>(posterH) / static_cast<float>(pageH)
                                      : static_cast<float>(posterW) / static_cast<float>(pageW);
}

PosterTile::PosterTile(IPrintWriteStream* tile, IPrintReadStream* source, const JobProperty* job, PageProperty* record,
                       int tileIndex)
    : tileStream(tile), sourceStream(source), job(job), record(record), writer(tile, false), tileIndex(tileIndex) {
  FixTileCounts(record);
  portraitTiles = PosterTilesPortrait(*record) ? 1 : 0;
  double ov = FromTenthMm(record->posterOverlap);
  double W = From600Dpi(record->targetWidth), H = From600Dpi(record->targetHeight);
  double m = From600Dpi(record->targetMarginX), n = From600Dpi(record->targetMarginY);
  if (portraitTiles) {
    cellWidth = W - 2 * m - ov;
    cellHeight = H - 2 * n - ov;
    originX = m + ov / 2;
    originY = n + ov / 2;
  } else {
    cellWidth = H - 2 * n - ov;
    cellHeight = W - 2 * m - ov;
    originX = n + ov / 2;
    originY = m + ov / 2;
  }
  if (record->posterTilesX > 0) {
    column = static_cast<UINT32>((tileIndex - 1) % record->posterTilesX);
    row = static_cast<UINT32>((tileIndex - 1) / record->posterTilesX);
  }
}

PosterTile::~PosterTile() { writer.FreeBuffer(); }

HRESULT PosterTile::Write() {
  if (!sourceStream || !tileStream) return E_POINTER;
  HRESULT hr = writer.Allocate(kMarkupWriterBytes);
  SourcePage page;
  if (SUCCEEDED(hr)) hr = page.Open(sourceStream.Get());
  size_t offset = 0;
  bool exchange = (portraitTiles != 0) != (record->portrait != 0);
  if (SUCCEEDED(hr)) hr = CopyStartTagSwapSize(page.buffer.get(), page.chunk, exchange, &writer, &offset);
  if (SUCCEEDED(hr)) hr = WriteTransformCanvas();
  if (SUCCEEDED(hr)) hr = writer.WriteBytes(page.buffer.get() + offset, page.chunk - offset);
  if (SUCCEEDED(hr)) hr = writer.CopyFromStream(sourceStream.Get(), page.BodyLeft());
  bool opened = canvases.Count() > 0;
  if (SUCCEEDED(hr)) hr = canvases.CloseAll();
  // The marks belong to the tile sheet, not to the enlarged page.
  if (SUCCEEDED(hr) && record->posterCropMarks && opened) hr = DrawCropMarks();
  if (SUCCEEDED(hr)) hr = EndFixedPage(&writer);
  return hr;
}

HRESULT PosterTile::WriteTransformCanvas() {
  int64_t across = record->posterTilesX, down = record->posterTilesY;
  if (across <= 0 || down <= 0 || tileIndex < 1 || tileIndex > across * down) return E_FAIL;
  bool pagePortrait = record->portrait != 0;
  float s;
  if (portraitTiles) {
    s = PosterScale(*record, record->portrait);
  } else {
    PageProperty turned = *record;
    std::swap(turned.posterTilesX, turned.posterTilesY);
    s = PosterScale(turned, !record->portrait);
  }
  if (!(s > 0)) return E_FAIL;
  int64_t ov = static_cast<int64_t>(record->posterOverlap) * 300 / 254;
  int64_t tw = (record->targetWidth - 2 * record->targetMarginY) / 2;
  int64_t th = (record->targetHeight - 2 * record->targetMarginY) / 2;
  int64_t posterW, posterH;
  if (portraitTiles) {
    posterW = across * tw - (across - 1) * ov;
    posterH = down * th - (down - 1) * ov;
  } else {
    posterH = down * tw - (down - 1) * ov;
    posterW = across * th - (across - 1) * ov;
  }
  double pageW = record->mediaWidth / 2, pageH = record->mediaHeight / 2;
  if (!pagePortrait) std::swap(pageW, pageH);
  bool same = (portraitTiles != 0) == pagePortrait;
  double marginX = From600Dpi(same ? record->targetMarginX : record->targetMarginY);
  double marginY = From600Dpi(same ? record->targetMarginY : record->targetMarginX);
  double x = -static_cast<double>(column) * cellWidth + (posterW - pageW * s) * 96.0 / 300.0 / 2 + marginX;
  double y = -static_cast<double>(row) * cellHeight + (posterH - pageH * s) * 96.0 / 300.0 / 2 + marginY;
  return canvases.Opened(writer.WriteFormatA("<Canvas RenderTransform=\"%6f,0,0,%6f,%6f,%6f\">", static_cast<double>(s),
                                             static_cast<double>(s), x, y));
}

HRESULT PosterTile::DrawCropMarks() {
  UINT32 lastColumn = static_cast<UINT32>(record->posterTilesX - 1);
  UINT32 lastRow = static_cast<UINT32>(record->posterTilesY - 1);
  double left = originX, top = originY, right = originX + cellWidth, bottom = originY + cellHeight;
  if (record->posterOverlap == 0) {
    // Without an overlap the marks would sit on the cut; they move inside
    // the tile's own window.
    left += 0.16;
    top += 0.16;
    right -= 0.32;
    bottom -= 0.32;
  }
  HRESULT hr = S_OK;
  if (!(column == 0 && row == 0)) hr = DrawMark(left, top);
  if (SUCCEEDED(hr) && !(column == lastColumn && row == 0)) hr = DrawMark(right, top);
  if (SUCCEEDED(hr) && !(column == 0 && row == lastRow)) hr = DrawMark(left, bottom);
  if (SUCCEEDED(hr) && !(column == lastColumn && row == lastRow)) hr = DrawMark(right, bottom);
  return hr;
}

HRESULT PosterTile::DrawMark(double x, double y) {
  HRESULT hr = DrawLine(x - kMarkArm, y, x + kMarkArm, y);
  if (SUCCEEDED(hr)) hr = DrawLine(x, y - kMarkArm, x, y + kMarkArm);
  return hr;
}

HRESULT PosterTile::DrawLine(double x1, double y1, double x2, double y2) {
  double thickness = record->resolutionX == 300 ? 0.32 : 0.48;
  return writer.WriteFormatA("<Path Stroke=\"#%.6x\" StrokeThickness=\"%.2f\" Data=\"M%.2f,%.2fL%.2f,%.2f\"/>",
                             static_cast<unsigned>(record->posterCropMarksColor) & 0xFFFFFFu, thickness, x1, y1, x2,
                             y2);
}
