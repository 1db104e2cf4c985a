// The input script of the properties command: one action a line, queued as
// the host's input steps so that they run inside the sheet as a person
// would give them.
#pragma once

#include <string>
#include <vector>

namespace printcore {

struct ScriptContext {
  std::string snapshotDir;  // empty: snapshots are refused
};

// Queues the actions of `lines`; empty, or what is wrong with which line.
std::string QueueScript(const std::vector<std::string>& lines, const ScriptContext& context);
// The actions a script may use, for the help text.
const char* ScriptHelp();

}  // namespace printcore
