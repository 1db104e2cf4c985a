// init-printer, detect-options (printcore) and model-data (plugininspect), each run as a separate
// program on a temporary machine with the sample driver installed: what the
// loaded plug-in writes into the printer data, the printer's DEVMODE and the
// shared INI file, read back through the platform.
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <string>

using brnt::testing::HostTest;

namespace {

constexpr char kUsbPrinter[] = "BRNT Sample Printer";
constexpr char kNetworkPrinter[] = "BRNT Office Printer";

bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

class PrintCoreSetup : public HostTest {
 protected:
  void SetUp() override {
    // The sample's installer file and option libraries know these two.
    InstallSamplePrinters({{kUsbPrinter, "--port", "USB001"}, {kNetworkPrinter, "--port", "IP_10.0.0.5", "--network"}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run({"installer-options"}).rc, 0);
  }
};

TEST_F(PrintCoreSetup, InitialisationWritesOncePerPrinterAndTheIniWithItsMark) {
  brnt::testing::HostResult first = Run({"init-printer", kUsbPrinter});
  ASSERT_EQ(first.rc, 0) << first.err;
  EXPECT_TRUE(Has(first.out, "initialised before: no\nPrinterEvent(PRINTER_EVENT_INITIALIZE): 0x00000000\n"))
      << first.out;
  for (const char* line : {"ZemPrinterData\tREG_DWORD 0x", "DitherTable\tREG_SZ \"BRNTDTH.DLL\\0\" (24 bytes)",
                           "  form \"A4\"\tfeed 1\tpaper 9", "  600 x 600 dpi, level 4\ttime-out 90",
                           "first bytes: FF FE (UTF-16LE byte order mark)", "security: allow S-1-1-0 access 0x0012019F",
                           "[Generic]\nThis=Printer Driver INI File\n"}) {
    EXPECT_TRUE(Has(first.out, line)) << line;
  }
  // From the installer's file: one optional tray and the duplex unit, and
  // duplex as the default.
  EXPECT_TRUE(Has(first.out, "[BRNT Sample Printer, Device Option]\nSourceOption=1\nDeviceOption=8\n")) << first.out;
  EXPECT_TRUE(Has(first.out, "global default DEVMODE: dmDuplex 2\n"));

  brnt::testing::HostResult second = Run({"init-printer", kUsbPrinter});
  ASSERT_EQ(second.rc, 0) << second.err;
  EXPECT_TRUE(Has(second.out, "initialised before: yes (ZemPrinterData is there)\n"));
  EXPECT_TRUE(Has(second.out, "new or changed by this event: none\n")) << second.out;
}

// A model load before any initialisation (here the host's model-data) merges
// into the shared INI file; the file must still be UTF-16 with its mark.
TEST_F(PrintCoreSetup, ModelDataBeforeInitialisationLeavesTheIniWithItsMark) {
  brnt::testing::HostResult data = Inspect({"model-data", kNetworkPrinter});
  ASSERT_EQ(data.rc, 0) << data.err;
  EXPECT_TRUE(Has(data.out, "model: Velnora BRNT Sample\nrecord: built from the data files\n")) << data.out;
  brnt::testing::HostResult init = Run({"init-printer", kNetworkPrinter});
  ASSERT_EQ(init.rc, 0) << init.err;
  EXPECT_TRUE(Has(init.out, "first bytes: FF FE (UTF-16LE byte order mark)\n")) << init.out;
  EXPECT_TRUE(Has(init.out, "[Generic]\nThis=Printer Driver INI File\n")) << init.out;
}

TEST_F(PrintCoreSetup, DetectionAsksEachPrintersLibrary) {
  ASSERT_EQ(Run({"init-printer", kUsbPrinter}).rc, 0);
  ASSERT_EQ(Run({"init-printer", kNetworkPrinter}).rc, 0);
  struct Row {
    const char* printer;
    const char* expected;
  } rows[] = {
      // The USB library: two trays, duplex and hard disk; its data file
      // makes duplex the default.
      {kUsbPrinter,
       "ConfigDeviceOptionExp: DeviceOption 0x0000000A, SourceOption 0x00000002\n"
       "NotifyDrvInstToPrinter: 0\n"
       "global default DEVMODE: dmDuplex 2\n"
       "[BRNT Sample Printer, Device Option]\nSourceOption=2\nDeviceOption=10\n"},
      // The installer's entry point does not ask the network library: the
      // printer keeps what its initialisation found (three trays and the
      // finisher), and duplex stays off.
      {kNetworkPrinter,
       "ConfigDeviceOptionExp: DeviceOption 0x00000009, SourceOption 0x00000003\n"
       "NotifyDrvInstToPrinter: 0\n"
       "global default DEVMODE: dmDuplex 1\n"
       "[BRNT Office Printer, Device Option]\nSourceOption=3\nDeviceOption=9\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printer);
    brnt::testing::HostResult r = Run({"detect-options", row.printer});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, row.expected);
  }
}

TEST_F(PrintCoreSetup, UnknownPrintersAndUsage) {
  struct Row {
    const char* tool;
    const char* command;
  } rows[] = {{"printcore", "init-printer"}, {"printcore", "detect-options"}, {"plugininspect", "model-data"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    brnt::testing::HostResult unknown = RunTool(row.tool, {row.command, "Nobody"});
    EXPECT_EQ(unknown.rc, 1);
    EXPECT_TRUE(Has(unknown.err, "cannot open printer 'Nobody'")) << unknown.err;
    EXPECT_EQ(RunTool(row.tool, {row.command}).rc, 2);
    EXPECT_EQ(RunTool(row.tool, {row.command, kUsbPrinter, "extra"}).rc, 2);
  }
}

}  // namespace
