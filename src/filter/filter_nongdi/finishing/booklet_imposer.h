// Booklet sides: the pages of each signature (or of the whole job) laid
// out saddle-stitch fashion, two or four to a side, turned and clipped so
// that the folded stack reads in page order.
#pragma once

#include "booklet_geometry.h"
#include "page_resource_copier.h"

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

#include <win/comptr.h>
#include <win/filterpipeline.h>
#include <win/xpsparts.h>

#include <memory>
#include <string>
#include <vector>

// Declared in this order so that the writer goes before its stream.
struct BookletSide {
  ComPtr<IFixedPage> page;
  ComPtr<IPrintWriteStream> stream;
  std::unique_ptr<BufferedStreamWriter> writer;
  HRESULT failure = S_OK;  // a page's mark-up broke off in this side
};

// The sides of one set of pages, all open while the set's pages are placed.
class BookletSheetSet {
 public:
  // The set's geometry is fixed before any side is written.
  BookletSheetSet(IXpsDocumentConsumer* consumer, const BookletSetGeometry& geometry, int setIndex);
  ~BookletSheetSet();
  BookletSheetSet(const BookletSheetSet&) = delete;
  BookletSheetSet& operator=(const BookletSheetSet&) = delete;

  // Creates the side parts and writes their start tags; after the first
  // failure no further side is made.
  HRESULT CreateSides();
  size_t SideCount() const { return sides.size(); }
  // The side the page goes on, or -1 for a page that has no place in the
  // set.
  int SideOf(const PageProperty& record) const;
  // Writes the page onto its side; the pages may come in any order.
  HRESULT PlacePage(IPrintReadStream* stream, IFixedPage* page, const PageProperty& record);
  // Closes the side and sends it when its mark-up was completed, then lets
  // it go.
  HRESULT SendSide(size_t index);
  // Sends every side not sent yet, in order; the last side's result.
  HRESULT SendSides();
  // Closes every side not sent, without sending it.
  HRESULT CloseSides();

 private:
  HRESULT WritePage(IPrintReadStream* stream, const BookletPlacement& placement, BookletSide& side);
  HRESULT WritePlacement(const BookletPlacement& placement, BookletSide& side,
                         const std::vector<std::string>& declarations, CanvasStack* canvases);

  IXpsDocumentConsumer* consumer;
  std::vector<BookletSide> sides;
  PageResourceCopier copier;
  const BookletSetGeometry geometry;
  int setIndex;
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

  // Holds the page and its stream (a reference of its own to each);
  // `index` is the page's record in the
  // list, whose page number becomes the page's place in its signature.
  HRESULT AddPage(IFixedPage* page, IPrintReadStream* stream, size_t index);
  HRESULT Flush();
  // The record every side of the booklet is laid out from.
  const PageProperty& FirstRecord() const { return firstRecord; }

 private:
  struct BookletEntry {
    ComPtr<IFixedPage> page;
    ComPtr<IPrintReadStream> stream;
    size_t index;
    PageProperty record;
  };
  void ReleaseEntries();
  void NoteUnplaced(const BookletEntry& entry, HRESULT placed, HRESULT* failure);
  HRESULT PlaceAll(HRESULT* failure);
  HRESULT SendSideBySide(const std::vector<int>& sideOf, HRESULT* failure);

  std::unique_ptr<BookletSheetSet> sheetSet;
  std::vector<BookletEntry> entries;
  IXpsDocumentConsumer* consumer;
  const JobProperty* job;
  PageProperty firstRecord;
  PagePropertyList* records;
  int bookletIndex = 0;
};
