// The papers of the PrintCapabilities: the targets of fit-to-page and the
// model's names and sizes on the print core's PageMediaSize options.
#include "capabilities_papers.h"

#include "conversion_model.h"
#include "forms.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/strsafe.h>

#include <utility>

namespace capabilities {
namespace {

// Matches the model's papers with the spooler's forms and the schema's keywords, for two uses.
// AddFitToSizeOptions walks the model's paper list and writes a new option for each paper that
// passes its filters, while UpdatePageMediaSizeCapability walks the options already in the
// document and changes their names and some sizes in place. Both take display names from
// PaperDisplayName. Sizes are written in micrometres, but the fit targets of non-standard papers
// are rounded to 0.1 mm first.
constexpr DWORD kFinisherSourceBits = 0x20000 | 0x40000 | 0x80000;
// This id is left out of the fit targets, and only ids above it have their size rewritten in
// PageMediaSize.
constexpr WORD kUserSizePaper = 256;

// Goes from a place in the model's paper list to a row of the common table. The stored row number
// is checked and gives null when too large, but index itself is not, so callers must keep it
// within the list.
const CommonPaperRow* PaperRow(const PrinterInfoRecord* info, int index) {
  DWORD row = info->paper.index[index];
  return row < kCommonPaperRows ? &GetCommonPaperTable()->rows[row] : nullptr;
}

// The first paper-size row of the value.
const KeywordEntry* PaperSizeRow(LONG paperId) {
  for (const KeywordEntry& row : keyword_runs::PaperSizes)
    if (row.value == paperId) return &row;
  // The fit list skips a paper without a row, since the option would have no keyword.
  return nullptr;
}

// The physical size is fetched first because the display-name call takes width and height as
// input.
void PaperDisplayName(const PrinterInfoRecord* info, int index, WCHAR (&name)[kPaperNameLength]) {
  WORD width = 0;
  WORD height = 0;
  GetPaperPhysicalSize(info, index, &width, &height);
  WCHAR shown[kPaperDisplayNameLength] = {};
  GetPaperDisplayName(info, index, shown, width, height, IsInchLocale());
  StringCchCopyW(name, kPaperNameLength, shown);
}

// Micrometres of a paper for the fit targets: the spooler's own size for
// its standard papers, the model's dots rounded to 0.1 mm for the rest.
bool FitPaperSize(const PrinterInfoRecord* info, int index, WORD id, const FORM_INFO_1W* forms, DWORD formCount,
                  LONG* width, LONG* height) {
  // Standard ids count from 1 and the form list from 0, so id 9 reads forms[8]. This relies on the
  // spooler listing its forms in id order.
  if (id <= kStandardPaperLimit) {
    // An id the list does not reach is refused, with no fallback to the model's dots, and the
    // caller drops the paper.
    if (id == 0 || id > formCount) return false;
    *width = forms[id - 1].Size.cx;
    *height = forms[id - 1].Size.cy;
    return true;
  }
  // A result of 2100 tenths of a millimetre becomes 210000 micrometres.
  const CommonPaperRow* row = PaperRow(info, index);
  if (!row) return false;
  *width = static_cast<LONG>(DotsToTenthMm(row->wWidthDots) * 100);
  *height = static_cast<LONG>(DotsToTenthMm(row->wHeightDots) * 100);
  return true;
}

HRESULT AddFitOption(Build& b, IXMLDOMElement* feature, const KeywordEntry& row, int index, LONG width, LONG height) {
  WCHAR name[kPaperNameLength];
  PaperDisplayName(b.info, index, name);
  ComPtr<IXMLDOMElement> option;
  // The option always goes into the private namespace; only the keyword is taken from the row.
  HRESULT hr = AddOption(b, feature, PrivateNamespace, row.keyword, name, option.ReleaseAndGetAddressOf());
  WCHAR text[16];
  if (SUCCEEDED(hr)) {
    StringCchPrintfW(text, 16, u"%d", static_cast<int>(width));
    hr = b.dom.CreateScoredProperty(option.Get(), PrivateNamespace, u"MediaSizeWidth", kInteger, text);
  }
  if (SUCCEEDED(hr)) {
    StringCchPrintfW(text, 16, u"%d", static_cast<int>(height));
    hr = b.dom.CreateScoredProperty(option.Get(), PrivateNamespace, u"MediaSizeHeight", kInteger, text);
  }
  return hr;
}

bool IsFrameworkOption(IXMLDOMNode* node) {
  DOMNodeType type{};
  // The node type is tested first because children may also be text or comments, which are no
  // options.
  if (FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT) return false;
  ComBstr uri;
  ComBstr base;
  if (FAILED(node->get_namespaceURI(uri.ReleaseAndGetAddressOf())) ||
      FAILED(node->get_baseName(base.ReleaseAndGetAddressOf())))
    return false;
  // A node without a namespace can succeed and still return a null string, so both pointers are
  // tested before the comparison.
  return uri.Get() && base.Get() && printschema_rows::SameText(uri.Get(), PrintSchemaFrameworkNamespace) &&
         printschema_rows::SameText(base.Get(), u"Option");
}

// Identifies the option by its name attribute, finds the model's paper for it, then replaces the
// display name and, for ids above 256, the width and height.
HRESULT UpdateMediaSizeOption(Build& b, IXMLDOMElement* option) {
  BSTR uri = nullptr;
  BSTR local = nullptr;
  HRESULT hr = b.dom.GetNameAttribute(option, &uri, &local);
  const KeywordEntry* row = nullptr;
  if (hr == S_OK) {
    for (const KeywordEntry& candidate : keyword_runs::PaperSizes)
      if (uri && local && printschema_rows::SameText(candidate.nameSpace, uri) &&
          printschema_rows::SameText(candidate.keyword, local)) {
        row = &candidate;
        break;
      }
  }
  // Both strings belong to this function and are freed before the first return; SysFreeString
  // accepts null.
  SysFreeString(uri);
  SysFreeString(local);
  if (FAILED(hr)) return hr;
  // An option whose name is not in PaperSizes is left as the print core wrote it.
  if (!row) return S_OK;
  int index = FindPaperIndex(b.info, static_cast<WORD>(row->value));
  // A paper the model does not list takes the place held in paper.order instead, so name, id and
  // size below all come from that entry.
  if (index < 0) index = static_cast<int>(b.info->paper.order);
  WORD id = GetPaperIdAt(b.info, index);
  WCHAR shown[kPaperNameLength];
  PaperDisplayName(b.info, index, shown);
  hr = b.dom.SetChildValue(option, u"Property", PrintSchemaKeywordsNamespace, u"DisplayName", kString, shown);
  // PaperRow does not check its index, so the range is tested here.
  const CommonPaperRow* paper = index >= 0 && index < b.info->paper.count ? PaperRow(b.info, index) : nullptr;
  if (SUCCEEDED(hr) && id > kUserSizePaper && paper) {
    WCHAR text[16];
    StringCchPrintfW(text, 16, u"%d", static_cast<int>(DotsToMicrons(paper->wWidthDots)));
    hr =
        b.dom.SetChildValue(option, u"ScoredProperty", PrintSchemaKeywordsNamespace, u"MediaSizeWidth", kInteger, text);
    if (SUCCEEDED(hr)) {
      StringCchPrintfW(text, 16, u"%d", static_cast<int>(DotsToMicrons(paper->wHeightDots)));
      hr = b.dom.SetChildValue(option, u"ScoredProperty", PrintSchemaKeywordsNamespace, u"MediaSizeHeight", kInteger,
                               text);
    }
  }
  return hr;
}

}  // namespace

HRESULT AddFitToSizeOptions(Build& b, IXMLDOMElement* fitToSize) {
  DWORD formCount = 0;
  LPFORM_INFO_1W forms = AllocFormList(b.provider.printer, &formCount);
  // Without a form list there are no fit targets, and the feature simply stays without options.
  if (!forms) return S_OK;
  HRESULT hr = S_OK;
  for (int i = 0; i < b.info->paper.count && i < kPaperListCapacity && SUCCEEDED(hr); ++i) {
    // With a finisher installed, a paper counts only if its source mask has at least one of the
    // three bits.
    if (b.finisher && !(GetPaperSourceTypeMask(b.info, i) & kFinisherSourceBits)) continue;
    WORD id = GetPaperIdAt(b.info, i);
    if (id == kUserSizePaper || id >= kFirstCustomPaperId) continue;
    LONG width = 0;
    LONG height = 0;
    if (!FitPaperSize(b.info, i, id, forms, formCount, &width, &height)) continue;
    // On models without kCapA3Printer, papers wider than the first form are dropped; a paper of
    // equal width stays.
    if (!b.Has(kCapA3Printer) && width > forms[0].Size.cx) continue;
    const KeywordEntry* row = PaperSizeRow(id);
    if (!row) continue;
    hr = AddFitOption(b, fitToSize, *row, i, width, height);
  }
  // The list is owned here. A failing option ends the loop through its condition instead of
  // returning, so this line is reached either way.
  GlobalFree(forms);
  return hr;
}

// Never returns a failure code: a missing feature or an option that could not be updated shows
// only as S_FALSE, which SUCCEEDED accepts.
HRESULT UpdatePageMediaSizeCapability(Build& b) {
  ComPtr<IXMLDOMElement> feature;
  if (b.dom.FindFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageMediaSize", feature.ReleaseAndGetAddressOf()) !=
      S_OK)
    return S_FALSE;
  HRESULT last = S_OK;
  ComPtr<IXMLDOMNode> child;
  feature->get_firstChild(child.ReleaseAndGetAddressOf());
  // The children are walked as plain nodes, since properties and other elements stand among the
  // options. A failed update does not stop the walk.
  while (child) {
    ComPtr<IXMLDOMElement> option;
    if (IsFrameworkOption(child.Get()) &&
        SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, option.ReleaseAndGetVoidAddress())))
      last = FAILED(UpdateMediaSizeOption(b, option.Get())) ? S_FALSE : S_OK;
    // The sibling is fetched through the current child before that child is let go; a null sibling
    // ends the loop.
    ComPtr<IXMLDOMNode> next;
    child->get_nextSibling(next.ReleaseAndGetAddressOf());
    child = std::move(next);
  }
  return last;
}

}  // namespace capabilities
