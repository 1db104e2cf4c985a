// printcore properties plays the print core's property-sheet UI with a
// module whose pages come from a test template: the pages are switched,
// changed, applied and cancelled by a script, PSM_CHANGED enables Apply,
// and each CPSUI_OK stores the DEVMODE with what changed printed.
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using brnt::testing::HostTest;
using brnt::testing::WriteHostFile;

namespace {

class PrintCoreProperties : public HostTest {
 protected:
  // The driver is installed first because add-printer refers to it by name. A fatal failure in
  // SetUp keeps the test body from running, so no test works with a half-made printer.
  void SetUp() override {
    fs::path package = machine_.root() / "pkg-sheets";
    WriteHostFile(package / "driver.ini",
                  "[Driver]\nName=Sheet Driver\nDriverFile=core.dll\nConfigFile=TstSheets.dll\n");
    ASSERT_EQ(Run({"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Run({"add-printer", "Sheets", "--driver", "Sheet Driver"}).rc, 0);
  }
  // Writes the text to a file under the machine's root and returns its path for --script. A test
  // that runs several sheets gives each script its own name.
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
};

TEST_F(PrintCoreProperties, SwitchChangeApplyAndCancel) {
  fs::path shots = machine_.root() / "shots";
  fs::create_directories(shots);
  // The order of the steps matters: the first apply has to come before any click to find the
  // button disabled, and the visit to the second page has to come before the second apply, so that
  // both pages take part in it.
  std::string script = Script("apply",
                              "snapshot basics\n"
                              "apply\n"      // nothing changed yet: Apply is disabled
                              "click 101\n"  // collate on: the page says PSM_CHANGED
                              "tab 1\n"
                              "click 203\n"   // landscape
                              "pick 201 2\n"  // A4
                              "snapshot layout\n"
                              "apply\n"
                              "key tab ctrl\n"  // back to the first page
                              "cancel\n");
  auto r = Run({"properties", "Sheets", "--script", script, "--snapshot", shots.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  // One Apply reaches both pages in page order, and each answers with its own CPSUI_OK and store,
  // so the second list shows only what Layout added to Basics. dmFields goes from 0 to 0x8100,
  // which is DM_COLLATE 0x8000 plus DM_COPIES 0x100, and then to 0x8103 with DM_ORIENTATION 1 and
  // DM_PAPERSIZE 2. The private counter rises by one with each store. The cancel at the end resets
  // both pages, yet the sheet closes with ok because changes had already been applied.
  EXPECT_EQ(r.out,
            "page 1: template 100, flags 0x28, title Basics\n"
            "page 2: template 200, flags 0x28, title Layout\n"
            "pages: 2 (info header title: Test Pages)\n"
            "page Basics: WM_INITDIALOG\n"
            "page Basics: PSN_SETACTIVE\n"
            "snapshot: basics.png\n"
            "apply: the button is disabled\n"
            "page Basics: PSN_KILLACTIVE\n"
            "page Layout: WM_INITDIALOG\n"
            "page Layout: PSN_SETACTIVE\n"
            "snapshot: layout.png\n"
            "page Layout: PSN_KILLACTIVE\n"
            "page Basics: PSN_APPLY\n"
            "set result: CPSUI_OK\n"
            "stored as the user's default\n"
            "  changed dmFields: 0x00000000 -> 0x00008100\n"
            "  changed dmCopies: 0 -> 1\n"
            "  changed dmCollate: 0 -> 1\n"
            "  changed dwReservedPercent1 @12: 0 (0x00000000) -> 1 (0x00000001)\n"
            "page Layout: PSN_APPLY\n"
            "set result: CPSUI_OK\n"
            "stored as the user's default\n"
            "  changed dmFields: 0x00008100 -> 0x00008103\n"
            "  changed dmOrientation: 0 -> 2\n"
            "  changed dmPaperSize: 0 -> 9\n"
            "  changed dwReservedPercent1 @12: 1 (0x00000001) -> 2 (0x00000002)\n"
            "page Layout: PSN_KILLACTIVE\n"
            "page Basics: PSN_SETACTIVE\n"
            "page Basics: PSN_RESET\n"
            "page Layout: PSN_RESET\n"
            "sheet closed: ok\n");
  EXPECT_TRUE(fs::exists(shots / "basics.png"));
  EXPECT_TRUE(fs::exists(shots / "layout.png"));

  // The next sheet starts from what was stored.
  std::string again = Script("again", "tab 1\nsnapshot again\nok\n");
  // OK is pressed with nothing changed. Layout is still asked to apply, now marked as closing, and
  // orientation is missing from the changes because the sheet opened with the stored landscape.
  auto second = Run({"properties", "Sheets", "--script", again, "--snapshot", shots.string()});
  ASSERT_EQ(second.rc, 0) << second.err;
  EXPECT_NE(second.out.find("page Layout: PSN_APPLY (closing)\n"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("changed dmOrientation"), std::string::npos) << second.out;
}

TEST_F(PrintCoreProperties, TheDeviceSheetStoresThePrintersDefault) {
  // Control 101 is a toggle, so the same click turns collate on here and off in the next device
  // sheet.
  auto r = Run({"properties", "Sheets", "--device", "--script", Script("device", "click 101\nok\n")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("set result: CPSUI_OK\nstored as the printer's default\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  changed dmCollate: 0 -> 1\n"), std::string::npos) << r.out;
  // The printer's default is what the next device sheet starts from; the
  // document sheet's change is stored as the user's own.
  auto again = Run({"properties", "Sheets", "--device", "--script", Script("again", "click 101\nok\n")});
  // The change from 1 to 0 proves that this sheet began with the collate the first one stored;
  // starting afresh would have printed 0 to 1 again.
  EXPECT_NE(again.out.find("  changed dmCollate: 1 -> 0\n"), std::string::npos) << again.out;
  // The device sheets have left collate at 0, so the click turns it on once more, this time in the
  // user's default.
  auto document = Run({"properties", "Sheets", "--script", Script("document", "click 101\nok\n")});
  EXPECT_NE(document.out.find("stored as the user's default\n"), std::string::npos) << document.out;
  EXPECT_NE(document.out.find("  changed dmCollate: 0 -> 1\n"), std::string::npos) << document.out;
}

TEST_F(PrintCoreProperties, APageRefusingToBeLeftAsksWithAMessageBox) {
  // The end key puts the caret behind the 1 already in the field, so the typed zeros make 10 and
  // then 100. The answer has to stand before the tab step, because the message box opens while
  // that step is still running.
  std::string script = Script("refuse",
                              "click 102\n"
                              "key end\n"
                              "type 0\n"  // 10: still valid
                              "type 0\n"  // 100: past 99
                              "answer ok\n"
                              "tab 1\n"  // refused: the message box is answered
                              "cancel\n");
  auto r = Run({"properties", "Sheets", "--script", script});
  // A page that refuses to be left is an outcome the script can go on from and no failure of the
  // command, so the exit code stays 0.
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("page Basics: PSN_KILLACTIVE refused\n"), std::string::npos) << r.out;
  // A page gets WM_INITDIALOG when it is first shown, so the missing line proves that the sheet
  // never reached Layout. Cancel still closes it although the number is out of range.
  EXPECT_EQ(r.out.find("page Layout: WM_INITDIALOG"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sheet closed: cancel\n"), std::string::npos) << r.out;
}

TEST_F(PrintCoreProperties, HelpIsPrintedNotOpened) {
  // The click puts the focus on control 102, and F1 then asks for help on that control, whose id
  // comes back as the topic number.
  auto r = Run({"properties", "Sheets", "--script", Script("help", "click 102\nkey f1\ncancel\n")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("would open help C:\\Help\\sheets.chm>popup, command 15, topic 102\n"), std::string::npos)
      << r.out;
}

TEST_F(PrintCoreProperties, WrongScriptsAndPrinters) {
  // Exit code 2 is for a command line or script that is wrong in itself, such as an unknown action
  // or a snapshot with nowhere to go. Exit code 1 is for what turns out only on trying: control
  // 9999 is a valid step, but the sheet has no such control.
  struct Row {
    const char* what;
    std::vector<std::string> args;
    int rc;
    std::string err;
  } rows[] = {
      {"an unknown action",
       {"properties", "Sheets", "--script", Script("bad", "dance 1\n")},
       2,
       "line 1: unknown action 'dance'"},
      {"a snapshot without a folder",
       {"properties", "Sheets", "--script", Script("shot", "snapshot x\n")},
       2,
       "snapshot needs --snapshot DIR"},
      {"a control that is not there",
       {"properties", "Sheets", "--script", Script("none", "click 9999\n")},
       1,
       "no visible control with id 9999"},
      {"no printer name", {"properties"}, 2, "takes a printer name"},
      {"a missing script", {"properties", "Sheets", "--script", "/nonexistent/script"}, 1, "cannot read the script"},
      {"no such printer", {"properties", "Nobody"}, 1, "cannot open printer 'Nobody'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto r = Run(row.args);
    EXPECT_EQ(r.rc, row.rc);
    // Only part of the message is compared, so its wording around the quoted text may change,
    // while the exit code must match exactly.
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
}

}  // namespace
