// The Canvas elements a composed page opens around content it copies, and
// the tail that closes them and then the page. Every filter ends its pages
// this way: the later filters find a page's end by its last 12 bytes.
#pragma once

#include "buffered_stream_writer.h"

class CanvasStack {
 public:
  CanvasStack() = default;
  explicit CanvasStack(BufferedStreamWriter* writer) : writer_(writer) {}

  // The writer the elements are closed into; not owned.
  void SetWriter(BufferedStreamWriter* writer) { writer_ = writer; }
  BufferedStreamWriter* Writer() const { return writer_; }

  // Counts one more open Canvas when its start tag was written (`written`
  // succeeded); gives `written` back.
  HRESULT Opened(HRESULT written) {
    if (SUCCEEDED(written)) ++open_;
    return written;
  }
  int Count() const { return open_; }

  // "</Canvas>" for every open Canvas, as bytes.
  HRESULT CloseAll();
  // CloseAll, then "</FixedPage>", then everything held goes to the stream.
  HRESULT ClosePage();

 private:
  BufferedStreamWriter* writer_ = nullptr;
  int open_ = 0;
};

// "</FixedPage>", then everything held goes to the stream.
HRESULT EndFixedPage(BufferedStreamWriter* writer);
