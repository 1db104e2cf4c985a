// The spool check dialog of the device sheet: the free space of the folder
// the spooler names (a folder on another volume than drive C shows that
// volume's figure, a missing one shows none, no usable value gives the
// drive's), the shortages of each spool mode, and OK, Cancel and Default
// over the spool mode and the warning choice.
#include "spool_check.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "sheet_fixture.h"

#include <win/files.h>
#include <win/registry.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/statvfs.h>

#include <string>

namespace sheet_test {
namespace {

constexpr WCHAR kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";

// Free bytes of the volume that holds the host folder, in megabytes.
ULONGLONG HostFreeMegabytes(const fs::path& folder) {
  struct statvfs v {};
  // A failed query returns 0, the same value as a volume with less than one megabyte free.
  if (statvfs(folder.c_str(), &v) != 0) return 0;
  // The cast widens the block count before the multiplication, which binds tighter than the shift:
  // 524288 free blocks of 4096 bytes make 2147483648 bytes, and the shift by 20 gives 2048. The
  // block size stands in when the fragment size is reported as 0.
  return static_cast<ULONGLONG>(v.f_bfree) * (v.f_frsize ? v.f_frsize : v.f_bsize) >> 20;
}

// Gives the emulated drive C a folder that lies on another volume, and runs the dialog with its
// clicks queued beforehand.
class SpoolCheck : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char pattern[] = "/dev/shm/brnt-spool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr) << "a folder on the memory volume";
    elsewhere_ = pattern;
    fs::create_directories(elsewhere_ / "PRINTERS");
    // Through this link C:\Spool\PRINTERS looks like a folder of drive C, while its free space is
    // that of the memory volume.
    fs::create_directory_symlink(elsewhere_, machine_.drive() / "Spool");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(elsewhere_, ec);
    SheetTest::TearDown();
  }
  // Sets the spooler's folder value; null removes it.
  void SetSpoolDirectory(const std::u16string* value, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts bytes and includes the terminator: the 17 characters of C:\Spool\PRINTERS
    // are stored as 36 bytes. A pointer to an empty string still writes a value, unlike null.
    if (value)
      RegSetValueExW(key, u"DefaultSpoolDirectory", 0, type, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(WCHAR)));
    else
      RegDeleteValueW(key, u"DefaultSpoolDirectory");
    RegCloseKey(key);
  }
  static std::u16string Text(int id) {
    WCHAR text[1024] = {};
    // An absent control leaves the buffer zeroed and so reads as empty text.
    if (HWND item = winplat::ui::FindControl(id)) GetWindowTextW(item, text, 1024);
    return text;
  }
  std::u16string String(UiContext* context, UINT id) {
    WCHAR text[512] = {};
    LoadLocalizedString(context->stringLibrary, id, text, 512);
    return text;
  }
  // Runs the dialog: the texts of the disk figure and the result are read
  // once it shows, then `clicks`, then the closing button.
  INT_PTR RunDialog(UiContext* context, std::vector<int> clicks, int close) {
    // The steps are queued first because the dialog call below does not return until the dialog
    // closes. This one comes before the clicks, so both members hold the texts as first shown.
    winplat::ui::Step([this] {
      disk_ = Text(1712);
      result_ = Text(1731);
      return true;
    });
    for (int id : clicks) winplat::ui::ClickControl(id);
    winplat::ui::ClickControl(close);
    INT_PTR answer = LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kSpoolCheckTemplate, nullptr,
                                             SpoolCheckDlgProc, reinterpret_cast<LPARAM>(context));
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    // Drops steps that did not run, so they cannot act on the dialog of the next row.
    winplat::ui::ClearSteps();
    return answer;
  }

  fs::path elsewhere_;
  std::u16string disk_, result_;
};

TEST_F(SpoolCheck, TheSpoolersFolderGivesTheDiskFigure) {
  const std::u16string spool = u"C:\\Spool\\PRINTERS", missing = u"C:\\Nowhere\\PRINTERS", empty;
  // 9 + 140 characters and the terminator take 300 bytes, which is over the 260 of the last row.
  const std::u16string overlong = u"C:\\Spool\\" + std::u16string(140, u'x');
  struct Row {
    const char* what;
    const std::u16string* value;
    fs::path volume;  // empty: no figure
  } rows[] = {
      {"a folder on another volume", &spool, elsewhere_},
      {"a folder that does not exist", &missing, {}},
      {"an empty value: the current drive", &empty, machine_.drive()},
      {"no value: the current drive", nullptr, machine_.drive()},
      {"a value beyond 260 bytes: the current drive", &overlong, machine_.drive()},
  };
  // Other programs write to both volumes meanwhile: a tolerance, and two
  // volumes whose free space lies well apart, or the first row shows
  // nothing.
  constexpr double kTolerance = 256;
  // Taking the smaller from the larger keeps the unsigned difference from wrapping. With the
  // volumes over 1024 MB apart and 256 MB allowed, a figure from the wrong volume cannot pass.
  ASSERT_GT(std::max(HostFreeMegabytes(elsewhere_), HostFreeMegabytes(machine_.drive())) -
                std::min(HostFreeMegabytes(elsewhere_), HostFreeMegabytes(machine_.drive())),
            4 * kTolerance);
  // One sheet serves every row, so the dialog has to pick up the changed registry value each time
  // it opens.
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetSpoolDirectory(row.value);
    ASSERT_EQ(RunDialog(s.context(), {}, IDOK), IDOK);
    if (row.volume.empty()) {
      EXPECT_EQ(disk_, u"");
    } else {
      const double expected = static_cast<double>(HostFreeMegabytes(row.volume));
      // Copying character by character is enough for digits; stod throws if the text does not
      // begin with a number.
      EXPECT_NEAR(std::stod(std::string(disk_.begin(), disk_.end())), expected, kTolerance);
    }
  }
  // The sheet has to be ended before TearDown, which expects no control registrations, windows or
  // GDI objects left over.
  EXPECT_EQ(Destroy(s, true), S_OK);
}

TEST_F(SpoolCheck, TheDiskMessageNeedsAFigureBelowTheModesThreshold) {
  const std::u16string spool = u"C:\\Spool\\PRINTERS", missing = u"C:\\Nowhere";
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  UiContext* context = s.context();
  // The expected texts come from the sheet's own string library, so the comparison does not depend
  // on their wording.
  const std::u16string diskShort = String(context, 10201), enough = String(context, 10200),
                       trailer = String(context, 10204);
  ASSERT_FALSE(diskShort.empty());
  ASSERT_FALSE(enough.empty());
  // A threshold of 0 can never be undercut, and 0xFFFF is the highest a WORD holds, so those rows
  // need less than 65535 MB free in the folder. Setting the other mode's threshold to the opposite
  // extreme shows which one was used.
  struct Row {
    const char* what;
    const std::u16string* folder;
    WORD mode;
    WORD generalDisk, contentsDisk;
    std::u16string result;
  } rows[] = {
      {"mode 0 below its threshold", &spool, 0, 0xFFFF, 0, diskShort + u"\r\n" + trailer},
      {"mode 0 ignores mode 1's threshold", &spool, 0, 0, 0xFFFF, enough},
      {"mode 1 below its threshold", &spool, 1, 0, 0xFFFF, diskShort + u"\r\n" + trailer},
      {"no figure, no message", &missing, 0, 0xFFFF, 0xFFFF, enough},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetSpoolDirectory(row.folder);
    DeviceOptionRecord& options = context->deviceOptions;
    options.EnvDocContents = row.mode;
    options.UDFreeHdd_General32 = row.generalDisk;
    options.UDFreeHdd_DTP32 = row.contentsDisk;
    // With no memory demanded, the disk message is the only shortage that can appear.
    options.UDFreeMem_General32 = options.UDFreeMem_DTP32 = 0;
    ASSERT_EQ(RunDialog(context, {}, IDOK), IDOK);
    EXPECT_EQ(result_, row.result);
  }
  EXPECT_EQ(Destroy(s, true), S_OK);
}

// Calls the calculation directly, without a dialog. A figure equal to its threshold is enough: in
// mode 0, 200 + 100 meets 300, while 200 + 99 = 299 gives 10202. The comparison also fixes the
// order, disk before memory.
TEST(SpoolShortages, EachModeHasItsOwnThresholds) {
  DeviceOptionRecord options{};
  options.UDFreeHdd_General32 = 100;
  options.UDFreeMem_General32 = 300;
  options.UDFreeHdd_DTP32 = 500;
  options.UDFreeMem_DTP32 = 900;
  struct Row {
    const char* what;
    WORD mode;
    SpoolSpace space;
    std::vector<UINT> shortages;
  } rows[] = {
      {"mode 0, enough of both", 0, {TRUE, 100, 200, 100}, {}},
      {"mode 0, the disk one short", 0, {TRUE, 99, 200, 100}, {10201}},
      {"mode 0, memory counts physical and page file together", 0, {TRUE, 100, 200, 99}, {10202}},
      {"mode 1, both short", 1, {TRUE, 499, 400, 499}, {10201, 10202}},
      {"mode 1, enough of both", 1, {TRUE, 500, 450, 450}, {}},
      {"an unknown disk is never short", 1, {FALSE, 0, 900, 0}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    options.EnvDocContents = row.mode;
    EXPECT_EQ(SpoolShortages(row.space, options), row.shortages);
  }
}

// The cancelled rows change both settings before closing, so each must be restored. In the last
// one Default turns 1, 0 into 0, 0, the click on 1723 makes it 0, 1, and Cancel has to bring back
// 1, 0.
TEST_F(SpoolCheck, OkKeepsTheChoicesCancelPutsThemBack) {
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  UiContext* context = s.context();
  DeviceOptionRecord& options = context->deviceOptions;
  struct Row {
    const char* what;
    WORD mode, warning;  // before
    std::vector<int> clicks;
    int close;
    WORD modeAfter, warningAfter;
  } rows[] = {
      {"contents and the warning, OK", 0, 0, {1722, 1723}, IDOK, 1, 1},
      {"back to data, Cancel", 1, 1, {1721, 1723}, IDCANCEL, 1, 1},
      {"back to data, OK", 1, 1, {1721}, IDOK, 0, 1},
      {"Default takes the model's words", 1, 1, {20}, IDOK, 0, 0},
      {"Default, then Cancel", 1, 0, {20, 1723}, IDCANCEL, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both values are set anew because the rows share one record and the previous run may have
    // changed it.
    options.EnvDocContents = row.mode;
    options.EnvWarningDisplay = row.warning;
    EXPECT_EQ(RunDialog(context, row.clicks, row.close), row.close);
    EXPECT_EQ(options.EnvDocContents, row.modeAfter);
    EXPECT_EQ(options.EnvWarningDisplay, row.warningAfter);
  }
  EXPECT_EQ(Destroy(s, true), S_OK);
}

}  // namespace
}  // namespace sheet_test
