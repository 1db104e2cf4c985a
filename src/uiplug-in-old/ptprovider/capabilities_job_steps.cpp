// The watermark, colour, finishing and device steps of the PrintCapabilities
// build.
#include "capabilities_job_steps.h"

#include <win/errors.h>
#include <win/gdi_types.h>
#include <win/strsafe.h>

#include <vector>

namespace capabilities {
namespace {

using printschema_rows::CheckedRun;

// Adds the watermark, colour, toner, finishing, layout, darkness, dithering and device entries to
// the PrintCapabilities document. The runs below select feature, option, property and parameter
// rows by position, and the code indexes into them, so a row's place in its run carries meaning.
// An option refers to a parameter by name through AddParameterRef, and a separate IntegerDef or
// StringDef call supplies that parameter's range and default. Steps run one after another on the
// shared Build, and the first failing HRESULT ends the chain.
constexpr KeywordRun kPageWatermark = CheckedRun(248, 3, u"PageWatermark", u"Text");
constexpr KeywordRun kWatermarkTrim = CheckedRun(269, 5, u"PageWatermarkTrim", u"DoubleFrame");
constexpr KeywordRun kWatermarkPosition = CheckedRun(274, 8, u"PageWatermarkPosition", u"LowerRight");
// Row 0 is the feature, 1 and 2 its options, 3 and 4 the properties, and 5 and 6 the parameters
// those properties refer to.
constexpr KeywordRun kWatermarkAdjustment = CheckedRun(282, 7, u"PageWatermarkAdjustment", u"PageWatermarkAdjustmentY");
constexpr KeywordRun kWatermarkFirstPage = CheckedRun(289, 3, u"PageWatermarkFirstPageOnly", u"On");
constexpr KeywordRun kPageOutputColor = CheckedRun(325, 5, u"PageOutputColor", u"DriverBitsPerPixel");
constexpr KeywordRun kJobTonerSave = CheckedRun(217, 3, u"JobTonerSave", u"On");
constexpr KeywordRun kJobOutputBin = CheckedRun(349, 1, u"JobOutputBin", u"JobOutputBin");
constexpr KeywordRun kJobStaple = CheckedRun(355, 15, u"JobStapleAllDocuments", u"SaddleStitch");
constexpr KeywordRun kJobHolePunch = CheckedRun(370, 6, u"JobHolePunch", u"BottomEdge");
constexpr KeywordRun kNumberOfHoles = CheckedRun(376, 4, u"NumberOfHoles", u"_4HolesPunch");
constexpr KeywordRun kJobLayoutType = CheckedRun(380, 1, u"JobLayoutType", u"JobLayoutType");
constexpr KeywordRun kJobOverWriteTraySettings = CheckedRun(102, 3, u"JobOverWriteTraySettings", u"On");
constexpr KeywordRun kJobAdjustUltraFineLine = CheckedRun(298, 3, u"JobAdjustUltraFineLine", u"On");
constexpr KeywordRun kJobTextColorIsBlack = CheckedRun(301, 3, u"JobTextColorIsBlack", u"On");
constexpr KeywordRun kJobDisableGrayscale = CheckedRun(304, 3, u"JobDisableGrayscalePrinting", u"On");
// Row 0 is the feature, 1 and 2 its options, 3 the property and 4 the parameter that both options
// share.
constexpr KeywordRun kJobPrinterDarkness = CheckedRun(307, 5, u"JobPrinterDarkness", u"JobPrinterDarknessLevel");
constexpr KeywordRun kDitheringPattern = CheckedRun(312, 3, u"JobMonochromeDitheringPattern", u"LineArt");
constexpr KeywordRun kDitheringTexture = CheckedRun(315, 5, u"JobMonochromeDitheringTexture", u"Default");
constexpr KeywordRun kPageOffsets = CheckedRun(320, 2, u"JobPageLeftOffset", u"JobPageTopOffset");
constexpr KeywordRun kDeviceParameters = CheckedRun(399, 2, u"JobDeviceOption", u"JobSourceOption");

const WCHAR kPoints[] = u"points";
const WCHAR kCharacters[] = u"characters";

// Copies the rows into a vector, the form PickOneOf takes, so that fixed runs and filtered lists
// go through the same call.
std::vector<KeywordEntry> RowsOf(const KeywordRun& run) { return {run.begin(), run.end()}; }

// The system's icon-title font: the watermark's default face. The layer
// has no system font settings, so the face Windows ships for it stands in.
LOGFONTW IconTitleFont() {
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfWeight = 400;
  font.lfItalic = 0;
  font.lfCharSet = 1;  // DEFAULT_CHARSET
  StringCchCopyW(font.lfFaceName, 32, u"Segoe UI");
  return font;
}

// Defines the parameters that the Text option and the adjustment's On option refer to. The indexes
// are positions in WatermarkParameters, so a row inserted there shifts each later range and
// default onto the wrong parameter.
HRESULT WatermarkDefinitions(Build& b) {
  const KeywordRun& parameters = keyword_runs::WatermarkParameters;
  LOGFONTW font = IconTitleFont();
  WCHAR face[65] = {};
  // At most 64 characters are copied into 65 places, which leaves room for the terminator.
  StringCchCopyNW(face, 65, font.lfFaceName, 64);
  WCHAR weight[16], italic[16], charSet[16];
  // Defaults are passed as text even for integer parameters, so the font's numbers are printed
  // first: weight 400 becomes "400".
  StringCchPrintfW(weight, 16, u"%d", static_cast<int>(font.lfWeight));
  StringCchPrintfW(italic, 16, u"%d", static_cast<int>(font.lfItalic));
  StringCchPrintfW(charSet, 16, u"%d", static_cast<int>(font.lfCharSet));
  HRESULT hr = StringDef(b, parameters[0], kCharacters, 0, 63, u"", kConditional);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameters[1], kPoints, 1, 1, 600, u"72", kConditional);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameters[2], u"degrees", 1, -180, 180, u"45", kConditional);
  // Minimum and maximum length are both 9 because the value is a # and eight hex digits, as in the
  // default.
  if (SUCCEEDED(hr)) hr = StringDef(b, parameters[3], u"sRGB", 9, 9, u"#FFC0C0C0", kConditional);
  // The limit of 31 characters matches a LOGFONTW face name, which holds 32 with its terminator.
  if (SUCCEEDED(hr)) hr = StringDef(b, parameters[4], kCharacters, 1, 31, face, kConditional);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameters[5], kPoints, 1, 0, 1000, weight, kConditional);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameters[6], kPoints, 1, 0, 1, italic, kConditional);
  if (SUCCEEDED(hr)) hr = IntegerDef(b, parameters[7], kPoints, 1, 0, 255, charSet, kConditional);
  if (SUCCEEDED(hr)) hr = StringDef(b, parameters[8], kCharacters, 0, 19, u"", kConditional);
  // Rows 5 and 6 are the two offsets that WatermarkAdjustment refers to; both run from -1000 to
  // 1000 points and start at 0.
  for (size_t i = 5; i <= 6 && SUCCEEDED(hr); ++i)
    hr = IntegerDef(b, kWatermarkAdjustment[i], kPoints, 1, -1000, 1000, u"0", kConditional);
  return hr;
}

// Nests the adjustment feature in the watermark feature. The first option is bare, and only On
// carries the two references, whose definitions WatermarkDefinitions writes later.
HRESULT WatermarkAdjustment(Build& b, IXMLDOMElement* watermark) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = PickOneHead(b, kWatermarkAdjustment[0], watermark, feature.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddRowOption(b, feature.Get(), kWatermarkAdjustment[1]);
  ComPtr<IXMLDOMElement> on;
  if (SUCCEEDED(hr)) hr = AddRowOption(b, feature.Get(), kWatermarkAdjustment[2], on.ReleaseAndGetAddressOf());
  // Property row 3 pairs with parameter row 5, and 4 with 6; crossing them would swap the two
  // offsets.
  if (SUCCEEDED(hr)) hr = AddParameterRef(b, on.Get(), kWatermarkAdjustment[3], kWatermarkAdjustment[5]);
  if (SUCCEEDED(hr)) hr = AddParameterRef(b, on.Get(), kWatermarkAdjustment[4], kWatermarkAdjustment[6]);
  return hr;
}

// Offers one option on a monochrome model and two on the others. Both scored properties of an
// option get the same depth: 8 for the first option, 24 for the second.
HRESULT ColorStep(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = PickOneHead(b, kPageOutputColor[0], nullptr, feature.ReleaseAndGetAddressOf());
  const LPCWSTR bits[2] = {u"8", u"24"};
  int options = b.Has(kCapMonochrome) ? 1 : 2;
  for (int i = 0; i < options && SUCCEEDED(hr); ++i) {
    ComPtr<IXMLDOMElement> option;
    // Option i sits in row 1 + i, after the feature row, so i = 1 takes row 2 and bits[1], which
    // is 24.
    hr = AddRowOption(b, feature.Get(), kPageOutputColor[1 + static_cast<size_t>(i)], option.ReleaseAndGetAddressOf());
    for (size_t k = 3; k <= 4 && SUCCEEDED(hr); ++k)
      hr = b.dom.CreateScoredProperty(option.Get(), kPageOutputColor[k].nameSpace, kPageOutputColor[k].keyword,
                                      kInteger, bits[i]);
  }
  return hr;
}

// Without kCapTonerSave3 the feature has the two fixed options of its run. With it, the same
// feature row is paired with TonerSaveLevels instead, less the row of value 3 on monochrome
// models.
HRESULT TonerSaveStep(Build& b) {
  if (!b.Has(kCapTonerSave3)) return AddPickOne(b, kJobTonerSave);
  std::vector<KeywordEntry> levels;
  for (const KeywordEntry& row : keyword_runs::TonerSaveLevels)
    if (!(b.Has(kCapMonochrome) && row.value == 3)) levels.push_back(row);  // no SaveLevel2 in monochrome
  return PickOneOf(b, kJobTonerSave[0], levels);
}

// Adds nothing unless the model has kCapA3Printer. The output bins are then offered either way,
// from the finisher's or the stacker's list, while stapling and punching need the finisher.
HRESULT FinishingSteps(Build& b) {
  if (!b.Has(kCapA3Printer)) return S_OK;
  HRESULT hr =
      PickOneOf(b, kJobOutputBin[0], RowsOf(b.finisher ? keyword_runs::FinisherBins : keyword_runs::StackerBins));
  if (!b.finisher) return hr;
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobStaple);
  ComPtr<IXMLDOMElement> punch;
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobHolePunch, nullptr, punch.ReleaseAndGetAddressOf());
  // The hole count is nested in the punch feature, which is why the punch element was kept.
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kNumberOfHoles, punch.Get());
  return hr;
}

HRESULT LayoutTypeStep(Build& b) {
  // The list is filtered before the feature is written, so without the duplex unit only the row of
  // value 1 is missing.
  std::vector<KeywordEntry> types;
  for (const KeywordEntry& row : keyword_runs::LayoutTypes)
    if (row.value != 1 || b.duplex) types.push_back(row);  // Booklet needs the duplex unit
  return PickOneOf(b, kJobLayoutType[0], types);
}

// Both options refer to the same parameter in row 4, so it is defined once, after the loop, with
// whole steps from -2 to 2 and a default of 0.
HRESULT DarknessStep(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = AddPlainFeature(b, kJobPrinterDarkness[0], nullptr, feature.ReleaseAndGetAddressOf());
  for (size_t i = 1; i <= 2 && SUCCEEDED(hr); ++i) {
    ComPtr<IXMLDOMElement> option;
    hr = AddRowOption(b, feature.Get(), kJobPrinterDarkness[i], option.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = AddParameterRef(b, option.Get(), kJobPrinterDarkness[3], kJobPrinterDarkness[4]);
  }
  if (SUCCEEDED(hr)) hr = IntegerDef(b, kJobPrinterDarkness[4], u"degrees", 1, -2, 2, u"0", kConditional);
  return hr;
}

}  // namespace

// Builds the watermark feature from the outside in: its two options, the references on Text, the
// nested features, and last the parameter definitions. The element is kept because the nested
// features take it as their parent; the definitions take no parent.
HRESULT WatermarkStep(Build& b) {
  ComPtr<IXMLDOMElement> watermark;
  HRESULT hr = PickOneHead(b, kPageWatermark[0], nullptr, watermark.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = AddRowOption(b, watermark.Get(), kPageWatermark[1]);
  ComPtr<IXMLDOMElement> text;
  if (SUCCEEDED(hr)) hr = AddRowOption(b, watermark.Get(), kPageWatermark[2], text.ReleaseAndGetAddressOf());
  // Properties and parameters are paired by index and the loop is bounded by the property count,
  // so WatermarkParameters needs at least as many rows, in the same order.
  for (size_t i = 0; i < keyword_runs::WatermarkProperties.count && SUCCEEDED(hr); ++i)
    hr = AddParameterRef(b, text.Get(), keyword_runs::WatermarkProperties[i], keyword_runs::WatermarkParameters[i]);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kWatermarkTrim, watermark.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kWatermarkPosition, watermark.Get());
  if (SUCCEEDED(hr)) hr = WatermarkAdjustment(b, watermark.Get());
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kWatermarkFirstPage, watermark.Get());
  if (SUCCEEDED(hr)) hr = WatermarkDefinitions(b);
  return hr;
}

// Runs the remaining features in a fixed order. A step whose gate is closed returns S_OK, so the
// chain goes on past it; a real failure skips everything after it.
HRESULT LaterSteps(Build& b) {
  HRESULT hr = ColorStep(b);
  if (SUCCEEDED(hr)) hr = TonerSaveStep(b);
  if (SUCCEEDED(hr)) hr = FinishingSteps(b);
  if (SUCCEEDED(hr)) hr = LayoutTypeStep(b);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobOverWriteTraySettings);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobTextColorIsBlack);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobDisableGrayscale);
  // Each offset runs from 0 to 30000 microns, which is 30 mm, in multiples of 100 microns. Being
  // unconditional, these parameters are not tied to an option here.
  for (size_t i = 0; i < 2 && SUCCEEDED(hr); ++i)
    hr = IntegerDef(b, kPageOffsets[i], u"microns", 100, 0, 30000, u"0", kUnconditional);
  if (SUCCEEDED(hr)) hr = DarknessStep(b);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kDitheringPattern);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kDitheringTexture);
  if (SUCCEEDED(hr)) hr = AddPickOne(b, kJobAdjustUltraFineLine);
  // The loop follows the table's count, so a row added to ColorAdjustments gets the same range of
  // -50 to 50 percent without a change here.
  for (size_t i = 0; i < keyword_runs::ColorAdjustments.count && SUCCEEDED(hr); ++i)
    hr = IntegerDef(b, keyword_runs::ColorAdjustments[i], u"percent", 1, -50, 50, u"0", kUnconditional);
  // The upper limit of 65535 is the largest unsigned 16-bit value.
  for (size_t i = 0; i < 2 && SUCCEEDED(hr); ++i)
    hr = IntegerDef(b, kDeviceParameters[i], u"microns", 1, 0, 65535, u"0", kUnconditional);
  return hr;
}

}  // namespace capabilities
