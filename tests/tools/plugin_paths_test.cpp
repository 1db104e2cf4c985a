// plugininspect plugin-paths, run as a separate program on a temporary
// machine with the sample driver installed, and the tool's usage.
#include "host_fixture.h"

#include <winplat/host.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PluginPaths : public brnt::testing::SamplePrinterHost {};

using Result = brnt::testing::HostResult;

TEST_F(PluginPaths, ShowsTheInstalledPluginsFoldersLanguagesAndVersion) {
  ASSERT_TRUE(winplat::SetMachineSetting("UserLocale", "1031"));
  Result r = Inspect({"plugin-paths", "Office"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "module folder: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\\n"
            "data folder: C:\\ProgramData\\VelNora\\Drv\\BRNT\n"
            "shared INI: C:\\ProgramData\\VelNora\\Drv\\BRNT\\BRNT.ini\n"
            "UI languages: 0x0407 (DEU) 0x0407 (DEU) 0x0409 (ENU)\n"
            "version file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT.VER\n"
            "version: 2.1.2 (R24.0117)\n");
}

TEST_F(PluginPaths, APrinterNameBeyondAsciiIsTakenAsUtf8) {
  ASSERT_EQ(Run({"add-printer",
                 "B\xC3\xBCro \xE2\x84\x96"
                 "2"})
                .rc,
            0);
  Result r = Inspect({"plugin-paths",
                      "B\xC3\xBCro \xE2\x84\x96"
                      "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("version: 2.1.2 (R24.0117)\n"), std::string::npos) << r.out;
}

TEST_F(PluginPaths, UnknownPrinterFails) {
  Result r = Inspect({"plugin-paths", "Nobody"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("cannot open printer 'Nobody'"), std::string::npos);
  EXPECT_EQ(Inspect({"plugin-paths"}).rc, 2);
}

TEST_F(PluginPaths, HelpSaysTheToolLinksTheCoreAndUsageIsChecked) {
  Result help = Inspect({"--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("usage: plugininspect"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("This program LINKS the\nplug-in core to inspect it"), std::string::npos) << help.out;
  struct Row {
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"--verbose", "model-data"}, "unknown option --verbose"},
      {{"devmode-defaults", "Office"}, "unknown command devmode-defaults"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    Result r = Inspect(row.args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
