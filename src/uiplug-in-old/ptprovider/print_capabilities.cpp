// The PrintCapabilities builder's entry points and the feature writers of
// its own.
#include "print_capabilities.h"

#include "capabilities_build.h"
#include "capabilities_steps.h"
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "print_schema_dom.h"
#include "ui_language.h"

#include <win/errors.h>
#include <win/module.h>
#include <win/strsafe.h>

using namespace capabilities;

HRESULT AddPickOneFeature(PrintSchemaDom& dom, HMODULE strings, const KeywordEntry& feature,
                          const KeywordEntry* options, size_t optionCount, IXMLDOMElement* parent,
                          IXMLDOMElement** keep) {
  if (keep) *keep = nullptr;
  WCHAR text[kDisplayTextLength];
  LoadDisplayText(strings, feature, text);
  ComPtr<IXMLDOMElement> created;
  HRESULT hr =
      dom.CreatePickOneFeature(parent, feature.nameSpace, feature.keyword, text, created.ReleaseAndGetAddressOf());
  for (size_t i = 0; SUCCEEDED(hr) && i < optionCount; ++i) {
    LoadDisplayText(strings, options[i], text);
    ComPtr<IXMLDOMElement> option;
    hr = dom.CreateOption(created.Get(), options[i].nameSpace, options[i].keyword, text,
                          option.ReleaseAndGetAddressOf());
  }
  if (SUCCEEDED(hr) && keep) created.CopyTo(keep);
  return hr;
}

namespace {

HRESULT AddIntegerProperty(PrintSchemaDom& dom, IXMLDOMElement* def, LPCWSTR name, LONG value) {
  WCHAR text[16];
  StringCchPrintfW(text, 16, u"%d", static_cast<int>(value));
  return dom.CreateProperty(def, PrintSchemaFrameworkNamespace, name, kInteger, nullptr, text);
}

}  // namespace

HRESULT AddParameterDef(PrintSchemaDom& dom, HMODULE strings, const KeywordEntry& parameter, LPCWSTR dataType,
                        LPCWSTR unit, const ParameterLimits& limits, LPCWSTR defaultText, LPCWSTR mandatory) {
  if (!dataType || !unit || !defaultText || !mandatory) return E_INVALIDARG;
  bool isString = printschema_rows::SameText(dataType, kString);
  bool isInteger = printschema_rows::SameText(dataType, kInteger);
  if (!isString && !isInteger) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> def;
  HRESULT hr = dom.CreateParameterDef(parameter.nameSpace, parameter.keyword, def.ReleaseAndGetAddressOf());
  const LPCWSTR psf = PrintSchemaFrameworkNamespace;
  if (SUCCEEDED(hr)) hr = dom.CreateProperty(def.Get(), psf, u"DataType", u"QName", XmlSchemaNamespace, dataType);
  if (SUCCEEDED(hr)) hr = dom.CreateProperty(def.Get(), psf, u"UnitType", kString, nullptr, unit);
  if (isString) {
    if (SUCCEEDED(hr)) hr = AddIntegerProperty(dom, def.Get(), u"MaxLength", limits.maxLength);
    if (SUCCEEDED(hr)) hr = AddIntegerProperty(dom, def.Get(), u"MinLength", limits.minLength);
  } else {
    if (SUCCEEDED(hr)) hr = AddIntegerProperty(dom, def.Get(), u"Multiple", limits.multiple);
    if (SUCCEEDED(hr)) hr = AddIntegerProperty(dom, def.Get(), u"MaxValue", limits.maximum);
    if (SUCCEEDED(hr)) hr = AddIntegerProperty(dom, def.Get(), u"MinValue", limits.minimum);
  }
  if (SUCCEEDED(hr)) hr = dom.CreateProperty(def.Get(), psf, u"DefaultValue", dataType, nullptr, defaultText);
  if (SUCCEEDED(hr))
    hr = dom.CreateProperty(def.Get(), psf, u"Mandatory", u"QName", PrintSchemaKeywordsNamespace, mandatory);
  if (SUCCEEDED(hr) && parameter.displayId != 0) {
    WCHAR text[kDisplayTextLength];
    LoadDisplayText(strings, parameter, text);
    hr = dom.CreateProperty(def.Get(), PrintSchemaKeywordsNamespace, u"DisplayName", kString, nullptr, text);
  }
  return hr;
}

SchemaName BinIdToKeyword(DWORD capabilityFlags, LONG binId) {
  switch (binId) {
    case 1:
      return {PrintSchemaKeywordsNamespace, u"Cassette"};
    case 4:
      if (capabilityFlags & kCapMptIsManual) return {PrintSchemaKeywordsNamespace, u"Manual"};
      return {PrivateNamespace, u"MultiPurposeTray"};
    case 258:
      return {PrivateNamespace, u"MultiPurposeFeeder"};
    case 259:
      return {PrivateNamespace, u"Tray2"};
    case 260:
      return {PrivateNamespace, u"Tray3"};
    case 261:
      return {PrivateNamespace, u"Tray4"};
    case 262:
      return {PrivateNamespace, u"Tray5"};
    default:
      return {PrintSchemaKeywordsNamespace, u"AutoSelect"};
  }
}

SchemaName MediaValueToKeyword(LONG mediaCode) {
  for (const KeywordEntry& row : keyword_runs::MediaTypes)
    if (row.value == mediaCode) return {row.nameSpace, row.keyword};
  return {PrintSchemaKeywordsNamespace, u"None"};
}

HRESULT BuildPrintCapabilitiesFor(const PrintTicketBinding& provider, IXMLDOMDocument2* capabilities) {
  if (!capabilities || !provider.helper) return E_INVALIDARG;
  const PrinterInfoRecord* info = provider.info;
  // Without the model there are no lists to offer; nothing is added.
  if (!info) return S_OK;
  UserLocaleScope locale;
  HMODULE strings = LoadStringResourceDll(info->szModelName);
  LoadPaperNames(strings);
  LoadSourceNames(strings);
  LoadPaperTypeNames(strings);
  PrintSchemaDom dom;
  HRESULT hr = dom.Attach(capabilities, provider.helper);
  if (SUCCEEDED(hr)) {
    WORD device = provider.options.DeviceOption;
    WORD source = provider.options.SourceOption;
    Build b{dom,
            strings,
            provider,
            info,
            info->dwCapabilityFlags,
            (device & kDeviceOptionFinisher) != 0,
            (device & kDeviceOptionDuplex) != 0,
            (source & kSourceOptionFeeder) != 0,
            static_cast<int>(source & 0xFF)};
    hr = RunSteps(b);
    dom.Detach();
  }
  if (strings) FreeLibrary(strings);
  return hr;
}
