// N-up imposition: several pages scaled into the cells of one new sheet,
// in the order the job's presentation direction asks for, with optional
// border lines. The page-record list is kept at one record per sheet: a
// sheet's record is a copy of its first page's record.
#pragma once

#include "page_resource_copier.h"

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

#include <win/comptr.h>
#include <win/filterpipeline.h>

#include <memory>
#include <string>
#include <vector>

// The sheet's cells. Lengths are 1/96 inch.
class NupGrid {
 public:
  NupGrid(INT32 landscapeSheet, INT32 pagesPerSheet, INT32 direction, INT32 firstPagePortrait);

  // The sequence number of the page shown in each cell, row by row.
  void BuildOrderTable();
  // The placement of a page of content size w x h with margins mx, my into
  // the cell of sequence number cellIndex: six values m11, m12, m21, m22,
  // dx, dy as a RenderTransform takes them.
  void ComputeCellTransform(float w, float h, float mx, float my, INT32 pagePortrait, float matrix[6]) const;
  UINT32 Cells() const { return columns * rows; }

  INT32 landscapeSheet;
  INT32 cellIndex = 0;
  INT32 direction;
  std::vector<UINT32> order;
  INT32 firstPagePortrait;
  float areaWidth = 0, areaHeight = 0;
  UINT32 columns = 1, rows = 1;
};

// One page being placed on the open sheet.
class NupCell {
 public:
  NupCell(IPrintReadStream* stream, const NupGrid& grid, float width, float height, float marginX, float marginY)
      : stream_(stream), grid_(grid), width_(width), height_(height), marginX_(marginX), marginY_(marginY) {}
  // The page's body inside a Canvas that scales, turns and clips it into
  // its cell; its own FixedPage start tag and end are left out.
  HRESULT Write(BufferedStreamWriter* writer, INT32 pagePortrait);

 private:
  IPrintReadStream* stream_;
  const NupGrid& grid_;
  float width_, height_, marginX_, marginY_;
  std::vector<std::string> namespaces_;
};

class NupImposer {
 public:
  // `records` holds `firstNode`, the node of the job's first page; neither
  // the copier, the job record nor the list is owned.
  NupImposer(PageResourceCopier* copier, JobProperty* job, PagePropertyList* records, PagePropertyNode* firstNode);
  NupImposer(const NupImposer&) = delete;
  NupImposer& operator=(const NupImposer&) = delete;
  ~NupImposer();

  HRESULT PlacePage(IXpsDocumentConsumer* consumer, IFixedPage* page, const PageProperty& record);
  // Completes and sends the open sheet, if any.
  HRESULT FinishSheet(IXpsDocumentConsumer* consumer);

 private:
  HRESULT StartSheet(IXpsDocumentConsumer* consumer, float width, float height, float marginX, float marginY);
  HRESULT WriteBorders();
  void CloseSheet();

  INT32 landscapeSheet = 0;
  ComPtr<IPrintWriteStream> sheetStream;
  ComPtr<IFixedPage> sheetPage;
  INT32 placed = 0;
  std::unique_ptr<NupGrid> grid;
  JobProperty* job;
  PageResourceCopier* copier;
  PagePropertyList* records;
  PagePropertyNode* sheetNode;
  float lastWidth = 0, lastHeight = 0;
  std::unique_ptr<BufferedStreamWriter> writer;
  // The Canvas that holds the open sheet's printable area.
  CanvasStack sheetCanvases;
  // The first failure writing into the open sheet: such a sheet is
  // incomplete mark-up and is never sent.
  HRESULT sheetResult = S_OK;
};
