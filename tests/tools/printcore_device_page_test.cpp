// The device sheet's page on the sample printer through printcore
// properties: the options read from the printer through the stand-in
// network-extension library in the system folder, a box ticked by hand,
// Apply, and what a second process then finds in the printer data and the
// shared INI file. A library that answers out of range, and no library at
// all, leave the stored options as they were.
#include "host_fixture.h"
#include "xps_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::SamplePrinterHost;
using brnt::testing::WriteHostFile;

namespace {

// The printer-data line of a REG_DWORD value, as printcore lists it.
std::string DwordLine(const std::string& listing, const std::string& name) {
  size_t at = listing.find("\\" + name + "\t");
  if (at == std::string::npos) return {};
  size_t end = listing.find('\n', at + 1);
  return listing.substr(at + 1, end == std::string::npos ? end : end - at - 1);
}

// The shared INI file is UTF-16LE; its printer section as plain lines.
std::string PlainText(const fs::path& ini) {
  std::string bytes = brnt::testing::ReadHostFile(ini);
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i] != '\r') text += bytes[i];
  return text;
}
std::string DeviceOptionSection(const std::string& text) {
  size_t at = text.find("[Office, Device Option]\n");
  if (at == std::string::npos) return {};
  size_t end = text.find("\n[", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// Dark pixels inside the extension data list, below its header row: the
// rows read from the printer's data file.
int DarkPixelsInTheList(const fs::path& png) {
  std::vector<xpspages::Image> images = xpspages::Render(png);
  if (images.size() != 1) return -1;
  int dark = 0;
  for (int y = 328; y < 368; ++y)
    for (int x = 42; x < 318; ++x) dark += images[0].At(x, y) == 'k';
  return dark;
}

class DevicePageSheet : public SamplePrinterHost {
 protected:
  void InstallNetworkExtension(const std::string& data) {
    fs::path folder = machine_.drive() / "Windows" / "System32";
    fs::create_directories(folder);
    fs::copy_file(brnt::testing::BinDir() / "QDFERNAX.so", folder / "QDFERNAX.so",
                  fs::copy_options::overwrite_existing);
    WriteHostFile(folder / "QDFERNAX.INI", data);
  }
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  fs::path SharedIni() { return machine_.drive() / "ProgramData" / "VelNora" / "Drv" / "BRNT" / "BRNT.ini"; }
};

TEST_F(DevicePageSheet, OptionsReadFromThePrinterAndApplied) {
  // One printer through the rows, in turn: each starts from what the row
  // before stored.
  struct Row {
    const char* what;
    std::string library;  // empty: none installed
    std::string script;
    std::string deviceOption;
    std::string sourceOption;
    std::string section;
  } rows[] = {
      // The initialisation found the duplex unit, the finisher, the hard
      // disk and two optional trays (0x0B, 2).
      {"no library: the hard disk unticked by hand", "", "click 415\napply\nok\n",
       "DeviceOption\tREG_DWORD\t0x00000009", "SourceOption\tREG_DWORD\t0x00000002",
       "[Office, Device Option]\nSourceOption=2\nDeviceOption=9\n"},
      {"an answer out of range changes nothing", "[Office]\nAnswers=1\nReadAnswer=2\nInstalled=247\n",
       "click 432\napply\nok\n", "DeviceOption\tREG_DWORD\t0x00000009", "SourceOption\tREG_DWORD\t0x00000002",
       "[Office, Device Option]\nSourceOption=2\nDeviceOption=9\n"},
      // Trays 1 to 3, the feeder, duplex and the finisher read from the
      // printer, which has no hard disk; then the hard disk ticked by hand.
      {"read from the printer", "[Office]\nAnswers=1\nInstalled=119\nModel=BRNT,Sample\n",
       "snapshot before\nclick 432\nsnapshot read\nclick 415\napply\nok\n", "DeviceOption\tREG_DWORD\t0x0000000B",
       "SourceOption\tREG_DWORD\t0x00000103", "[Office, Device Option]\nSourceOption=259\nDeviceOption=11\n"},
  };
  // The printer's initialisation makes the shared INI file's folder.
  ASSERT_EQ(Run({"init-printer", "Office"}).rc, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.library.empty()) InstallNetworkExtension(row.library);
    fs::path shots = machine_.root() / "shots";
    fs::create_directories(shots);
    brnt::testing::HostResult r = Run(
        {"properties", "Office", "--device", "--script", Script("device", row.script), "--snapshot", shots.string()});
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    brnt::testing::HostResult data = Run({"printer-data", "Office"});
    ASSERT_EQ(data.rc, 0) << data.err;
    EXPECT_EQ(DwordLine(data.out, "DeviceOption"), row.deviceOption) << data.out;
    EXPECT_EQ(DwordLine(data.out, "SourceOption"), row.sourceOption) << data.out;
    std::string ini = PlainText(SharedIni());
    EXPECT_EQ(DeviceOptionSection(ini), row.section) << ini;
    if (row.script.find("snapshot read") != std::string::npos) {
      EXPECT_EQ(DarkPixelsInTheList(shots / "before.png"), 0);
      EXPECT_GT(DarkPixelsInTheList(shots / "read.png"), 40);
    }
    fs::remove_all(machine_.drive() / "Windows" / "System32" / "QDFERNAX.so");
  }
}

}  // namespace
