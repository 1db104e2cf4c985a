// plugininspect: shows what the plug-in core computes inside itself for a
// printer on a machine root, by running the core's own code, linked into
// this program, against the plug-in module installed for that printer.
#include "commands.h"

#include <winplat/host.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Help(FILE* out) {
  std::fputs(
      "usage: plugininspect [--machine-root DIR] COMMAND PRINTER\n"
      "\n"
      "Inspects the plug-in core on a machine root (default: BRNT_MACHINE_ROOT,\n"
      "or brnt-machine in the user's data folder). This program LINKS the\n"
      "plug-in core to inspect it: it runs the core's own code, with the\n"
      "printer's installed config module (BRNT_UI) set as the core's module,\n"
      "for what no export of the plug-in answers. To meet the plug-in as the\n"
      "print core does, through the loader, use printcore.\n"
      "\n"
      "commands:\n"
      "  plugin-paths NAME      the installed plug-in's module folder, data\n"
      "                         folder, shared INI path, UI languages and\n"
      "                         version text for a printer\n"
      "  model-data NAME        the model record of a printer's driver:\n"
      "                         printer information, lists with names,\n"
      "                         defaults, and whether the cache files gave it\n"
      "\n"
      "Exit status: 0 done, 1 failed, 2 wrong usage.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Help(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--machine-root")) {
      if (i + 1 >= argc || !*argv[i + 1]) {
        std::fputs("plugininspect: --machine-root needs a folder (see plugininspect --help)\n", stderr);
        return 2;
      }
      winplat::UseMachineRoot(argv[++i]);
      continue;
    }
    std::fprintf(stderr, "plugininspect: unknown option %s (see plugininspect --help)\n", argv[i]);
    return 2;
  }
  if (i >= argc) {
    std::fputs("plugininspect: no command given (see plugininspect --help)\n", stderr);
    return 2;
  }
  std::string command = argv[i];
  plugininspect::Args args(argv + i + 1, argv + argc);
  struct Entry {
    const char* name;
    int (*run)(const plugininspect::Args&);
  } commands[] = {
      {"plugin-paths", plugininspect::ShowPluginPaths},
      {"model-data", plugininspect::ShowModelData},
  };
  for (const auto& c : commands) {
    if (command == c.name) return c.run(args);
  }
  std::fprintf(stderr, "plugininspect: unknown command %s (see plugininspect --help)\n", command.c_str());
  return 2;
}
