// The steps that write a feature with nested features, scored properties
// or parameters.
#include "devmode_to_ticket.h"

#include "print_capabilities.h"
#include "schema_text.h"

#include <algorithm>
#include <cstdio>

namespace kr = keyword_runs;

namespace {

// A copy made at compile time: the plug-in core links a model table of the
// same name, so the vocabulary's own must not be emitted in this library.
struct ResolutionTexts {
  ResolutionText rows[13];
};
constexpr ResolutionTexts CopyResolutionTexts() {
  ResolutionTexts t{};
  for (size_t i = 0; i < 13; ++i) t.rows[i] = ResolutionTextTable[i];
  return t;
}
constexpr ResolutionTexts kResolutionTexts = CopyResolutionTexts();

// The fit target's sizes are scored properties of the private namespace
// that no other feature uses.
constexpr KeywordEntry kFitWidth = printschema_rows::Priv(u"MediaSizeWidth");
constexpr KeywordEntry kFitHeight = printschema_rows::Priv(u"MediaSizeHeight");

// A fixed-size text field that may lack its terminator: at most `limit`
// characters, never reading past the field, and only what a ticket can
// carry.
std::u16string TicketText(const WCHAR* text, size_t field, size_t limit) {
  size_t n = 0;
  while (n < field && n < limit && text[n]) ++n;
  return std::u16string(text, n);
}

bool TerminatedWithin(const WCHAR* text, size_t limit) {
  for (size_t i = 0; i <= limit; ++i)
    if (!text[i]) return true;
  return false;
}

// The first paper-size row of the value.
const KeywordEntry* PaperSizeRow(LONG paperId) {
  for (const KeywordEntry& row : kr::PaperSizes)
    if (row.value == paperId) return &row;
  return nullptr;
}

// The input-bin row that names the bin on this model, and the namespace
// the name is written in.
const KeywordEntry* InputBinRow(const ConversionModel& model, LONG bin, LPCWSTR* nameSpace) {
  const SchemaName name = BinIdToKeyword(model.mptIsManual ? DWORD{kCapMptIsManual} : 0, bin);
  *nameSpace = name.nameSpace;
  const int row = FindKeywordInRun(kr::InputBins, name.keyword);
  return row < 0 ? nullptr : &kr::InputBins[static_cast<size_t>(row)];
}

// Micrometres of 0.1 mm, or the parameter's default when the product
// leaves the range the capabilities declare for it: a stored value of any
// size must not overflow on its way into the ticket.
INT32 TenthMmToMicrons(LONG tenths, INT32 maximum, INT32 fallback) {
  const long long microns = static_cast<long long>(tenths) * 100;
  return microns < 0 || microns > maximum ? fallback : static_cast<INT32>(microns);
}

}  // namespace

PlannedScoredProperty RefTo(const KeywordEntry* name, XsdType type, const KeywordEntry* parameter) {
  return {name, type, {}, parameter};
}

PlannedScoredProperty Valued(const KeywordEntry* name, XsdType type, std::u16string value) {
  return {name, type, std::move(value), nullptr};
}

size_t IndexOfValue(const KeywordRun& run, INT32 value, size_t fallback) {
  for (size_t i = 0; i < run.count; ++i)
    if (run[i].value == value) return i;
  return fallback;
}

std::u16string FormatColorString(COLORREF color) {
  const unsigned rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  char text[16];
  std::snprintf(text, sizeof text, "#FF%06X", rgb);
  return std::u16string(text, text + 9);
}

void WriteInputBinToTicket(const TicketSource& s, TicketPlan* plan) {
  const LONG bin = s.devmode.dmDefaultSource;
  LPCWSTR nameSpace = nullptr;
  const KeywordEntry* option = InputBinRow(s.model, bin, &nameSpace);
  const int feature = plan->AddNamed(Psk(u"PageInputBin"), option, nameSpace);
  if (!s.model.a3Printer || bin != 4) return;
  const KeywordEntry* parameter = Priv(u"PageLongEdgeFeed");
  plan->features[feature].scored.push_back(RefTo(Priv(u"LongEdgeFeed"), XsdType::Integer, parameter));
  plan->AddParameter(parameter, (s.priv.wFeedFlags & 0x2) ? 1 : 0);
}

void WriteFitToPageToTicket(const TicketSource& s, TicketPlan* plan) {
  const ConversionPaper* target = s.model.PaperOrDefault(s.priv.lFitPaperId);
  const ConversionPaper* fallback = s.model.PaperOrDefault(-1);
  const KeywordEntry* row = target ? PaperSizeRow(target->id) : nullptr;
  if (!row && fallback) row = PaperSizeRow(fallback->id);
  const int fit = plan->AddOffOn(Priv(u"JobFitToPage"), (s.priv.dwFitFlags & 0x1) != 0);
  const int size = plan->AddNamed(Priv(u"FitToSize"), row, PrivateNamespace, fit);
  auto& scored = plan->features[size].scored;
  scored.push_back(Valued(&kFitWidth, XsdType::Integer, DecimalText(target ? target->fitWidth : 0)));
  scored.push_back(Valued(&kFitHeight, XsdType::Integer, DecimalText(target ? target->fitHeight : 0)));
}

// The cover page's source and media are the driver's own features, so
// their options are named in the private namespace whatever the rows say.
void WriteCoverPageToTicket(const TicketSource& s, TicketPlan* plan) {
  const int cover = plan->AddOffOn(Priv(u"JobPrint1stPageAsCoverPage"), s.priv.wCoverPrint == 1);
  LPCWSTR ignored = nullptr;
  plan->AddNamed(Priv(u"CoverPageSource"), InputBinRow(s.model, s.priv.wCoverSource, &ignored), PrivateNamespace,
                 cover);
  plan->AddNamed(Priv(u"CoverPageMediaType"), &kr::MediaTypes[IndexOfValue(kr::MediaTypes, s.priv.wCoverThick, 0)],
                 PrivateNamespace, cover);
}

void WriteNUpToTicket(const TicketSource& s, TicketPlan* plan) {
  const DWORD pages = s.priv.dwPagesPerSheet;
  const bool known = pages == 1 || pages == 2 || pages == 4 || pages == 6 || pages == 8 || pages == 9 || pages == 16;
  const int nup = plan->AddWithoutOption(Psk(u"JobNUpAllDocumentsContiguously"));
  plan->features[nup].hasOption = true;  // one option without a name
  plan->features[nup].scored.push_back(
      Valued(Psk(u"PagesPerSheet"), XsdType::Integer, DecimalText(known ? static_cast<INT32>(pages) : 1)));
  plan->Add(Priv(u"BorderLine"), kr::BorderLines, s.priv.dwPageBorder < 6 ? s.priv.dwPageBorder : 0, nup);
  const DWORD portrait = s.priv.dwPageOrder & 0xF;
  plan->Add(Priv(u"PresentationDirectionForPortrait"), kr::PortraitDirections,
            portrait == 2 ? 1 : portrait == 4 ? 2 : portrait == 8 ? 3 : 0, nup);
  const DWORD landscape = s.priv.dwPageOrder & 0xF0000;
  plan->Add(Priv(u"PresentationDirectionForLandscape"), kr::LandscapeDirections,
            landscape == 0x10000 ? 0 : landscape == 0x40000 ? 2 : landscape == 0x80000 ? 3 : 1, nup);
}

void WriteBindingToTicket(const TicketSource& s, TicketPlan* plan) {
  size_t index = 0;
  WORD gutter = 0;
  if (s.priv.dwLayoutType == kLayoutPagesPerSheet && (s.priv.wBindingEdgeNup & 0x10)) {
    const WORD edge = s.priv.wBindingEdgeNup;
    index = edge >= 17 && edge <= 20 ? edge - 16 : 0;
    gutter = s.priv.wGutterNup;
  } else if (s.priv.dwLayoutType == kLayoutBooklet && (s.priv.wBindingEdgeBooklet & 0x10) && s.model.duplexUnit) {
    index = 5;
    gutter = s.priv.wGutterBooklet;
  }
  const int binding = plan->Add(Psk(u"JobBindAllDocuments"), kr::Bindings, index);
  if (index == 0) return;
  const KeywordEntry* parameter = Psk(u"JobBindAllDocumentsGutter");
  plan->features[binding].scored.push_back(RefTo(Psk(u"BindingGutter"), XsdType::Integer, parameter));
  plan->AddParameter(parameter, static_cast<INT32>(gutter) * 100);
}

void WriteBookletToTicket(const TicketSource& s, TicketPlan* plan) {
  const int booklet = plan->AddWithoutOption(Priv(u"JobBookletAllDocumentsContiguously"));
  const DWORD signature = static_cast<DWORD>(s.priv.lBookletSignature);
  plan->Add(Priv(u"Signature"), kr::Signatures, signature >= 1 && signature <= 4 ? signature : 0, booklet);
  plan->AddOffOn(Priv(u"TwoPagesBooklet"), (s.priv.dwBookletFlags & 0x20) != 0, booklet);
  plan->AddOffOn(Priv(u"RightToLeft"), (s.priv.dwBookletFlags & 0x2) != 0, booklet);
}

void WritePosterToTicket(const TicketSource& s, TicketPlan* plan) {
  size_t type = 3;
  LONG across = s.priv.lPosterAcross >= 1 && s.priv.lPosterAcross <= 4 ? s.priv.lPosterAcross : 1;
  LONG down = s.priv.lPosterDown >= 1 && s.priv.lPosterDown <= 4 ? s.priv.lPosterDown : 1;
  if (s.priv.lPosterPages == 2)
    type = 0, across = 1, down = 2;
  else if (s.priv.lPosterPages == 4)
    type = 1, across = 2, down = 2;
  else if (s.priv.lPosterPages == 9)
    type = 2, across = 3, down = 3;
  const int poster = plan->Add(Priv(u"PagePoster"), kr::PosterTypes, type);
  plan->Add(Priv(u"XDirectionPages"), kr::PosterTilesX, across - 1, poster);
  plan->Add(Priv(u"YDirectionPages"), kr::PosterTilesY, down - 1, poster);
  const DWORD flags = s.priv.dwPosterFlags;
  const size_t sheet = (flags & 0x1) || type != 3 ? 0 : (flags & 0x2) ? 1 : 2;
  plan->Add(Priv(u"SheetOrientation"), kr::SheetOrientations, sheet, poster);
  const bool crop = flags & 0x4, overlap = flags & 0x8;
  const int cropMarks = plan->AddOffOn(Priv(u"CropMarks"), crop, poster);
  if (crop)
    plan->features[cropMarks].scored.push_back(
        RefTo(Priv(u"CropMarksColor"), XsdType::String, Priv(u"PagePosterCropMarksColor")));
  const int overlapped = plan->AddOffOn(Priv(u"Overlap"), overlap, poster);
  if (overlap)
    plan->features[overlapped].scored.push_back(
        RefTo(Priv(u"OverlappedMargin"), XsdType::Integer, Priv(u"PagePosterOverlappedMargin")));
  if (crop) plan->AddParameter(Priv(u"PagePosterCropMarksColor"), FormatColorString(s.priv.crCropMarkColor));
  if (overlap)
    plan->AddParameter(Priv(u"PagePosterOverlappedMargin"), TenthMmToMicrons(s.priv.lOverlapMargin, 20000, 10000));
}

void WriteResolutionToTicket(const TicketSource& s, TicketPlan* plan) {
  const int base = s.model.quality[2] != -1 ? 4 : 3;
  auto rowOfCode = [&](int code) {
    const int slot = code + base;
    return slot >= 0 && slot <= 3 ? s.model.quality[slot] : -1;
  };
  int row = rowOfCode(s.priv.sResolution);
  if (row < 0 || row > 12 || !*kr::Resolutions[row].keyword) {
    int slot = s.model.defaultResolution + base;
    if (slot < 0 || slot > 3) slot = 1;
    row = s.model.quality[slot];
    if (row < 0 || row > 12) row = 0;
  }
  const int resolution = plan->Add(Priv(u"PageResolution"), kr::Resolutions, row);
  const ResolutionText& text = kResolutionTexts.rows[row];
  auto& scored = plan->features[resolution].scored;
  scored.push_back(Valued(Priv(u"ResolutionX"), XsdType::Integer, text.resolutionX));
  scored.push_back(Valued(Priv(u"ResolutionY"), XsdType::Integer, text.resolutionY));
  scored.push_back(Valued(Priv(u"Level"), XsdType::Integer, text.level));
}

void WriteWatermarkToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordRun watermarkOptions = OptionsAfter(Priv(u"PageWatermark"), 2);
  // A text of nothing a ticket can carry is as good as none.
  const bool on = (s.priv.wWatermarkFlags & 0x1) && TerminatedWithin(s.priv.szWatermarkText, 63) &&
                  !schema_text::XmlCarriableText(TicketText(s.priv.szWatermarkText, 64, 63)).empty();
  if (!on) {
    const int none = plan->Add(Priv(u"PageWatermark"), watermarkOptions, 0);
    plan->Add(Priv(u"PageWatermarkTrim"), kr::WatermarkTrims, 0, none);
    plan->Add(Priv(u"PageWatermarkPosition"), kr::WatermarkPositions, 3, none);
    plan->AddOffOn(Priv(u"PageWatermarkAdjustment"), false, none);
    plan->AddOffOn(Priv(u"PageWatermarkFirstPageOnly"), false, none);
    return;
  }
  const int text = plan->Add(Priv(u"PageWatermark"), watermarkOptions, 1);
  static constexpr XsdType kTypes[9] = {XsdType::String,  XsdType::Integer, XsdType::Integer,
                                        XsdType::String,  XsdType::String,  XsdType::Integer,
                                        XsdType::Integer, XsdType::Integer, XsdType::String};
  for (size_t i = 0; i < 9; ++i)
    plan->features[text].scored.push_back(
        RefTo(&kr::WatermarkProperties[i], kTypes[i], &kr::WatermarkParameters[i]));
  plan->Add(Priv(u"PageWatermarkTrim"), kr::WatermarkTrims, s.priv.wWatermarkFrame <= 3 ? s.priv.wWatermarkFrame : 0,
            text);
  plan->Add(Priv(u"PageWatermarkPosition"), kr::WatermarkPositions,
            s.priv.wWatermarkPosition <= 6 ? s.priv.wWatermarkPosition : 3, text);
  const bool adjusted = s.priv.wWatermarkAdjustX != 0 || s.priv.wWatermarkAdjustY != 0;
  const int adjustment = plan->AddOffOn(Priv(u"PageWatermarkAdjustment"), adjusted, text);
  if (adjusted) {
    plan->features[adjustment].scored.push_back(
        RefTo(Priv(u"AdjustmentX"), XsdType::Integer, Priv(u"PageWatermarkAdjustmentX")));
    plan->features[adjustment].scored.push_back(
        RefTo(Priv(u"AdjustmentY"), XsdType::Integer, Priv(u"PageWatermarkAdjustmentY")));
  }
  plan->AddOffOn(Priv(u"PageWatermarkFirstPageOnly"), (s.priv.wWatermarkFlags & 0x2) != 0, text);

  const KeywordRun& p = kr::WatermarkParameters;
  plan->AddParameter(&p[0], TicketText(s.priv.szWatermarkText, 64, 63));
  plan->AddParameter(&p[1], static_cast<INT32>(s.priv.wWatermarkSize));
  plan->AddParameter(&p[2], static_cast<INT32>(s.priv.sWatermarkAngle));
  plan->AddParameter(&p[3], FormatColorString(s.priv.crWatermarkColor));
  plan->AddParameter(&p[4], TicketText(s.priv.szWatermarkFace, 32, 31));
  plan->AddParameter(&p[5], static_cast<INT32>(s.priv.dwWatermarkWeight));
  plan->AddParameter(&p[6], static_cast<INT32>(s.priv.bWatermarkItalic));
  plan->AddParameter(&p[7], static_cast<INT32>(s.priv.bWatermarkCharSet));
  plan->AddParameter(&p[8], TicketText(s.priv.szWatermarkId, 20, 19));
  if (adjusted) {
    plan->AddParameter(Priv(u"PageWatermarkAdjustmentX"), static_cast<SHORT>(s.priv.wWatermarkAdjustX));
    plan->AddParameter(Priv(u"PageWatermarkAdjustmentY"), static_cast<SHORT>(s.priv.wWatermarkAdjustY));
  }
}

void WritePageOutputColorToTicket(const TicketSource& s, TicketPlan* plan) {
  const bool grey = s.devmode.dmColor == 1;
  const KeywordEntry* feature = Psk(u"PageOutputColor");
  const KeywordRun options = OptionsAfter(feature, 2);  // Grayscale, Color
  const int color = plan->Add(feature, options, grey ? 0 : 1);
  const std::u16string bits = grey ? u"8" : u"24";
  plan->features[color].scored.push_back(Valued(Psk(u"DeviceBitsPerPixel"), XsdType::Integer, bits));
  plan->features[color].scored.push_back(Valued(Psk(u"DriverBitsPerPixel"), XsdType::Integer, bits));
}

void WriteTonerSaveToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* feature = Priv(u"JobTonerSave");
  if (s.model.tonerSave3) {
    const INT32 level = s.priv.wTonerSave <= 4 ? s.priv.wTonerSave : 0;
    plan->Add(feature, kr::TonerSaveLevels, IndexOfValue(kr::TonerSaveLevels, level, 0));
  } else {
    plan->AddOffOn(feature, s.priv.wTonerSave == 1);
  }
}

void WriteHolePunchToTicket(const TicketSource& s, TicketPlan* plan) {
  if (!s.model.finisherInstalled) return;
  const DWORD staple = s.priv.dwStapleChoice;
  const size_t edge = (staple & 0x11110000)   ? 1
                      : (staple & 0x44440000) ? 2
                      : (staple & 0x22220000) ? 3
                      : (staple & 0x88880000) ? 4
                                              : 0;
  const int punch = plan->Add(Psk(u"JobHolePunch"), kr::HolePunches, edge);
  const size_t holes = (staple & 0x0F000000) ? 2 : (staple & 0x00F00000) ? 1 : 0;
  plan->Add(Priv(u"NumberOfHoles"), kr::HoleCounts, holes, punch);
}

void WritePageOffsetsToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->AddParameter(Priv(u"JobPageLeftOffset"), static_cast<SHORT>(s.priv.wOffsetX) * 100);
  plan->AddParameter(Priv(u"JobPageTopOffset"), static_cast<SHORT>(s.priv.wOffsetY) * 100);
}

void WritePrinterDarknessToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* parameter = Priv(u"JobPrinterDarknessLevel");
  const int darkness = plan->AddOffOn(Priv(u"JobPrinterDarkness"), s.priv.sDarkness >= 1);
  plan->features[darkness].scored.push_back(RefTo(Priv(u"PrinterDarkness"), XsdType::Integer, parameter));
  const INT32 magnitude = s.priv.sDarkness < 0 ? -static_cast<INT32>(s.priv.sDarkness) : s.priv.sDarkness;
  plan->AddParameter(parameter, magnitude - 3);
}

void WriteDitheringToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->Add(Priv(u"JobMonochromeDitheringPattern"), kr::DitheringPatterns, (s.priv.wMonoDithering & 0xFF) == 3 ? 1 : 0);
  const WORD texture = s.priv.wMonoDithering & 0xFF00;
  plan->Add(Priv(u"JobMonochromeDitheringTexture"), kr::DitheringTextures,
            texture == 0 ? 3 : texture == 0xFE00 ? 1 : texture == 0xFF00 ? 2 : 0);
}

void WriteColorAdjustmentsToTicket(const TicketSource& s, TicketPlan* plan) {
  const bool managed = s.priv.wColorManagement != 0;
  plan->AddParameter(&kr::ColorAdjustments[0], managed ? s.priv.sColorBrightness : 0);
  plan->AddParameter(&kr::ColorAdjustments[1], managed ? s.priv.sColorSaturation : 0);
  plan->AddParameter(&kr::ColorAdjustments[2], s.priv.sGreyBrightness);
  plan->AddParameter(&kr::ColorAdjustments[3], s.priv.sGreyContrast);
}
