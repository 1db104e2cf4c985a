// Without a ticket of the user's, the host hands the filters the printer's
// default PrintTicket as its plug-in's provider makes it from the printer's
// default DEVMODE; a printer whose plug-in cannot be loaded still prints,
// with the ticket that sets nothing and one line saying why.
#include "pipeline_host_fixture.h"

#include <win/devmode.h>
#include <win/spooler.h>

#include <cstring>

namespace {

using namespace hosttest;

const char kPlugged[] = "Plugged";
const char kUnloadable[] = "Unloadable";

class DefaultTicketTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The sample driver with the first pass-through filter as its pipeline,
    // so that the ticket the filters get is logged.
    fs::path package = dir_ / "plugged-package";
    fs::copy(brnt::testing::SourceDir() / "data" / "driver", package, fs::copy_options::recursive);
    std::string ini = ReadHostFile(package / "driver.ini");
    ini.replace(ini.find("Name=Velnora BRNT Sample"), 24, "Name=Plugged Driver");
    ini.replace(ini.find("BRNTFilterPreprocess.dll\n"), 25, "BRNTFilterPreprocess.dll\nTstFilterA.dll\n");
    WriteHostFile(package / "driver.ini", ini);
    WriteHostFile(package / "BRNT-pipelineconfig.xml", FilterConfig({"TstFilterA"}));
    ASSERT_EQ(Tool("printcore", {"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", kPlugged, "--driver", "Plugged Driver"}).rc, 0);

    ASSERT_NO_FATAL_FAILURE(InstallDriver("Unloadable Driver", kUnloadable, FilterConfig({"TstFilterA"}),
                                          {"TstFilterA.dll"}, "ConfigFile=NOSUCHUI.dll\n"));

    in_ = dir_ / "in.xps";
    GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in_);
  }

  // The ticket the first filter was given, from the log of a run.
  std::string TicketOf(const std::string& printer, Result* r) {
    *r = Host({in_.string(), (dir_ / "out.xps").string()}, "", printer);
    std::string log = fs::exists(log_) ? ReadHostFile(log_) : "";
    size_t at = log.find(" ticket=");
    return at == std::string::npos ? "" : log.substr(at + 8);
  }

  // Makes the printer's global default DEVMODE a landscape one, with the
  // plug-in's private part behind it: the print-core host puts the
  // plug-in's default part behind the public one, then merges the two.
  void SetLandscapeDefault(const std::string& printer) {
    DEVMODEW pub{};
    pub.dmSpecVersion = DM_SPECVERSION;
    pub.dmSize = sizeof pub;
    pub.dmFields = DM_ORIENTATION;
    pub.dmOrientation = DMORIENT_LANDSCAPE;
    fs::path in = dir_ / "landscape.in", full = dir_ / "landscape.full", out = dir_ / "landscape.dm";
    WriteHostFile(in, std::string(reinterpret_cast<const char*>(&pub), sizeof pub));
    Tool("printcore", {"devmode-validate", printer, in.string(), "--out", full.string()});
    Result merged = Tool("printcore", {"devmode-validate", printer, full.string(), "--out", out.string()});
    ASSERT_EQ(merged.rc, 0) << merged.err;
    std::string bytes = ReadHostFile(out);
    ASSERT_GT(bytes.size(), sizeof(DEVMODEW));
    std::vector<DWORD> storage(bytes.size() / sizeof(DWORD) + 1);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(storage.data())};
    HANDLE handle = nullptr;
    std::u16string name(printer.begin(), printer.end());
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &access));
    EXPECT_TRUE(SetPrinterW(handle, 8, reinterpret_cast<BYTE*>(&info), 0)) << GetLastError();
    ClosePrinter(handle);
  }

  fs::path in_;
};

TEST_F(DefaultTicketTest, TheFiltersGetThePluginsDefaultsAndThePrintersGlobalDefault) {
  Result r;
  std::string ticket = TicketOf(kPlugged, &r);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The plug-in's private settings, under the first namespace it adds.
  EXPECT_NE(ticket.find("xmlns:ns0000="), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("ns0000:"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("psk:Portrait"), std::string::npos) << ticket;
  EXPECT_EQ(ticket.find("psk:Landscape"), std::string::npos) << ticket;

  SetLandscapeDefault(kPlugged);
  ticket = TicketOf(kPlugged, &r);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(ticket.find("psk:Landscape"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("ns0000:"), std::string::npos) << ticket;
  EXPECT_TRUE(fs::exists(dir_ / "out.xps"));
}

TEST_F(DefaultTicketTest, APrinterWhosePluginCannotLoadPrintsWithTheEmptyTicketAndSaysWhy) {
  Result r;
  std::string ticket = TicketOf(kUnloadable, &r);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.xps"));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("no default PrintTicket"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NOSUCHUI.dll"), std::string::npos) << r.err;
  EXPECT_EQ(ticket.find("psf:Feature"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find(":PrintTicket "), std::string::npos) << ticket;
  // A user's ticket needs no plug-in: nothing is said then.
  fs::path user = dir_ / "user.xml";
  WriteHostFile(user,
                "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                "printschemaframework\" version=\"1\"/>");
  r = Host({"--ticket", user.string(), in_.string(), (dir_ / "out2.xps").string()}, "", kUnloadable);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
