// plugininspect: shows what the plug-in core computes inside itself for a
// printer on a machine root, by running the core's own code, linked into
// this program, against the plug-in module installed for that printer.
#include "commands.h"

#include <command_line.h>

#include <cstdio>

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
  const printhost::Command commands[] = {
      {"plugin-paths", plugininspect::ShowPluginPaths},
      {"model-data", plugininspect::ShowModelData},
  };
  return printhost::RunCommandLine("plugininspect", argc, argv, Help, commands);
}
