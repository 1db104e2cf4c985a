// The document sheet's job options page on the sample printer through
// printcore properties: each script changes one group of settings and ends
// with OK, and the DEVMODE it stored is checked field by field, with every
// other byte as the run found it. Cancel stores nothing; a cancelled PIN
// dialog puts the job type back; the PIN never reaches a trace or a file
// other than the stored DEVMODE; the watermark-information tool is run
// through the library the capability file names.
#include "sheet_devmode.h"
#include "xps_pages.h"

#include <win/devmode.h>
#include <win/spooler.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::Field;
using brnt::testing::FullDevmode;
using brnt::testing::OfficeSheetHost;

namespace {

class JobOptionsSheet : public OfficeSheetHost {
 protected:
  void SetUp() override {
    OfficeSheetHost::SetUp();
    if (HasFatalFailure()) return;
    // The initialisation finds the finisher and the hard disk: output bins,
    // staples and the held job types are offered.
    ASSERT_EQ(Run({"init-printer", "Office"}).rc, 0);
    brnt::testing::HostResult first = Sheet("first", "ok\n");
    ASSERT_EQ(first.rc, 0) << first.err;
  }
};

TEST_F(JobOptionsSheet, EachGroupOfSettingsIsStoredAsTheScriptLeftIt) {
  struct Row {
    const char* what;
    std::string script;
    std::vector<Field> fields;
  } rows[] = {
      {"resolution: the first of four qualities",
       "tab 1\nclick 215\nsnapshot resolution\nok\n",
       {PRIV(sUiQuality, -4), PRIV(sResolution, -4), PUB(dmPrintQuality, 1200), PUB(dmYResolution, 1200)}},
      {"toner saving on, then strong", "tab 1\nclick 219\nclick 2573\nsnapshot toner\nok\n", {PRIV(wTonerSave, 2)}},
      {"a held job with its user name and PIN",
       "tab 1\nclick 223\nclick 1112\ntype alice\nclick 1121\ntype 0427\nsnapshot pin\nclick 1\nsnapshot held\nok\n",
       {PRIV(wJobType, 2), PRIV(dwJobPin, 427), PRIV_TEXT(szJobUserName, u"alice"), PRIV(dwJobTypeOption, 1)}},
      {"collate off", "tab 1\nclick 229\nsnapshot collate\nok\n", {PRIV(wCollate, 0), PUB(dmCollate, 0)}},
      {"copies at 1 step down to 999",
       "tab 1\nclick 227\nkey end\nkey backspace\nkey backspace\nkey backspace\ntype 1\nclick 228\nsnapshot "
       "copies\nok\n",
       {PUB(dmCopies, 999)}},
      // The filter puts a number below 25 up to 25 as it is typed: 100,
      // then 10 gives 25, then 250.
      {"scaling",
       "tab 1\nclick 252\nkey end\nkey backspace\nkey end\ntype 0\nsnapshot scaling\nok\n",
       {PRIV(sScaling, 250)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<BYTE> before = Stored();
    brnt::testing::HostResult r = Sheet("row", row.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("stored as the user's default"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("snapshot: "), std::string::npos) << r.out;
    ExpectFields(before, Stored(), row.fields);
  }
}

// A staple choice moves the binding and the flip of two-sided printing to
// its edge: one staple on the left binds on the left (17) and flips on the
// long edge, two on the top bind on the top (18) and flip on the short edge.
TEST_F(JobOptionsSheet, AStapleChoiceTakesBindingAndTwoSidedPrintingWithIt) {
  struct Row {
    const char* what;
    WORD binding;
    short duplex;
    std::string script;
    std::vector<Field> fields;
  } rows[] = {
      {"one staple with a top binding and a short-edge flip",
       18,
       DMDUP_HORIZONTAL,
       "tab 1\npick 245 3\nsnapshot staple-left\nok\n",
       {PRIV(dwStapleChoice, 0x10000), PRIV(wBindingEdge, 17), PRIV(wBindingEdgeNup, 17),
        PUB(dmDuplex, DMDUP_VERTICAL)}},
      {"two staples on the top: the conflict dialog moves the face-down bin to face up",
       17,
       DMDUP_VERTICAL,
       "tab 1\npick 242 2\npick 245 4\nsnapshot conflict\nclick 1\nsnapshot staple-top\nok\n",
       {PRIV(dwStapleChoice, 0x20000), PRIV(sOutputBin, 17), PRIV(wBindingEdge, 18), PRIV(wBindingEdgeNup, 18),
        PUB(dmDuplex, DMDUP_HORIZONTAL)}},
  };
  const std::vector<BYTE> start = Stored();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<BYTE> before = start;
    auto* dm = reinterpret_cast<FullDevmode*>(before.data());
    dm->part.wBindingEdge = dm->part.wBindingEdgeNup = row.binding;
    dm->pub.dmDuplex = row.duplex;
    Restore(before);
    brnt::testing::HostResult r = Sheet("staple", row.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("sheet closed: ok\n"), std::string::npos) << r.out;
    ExpectFields(before, Stored(), row.fields);
  }
}

TEST_F(JobOptionsSheet, CancelStoresNothing) {
  std::vector<BYTE> before = Stored();
  brnt::testing::HostResult r =
      Sheet("cancel", "tab 1\nclick 215\nclick 219\nclick 229\npick 242 2\nclick 2690\ncancel\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_EQ(r.out.find("stored as"), std::string::npos) << r.out;
  EXPECT_EQ(Stored(), before) << "Cancel changed the stored DEVMODE";
}

// Cancelling the dialog that a held job type opened puts the type back and
// checks normal printing; later choices store their type but leave the
// radio on normal printing, and no dialog opens again.
TEST_F(JobOptionsSheet, ACancelledPinDialogPutsTheJobTypeBack) {
  std::vector<BYTE> before = Stored();
  brnt::testing::HostResult r = Sheet("pin-cancel", "tab 1\nclick 224\nclick 2\nsnapshot cancelled\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  ASSERT_EQ(View(before).part.wJobType, 0);
  ExpectFields(before, Stored(), {});
  r = Sheet("pin-cancel-then", "tab 1\nclick 224\nclick 2\nclick 222\nsnapshot still-normal\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("sheet closed: ok\n"), std::string::npos) << r.out;
  ExpectFields(before, Stored(), {PRIV(wJobType, 1)});
}

// Held and secured jobs need the printer's hard disk: without it the job
// type radios are off and the page stores normal printing.
TEST_F(JobOptionsSheet, APrinterWithoutTheJobCapabilityStoresNormalPrinting) {
  ASSERT_EQ(Sheet("held", "tab 1\nclick 222\nclick 1121\ntype 1234\nclick 1\nok\n").rc, 0);
  ASSERT_EQ(View(Stored()).part.wJobType, 1);
  brnt::testing::HostResult device =
      RunTool("printcore", {"properties", "Office", "--device", "--script", Script("disk", "click 415\napply\nok\n")});
  ASSERT_EQ(device.rc, 0) << device.err << device.out;
  brnt::testing::HostResult r = Sheet("no-disk", "tab 1\nsnapshot no-disk\nok\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_EQ(View(Stored()).part.wJobType, 0) << r.out;
}

// The sample's job type option word starts at 3: a name and PIN are still
// to be entered, and the printer may take the login name.
TEST_F(JobOptionsSheet, ThePinDialogStoresOnlyWhatItAccepts) {
  struct Row {
    const char* what;
    std::string script;
    std::vector<Field> fields;
  } rows[] = {
      {"a PIN of three digits is refused; the name typed stays stored",
       "tab 1\nclick 223\nclick 1112\ntype bob\nclick 1121\ntype 042\nanswer ok\nclick 1\nsnapshot short\n"
       "click 2\nok\n",
       {PRIV_TEXT(szJobUserName, u"bob")}},
      {"letters are not typed into the PIN box; with the login name no name is needed",
       "tab 1\nclick 223\nclick 1121\ntype 4a2b1c9\nclick 1\nok\n",
       {PRIV(wJobType, 2), PRIV(dwJobPin, 4219), PRIV(dwJobTypeOption, 1)}},
      {"without the login name a name is asked for",
       "tab 1\nclick 223\nclick 1113\nclick 1121\ntype 1234\nanswer ok\nclick 1\nsnapshot no-name\nclick 2\nok\n",
       {}},
      {"a stored job keeps its option bit",
       "tab 1\nclick 224\nclick 1121\ntype 1234\nclick 1\nok\n",
       {PRIV(wJobType, 2), PRIV(dwJobPin, 1234), PRIV(dwJobTypeOption, 5)}},
      {"the every-job box takes the option bit back",
       "tab 1\nclick 224\nclick 1121\ntype 1234\nclick 2808\nclick 1\nok\n",
       {PRIV(wJobType, 2), PRIV(dwJobPin, 1234), PRIV(dwJobTypeOption, 1)}},
      {"once entered, another held type opens no dialog",
       "tab 1\nclick 223\nclick 1121\ntype 1234\nclick 1\nclick 221\nclick 222\nsnapshot proof\nok\n",
       {PRIV(wJobType, 1), PRIV(dwJobPin, 1234), PRIV(dwJobTypeOption, 1)}},
      {"a stored PIN below 1000 shows with its leading zero",
       "tab 1\nclick 223\nclick 1121\ntype 0815\nclick 1\nclick 225\nsnapshot zero\nclick 1\nok\n",
       {PRIV(wJobType, 2), PRIV(dwJobPin, 815), PRIV(dwJobTypeOption, 1)}},
  };
  const std::vector<BYTE> start = Stored();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restore(start);
    brnt::testing::HostResult r = Sheet("pin-row", row.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("sheet closed: ok\n"), std::string::npos) << r.out;
    ExpectFields(start, Stored(), row.fields);
  }
}

// The PIN is kept only in the stored DEVMODE: not in any trace message,
// not in the host's output but the DEVMODE's own field, not in any file
// the run wrote in any encoding.
TEST_F(JobOptionsSheet, APinNeverLeavesTheDevmode) {
  const std::string pin = "8253";
  const std::string widePin(
      "8\0"
      "2\0"
      "5\0"
      "3\0",
      8);
  std::string script = Script("pin", "tab 1\nclick 223\nclick 1112\ntype bob\nclick 1121\ntype " + pin +
                                         "\nsnapshot pin\nclick 1\ntab 1\nclick 225\nsnapshot again\nclick 1\nok\n");
  const auto start = fs::file_time_type::clock::now();
  fs::create_directories(Shots());
  brnt::testing::HostResult r =
      RunTool("printcore", {"properties", "Office", "--script", script, "--snapshot", Shots().string()}, true,
              "BRNT_TRACE=verbose");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_EQ(View(Stored()).part.dwJobPin, 8253u) << "the PIN reached the DEVMODE";
  // The sink took the setting; whatever any module traces reaches it.
  EXPECT_EQ(r.err.find("tracing stays off"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(pin), std::string::npos) << r.err;
  std::string out = r.out;
  const std::string field = "  changed dwJobPin";
  for (size_t at = out.find(field); at != std::string::npos; at = out.find(field))
    out.erase(at, out.find('\n', at) - at);
  EXPECT_EQ(out.find(pin), std::string::npos) << out;
  int scanned = 0;
  for (const auto& entry : fs::recursive_directory_iterator(machine_.root())) {
    if (!entry.is_regular_file() || entry.last_write_time() < start) continue;
    const std::string name = entry.path().filename().string();
    if (name == "out.txt" || name == "err.txt") continue;
    SCOPED_TRACE(entry.path().string());
    std::string bytes = brnt::testing::ReadHostFile(entry.path());
    EXPECT_EQ(bytes.find(pin), std::string::npos);
    EXPECT_EQ(bytes.find(widePin), std::string::npos);
    ++scanned;
  }
  EXPECT_GT(scanned, 0) << "the run wrote no file";
}

// Copies or scaling that cannot be stored keep the sheet open with the
// number error: OK is refused, and only Cancel closes the sheet.
TEST_F(JobOptionsSheet, ANumberOutOfRangeKeepsThePage) {
  struct Row {
    const char* what;
    std::string edit;
  } rows[] = {{"no copies", "227"}, {"no scaling", "252"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<BYTE> before = Stored();
    brnt::testing::HostResult r = Sheet("range", "tab 1\nclick " + row.edit +
                                                     "\nkey home\nkey end shift\nkey backspace\n"
                                                     "answer ok\nkey enter\nsnapshot refused\ncancel\n");
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_EQ(r.out.find("stored as"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sheet closed: cancel\n"), std::string::npos) << r.out;
    EXPECT_EQ(Stored(), before);
  }
}

// Button 264 runs the sample's stand-in tool, which counts its calls per
// printer in its data file beside it.
TEST_F(JobOptionsSheet, TheWatermarkInformationToolIsCalledWithThePrinter) {
  brnt::testing::HostResult r = Sheet("tool", "tab 1\nanswer ok\nclick 264\nanswer ok\nclick 264\ncancel\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  std::string data;
  for (const auto& entry : fs::recursive_directory_iterator(machine_.root()))
    if (entry.path().filename() == "BRNTJWMK.INI") data = brnt::testing::ReadHostFile(entry.path());
  // The INI file is UTF-16LE with its mark, or narrow.
  const bool wide = data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE';
  std::string text;
  for (size_t i = wide ? 2 : 0; i < data.size(); i += wide ? 2 : 1)
    if (data[i] != '\r') text += data[i];
  EXPECT_NE(text.find("[Office]\nCalls=2\n"), std::string::npos) << text;
}

// The scaling the page stores reaches the print path: the printer's
// default ticket, made from the DEVMODE the sheet stored, has the filters
// shrink a page that is black all over to a quarter of its width and
// height, a sixteenth of its ink.
TEST_F(JobOptionsSheet, TheScalingReachesThePrintedPage) {
  fs::path in = machine_.root() / "black.xps";
  xpspages::PagesPackage({xpspages::FixedPage(816, 1056, xpspages::Box(0, 0, 816, 1056, "#FF000000"))}, in);
  auto printedInk = [&](const char* name) {
    StoredBecomesPrinterDefault();
    fs::path out = machine_.root() / (std::string(name) + ".xps");
    brnt::testing::HostResult r = RunTool("xpspipeline", {"--printer", "Office", in.string(), out.string()});
    EXPECT_EQ(r.rc, 0) << r.err;
    std::vector<xpspages::Image> pages = xpspages::Render(out);
    long ink = 0;
    if (!pages.empty())
      for (int y = 0; y < pages[0].height; ++y)
        for (int x = 0; x < pages[0].width; ++x) ink += pages[0].At(x, y) == 'k';
    return ink;
  };
  const long full = printedInk("full");
  ASSERT_GT(full, 100000) << "the page at 100 % is mostly black";
  // 100, then 10 as typed, which the box puts up to 25.
  ASSERT_EQ(Sheet("quarter", "tab 1\nclick 252\nkey end\nkey backspace\nok\n").rc, 0);
  ASSERT_EQ(View(Stored()).part.sScaling, 25);
  const long quarter = printedInk("quarter");
  EXPECT_GT(quarter, full / 20) << full;
  EXPECT_LT(quarter, full / 12) << full;
}

}  // namespace
