// The finishing filter's poster loop: each page becomes its tiles, and the
// record list gains a copy of the page's record before its node for every
// tile but the last, so that each tile finds its record in step.
#include "finishing_filter.h"
#include "poster_tiler.h"

#include <failure_reason.h>

#include <win/comptr.h>
#include <win/trace.h>

#include <cstdio>
#include <string>

namespace {

constexpr ULONGLONG kTracePoster = 0x10;

std::u16string TileName(int page, int tile) {
  char name[260];
  std::snprintf(name, sizeof name, "poster%u_%u.fpage", static_cast<unsigned>(page), static_cast<unsigned>(tile));
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

}  // namespace

HRESULT FinishingFilter::ProcessPosterPage(IFixedPage* page) {
  int tiles = PosterTileCount(currentRecord);
  if (tiles <= 0) {
    TRACE_ERROR(kTracePoster, "page %d: a poster of %d x %d tiles cannot be made", pageCounter,
                static_cast<int>(currentRecord.posterTilesX), static_cast<int>(currentRecord.posterTilesY));
    SetFailureReason("poster: page " + std::to_string(pageCounter) + " asks for " +
                     std::to_string(currentRecord.posterTilesX) + " x " + std::to_string(currentRecord.posterTilesY) +
                     " tiles");
    return E_INVALIDARG;
  }
  if (!PosterOverlapFits(currentRecord)) {
    TRACE_ERROR(kTracePoster, "page %d: an overlap of %d (0.1 mm) does not fit the tile", pageCounter,
                static_cast<int>(currentRecord.posterOverlap));
    char overlap[32];
    std::snprintf(overlap, sizeof overlap, "%.1f", currentRecord.posterOverlap / 10.0);
    SetFailureReason("poster: page " + std::to_string(pageCounter) + ": an overlap of " + overlap +
                     " mm is negative or leaves nothing of the tile");
    return E_INVALIDARG;
  }
  ComPtr<IPrintReadStream> source;
  HRESULT hr = page->GetStream(source.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  // A page without a ticket of its own gives its tiles none.
  ComPtr<IPartPrintTicket> ticket;
  IPartPrintTicket* own = nullptr;
  if (SUCCEEDED(page->GetPrintTicket(&own))) ticket.Attach(own);
  for (int i = 1; i <= tiles && SUCCEEDED(hr); ++i)
    hr = SendPosterTile(page, source.Get(), ticket.Get(), i, i == tiles);
  return hr;
}

HRESULT FinishingFilter::SendPosterTile(IFixedPage* page, IPrintReadStream* source, IPartPrintTicket* ticket, int tile,
                                        bool last) {
  std::u16string name = TileName(pageCounter, tile);
  ComPtr<IFixedPage> tilePage;
  ComPtr<IPrintWriteStream> out;
  HRESULT hr = consumer->GetNewEmptyPart(name.c_str(), IID_IFixedPage, tilePage.ReleaseAndGetVoidAddress(),
                                         out.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && (!tilePage || !out)) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) {
    PosterTile writer(out.Get(), source, job, &currentRecord, tile);
    // A tile whose mark-up broke off half-way is never sent on.
    hr = writer.Write();
    if (FAILED(hr)) {
      TRACE_ERROR(kTracePoster, "tile %d of page %d: 0x%08X", tile, pageCounter, static_cast<unsigned>(hr));
      if (PeekFailureReason().empty())
        SetFailureReason("poster: tile " + std::to_string(tile) + " of page " + std::to_string(pageCounter) +
                         " cannot be made (the page cannot be enlarged onto the tiles)");
    }
    if (SUCCEEDED(hr)) hr = posterCopier.CopyResources(page, tilePage.Get());
    if (SUCCEEDED(hr) && ticket) hr = tilePage->SetPrintTicket(ticket);
  }
  if (out) out->Close();
  if (SUCCEEDED(hr)) {
    // The tile counts the tile wrote into the record travel with it.
    currentRecord.settingsChanged = 0;
    hr = records->SetAt(currentNode, currentRecord);
    if (SUCCEEDED(hr) && !last) {
      hr = records->InsertAt(currentNode, currentRecord);
      if (SUCCEEDED(hr)) ++currentNode;
    }
  }
  if (SUCCEEDED(hr)) hr = consumer->SendFixedPage(tilePage.Get());
  return hr;
}
