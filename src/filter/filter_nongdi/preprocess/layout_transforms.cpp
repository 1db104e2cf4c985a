#include "layout_transforms.h"

#include <binding_edge.h>
#include <page_geometry.h>

#include <win/trace.h>

#include <cmath>
#include <utility>

namespace {

constexpr ULONGLONG kTraceLayout = 0x10;

struct Box {
  double W, H, mx, my, TW, TH, tx, ty;
};

Box PageBox(const PageProperty& page) {
  Box b{From600Dpi(page.mediaWidth),    From600Dpi(page.mediaHeight),  From600Dpi(page.mediaMarginX),
        From600Dpi(page.mediaMarginY),  From600Dpi(page.targetWidth),  From600Dpi(page.targetHeight),
        From600Dpi(page.targetMarginX), From600Dpi(page.targetMarginY)};
  if (page.portrait == 0) {
    std::swap(b.W, b.H);
    std::swap(b.mx, b.my);
    std::swap(b.TW, b.TH);
    std::swap(b.tx, b.ty);
  }
  return b;
}

// The edge of the turned content that lies on the given edge of the paper.
int TurnEdge(int edge) {
  static const int kTurned[] = {0, 4, 1, 2, 3};
  return edge >= 1 && edge <= 4 ? kTurned[edge] : edge;
}

double TruncatedScale(double contentWidth, double contentHeight, double targetWidth, double targetHeight, int turn) {
  double sx = turn ? targetWidth / contentHeight : targetWidth / contentWidth;
  double sy = turn ? targetHeight / contentWidth : targetHeight / contentHeight;
  return std::trunc((sx < sy ? sx : sy) * 1000000.0) / 1000000.0;
}

HRESULT WriteFitCanvas(CanvasStack* canvases, BufferedStreamWriter* writer, const JobProperty& job,
                       const PageProperty& page, const Box& b) {
  double contentW = b.W - 2 * b.mx, contentH = b.H - 2 * b.my;
  double B = b.TW - 2 * b.tx, C = b.TH - 2 * b.ty;
  // A target that could not be read, or a page without content, has nothing
  // to fit to: the page goes on at its own size.
  if (!(contentW > 0 && contentH > 0 && B > 0 && C > 0)) {
    TRACE_WARNING(kTraceLayout, "fit skipped: content %f x %f, target %f x %f", contentW, contentH, B, C);
    return S_OK;
  }
  double scale = 1;
  int turn = 0;
  FitScale(contentW, contentH, B, C, &scale, &turn);
  int edge = job.bindingEdge;
  double g = 0;
  if (edge != 0) {
    AdjustBindingEdge(page.portrait, job.twoSided, page.pageNumber, page.portraitReversed, page.landscapeReversed,
                      &edge);
    g = FromMm(job.bindingGutterMm);
    if (turn) edge = TurnEdge(edge);
    double reducedB = B, reducedC = C;
    if (GutterAcross(edge)) reducedB -= g;
    if (GutterDown(edge)) reducedC -= g;
    if (reducedB > 0 && reducedC > 0) {
      // The turn stays as the whole target decided it.
      scale = TruncatedScale(contentW, contentH, reducedB, reducedC, turn);
    } else {
      TRACE_WARNING(kTraceLayout, "gutter %f leaves no room; fitted without it", g);
      edge = 0;
    }
  }
  double cw = turn ? b.H : b.W, ch = turn ? b.W : b.H;
  HRESULT hr = S_OK;
  if (scale != 1) {
    double ox = (1 - scale) * b.tx, oy = (1 - scale) * b.ty;
    if (edge != kBindNone && !BindingGutterOffset(edge, scale, g, {b.tx, b.ty}, {b.TW, b.TH}, {cw, ch}, &ox, &oy))
      ox = oy = 0;
    hr = writer->WriteFormat(u"<Canvas RenderTransform=\"%f,0,0,%f,%f,%f\"", scale, scale, ox, oy);
    if (SUCCEEDED(hr)) {
      hr = edge != 0 ? writer->WriteFormat(u" Clip=\"M%f,%fL%f,%fL%f,%fL%f,%fZ\">", 0.0, 0.0, cw, 0.0, cw, ch, 0.0, ch)
                     : writer->WriteString(u">");
    }
    hr = canvases->Opened(hr);
  }
  // A quarter turn is needed whatever the scale: without it a page that
  // fits exactly would be printed across the paper. Turned to the left, the
  // content only moves down.
  if (SUCCEEDED(hr) && turn) {
    QuarterTurn t = QuarterTurnOf(1, b.W, b.H);
    hr = canvases->Opened(
        writer->WriteFormat(u"<Canvas RenderTransform=\"%d,%d,%d,%d,0,%f\">", t.m11, t.m12, t.m21, t.m22, t.dy));
  }
  return hr;
}

}  // namespace

void FitScale(double contentWidth, double contentHeight, double targetWidth, double targetHeight, double* scale,
              int* turn) {
  *turn = (contentWidth < contentHeight) != (targetWidth < targetHeight) ? 1 : 0;
  *scale = TruncatedScale(contentWidth, contentHeight, targetWidth, targetHeight, *turn);
}

HRESULT WriteLayoutCanvas(CanvasStack* canvases, BufferedStreamWriter* writer, const JobProperty* job,
                          const PageProperty* page, double sourceHeight, double sourceWidth) {
  if (!canvases || !writer || !job || !page) return E_POINTER;
  canvases->SetWriter(writer);
  Box b = PageBox(*page);
  HRESULT hr = S_OK;
  if (page->fitToPage == 1 && job->layoutType == 0) hr = WriteFitCanvas(canvases, writer, *job, *page, b);
  if (SUCCEEDED(hr) && page->scalingPercent != 100) {
    if (page->scalingPercent > 0) {
      double s = page->scalingPercent / 100.0;
      hr = canvases->Opened(writer->WriteFormat(u"<Canvas RenderTransform=\"%f,0,0,%f,%f,%f\">", s, s,
                                                (1 - s) * b.W / 2, (1 - s) * b.my));
    } else {
      TRACE_WARNING(kTraceLayout, "page scaling %d%% ignored", static_cast<int>(page->scalingPercent));
    }
  }
  if (SUCCEEDED(hr)) {
    hr = writer->WriteFormat(u"<Canvas Clip=\"M0,0L%f,0L%f,%fL0,%fZ\">", sourceWidth, sourceWidth, sourceHeight,
                             sourceHeight);
  }
  return hr;
}
