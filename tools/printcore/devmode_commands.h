// Subcommands that ask a printer's plug-in about its private DEVMODE part
// and the printer's capabilities, through the plug-in object as the print
// core does.
#pragma once

#include "commands.h"
#include "plugin_session.h"

#include <cstdio>
#include <memory>

namespace printcore {

// devmode-defaults PRINTER: the plug-in's defaults, public and private
// fields by name.
int DevModeDefaults(const Args& args);
// devmode-validate PRINTER FILE [--out FILE]: a DEVMODE read from a file
// (public part, then the private part in the driver-extra area), merged
// over the defaults and validated; the fields by name.
int DevModeValidate(const Args& args);
// device-caps PRINTER CAPABILITY...: the host's own answer and the
// plug-in's for each capability (a DC_ name, with or without DC_, or a
// number).
int DeviceCaps(const Args& args);

// A DEVMODE read from a file (public part, then the private part in the
// driver-extra area) merged over the plug-in's defaults, as the print core
// merges one; what was read and the merge's result are said on `report`.
// 0, or the exit code after saying what failed.
int ReadMergedDevmode(PluginSession& session, const std::string& path, FILE* report,
                      std::unique_ptr<printhost::HostDevmode>* merged, HRESULT* mergeResult);

}  // namespace printcore
