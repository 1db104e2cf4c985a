// The PrintCapabilities steps, in the order the build runs them. Each step
// whose model or unit gate is closed adds nothing and counts as success.
#include "capabilities_steps.h"

#include "capabilities_job_steps.h"
#include "capabilities_papers.h"
#include "localized_resources.h"
#include "model_sources.h"

#include <win/errors.h>
#include <win/strsafe.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace capabilities {
namespace {

using printschema_rows::CheckedRun;

// Feature rows with their option rows; the checks pin the table's rows.
constexpr KeywordRun kPageInputBin = CheckedRun(47, 1, u"PageInputBin", u"PageInputBin");
constexpr KeywordRun kPageLongEdgeFeed = CheckedRun(59, 1, u"PageLongEdgeFeed", u"PageLongEdgeFeed");
constexpr KeywordRun kPageMediaType = CheckedRun(60, 1, u"PageMediaType", u"PageMediaType");
constexpr KeywordRun kJobFitToPage = CheckedRun(89, 3, u"JobFitToPage", u"On");
constexpr KeywordRun kFitToSize = CheckedRun(92, 1, u"FitToSize", u"FitToSize");
constexpr KeywordRun kJobAutoTraySwitch = CheckedRun(93, 3, u"JobAutoTraySwitch", u"On");
constexpr KeywordRun kJobMediaCheck = CheckedRun(96, 3, u"JobMediaCheck", u"On");
constexpr KeywordRun kJobMediaCheckMPT = CheckedRun(99, 3, u"JobMediaCheckMPT", u"On");
constexpr KeywordRun kJobManualFeedFromMPT = CheckedRun(105, 3, u"JobManualFeedFromMPT", u"On");
constexpr KeywordRun kJobLongEdgeFeedFromMPT = CheckedRun(108, 3, u"JobLongEdgeFeedFromMPT", u"On");
constexpr KeywordRun kJobCoverPage = CheckedRun(111, 3, u"JobPrint1stPageAsCoverPage", u"On");
constexpr KeywordRun kCoverPageSource = CheckedRun(114, 1, u"CoverPageSource", u"CoverPageSource");
constexpr KeywordRun kCoverPageMediaType = CheckedRun(115, 1, u"CoverPageMediaType", u"CoverPageMediaType");
// Row 0 is the feature; row 1 is not an option but the scored property that PagesPerSheet writes
// into each option.
constexpr KeywordRun kJobNUp = CheckedRun(116, 2, u"JobNUpAllDocumentsContiguously", u"PagesPerSheet");
constexpr KeywordRun kBorderLine = CheckedRun(125, 7, u"BorderLine", u"DashDotDot");
constexpr KeywordRun kPortraitOrder = CheckedRun(132, 5, u"PresentationDirectionForPortrait", u"BottomLeft");
constexpr KeywordRun kLandscapeOrder = CheckedRun(137, 5, u"PresentationDirectionForLandscape", u"BottomLeft");
// Row 0 is the feature, 1 to 6 are options, 7 is the gutter property and 8 its parameter, so this
// run cannot go through AddPickOne, which would turn the last two into options.
constexpr KeywordRun kJobBind = CheckedRun(142, 9, u"JobBindAllDocuments", u"JobBindAllDocumentsGutter");
constexpr KeywordRun kJobBooklet =
    CheckedRun(151, 1, u"JobBookletAllDocumentsContiguously", u"JobBookletAllDocumentsContiguously");
constexpr KeywordRun kSignature = CheckedRun(152, 6, u"Signature", u"_16Pages");
constexpr KeywordRun kTwoPagesBooklet = CheckedRun(158, 3, u"TwoPagesBooklet", u"On");
constexpr KeywordRun kRightToLeft = CheckedRun(161, 3, u"RightToLeft", u"On");
constexpr KeywordRun kPagePoster = CheckedRun(164, 5, u"PagePoster", u"Custom");
constexpr KeywordRun kXDirectionPages = CheckedRun(169, 5, u"XDirectionPages", u"_4");
constexpr KeywordRun kYDirectionPages = CheckedRun(174, 5, u"YDirectionPages", u"_4");
constexpr KeywordRun kSheetOrientation = CheckedRun(179, 4, u"SheetOrientation", u"Landscape");
// The five rows have the layout OffOnWithRef expects: feature, two options, property, parameter.
// kOverlap follows the same layout.
constexpr KeywordRun kCropMarks = CheckedRun(183, 5, u"CropMarks", u"PagePosterCropMarksColor");
constexpr KeywordRun kOverlap = CheckedRun(188, 5, u"Overlap", u"PagePosterOverlappedMargin");
constexpr KeywordRun kJobDuplex = CheckedRun(193, 4, u"JobDuplexAllDocumentsContiguously", u"TwoSidedShortEdge");
// Row 0 names the feature and rows 14 to 16 the scored properties. The options themselves come
// from keyword_runs::Resolutions.
constexpr KeywordRun kPageResolution = CheckedRun(197, 17, u"PageResolution", u"Level");
constexpr KeywordRun kJobCopies = CheckedRun(231, 1, u"JobCopiesAllDocuments", u"JobCopiesAllDocuments");
constexpr KeywordRun kJobCollate = CheckedRun(232, 3, u"JobCollateAllDocuments", u"Collated");
constexpr KeywordRun kPageOrientation = CheckedRun(235, 3, u"PageOrientation", u"Landscape");
constexpr KeywordRun kPortraitDirection = CheckedRun(238, 3, u"PagePortraitDirection", u"Reversed");
constexpr KeywordRun kLandscapeDirection = CheckedRun(241, 3, u"PageLandscapeDirection", u"Reversed");
constexpr KeywordRun kPageScaling = CheckedRun(244, 1, u"PageScaling", u"PageScaling");
// Only row 0 is used here; the two rows after it are the device parameters that LaterSteps
// defines.
constexpr KeywordRun kJobParameters = CheckedRun(398, 3, u"JobInfoPJL", u"JobSourceOption");

const WCHAR kMicrons[] = u"microns";
const WCHAR kCharacters[] = u"characters";

// Writes a parameter definition alone, with no feature or option that refers to it here. It may be
// empty and holds up to 65535 characters.
HRESULT JobInfoPJL(Build& b) { return StringDef(b, kJobParameters[0], kCharacters, 0, 65535, u"", u"Optional"); }

// The automatic bin leads the list when it is offered at all. The cover
// page's copy of the list names every bin in the private namespace, since
// its feature is the driver's own and not the core's input bin.
HRESULT AddSourceOptions(Build& b, IXMLDOMElement* feature, bool autoSelectFirst, bool inPrivate) {
  HRESULT hr = S_OK;
  // Pass 0 takes only bin 7 and pass 1 the others in the model's order. Sources 258, 7, 1 with the
  // feeder installed come out as 7, 258, 1. When autoSelectFirst is false, pass 0 never runs and
  // bin 7 is left out altogether, giving 258, 1.
  for (int pass = autoSelectFirst ? 0 : 1; pass < 2 && SUCCEEDED(hr); ++pass) {
    for (int i = 0; i < b.info->source.count && i < kShortListCapacity && SUCCEEDED(hr); ++i) {
      LONG bin = GetSourceIdAt(b.info, i);
      // The two tests must agree: in pass 0 a bin other than 7 is skipped, in pass 1 bin 7 is.
      if ((pass == 0) != (bin == 7)) continue;
      // The model's list names sources that may not be installed, so each is checked against the
      // units before it is written.
      if (!SourceOffered(b, bin)) continue;
      WCHAR name[kSourceNameLength] = {};
      GetSourceName(b.info, i, name, sizeof(name));
      SchemaName keyword = BinIdToKeyword(b.flags, bin);
      hr = AddOption(b, feature, inPrivate ? PrivateNamespace : keyword.nameSpace, keyword.keyword, name);
    }
  }
  return hr;
}

// The page's own source list leads with the automatic bin and uses each keyword's own namespace.
// Models with kCapA3Printer also get the long-edge feed parameter, a 0 or 1 that defaults to 1.
HRESULT InputBin(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = PickOneHead(b, kPageInputBin[0], nullptr, feature.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddSourceOptions(b, feature.Get(), true, false);
  if (SUCCEEDED(hr) && b.Has(kCapA3Printer))
    hr = IntegerDef(b, kPageLongEdgeFeed[0], kMicrons, 1, 0, 1, u"1", kConditional);
  return hr;
}

// A media code without a keyword of its own is named None, as code 0 is:
// a client could not tell two options of one name apart, and a ticket
// naming None reads back as code 0. Each name is offered once, for the
// first of the model's codes that carries it.
HRESULT AddMediaOptions(Build& b, IXMLDOMElement* feature, bool inPrivate) {
  HRESULT hr = S_OK;
  // The array holds views, not copies, so the keyword texts must stay alive for the whole loop. It
  // cannot overflow: each turn adds at most one name and the turns stop at the same capacity.
  std::u16string_view offered[kShortListCapacity];
  int offeredCount = 0;
  for (int i = 0; i < b.info->media.count && i < kShortListCapacity && SUCCEEDED(hr); ++i) {
    const MediaTypeRow* row = GetMediaTypeRow(b.info, i);
    if (!row) continue;
    SchemaName keyword = MediaValueToKeyword(row->wMediaId);
    const std::u16string_view name = keyword.keyword;
    // If two of the model's codes both map to None, the first is written and the second is skipped
    // here, before its text is loaded.
    if (std::find(offered, offered + offeredCount, name) != offered + offeredCount) continue;
    offered[offeredCount++] = keyword.keyword;
    WCHAR text[kDisplayTextLength] = {};
    // The option shows its keyword when there is no string library or the library has no text for
    // the row.
    if (!b.strings || LoadLocalizedString(b.strings, row->wStringId, text, kDisplayTextLength) == 0)
      StringCchCopyW(text, kDisplayTextLength, keyword.keyword);
    hr = AddOption(b, feature, inPrivate ? PrivateNamespace : keyword.nameSpace, keyword.keyword, text);
  }
  return hr;
}

HRESULT MediaType(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = PickOneHead(b, kPageMediaType[0], nullptr, feature.ReleaseAndGetAddressOf());
  return SUCCEEDED(hr) ? AddMediaOptions(b, feature.Get(), false) : hr;
}

// Nests the FitToSize feature in the fit-to-page feature. Its options are the model's papers, so
// they come from AddFitToSizeOptions and not from a fixed run.
HRESULT FitToPage(Build& b) {
  ComPtr<IXMLDOMElement> fit;
  HRESULT hr = AddPickOne(b, kJobFitToPage, nullptr, fit.ReleaseAndGetAddressOf());
  ComPtr<IXMLDOMElement> size;
  if (SUCCEEDED(hr)) hr = PickOneHead(b, kFitToSize[0], fit.Get(), size.ReleaseAndGetAddressOf());
  return SUCCEEDED(hr) ? AddFitToSizeOptions(b, size.Get()) : hr;
}

// Tray switching and the media check are offered on all models; the rest depends on flags. The
// manual-feed test is the inverted one: the feature appears only when kCapMptIsManual is not set.
HRESULT TrayFeatures(Build& b) {
  HRESULT hr = AddPickOne(b, kJobAutoTraySwitch);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobMediaCheck);
  if (SUCCEEDED(hr) && b.Has(kCapMediaCheckMPT)) hr = AddPickOne(b, kJobMediaCheckMPT);
  if (SUCCEEDED(hr) && !b.Has(kCapMptIsManual)) hr = AddPickOne(b, kJobManualFeedFromMPT);
  if (SUCCEEDED(hr) && b.Has(kCapA3Printer)) hr = AddPickOne(b, kJobLongEdgeFeedFromMPT);
  return hr;
}

// Builds the Off/On feature, then nests a source list and a media list in it.
HRESULT CoverPage(Build& b) {
  ComPtr<IXMLDOMElement> cover;
  HRESULT hr = AddPickOne(b, kJobCoverPage, nullptr, cover.ReleaseAndGetAddressOf());
  ComPtr<IXMLDOMElement> source;
  if (SUCCEEDED(hr)) hr = PickOneHead(b, kCoverPageSource[0], cover.Get(), source.ReleaseAndGetAddressOf());
  // The cover's list leaves out the automatic bin and puts the names in the private namespace, the
  // opposite of both settings in InputBin.
  if (SUCCEEDED(hr)) hr = AddSourceOptions(b, source.Get(), false, true);
  ComPtr<IXMLDOMElement> media;
  if (SUCCEEDED(hr)) hr = PickOneHead(b, kCoverPageMediaType[0], cover.Get(), media.ReleaseAndGetAddressOf());
  return SUCCEEDED(hr) ? AddMediaOptions(b, media.Get(), true) : hr;
}

// Writes one option for each page count, then nests the border and page-order features beside
// those options.
HRESULT PagesPerSheet(Build& b) {
  ComPtr<IXMLDOMElement> nup;
  HRESULT hr = PickOneHead(b, kJobNUp[0], nullptr, nup.ReleaseAndGetAddressOf());
  const KeywordEntry& scored = kJobNUp[1];
  for (const KeywordEntry& count : keyword_runs::PageCounts) {
    // This also catches a failure of PickOneHead, so no option is added to a feature that was not
    // created.
    if (FAILED(hr)) break;
    ComPtr<IXMLDOMElement> option;
    // The count's keyword serves twice, as the option's name and as the integer value of its
    // property, so the keywords in PageCounts have to be plain numbers.
    hr = AddRowOption(b, nup.Get(), count, option.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
      hr = b.dom.CreateScoredProperty(option.Get(), scored.nameSpace, scored.keyword, kInteger, count.keyword);
  }
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kBorderLine, nup.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kPortraitOrder, nup.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kLandscapeOrder, nup.Get());
  return hr;
}

// Writes up to six binding options. All but the first refer to the one gutter parameter, which is
// therefore defined once after the loop, from 0 to 30000 microns.
HRESULT Binding(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = PickOneHead(b, kJobBind[0], nullptr, feature.ReleaseAndGetAddressOf());
  const KeywordEntry& gutter = kJobBind[7];
  const KeywordEntry& parameter = kJobBind[8];
  for (size_t i = 1; i <= 6 && SUCCEEDED(hr); ++i) {
    // Skipping leaves hr at success, so the options after this one are still added.
    if (kJobBind[i].value == 16 && !b.duplex) continue;  // Booklet needs the duplex unit
    ComPtr<IXMLDOMElement> option;
    hr = AddRowOption(b, feature.Get(), kJobBind[i], option.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && i > 1) hr = AddParameterRef(b, option.Get(), gutter, parameter);
  }
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameter, kMicrons, 1, 0, 30000, u"0", kConditional);
  return hr;
}

// The whole feature needs the duplex unit. It has no options of its own and serves as the parent
// of three nested features.
HRESULT Booklet(Build& b) {
  if (!b.duplex) return S_OK;
  ComPtr<IXMLDOMElement> booklet;
  HRESULT hr = AddPlainFeature(b, kJobBooklet[0], nullptr, booklet.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kSignature, booklet.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kTwoPagesBooklet, booklet.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kRightToLeft, booklet.Get());
  return hr;
}

// A plain Off/On feature whose On option refers to a parameter.
HRESULT OffOnWithRef(Build& b, const KeywordRun& run, IXMLDOMElement* parent) {
  // Expects the five-row layout of kCropMarks. Only the reference is written here; the caller has
  // to define the parameter in row 4, as Poster does at its end.
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = AddPlainFeature(b, run[0], parent, feature.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddRowOption(b, feature.Get(), run[1]);
  ComPtr<IXMLDOMElement> on;
  if (SUCCEEDED(hr)) hr = AddRowOption(b, feature.Get(), run[2], on.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddParameterRef(b, on.Get(), run[3], run[4]);
  return hr;
}

// The page counts, orientation, crop marks and overlap are nested in the poster feature. The two
// definitions at the end supply the parameters that the On options of crop marks and overlap refer
// to.
HRESULT Poster(Build& b) {
  ComPtr<IXMLDOMElement> poster;
  HRESULT hr = AddPickOne(b, kPagePoster, nullptr, poster.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kXDirectionPages, poster.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kYDirectionPages, poster.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kSheetOrientation, poster.Get());
  if (SUCCEEDED(hr)) hr = OffOnWithRef(b, kCropMarks, poster.Get());
  if (SUCCEEDED(hr)) hr = OffOnWithRef(b, kOverlap, poster.Get());
  if (SUCCEEDED(hr)) hr = StringDef(b, kCropMarks[4], u"sRGB", 9, 9, u"#FFC0C0C0", kConditional);
  // The overlap runs from 0 to 20 mm in steps of 0.1 mm and defaults to 10 mm, all given in
  // microns.
  if (SUCCEEDED(hr)) hr = IntegerDef(b, kOverlap[4], kMicrons, 100, 0, 20000, u"10000", kConditional);
  return hr;
}

HRESULT Duplex(Build& b) {
  // Of the three option rows only the first is passed when the unit is not installed, so the
  // feature is still present but offers a single choice. That depends on the order of the rows in
  // the table.
  KeywordRun options = OptionsOf(kJobDuplex);
  return AddPickOneFeature(b.dom, b.strings, kJobDuplex[0], options.first, b.duplex ? options.count : 1, nullptr,
                           nullptr);
}

// Turns the model's quality slots into resolution options, each with three scored properties. The
// slot order sets the order of the options.
HRESULT Resolution(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = AddPlainFeature(b, kPageResolution[0], nullptr, feature.ReleaseAndGetAddressOf());
  const KeywordEntry* scored = &kPageResolution[14];
  for (int slot = 0; slot < kQualitySlots && SUCCEEDED(hr); ++slot) {
    int index = b.info->sQuality[slot];
    // A negative or too large index ends the list, so slots after it are not read. The check also
    // comes before both table reads below.
    if (index < 0 || index >= static_cast<int>(keyword_runs::Resolutions.count)) break;
    const KeywordEntry& row = keyword_runs::Resolutions[static_cast<size_t>(index)];
    // A row without display text is only skipped, and later slots are still offered.
    if (row.displayId == 0) continue;
    ComPtr<IXMLDOMElement> option;
    hr = AddRowOption(b, feature.Get(), row, option.ReleaseAndGetAddressOf());
    // The text table is read with the same index as Resolutions, so the two must keep the same row
    // order.
    const ResolutionText& texts = ResolutionTextTable[index];
    // The order must match property rows 14 to 16, because scored[k] is written with values[k].
    LPCWSTR values[3] = {texts.resolutionX, texts.resolutionY, texts.level};
    for (int k = 0; k < 3 && SUCCEEDED(hr); ++k)
      hr = b.dom.CreateScoredProperty(option.Get(), scored[k].nameSpace, scored[k].keyword, kInteger, values[k]);
  }
  return hr;
}

// Mixes complete features with two free-standing parameters: copies from 1 to 999 with a default
// of 1, and scaling from 25 to 400 percent with a default of 100.
HRESULT CopiesAndOrientation(Build& b) {
  HRESULT hr = AddPickOne(b, kJobCollate);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, kJobCopies[0], u"copies", 1, 1, 999, u"1", kUnconditional);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kPageOrientation);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kPortraitDirection);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kLandscapeDirection);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, kPageScaling[0], u"percent", 1, 25, 400, u"100", kUnconditional);
  return hr;
}

}  // namespace

// Runs the steps on one Build and returns the first failure at once, leaving in the document
// whatever earlier steps wrote. Callers should test the result with SUCCEEDED or FAILED and not
// against S_OK, because the last call can return S_FALSE.
HRESULT RunSteps(Build& b) {
  using Step = HRESULT (*)(Build&);
  // A new step goes into this table with the same signature; its position decides where its
  // elements are written relative to the other steps.
  static constexpr Step kSteps[] = {JobInfoPJL,           InputBin,      MediaType, FitToPage, TrayFeatures, CoverPage,
                                    PagesPerSheet,        Binding,       Booklet,   Poster,    Duplex,       Resolution,
                                    CopiesAndOrientation, WatermarkStep, LaterSteps};
  HRESULT hr = S_OK;
  for (Step step : kSteps) {
    hr = step(b);
    if (FAILED(hr)) return hr;
  }
  // The paper update edits options already in the document, and it runs only when all the steps
  // have succeeded.
  return UpdatePageMediaSizeCapability(b);
}

}  // namespace capabilities
