// The three dialogs of the job options page on the sample printer through
// printcore properties: each script opens a dialog by its button, changes
// settings in it, closes it with OK and OKs the sheet; the DEVMODE stored
// is checked field by field, every other byte as the run found it. A
// dialog's Cancel, or the sheet's after a dialog's OK, stores nothing. A
// watermark and the page offsets chosen in the dialogs are what the
// pipeline then prints.
#include "sheet_devmode.h"
#include "xps_pages.h"

#include <winplat/host.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::Field;
using brnt::testing::FullDevmode;

namespace {

// Script lines that put `text` into edit `id` in place of what it held.
std::string Retype(int id, const std::string& text) {
  return "click " + std::to_string(id) + "\nkey home\nkey end shift\nkey backspace\ntype " + text + "\n";
}

// Script lines that define an overlay in the open overlay edit dialog.
std::string DefineOverlay(const std::string& name, const std::string& forms) {
  return Retype(1421, name) + Retype(1423, forms) + "click 1412\n";
}

// Pixels of a picture that are not white.
long Ink(const xpspages::Image& image) {
  long ink = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) ink += image.At(x, y) != 'w';
  return ink;
}

// A file's text with the zero bytes of UTF-16 dropped.
std::string NarrowText(const fs::path& path) {
  std::string text;
  for (char c : brnt::testing::ReadHostFile(path))
    if (c != '\0' && c != '\r') text += c;
  return text;
}

class JobDialogs : public brnt::testing::OfficeSheetHost {
 protected:
  void SetUp() override {
    OfficeSheetHost::SetUp();
    if (HasFatalFailure()) return;
    // A user of millimetres (English, United Kingdom): the offsets are
    // typed in mm.
    ASSERT_TRUE(winplat::SetMachineSetting("UserLocale", "2057"));
    ASSERT_EQ(Run({"init-printer", "Office"}).rc, 0);
    brnt::testing::HostResult first = Sheet("first", "ok\n");
    ASSERT_EQ(first.rc, 0) << first.err;
  }
  // The text of every INI file the runs wrote, narrowed.
  std::string IniTexts() {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(machine_.root())) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (entry.is_regular_file() && ext == ".ini") all += NarrowText(entry.path());
    }
    return all;
  }
};

// A script row: what the dialog's run must leave in the fields, given the
// DEVMODE the run started from.
struct Row {
  const char* what;
  std::string script;
  std::function<std::vector<Field>(const FullDevmode&)> fields;
};

TEST_F(JobDialogs, EachDialogsOkIsStoredByTheSheetsOk) {
  const Row rows[] = {
      {"print options: two boxes, the finest thinning and offsets in mm",
       "tab 1\nclick 262\nsnapshot print-options\nclick 1225\nclick 1242\nclick 1211\nkey home\n" +
           Retype(1246, "12.5") + Retype(1248, "7") + "snapshot print-options-changed\nclick 1\nok\n",
       [](const FullDevmode& dm) {
         return std::vector<Field>{PRIV(wJobFlags, dm.part.wJobFlags ^ 0x8 ^ 0x400), PRIV(wImageThinOut, 33),
                                   PRIV(wOffsetX, 125), PRIV(wOffsetY, 70)};
       }},
      {"print options: overprint and the darkness box",
       "tab 1\nclick 262\nclick 1224\nclick 1236\nsnapshot print-options-dark\nclick 1\nok\n",
       [](const FullDevmode& dm) {
         return std::vector<Field>{PRIV(wOverprint, dm.part.wOverprint ^ 1), PRIV(sDarkness, -dm.part.sDarkness)};
       }},
      {"overlays: two defined and both put in use, the overlay box checked",
       "tab 1\nclick 261\nsnapshot overlays\nclick 1322\n" + DefineOverlay("Letterhead", "12 , 7") +
           DefineOverlay("Invoice", "300") +
           "snapshot overlay-edit\nanswer no\nclick 1\npick-row 1321 0\nclick 1313\npick-row 1321 1\nclick 1313\n"
           "click 1310\nsnapshot overlays-in-use\nclick 1\nok\n",
       [](const FullDevmode& dm) {
         return std::vector<Field>{PRIV_AT(adwOverlayIds, 0, 1), PRIV_AT(adwOverlayIds, 1, 2),
                                   PRIV(wOverlayMode, dm.part.wOverlayMode ^ 1)};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<BYTE> before = Stored();
    brnt::testing::HostResult r = Sheet("row", row.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("sheet closed: ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stored as the user's default"), std::string::npos) << r.out;
    ExpectFields(before, Stored(), row.fields(View(before)));
  }
  // The dialogs drew their controls, and what was changed shows.
  for (const char* name : {"print-options", "overlays", "overlay-edit", "overlays-in-use"}) {
    SCOPED_TRACE(name);
    xpspages::Image shot = Shot(name);
    EXPECT_GT(shot.width, 200);
    EXPECT_GT(Ink(shot), 2000);
  }
  EXPECT_FALSE(Shot("print-options") == Shot("print-options-changed")) << "the changed boxes are drawn";
  EXPECT_FALSE(Shot("overlays") == Shot("overlays-in-use")) << "the overlays in use are listed";
  const std::string ini = IniTexts();
  EXPECT_NE(ini.find("1=Letterhead!12,7!0!"), std::string::npos) << ini;
  EXPECT_NE(ini.find("2=Invoice!300!0!"), std::string::npos) << ini;
}

// A watermark made in the edit dialog is kept among the definitions and
// becomes the job's, on the first page only when the box says so.
TEST_F(JobDialogs, ANewWatermarkBecomesTheJobs) {
  std::vector<BYTE> before = Stored();
  brnt::testing::HostResult r =
      Sheet("watermark",
            "tab 1\nclick 260\nsnapshot watermarks\nclick 913\nclick 1011\ntype DRAFT COPY\nsnapshot watermark-edit\n"
            "click 1\nclick 916\nsnapshot watermark-picked\nclick 1\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("stored as the user's default"), std::string::npos) << r.out;
  std::vector<BYTE> after = Stored();
  ASSERT_FALSE(after.empty());
  const std::u16string id(View(after).part.szWatermarkId);
  ASSERT_FALSE(id.empty()) << "the new watermark has an id";
  // The text typed; the rest as a new watermark starts, from the model's
  // defaults: Arial at 80 points, 30 degrees, blue, normal weight, centred.
  ExpectFields(before, after,
               {PRIV_TEXT(szWatermarkId, id.c_str()), PRIV_TEXT(szWatermarkText, u"DRAFT COPY"),
                PRIV_TEXT(szWatermarkFace, u"Arial"), PRIV(wWatermarkSize, 80), PRIV(sWatermarkAngle, 30),
                PRIV(crWatermarkColor, 0xFF0000), PRIV(dwWatermarkWeight, 400), PRIV(bWatermarkCharSet, 1),
                PRIV(wWatermarkPosition, 3), PRIV(wWatermarkFlags, View(before).part.wWatermarkFlags | 0x1 | 0x2)});
  const std::string ini = IniTexts();
  EXPECT_NE(ini.find(std::string(id.begin(), id.end()) + "="), std::string::npos) << ini;
  EXPECT_NE(ini.find("DRAFT COPY"), std::string::npos) << ini;
  // The preview follows the pick.
  EXPECT_GT(Ink(Shot("watermark-edit")), 2000);
  EXPECT_FALSE(Shot("watermarks") == Shot("watermark-picked")) << "the preview shows the new watermark";
}

TEST_F(JobDialogs, CancelInTheDialogOrTheSheetStoresNothing) {
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"print options: dialog Cancel, sheet OK",
       "tab 1\nclick 262\nclick 1225\nclick 1224\nclick 1236\n" + Retype(1246, "3.0") + "click 2\nok\n"},
      {"print options: dialog OK, sheet Cancel",
       "tab 1\nclick 262\nclick 1225\nclick 1211\nkey home\n" + Retype(1246, "3.0") + "click 1\ncancel\n"},
      {"overlays: dialog Cancel, sheet OK",
       "tab 1\nclick 261\nclick 1322\n" + DefineOverlay("Memo", "5") + "answer no\nclick 1\nclick 1310\nclick 2\nok\n"},
      {"overlays: dialog OK, sheet Cancel",
       "tab 1\nclick 261\nclick 1322\n" + DefineOverlay("Memo", "5") +
           "answer no\nclick 1\npick-row 1321 0\nclick 1313\nclick 1310\nclick 1\ncancel\n"},
      {"watermark: dialog Cancel, sheet OK",
       "tab 1\nclick 260\nclick 913\nclick 1011\ntype SECRET\nclick 1\nclick 916\nclick 2\nok\n"},
      {"watermark: dialog OK, sheet Cancel",
       "tab 1\nclick 260\nclick 913\nclick 1011\ntype SECRET\nclick 1\nclick 916\nclick 1\ncancel\n"},
  };
  const std::vector<BYTE> start = Stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(start);
    brnt::testing::HostResult r = Sheet("cancel", c.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    // The script closed the dialog and the sheet itself.
    EXPECT_EQ(r.out.find("script done with the sheet open"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sheet closed: "), std::string::npos) << r.out;
    EXPECT_EQ(Stored(), start) << r.out;
  }
}

// The watermark picked in the list prints under the text of the pages it
// is meant for: with first-page-only on the first page alone, without it on
// every page.
TEST_F(JobDialogs, ThePickedWatermarkIsPrinted) {
  fs::path in = machine_.root() / "white.xps";
  xpspages::PagesPackage({xpspages::FixedPage(816, 1056, ""), xpspages::FixedPage(816, 1056, "")}, in);
  auto printedInk = [&](const char* name) {
    fs::path out = machine_.root() / (std::string(name) + ".xps");
    PrintWithStored(in, out);
    std::vector<long> ink;
    for (const xpspages::Image& page : xpspages::Render(out)) ink.push_back(Ink(page));
    return ink;
  };
  const std::vector<long> none = printedInk("none");
  ASSERT_EQ(none, (std::vector<long>{0, 0})) << "the pages are blank without a watermark";
  ASSERT_EQ(
      Sheet("first-only", "tab 1\nclick 260\nclick 913\nclick 1011\ntype DRAFT\nclick 1\nclick 916\nclick 1\nok\n").rc,
      0);
  const std::vector<long> firstOnly = printedInk("first-only");
  ASSERT_EQ(firstOnly.size(), 2u);
  EXPECT_GT(firstOnly[0], 500) << "the watermark is on the first page";
  EXPECT_EQ(firstOnly[1], 0) << "and on no other";
  ASSERT_EQ(Sheet("every-page", "tab 1\nclick 260\nclick 916\nclick 1\nok\n").rc, 0);
  const std::vector<long> every = printedInk("every-page");
  ASSERT_EQ(every.size(), 2u);
  EXPECT_GT(every[0], 500);
  EXPECT_GT(every[1], 500) << "without first-page-only every page has it";
}

// The offsets typed in the print options dialog move the printed page.
TEST_F(JobDialogs, TheOffsetsTypedMoveThePrintedPage) {
  fs::path in = machine_.root() / "square.xps";
  // A red square 96 pixels in from the top left of an A4 page.
  xpspages::PagesPackage({xpspages::FixedPage(794, 1123, xpspages::Box(96, 96, 96, 96, "#FFFF0000"))}, in);
  auto square = [&](const char* name) {
    fs::path out = machine_.root() / (std::string(name) + ".xps");
    PrintWithStored(in, out);
    std::vector<xpspages::Image> pages = xpspages::Render(out);
    if (!pages.empty())
      for (int y = 0; y < pages[0].height; ++y)
        for (int x = 0; x < pages[0].width; ++x)
          if (pages[0].At(x, y) == 'r') return std::pair<int, int>{x, y};
    return std::pair<int, int>{-1, -1};
  };
  const std::pair<int, int> unmoved = square("unmoved");
  ASSERT_NE(unmoved.first, -1) << "no red square printed";
  ASSERT_EQ(Sheet("offsets", "tab 1\nclick 262\n" + Retype(1246, "5.0") + Retype(1248, "12.7") + "click 1\nok\n").rc,
            0);
  ASSERT_EQ(View(Stored()).part.wOffsetX, 50);
  ASSERT_EQ(View(Stored()).part.wOffsetY, 127);
  const std::pair<int, int> moved = square("moved");
  ASSERT_NE(moved.first, -1) << "no red square printed";
  // 0.1 mm at 96 pixels an inch, within a pixel of MuPDF's rounding.
  EXPECT_NEAR(moved.first - unmoved.first, 50 * 96.0 / 254.0, 1.0);
  EXPECT_NEAR(moved.second - unmoved.second, 127 * 96.0 / 254.0, 1.0);
}

}  // namespace
