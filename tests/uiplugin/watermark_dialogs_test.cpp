// The watermark list and edit dialogs on the sample printer's document
// sheet, driven as a person drives them: a watermark created, changed and
// deleted, each time the private DEVMODE part and the shared INI file read
// again afterwards; Cancel puts both back as they were.
#include "watermark_dialogs.h"
#include "module_paths.h"
#include "private_devmode.h"
#include "sheet_fixture.h"
#include "watermark_list.h"
#include "watermark_preview.h"

#include <localized_resources.h>
#include <win/profile.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace sheet_test {
namespace {

using winplat::ui::ClickControl;

// Replaces an edit box's whole text by typing.
void Retype(int id, const std::u16string& text) {
  ClickControl(id);
  winplat::ui::PressKey(VK_HOME);
  winplat::ui::PressKey(VK_END, winplat::ui::kShift);
  winplat::ui::TypeText(text);
}

// A press on the upper arrow of an up-down.
void PressTopOf(int id) {
  winplat::ui::Step([id] {
    HWND control = winplat::ui::FindControl(id);
    if (!control) return false;
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
    return true;
  });
}

// The "Watermark" section as key=value lines, read from the file again.
std::u16string WatermarkSection() {
  WCHAR buffer[8192] = {};
  DWORD n = GetPrivateProfileSectionW(u"Watermark", buffer, 8192, SharedIniPath());
  std::u16string text;
  for (DWORD i = 0; i < n; ++i) text += buffer[i] ? buffer[i] : u'\n';
  return text;
}

class WatermarkDialogs : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_EQ(Init(sheet_, false), S_OK);
    // A folder per test: ctest runs the tests of this file side by side.
    shots_ = fs::path(::testing::TempDir()) / "watermark_dialogs" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(shots_);
  }
  void TearDown() override {
    EXPECT_EQ(Destroy(sheet_, false), S_OK);
    SheetTest::TearDown();
  }
  PrivateDevmode& Part() { return sheet_.dm.part; }
  // Runs the list dialog over the steps queued before.
  INT_PTR RunListDialog() {
    INT_PTR result = LocalizedDialogBoxParam(GetPluginModule(), sheet_.context()->dialogLibrary, kWatermarkListTemplate,
                                             nullptr, WatermarkListDlgProc, reinterpret_cast<LPARAM>(sheet_.context()));
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    winplat::ui::ClearSteps();
    return result;
  }
  void Snapshot(const std::string& name) {
    fs::path path = shots_ / (name + ".png");
    winplat::ui::Step([path] { return winplat::ui::WriteWindowPicture(GetActiveWindow(), path.string()); });
  }
  // The list as a second sheet would load it from the file.
  WatermarkRecord Reread(const WCHAR* id, bool* found) {
    GlobalMemList list{};
    list.nodeSize = sizeof(WatermarkRecord);
    WatermarkListSource source{};
    source.iniPath = SharedIniPath();
    EXPECT_EQ(LoadWatermarkList(&list, source), 0);
    WatermarkRecord r{}, hit{};
    *found = false;
    for (int i = 0; GetWatermarkRecordAt(&list, i, &r); ++i)
      if (std::u16string(r.id) == id) hit = r, *found = true;
    ListClear(&list);
    return hit;
  }
  // What the edit dialog's preview holds at this step.
  void KeepPreview() {
    winplat::ui::Step([this] { return GetWatermarkPreviewState(winplat::ui::FindControl(912), &preview_) != FALSE; });
  }
  int EntryCount() { return static_cast<int>(sheet_.context()->watermarks.count); }

  HostSheet sheet_;
  fs::path shots_;
  WatermarkPreviewState preview_{};
};

TEST_F(WatermarkDialogs, CreateChangeAndDeleteReachTheDevmodeAndTheFile) {
  // "DRAFT" adds up to 369: the new watermark's id.
  const std::u16string id = u"W0000369";
  struct Row {
    const char* what;
    std::function<void(int entries)> steps;  // given the list's entries before
    bool on;
    std::u16string text;
    int size, angle, position, trim;
    bool inFile;
  } rows[] = {
      {"created: text, angle, placement and frame",
       [this](int) {
         ClickControl(913);
         Retype(1011, u"DRAFT");
         Retype(1013, u"80");
         Retype(1016, u"-30");
         winplat::ui::PickComboItem(1031, 5);
         ClickControl(1023);
         KeepPreview();
         Snapshot("edit");
         ClickControl(IDOK);
         Snapshot("list");
         ClickControl(IDOK);
       },
       true, u"DRAFT", 80, -30, 5, 2, true},
      {"changed: a larger size, one step up the angle",
       [](int entries) {
         winplat::ui::PickListItem(911, entries - 1);
         ClickControl(915);
         Retype(1013, u"120");
         PressTopOf(2718);
         ClickControl(IDOK);
         ClickControl(IDOK);
       },
       true, u"DRAFT", 120, -29, 5, 2, true},
      {"deleted after the question",
       [](int entries) {
         winplat::ui::PickListItem(911, entries - 1);
         winplat::ui::Step([] {
           winplat::ui::AnswerNextMessageBox(IDYES);
           return true;
         });
         ClickControl(914);
         ClickControl(IDOK);
       },
       false, u"", 0, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.steps(EntryCount());
    ASSERT_EQ(RunListDialog(), IDOK);
    EXPECT_EQ((Part().wWatermarkFlags & kWatermarkOn) != 0, row.on);
    bool found = false;
    WatermarkRecord stored = Reread(id.c_str(), &found);
    EXPECT_EQ(found, row.inFile) << std::string(WatermarkSection().begin(), WatermarkSection().end());
    if (!row.on) continue;
    EXPECT_EQ(std::u16string(Part().szWatermarkId), id);
    EXPECT_EQ(std::u16string(Part().szWatermarkText), row.text);
    EXPECT_EQ(Part().wWatermarkSize, row.size);
    EXPECT_EQ(Part().sWatermarkAngle, row.angle);
    EXPECT_EQ(Part().wWatermarkPosition, row.position);
    EXPECT_EQ(Part().wWatermarkFrame, row.trim);
    EXPECT_EQ(std::u16string(stored.text), row.text);
    EXPECT_EQ(stored.fontSize, row.size);
    EXPECT_EQ(stored.angle, row.angle);
    EXPECT_EQ(stored.position, row.position);
    EXPECT_EQ(stored.trim, row.trim);
  }
  // The preview showed the new watermark as the filter prints it: the
  // typed values, and the page kept clear by the model's 10 mm.
  EXPECT_EQ(std::u16string(preview_.text), u"DRAFT");
  EXPECT_EQ(preview_.textSize, 80);
  EXPECT_EQ(preview_.angle, 330);
  EXPECT_EQ(preview_.position, 5);
  EXPECT_EQ(preview_.trim, 2);
  EXPECT_EQ(preview_.wmMarginX, 28);
  EXPECT_EQ(preview_.wmMarginY, 28);
  // The printable margins are the paper's border, not its printable area.
  EXPECT_GT(preview_.printMarginX, 0);
  EXPECT_LT(preview_.printMarginX, preview_.wmMarginX);
  EXPECT_LT(preview_.printMarginY, preview_.wmMarginY);
  EXPECT_GT(preview_.paperHeight, preview_.paperWidth);
  EXPECT_GT(preview_.paperWidth, 500);
}

TEST_F(WatermarkDialogs, TheSamplesPredefinedWatermarksListByNameAndOkKeepsThem) {
  struct Row {
    const char16_t* text;
    int size, angle;
    COLORREF colour;
    LONG weight;
  } rows[] = {
      {u"CONFIDENTIAL", 72, 45, 0x0000C0, 700}, {u"DRAFT", 96, 45, 0xC0C0C0, 700}, {u"COPY", 80, 0, 0x808080, 400}};
  std::vector<std::u16string> listed;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    WatermarkRecord r{};
    bool found = false;
    for (int i = 0; !found && GetWatermarkRecordAt(&sheet_.context()->watermarks, i, &r); ++i)
      found = std::u16string(r.text) == row.text;
    ASSERT_TRUE(found);
    EXPECT_EQ(r.fontSize, row.size);
    EXPECT_EQ(r.angle, row.angle);
    EXPECT_EQ(r.color, row.colour);
    EXPECT_EQ(r.weight, row.weight);
    EXPECT_EQ(std::u16string(r.faceName), u"Arial");
  }
  const std::u16string section = WatermarkSection();
  winplat::ui::Step([&listed] {
    HWND list = winplat::ui::FindControl(911);
    if (!list) return false;
    WCHAR item[128];
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      listed.emplace_back(item);
    }
    return true;
  });
  Snapshot("predefined");
  ClickControl(IDOK);
  ASSERT_EQ(RunListDialog(), IDOK);
  for (const Row& row : rows) EXPECT_NE(std::find(listed.begin(), listed.end(), row.text), listed.end());
  EXPECT_EQ(WatermarkSection(), section);
}

TEST_F(WatermarkDialogs, CancelLeavesTheDevmodeAndTheFileAsTheyWere) {
  // One watermark in the file and selected, to be changed and then
  // abandoned in every way the dialog allows.
  ClickControl(913);
  Retype(1011, u"KEEP");
  ClickControl(IDOK);
  ClickControl(IDOK);
  ASSERT_EQ(RunListDialog(), IDOK);
  struct Row {
    const char* what;
    std::function<void(int entries)> steps;
  } rows[] = {
      {"another created",
       [](int) {
         ClickControl(913);
         Retype(1011, u"GONE");
         ClickControl(IDOK);
       }},
      {"the selected one changed in place",
       [](int entries) {
         winplat::ui::PickListItem(911, entries - 1);
         ClickControl(915);
         Retype(1013, u"300");
         ClickControl(IDOK);
       }},
      {"the selected one deleted",
       [](int entries) {
         winplat::ui::PickListItem(911, entries - 1);
         winplat::ui::Step([] {
           winplat::ui::AnswerNextMessageBox(IDYES);
           return true;
         });
         ClickControl(914);
       }},
      {"first page only ticked", [](int) { ClickControl(916); }},
      {"the defaults", [](int) { ClickControl(20); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PrivateDevmode part = Part();
    const DEVMODEW pub = sheet_.dm.pub;
    const std::u16string section = WatermarkSection();
    row.steps(EntryCount());
    ClickControl(IDCANCEL);
    ASSERT_EQ(RunListDialog(), IDCANCEL);
    EXPECT_EQ(std::memcmp(&part, &Part(), sizeof part), 0);
    EXPECT_EQ(std::memcmp(&pub, &sheet_.dm.pub, sizeof pub), 0);
    EXPECT_EQ(WatermarkSection(), section);
    EXPECT_EQ(std::u16string(Part().szWatermarkText), u"KEEP");
  }
}

}  // namespace
}  // namespace sheet_test
