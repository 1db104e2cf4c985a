// The Canvas elements that fit a page to its paper, scale it and clip it to
// the box it came with.
#pragma once

#include <buffered_stream_writer.h>
#include <canvas_stack.h>
#include <job_records.h>

// The largest scale that puts the content inside the target, truncated to
// six decimals; turn is 1 when content and target differ in orientation.
void FitScale(double contentWidth, double contentHeight, double targetWidth, double targetHeight, double* scale,
              int* turn);

// Opens the fit, turn and scaling Canvas elements the records ask for,
// counted in `canvases` (whose writer becomes `writer`): the filter closes
// them after the page's own content and its watermark. Then the clip Canvas,
// not counted: the page's end tag closes it.
HRESULT WriteLayoutCanvas(CanvasStack* canvases, BufferedStreamWriter* writer, const JobProperty* job,
                          const PageProperty* page, double sourceHeight, double sourceWidth);
