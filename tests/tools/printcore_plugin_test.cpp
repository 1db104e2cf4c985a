// The host meets the printer's configuration plug-in as the print core does:
// from the driver folder, through the loader and the class factory.
#include "host_fixture.h"

#include <win/devmode.h>

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;
using brnt::testing::HostTest;
using brnt::testing::WriteHostFile;

namespace {

class PrintCorePlugin : public HostTest {
 protected:
  // The tests below address this printer as Office Printer; ConfigModulesThatAreNoPlugin adds
  // further ones beside it.
  void SetUp() override { InstallSamplePrinters({{"Office Printer"}}); }

  // Installs a driver whose config module is `configFile` (taken from
  // `package`, else from the built modules) and adds printer `printer`.
  void AddPrinterWithConfig(const std::string& printer, const std::string& configFile) {
    // The folder and the driver name are both made from the printer's name, so several calls in
    // one test do not overwrite each other's package or driver.
    fs::path package = machine_.root() / ("pkg-" + printer);
    WriteHostFile(package / "driver.ini",
                  "[Driver]\nName=" + printer + " Driver\nDriverFile=core.dll\nConfigFile=" + configFile + "\n");
    // Written whatever configFile says, but of use only to the caller that asks for Text.dll: it
    // is the file that exists and still cannot be loaded as a library.
    WriteHostFile(package / "Text.so", "not a library");
    // ASSERT_EQ returns from the function it stands in, which therefore has to return void; a
    // failed install skips adding the printer.
    ASSERT_EQ(Run({"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Run({"add-printer", printer, "--driver", printer + " Driver"}).rc, 0);
  }
};

TEST_F(PrintCorePlugin, ShowsWhatThePluginAnswers) {
  auto info = Run({"plugin-info", "Office Printer"});
  ASSERT_EQ(info.rc, 0) << info.err;
  // The whole output is compared, so a new line or a changed word in plugin-info has to be matched
  // here. The signature is shown twice: 0x5A, 0x4D, 0x55 and 0x49 are the letters Z, M, U and I.
  EXPECT_EQ(info.out,
            "config module: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll\n"
            "signature: ZMUI (0x5A4D5549)\n"
            "version: 1\n"
            "requested helpers: 1\n"
            "core helper published: yes\n");
  EXPECT_EQ(info.err, "");

  // The name is given in lower case on purpose: the printer is found whatever the case of its
  // letters.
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
  // Without a printer name the command ends with 2, the code for a wrong command line, and not
  // with 1, which the tests below expect for a file or module that fails.
  EXPECT_EQ(Run({"ticket-provider"}).rc, 2);
}

// What the provider writes, for a user to look at: the PrintCapabilities it
// completes and the job ticket of the printer's default DEVMODE or of a
// DEVMODE file, into the core's part of the document or into one given.
TEST_F(PrintCorePlugin, TheProviderShowsTheDocumentsItWrites) {
  const std::string ns0000 = "xmlns:ns0000=\"http://schemas.velnora.com/print/2008/03/xps\"";
  // Zeroed first, so dmDriverExtra is 0 and there is no private part. dmFields names orientation
  // alone, so the landscape ticket has to come from that one member.
  DEVMODEW landscape{};
  landscape.dmSpecVersion = DM_SPECVERSION;
  landscape.dmSize = sizeof landscape;
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  const fs::path devmode = machine_.root() / "landscape.dm";
  // The file is the raw structure. The length is passed explicitly because the bytes contain
  // zeros, at which a plain C string would end.
  WriteHostFile(devmode, std::string(reinterpret_cast<const char*>(&landscape), sizeof landscape));
  const fs::path core = machine_.root() / "core.xml";
  // This ticket already uses the prefix ns0000 for another namespace. The provider's output must
  // bind ns0000 to its own namespace and still keep the foreign feature, so the row that uses this
  // file looks for ":Other" and ":Kept" without saying which prefix they end up with.
  WriteHostFile(core,
                "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                "printschemaframework\" xmlns:ns0000=\"http://example.com/other\" version=\"1\">"
                "<psf:Feature name=\"ns0000:Other\"><psf:Option name=\"ns0000:Kept\"/></psf:Feature>"
                "</psf:PrintTicket>");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;
  } rows[] = {
      {"the PrintCapabilities",
       {"--capabilities"},
       {"<?xml version=\"1.0\"", "<psf:PrintCapabilities ", ns0000, "<psf:Feature name=\"ns0000:JobLayoutType\">",
        "<psf:Option name=\"ns0000:PosterPrint\""}},
      {"the default DEVMODE's ticket",
       {"--ticket"},
       {"<psf:PrintTicket ", ns0000, "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/>",
        "<psf:Feature name=\"ns0000:PageWatermark\"><psf:Option name=\"ns0000:None\"/>"}},
      {"a landscape DEVMODE's ticket",
       {"--ticket", devmode.string()},
       {ns0000, "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>"}},
      {"the ticket written into a core's ticket that binds ns0000 elsewhere",
       {"--ticket", "--into", core.string()},
       {ns0000, "=\"http://example.com/other\"", ":Other\"><psf:Option name=\"", ":Kept\"/>",
        "<psf:Feature name=\"ns0000:JobLayoutType\">"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args{"ticket-provider", "Office Printer"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = Run(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    // Each text is searched for separately from the start of the output, so a row proves that its
    // pieces are present but not in which order.
    for (const std::string& text : row.says) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }
  // The counterpart of the last row: without --into the other namespace does not appear, so there
  // it can only have come from the core's ticket.
  EXPECT_EQ(Run({"ticket-provider", "Office Printer", "--ticket"}).out.find("example.com"), std::string::npos);

  const fs::path broken = machine_.root() / "broken.xml";
  WriteHostFile(broken, "<psf:PrintTicket");
  // Exit code 2 stands for options that do not fit together, 1 for options that are fine but name
  // a file that cannot be read or parsed. In both cases standard output stays empty, so no partial
  // document is written.
  struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int rc;
    const char* err;
  } refusals[] = {
      {"both documents", {"--capabilities", "--ticket"}, 2, "not both"},
      {"--into without a file", {"--ticket", "--into"}, 2, "--into needs a file"},
      {"--into without a document", {"--into", core.string()}, 2, "--into goes with"},
      {"a DEVMODE file that is not there", {"--ticket", (machine_.root() / "none.dm").string()}, 1, "cannot read"},
      {"a core's document that is not XML", {"--capabilities", "--into", broken.string()}, 1, "not well-formed"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    std::vector<std::string> args{"ticket-provider", "Office Printer"};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    auto r = Run(args);
    EXPECT_EQ(r.rc, refusal.rc);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(refusal.err), std::string::npos) << r.err;
  }
}

TEST_F(PrintCorePlugin, ConfigModulesThatAreNoPlugin) {
  AddPrinterWithConfig("Garbage", "Text.dll");
  AddPrinterWithConfig("Stranger", "TstAlpha.dll");
  AddPrinterWithConfig("Absent", "Nowhere.dll");
  // The first three printers exist and differ in how their module fails; Nobody was never added,
  // so that row fails earlier, at opening the printer.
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
    // Both commands need the plug-in loaded, so each bad module must give the same message and
    // exit code through either of them.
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
  // No name and two names are both refused. Only the first element spells out its type; the type
  // of the bare lists after it is deduced from that one.
  for (const auto& args : {std::vector<std::string>{"plugin-info"}, {"plugin-info", "a", "b"}, {"devmode-size"}}) {
    SCOPED_TRACE(args.size());
    auto r = Run(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("takes one printer name"), std::string::npos) << r.err;
  }
}

}  // namespace
