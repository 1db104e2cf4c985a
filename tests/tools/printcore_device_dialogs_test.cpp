// The dialogs the sample printer's sheets open, through printcore
// properties with the real plug-in: the spool check from the device page
// (its choice kept by OK and stored by Apply, put back by Cancel), the
// version dialog with its lines and logo, the internal version shown by a
// Ctrl+Shift double click, the device page's picture of the printer with
// each tray count, and the document sheet's information page with its
// pictures and the address its button opens.
#include "host_fixture.h"
#include "xps_pages.h"

#include <win/profile.h>
#include <win/spooler.h>

#include <gtest/gtest.h>

#include <cstdlib>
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

struct Box {
  int left, top, right, bottom;
};

// Pixels of the snapshot inside the box within `tolerance` of the colour.
int PixelsLike(const xpspages::Image& image, Box box, int r, int g, int b, int tolerance = 24) {
  int n = 0;
  for (int y = box.top; y < box.bottom && y < image.height; ++y)
    for (int x = box.left; x < box.right && x < image.width; ++x) {
      const unsigned char* c = image.Pixel(x, y);
      n += std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
    }
  return n;
}
int DarkPixels(const xpspages::Image& image, Box box) {
  int n = 0;
  for (int y = box.top; y < box.bottom && y < image.height; ++y)
    for (int x = box.left; x < box.right && x < image.width; ++x) n += image.At(x, y) == 'k';
  return n;
}

class SheetDialogs : public SamplePrinterHost {
 protected:
  void SetUp() override {
    SamplePrinterHost::SetUp();
    ASSERT_EQ(Run({"init-printer", "Office"}).rc, 0);
    shots_ = machine_.root() / "shots";
    fs::create_directories(shots_);
  }
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  void SetPrinterDword(const std::u16string& name, DWORD value) {
    HANDLE printer = nullptr;
    std::u16string office = u"Office";
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(office.data(), &printer, &access));
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
  }
  brnt::testing::HostResult Sheet(const std::string& script, bool device) {
    std::vector<std::string> args{"properties", "Office"};
    if (device) args.push_back("--device");
    args.insert(args.end(), {"--script", Script("script", script), "--snapshot", shots_.string()});
    return Run(args);
  }
  xpspages::Image Shot(const std::string& name) {
    std::vector<xpspages::Image> images = xpspages::Render(shots_ / (name + ".png"));
    EXPECT_EQ(images.size(), 1u) << name;
    return images.empty() ? xpspages::Image{} : images[0];
  }
  fs::path shots_;
};

TEST_F(SheetDialogs, TheSpoolCheckKeepsItsChoiceOnlyWithOk) {
  SetPrinterDword(u"EnvButtonEnable", 1);
  struct Row {
    const char* what;
    std::string script;
    std::string stored;
  } rows[] = {
      {"document contents, OK, Apply", "click 440\nsnapshot spool\nclick 1722\nclick 1723\nclick 1\napply\nok\n",
       "EnvDocContents\tREG_DWORD\t0x00000001"},
      {"back to print data, Cancel, Apply", "click 440\nclick 1721\nclick 2\napply\nok\n",
       "EnvDocContents\tREG_DWORD\t0x00000001"},
      {"back to print data, OK, Apply", "click 440\nclick 1721\nclick 1\napply\nok\n",
       "EnvDocContents\tREG_DWORD\t0x00000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    brnt::testing::HostResult r = Sheet(row.script, true);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    brnt::testing::HostResult data = Run({"printer-data", "Office"});
    EXPECT_EQ(DwordLine(data.out, "EnvDocContents"), row.stored) << data.out;
    EXPECT_EQ(DwordLine(data.out, "EnvWarningDisplay"), "EnvWarningDisplay\tREG_DWORD\t0x00000001") << data.out;
  }
  // The dialog drawn: its figures in the sunken boxes, the result text.
  xpspages::Image spool = Shot("spool");
  ASSERT_GT(spool.width, 300);
  EXPECT_GT(DarkPixels(spool, {230, 48, 335, 115}), 20) << "the megabytes are shown";
  EXPECT_GT(DarkPixels(spool, {15, 225, 430, 290}), 40) << "the result is written";
}

TEST_F(SheetDialogs, TheVersionDialogShowsItsLinesAndTheInternalVersionOnlyOnAsking) {
  brnt::testing::HostResult r = Sheet(
      "click 442\nsnapshot version\ndouble-click 1812 ctrl\nsnapshot ctrl-only\ndouble-click 1812 ctrl shift\n"
      "snapshot internal\nclick 1\ncancel\n",
      true);
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  xpspages::Image version = Shot("version"), ctrlOnly = Shot("ctrl-only"), internal = Shot("internal");
  ASSERT_GT(version.width, 300);
  // The sample model's new logo, blue, at the top left.
  EXPECT_GT(DarkPixels(version, {0, 0, 400, 60}) + PixelsLike(version, {0, 0, 100, 80}, 0, 0, 255, 120), 30);
  EXPECT_GT(DarkPixels(version, {100, 20, 400, 70}), 60) << "model and version lines";
  EXPECT_TRUE(version == ctrlOnly) << "Ctrl alone shows nothing";
  EXPECT_FALSE(version == internal) << "Ctrl and Shift show the internal version";
}

TEST_F(SheetDialogs, TheDevicePageShowsAPrinterWithEachTrayCount) {
  // The printer's initialisation found two optional trays: three in all.
  brnt::testing::HostResult r = Sheet(
      "snapshot trays-3\nclick 412\nkey end\nkey backspace\ntype 1\nsnapshot trays-1\nkey backspace\ntype 2\n"
      "snapshot trays-2\ncancel\n",
      true);
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  // The trays' grey, which nothing else on the page has.
  std::vector<int> trays;
  for (const char* shot : {"trays-1", "trays-2", "trays-3"}) {
    xpspages::Image image = Shot(shot);
    trays.push_back(PixelsLike(image, {0, 0, image.width, image.height}, 150, 152, 156, 3));
  }
  EXPECT_GT(trays[0], 100) << "one tray drawn";
  EXPECT_GT(trays[1], trays[0] + 100) << "a second tray below it";
  EXPECT_GT(trays[2], trays[1] + 100) << "and a third";
}

TEST_F(SheetDialogs, TheDocumentSheetHasTheInformationPageAndItsButtonOpensTheConfiguredAddress) {
  const std::string script = "tab 3\nsnapshot info\nclick 1002\ncancel\n";
  brnt::testing::HostResult r = Sheet(script, false);
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("page 4: template 800, flags 0x22"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pages: 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("would open https://www.velnora.example/ask (open)"), std::string::npos) << r.out;
  xpspages::Image info = Shot("info");
  ASSERT_GT(info.width, 300);
  // The logo's blue band and orange dot, and the picture's blue mark with
  // the page's face, not magenta, round the bubble.
  EXPECT_GT(PixelsLike(info, {0, 0, info.width, info.height}, 52, 96, 168, 8), 2000) << "the logo";
  EXPECT_GT(PixelsLike(info, {0, 0, info.width, info.height}, 236, 140, 32, 8), 40) << "the logo's dot";
  EXPECT_EQ(PixelsLike(info, {0, 0, info.width, info.height}, 255, 0, 255, 8), 0) << "magenta is transparent";

  struct Row {
    const char* what;
    const char16_t* address;
    std::string opened;  // empty: nothing opened
  } rows[] = {
      {"another configured address", u"https://help.example.org/brnt", "would open https://help.example.org/brnt"},
      {"an address of 261 characters", nullptr, ""},
  };
  const std::u16string overlong = u"https://www.velnora.example/" + std::u16string(233, u'a');
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::u16string file = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT.CAP";
    ASSERT_TRUE(WritePrivateProfileStringW(u"BRNT_SAMPLE", u"AskZemURL", row.address ? row.address : overlong.c_str(),
                                           file.c_str()));
    brnt::testing::HostResult again = Sheet(script, false);
    ASSERT_EQ(again.rc, 0) << again.err << again.out;
    if (row.opened.empty()) {
      EXPECT_EQ(again.out.find("would open http"), std::string::npos) << again.out;
    } else {
      EXPECT_NE(again.out.find(row.opened), std::string::npos) << again.out;
    }
  }
}

}  // namespace
