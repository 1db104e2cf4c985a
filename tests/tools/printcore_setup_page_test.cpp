// The setup page and its paper options dialog on the sample printer through
// printcore properties: what a script chooses is what OK stores, field by
// field; a confirmed conflict changes the other setting and a declined one
// changes nothing; Cancel in the paper options dialog puts back every byte;
// a layout chosen on the page or in its layout options dialog is what the
// pipeline then prints.
#include "host_fixture.h"
#include "xps_pages.h"

#include <win/devmode.h>
#include <win/spooler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::SamplePrinterHost;
using brnt::testing::WriteHostFile;

namespace {

// The user's stored DEVMODE: the public part and the plug-in's part, found
// behind it by its size and signature.
struct Stored {
  std::vector<BYTE> bytes;
  DEVMODEW pub{};
  size_t part = 0;  // where the plug-in's part starts in `bytes`

  bool ok() const { return part != 0; }
  DWORD At(size_t offset, size_t size) const {
    DWORD v = 0;
    if (part + offset + size <= bytes.size()) std::memcpy(&v, bytes.data() + part + offset, size);
    return v;
  }
  DWORD Dword(size_t offset) const { return At(offset, 4); }
  WORD Word(size_t offset) const { return static_cast<WORD>(At(offset, 2)); }
};

// The named offsets of the plug-in's part that the tests read.
enum : size_t {
  kLayoutType = 20,
  kPagesPerSheet = 24,
  kPagesAcross = 28,
  kPagesDown = 32,
  kPageOrder = 36,
  kPageBorder = 40,
  kNupCode = 44,
  kBookletSignature = 52,
  kBookletFlags = 56,
  kFitPaper = 68,
  kFitFlags = 72,
  kFitWidth = 76,
  kFitLength = 78,
  kPosterPages = 88,
  kPosterFlags = 100,
  kPosterChoice = 112,
  kMedia = 242,
  kAutoTray = 248,
  kLandscapeDirection = 506,
  kDirectionByKind = 508,
  kPortraitDirection = 510,
  kBindingEdge = 590,
  kBindingEdgeBooklet = 594,
  kCoverPrint = 788,
  kCoverSource = 790,
  kDeviceOption = 634,
  kSourceOption = 638,
  kSavedSettingIndex = 818,
  kSavedSettingName = 820,
  kFeedFlags = 1404,
  kPublicFields = 1432,
};

// A script and what the stored DEVMODE must then hold.
struct ScriptRow {
  const char* what;
  std::string script;
  std::function<void(const Stored&)> check;
};

class SetupPageSheet : public SamplePrinterHost {
 protected:
  void PlayRows(const std::vector<ScriptRow>& rows) {
    for (const ScriptRow& row : rows) {
      SCOPED_TRACE(row.what);
      Stored s = PlayOnNewPrinter(row.script);
      ASSERT_TRUE(s.ok()) << "no private part stored";
      row.check(s);
    }
  }
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  fs::path Shots() {
    fs::path shots = machine_.root() / "shots";
    fs::create_directories(shots);
    return shots;
  }
  // Plays the script on the printer's document sheet; the run's output.
  std::string Play(const std::string& printer, const std::string& script, bool device = false) {
    std::vector<std::string> args{"properties", printer};
    if (device) args.push_back("--device");
    args.insert(args.end(), {"--script", Script("script", script), "--snapshot", Shots().string()});
    brnt::testing::HostResult r = Run(args);
    EXPECT_EQ(r.rc, 0) << r.err << r.out;
    return r.out;
  }
  Stored StoredDevmode(const std::string& printer) {
    Stored s;
    HANDLE handle = nullptr;
    std::u16string name(printer.begin(), printer.end());
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    if (!handle) return s;
    DWORD needed = 0;
    GetPrinterW(handle, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed && GetPrinterW(handle, 9, buffer.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
      if (dm)
        s.bytes.assign(reinterpret_cast<const BYTE*>(dm),
                       reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    }
    ClosePrinter(handle);
    if (s.bytes.size() < sizeof(DEVMODEW)) return s;
    std::memcpy(&s.pub, s.bytes.data(), sizeof s.pub);
    const std::string text(s.bytes.begin(), s.bytes.end());
    const size_t signature = text.find("IUMZ", s.pub.dmSize);
    if (signature != std::string::npos && signature >= 4) s.part = signature - 4;
    return s;
  }
  // The script on a printer of its own, so that it starts from the
  // defaults; what OK stored.
  Stored PlayOnNewPrinter(const std::string& script, std::string* name = nullptr) {
    const std::string printer = "Setup" + std::to_string(++printers_);
    if (name) *name = printer;
    brnt::testing::HostResult add = Run({"add-printer", printer});
    EXPECT_EQ(add.rc, 0) << add.err;
    std::string text = Play(printer, script);
    EXPECT_NE(text.find("stored as the user's default"), std::string::npos) << text;
    return StoredDevmode(printer);
  }

 private:
  int printers_ = 0;
};

TEST_F(SetupPageSheet, WhatTheScriptChoosesIsWhatOkStores) {
  const std::vector<ScriptRow> rows = {
      {"4 pages per sheet, landscape turned round", "pick 121 4\nclick 232\nclick 233\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kLayoutType), 0u);
         EXPECT_EQ(s.Dword(kNupCode), 2u);
         EXPECT_EQ(s.Dword(kPagesPerSheet), 4u);
         EXPECT_EQ(s.Dword(kPagesAcross), 2u);
         EXPECT_EQ(s.Dword(kPagesDown), 2u);
         EXPECT_EQ(s.pub.dmOrientation, DMORIENT_LANDSCAPE);
         EXPECT_EQ(s.Word(kLandscapeDirection), 0u);
         EXPECT_EQ(s.Word(kDirectionByKind), 0u) << "A4 keeps its direction in the low bits";
       }},
      {"16 pages per sheet", "pick 121 8\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kNupCode), 6u);
         EXPECT_EQ(s.Dword(kPagesPerSheet), 16u);
         EXPECT_EQ(s.Dword(kPagesAcross), 4u);
         EXPECT_EQ(s.Dword(kPagesDown), 4u);
       }},
      {"booklet", "pick 121 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kLayoutType), 1u);
         EXPECT_EQ(s.Word(kBindingEdge), s.Word(kBindingEdgeBooklet));
       }},
      {"poster", "pick 121 2\nok\n", [](const Stored& s) { EXPECT_EQ(s.Dword(kLayoutType), 2u); }},
      {"Letter from tray 2, two-sided on the short edge", "pick 112 3\npick 114 2\npick 131 2\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.pub.dmPaperSize, DMPAPER_LETTER);
         EXPECT_EQ(s.pub.dmPaperWidth, 2159);
         EXPECT_EQ(s.pub.dmPaperLength, 2794);
         EXPECT_EQ(s.pub.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u) << "a model paper has its own size";
         EXPECT_EQ(s.pub.dmDefaultSource, 259);
         EXPECT_EQ(s.pub.dmDuplex, DMDUP_HORIZONTAL);
       }},
      {"portrait turned round", "click 234\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.pub.dmOrientation, DMORIENT_PORTRAIT);
         EXPECT_EQ(s.Word(kPortraitDirection), 1u);
       }},
      // Manual feed cannot print two-sided: confirming the conflict dialog
      // turns two-sided off, declining it keeps the source as it was.
      {"manual feed, conflict confirmed", "pick 114 4\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.pub.dmDefaultSource, DMBIN_MANUAL);
         EXPECT_EQ(s.pub.dmDuplex, DMDUP_SIMPLEX);
       }},
      {"manual feed, conflict declined", "pick 114 4\nclick 2\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.pub.dmDefaultSource, DMBIN_AUTO);
         EXPECT_EQ(s.pub.dmDuplex, DMDUP_VERTICAL);
       }},
      {"Default after changes", "pick 121 4\npick 112 3\nclick 232\nclick 20\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.pub.dmPaperSize, DMPAPER_A4);
         EXPECT_EQ(s.pub.dmOrientation, DMORIENT_PORTRAIT);
         EXPECT_EQ(s.Dword(kPagesPerSheet), 1u);
         EXPECT_EQ(s.Dword(kNupCode), 0u);
       }},
  };
  PlayRows(rows);
}

TEST_F(SetupPageSheet, WithoutTheDuplexUnitTheLayoutListHasNoBooklet) {
  // The same pick, the eighth item, is 9 pages per sheet with the booklet
  // item in the list and 16 without it.
  // A user default stored while the unit was installed keeps its copy of
  // the installed options; the sheet must go by the printer's.
  struct Row {
    const char* what;
    bool storedFirst, removeDuplexUnit;
    DWORD code, pages, across;
  } rows[] = {{"duplex unit installed", false, false, 5, 9, 3},
              {"no duplex unit", false, true, 6, 16, 4},
              {"no duplex unit, a user default stored with it", true, true, 6, 16, 4}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string printer = "Duplex" + std::to_string(++n);
    ASSERT_EQ(Run({"add-printer", printer}).rc, 0);
    // The initialisation finds the duplex unit; the device page takes it off.
    ASSERT_EQ(Run({"init-printer", printer}).rc, 0);
    if (row.storedFirst) Play(printer, "ok\n");
    if (row.removeDuplexUnit) Play(printer, "click 414\napply\nok\n", true);
    Play(printer, "pick 121 7\nok\n");
    Stored s = StoredDevmode(printer);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.Dword(kNupCode), row.code);
    EXPECT_EQ(s.Dword(kPagesPerSheet), row.pages);
    EXPECT_EQ(s.Dword(kPagesAcross), row.across);
    EXPECT_EQ(s.Dword(kPagesDown), row.across);
  }
}

RECT DarkBox(const fs::path& png, RECT area);

// Pure white pixels in the layout preview's box: the page it draws.
int PreviewPagePixels(const fs::path& png) {
  std::vector<xpspages::Image> images = xpspages::Render(png);
  if (images.size() != 1) return -1;
  int n = 0;
  for (int y = 80; y < 183; ++y)
    for (int x = 321; x < 442; ++x) {
      const unsigned char* c = images[0].Pixel(x, y);
      n += c[0] == 255 && c[1] == 255 && c[2] == 255;
    }
  return n;
}

TEST_F(SetupPageSheet, AfterTheInstalledOptionsChangeThePageOpensOnTheStoredSettings) {
  ASSERT_EQ(Run({"installer-options"}).rc, 0);
  // The user's default made while two optional trays and the duplex unit
  // were there: tray 3, two-sided, 4 pages per sheet.
  const std::string storedFirst = "pick 114 3\npick 121 4\nok\n";
  auto trays = [](int n) { return "click 412\nkey end\nkey backspace\ntype " + std::to_string(n) + "\n"; };
  struct Row {
    const char* what;
    std::string port;
    std::vector<std::vector<std::string>> before;  // printcore commands, the printer's name last
    std::string device;                            // the device page's script; empty: none
    short source, duplex;
    DWORD nupCode;
    WORD savedIndex;
    const char16_t* savedName;
  } rows[] = {
      // The main job's way: the installer's file, the initialisation, then
      // detection through the USB extension (two trays, duplex, hard disk).
      {"detected after the initialisation",
       "USB001",
       {{"init-printer"}, {"detect-options"}},
       "",
       DMBIN_AUTO,
       DMDUP_VERTICAL,
       0,
       0,
       u"Default settings"},
      // Detection alone: the printer's default is then the print core's
      // own, public fields only.
      {"detected without an initialisation",
       "USB001",
       {{"detect-options"}},
       "",
       DMBIN_AUTO,
       DMDUP_SIMPLEX,
       0,
       0,
       u"Default settings"},
      {"one tray, duplex unit kept",
       "",
       {{"init-printer"}, {"stored"}},
       trays(1),
       DMBIN_AUTO,
       DMDUP_VERTICAL,
       2,
       1,
       u"Current settings"},
      {"two trays, duplex unit taken off",
       "",
       {{"init-printer"}, {"stored"}},
       trays(2) + "click 414\n",
       DMBIN_AUTO,
       DMDUP_SIMPLEX,
       2,
       1,
       u"Current settings"},
      {"three trays, duplex unit kept",
       "",
       {{"init-printer"}, {"stored"}},
       trays(3),
       260,
       DMDUP_VERTICAL,
       2,
       1,
       u"Current settings"},
      {"three trays, duplex unit taken off",
       "",
       {{"init-printer"}, {"stored"}},
       trays(3) + "click 414\n",
       260,
       DMDUP_SIMPLEX,
       2,
       1,
       u"Current settings"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the sample's own printer is known to the installer's file and
    // to the USB extension.
    const std::string printer = n++ == 0 ? "BRNT Sample Printer" : "Options" + std::to_string(n);
    std::vector<std::string> add{"add-printer", printer};
    if (!row.port.empty()) add.insert(add.end(), {"--port", row.port});
    ASSERT_EQ(Run(add).rc, 0);
    Stored before;
    for (const auto& command : row.before) {
      if (command[0] == "stored") {
        Play(printer, storedFirst);
        before = StoredDevmode(printer);
        ASSERT_TRUE(before.ok());
        ASSERT_EQ(before.pub.dmDefaultSource, 260);
        continue;
      }
      std::vector<std::string> args = command;
      args.push_back(printer);
      brnt::testing::HostResult r = Run(args);
      ASSERT_EQ(r.rc, 0) << r.err;
    }
    if (!row.device.empty()) Play(printer, row.device + "apply\nok\n", true);
    const std::string snapshot = "opened-" + std::to_string(n);
    fs::remove(Shots() / (snapshot + ".png"));
    Play(printer, "snapshot " + snapshot + "\nok\n");
    // A preview without its page shows at most a few hundred (its frame).
    EXPECT_GT(PreviewPagePixels(Shots() / (snapshot + ".png")), 500) << "the preview draws its page";
    // The source combo's text, black on white: empty with nothing selected.
    const RECT source = DarkBox(Shots() / (snapshot + ".png"), RECT{136, 113, 270, 128});
    EXPECT_GT(source.right - source.left, 20) << "the source combo shows a source";
    Stored s = StoredDevmode(printer);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.pub.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(s.pub.dmPaperWidth, 2100);
    EXPECT_EQ(s.pub.dmPaperLength, 2970);
    EXPECT_EQ(s.pub.dmDefaultSource, row.source);
    EXPECT_EQ(s.pub.dmDuplex, row.duplex);
    EXPECT_EQ(s.Dword(kLayoutType), 0u);
    EXPECT_EQ(s.Dword(kNupCode), row.nupCode);
    EXPECT_EQ(s.Dword(kPagesPerSheet), row.nupCode ? 4u : 1u);
    EXPECT_EQ(s.Word(kSavedSettingIndex), row.savedIndex);
    std::u16string name(reinterpret_cast<const char16_t*>(s.bytes.data() + s.part + kSavedSettingName));
    EXPECT_TRUE(name == row.savedName) << std::string(name.begin(), name.end());
    if (!before.ok()) continue;
    // Every other setting is the user's as it was stored.
    const std::set<size_t> changed = {offsetof(DEVMODEW, dmDefaultSource), offsetof(DEVMODEW, dmDuplex)};
    for (size_t i = 0; i < sizeof(DEVMODEW); ++i) {
      const size_t field = i & ~size_t{1};
      if (changed.count(field) || (i >= offsetof(DEVMODEW, dmFields) && i < offsetof(DEVMODEW, dmFields) + 4)) continue;
      EXPECT_EQ(s.bytes[i], before.bytes[i]) << "public byte " << i;
    }
    for (size_t i = 0; i < s.bytes.size() - s.part; ++i) {
      if ((i >= kDeviceOption && i < kDeviceOption + 2) || (i >= kSourceOption && i < kSourceOption + 2) ||
          (i >= kPublicFields && i < kPublicFields + 4))
        continue;
      EXPECT_EQ(s.bytes[s.part + i], before.bytes[before.part + i]) << "private byte " << i;
    }
  }
}

TEST_F(SetupPageSheet, WhatThePaperOptionsDialogChoosesIsWhatOkStores) {
  const std::vector<ScriptRow> rows = {
      {"fit to Letter", "click 117\nclick 611\npick 613 3\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kFitFlags) & 0x1, 1u);
         EXPECT_EQ(s.Dword(kFitPaper), static_cast<DWORD>(DMPAPER_LETTER));
         EXPECT_EQ(s.Word(kFitWidth), 2159u);
         EXPECT_EQ(s.Word(kFitLength), 2794u);
         EXPECT_EQ(s.pub.dmPaperSize, DMPAPER_A4) << "the document's paper stays";
       }},
      {"cover page from tray 2", "click 117\nclick 621\npick 623 1\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Word(kCoverPrint), 1u);
         EXPECT_EQ(s.Word(kCoverSource), 259u);
       }},
      {"cover page by hand, conflict confirmed", "click 117\nclick 621\npick 623 3\nclick 1\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Word(kCoverSource), 4u);
         EXPECT_EQ(s.pub.dmDuplex, DMDUP_SIMPLEX);
       }},
      {"feed switches", "click 117\nclick 631\nclick 632\nclick 643\nclick 642\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Word(kAutoTray), 0u);
         EXPECT_EQ(s.Word(kFeedFlags), 0x4u) << "media check and long edge off, overwrite on";
       }},
  };
  PlayRows(rows);
}

TEST_F(SetupPageSheet, CancelInThePaperOptionsDialogPutsBackEveryByte) {
  struct Row {
    const char* what;
    std::string script;
  } rows[] = {
      {"changes", "click 117\nclick 611\npick 613 3\nclick 621\npick 623 1\nclick 632\nclick 641\nclick 2\nok\n"},
      {"a confirmed conflict", "click 117\nclick 621\npick 623 3\nclick 1\nsnapshot confirmed\nclick 2\nok\n"},
      {"the feed defaults", "click 117\nclick 631\nclick 20\nclick 2\nok\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string printer;
    Stored before = PlayOnNewPrinter("ok\n", &printer);
    ASSERT_TRUE(before.ok());
    Play(printer, row.script);
    EXPECT_EQ(StoredDevmode(printer).bytes, before.bytes);
  }
}

// The box around the black pixels of the sheet's picture inside the
// area; empty when there are none.
RECT DarkBox(const fs::path& png, RECT area) {
  std::vector<xpspages::Image> images = xpspages::Render(png);
  RECT box{area.right, area.bottom, area.left, area.top};
  if (images.size() != 1) return RECT{};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (images[0].At(x, y) != 'k') continue;
      box = RECT{std::min(box.left, static_cast<LONG>(x)), std::min(box.top, static_cast<LONG>(y)),
                 std::max(box.right, static_cast<LONG>(x + 1)), std::max(box.bottom, static_cast<LONG>(y + 1))};
    }
  return box.right > box.left ? box : RECT{};
}

TEST_F(SetupPageSheet, TheOrientationPictureStandsAsTheOrientationIsChosen) {
  Play("Office", "snapshot portrait\nclick 232\nsnapshot landscape\ncancel\n");
  // Around the picture left of the orientation radios.
  const RECT area{30, 220, 92, 270};
  RECT portrait = DarkBox(Shots() / "portrait.png", area);
  RECT landscape = DarkBox(Shots() / "landscape.png", area);
  EXPECT_GT(portrait.bottom - portrait.top, portrait.right - portrait.left) << "a page standing upright";
  EXPECT_GT(landscape.right - landscape.left, landscape.bottom - landscape.top) << "a page lying on its side";
}

TEST_F(SetupPageSheet, ALayoutChosenOnThePageIsWhatThePipelinePrints) {
  const fs::path in = machine_.root() / "in.xps";
  const std::string make =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + brnt::testing::ShellQuote(in.string()) + " " +
      brnt::testing::ShellQuote((brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps").string()) + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  struct Row {
    const char* what;
    std::string script;
    size_t sheets;
  } rows[] = {{"one page per sheet", "ok\n", 2}, {"two pages per sheet", "pick 121 3\nok\n", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string printer;
    PlayOnNewPrinter(row.script, &printer);
    const fs::path out = machine_.root() / (printer + ".xps");
    brnt::testing::HostResult r = RunTool("xpspipeline", {"--printer", printer, in.string(), out.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<xpspages::Image> sheets = xpspages::Render(out);
    ASSERT_EQ(sheets.size(), row.sheets);
    // The first page's red block and the second page's green disc: on
    // their own sheets, or in the two halves of one sheet.
    auto count = [](const xpspages::Image& image, char colour, int top, int bottom) {
      int n = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) {
          const unsigned char* c = image.Pixel(x, y);
          // The block's (204, 25, 25) and the disc's (25, 153, 51), not the
          // pure colours of the sampled image beside the block.
          const bool red = c[0] > 180 && c[0] < 225 && c[1] < 60 && c[2] < 60;
          const bool green = c[1] > 125 && c[1] < 180 && c[0] < 60 && c[2] > 25 && c[2] < 85;
          n += colour == 'r' ? red : green;
        }
      return n;
    };
    // A solid shape is thousands of pixels; the blended edges of the
    // sampled image give a few hundred at most.
    const int shape = 5000, none = 1000;
    const xpspages::Image& first = sheets[0];
    const int half = first.height / 2;
    if (row.sheets == 2) {
      EXPECT_GT(count(first, 'r', 0, first.height), shape);
      EXPECT_LT(count(first, 'g', 0, first.height), none);
      EXPECT_GT(count(sheets[1], 'g', 0, sheets[1].height), shape);
    } else {
      const bool redAbove = count(first, 'r', 0, half) > shape;
      const int redTop = redAbove ? 0 : half, greenTop = redAbove ? half : 0;
      EXPECT_GT(count(first, 'r', redTop, redTop + half), shape);
      EXPECT_LT(count(first, 'r', greenTop, greenTop + half), none);
      EXPECT_GT(count(first, 'g', greenTop, greenTop + half), shape);
      EXPECT_LT(count(first, 'g', redTop, redTop + half), none);
    }
  }
}

TEST_F(SetupPageSheet, TheCoverPageControlsShowOnlyWithTheCoverPage) {
  Play("Office", "click 117\nsnapshot cover-off\nclick 621\nsnapshot cover-on\nclick 2\ncancel\n");
  // Inside the cover source combo's box, which is white where it shows.
  auto white = [](const fs::path& png) {
    std::vector<xpspages::Image> images = xpspages::Render(png);
    int n = 0;
    if (images.size() == 1)
      for (int y = 166; y < 179; ++y)
        for (int x = 170; x < 440; ++x) n += images[0].At(x, y) == 'w';
    return n;
  };
  EXPECT_EQ(white(Shots() / "cover-off.png"), 0);
  EXPECT_GT(white(Shots() / "cover-on.png"), 2000);
}

// Pages that each hold one box of a solid colour (red, green, blue, black)
// `height` pixels high from near their top, made with the project's own
// package builder.
fs::path ColouredPages(const fs::path& at, const std::vector<const char*>& fills, int height) {
  std::vector<std::string> pages;
  for (const char* fill : fills)
    pages.push_back(xpspages::FixedPage(794, 1123, xpspages::Box(48, 48, 698, height, fill)));
  xpspages::PagesPackage(pages, at);
  return at;
}

// The colour ('r', 'g', 'b', 'k') that covers most of the part of a sheet,
// '-' when none covers a tenth of it.
char Dominant(const xpspages::Image& image, int left, int top, int right, int bottom) {
  std::map<char, int> seen;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) ++seen[image.At(x, y)];
  char best = '-';
  int most = (right - left) * (bottom - top) / 10;
  for (char c : {'r', 'g', 'b', 'k'})
    if (seen[c] > most) best = c, most = seen[c];
  return best;
}

// The dominant colours of a sheet's quarters: top left, top right, bottom
// left, bottom right.
std::string Quarters(const xpspages::Image& image) {
  const int w = image.width, h = image.height;
  return {Dominant(image, 0, 0, w / 2, h / 2), Dominant(image, w / 2, 0, w, h / 2), Dominant(image, 0, h / 2, w / 2, h),
          Dominant(image, w / 2, h / 2, w, h)};
}

// A booklet side as the reader holds it once folded: its two pages, the
// left one first. The pages are coloured over their upper half only, so
// the side of each half where the colour lies is where that page's top
// points; the side is turned so that the tops point up.
std::string BookletSide(const xpspages::Image& image) {
  const int w = image.width, h = image.height;
  if (w >= h) return "landscape side";
  const std::string halves{Dominant(image, 0, 0, w, h / 2), Dominant(image, 0, h / 2, w, h)};
  // Tops to the right: a quarter turn to the left brings the upper half
  // to the left; tops to the left the other way round.
  const bool topsRight = Dominant(image, w / 2, 0, w, h / 2) == halves[0];
  return topsRight ? halves : std::string{halves[1], halves[0]};
}

TEST_F(SetupPageSheet, TheLayoutOptionsDialogsChoicesAreStoredAndPrinted) {
  const std::vector<const char*> fills{"#FFFF0000", "#FF00FF00", "#FF0000FF", "#FF000000"};
  const fs::path four = ColouredPages(machine_.root() / "four.xps", fills, 1027);
  const fs::path tops = ColouredPages(machine_.root() / "tops.xps", fills, 500);
  // One page of four coloured quarters, for the poster's tiles.
  const fs::path quarters = machine_.root() / "quarters.xps";
  xpspages::PagesPackage(
      {xpspages::FixedPage(794, 1123,
                           xpspages::Box(0, 0, 397, 561, "#FFFF0000") + xpspages::Box(397, 0, 397, 561, "#FF00FF00") +
                               xpspages::Box(0, 561, 397, 562, "#FF0000FF") +
                               xpspages::Box(397, 561, 397, 562, "#FF000000"))},
      quarters);
  struct Row {
    const char* what;
    std::string script;
    std::function<void(const Stored&)> check;
    fs::path in;
    // What each printed sheet shows, by its quarters or halves.
    std::function<std::string(const xpspages::Image&)> look;
    std::vector<std::string> sheets;
  } rows[] = {
      {"4 pages per sheet across then down, dashed border",
       "pick 121 4\nclick 122\npick 723 2\npick 727 0\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kLayoutType), 0u);
         EXPECT_EQ(s.Dword(kNupCode), 2u);
         EXPECT_EQ(s.Dword(kPagesPerSheet), 4u);
         EXPECT_EQ(s.Dword(kPageBorder), 2u);
         EXPECT_EQ(s.Dword(kPageOrder) & 0xF, 1u);
       },
       four,
       Quarters,
       {"rgbk"}},
      {"4 pages per sheet down then across",
       "pick 121 4\nclick 122\npick 727 1\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kPagesAcross), 2u);
         EXPECT_EQ(s.Dword(kPagesDown), 2u);
         EXPECT_EQ(s.Dword(kPageOrder) & 0xF, 2u);
       },
       four,
       Quarters,
       {"rbgk"}},
      {"4 pages per sheet right to left then down",
       "pick 121 4\nclick 122\npick 727 2\nclick 1\nok\n",
       [](const Stored& s) { EXPECT_EQ(s.Dword(kPageOrder) & 0xF, 4u); },
       four,
       Quarters,
       {"grkb"}},
      // Folded, the sheet's outer side holds the last page and the first,
      // its inner side the two middle ones.
      {"booklet without a signature limit",
       "pick 121 1\nclick 122\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kLayoutType), 1u);
         EXPECT_EQ(static_cast<LONG>(s.Dword(kBookletSignature)), -1);
         EXPECT_EQ(s.Dword(kBookletFlags) & 0x22, 0u);
       },
       tops,
       BookletSide,
       {"kr", "gb"}},
      {"booklet right to left",
       "pick 121 1\nclick 122\nclick 745\nclick 1\nok\n",
       [](const Stored& s) { EXPECT_EQ(s.Dword(kBookletFlags) & 0x2, 0x2u); },
       tops,
       BookletSide,
       {"rk", "bg"}},
      {"poster of 4 sheets",
       "pick 121 2\nclick 122\npick 761 1\nclick 1\nok\n",
       [](const Stored& s) {
         EXPECT_EQ(s.Dword(kLayoutType), 2u);
         EXPECT_EQ(s.Dword(kPosterChoice), 1u);
         EXPECT_EQ(s.Dword(kPosterPages), 4u);
       },
       quarters,
       Quarters,
       {"r", "g", "b", "k"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string printer;
    Stored s = PlayOnNewPrinter(row.script, &printer);
    ASSERT_TRUE(s.ok()) << "no private part stored";
    row.check(s);
    const fs::path out = machine_.root() / (printer + ".xps");
    brnt::testing::HostResult r = RunTool("xpspipeline", {"--printer", printer, row.in.string(), out.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<xpspages::Image> sheets = xpspages::Render(out);
    ASSERT_EQ(sheets.size(), row.sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      std::string shown = row.look(sheets[i]);
      // A poster tile is one colour all over.
      if (row.sheets[i].size() == 1)
        shown = std::string(1, Dominant(sheets[i], 0, 0, sheets[i].width, sheets[i].height));
      EXPECT_EQ(shown, row.sheets[i]);
    }
  }
}

}  // namespace
