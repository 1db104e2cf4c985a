#include "booklet_imposer.h"

#include <page_geometry.h>
#include <page_markup.h>

#include <win/trace.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

namespace {

constexpr ULONGLONG kTraceBooklet = 0x10;
constexpr char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

std::u16string SideName(int set, int side) {
  char name[260];
  std::snprintf(name, sizeof name, "booklet%u_%u.fpage", static_cast<unsigned>(set), static_cast<unsigned>(side));
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

}  // namespace

BookletSheetSet::BookletSheetSet(IXpsDocumentConsumer* consumer, const JobProperty* job, const PageProperty& first,
                                 int pageCount, int setIndex)
    : consumer(consumer),
      job(job),
      pageCount(pageCount),
      setIndex(setIndex),
      pagesPerSide(job->layout.booklet.twoPagesBooklet ? 4 : 2),
      firstPortrait(job->firstPagePortrait != 0),
      rightToLeft(job->layout.booklet.rightToLeft != 0),
      gutter(FromTenthMm(job->layout.booklet.bookletGutter)),
      PW(From600Dpi(first.targetWidth - 2 * first.targetMarginX)),
      PH(From600Dpi(first.targetHeight - 2 * first.targetMarginY)),
      SX(From600Dpi(first.targetMarginX)),
      SY(From600Dpi(first.targetMarginY)),
      w(From600Dpi(first.targetWidth)),
      h(From600Dpi(first.targetHeight)) {
  int signature = job->layout.booklet.signaturePages;
  int folded = signature > 0 ? signature : pagesPerSide * 2;
  int n = pageCount > 0 ? pageCount : 1;
  sideCount = folded * ((n - 1) / folded + 1) / pagesPerSide;
  foldPages = signature > 0 ? signature : sideCount * pagesPerSide;
}

BookletSheetSet::~BookletSheetSet() {
  for (BookletSide& side : sides) {
    side.writer.reset();
    SafeRelease(side.stream);
    SafeRelease(side.page);
  }
}

HRESULT BookletSheetSet::CreateSides() {
  try {
    sides.resize(static_cast<size_t>(sideCount));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  double width = 2 * SX + PW, height = 2 * SY + PH;
  if (!firstPortrait) std::swap(width, height);
  for (int i = 0; i < sideCount; ++i) {
    BookletSide& side = sides[static_cast<size_t>(i)];
    std::u16string name = SideName(setIndex + 1, i + 1);
    HRESULT hr =
        consumer->GetNewEmptyPart(name.c_str(), IID_IFixedPage, reinterpret_cast<void**>(&side.page), &side.stream);
    if (SUCCEEDED(hr) && (!side.page || !side.stream)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
      side.writer.reset(new (std::nothrow) BufferedStreamWriter(side.stream, false));
      hr = side.writer ? side.writer->Allocate(static_cast<INT32>(kPageChunkBytes)) : E_OUTOFMEMORY;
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
      SafeRelease(side.stream);
      SafeRelease(side.page);
      sides.resize(static_cast<size_t>(i));
      return hr;
    }
  }
  return S_OK;
}

BookletSheetSet::Slot BookletSheetSet::ComputeSlot(int p) const {
  int n = foldPages;
  int e = std::min(p - 1, n - p);
  bool odd = p % 2 == 1;
  if (pagesPerSide == 2) {
    int kind = odd ? 1 : 0;
    if (!firstPortrait && !rightToLeft) kind = 1 - kind;
    return {e, kind};
  }
  int kind = (e % 4 == 0 || e % 4 == 3) ? (odd ? 4 : 3) : (odd ? 2 : 5);
  auto remap = [&](int a, int b, int c, int d) {
    // kinds 5, 4, 3, 2 become a, b, c, d
    switch (kind) {
      case 5:
        kind = a;
        break;
      case 4:
        kind = b;
        break;
      case 3:
        kind = c;
        break;
      case 2:
        kind = d;
        break;
    }
  };
  if (firstPortrait && rightToLeft)
    remap(4, 5, 2, 3);
  else if (!firstPortrait && !rightToLeft)
    remap(2, 3, 4, 5);
  else if (!firstPortrait && rightToLeft)
    remap(3, 2, 5, 4);
  return {e / 2, kind};
}

double BookletSheetSet::ComputeScale() const {
  if (pw <= 0 || ph <= 0) return 0;
  if (pagesPerSide == 2) return std::min((PH / 2 - gutter) / pw, (PW - a0) / ph);
  return std::min((PW / 2) / pw, (PH / 2 - gutter) / ph);
}

void BookletSheetSet::ComputeOffsets(double s, int k, double* x, double* y) const {
  double e = (k == 0 || k == 1) ? s * pw : s * ph;
  bool fits = (PH / 2 - e) / 2 >= gutter;
  double X, Y;
  if (k >= 2) {
    X = (PW / 2 - s * pw) / 2 + (1 - s) * SX;
    if (k == 3 || k == 5) X += PW / 2;
    Y = (1 - s) * SY;
    if (fits) {
      Y += (PH / 2 - s * ph) / 2;
    } else {
      if (k == 4 || k == 5) Y += 2 * a8;
      if (!portrait && s * ph > PH / 2 - gutter) Y += (PH / 2 - gutter) - s * ph;
    }
    if (k == 4 || k == 5) Y += PH / 2;
  } else {
    X = (1 - s) * SX + (portrait ? PW - s * ph - a0 : a0);
    Y = (1 - s) * SY;
    if (!firstPortrait) Y += PH / 2 - s * pw;
    if (fits) {
      Y += (firstPortrait ? 1 : -1) * (PH / 2 - s * pw) / 2;
    } else if (k == 1 && firstPortrait) {
      Y += PH / 2 - s * pw;
    } else if (k == 0 && !firstPortrait) {
      Y -= PH / 2 - s * pw;
    }
    if (k == 1) Y += PH / 2;
  }
  *x = X;
  *y = Y;
}

HRESULT BookletSheetSet::PlacePage(IPrintReadStream* stream, IFixedPage* page, const PageProperty& r) {
  if (!stream || !page) return E_POINTER;
  int position = r.pageNumber;
  if (position < 1 || position > foldPages) return E_INVALIDARG;
  pw = From600Dpi(r.mediaWidth - 2 * r.mediaMarginX);
  ph = From600Dpi(r.mediaHeight - 2 * r.mediaMarginY);
  px = From600Dpi(r.mediaMarginX);
  py = From600Dpi(r.mediaMarginY);
  W = From600Dpi(r.mediaWidth);
  H = From600Dpi(r.mediaHeight);
  portrait = r.portrait != 0;
  if (position == 1) {
    firstScale = ComputeScale();
    a0 = (PW - firstScale * ph) / 2;
    a8 = (PH / 2 - firstScale * ph) / 2;
  }
  scale = r.fitToPage ? ComputeScale() : firstScale;
  Slot slot = ComputeSlot(position);
  if (slot.side < 0 || static_cast<size_t>(slot.side) >= sides.size()) return E_FAIL;
  BookletSide& side = sides[static_cast<size_t>(slot.side)];
  HRESULT hr = WritePage(stream, slot.kind, side);
  if (SUCCEEDED(hr)) hr = copier.CopyResources(page, side.page);
  // A side holding half a page's mark-up must not go to the printer.
  if (FAILED(hr) && SUCCEEDED(side.failure)) side.failure = hr;
  return hr;
}

int BookletSheetSet::TurnType() const {
  bool four = pagesPerSide == 4;
  if (firstPortrait) {
    if (portrait) return four ? 0 : (rightToLeft ? 1 : 3);
    return four ? (rightToLeft ? 3 : 1) : 0;
  }
  if (portrait) return four ? 1 : 2;
  return four ? (rightToLeft ? 0 : 2) : (rightToLeft ? 1 : 3);
}

HRESULT BookletSheetSet::WritePage(IPrintReadStream* stream, int kind, BookletSide& side) {
  SourcePage source;
  HRESULT hr = source.Open(stream);
  size_t offset = 0;
  std::vector<std::string> declarations;
  if (SUCCEEDED(hr)) hr = CollectNamespaceDeclarations(source.buffer.get(), source.chunk, &offset, &declarations);
  CanvasStack canvases(side.writer.get());
  if (SUCCEEDED(hr)) hr = WritePlacement(kind, side, declarations, &canvases);
  if (SUCCEEDED(hr)) hr = side.writer->WriteBytes(source.buffer.get() + offset, source.chunk - offset);
  if (SUCCEEDED(hr)) hr = side.writer->CopyFromStream(stream, source.BodyLeft());
  if (SUCCEEDED(hr)) hr = canvases.CloseAll();
  return hr;
}

HRESULT BookletSheetSet::WritePlacement(int kind, BookletSide& side, const std::vector<std::string>& declarations,
                                        CanvasStack* canvases) {
  if (!side.writer) return E_FAIL;
  if (!(scale > 0)) return E_FAIL;
  double s = scale;
  int turn = TurnType();
  double X = 0, Y = 0;
  ComputeOffsets(s, kind, &X, &Y);
  if (pagesPerSide == 4) {
    if (std::floor(s * ph) > std::ceil(PH / 2 - gutter) && ph >= PH) ph = PH;
    double A = (PW / 2) / s - pw;
    if (A < 0) {
      px += -A / 2;
      pw += A;
    }
  }
  if (!portrait) {
    std::swap(pw, ph);
    std::swap(px, py);
  }
  double tx = firstPortrait ? X : Y, ty = firstPortrait ? Y : X;
  HRESULT hr = side.writer->WriteFormatA("<Canvas RenderTransform=\"%f,0,0,%f,%f,%f\" ", s, s, tx, ty);
  for (size_t i = 0; SUCCEEDED(hr) && i < declarations.size(); ++i) {
    if (i > 0) hr = side.writer->WriteBytes(" ", 1);
    if (SUCCEEDED(hr)) hr = side.writer->WriteBytes(declarations[i].data(), declarations[i].size());
  }
  if (SUCCEEDED(hr)) hr = canvases->Opened(side.writer->WriteBytes(">", 1));
  if (SUCCEEDED(hr)) hr = canvases->Opened(WriteTurnClipCanvas(side, turn));
  return hr;
}

HRESULT BookletSheetSet::WriteTurnClipCanvas(BookletSide& side, int turn) {
  // The page's own width and height before the turn.
  QuarterTurn t = QuarterTurnOf(turn, portrait ? W : H, portrait ? H : W);
  return side.writer->WriteFormatA("<Canvas RenderTransform=\"%d,%d,%d,%d,%f,%f\" Clip=\"M%f,%fL%f,%fL%f,%fL%f,%fZ\">",
                                   t.m11, t.m12, t.m21, t.m22, t.dx, t.dy, px, py, px + pw, py, px + pw, py + ph, px,
                                   py + ph);
}

HRESULT BookletSheetSet::SendSides() {
  HRESULT last = S_OK;
  for (BookletSide& side : sides) {
    HRESULT hr = side.failure;
    if (SUCCEEDED(hr)) hr = EndFixedPage(side.writer.get());
    side.stream->Close();
    if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(side.page);
    if (FAILED(hr))
      TRACE_ERROR(kTraceBooklet, "a booklet side of set %d was not sent: 0x%08X", setIndex + 1,
                  static_cast<unsigned>(hr));
    last = hr;
  }
  return last;
}

BookletCollector::BookletCollector(IXpsDocumentConsumer* consumer, const JobProperty* job,
                                   const PageProperty& firstRecord, PagePropertyList* records)
    : consumer(consumer), job(job), firstRecord(firstRecord), records(records) {}

BookletCollector::~BookletCollector() {
  sheetSet.reset();
  ReleaseEntries();
}

void BookletCollector::ReleaseEntries() {
  for (BookletEntry& entry : entries) {
    SafeRelease(entry.stream);
    SafeRelease(entry.page);
  }
  entries.clear();
}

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
    entries.push_back({page, stream, index, record});
  } catch (const std::bad_alloc&) {
    TRACE_ERROR(kTraceBooklet, "page %d could not be kept for its booklet", record.pageNumber);
    return S_OK;
  }
  page->AddRef();
  stream->AddRef();
  if (signature > 0 && entries.size() == static_cast<size_t>(signature)) Flush();
  return S_OK;
}

HRESULT BookletCollector::Flush() {
  if (entries.empty()) return S_OK;
  int n = static_cast<int>(entries.size());
  sheetSet.reset(new (std::nothrow) BookletSheetSet(consumer, job, firstRecord, n, bookletIndex));
  ++bookletIndex;
  if (!sheetSet) {
    ReleaseEntries();
    return E_FAIL;
  }
  sheetSet->CreateSides();
  for (BookletEntry& entry : entries) {
    HRESULT placed = sheetSet->PlacePage(entry.stream, entry.page, entry.record);
    if (FAILED(placed))
      TRACE_ERROR(kTraceBooklet, "page %d of booklet set %d was not placed: 0x%08X", entry.record.pageNumber,
                  bookletIndex, static_cast<unsigned>(placed));
    // The rotation filter reads one record per side, and every side is
    // laid out from the job's first page.
    records->SetAt(entry.index, firstRecord);
  }
  ReleaseEntries();
  HRESULT hr = sheetSet->SendSides();
  sheetSet.reset();
  return hr;
}
