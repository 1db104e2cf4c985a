// Runs one job through the filters: each filter on a thread of its own,
// bounded part queues between them, the package reader feeding the first
// and the package writer draining the last.
#pragma once

#include "config.h"
#include "sequence_ticket.h"
#include "stop_signals.h"

#include <win/filterpipeline.h>

#include <string>
#include <vector>

namespace xpspipeline {

struct JobSettings {
  std::string input;   // host path of the XPS package
  std::string output;  // host path of the package to write
  std::vector<FilterEntry> filters;
  std::vector<std::u16string> modulePaths;  // one per filter, for LoadLibraryW
  DWORD jobId = 0;
  std::u16string printerName;
  HANDLE printerHandle = nullptr;
  std::string ticket;     // the PerUserPrintTicket's bytes
  bool progress = false;  // show pages done on the terminal (stderr)
  StopSignals* stops = nullptr;  // the host's stop signals, which end the job
  // The plug-in's events for the job ticket, or null for none.
  SequenceTicketEvents* sequenceEvents = nullptr;
};

// Runs the job. On failure returns false with one message saying what
// ended it; the output file is then left as it was.
bool RunJob(const JobSettings& job, std::string* error);

}  // namespace xpspipeline
