// The print-core host, run as a separate program on a temporary machine.
#include "host_fixture.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;
using Result = brnt::testing::HostResult;

namespace {

// Drives the print-core host from the command line and checks its exit code, its two output
// streams and the files it leaves on the machine. Each Run is a process of its own, so what one
// command hands to the next is what it stored on the machine. The order of calls in a test
// therefore matters: a driver is installed before a printer is added, and the printer exists
// before its driver, forms or data are asked for.
class PrintCoreHost : public brnt::testing::HostTest {};

TEST_F(PrintCoreHost, InstallsTheSampleDriverAndAddsAPrinterOnAFreshMachine) {
  Result install = Run({"install-driver"});
  ASSERT_EQ(install.rc, 0) << install.err;
  EXPECT_EQ(install.out, "") << "nothing on success beyond the result";
  fs::path folder = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
  // The manifest's .dll names stand for .so files on this machine. A module the package lacks is
  // named on stderr although the install succeeds, so the absence of the .dll name and the
  // presence of the .so are checked together.
  for (const char* filter : {"BRNTFilterPreprocess", "BRNTFilterFinishing", "BRNTFilterRotation"}) {
    EXPECT_EQ(install.err.find(std::string(filter) + ".dll"), std::string::npos) << install.err;
    EXPECT_TRUE(fs::exists(folder / (std::string(filter) + ".so"))) << filter << " is copied";
  }
  EXPECT_TRUE(fs::exists(folder / "BRNT_UI.so")) << "the built configuration module is copied";
  fs::path source = brnt::testing::SourceDir();
  std::string expected = ReadHostFile(source / "data/driver/BRNT.VER");
  // Two empty texts would compare equal, so the source has to have content before the copy is held
  // against it.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadHostFile(folder / "BRNT.VER"), expected);

  // No --driver is given, yet the listing below shows the sample driver just installed.
  Result add = Run({"add-printer", "Office Printer", "--network", "--port", "IP_10.1.1.9"});
  ASSERT_EQ(add.rc, 0) << add.err;
  EXPECT_EQ(add.out + add.err, "");
  EXPECT_EQ(Run({"printers"}).out, "Office Printer\tVelnora BRNT Sample\tIP_10.1.1.9\tnetwork\n");

  // The printer was added as "Office Printer"; the lower-case name must find it too.
  Result driver = Run({"driver", "office printer"});
  ASSERT_EQ(driver.rc, 0) << driver.err;
  for (const char* line :
       {"name: Velnora BRNT Sample\n", "config file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll\n",
        "dependent file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT.CAP\n",
        "dependent file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNTSLOC.dll\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(driver.out.find(line), std::string::npos) << driver.out;
  }

  Result forms = Run({"forms", "Office Printer"});
  ASSERT_EQ(forms.rc, 0) << forms.err;
  // The first "3\t" is the start of the third form's line, so the cut leaves exactly the lines of
  // forms 1 and 2.
  EXPECT_EQ(forms.out.substr(0, forms.out.find("3\t")),
            "1\tLetter\t215900 x 279400\tbuiltin\n2\tLetter Small\t215900 x 279400\tbuiltin\n");
  // The leading line break ties the 9 to the start of a line, so a form numbered 19 could not
  // match. Sizes are in thousandths of a millimetre: 210000 x 297000 is 210 x 297 mm.
  EXPECT_NE(forms.out.find("\n9\tA4\t210000 x 297000\tbuiltin\n"), std::string::npos);

  // This process shares the machine: what it writes, the host lists.
  HANDLE h = nullptr;
  // Writing printer data needs a handle opened with administer access, which the default access
  // need not include.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = u"Office Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  DWORD flags = 0x2B;
  std::u16string text = u"Dither";
  BYTE bytes[3] = {0xAB, 0x00, 0x01};
  SetPrinterDataW(h, const_cast<LPWSTR>(u"DeviceOption"), REG_DWORD, reinterpret_cast<BYTE*>(&flags), 4);
  // 12 bytes are the six UTF-16 units of "Dither" without a terminator; the listing must still
  // show the whole text.
  SetPrinterDataW(h, const_cast<LPWSTR>(u"DitherTable"), REG_SZ, reinterpret_cast<BYTE*>(text.data()), 12);
  // The zero in the middle shows that binary data is listed by its length and not cut like a
  // string.
  SetPrinterDataW(h, const_cast<LPWSTR>(u"RotationInfo"), REG_BINARY, bytes, 3);
  ClosePrinter(h);
  EXPECT_EQ(Run({"printer-data", "Office Printer"}).out,
            "PrinterDriverData\\DeviceOption\tREG_DWORD\t0x0000002B\n"
            "PrinterDriverData\\DitherTable\tREG_SZ\t\"Dither\"\n"
            "PrinterDriverData\\RotationInfo\tREG_BINARY\tAB 00 01 (3 bytes)\n");
}

TEST_F(PrintCoreHost, ExitCodesAndMessages) {
  // Code 2 is for a command line that cannot be understood, code 1 for a valid command that
  // failed. No row installs a driver, so adding printer P fails for want of one.
  struct Row {
    std::vector<std::string> args;
    int rc;
    std::string err;  // part of the message on stderr
  } rows[] = {
      {{"--help"}, 0, ""},
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"--verbose", "printers"}, 2, "unknown option --verbose"},
      {{"printer"}, 2, "printer takes one printer name"},
      {{"add-printer", "P", "--port"}, 2, "incomplete option --port"},
      {{"printer", "Nobody"}, 1, "cannot open printer 'Nobody'"},
      {{"add-printer", "P"}, 1, "the driver is not installed"},
      {{"install-driver", "/nonexistent/package"}, 1, "driver.ini: cannot be read"},
      // What only the linked core can tell is the inspection tool's.
      {{"model-data", "P"}, 2, "unknown command model-data"},
      {{"plugin-paths", "P"}, 2, "unknown command plugin-paths"},
  };
  for (const auto& row : rows) {
    std::string name;
    for (const auto& a : row.args) name += a + " ";
    SCOPED_TRACE(name);
    Result r = Run(row.args);
    EXPECT_EQ(r.rc, row.rc) << r.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    if (row.rc != 0) {
      EXPECT_EQ(r.out, "") << "failures print nothing on stdout";
    }
  }
  EXPECT_NE(Run({"--help"}).out.find("usage: printcore"), std::string::npos);
  EXPECT_EQ(Run({"--machine-root"}, false).rc, 2);
}

TEST_F(PrintCoreHost, InstallsAnotherPackageAndRejectsABrokenManifest) {
  // The package spells its files UI.so and X.CAP where the manifest says ui.dll and x.cap. They
  // must be found regardless of case and copied under the manifest's spelling.
  fs::path package = machine_.root() / "pkg";
  WriteHostFile(package / "driver.ini",
                "[Driver]\nName=Other Driver\nDriverFile=core.dll\nConfigFile=ui.dll\n[DependentFiles]\nx.cap\n");
  WriteHostFile(package / "UI.so", "module");
  WriteHostFile(package / "X.CAP", "cap");
  Result r = Run({"install-driver", package.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The package has no core module: the install goes through, but stderr names the file.
  EXPECT_NE(r.err.find("core.dll"), std::string::npos);
  fs::path folder = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
  EXPECT_EQ(ReadHostFile(folder / "ui.so"), "module");
  EXPECT_EQ(ReadHostFile(folder / "x.cap"), "cap");
  EXPECT_EQ(Run({"add-printer", "Other", "--driver", "Other Driver"}).rc, 0);

  struct Row {
    const char* what;
    // Errors carry the line number counted from 1: Colour=red is the fourth line, hence
    // driver.ini:4.
    std::string manifest;
    std::string err;
  } rows[] = {
      {"unknown key", "[Driver]\nName=X\nDriverFile=a.dll\nColour=red\n", "driver.ini:4: unknown key Colour"},
      {"no name", "[Driver]\nDriverFile=a.dll\n", "[Driver] has no Name"},
      {"escaping file", "[Driver]\nName=X\nDriverFile=..\\a.dll\n", "a file name with a folder in it"},
      {"outside a section", "Name=X\n", "driver.ini:1: entry outside a section"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Replaces the manifest of the package that installed above. A missing module alone does not
    // fail an install, so the refusal comes from the manifest.
    WriteHostFile(package / "driver.ini", row.manifest);
    Result bad = Run({"install-driver", package.string()});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find(row.err), std::string::npos) << bad.err;
  }
}

}  // namespace
