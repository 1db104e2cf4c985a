#include "ticket_settings.h"

#include "print_ticket_reader.h"

#include <xd_exception.h>
#include <xps_filter_base.h>

#include <win/spooler.h>
#include <win/strings.h>

#include <cstdlib>
#include <new>

namespace {

namespace runs = keyword_runs;

bool Is(const HeapStringW& text, LPCWSTR keyword) { return wcscmp(text.Get(), keyword) == 0; }

HRESULT AsResult(HRESULT hr) { return hr == E_TICKET_NOT_FOUND ? S_OK : hr; }

// The ranges the printer's capabilities offer; a ticket value outside them
// is read as a value that could not be read, so that no page is laid out
// on a size or at a scale that the mark-up cannot carry.
constexpr INT32 kMaxPaperMicrons = 3000000;
constexpr INT32 kMaxGutterMicrons = 30000;
constexpr INT32 kMaxOffsetMicrons = 30000;
constexpr INT32 kMinScalingPercent = 25;
constexpr INT32 kMaxScalingPercent = 400;

// A length too short to be one 600-dpi dot is no paper either.
bool IsPaperLength(INT32 microns) { return microns > 0 && microns <= kMaxPaperMicrons && MicronsTo600Dpi(microns) > 0; }

// The value of the first row of the run whose keyword is the text.
bool ValueOf(const KeywordRun& run, const HeapStringW& keyword, SHORT* value) {
  int at = FindKeywordInRun(run, keyword.Get());
  if (at < 0) return false;
  *value = static_cast<SHORT>(run[at].value);
  return true;
}

void ReadLayout(PrintTicketReader& reader, JobProperty* job) {
  job->layoutType = JobLayoutNormal;
  INT32 layout = 0;
  if (TicketReadFailed(reader.ReadLayoutType(&layout))) return;
  if (layout == 2) {
    job->layoutType = JobLayoutPoster;
  } else if (layout == 1) {
    job->layoutType = JobLayoutBooklet;
    reader.ReadBookletSettings(job);
  } else {
    INT32 pages = 0;
    if (SUCCEEDED(reader.ReadPagesPerSheet(&pages)) && pages > 1) {
      job->layoutType = JobLayoutNUp;
      reader.ReadNUpSettings(job);
    }
  }
}

// False when the fit target could not be read, which skips duplex and
// binding.
bool ReadFit(PrintTicketReader& reader, PageReadState* state) {
  FitToPageSetting fit{0, static_cast<INT32>(runs::PaperSizes.count), 0, 0};
  HRESULT hr = reader.ReadFitToPage(&fit);
  if (TicketReadFailed(hr)) return false;
  state->fitToPageOn = fit.on;
  state->fitPaperIndex = fit.paperIndex;
  // A target size no paper has counts as one that could not be read.
  bool sized = SUCCEEDED(hr) && IsPaperLength(fit.widthMicrons) && IsPaperLength(fit.heightMicrons);
  state->fitWidth = sized ? MicronsTo600Dpi(fit.widthMicrons) : 0;
  state->fitHeight = sized ? MicronsTo600Dpi(fit.heightMicrons) : 0;
  return true;
}

// False when the duplex mode could not be read, which skips the binding.
bool ReadDuplex(PrintTicketReader& reader, JobProperty* job) {
  INT32 duplex = 0;
  if (TicketReadFailed(reader.ReadDuplex(&duplex))) return false;
  if (duplex != 0) {
    job->twoSided = 1;
    job->longEdgeDuplex = duplex == 1 ? 1 : 0;
  } else {
    job->twoSided = 0;
  }
  return true;
}

void ReadBinding(PrintTicketReader& reader, JobProperty* job) {
  INT32 binding = 0, gutter = 0;
  reader.ReadBinding(&binding, &gutter);
  job->bindingEdge = binding < 5 ? binding : 0;
  // A gutter beyond what the printer offers counts as none.
  if (gutter < 0 || gutter > kMaxGutterMicrons) gutter = 0;
  if (job->bindingEdge != 0) job->bindingGutterMm = static_cast<double>(gutter / 1000);
}

void ReadCover(PrintTicketReader& reader, PageReadState* state) {
  HeapStringW on, source, media;
  reader.ReadCoverPage(&on, &source, &media);
  if (!Is(on, u"On")) {
    state->coverPageOn = 0;
    return;
  }
  state->coverPageOn = 1;
  ValueOf(runs::InputBins, source, &state->coverInputBin);
  ValueOf(runs::MediaTypes, media, &state->coverMediaType);
}

// Both offsets or neither.
HRESULT ReadOffsets(PrintTicketReader& reader, JobProperty* job) {
  INT32 left = 0, top = 0;
  HRESULT hr = reader.GetParameterInitInt(u"JobPageLeftOffset", reader.PrivatePrefix(), &left);
  if (hr == S_OK) hr = reader.GetParameterInitInt(u"JobPageTopOffset", reader.PrivatePrefix(), &top);
  // An offset beyond what the printer offers, either way, counts as
  // unreadable.
  bool both = hr == S_OK && std::abs(left) <= kMaxOffsetMicrons && std::abs(top) <= kMaxOffsetMicrons;
  job->pageLeftOffset = both ? MicronsToTenthMm(left) : 0;
  job->pageTopOffset = both ? MicronsToTenthMm(top) : 0;
  return hr;
}

}  // namespace

UINT32 ReadPrinterDataFlags(HANDLE printer) {
  std::u16string name = u"ZemPrinterData";
  DWORD type = 0, needed = 0;
  UINT32 flags = 0;
  DWORD status = GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(&flags), sizeof(flags), &needed);
  return status == ERROR_SUCCESS && needed == sizeof(flags) ? flags : 0;
}

HRESULT ReadJobSettings(XpsFilterBase& filter, IXMLDOMDocument2* ticket, JobProperty* job, PageReadState* state) {
  if (!job || !state) return E_POINTER;
  filter.ReadRotationInfo();
  filter.ReadSelectableFeedDirectInfo();
  return GuardedHResult([&] {
    PrintTicketReader reader(ticket);
    ReadLayout(reader, job);
    if (ReadFit(reader, state) && ReadDuplex(reader, job)) ReadBinding(reader, job);
    ReadCover(reader, state);
    return AsResult(ReadOffsets(reader, job));
  });
}

namespace {

struct PageMedia {
  INT32 paperIndex;
  INT32 widthUm;
  INT32 heightUm;
};

void ReadScaling(PrintTicketReader& reader, PageProperty* page) {
  HeapStringW text;
  HRESULT hr = reader.GetParameterInitText(u"PageScaling", reader.PrivatePrefix(), &text);
  INT32 percent = hr == S_OK && text.GetLength() > 0 ? ParseTicketInteger(text.Get()) : 100;
  // A percentage outside what the printer offers counts as unreadable.
  page->scalingPercent = percent >= kMinScalingPercent && percent <= kMaxScalingPercent ? percent : 100;
}

void ReadOrientation(PrintTicketReader& reader, bool first, JobProperty* job, PageProperty* page) {
  // A page without an orientation keeps the previous page's; the first
  // page has none to keep and is portrait, as a ticket without the feature
  // means.
  if (FAILED(reader.ReadOrientation(&page->portrait)) && first) page->portrait = 1;
  // The later filters read this field while the first page is on its way,
  // but only after that page has been sent, which happens after this.
  if (first) job->firstPagePortrait = page->portrait;
}

// False when the media size could not be read and this is not the first
// page: the page then keeps the previous page's media, target and rotation.
// A first page without a readable size takes the reader's fallback (A4)
// rather than a size of zero.
bool ReadMedia(PrintTicketReader& reader, bool first, PageMedia* media) {
  HRESULT hr = reader.ReadMediaSize(&media->paperIndex, &media->widthUm, &media->heightUm);
  if (SUCCEEDED(hr) && !(IsPaperLength(media->widthUm) && IsPaperLength(media->heightUm))) {
    if (!first) return false;
    *media = {1, 210000, 297000};
  }
  return !TicketReadFailed(hr) || first;
}

void ApplyMedia(const PageMedia& media, bool first, PageReadState* state, PageProperty* page) {
  if (first || media.widthUm != state->lastMediaWidthUm || media.heightUm != state->lastMediaHeightUm) {
    page->mediaWidth = MicronsTo600Dpi(media.widthUm);
    page->mediaHeight = MicronsTo600Dpi(media.heightUm);
  }
}

// The fit decision; gives the paper index the page is printed on.
INT32 DecideFit(const PageMedia& media, UINT32 printerDataFlags, const PageReadState& state, PageProperty* page) {
  bool wide = printerDataFlags != 0 && (printerDataFlags & 0x8) == 0 && media.widthUm > 215900;
  // A target that could not be read is never fitted to: its size is 0.
  bool fit = (state.fitToPageOn || wide) && state.fitWidth > 0 && state.fitHeight > 0;
  page->fitToPage = fit ? 1 : 0;
  page->targetWidth = fit ? state.fitWidth : page->mediaWidth;
  page->targetHeight = fit ? state.fitHeight : page->mediaHeight;
  return fit ? state.fitPaperIndex : media.paperIndex;
}

INT32 PaperCodeOf(INT32 paperIndex) {
  if (paperIndex < 0 || static_cast<size_t>(paperIndex) >= runs::PaperSizes.count) return 256;
  return runs::PaperSizes[paperIndex].value;
}

struct PageFeed {
  INT32 inputBin = 7;
  INT32 mediaType = 0;
  ResolutionSetting resolution{600, 600, 2};
};

PageFeed ReadFeed(PrintTicketReader& reader) {
  PageFeed feed;
  reader.ReadInputBin(&feed.inputBin);
  reader.ReadMediaType(&feed.mediaType);
  reader.ReadResolution(&feed.resolution);
  return feed;
}

// Compares with the previous page and makes this page the previous one.
bool SettingsChanged(INT32 paperIndex, const PageFeed& feed, const PageProperty& page, PageReadState* state) {
  bool changed =
      paperIndex != state->lastTargetIndex || page.targetWidth != state->lastTargetWidth ||
      page.targetHeight != state->lastTargetHeight || static_cast<SHORT>(feed.inputBin) != state->lastInputBin ||
      static_cast<SHORT>(feed.mediaType) != state->lastMediaType || feed.resolution.x != state->lastResolutionX ||
      feed.resolution.y != state->lastResolutionY || feed.resolution.level != state->lastResolutionLevel;
  state->lastTargetIndex = paperIndex;
  state->lastTargetWidth = page.targetWidth;
  state->lastTargetHeight = page.targetHeight;
  state->lastInputBin = static_cast<SHORT>(feed.inputBin);
  state->lastMediaType = static_cast<SHORT>(feed.mediaType);
  state->lastResolutionX = feed.resolution.x;
  state->lastResolutionY = feed.resolution.y;
  state->lastResolutionLevel = feed.resolution.level;
  return changed;
}

void ReadMediaAndFeed(XpsFilterBase& filter, PrintTicketReader& reader, const PageMedia& media, UINT32 printerDataFlags,
                      const JobProperty& job, PageReadState* state, PageProperty* page) {
  bool first = state->pagesRead == 0;
  ApplyMedia(media, first, state, page);
  INT32 paperIndex = DecideFit(media, printerDataFlags, *state, page);
  INT32 paperCode = PaperCodeOf(paperIndex);
  PageFeed feed = ReadFeed(reader);
  page->resolutionX = feed.resolution.x;
  bool changed = SettingsChanged(paperIndex, feed, *page, state);
  page->settingsChanged = changed && !first ? 1 : 0;
  INT32 bin = feed.inputBin;
  bool second = state->pagesRead == 1;
  if (state->coverPageOn && (first || (second && job.twoSided && !changed))) bin = state->coverInputBin;
  INT32 longEdge = 0;
  reader.ReadLongEdgeFeed(&longEdge);
  page->rotationCode = filter.GetPageRotation(paperCode, bin, longEdge == 1);
  page->rotationIsTwo = page->rotationCode == 2 ? 1 : 0;
}

void NoteLayoutChange(const PageMedia* media, bool first, PageReadState* state, const PageProperty& page) {
  bool changed = first || page.portrait != state->lastOrientation;
  if (media) {
    changed = changed || media->widthUm != state->lastMediaWidthUm || media->heightUm != state->lastMediaHeightUm;
    state->lastPaperIndex = media->paperIndex;
    state->lastMediaWidthUm = media->widthUm;
    state->lastMediaHeightUm = media->heightUm;
  }
  state->lastOrientation = page.portrait;
  state->pageLayoutChanged = changed ? 1 : 0;
}

}  // namespace

HRESULT ReadPageSettings(XpsFilterBase& filter, HANDLE printer, UINT32* printerDataFlags, IXMLDOMDocument2* ticket,
                         JobProperty* job, PageReadState* state, PageProperty* current, WatermarkSettings* watermark,
                         TicketAnswers* answers) {
  if (!printerDataFlags || !job || !state || !current) return E_POINTER;
  return GuardedHResult([&] {
    PrintTicketReader reader(ticket, answers);
    bool first = state->pagesRead == 0;
    if (watermark) ReadWatermarkSettings(reader, watermark);
    ReadScaling(reader, current);
    ReadOrientation(reader, first, job, current);
    current->resolutionX = 600;
    PageMedia media{};
    bool mediaRead = ReadMedia(reader, first, &media);
    if (mediaRead) {
      if (*printerDataFlags == 0) *printerDataFlags = ReadPrinterDataFlags(printer);
      ReadMediaAndFeed(filter, reader, media, *printerDataFlags, *job, state, current);
    }
    NoteLayoutChange(mediaRead ? &media : nullptr, first, state, *current);
    reader.ReadPortraitDirection(&current->portraitReversed);
    HRESULT hr = reader.ReadLandscapeDirection(&current->landscapeReversed);
    if (job->layoutType == JobLayoutPoster) hr = reader.ReadPosterSettings(current);
    current->mediaMarginX = current->mediaMarginY = 100;
    current->targetMarginX = current->targetMarginY = 100;
    current->pageNumber = ++state->pagesRead;
    return AsResult(hr);
  });
}
