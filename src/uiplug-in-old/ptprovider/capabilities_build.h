// The pieces the PrintCapabilities steps share: the build's inputs, the
// display-text loader and the runs of feature rows the steps write.
#pragma once

#include <win/comptr.h>
#include "print_capabilities.h"
#include "print_schema_dom.h"

#include <keyword_table.h>
#include <win/types.h>
#include <win/xmldom.h>

#include <vector>

namespace capabilities {

inline constexpr int kDisplayTextLength = 256;
inline constexpr int kSourceNameLength = 80;
inline constexpr int kPaperNameLength = 128;

inline constexpr WCHAR kInteger[] = u"integer";
inline constexpr WCHAR kString[] = u"string";

struct Build {
  PrintSchemaDom& dom;
  HMODULE strings;
  const PrintTicketBinding& provider;
  const PrinterInfoRecord* info;
  DWORD flags;    // the model's CapabilityFlags
  bool finisher;  // installed units
  bool duplex;
  bool feeder;
  int optionalTrays;

  bool Has(DWORD flag) const { return (flags & flag) != 0; }
};

// The row's display text, or its keyword when the string library has none:
// a feature or option shown without a name cannot be told apart in a list.
void LoadDisplayText(HMODULE strings, const KeywordEntry& row, WCHAR (&text)[kDisplayTextLength]);

// A feature row followed by its option rows, as one run.
inline constexpr KeywordRun OptionsOf(const KeywordRun& run) { return {run.first + 1, run.count - 1}; }

HRESULT AddPickOne(Build& b, const KeywordRun& featureAndOptions, IXMLDOMElement* parent = nullptr,
                   IXMLDOMElement** keep = nullptr);
// A feature with a display name and no selection type.
HRESULT AddPlainFeature(Build& b, const KeywordEntry& feature, IXMLDOMElement* parent, IXMLDOMElement** keep);
HRESULT AddOption(Build& b, IXMLDOMElement* feature, LPCWSTR nameSpace, LPCWSTR keyword, LPCWSTR text,
                  IXMLDOMElement** keep = nullptr);
HRESULT AddRowOption(Build& b, IXMLDOMElement* feature, const KeywordEntry& row, IXMLDOMElement** keep = nullptr);

// A PickOne feature with its display name and no options yet.
HRESULT PickOneHead(Build& b, const KeywordEntry& feature, IXMLDOMElement* parent, IXMLDOMElement** created);
HRESULT PickOneOf(Build& b, const KeywordEntry& feature, const std::vector<KeywordEntry>& options,
                  IXMLDOMElement* parent = nullptr, IXMLDOMElement** keep = nullptr);
HRESULT IntegerDef(Build& b, const KeywordEntry& row, LPCWSTR unit, LONG multiple, LONG minimum, LONG maximum,
                   LPCWSTR defaultText, LPCWSTR mandatory);
HRESULT StringDef(Build& b, const KeywordEntry& row, LPCWSTR unit, LONG minLength, LONG maxLength, LPCWSTR defaultText,
                  LPCWSTR mandatory);
// A ScoredProperty of the option that refers to a parameter.
HRESULT AddParameterRef(Build& b, IXMLDOMElement* option, const KeywordEntry& property, const KeywordEntry& parameter);

inline constexpr WCHAR kConditional[] = u"Conditional";
inline constexpr WCHAR kUnconditional[] = u"Unconditional";

// Options of the model's source list that this printer's units allow.
bool SourceOffered(const Build& b, LONG binId);

}  // namespace capabilities
