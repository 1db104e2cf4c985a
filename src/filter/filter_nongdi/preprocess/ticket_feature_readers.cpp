// The per-feature readers of the PrintTicket reader: option keywords and
// values turned into the numbers of the job and page records.
#include "print_ticket_reader.h"

#include <xd_exception.h>

#include <win/strings.h>

#include <new>

namespace {

namespace runs = keyword_runs;

// The comparison is exact and case-sensitive; the option getters have already taken the namespace
// prefix off the text.
bool Is(const HeapStringW& text, LPCWSTR keyword) { return wcscmp(text.Get(), keyword) == 0; }

// One past the last row, so it cannot be confused with the position of a real paper size.
constexpr INT32 kNoPaper = static_cast<INT32>(runs::PaperSizes.count);

INT32 PaperIndexOf(const HeapStringW& keyword) {
  int at = FindKeywordInRun(runs::PaperSizes, keyword.Get());
  return at < 0 ? kNoPaper : at;
}

}  // namespace

// Reads the size keyword, then its width and height, and succeeds only if all three queries do.
HRESULT PrintTicketReader::ReadMediaSize(INT32* paperIndex, INT32* widthMicrons, INT32* heightMicrons) {
  if (!paperIndex || !widthMicrons || !heightMicrons) return E_POINTER;
  HRESULT hr = GuardedHResult([&] {
    HeapStringW option;
    HRESULT result = GetFeatureOption(u"PageMediaSize", PskPrefix(), &option);
    if (FAILED(result)) return result;
    *paperIndex = PaperIndexOf(option);
    result = GetScoredPropertyInt(u"PageMediaSize", PskPrefix(), u"MediaSizeWidth", PskPrefix(), widthMicrons);
    if (FAILED(result)) return result;
    return GetScoredPropertyInt(u"PageMediaSize", PskPrefix(), u"MediaSizeHeight", PskPrefix(), heightMicrons);
  });
  // One missing part replaces all three outputs, so a paper index from the ticket is never paired
  // with default dimensions. The failure is still returned, which lets the caller tell the default
  // from a size that was read.
  if (FAILED(hr)) {
    // A4, the size every model has.
    *paperIndex = 1;
    *widthMicrons = 210000;
    *heightMicrons = 297000;
  }
  return hr;
}

HRESULT PrintTicketReader::ReadInputBin(INT32* bin) {
  if (!bin) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"PageInputBin", PskPrefix(), &option);
    int at = SUCCEEDED(hr) ? FindKeywordInRun(runs::InputBins, option.Get()) : -1;
    // The record takes the value stored in the matching row, not the row's position. A keyword
    // outside the run leaves the bin as it was, although the result is S_OK.
    if (at >= 0) *bin = runs::InputBins[at].value;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadMediaType(INT32* mediaType) {
  if (!mediaType) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"PageMediaType", PskPrefix(), &option);
    int at = SUCCEEDED(hr) ? FindKeywordInRun(runs::MediaTypes, option.Get()) : -1;
    // As with the input bin, the row's value is stored and an unknown keyword changes nothing.
    if (at >= 0) *mediaType = runs::MediaTypes[at].value;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadOrientation(INT32* portrait) {
  if (!portrait) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"PageOrientation", PskPrefix(), &option);
    // The one keyword that gives 0 is exactly "Landscape"; every other option text gives 1. An
    // absent feature leaves the caller's value.
    if (SUCCEEDED(hr)) *portrait = Is(option, u"Landscape") ? 0 : 1;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadLayoutType(INT32* layoutType) {
  if (!layoutType) return E_POINTER;
  *layoutType = 0;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"JobLayoutType", PrivatePrefix(), &option);
    if (SUCCEEDED(hr)) *layoutType = Is(option, u"PosterPrint") ? 2 : Is(option, u"Booklet") ? 1 : 0;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadDuplex(INT32* duplex) {
  if (!duplex) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"JobDuplexAllDocumentsContiguously", PskPrefix(), &option);
    // Here the position in the run is itself the number for the record, so the order of the rows
    // matters. An absent or unknown keyword gives 0.
    int at = SUCCEEDED(hr) ? FindKeywordInRun(runs::DuplexModes, option.Get()) : -1;
    *duplex = at < 0 ? 0 : at;
    // An absent duplex feature does not end the read, because the layout can still decide the
    // outcome.
    if (TicketReadFailed(hr)) return hr;
    INT32 layout = 0;
    // The layout overrides the duplex option: long edge (1) in a booklet job ends as 2. The result
    // is now that of the layout query, so a ticket without a layout type gives E_TICKET_NOT_FOUND
    // even when the duplex option was found; callers need TicketReadFailed to judge it.
    hr = ReadLayoutType(&layout);
    if (layout == 2) *duplex = 0;
    if (layout == 1) *duplex = 2;
    return hr;
  });
}

// Needs no pointer check of its own, since the query refuses a null output. On failure the
// caller's number stays.
HRESULT PrintTicketReader::ReadPagesPerSheet(INT32* pagesPerSheet) {
  return GetScoredPropertyInt(u"JobNUpAllDocumentsContiguously", PskPrefix(), u"PagesPerSheet", PskPrefix(),
                              pagesPerSheet);
}

HRESULT PrintTicketReader::ReadBinding(INT32* binding, INT32* gutterMicrons) {
  if (!binding || !gutterMicrons) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"JobBindAllDocuments", PskPrefix(), &option);
    int at = SUCCEEDED(hr) ? FindKeywordInRun(runs::Bindings, option.Get()) : -1;
    *binding = at < 0 ? 0 : at;
    // Position 0 means no binding, and so do an absent and an unknown keyword. The gutter is then
    // not queried and keeps the caller's value.
    if (*binding == 0) return hr;
    return GetScoredPropertyInt(u"JobBindAllDocuments", PskPrefix(), u"BindingGutter", PskPrefix(), gutterMicrons);
  });
}

// Passes the three option texts on uninterpreted. An absent option leaves its string untouched, so
// the caller's initial text serves as the default, and absence of one does not stop the reading of
// the next.
HRESULT PrintTicketReader::ReadCoverPage(HeapStringW* on, HeapStringW* source, HeapStringW* mediaType) {
  if (!on || !source || !mediaType) return E_POINTER;
  return GuardedHResult([&] {
    HRESULT hr = GetFeatureOption(u"JobPrint1stPageAsCoverPage", PrivatePrefix(), on);
    if (TicketReadFailed(hr)) return hr;
    hr = GetNestedFeatureOption(u"JobPrint1stPageAsCoverPage", PrivatePrefix(), u"CoverPageSource", PrivatePrefix(),
                                source);
    if (TicketReadFailed(hr)) return hr;
    return GetNestedFeatureOption(u"JobPrint1stPageAsCoverPage", PrivatePrefix(), u"CoverPageMediaType",
                                  PrivatePrefix(), mediaType);
  });
}

HRESULT PrintTicketReader::ReadFitToPage(FitToPageSetting* fit) {
  if (!fit) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"JobFitToPage", PrivatePrefix(), &option);
    // Written before the result is examined, so the switch is 0 even when the query fails.
    fit->on = SUCCEEDED(hr) && Is(option, u"On") ? 1 : 0;
    if (TicketReadFailed(hr)) return hr;
    HeapStringW size;
    // Without a target size the read ends with E_TICKET_NOT_FOUND: the switch is set by then,
    // while the paper index and the dimensions keep the caller's values.
    hr = GetNestedFeatureOption(u"JobFitToPage", PrivatePrefix(), u"FitToSize", PrivatePrefix(), &size);
    if (FAILED(hr)) return hr;
    fit->paperIndex = PaperIndexOf(size);
    // The dimensions are sought below FitToSize with private names, so those of PageMediaSize
    // cannot be picked up by mistake.
    hr = GetNestedScoredPropertyInt(u"JobFitToPage", PrivatePrefix(), u"FitToSize", PrivatePrefix(), u"MediaSizeWidth",
                                    PrivatePrefix(), &fit->widthMicrons);
    if (FAILED(hr)) return hr;
    return GetNestedScoredPropertyInt(u"JobFitToPage", PrivatePrefix(), u"FitToSize", PrivatePrefix(),
                                      u"MediaSizeHeight", PrivatePrefix(), &fit->heightMicrons);
  });
}

HRESULT PrintTicketReader::ReadPortraitDirection(INT32* reversed) {
  if (!reversed) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"PagePortraitDirection", PrivatePrefix(), &option);
    // An absent feature leaves the caller's value, while an option other than "Reversed" writes 0.
    if (SUCCEEDED(hr)) *reversed = Is(option, u"Reversed") ? 1 : 0;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadLandscapeDirection(INT32* reversed) {
  if (!reversed) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"PageLandscapeDirection", PrivatePrefix(), &option);
    if (SUCCEEDED(hr)) *reversed = Is(option, u"Reversed") ? 1 : 0;
    return hr;
  });
}

// Unlike the two direction readers, this one writes 0 when the feature is absent or cannot be
// read.
HRESULT PrintTicketReader::ReadLongEdgeFeed(INT32* on) {
  if (!on) return E_POINTER;
  return GuardedHResult([&] {
    HeapStringW option;
    HRESULT hr = GetFeatureOption(u"JobLongEdgeFeedFromMPT", PrivatePrefix(), &option);
    *on = SUCCEEDED(hr) && Is(option, u"On") ? 1 : 0;
    return hr;
  });
}

HRESULT PrintTicketReader::ReadResolution(ResolutionSetting* resolution) {
  if (!resolution) return E_POINTER;
  return GuardedHResult([&] {
    INT32 value = 0;
    // The three values are independent, and each keeps the caller's number when its query fails.
    // The result returned speaks for the Level query alone.
    if (SUCCEEDED(GetScoredPropertyInt(u"PageResolution", PrivatePrefix(), u"ResolutionX", PrivatePrefix(), &value)))
      resolution->x = value;
    if (SUCCEEDED(GetScoredPropertyInt(u"PageResolution", PrivatePrefix(), u"ResolutionY", PrivatePrefix(), &value)))
      resolution->y = value;
    HRESULT hr = GetScoredPropertyInt(u"PageResolution", PrivatePrefix(), u"Level", PrivatePrefix(), &value);
    if (SUCCEEDED(hr)) resolution->level = value;
    return hr;
  });
}

// The position of a nested feature's option in its run: unchanged when the
// option is absent, `unmatched` when it names no row.
HRESULT PrintTicketReader::NestedOption(LPCWSTR feature, LPCWSTR sub, INT32 unmatched, const KeywordRun& run,
                                        INT32* out) {
  // The N-up feature is named in the keyword namespace, whereas the other features read through
  // here are private. The sub-feature is private in each case.
  LPCWSTR featurePrefix = wcscmp(feature, u"JobNUpAllDocumentsContiguously") == 0 ? PskPrefix() : PrivatePrefix();
  HeapStringW option;
  HRESULT hr = GetNestedFeatureOption(feature, featurePrefix, sub, PrivatePrefix(), &option);
  if (FAILED(hr)) return hr;
  int at = FindKeywordInRun(run, option.Get());
  *out = at < 0 ? unmatched : at;
  return hr;
}

HRESULT PrintTicketReader::ReadNUpSettings(JobProperty* job) {
  if (!job) return E_POINTER;
  return GuardedHResult([&] {
    NUpLayout& nup = job->layout.nup;
    INT32 pages = 0;
    // The page count comes first: without it the read ends before the job record is touched.
    HRESULT hr = ReadPagesPerSheet(&pages);
    if (FAILED(hr)) return hr;
    nup.pagesPerSheet = pages;
    constexpr LPCWSTR kNUp = u"JobNUpAllDocumentsContiguously";
    // Two fallbacks are at work: an absent option leaves the field as it is, and a keyword outside
    // the run stores the third argument, here 1. An absent option does not stop the following
    // ones.
    hr = NestedOption(kNUp, u"BorderLine", 1, runs::BorderLines, &nup.borderStyle);
    if (TicketReadFailed(hr)) return hr;
    hr = NestedOption(kNUp, u"PresentationDirectionForPortrait", 0, runs::PortraitDirections, &nup.portraitOrder);
    if (TicketReadFailed(hr)) return hr;
    return NestedOption(kNUp, u"PresentationDirectionForLandscape", 1, runs::LandscapeDirections, &nup.landscapeOrder);
  });
}

HRESULT PrintTicketReader::ReadBookletSettings(JobProperty* job) {
  if (!job) return E_POINTER;
  BookletLayout& booklet = job->layout.booklet;
  // Cleared before the first query, so whatever the ticket lacks, or a read that ends early,
  // leaves zeros and not an earlier job's values.
  booklet = {};
  return GuardedHResult([&] {
    constexpr LPCWSTR kBooklet = u"JobBookletAllDocumentsContiguously";
    INT32 signature = 0;
    HRESULT hr = NestedOption(kBooklet, u"Signature", 0, runs::Signatures, &signature);
    if (TicketReadFailed(hr)) return hr;
    // Each position in the run stands for four more pages: position 2 gives 8, and position 0
    // gives 0.
    booklet.signaturePages = 4 * signature;
    HeapStringW option;
    hr = GetNestedFeatureOption(kBooklet, PrivatePrefix(), u"TwoPagesBooklet", PrivatePrefix(), &option);
    if (TicketReadFailed(hr)) return hr;
    booklet.twoPagesBooklet = SUCCEEDED(hr) && Is(option, u"On") ? 1 : 0;
    hr = GetNestedFeatureOption(kBooklet, PrivatePrefix(), u"RightToLeft", PrivatePrefix(), &option);
    if (TicketReadFailed(hr)) return hr;
    // The text buffer is shared by these queries and an absent option leaves it alone. Without the
    // test of the result, an "On" read for TwoPagesBooklet would be taken for RightToLeft as well.
    booklet.rightToLeft = SUCCEEDED(hr) && Is(option, u"On") ? 1 : 0;
    hr = GetFeatureOption(u"JobBindAllDocuments", PskPrefix(), &option);
    // The gutter belongs to the booklet when the binding option is "Booklet". With another binding
    // the read ends here in success and the gutter stays 0.
    if (FAILED(hr) || !Is(option, u"Booklet")) return hr;
    INT32 gutter = 0;
    hr = GetScoredPropertyInt(u"JobBindAllDocuments", PskPrefix(), u"BindingGutter", PskPrefix(), &gutter);
    if (SUCCEEDED(hr)) booklet.bookletGutter = MicronsToTenthMm(gutter);
    return hr;
  });
}

HRESULT PrintTicketReader::ReadPosterSettings(PageProperty* page) {
  if (!page) return E_POINTER;
  // The defaults are set before the first query, so each early return below leaves a complete set
  // of poster fields.
  page->posterType = 3;
  page->posterSheetOrientation = 0;
  page->posterTilesX = 1;
  page->posterTilesY = 2;
  page->posterCropMarks = 0;
  page->posterCropMarksColor = 0xC0C0C0;
  page->posterOverlap = 0;
  return GuardedHResult([&] {
    constexpr LPCWSTR kPoster = u"PagePoster";
    HeapStringW option;
    HRESULT hr = GetFeatureOption(kPoster, PrivatePrefix(), &option);
    if (TicketReadFailed(hr)) return hr;
    int at = SUCCEEDED(hr) ? FindKeywordInRun(runs::PosterTypes, option.Get()) : -1;
    // An absent or unknown type keeps the default 3.
    if (at >= 0) page->posterType = at;
    INT32 tiles = 0;
    // The run's positions start at 0 for one tile, hence the added 1: position 2 gives 3 tiles. An
    // unknown keyword counts as position 0.
    hr = NestedOption(kPoster, u"XDirectionPages", 0, runs::PosterTilesX, &tiles);
    if (TicketReadFailed(hr)) return hr;
    if (SUCCEEDED(hr)) page->posterTilesX = tiles + 1;
    hr = NestedOption(kPoster, u"YDirectionPages", 0, runs::PosterTilesY, &tiles);
    if (TicketReadFailed(hr)) return hr;
    // The variable still holds the X position when the Y option is absent, so the result is tested
    // first and the default of 2 tiles stays.
    if (SUCCEEDED(hr)) page->posterTilesY = tiles + 1;
    hr = NestedOption(kPoster, u"SheetOrientation", 0, runs::SheetOrientations, &page->posterSheetOrientation);
    if (TicketReadFailed(hr)) return hr;

    hr = GetNestedFeatureOption(kPoster, PrivatePrefix(), u"CropMarks", PrivatePrefix(), &option);
    if (TicketReadFailed(hr)) return hr;
    // The result is tested before the text because the buffer may still hold the poster type.
    if (SUCCEEDED(hr) && Is(option, u"On")) {
      page->posterCropMarks = 1;
      HeapStringW color;
      hr = GetNestedScoredPropertyText(kPoster, PrivatePrefix(), u"CropMarks", PrivatePrefix(), u"CropMarksColor",
                                       PrivatePrefix(), &color);
      if (TicketReadFailed(hr)) return hr;
      UINT32 rgb = 0;
      // "#FFFF0000" stores 0xFF0000. A missing or malformed colour keeps the grey default while
      // the crop marks stay on.
      if (SUCCEEDED(hr) && ParseColor(color.Get(), &rgb)) page->posterCropMarksColor = static_cast<INT32>(rgb);
    }

    hr = GetNestedFeatureOption(kPoster, PrivatePrefix(), u"Overlap", PrivatePrefix(), &option);
    // Without the option, or with it off, the overlap stays 0; the result is then the option
    // query's own, a failure or S_OK respectively.
    if (FAILED(hr) || !Is(option, u"On")) return hr;
    INT32 margin = 0;
    hr = GetNestedScoredPropertyInt(kPoster, PrivatePrefix(), u"Overlap", PrivatePrefix(), u"OverlappedMargin",
                                    PrivatePrefix(), &margin);
    if (SUCCEEDED(hr)) page->posterOverlap = MicronsToTenthMm(margin);
    return hr;
  });
}
