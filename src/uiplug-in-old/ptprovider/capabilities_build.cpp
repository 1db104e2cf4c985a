// The writers the PrintCapabilities steps share.
#include "capabilities_build.h"

#include "localized_resources.h"

#include <win/errors.h>
#include <win/module.h>
#include <win/strsafe.h>

namespace capabilities {

// Puts features, options and parameters into the PrintCapabilities document for the steps, from
// rows of the keyword table. Helpers that show a name get it from LoadDisplayText, which tries the
// string library and falls back to the row's keyword, then hand the row's namespace and keyword to
// the DOM wrapper in Build. Failures come back as the HRESULT, so callers chain calls and stop at
// the first one. SourceOffered stands apart: it writes nothing and only tests a bin against the
// installed units.
void LoadDisplayText(HMODULE strings, const KeywordEntry& row, WCHAR (&text)[kDisplayTextLength]) {
  text[0] = 0;
  // A display id of 0 or a null library skips the lookup, and a lookup that yields no characters
  // counts as a miss too.
  if (row.displayId != 0 && strings && LoadLocalizedString(strings, row.displayId, text, kDisplayTextLength) > 0)
    return;
  StringCchCopyW(text, kDisplayTextLength, row.keyword);
}

HRESULT AddOption(Build& b, IXMLDOMElement* feature, LPCWSTR nameSpace, LPCWSTR keyword, LPCWSTR text,
                  IXMLDOMElement** keep) {
  ComPtr<IXMLDOMElement> option;
  HRESULT hr = b.dom.CreateOption(feature, nameSpace, keyword, text, option.ReleaseAndGetAddressOf());
  // CopyTo gives the caller a reference of its own, which outlives the local pointer and which the
  // caller has to release.
  if (SUCCEEDED(hr) && keep) option.CopyTo(keep);
  return hr;
}

HRESULT AddRowOption(Build& b, IXMLDOMElement* feature, const KeywordEntry& row, IXMLDOMElement** keep) {
  WCHAR text[kDisplayTextLength];
  LoadDisplayText(b.strings, row, text);
  return AddOption(b, feature, row.nameSpace, row.keyword, text, keep);
}

HRESULT AddPickOne(Build& b, const KeywordRun& featureAndOptions, IXMLDOMElement* parent, IXMLDOMElement** keep) {
  // Row 0 is the feature and the rest are its options, so a run of 5 gives 4 options.
  KeywordRun options = OptionsOf(featureAndOptions);
  return AddPickOneFeature(b.dom, b.strings, featureAndOptions[0], options.first, options.count, parent, keep);
}

HRESULT AddPlainFeature(Build& b, const KeywordEntry& feature, IXMLDOMElement* parent, IXMLDOMElement** keep) {
  WCHAR text[kDisplayTextLength];
  LoadDisplayText(b.strings, feature, text);
  return b.dom.CreateFeatureWithDisplayName(parent, feature.nameSpace, feature.keyword, text, keep);
}

HRESULT PickOneHead(Build& b, const KeywordEntry& feature, IXMLDOMElement* parent, IXMLDOMElement** created) {
  WCHAR text[kDisplayTextLength];
  LoadDisplayText(b.strings, feature, text);
  return b.dom.CreatePickOneFeature(parent, feature.nameSpace, feature.keyword, text, created);
}

HRESULT PickOneOf(Build& b, const KeywordEntry& feature, const std::vector<KeywordEntry>& options,
                  IXMLDOMElement* parent, IXMLDOMElement** keep) {
  return AddPickOneFeature(b.dom, b.strings, feature, options.data(), options.size(), parent, keep);
}

HRESULT IntegerDef(Build& b, const KeywordEntry& row, LPCWSTR unit, LONG multiple, LONG minimum, LONG maximum,
                   LPCWSTR defaultText, LPCWSTR mandatory) {
  // The braces take the maximum before the minimum, the reverse of this function's parameters; the
  // two zeros are the length limits, which StringDef fills instead.
  return AddParameterDef(b.dom, b.strings, row, kInteger, unit, {multiple, maximum, minimum, 0, 0}, defaultText,
                         mandatory);
}

HRESULT StringDef(Build& b, const KeywordEntry& row, LPCWSTR unit, LONG minLength, LONG maxLength, LPCWSTR defaultText,
                  LPCWSTR mandatory) {
  return AddParameterDef(b.dom, b.strings, row, kString, unit, {0, 0, 0, maxLength, minLength}, defaultText, mandatory);
}

HRESULT AddParameterRef(Build& b, IXMLDOMElement* option, const KeywordEntry& property, const KeywordEntry& parameter) {
  return b.dom.CreateScoredPropertyRef(option, property.nameSpace, property.keyword, parameter.nameSpace,
                                       parameter.keyword);
}

bool SourceOffered(const Build& b, LONG binId) {
  // With optionalTrays at 2, bins 259 and 260 are offered while 261 and 262 are not. Ids outside
  // 258 to 262 depend on no unit.
  switch (binId) {
    case 258:
      return b.feeder;
    case 259:
      return b.optionalTrays >= 1;
    case 260:
      return b.optionalTrays >= 2;
    case 261:
      return b.optionalTrays >= 3;
    case 262:
      return b.optionalTrays >= 4;
    default:
      return true;
  }
}

}  // namespace capabilities
