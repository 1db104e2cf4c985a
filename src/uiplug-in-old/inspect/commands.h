// The inspection tool's subcommands. Each takes its own arguments (after the
// subcommand's name) and returns the process's exit code: 0 done, 1 failed
// (with a message on stderr), 2 wrong usage.
#pragma once

#include <command_line.h>

namespace plugininspect {

using printhost::Args;

// plugin-paths PRINTER: the installed plug-in's folders, shared INI path,
// UI languages and version text.
int ShowPluginPaths(const Args& args);
// model-data PRINTER: the model record of the printer's driver.
int ShowModelData(const Args& args);

}  // namespace plugininspect
