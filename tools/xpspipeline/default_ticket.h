// The printer's default PrintTicket, made as the print core makes it: the
// printer's default DEVMODE handed to its plug-in's PrintTicket provider.
#pragma once

#include <printhost.h>
#include <win/types.h>

#include <string>

namespace xpspipeline {

// The default ticket's serialisation for the open printer, asked of its
// config module as `config.Load` left it (`loadError` what that returned),
// or false with why in `error` (empty when the driver has no config module
// to ask).
bool BuildDefaultTicket(printhost::ConfigModule& config, const std::string& loadError, HANDLE printer,
                        std::string* ticket, std::string* error);

}  // namespace xpspipeline
