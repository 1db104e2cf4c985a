// Printers initialised at the same moment, each by its own printcore
// process, as a print server does after a restart: the one shared INI file
// they all make and write must come out UTF-16 with every section, however
// their writes fall.
#include "host_fixture.h"

#include <win/profile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brnt::testing::HostTest;
using brnt::testing::ShellQuote;

namespace {

constexpr int kPrinters = 6;
constexpr int kRounds = 10;
constexpr WCHAR kIni[] = u"C:\\ProgramData\\VelNora\\Drv\\BRNT\\BRNT.ini";

std::string PrinterName(int round, int i) { return "Printer " + std::to_string(round) + "." + std::to_string(i); }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Value(const std::u16string& section, const char16_t* key) {
  WCHAR text[256] = {};
  GetPrivateProfileStringW(section.c_str(), key, u"(missing)", text, 256, kIni);
  return text;
}

class ConcurrentInit : public HostTest {
 protected:
  void SetUp() override {
    brnt::testing::HostResult install = Run({"install-driver"});
    ASSERT_EQ(install.rc, 0) << install.err;
  }

  // Starts one init-printer per printer from one shell, all in the
  // background and so at once, and waits for them.
  bool InitialiseAllAtOnce(int round) {
    std::string printcore = ShellQuote((brnt::testing::BinDir() / "printcore").string());
    std::string script;
    for (int i = 0; i < kPrinters; ++i) {
      script += printcore + " --machine-root " + ShellQuote(machine_.root().string()) + " init-printer " +
                ShellQuote(PrinterName(round, i)) + " >/dev/null 2>&1 & ";
    }
    return std::system(("sh -c " + ShellQuote(script + "wait")).c_str()) == 0;
  }
};

TEST_F(ConcurrentInit, PrintersInitialisedAtOnceLeaveTheSharedIniUtf16WithEverySection) {
  const std::filesystem::path data = machine_.drive() / "ProgramData/VelNora/Drv/BRNT";
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A first initialisation each time, of new printers, with no INI file
    // and no model caches yet.
    for (int i = 0; i < kPrinters; ++i) ASSERT_EQ(Run({"add-printer", PrinterName(round, i)}).rc, 0);
    std::filesystem::remove_all(data);
    ASSERT_TRUE(InitialiseAllAtOnce(round));

    std::string bytes = brnt::testing::ReadHostFile(data / "BRNT.ini");
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "the file became ANSI";
    EXPECT_EQ(Value(u"Generic", u"This"), u"Printer Driver INI File");
    for (int i = 0; i < kPrinters; ++i) {
      std::u16string section = Wide(PrinterName(round, i) + ", Device Option");
      SCOPED_TRACE(PrinterName(round, i));
      EXPECT_NE(Value(section, u"SourceOption"), u"(missing)");
      EXPECT_NE(Value(section, u"DeviceOption"), u"(missing)");
    }
    // The merges of the sample's predefined papers and watermarks.
    EXPECT_EQ(Value(u"", u"PaperEntry"), u"1,2,");
    for (const char16_t* key : {u"W0000001", u"W0000002", u"W0000003"})
      EXPECT_NE(Value(u"Watermark", key), u"(missing)");
  }
}

}  // namespace
