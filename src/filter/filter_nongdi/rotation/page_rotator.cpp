#include "page_rotator.h"

#include "sheet_turns.h"

#include <binding_edge.h>
#include <page_geometry.h>
#include <page_markup.h>

#include <utility>

PageRotator::PageRotator(IPrintWriteStream* out, IPrintReadStream* in, const JobProperty* job,
                         const PageProperty* sheet, int quarterTurns)
    : in_(in),
      writer_(out, false),
      quarterTurns_(quarterTurns & 3),
      bindingEdge_(job->bindingEdge),
      job_(job),
      sheet_(sheet),
      width_(From600Dpi(sheet->targetWidth)),
      height_(From600Dpi(sheet->targetHeight)),
      marginX_(From600Dpi(sheet->targetMarginX)),
      marginY_(From600Dpi(sheet->targetMarginY)),
      leftOffset_(FromTenthMm(job->pageLeftOffset)),
      topOffset_(FromTenthMm(job->pageTopOffset)) {}

PageRotator::~PageRotator() { writer_.FreeBuffer(); }

HRESULT PageRotator::Rewrite() {
  if (!in_) return E_POINTER;
  HRESULT hr = writer_.Allocate(kMarkupWriterBytes);
  SourcePage page;
  if (SUCCEEDED(hr)) hr = page.Open(in_.Get());
  size_t offset = 0;
  if (SUCCEEDED(hr))
    hr = CopyStartTagSwapSize(page.buffer.get(), page.chunk, quarterTurns_ % 2 == 1, &writer_, &offset);
  if (SUCCEEDED(hr)) hr = WriteOffsetCanvas();
  if (SUCCEEDED(hr)) hr = WriteRotationCanvas();
  if (SUCCEEDED(hr)) hr = WriteGutterCanvas();
  if (SUCCEEDED(hr)) hr = writer_.WriteBytes(page.buffer.get() + offset, page.chunk - offset);
  if (SUCCEEDED(hr)) hr = writer_.CopyFromStream(in_.Get(), page.BodyLeft());
  if (SUCCEEDED(hr)) hr = canvases_.ClosePage();
  return hr;
}

HRESULT PageRotator::WriteOffsetCanvas() {
  // A page may be moved left or up as well as right or down.
  if (job_->pageLeftOffset == 0 && job_->pageTopOffset == 0) return S_OK;
  return canvases_.Opened(writer_.WriteFormatA("<Canvas RenderTransform=\"1,0,0,1,%f,%f\">", leftOffset_, topOffset_));
}

HRESULT PageRotator::WriteRotationCanvas() {
  if (quarterTurns_ == 0) return S_OK;
  bool portrait = sheet_->portrait != 0;
  // The content's own width and height before the turn.
  double w = portrait ? width_ : height_, h = portrait ? height_ : width_;
  QuarterTurn t = QuarterTurnOf(quarterTurns_, w, h);
  return canvases_.Opened(
      writer_.WriteFormatA("<Canvas RenderTransform=\"%d,%d,%d,%d,%f,%f\">", t.m11, t.m12, t.m21, t.m22, t.dx, t.dy));
}

HRESULT PageRotator::WriteGutterCanvas() {
  if (!GutterApplies(*job_, *sheet_)) return S_OK;
  double gutter = FromMm(job_->bindingGutterMm);
  double w = width_, h = height_, mx = marginX_, my = marginY_;
  if (!sheet_->portrait) {
    std::swap(w, h);
    std::swap(mx, my);
  }
  double printableW = w - 2 * mx, printableH = h - 2 * my;
  int edge = bindingEdge_;
  AdjustBindingEdge(sheet_->portrait, job_->twoSided, sheet_->pageNumber, sheet_->portraitReversed,
                    sheet_->landscapeReversed, &edge);
  bindingEdge_ = edge;
  double length = GutterDown(edge) ? printableH : printableW;
  // A gutter as wide as the printable area leaves nothing to draw.
  if (length <= gutter || length <= 0) return E_INVALIDARG;
  double s = (length - gutter) / length;
  double dx = 0, dy = 0;
  if (!BindingGutterOffset(edge, s, gutter, {mx, my}, {w, h}, {w, h}, &dx, &dy)) return S_OK;
  HRESULT hr = writer_.WriteFormatA("<Canvas RenderTransform=\"%6f,0,0,%6f,%6f,%6f\"", s, s, dx, dy);
  if (SUCCEEDED(hr)) hr = writer_.WriteFormatA(" Clip=\"M%f,%fL%f,%fL%f,%fL%f,%fZ\">", 0.0, 0.0, w, 0.0, w, h, 0.0, h);
  return canvases_.Opened(hr);
}
