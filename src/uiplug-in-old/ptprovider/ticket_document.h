// The conversions on a real ticket document, through PrintSchemaDom.
#pragma once

#include "print_schema_dom.h"
#include "ticket_to_devmode.h"

#include <win/comptr.h>

#include <vector>

// Writes a feature with the option of row `index` of `options` (no
// constrained attribute, no display name), replacing a feature of the same
// name; the new feature is handed out when `kept` is given.
HRESULT WriteFeatureOption(PrintSchemaDom& dom, const KeywordEntry& feature, const KeywordRun& options, size_t index,
                           IXMLDOMElement* parent, IXMLDOMElement** kept);

// Writes every planned feature, scored property and parameter; stops at the
// first failure, leaving what was written.
HRESULT WritePlanToTicket(PrintSchemaDom& dom, const TicketPlan& plan);

// The readers' view of an attached document.
class DomTicketView final : public TicketView {
 public:
  explicit DomTicketView(PrintSchemaDom& dom) : dom_(dom) {}
  bool FindFeature(const KeywordEntry* feature, int parent, int* found) override;
  bool OptionName(int feature, std::u16string* localName) override;
  bool ScoredValue(int feature, const KeywordEntry* property, XsdType type, std::u16string* text) override;
  bool ParameterValue(const KeywordEntry* name, XsdType type, std::u16string* text) override;

 private:
  struct Found {
    ComPtr<IXMLDOMElement> feature;
    ComPtr<IXMLDOMElement> option;
    std::u16string optionLocal;
  };
  PrintSchemaDom& dom_;
  std::vector<Found> found_;
};

// The DEVMODE and its private part written into the ticket. E_INVALIDARG
// for zero sizes, null buffers, a private part too small, or no helper.
HRESULT ConvertDevModeToPrintTicketWorker(IPrintCoreHelper* helper, const ConversionModel& model, ULONG devmodeSize,
                                          PDEVMODEW devmode, ULONG privateSize, PVOID privatePart,
                                          IXMLDOMDocument2* ticket);

// The ticket's driver features stored into the DEVMODE and the private
// part, which is then validated against the printer's model.
HRESULT ConvertPrintTicketToDevModeWorker(IPrintCoreHelper* helper, HANDLE printer, const ConversionModel& model,
                                          IXMLDOMDocument2* ticket, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart);
