// The effective PrintTicket of each level of a job (the user's default, the
// job, the current document, the current page) as DOM documents, each the
// merge of its part's own ticket with its parent level's. A level whose part
// has no ticket, or one that does not parse, inherits its parent's.
#pragma once

#include <win/comptr.h>
#include <win/prntvpt.h>
#include <win/xmldom.h>
#include <win/xpsparts.h>

class PrintTicketManager {
 public:
  PrintTicketManager() = default;
  PrintTicketManager(const PrintTicketManager&) = delete;
  PrintTicketManager& operator=(const PrintTicketManager&) = delete;
  virtual ~PrintTicketManager();

  // Binds to the printer and loads the default ticket from the stream.
  HRESULT SetDefaultTicket(IPrintReadStream* stream, LPCWSTR printerName);
  HRESULT SetJobTicket(IFixedDocumentSequence* part);
  HRESULT SetDocumentTicket(IFixedDocument* part);
  HRESULT SetPageTicket(IFixedPage* part);
  // The page level's ticket, filling every missing level first. Lent: no
  // reference is added; valid until the page level is next replaced.
  HRESULT GetPageTicket(IXMLDOMDocument2** ticket);

 private:
  using Ticket = ComPtr<IXMLDOMDocument2>;

  template <class Part>
  HRESULT SetLevelTicket(Part* part, int scope);
  HRESULT LoadTicket(IStream* stream, Ticket* ticket);
  HRESULT LoadPartTicket(int scope, IPartPrintTicket* partTicket);
  HRESULT MergeIntoScope(int scope, IXMLDOMDocument2* delta);
  HRESULT MergeTickets(int scope, IXMLDOMDocument2* delta, IXMLDOMDocument2* base, Ticket* result);
  HRESULT FillMissingScopes(int scope);
  void DropScopes(int scope);
  Ticket* Level(int scope);
  void ReleaseAll();

  Ticket defaultTicket_;
  Ticket jobTicket_;
  Ticket documentTicket_;
  Ticket pageTicket_;
  HPTPROVIDER provider_ = nullptr;
};
