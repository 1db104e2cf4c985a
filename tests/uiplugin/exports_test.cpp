// BRNT_UI exports exactly its list: the loader calls DllMain, COM the next
// two, the driver's installer the last two; anything more would be found by
// a GetProcAddress it was not meant for. Its own strings it carries all the
// same, without an export.
#include "machine_fixture.h"

#include <win/module.h>
#include <win/resource.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

class PluginModule : public brnt::testing::MachineTest {};

// The INI names the module writes and the version dialog's notice are the
// module's own, whatever the language library holds.
TEST_F(PluginModule, CarriesItsOwnStrings) {
  std::filesystem::create_directories(machine_.drive() / "Windows");
  std::filesystem::copy_file(brnt::testing::BinDir() / "BRNT_UI.so", machine_.drive() / "Windows/BRNT_UI.so");
  HMODULE module = LoadLibraryExW(u"C:\\Windows\\BRNT_UI.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const struct {
    UINT id;
    std::u16string text;
  } rows[] = {{2038, u"Watermark"},
              {2044, u"Defined Overlay"},
              {2045, u"Custom Colors"},
              {2105, u"numDefine"},
              {2106, u"PaperEntry"},
              {2107, u"Paper%d"},
              {2108, u"Printer driver customisation. All rights reserved."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    WCHAR text[128] = {};
    int n = LoadStringW(module, row.id, text, 128);
    EXPECT_EQ(std::u16string(text, n > 0 ? n : 0), row.text);
  }
  FreeLibrary(module);
}

}  // namespace
