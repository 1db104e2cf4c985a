// The two records the preprocess filter publishes in the pipeline property
// bag for the finishing and rotation filters: the job's settings and one
// record per page. The three filters run at the same time on their own
// threads and share nothing else; all are built from these definitions, so
// the records pass between them as plain in-process pointers.
#pragma once

#include <win/filterpipeline.h>
#include <win/types.h>

#include <cstddef>
#include <mutex>

struct NUpLayout {
  INT32 pagesPerSheet;   // 1 until read
  INT32 landscapeOrder;  // 0 RightBottom, 1 BottomRight, 2 LeftBottom, 3 BottomLeft
  INT32 portraitOrder;
  INT32 borderStyle;  // 0 None ... 5 DashDotDot
};

struct BookletLayout {
  INT32 signaturePages;  // 0 (no limit), 4, 8, 12 or 16
  INT32 twoPagesBooklet;
  INT32 rightToLeft;
  INT32 bookletGutter;  // 0.1 mm
};

union JobLayout {
  NUpLayout nup;
  BookletLayout booklet;
  INT32 words[4];
};

struct JobProperty {
  INT32 firstPagePortrait;
  INT32 layoutType;   // 0 normal, 1 booklet, 2 N-up, 3 poster
  INT32 bindingEdge;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  double bindingGutterMm;
  INT32 twoSided;
  INT32 longEdgeDuplex;
  INT32 pageLeftOffset;  // 0.1 mm
  INT32 pageTopOffset;   // 0.1 mm
  HANDLE completionEvent;
  JobLayout layout;
};

enum JobLayoutType : INT32 {
  JobLayoutNormal = 0,
  JobLayoutBooklet = 1,
  JobLayoutNUp = 2,
  JobLayoutPoster = 3,
};

// Lengths in 600-dpi units unless marked.
struct PageProperty {
  INT32 mediaWidth;
  INT32 mediaHeight;
  INT32 mediaMarginX;
  INT32 mediaMarginY;
  INT32 targetWidth;
  INT32 targetHeight;
  INT32 targetMarginX;
  INT32 targetMarginY;
  INT32 portrait;
  INT32 fitToPage;
  INT32 pageNumber;  // 1-based
  INT32 rotationCode;
  INT32 rotationIsTwo;
  INT32 settingsChanged;
  INT32 resolutionX;  // dpi
  INT32 scalingPercent;
  INT32 posterType;  // 0 two tiles, 1 four, 2 nine, 3 custom
  INT32 posterSheetOrientation;
  INT32 posterTilesX;
  INT32 posterTilesY;
  INT32 posterCropMarks;
  INT32 posterCropMarksColor;  // 0xRRGGBB
  INT32 posterOverlap;         // 0.1 mm
  INT32 portraitReversed;
  INT32 landscapeReversed;
};
static_assert(sizeof(PageProperty) == 25 * sizeof(INT32));

// Ticket microns to 600 dpi, truncated at each step as the later filters
// expect (210000 gives 4960). Negative lengths count as 0.
INT32 MicronsTo600Dpi(INT32 microns);
// 300-dpi dots to 0.1 mm, rounded half up.
INT32 Dots300ToTenthMm(INT32 dots);
// Ticket microns to 0.1 mm, truncated, and back.
inline INT32 MicronsToTenthMm(INT32 microns) { return microns / 100; }
inline INT32 TenthMmToMicrons(INT32 tenths) { return tenths * 100; }

struct PagePropertyNode {
  PagePropertyNode* next;
  PagePropertyNode* previous;
  PageProperty record;
};

// The page records in order: a doubly linked list of nodes behind a
// sentinel head, and beside it an array of the nodes in the same order, so
// that a record is found by its index in one step however long the job.
// The preprocess filter appends while the finishing filter inserts and
// overwrites and the rotation filter reads, each on its own thread, so
// every access goes through the functions below, which hold the list's own
// lock. Each call is atomic; a GetAt followed by SetAt is not, since an
// insertion between them moves the indexes: change records in place with
// Walk, or through a node of the cursor. Nodes and the array come from the
// process heap, so whichever module frees them need not be the one that
// allocated them. Indexes count from the job's first record even after the
// records before a filter's place were retired: a retired record is past
// reach, as if beyond the end.
class PagePropertyList {
 public:
  // Allocates the head; a list whose head could not be had refuses every
  // change with E_OUTOFMEMORY.
  PagePropertyList();
  PagePropertyList(const PagePropertyList&) = delete;
  PagePropertyList& operator=(const PagePropertyList&) = delete;
  // Frees every node, the array and the head.
  ~PagePropertyList();

  bool IsValid() const { return head_ != nullptr; }
  // Every record the list has had since it was cleared, retired ones too.
  size_t GetCount() const;
  // The records still in memory.
  size_t HeldCount() const;
  // A copy of the record at the end.
  HRESULT Append(const PageProperty& record);
  // A copy of the record before the record at index; index == count
  // appends. E_INVALIDARG past the end.
  HRESULT InsertAt(size_t index, const PageProperty& record);
  // Copies the record at index out; E_INVALIDARG past the end.
  HRESULT GetAt(size_t index, PageProperty* record) const;
  // Overwrites the record at index; E_INVALIDARG past the end.
  HRESULT SetAt(size_t index, const PageProperty& record);
  // Calls visit(index, record) for every record in order under the lock,
  // until it returns false. The visitor may change the record but must not
  // call back into the list.
  template <class Visit>
  void Walk(Visit visit) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t slot = 0; slot < count_; ++slot)
      if (!visit(retired_ + slot, slots_[slot]->record)) break;
  }
  // A cursor over the nodes for a filter that keeps its place in the list
  // from page to page. Nodes stay where they are until the list is
  // cleared or destroyed or they are retired, so a node pointer stays valid
  // while other threads append and insert. First and Next give null at the
  // end; First gives the first record not retired.
  PagePropertyNode* First() const;
  PagePropertyNode* Next(const PagePropertyNode* node) const;
  HRESULT Read(const PagePropertyNode* node, PageProperty* record) const;
  HRESULT Write(PagePropertyNode* node, const PageProperty& record);
  // A copy of the record before the node.
  HRESULT InsertBefore(PagePropertyNode* node, const PageProperty& record);

  // Frees every record before the node, which stays; the number freed.
  // For the last filter, whose place no other filter's ever falls behind:
  // a long job then holds the records of the sheets between the filters,
  // not one for every sheet it has printed.
  size_t RetireBefore(const PagePropertyNode* node);

  // Copies up to capacity records from index on; the number copied.
  size_t CopyOut(size_t index, PageProperty* records, size_t capacity) const;
  // Frees every node; the head and the array stay. Only for a list no
  // other filter holds a node of.
  void Clear();
  // The work the list's order has cost so far: one step for each lookup
  // by index and for each slot an insertion moves or searches. A filter
  // that inserts far from the end, or goes looking for its node, pays here.
  size_t IndexSteps() const;

 private:
  PagePropertyNode* head_;
  PagePropertyNode** slots_ = nullptr;  // count_ nodes in list order
  size_t retired_ = 0;                  // records before slots_[0], freed
  size_t count_ = 0;                    // records in slots_
  size_t capacity_ = 0;
  mutable size_t indexSteps_ = 0;
  // The lock is held for these. NodeAt takes an index counted from the
  // job's first record.
  PagePropertyNode* NodeAt(size_t index) const;
  bool ReserveSlot();
  HRESULT InsertNodeAt(size_t index, const PageProperty& record);
  mutable std::mutex lock_;
};

// Heap nodes, on the process heap; FreePagePropertyNode takes a node from
// any module.
PagePropertyNode* AllocatePagePropertyNode();
void FreePagePropertyNode(PagePropertyNode* node);

class XpsFilterBase;

inline constexpr WCHAR JobPropertyKeyPrefix[] = u"VELNORA-JobProperty-";
inline constexpr WCHAR PagePropertyKeyPrefix[] = u"VELNORA-PageProperty-";
inline constexpr size_t PropertyKeyCapacity = 64;

// Adds the job record under its key and, only when that succeeded, the
// page list under its own (whose result is not used). The records stay
// the caller's.
HRESULT PublishJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag, JobProperty* job,
                          PagePropertyList* pages);
// The published records of this job, lent, never to be freed by the caller.
// An absent key gives the bag's ERROR_NOT_FOUND, a value of another type
// E_UNEXPECTED; either way both pointers are null.
HRESULT FindJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag, JobProperty** job,
                       PagePropertyList** pages);
// Removes both keys.
void RemoveJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag);
