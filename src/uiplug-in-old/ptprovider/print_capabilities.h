// The driver's own features, options and parameter definitions added to the
// PrintCapabilities document that the print core hands over, for the bound
// printer's model and installed options.
#pragma once

#include "device_options.h"
#include "model_records.h"

#include <keyword_table.h>
#include <win/prcomoem.h>
#include <win/types.h>
#include <win/xmldom.h>

class PrintSchemaDom;

// What the PrintTicket provider keeps from BindPrinter and
// PublishPrintTicketHelperInterface; everything is borrowed.
struct PrintTicketBinding {
  HANDLE printer = nullptr;
  IPrintCoreHelperUni* helper = nullptr;
  const PrinterInfoRecord* info = nullptr;
  DeviceOptionRecord options{};
};

// The first failure, else the last step's result: S_OK, or S_FALSE when the
// core's PageMediaSize feature is missing or its last option failed. A
// binding to a printer of no known model has no lists to offer and adds
// nothing (S_OK).
HRESULT BuildPrintCapabilitiesFor(const PrintTicketBinding& binding, IXMLDOMDocument2* capabilities);

// A PickOne feature with one option per row of the run, in run order. The
// feature is handed back (one reference) only when `keep` is set.
HRESULT AddPickOneFeature(PrintSchemaDom& dom, HMODULE strings, const KeywordEntry& feature,
                          const KeywordEntry* options, size_t optionCount, IXMLDOMElement* parent,
                          IXMLDOMElement** keep);

// A root ParameterDef; dataType is "integer" or "string".
struct ParameterLimits {
  LONG multiple;
  LONG maximum;
  LONG minimum;
  LONG maxLength;
  LONG minLength;
};
HRESULT AddParameterDef(PrintSchemaDom& dom, HMODULE strings, const KeywordEntry& parameter, LPCWSTR dataType,
                        LPCWSTR unit, const ParameterLimits& limits, LPCWSTR defaultText, LPCWSTR mandatory);

struct SchemaName {
  LPCWSTR nameSpace;
  LPCWSTR keyword;
};
// The input bin that names a DMBIN value on a model with these flags.
SchemaName BinIdToKeyword(DWORD capabilityFlags, LONG binId);
// The first media-type row of the code, or psk None.
SchemaName MediaValueToKeyword(LONG mediaCode);
