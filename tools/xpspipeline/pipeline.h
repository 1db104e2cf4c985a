// Runs one job through the filters: each filter on a thread of its own,
// bounded part queues between them, the package reader feeding the first
// and the package writer draining the last.
#pragma once

#include "config.h"
#include "sequence_ticket.h"
#include "stop_signals.h"

#include <win/filterpipeline.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xpspipeline {

// The moments of a job at which a test may step in.
enum class JobStage {
  kOpened,        // the package reader and writer are open, no stop is taken yet
  kLoading,       // the job holds the first filter's module, not yet the others'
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

// What a job opens before it has a ticket: the input package, the output
// package and the filters' modules. They take a job's start a few ms that
// would otherwise wait for the printer's database and ticket, so they are
// opened on a thread of their own meanwhile; the job takes them when it
// starts, and reports their failures then, in the order it always has.
class JobOpening {
 public:
  JobOpening();
  JobOpening(const JobOpening&) = delete;
  JobOpening& operator=(const JobOpening&) = delete;
  // Waits for the opening; what no job took is let go, nothing written.
  ~JobOpening();

  // Starts opening the packages; the filters are loaded once they are
  // named, and only when both packages opened.
  void Open(const std::string& input, const std::string& output);
  void LoadFilters(const std::vector<FilterEntry>& filters, const std::vector<std::u16string>& modulePaths);

  struct Opened;
  // Waits for the opening and gives what it made, or null when Open was
  // not called. What the opening threw is thrown here.
  Opened* Take();

 private:
  std::unique_ptr<Opened> opened_;
};

// Runs the job with what `opening` opened for it. On failure returns false
// with one message saying what ended it; the output file is then left as it
// was.
bool RunJob(const JobSettings& job, JobOpening* opening, std::string* error);

}  // namespace xpspipeline
