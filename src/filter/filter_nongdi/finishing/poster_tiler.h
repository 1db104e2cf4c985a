// One poster tile: the source page enlarged to the whole poster and
// shifted so that this tile's window of it lands on the tile sheet, with
// crop marks where the tile meets its neighbours.
#pragma once

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

#include <win/comptr.h>
#include <win/printstreams.h>

class PosterTile {
 public:
  // Writes the tile counts of the fixed poster types into `record`. Holds
  // its own references to both streams; closing `tile` stays the caller's.
  PosterTile(IPrintWriteStream* tile, IPrintReadStream* source, const JobProperty* job, PageProperty* record,
             int tileIndex);
  ~PosterTile();
  PosterTile(const PosterTile&) = delete;
  PosterTile& operator=(const PosterTile&) = delete;

  HRESULT Write();
  HRESULT WriteTransformCanvas();
  HRESULT DrawCropMarks();

  bool PortraitTiles() const { return portraitTiles != 0; }
  double CellWidth() const { return cellWidth; }
  double CellHeight() const { return cellHeight; }
  double OriginX() const { return originX; }
  double OriginY() const { return originY; }

 private:
  HRESULT DrawMark(double x, double y);
  HRESULT DrawLine(double x1, double y1, double x2, double y2);

  ComPtr<IPrintWriteStream> tileStream;
  ComPtr<IPrintReadStream> sourceStream;
  // Kept with the tile although no part of its geometry depends on the job.
  [[maybe_unused]] const JobProperty* job;
  PageProperty* record;
  BufferedStreamWriter writer;
  CanvasStack canvases{&writer};
  int tileIndex;
  UINT32 column = 0, row = 0;
  int portraitTiles = 1;
  double cellWidth = 0, cellHeight = 0;
  double originX = 0, originY = 0;
};

// Whether the record's overlap is one the tiles can have: not negative and
// smaller than the tile's printable width and height.
bool PosterOverlapFits(const PageProperty& r);

// The enlargement of the page onto the poster, from 300-dpi integers.
float PosterScale(const PageProperty& record, int portrait);

// The tiles of one page for its poster type.
int PosterTileCount(const PageProperty& record);
