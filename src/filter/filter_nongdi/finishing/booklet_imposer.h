// Booklet sides: the pages of each signature (or of the whole job) laid
// out saddle-stitch fashion, two or four to a side, turned and clipped so
// that the folded stack reads in page order.
#pragma once

#include "page_resource_copier.h"

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

#include <win/filterpipeline.h>
#include <win/xpsparts.h>

#include <memory>
#include <string>
#include <vector>

struct BookletSide {
  IFixedPage* page = nullptr;
  IPrintWriteStream* stream = nullptr;
  std::unique_ptr<BufferedStreamWriter> writer;
  HRESULT failure = S_OK;  // a page's mark-up broke off in this side
};

// The sides of one set of pages, all open while the set's pages are placed.
class BookletSheetSet {
 public:
  BookletSheetSet(IXpsDocumentConsumer* consumer, const JobProperty* job, const PageProperty& first, int pageCount,
                  int setIndex);
  ~BookletSheetSet();
  BookletSheetSet(const BookletSheetSet&) = delete;
  BookletSheetSet& operator=(const BookletSheetSet&) = delete;

  // Creates the side parts and writes their start tags; after the first
  // failure no further side is made.
  HRESULT CreateSides();
  HRESULT PlacePage(IPrintReadStream* stream, IFixedPage* page, const PageProperty& record);
  // Closes every side and sends those whose mark-up was completed; the
  // last side's result.
  HRESULT SendSides();

  int SideCount() const { return sideCount; }
  int PagesPerSide() const { return pagesPerSide; }

  struct Slot {
    int side;
    int kind;  // 0, 1 halves; 2 top-left, 3 top-right, 4 bottom-left, 5 bottom-right
  };
  Slot ComputeSlot(int position) const;
  double ComputeScale() const;
  void ComputeOffsets(double s, int kind, double* x, double* y) const;

 private:
  HRESULT WritePage(IPrintReadStream* stream, int kind, BookletSide& side);
  HRESULT WritePlacement(int kind, BookletSide& side, const std::vector<std::string>& declarations,
                         CanvasStack* canvases);
  HRESULT WriteTurnClipCanvas(BookletSide& side, int turn);
  int TurnType() const;

  IXpsDocumentConsumer* consumer;
  std::vector<BookletSide> sides;
  const JobProperty* job;
  PageResourceCopier copier;
  int pageCount;
  int sideCount = 0;
  int setIndex;
  int pagesPerSide;
  int foldPages;  // the signature, or the set rounded up to whole folded sheets
  bool firstPortrait;
  bool rightToLeft;
  double gutter;
  double PW, PH, SX, SY, w, h;
  // Of the page being placed, 1/96 inch.
  double pw = 0, ph = 0, px = 0, py = 0, W = 0, H = 0;
  bool portrait = true;
  double scale = 0, firstScale = 0, a0 = 0, a8 = 0;
};

// Gathers the job's pages and lays each signature out when it is complete.
class BookletCollector {
 public:
  // `records` is the page-record list; the first record is lent by value.
  BookletCollector(IXpsDocumentConsumer* consumer, const JobProperty* job, const PageProperty& firstRecord,
                   PagePropertyList* records);
  ~BookletCollector();
  BookletCollector(const BookletCollector&) = delete;
  BookletCollector& operator=(const BookletCollector&) = delete;

  // Holds the page and its stream; `index` is the page's record in the
  // list, whose page number becomes the page's place in its signature.
  HRESULT AddPage(IFixedPage* page, IPrintReadStream* stream, size_t index);
  HRESULT Flush();

 private:
  struct BookletEntry {
    IFixedPage* page;
    IPrintReadStream* stream;
    size_t index;
    PageProperty record;
  };
  void ReleaseEntries();

  std::unique_ptr<BookletSheetSet> sheetSet;
  std::vector<BookletEntry> entries;
  IXpsDocumentConsumer* consumer;
  const JobProperty* job;
  PageProperty firstRecord;
  PagePropertyList* records;
  int bookletIndex = 0;
};
