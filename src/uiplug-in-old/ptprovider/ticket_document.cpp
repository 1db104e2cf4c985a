#include "ticket_document.h"

#include "devmode_to_ticket.h"
#include "job_info.h"
#include "schema_text.h"

#include <win/memory.h>

#include <atomic>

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
  size_t nextParameter = 0;
  // The parameters planned before the feature at `position`.
  auto writeParameters = [&](size_t position) {
    for (; nextParameter < plan.parameters.size() && plan.parameters[nextParameter].position <= position;
         ++nextParameter) {
      const PlannedParameter& p = plan.parameters[nextParameter];
      HRESULT hr = dom.CreateParameterInit(p.name->nameSpace, p.name->keyword, XsdName(p.type), p.value.c_str());
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  };
  for (size_t i = 0; i < plan.features.size(); ++i) {
    const PlannedFeature& f = plan.features[i];
    HRESULT hr = writeParameters(i);
    if (FAILED(hr)) return hr;
    IXMLDOMElement* parent = f.parent >= 0 ? written[f.parent].Get() : nullptr;
    hr = dom.CreateFeature(parent, f.feature->nameSpace, f.feature->keyword, written[i].ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!f.hasOption) continue;
    ComPtr<IXMLDOMElement> option;
    hr = dom.CreateNamedElement(written[i].Get(), u"Option", f.option ? f.optionNamespace : nullptr,
                                f.option ? f.option->keyword : nullptr, false, option.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    for (const PlannedScoredProperty& s : f.scored)
      if (FAILED(hr = WriteScored(dom, option.Get(), s))) return hr;
  }
  return writeParameters(plan.features.size());
}

HRESULT WritePageMediaSizeToTicket(PrintSchemaDom& dom, const ConversionModel& model) {
  ComBstr uri, local;
  ComPtr<IXMLDOMElement> option;
  if (dom.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"PageMediaSize", uri.ReleaseAndGetAddressOf(),
                            local.ReleaseAndGetAddressOf(), nullptr, option.ReleaseAndGetAddressOf()) != S_OK)
    return S_FALSE;
  const KeywordEntry* row = nullptr;
  for (const KeywordEntry& candidate : keyword_runs::PaperSizes)
    if (schema_text::Same(candidate.nameSpace, uri.Get()) && schema_text::Same(candidate.keyword, local.Get())) {
      row = &candidate;
      break;
    }
  // The print core knows the sizes of the standard papers itself.
  if (!row || row->value < 257) return S_OK;
  const ConversionPaper* paper = model.PaperOrDefault(row->value);
  if (!paper) return S_OK;
  dom.SetChildValue(option.Get(), u"ScoredProperty", PrintSchemaKeywordsNamespace, u"MediaSizeWidth", u"integer",
                    DecimalText(paper->mediaWidth).c_str());
  HRESULT hr = dom.SetChildValue(option.Get(), u"ScoredProperty", PrintSchemaKeywordsNamespace, u"MediaSizeHeight",
                                 u"integer", DecimalText(paper->mediaHeight).c_str());
  return FAILED(hr) ? S_FALSE : S_OK;
}

namespace {

// Shared by every provider and printer of the process. Two conversions on
// two threads may both take a job id for new, and both tickets then carry
// the job information; no lock is worth more than that.
std::atomic<DWORD> g_lastJobId{0};

}  // namespace

DWORD LastJobIdSeen() { return g_lastJobId.load(std::memory_order_relaxed); }

HRESULT WriteJobInfoPjl(PrintSchemaDom& dom, HANDLE printer, const PrivateDevmode& priv) {
  DWORD jobId = priv.dwJobIdStamp;
  // Taken before anything else, so that each job id is handled once.
  g_lastJobId.store(jobId, std::memory_order_relaxed);
  if (!IsRawJobSpooling(printer, &jobId)) return S_OK;
  ComPtr<IXMLDOMElement> existing;
  if (dom.FindNamedChild(dom.DocumentElement(), u"ParameterInit", PrivateNamespace, u"JobInfoPJL",
                         existing.ReleaseAndGetAddressOf()) == S_OK)
    return S_OK;
  const DWORD pages = priv.dwLayoutType == kLayoutPagesPerSheet ? priv.dwPagesPerSheet : 1;
  DWORD size = 0;
  LPWSTR text = GetJobInfoCommand(printer, &jobId, pages, &size);
  if (!text) return S_OK;
  HRESULT hr = dom.CreateParameterInit(PrivateNamespace, u"JobInfoPJL", u"string", text);
  GlobalFree(text);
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
