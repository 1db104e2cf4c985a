#include "booklet_imposer.h"

#include <failure_reason.h>
#include <page_markup.h>

#include <win/trace.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr ULONGLONG kTraceBooklet = 0x10;
constexpr char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";

std::u16string SideName(int set, int side) {
  char name[260];
  std::snprintf(name, sizeof name, "booklet%u_%u.fpage", static_cast<unsigned>(set), static_cast<unsigned>(side));
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

}  // namespace

BookletSheetSet::BookletSheetSet(IXpsDocumentConsumer* consumer, const BookletSetGeometry& geometry, int setIndex)
    : consumer(consumer), geometry(geometry), setIndex(setIndex) {}

BookletSheetSet::~BookletSheetSet() = default;

HRESULT BookletSheetSet::CreateSides() {
  const int sideCount = geometry.sideCount;
  try {
    sides.resize(static_cast<size_t>(sideCount));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  double width = 2 * geometry.SX + geometry.PW, height = 2 * geometry.SY + geometry.PH;
  if (!geometry.firstPortrait) std::swap(width, height);
  for (int i = 0; i < sideCount; ++i) {
    BookletSide& side = sides[static_cast<size_t>(i)];
    std::u16string name = SideName(setIndex + 1, i + 1);
    HRESULT hr = consumer->GetNewEmptyPart(name.c_str(), IID_IFixedPage, side.page.ReleaseAndGetVoidAddress(),
                                           side.stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && (!side.page || !side.stream)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
      side.writer.reset(new (std::nothrow) BufferedStreamWriter(side.stream.Get(), false));
      hr = side.writer ? side.writer->Allocate(kMarkupWriterBytes) : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr))
      hr = side.writer->WriteFormatA("<FixedPage Width=\"%.2f\" Height=\"%.2f\" xml:lang=\"und\" xmlns=\"%s\">", width,
                                     height, kXpsNamespace);
    if (FAILED(hr)) {
      // Pages meant for this side or a later one are dropped: there is
      // nothing to write them into.
      TRACE_ERROR(kTraceBooklet, "booklet side %d of set %d could not be made: 0x%08X", i + 1, setIndex + 1,
                  static_cast<unsigned>(hr));
      side.writer.reset();
      sides.resize(static_cast<size_t>(i));
      return hr;
    }
  }
  return S_OK;
}

int BookletSheetSet::SideOf(const PageProperty& r) const {
  BookletPlacement placement;
  if (FAILED(PlaceBookletPage(geometry, r, &placement))) return -1;
  if (placement.slot.side < 0 || static_cast<size_t>(placement.slot.side) >= sides.size()) return -1;
  return placement.slot.side;
}

HRESULT BookletSheetSet::PlacePage(IPrintReadStream* stream, IFixedPage* page, const PageProperty& r) {
  if (!stream || !page) return E_POINTER;
  BookletPlacement placement;
  HRESULT hr = PlaceBookletPage(geometry, r, &placement);
  if (hr == E_INVALIDARG) return hr;
  if (placement.slot.side < 0 || static_cast<size_t>(placement.slot.side) >= sides.size()) return E_FAIL;
  BookletSide& side = sides[static_cast<size_t>(placement.slot.side)];
  if (SUCCEEDED(hr)) hr = WritePage(stream, placement, side);
  if (SUCCEEDED(hr)) hr = copier.CopyResources(page, side.page.Get());
  // A side holding half a page's mark-up must not go to the printer.
  if (FAILED(hr) && SUCCEEDED(side.failure)) side.failure = hr;
  return hr;
}

HRESULT BookletSheetSet::WritePage(IPrintReadStream* stream, const BookletPlacement& placement, BookletSide& side) {
  if (!side.writer) return E_FAIL;
  SourcePage source;
  HRESULT hr = source.Open(stream);
  size_t offset = 0;
  std::vector<std::string> declarations;
  if (SUCCEEDED(hr)) hr = CollectNamespaceDeclarations(source.buffer.get(), source.chunk, &offset, &declarations);
  CanvasStack canvases(side.writer.get());
  if (SUCCEEDED(hr)) hr = WritePlacement(placement, side, declarations, &canvases);
  if (SUCCEEDED(hr)) hr = side.writer->WriteBytes(source.buffer.get() + offset, source.chunk - offset);
  if (SUCCEEDED(hr)) hr = side.writer->CopyFromStream(stream, source.BodyLeft());
  if (SUCCEEDED(hr)) hr = canvases.CloseAll();
  return hr;
}

HRESULT BookletSheetSet::WritePlacement(const BookletPlacement& p, BookletSide& side,
                                        const std::vector<std::string>& declarations, CanvasStack* canvases) {
  BufferedStreamWriter* writer = side.writer.get();
  HRESULT hr = writer->WriteFormatA("<Canvas RenderTransform=\"%f,0,0,%f,%f,%f\" ", p.scale, p.scale, p.x, p.y);
  for (size_t i = 0; SUCCEEDED(hr) && i < declarations.size(); ++i) {
    if (i > 0) hr = writer->WriteBytes(" ", 1);
    if (SUCCEEDED(hr)) hr = writer->WriteBytes(declarations[i].data(), declarations[i].size());
  }
  if (SUCCEEDED(hr)) hr = writer->WriteBytes(">", 1);
  hr = canvases->Opened(hr);
  if (FAILED(hr)) return hr;
  const QuarterTurn& t = p.turn;
  double x = p.clipX, y = p.clipY, w = p.clipWidth, h = p.clipHeight;
  return canvases->Opened(
      writer->WriteFormatA("<Canvas RenderTransform=\"%d,%d,%d,%d,%f,%f\" Clip=\"M%f,%fL%f,%fL%f,%fL%f,%fZ\">", t.m11,
                           t.m12, t.m21, t.m22, t.dx, t.dy, x, y, x + w, y, x + w, y + h, x, y + h));
}

HRESULT BookletSheetSet::CloseSides() {
  for (BookletSide& side : sides)
    if (side.stream) side.stream->Close();
  return S_OK;
}

HRESULT BookletSheetSet::SendSide(size_t index) {
  if (index >= sides.size() || !sides[index].stream) return E_UNEXPECTED;
  BookletSide& side = sides[index];
  HRESULT hr = side.failure;
  if (SUCCEEDED(hr)) hr = EndFixedPage(side.writer.get());
  side.stream->Close();
  if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(side.page.Get());
  if (FAILED(hr))
    TRACE_ERROR(kTraceBooklet, "a booklet side of set %d was not sent: 0x%08X", setIndex + 1,
                static_cast<unsigned>(hr));
  // What was sent is the next filter's now; the mark-up buffer goes.
  side.writer.reset();
  side.stream.Reset();
  side.page.Reset();
  return hr;
}

HRESULT BookletSheetSet::SendSides() {
  HRESULT last = S_OK;
  for (size_t i = 0; i < sides.size(); ++i)
    if (sides[i].stream) last = SendSide(i);
  return last;
}

BookletCollector::BookletCollector(IXpsDocumentConsumer* consumer, const JobProperty* job,
                                   const PageProperty& firstRecord, PagePropertyList* records)
    : consumer(consumer), job(job), firstRecord(firstRecord), records(records) {}

BookletCollector::~BookletCollector() {
  sheetSet.reset();
  ReleaseEntries();
}

void BookletCollector::ReleaseEntries() { entries.clear(); }

HRESULT BookletCollector::AddPage(IFixedPage* page, IPrintReadStream* stream, size_t index) {
  if (!page || !stream) return S_OK;
  int signature = job->layout.booklet.signaturePages;
  PageProperty record{};
  if (FAILED(records->GetAt(index, &record))) return S_OK;
  if (signature > 0) {
    int place = record.pageNumber % signature;
    record.pageNumber = place == 0 ? signature : place;
    records->SetAt(index, record);
  }
  try {
    entries.push_back({ComPtr<IFixedPage>(page), ComPtr<IPrintReadStream>(stream), index, record});
  } catch (const std::bad_alloc&) {
    TRACE_ERROR(kTraceBooklet, "page %d could not be kept for its booklet", record.pageNumber);
    return S_OK;
  }
  if (signature > 0 && entries.size() == static_cast<size_t>(signature)) return Flush();
  return S_OK;
}

HRESULT BookletCollector::Flush() {
  if (entries.empty()) return S_OK;
  int n = static_cast<int>(entries.size());
  // The set's first page sets the scale that the others follow, so it is
  // found before any page is written.
  const PageProperty* setFirst = nullptr;
  for (const BookletEntry& entry : entries)
    if (!setFirst && entry.record.pageNumber == 1) setFirst = &entry.record;
  BookletSetGeometry geometry = MakeBookletSetGeometry(*job, firstRecord, n, setFirst);
  sheetSet.reset(new (std::nothrow) BookletSheetSet(consumer, geometry, bookletIndex));
  ++bookletIndex;
  if (!sheetSet) {
    ReleaseEntries();
    return E_FAIL;
  }
  HRESULT failure = sheetSet->CreateSides();
  if (FAILED(failure))
    SetFailureReason("booklet: the sides of booklet " + std::to_string(bookletIndex) + " cannot be made");
  // The rotation filter reads one record per side, and every side is laid
  // out from the job's first page: the records change before a side goes.
  std::vector<int> sideOf;
  for (BookletEntry& entry : entries) {
    sideOf.push_back(sheetSet->SideOf(entry.record));
    records->SetAt(entry.index, firstRecord);
  }
  bool placeable = SUCCEEDED(failure) && std::find(sideOf.begin(), sideOf.end(), -1) == sideOf.end();
  HRESULT hr = placeable ? SendSideBySide(sideOf, &failure) : PlaceAll(&failure);
  ReleaseEntries();
  // The sides that were made are closed either way; none is sent when a
  // page is missing from them.
  if (FAILED(failure)) sheetSet->CloseSides();
  sheetSet.reset();
  return FAILED(failure) ? failure : hr;
}

// A page left off its side would be missing from the print, so the job
// ends, as N-up and poster jobs do.
void BookletCollector::NoteUnplaced(const BookletEntry& entry, HRESULT placed, HRESULT* failure) {
  TRACE_ERROR(kTraceBooklet, "page %d of booklet set %d was not placed: 0x%08X", entry.record.pageNumber, bookletIndex,
              static_cast<unsigned>(placed));
  if (SUCCEEDED(*failure)) {
    *failure = placed;
    SetFailureReason("booklet: page " + std::to_string(entry.index + 1) +
                     " cannot be placed on its side (the paper leaves no room for it beside the binding gutter)");
  }
}

// A set known not to print whole: every page is tried, so that each one
// left off is traced.
HRESULT BookletCollector::PlaceAll(HRESULT* failure) {
  for (BookletEntry& entry : entries) {
    HRESULT placed = sheetSet->PlacePage(entry.stream.Get(), entry.page.Get(), entry.record);
    if (FAILED(placed)) NoteUnplaced(entry, placed, failure);
  }
  return *failure;
}

// Each side is written from its pages, in the order they came, and sent
// before the next is begun: a set holds its pages and one side's mark-up,
// not every side's, and each page goes once it is on its side.
HRESULT BookletCollector::SendSideBySide(const std::vector<int>& sideOf, HRESULT* failure) {
  HRESULT last = S_OK;
  for (size_t side = 0; side < sheetSet->SideCount() && SUCCEEDED(*failure); ++side) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (sideOf[i] != static_cast<int>(side)) continue;
      BookletEntry& entry = entries[i];
      HRESULT placed = sheetSet->PlacePage(entry.stream.Get(), entry.page.Get(), entry.record);
      if (FAILED(placed)) NoteUnplaced(entry, placed, failure);
      entry.page.Reset();
      entry.stream.Reset();
    }
    if (SUCCEEDED(*failure)) last = sheetSet->SendSide(side);
  }
  return last;
}
