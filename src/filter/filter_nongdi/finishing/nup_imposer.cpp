#include "nup_imposer.h"

#include <page_geometry.h>
#include <page_markup.h>
#include <xd_exception.h>

#include <win/rpc.h>
#include <win/trace.h>

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr ULONGLONG kTraceNup = 0x10;
constexpr double kBorderThickness = 0.32;
constexpr double kBorderInset = kBorderThickness / 2;
constexpr int kVerticalDashOffset = 80;
constexpr double kDot = 16.285714285714285;

struct GridSize {
  UINT32 landscapeColumns, landscapeRows;
};

GridSize GridFor(INT32 pagesPerSheet) {
  switch (pagesPerSheet) {
    case 2:
      return {2, 1};
    case 4:
      return {2, 2};
    case 6:
      return {3, 2};
    case 8:
      return {4, 2};
    case 9:
      return {3, 3};
    case 16:
      return {4, 4};
    default:
      return {1, 1};
  }
}

// m11..m22 of `m` times the turn. Each entry of the product is one entry of
// m, negated or not, and is taken so rather than as a sum, which would make
// a negated zero a plain one and change the mark-up ("-0.000000").
void TurnAfter(float m[6], const QuarterTurn& q) {
  auto term = [](float a, float b, int ra, int rb) {
    return ra != 0 ? static_cast<float>(ra) * a : static_cast<float>(rb) * b;
  };
  float m11 = m[0], m12 = m[1], m21 = m[2], m22 = m[3];
  m[0] = term(m11, m12, q.m11, q.m21);
  m[1] = term(m11, m12, q.m12, q.m22);
  m[2] = term(m21, m22, q.m11, q.m21);
  m[3] = term(m21, m22, q.m12, q.m22);
}

// The dash values of a border style, in line thicknesses; none for a solid
// line (and for a style this filter does not know).
std::vector<double> DashesOf(INT32 style) {
  switch (style) {
    case 2:
      return {52, 32};
    case 3:
      return {kDot, 32};
    case 4:
      return {kDot, 32, 52, 32};
    case 5:
      return {52, 32, kDot, 32, kDot, 32};
    default:
      return {};
  }
}

HRESULT WriteLine(BufferedStreamWriter* writer, INT32 style, bool vertical, double x0, double y0, double x1,
                  double y1) {
  HRESULT hr = writer->WriteFormatA(
      "<Path StrokeStartLineCap=\"Square\" StrokeEndLineCap=\"Square\" Stroke=\"#000000\" "
      "StrokeThickness=\"%.2f\" Data=\"M%.2f,%.2fL%.2f,%.2f\" ",
      kBorderThickness, x0, y0, x1, y1);
  std::vector<double> dashes = DashesOf(style);
  if (SUCCEEDED(hr) && !dashes.empty()) {
    hr = writer->WriteFormatA("StrokeDashArray=\"");
    for (size_t i = 0; SUCCEEDED(hr) && i < dashes.size(); ++i)
      hr = writer->WriteFormatA(i ? " %.2f" : "%.2f", dashes[i]);
    if (SUCCEEDED(hr)) hr = writer->WriteFormatA("\" ");
    if (SUCCEEDED(hr) && vertical) hr = writer->WriteFormatA("StrokeDashOffset=\"%d\"", kVerticalDashOffset);
  }
  if (SUCCEEDED(hr)) hr = writer->WriteFormatA("/>");
  return hr;
}

}  // namespace

NupGrid::NupGrid(INT32 landscape, INT32 pagesPerSheet, INT32 dir, INT32 firstPortrait)
    : landscapeSheet(landscape), direction(dir), firstPagePortrait(firstPortrait) {
  GridSize size = GridFor(pagesPerSheet);
  columns = landscape ? size.landscapeColumns : size.landscapeRows;
  rows = landscape ? size.landscapeRows : size.landscapeColumns;
}

void NupGrid::BuildOrderTable() {
  order.assign(static_cast<size_t>(columns) * rows, 0);
  for (UINT32 i = 0; i < rows; ++i) {
    for (UINT32 k = 0; k < columns; ++k) {
      UINT32 entry;
      switch (direction) {
        case 1:
          entry = k * rows + i;
          break;
        case 2:
          entry = (i + 1) * columns - k - 1;
          break;
        case 3:
          entry = (columns - k - 1) * rows + i;
          break;
        default:
          entry = i * columns + k;
          break;
      }
      order[i * columns + k] = entry;
    }
  }
}

void NupGrid::ComputeCellTransform(float w, float h, float mx, float my, INT32 pagePortrait, float m[6]) const {
  float cw = areaWidth / static_cast<float>(columns), ch = areaHeight / static_cast<float>(rows);
  float wp = w - 2 * mx, hp = h - 2 * my;
  // 1 a quarter turn to the right, 3 a quarter to the left.
  int turn = 0;
  bool leftToRight = direction == 0 || direction == 1;
  if (!pagePortrait != !firstPagePortrait) {
    // A page across the job's orientation is turned so that its top edge
    // faces the way the pages run.
    if (firstPagePortrait)
      turn = leftToRight ? 3 : 1;
    else
      turn = leftToRight ? 1 : 3;
  }
  // The turn follows what the matrix did so far (m times the turn); counted
  // against the clock, a quarter to the right is three.
  if (turn != 0) TurnAfter(m, QuarterTurnOf(4 - turn, 0, 0));
  float s = turn == 0 ? std::min(cw / wp, ch / hp) : std::min(cw / hp, ch / wp);
  for (int i = 0; i < 4; ++i) m[i] *= s;
  float ax, ay;
  if (turn == 0) {
    ax = s * wp / 2, ay = s * hp / 2;
  } else if (turn == 1) {
    ax = cw - s * hp / 2, ay = s * wp / 2;
  } else {
    ax = s * hp / 2, ay = ch - s * wp / 2;
  }
  for (UINT32 j = 0; j < rows; ++j) {
    bool found = false;
    for (UINT32 k = 0; k < columns && !found; ++k) {
      if (order[j * columns + k] == static_cast<UINT32>(cellIndex)) {
        ax += static_cast<float>(k) * cw;
        ay += static_cast<float>(j) * ch;
        found = true;
      }
    }
    if (found) break;
  }
  m[4] += ax - ((w / 2) * m[0] - (h / 2) * m[1]);
  m[5] += ay - ((h / 2) * m[3] - (w / 2) * m[2]);
}

HRESULT NupCell::Write(BufferedStreamWriter* writer, INT32 pagePortrait) {
  if (!writer || !stream_) return E_POINTER;
  SourcePage source;
  HRESULT hr = source.Open(stream_);
  size_t offset = 0;
  if (SUCCEEDED(hr)) hr = CollectNamespaceDeclarations(source.buffer.get(), source.chunk, &offset, &namespaces_);
  if (FAILED(hr)) return hr;
  float m[6] = {1, 0, 0, 1, 0, 0};
  grid_.ComputeCellTransform(width_, height_, marginX_, marginY_, pagePortrait, m);
  float w = width_, h = height_, mx = marginX_, my = marginY_;
  CanvasStack canvases(writer);
  hr = writer->WriteFormatA(
      "<Canvas RenderTransform=\"%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\" "
      "Clip=\"M%.6f,%.6fL%.6f,%.6fL%.6f,%.6fL%.6f,%.6fZ\" ",
      m[0], m[1], m[2], m[3], m[4], m[5], mx, my, w - mx, my, w - mx, h - my, mx, h - my);
  for (size_t i = 0; SUCCEEDED(hr) && i < namespaces_.size(); ++i)
    hr = writer->WriteFormatA(i ? " %s" : "%s", namespaces_[i].c_str());
  if (SUCCEEDED(hr)) hr = canvases.Opened(writer->WriteFormatA(">"));
  if (SUCCEEDED(hr)) hr = writer->WriteBytes(source.buffer.get() + offset, source.chunk - offset);
  if (SUCCEEDED(hr)) hr = writer->CopyFromStream(stream_, source.BodyLeft());
  if (SUCCEEDED(hr)) hr = canvases.CloseAll();
  return hr;
}

NupImposer::NupImposer(PageResourceCopier* pageCopier, JobProperty* jobRecord, PagePropertyList* list,
                       PagePropertyNode* firstNode)
    : job(jobRecord), copier(pageCopier), records(list), sheetNode(firstNode) {
  INT32 n = job->layout.nup.pagesPerSheet;
  landscapeSheet = NupSheetIsLandscape(n, job->firstPagePortrait);
  INT32 direction = job->firstPagePortrait ? job->layout.nup.portraitOrder : job->layout.nup.landscapeOrder;
  grid = std::make_unique<NupGrid>(landscapeSheet, n, direction, job->firstPagePortrait);
  grid->BuildOrderTable();
}

NupImposer::~NupImposer() { CloseSheet(); }

void NupImposer::CloseSheet() {
  if (sheetStream) sheetStream->Close();
  sheetStream.Reset();
  sheetPage.Reset();
  sheetCanvases = CanvasStack();
  writer.reset();
  sheetResult = S_OK;
}

HRESULT NupImposer::StartSheet(IXpsDocumentConsumer* consumer, float b, float d, float mx, float my) {
  UUID id{};
  RPC_WSTR text = nullptr;
  if (UuidCreate(&id) != RPC_S_OK || UuidToStringW(&id, &text) != RPC_S_OK || !text) return E_FAIL;
  std::u16string name = u"/NUpPage_";
  name += text;
  name += u".xml";
  RpcStringFreeW(&text);

  HRESULT hr = FinishSheet(consumer);
  if (FAILED(hr)) return hr;
  ComPtr<IFixedPage> page;
  ComPtr<IPrintWriteStream> stream;
  hr = consumer->GetNewEmptyPart(name.c_str(), IID_IFixedPage, page.ReleaseAndGetVoidAddress(),
                                 stream.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !page || !stream) return FAILED(hr) ? hr : E_UNEXPECTED;
  sheetPage = std::move(page);
  sheetStream = std::move(stream);
  writer.reset(new (std::nothrow) BufferedStreamWriter(sheetStream.Get(), false));
  hr = writer ? writer->Allocate(kMarkupWriterBytes) : E_OUTOFMEMORY;
  float width = landscapeSheet ? 2 * my + d : 2 * mx + b;
  float height = landscapeSheet ? 2 * mx + b : 2 * my + d;
  float dx = landscapeSheet ? my : mx, dy = landscapeSheet ? mx : my;
  sheetCanvases = CanvasStack(writer.get());
  if (SUCCEEDED(hr))
    hr =
        sheetCanvases.Opened(writer->WriteFormatA("<FixedPage Width=\"%.2f\" Height=\"%.2f\" xml:lang=\"und\" "
                                                  "xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                                                  "<Canvas RenderTransform=\"1,0,0,1,%.2f,%.2f\">",
                                                  width, height, dx, dy));
  if (FAILED(hr)) CloseSheet();
  return hr;
}

HRESULT NupImposer::PlacePage(IXpsDocumentConsumer* consumer, IFixedPage* page, const PageProperty& r) {
  if (!consumer || !page) return E_POINTER;
  float mx = From600DpiFloat(r.targetMarginX), my = From600DpiFloat(r.targetMarginY);
  float b = From600DpiFloat(r.targetWidth) - 2 * mx, d = From600DpiFloat(r.targetHeight) - 2 * my;
  float w = From600DpiFloat(r.portrait ? r.mediaWidth : r.mediaHeight);
  float h = From600DpiFloat(r.portrait ? r.mediaHeight : r.mediaWidth);
  HRESULT hr = S_OK;
  if (!sheetStream || b != lastWidth || d != lastHeight) {
    hr = StartSheet(consumer, b, d, mx, my);
    lastWidth = b, lastHeight = d, placed = 0;
    if (FAILED(hr)) {
      TRACE_ERROR(kTraceNup, "sheet for page %d not started (0x%08X)", r.pageNumber, static_cast<unsigned>(hr));
      return hr;
    }
    ComPtr<IPartPrintTicket> ticket;
    if (SUCCEEDED(page->GetPrintTicket(ticket.ReleaseAndGetAddressOf())) && ticket)
      sheetPage->SetPrintTicket(ticket.Get());
    if (r.pageNumber != 1) sheetNode = records->Next(sheetNode);
    hr = sheetNode ? records->Write(sheetNode, r) : E_UNEXPECTED;
    if (FAILED(hr)) {
      // A sheet without its record would take another sheet's downstream.
      TRACE_ERROR(kTraceNup, "no record node for the sheet of page %d", r.pageNumber);
      CloseSheet();
      return hr;
    }
  }
  grid->areaWidth = landscapeSheet ? d : b;
  grid->areaHeight = landscapeSheet ? b : d;
  grid->cellIndex = placed;

  ComPtr<IPrintReadStream> stream;
  hr = page->GetStream(stream.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && !stream) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) {
    NupCell cell(stream.Get(), *grid, w, h, mx, my);
    hr = cell.Write(writer.get(), r.portrait);
  }
  if (FAILED(hr)) {
    // Half a page in the sheet's mark-up: the sheet cannot be sent.
    TRACE_ERROR(kTraceNup, "page %d not placed (0x%08X)", r.pageNumber, static_cast<unsigned>(hr));
    if (SUCCEEDED(sheetResult)) sheetResult = hr;
    return hr;
  }
  hr = copier->CopyResources(page, sheetPage.Get());
  ++placed;
  if (SUCCEEDED(hr) && static_cast<UINT32>(placed) >= grid->Cells()) {
    hr = FinishSheet(consumer);
    placed = 0;
  }
  return hr;
}

HRESULT NupImposer::WriteBorders() {
  INT32 style = job->layout.nup.borderStyle;
  if (style == 0) return S_OK;
  double across = landscapeSheet ? lastHeight : lastWidth, down = landscapeSheet ? lastWidth : lastHeight;
  double B = across - kBorderThickness, A = down - kBorderThickness;
  HRESULT hr = S_OK;
  for (UINT32 i = 0; SUCCEEDED(hr) && i <= grid->columns; ++i) {
    double x = i * B / grid->columns + kBorderInset;
    hr = WriteLine(writer.get(), style, true, x, kBorderInset, x, A + kBorderInset);
  }
  for (UINT32 i = 0; SUCCEEDED(hr) && i <= grid->rows; ++i) {
    double y = i * A / grid->rows + kBorderInset;
    hr = WriteLine(writer.get(), style, false, kBorderInset, y, B + kBorderInset, y);
  }
  return hr;
}

HRESULT NupImposer::FinishSheet(IXpsDocumentConsumer* consumer) {
  if (!consumer) return E_POINTER;
  HRESULT hr = S_OK;
  if (sheetStream) {
    hr = sheetResult;
    try {
      if (SUCCEEDED(hr)) hr = WriteBorders();
      if (SUCCEEDED(hr)) hr = sheetCanvases.ClosePage();
    } catch (const CXDException& e) {
      hr = e.GetHResult();
    }
    sheetStream->Close();
    sheetStream.Reset();
  }
  if (sheetPage) {
    if (SUCCEEDED(hr)) {
      hr = consumer->SendFixedPage(sheetPage.Get());
    } else {
      TRACE_ERROR(kTraceNup, "sheet not written (0x%08X); it is not sent", static_cast<unsigned>(hr));
    }
  }
  CloseSheet();
  return hr;
}
