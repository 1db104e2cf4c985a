#include "command_line.h"

#include <winplat/host.h>

#include <cstring>

namespace printhost {

int RunCommandLine(const char* program, int argc, char** argv, void (*help)(FILE* out),
                   std::span<const Command> commands) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      help(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--machine-root")) {
      if (i + 1 >= argc || !*argv[i + 1]) {
        std::fprintf(stderr, "%s: --machine-root needs a folder (see %s --help)\n", program, program);
        return 2;
      }
      winplat::UseMachineRoot(argv[++i]);
      continue;
    }
    std::fprintf(stderr, "%s: unknown option %s (see %s --help)\n", program, argv[i], program);
    return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "%s: no command given (see %s --help)\n", program, program);
    return 2;
  }
  std::string name = argv[i];
  Args args(argv + i + 1, argv + argc);
  for (const Command& command : commands) {
    if (name == command.name) return command.run(args);
  }
  std::fprintf(stderr, "%s: unknown command %s (see %s --help)\n", program, name.c_str(), program);
  return 2;
}

}  // namespace printhost
