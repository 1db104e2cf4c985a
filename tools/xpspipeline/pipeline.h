// Runs one job through the filters: each filter on a thread of its own,
// bounded part queues between them, the package reader feeding the first
// and the package writer draining the last.
#pragma once

#include "config.h"
#include "sequence_ticket.h"
#include "stop_signals.h"

#include <win/filterpipeline.h>

#include <functional>
#include <string>
#include <vector>

namespace xpspipeline {

// The moments of a job at which a test may step in.
enum class JobStage {
  kOpened,        // the package reader and writer are open, no stop is taken yet
  kLoading,       // the first filter's module is loaded, the others not
  kInitialising,  // the first filter is initialised, the others not
  kReady,         // every filter is ready, none runs yet
  kFiltered,      // every filter has ended and is still held
  kReleased,      // the filters are let go, the package not yet made
};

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
  // Called at each stage on the job's own thread, or empty.
  std::function<void(JobStage)> atStage;
};

// Runs the job. On failure returns false with one message saying what
// ended it; the output file is then left as it was.
bool RunJob(const JobSettings& job, std::string* error);

}  // namespace xpspipeline
