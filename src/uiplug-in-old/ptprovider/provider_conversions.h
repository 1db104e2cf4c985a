// The provider's two conversions, on its binding: the printer, the helper
// and the model it was bound to.
#pragma once

#include "print_ticket_provider.h"

#include <win/devmode.h>
#include <win/xmldom.h>

// The provider has checked the arguments it is given to check.
HRESULT ConvertPrintTicketToDevModeWorker(const OemPrintTicketProvider* provider, IXMLDOMDocument2* ticket,
                                          ULONG devmodeSize, PDEVMODEW devmode, ULONG privateSize, PVOID privatePart);
HRESULT ConvertDevModeToPrintTicketWorker(const OemPrintTicketProvider* provider, ULONG devmodeSize, PDEVMODEW devmode,
                                          ULONG privateSize, PVOID privatePart, IXMLDOMDocument2* ticket);
