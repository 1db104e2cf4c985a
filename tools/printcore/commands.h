// The print-core host's subcommands. Each takes its own arguments (after
// the subcommand's name) and returns the process's exit code: 0 done, 1
// failed (with a message on stderr), 2 wrong usage.
#pragma once

#include <command_line.h>

#include <string>

namespace printcore {

using printhost::Args;

int InstallDriver(const Args& args);
int AddPrinter(const Args& args);
int ListPrinters(const Args& args);
int ShowPrinter(const Args& args);
int ShowDriver(const Args& args);
int ShowPrinterData(const Args& args);
int ListForms(const Args& args);
// ticket-provider PRINTER: the plug-in's PrintTicket provider bound to the
// printer: versions, namespaces, default namespace; with --capabilities
// the PrintCapabilities it completes, with --ticket [DEVMODE-FILE] the job
// ticket it writes (--into FILE: the core's part of the document).
int TicketProvider(const Args& args);

// The sample package's folder in the source tree, and the folder of the
// built modules (this program's own folder).
std::string SamplePackageDir();
std::string ModulesDir();

}  // namespace printcore
