// The provider's two conversions: the bound printer's model traits and the
// kept core helper handed to the conversion workers.
#include "provider_conversions.h"

#include "conversion_model.h"
#include "ticket_document.h"

// Unpacks the provider for the worker overload of the same name, which takes the helper, printer
// and model separately. The provider pointer itself must not be null.
HRESULT ConvertPrintTicketToDevModeWorker(const OemPrintTicketProvider* provider, IXMLDOMDocument2* ticket,
                                          ULONG devmodeSize, PDEVMODEW devmode, ULONG privateSize, PVOID privatePart) {
  if (!provider->ModelRecord()) return E_UNEXPECTED;
  // The traits come from the record alone; installed options and forms, which
  // OemPrintTicketProvider::Context() adds, are not passed here.
  return ConvertPrintTicketToDevModeWorker(provider->Helper(), provider->Printer(),
                                           ConversionModelOf(*provider->ModelRecord()), ticket, devmodeSize, devmode,
                                           privateSize, privatePart);
}

HRESULT ConvertDevModeToPrintTicketWorker(const OemPrintTicketProvider* provider, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart, IXMLDOMDocument2* ticket) {
  // The record is dereferenced below, so a provider without one has to stop here.
  if (!provider->ModelRecord()) return E_UNEXPECTED;
  // Unlike the other direction, this overload takes no printer handle.
  return ConvertDevModeToPrintTicketWorker(provider->Helper(), ConversionModelOf(*provider->ModelRecord()),
                                           devmodeSize, devmode, privateSize, privatePart, ticket);
}
