// The conversions on a real ticket document, through PrintSchemaDom.
#pragma once

#include "print_schema_dom.h"
#include "ticket_to_devmode.h"

#include <win/comptr.h>

#include <vector>

// What a conversion works with: the bound printer (null: none, so no copy
// of its DEVMODE and no job information), the print core's helper and the
// printer's model with its installed units.
struct ConversionContext {
  HANDLE printer;
  IPrintCoreHelper* helper;
  ConversionModel model;
};

// Writes a feature with the option of row `index` of `options` (no
// constrained attribute, no display name), replacing a feature of the same
// name; the new feature is handed out when `kept` is given.
HRESULT WriteFeatureOption(PrintSchemaDom& dom, const KeywordEntry& feature, const KeywordRun& options, size_t index,
                           IXMLDOMElement* parent, IXMLDOMElement** kept);

// Writes every planned feature, scored property and parameter in the
// plan's order; stops at the first failure, leaving what was written.
HRESULT WritePlanToTicket(PrintSchemaDom& dom, const TicketPlan& plan);

// The print core's PageMediaSize option, when it names one of the maker's
// papers, gets that paper's size to the micrometre. S_FALSE when the ticket
// has no such feature or option, or the last size could not be written.
HRESULT WritePageMediaSizeToTicket(PrintSchemaDom& dom, const ConversionModel& model);

// The job information for a DEVMODE that carries a job id not seen before
// in this process, as a root parameter of the ticket; nothing for a job
// that is not a raw job being spooled, a ticket that already has it, or a
// job the library knows nothing of.
HRESULT WriteJobInfoPjl(PrintSchemaDom& dom, HANDLE printer, const PrivateDevmode& priv);
// The job id that WriteJobInfoPjl saw last in this process (0 before any).
DWORD LastJobIdSeen();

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

// The DEVMODE and its private part written into the ticket, the private
// namespace under the prefix ns0000, where the filters look for it.
// E_INVALIDARG for zero sizes, null buffers, a private part too small, or
// no helper; otherwise the first failure, or S_OK, or S_FALSE when the
// ticket has no PageMediaSize to complete.
HRESULT ConvertDevModeToPrintTicketWorker(const ConversionContext& context, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart, IXMLDOMDocument2* ticket);

// The ticket's driver features stored into the DEVMODE and the private
// part, which is then validated against the printer's model.
HRESULT ConvertPrintTicketToDevModeWorker(const ConversionContext& context, IXMLDOMDocument2* ticket, ULONG devmodeSize,
                                          PDEVMODEW devmode, ULONG privateSize, PVOID privatePart);
