// The print core's side of the XPS path's document events for the job
// ticket: before the document sequence reaches the first filter, its
// PrintTicket is handed to the printer's plug-in with the
// sequence-PrintTicket pre event, the plug-in's reply takes its place, and
// the post event gives the reply back.
#pragma once

#include <printhost.h>
#include <win/types.h>
#include <win/xpsparts.h>

#include <memory>
#include <string>

namespace xpspipeline {

class SequenceTicketEvents {
 public:
  SequenceTicketEvents();
  ~SequenceTicketEvents();
  SequenceTicketEvents(const SequenceTicketEvents&) = delete;
  SequenceTicketEvents& operator=(const SequenceTicketEvents&) = delete;

  // Asks the printer's plug-in, from its loaded config module (which must
  // outlive the events), which events it wants. False when there is no
  // plug-in to ask or it does not want the pre event; the job then goes on
  // without the events.
  bool Start(printhost::ConfigModule& config, HANDLE printer, DWORD jobId);
  // Completes the sequence's ticket (or, when the sequence has none,
  // `fallback`, the job's ticket) through the plug-in; a sequence the
  // plug-in gives no ticket for keeps its own.
  void Complete(IFixedDocumentSequence* sequence, const std::string& fallback);

 private:
  struct Plugin;
  std::unique_ptr<Plugin> plugin_;
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
};

}  // namespace xpspipeline
