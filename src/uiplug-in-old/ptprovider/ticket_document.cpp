#include "ticket_document.h"

#include "devmode_to_ticket.h"
#include "devmode_validate.h"

namespace {

LPCWSTR XsdName(XsdType type) { return type == XsdType::Integer ? u"integer" : u"string"; }

std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

HRESULT WriteScored(PrintSchemaDom& dom, IXMLDOMElement* option, const PlannedScoredProperty& s) {
  if (s.parameter)
    return dom.CreateScoredPropertyRef(option, s.name->nameSpace, s.name->keyword, s.parameter->nameSpace,
                                       s.parameter->keyword);
  return dom.CreateScoredProperty(option, s.name->nameSpace, s.name->keyword, XsdName(s.type), s.value.c_str());
}

}  // namespace

HRESULT WriteFeatureOption(PrintSchemaDom& dom, const KeywordEntry& feature, const KeywordRun& options, size_t index,
                           IXMLDOMElement* parent, IXMLDOMElement** kept) {
  if (index >= options.count) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> created, option;
  HRESULT hr = dom.CreateFeature(parent, feature.nameSpace, feature.keyword, created.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  hr = dom.CreateNamedElement(created.Get(), u"Option", options[index].nameSpace, options[index].keyword, false,
                              option.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && kept) *kept = created.Detach();
  return hr;
}

HRESULT WritePlanToTicket(PrintSchemaDom& dom, const TicketPlan& plan) {
  std::vector<ComPtr<IXMLDOMElement>> written(plan.features.size());
  HRESULT hr = S_OK;
  for (size_t i = 0; i < plan.features.size(); ++i) {
    const PlannedFeature& f = plan.features[i];
    IXMLDOMElement* parent = f.parent >= 0 ? written[f.parent].Get() : nullptr;
    hr = dom.CreateFeature(parent, f.feature->nameSpace, f.feature->keyword, written[i].ReleaseAndGetAddressOf());
    if (FAILED(hr) || !f.hasOption) {
      if (FAILED(hr)) return hr;
      continue;
    }
    ComPtr<IXMLDOMElement> option;
    hr = dom.CreateNamedElement(written[i].Get(), u"Option", f.option ? f.option->nameSpace : nullptr,
                                f.option ? f.option->keyword : nullptr, false, option.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    for (const PlannedScoredProperty& s : f.scored)
      if (FAILED(hr = WriteScored(dom, option.Get(), s))) return hr;
  }
  for (const PlannedParameter& p : plan.parameters) {
    hr = dom.CreateParameterInit(p.name->nameSpace, p.name->keyword, XsdName(p.type), p.value.c_str());
    if (FAILED(hr)) return hr;
  }
  return hr;
}

bool DomTicketView::FindFeature(const KeywordEntry* feature, int parent, int* found) {
  IXMLDOMElement* parentElement = parent >= 0 ? found_[parent].feature.Get() : nullptr;
  Found f;
  if (dom_.FindFeature(parentElement, feature->nameSpace, feature->keyword, f.feature.ReleaseAndGetAddressOf()) != S_OK)
    return false;
  ComBstr uri, local;
  if (dom_.GetSelectedOption(parentElement, feature->nameSpace, feature->keyword, uri.ReleaseAndGetAddressOf(),
                             local.ReleaseAndGetAddressOf(), nullptr, f.option.ReleaseAndGetAddressOf()) == S_OK)
    f.optionLocal = TextOf(local.Get());
  else
    f.option.Reset();
  found_.push_back(std::move(f));
  *found = static_cast<int>(found_.size()) - 1;
  return true;
}

bool DomTicketView::OptionName(int feature, std::u16string* localName) {
  if (!found_[feature].option) return false;
  *localName = found_[feature].optionLocal;
  return true;
}

bool DomTicketView::ScoredValue(int feature, const KeywordEntry* property, XsdType type, std::u16string* text) {
  IXMLDOMElement* option = found_[feature].option.Get();
  ComBstr value;
  if (!option || dom_.GetScoredPropertyValue(option, property->nameSpace, property->keyword, XsdName(type),
                                             value.ReleaseAndGetAddressOf()) != S_OK)
    return false;
  *text = TextOf(value.Get());
  return true;
}

bool DomTicketView::ParameterValue(const KeywordEntry* name, XsdType type, std::u16string* text) {
  ComBstr value;
  if (dom_.GetParameterInitValue(name->nameSpace, name->keyword, XsdName(type), value.ReleaseAndGetAddressOf()) != S_OK)
    return false;
  *text = TextOf(value.Get());
  return true;
}

HRESULT ConvertDevModeToPrintTicketWorker(IPrintCoreHelper* helper, const ConversionModel& model, ULONG devmodeSize,
                                          PDEVMODEW devmode, ULONG privateSize, PVOID privatePart,
                                          IXMLDOMDocument2* ticket) {
  if (!devmodeSize || !devmode || !privateSize || !privatePart || !ticket) return E_INVALIDARG;
  // The public fields read lie in the first part of the DEVMODE; a smaller
  // buffer or a private part shorter than its layout would be read past.
  if (devmodeSize < offsetof(DEVMODEW, dmDuplex) + sizeof(short) || privateSize < sizeof(PrivateDevmode))
    return E_INVALIDARG;
  PrintSchemaDom dom;
  HRESULT hr = dom.Attach(ticket, helper);
  if (FAILED(hr)) return hr;
  TicketPlan plan;
  PlanTicketFromDevmode(model, *devmode, *static_cast<const PrivateDevmode*>(privatePart), &plan);
  hr = WritePlanToTicket(dom, plan);
  dom.Detach();
  return hr;
}

HRESULT ConvertPrintTicketToDevModeWorker(IPrintCoreHelper* helper, HANDLE printer, const ConversionModel& model,
                                          IXMLDOMDocument2* ticket, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart) {
  if (!ticket || !devmode || !privatePart) return E_INVALIDARG;
  if (devmodeSize < offsetof(DEVMODEW, dmDuplex) + sizeof(short) || privateSize < sizeof(PrivateDevmode))
    return E_INVALIDARG;
  PrintSchemaDom dom;
  HRESULT hr = dom.Attach(ticket, helper);
  auto* priv = static_cast<PrivateDevmode*>(privatePart);
  if (SUCCEEDED(hr)) {
    DomTicketView view(dom);
    hr = ApplyTicketToDevmode(model, view, devmode, priv);
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMOut = devmode;
  param.pOEMDMOut = priv;
  param.cbBufSize = privateSize;
  ValidatePrivateDevmode(&param);
  dom.Detach();
  return hr;
}
