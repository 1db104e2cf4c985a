// The host meets the printer's configuration plug-in as the print core does:
// from the driver folder, through the loader and the class factory.
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using brnt::testing::HostTest;
using brnt::testing::WriteHostFile;

namespace {

class PrintCorePlugin : public HostTest {
 protected:
  void SetUp() override { InstallSamplePrinters({{"Office Printer"}}); }

  // Installs a driver whose config module is `configFile` (taken from
  // `package`, else from the built modules) and adds printer `printer`.
  void AddPrinterWithConfig(const std::string& printer, const std::string& configFile) {
    fs::path package = machine_.root() / ("pkg-" + printer);
    WriteHostFile(package / "driver.ini",
                  "[Driver]\nName=" + printer + " Driver\nDriverFile=core.dll\nConfigFile=" + configFile + "\n");
    WriteHostFile(package / "Text.so", "not a library");
    ASSERT_EQ(Run({"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Run({"add-printer", printer, "--driver", printer + " Driver"}).rc, 0);
  }
};

TEST_F(PrintCorePlugin, ShowsWhatThePluginAnswers) {
  auto info = Run({"plugin-info", "Office Printer"});
  ASSERT_EQ(info.rc, 0) << info.err;
  EXPECT_EQ(info.out,
            "config module: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll\n"
            "signature: ZMUI (0x5A4D5549)\n"
            "version: 1\n"
            "requested helpers: 1\n"
            "core helper published: yes\n");
  EXPECT_EQ(info.err, "");

  auto size = Run({"devmode-size", "office printer"});
  ASSERT_EQ(size.rc, 0) << size.err;
  EXPECT_EQ(size.out, "1460\n");
}

TEST_F(PrintCorePlugin, ThePrintTicketProviderBindsToThePrinter) {
  auto run = Run({"ticket-provider", "Office Printer"});
  ASSERT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out,
            "versions: 1\n"
            "bind: 0x00000000, options 1\n"
            "namespace: http://schemas.velnora.com/print/2008/03/xps\n"
            "default namespace: http://schemas.velnora.com/print/2008/03/xps\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Run({"ticket-provider"}).rc, 2);
}

TEST_F(PrintCorePlugin, ConfigModulesThatAreNoPlugin) {
  AddPrinterWithConfig("Garbage", "Text.dll");
  AddPrinterWithConfig("Stranger", "TstAlpha.dll");
  AddPrinterWithConfig("Absent", "Nowhere.dll");
  struct Row {
    const char* what;
    const char* printer;
    std::string err;
  } rows[] = {
      {"a file that is no library", "Garbage", "cannot load the config module"},
      {"a library without the COM entry", "Stranger", "exports no DllGetClassObject"},
      {"a module that was never copied", "Absent", "cannot load the config module"},
      {"no such printer", "Nobody", "cannot open printer 'Nobody'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* command : {"plugin-info", "devmode-size"}) {
      SCOPED_TRACE(command);
      auto r = Run({command, row.printer});
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }
  }
}

TEST_F(PrintCorePlugin, Usage) {
  for (const auto& args : {std::vector<std::string>{"plugin-info"}, {"plugin-info", "a", "b"}, {"devmode-size"}}) {
    SCOPED_TRACE(args.size());
    auto r = Run(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("takes one printer name"), std::string::npos) << r.err;
  }
}

}  // namespace
