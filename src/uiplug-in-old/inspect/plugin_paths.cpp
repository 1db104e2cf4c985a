// plugin-paths: where the installed plug-in finds its folders and files,
// and the languages and version text it would show. The plug-in's own
// module is loaded from the driver folder, so the answers are those of the
// installed files.
#include "commands.h"
#include "linked_core.h"

#include "driver_data.h"
#include "module_paths.h"
#include "ui_language.h"
#include "version_text.h"

#include <host_text.h>

#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/spooler.h>

#include <cstdio>
#include <string>

namespace plugininspect {
namespace {

using printhost::Utf8;

void PrintLanguages() {
  UILanguageList list;
  int n = GetUILanguageList(list);
  std::printf("UI languages:");
  for (int i = 0; i < n; ++i) {
    WCHAR abbreviation[8] = {};
    GetLanguageAbbreviation(list[i], abbreviation, 8);
    std::printf(" 0x%04X (%s)", static_cast<unsigned>(list[i]), Utf8(abbreviation).c_str());
  }
  std::printf("\n");
}

void PrintVersion(HANDLE printer) {
  WCHAR file[kPathLength];
  WCHAR text[kVersionTextLength];
  if (!GetVersionFileName(printer, file, kPathLength)) {
    std::printf("version file: (none)\n");
    return;
  }
  std::printf("version file: %s\n", Utf8(file).c_str());
  ReadVersionStrings(file, text);
  std::printf("version: %s\n", Utf8(text).c_str());
}

}  // namespace

int ShowPluginPaths(const Args& args) {
  LinkedCore core;
  if (int rc = core.OpenFor("plugin-paths", args)) return rc;
  WCHAR path[kPathLength];
  std::printf("module folder: %s\n", GetModuleDirectory(path, kPathLength) ? Utf8(path).c_str() : "(none)");
  std::printf("data folder: %s\n", GetDriverDataFolder(path, kPathLength) ? Utf8(path).c_str() : "(none)");
  std::printf("shared INI: %s\n", Utf8(SharedIniPath()).c_str());
  PrintLanguages();
  PrintVersion(core.printer());
  return 0;
}

}  // namespace plugininspect
