// The command line every host takes: `PROGRAM [--machine-root DIR] COMMAND
// [ARGS]`, or --help. Exit status 0 done, 1 failed, 2 wrong usage.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace printhost {

using Args = std::vector<std::string>;

// A subcommand: run with the arguments after its name, it returns the exit
// status (having said on standard error what failed).
struct Command {
  const char* name;
  int (*run)(const Args& args);
};

// Reads the host options, selects the machine root and runs the named
// command; wrong usage is told on standard error as "PROGRAM: ... (see
// PROGRAM --help)". `help` prints the usage text to the file it is given.
int RunCommandLine(const char* program, int argc, char** argv, void (*help)(FILE* out),
                   std::span<const Command> commands);

}  // namespace printhost
