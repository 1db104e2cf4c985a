// BRNT_UI exports exactly its list: the loader calls DllMain, COM the next
// two, the driver's installer the last two; anything more would be found by
// a GetProcAddress it was not meant for.
#include "machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t space = text.rfind(' ');
    if (space != std::string::npos) names.insert(text.substr(space + 1));
  }
  pclose(pipe);
  return names;
}

TEST(PluginExports, ExactlyTheListedEntryPoints) {
  std::string library = (brnt::testing::BinDir() / "BRNT_UI.so").string();
  std::set<std::string> expected = {"ConfigDeviceOptionExp", "DllCanUnloadNow",   "DllGetClassObject",
                                    "DllMain",               "LayoutPreviewProc", "MemBmpWndProc",
                                    "NotifyDrvInstToPrinter", "RgnSelectWndProc"};
  EXPECT_EQ(DefinedDynamicSymbols(library), expected) << library;
}

}  // namespace
