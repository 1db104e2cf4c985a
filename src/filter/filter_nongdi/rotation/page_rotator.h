// Rewrites one sheet: its start tag (Width and Height exchanged for a
// quarter turn), then Canvas elements for the page offsets, the turn and
// the binding gutter around the sheet's body, copied byte for byte.
#pragma once

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

#include <win/comptr.h>
#include <win/printstreams.h>

class PageRotator {
 public:
  // Holds its own reference to `in`; `out` stays the caller's, who closes
  // it only when Rewrite succeeded.
  PageRotator(IPrintWriteStream* out, IPrintReadStream* in, const JobProperty* job, const PageProperty* sheet,
              int quarterTurns);
  ~PageRotator();
  PageRotator(const PageRotator&) = delete;
  PageRotator& operator=(const PageRotator&) = delete;

  HRESULT Rewrite();

  HRESULT WriteOffsetCanvas();
  HRESULT WriteRotationCanvas();
  HRESULT WriteGutterCanvas();

 private:
  ComPtr<IPrintReadStream> in_;
  BufferedStreamWriter writer_;
  int quarterTurns_;
  int bindingEdge_;
  const JobProperty* job_;
  const PageProperty* sheet_;
  // 1/96 inch.
  double width_, height_, marginX_, marginY_;
  double leftOffset_, topOffset_;
  CanvasStack canvases_{&writer_};
};
