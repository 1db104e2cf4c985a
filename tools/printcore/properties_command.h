// The properties subcommand: the print core's property-sheet UI.
#pragma once

#include "commands.h"

namespace printcore {

// properties PRINTER [--device] [--script FILE] [--snapshot DIR].
int Properties(const Args& args);
const char* PropertiesScriptHelp();

}  // namespace printcore
