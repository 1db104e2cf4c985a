// The version dialog of the sample models: the version line from the
// version file, the model line, the versions of the model data files, and
// the internal version drawn only for a double click on the version line
// with both Ctrl and Shift held, and gone again with the next paint.
#include "version_dialog.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "sheet_fixture.h"

#include <win/gdi.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <string>

namespace sheet_test {
namespace {

class VersionDialog : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // Both sample models with the capability and version files of the
    // sample driver.
    for (const char16_t* model : {model_test::kSample, model_test::kLite}) {
      winplat::DriverPackage package;
      package.name = model;
      package.driverFile = u"mxdwdrv.dll";
      package.configFile = u"BRNT_UI.dll";
      package.dataFile = u"BRNT.DAT";
      package.dependentFiles = {u"BRNT.CAP", u"BRNT.VER"};
      ASSERT_EQ(
          winplat::InstallDriverPackage(package, {(brnt::testing::SourceDir() / "data/driver").string()}, nullptr),
          ERROR_SUCCESS);
    }
  }
  static std::u16string Text(int id) {
    WCHAR text[512] = {};
    if (HWND item = winplat::ui::FindControl(id)) GetWindowTextW(item, text, 512);
    return text;
  }
  // Dark pixels of the dialog in the band where the internal version goes:
  // from 20 to 40 pixels below the notice line's top, across the dialog.
  static int DarkPixelsInTheBand() {
    HWND dialog = GetActiveWindow();
    HWND notice = GetDlgItem(dialog, 1813);
    RECT line{}, client{};
    GetWindowRect(notice, &line);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&line), 2);
    GetClientRect(dialog, &client);
    HDC dc = GetDC(dialog);
    int dark = 0;
    for (int y = line.top + 20; y < line.top + 40; ++y)
      for (int x = client.left + 10; x < client.right - 10; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        dark += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
      }
    ReleaseDC(dialog, dc);
    return dark;
  }
  INT_PTR Run(UiContext* context) {
    return LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kVersionDialogTemplate, nullptr,
                                   VersionInfoDlgProc, reinterpret_cast<LPARAM>(context));
  }
};

TEST_F(VersionDialog, TheLinesOfEachSampleModel) {
  struct Row {
    const char* what;
    const char16_t* printer;
    std::u16string model, version, dataFiles;
    bool logo;
  } rows[] = {
      {"the sample model", kOffice, u"Model: Velnora BRNT Sample", u"2.1.2 (R24.0117)", u"7 - 2", true},
      {"the lite model", devmode_test::kDesk, u"Model: Velnora BRNT Lite", u"2.1.2 (R24.0117)", u"3 - 2", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, true, true, 0, nullptr, Open(row.printer)), S_OK);
    std::u16string model, version, dataFiles, caption;
    bool logoShown = false;
    winplat::ui::Step([&] {
      model = Text(1811);
      version = Text(1812);
      dataFiles = Text(1814);
      WCHAR text[256] = {};
      GetWindowTextW(GetActiveWindow(), text, 256);
      caption = text;
      logoShown = IsWindowVisible(winplat::ui::FindControl(1810)) != FALSE;
      return true;
    });
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(s.context()), IDOK);
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    winplat::ui::ClearSteps();
    EXPECT_EQ(caption, u"About the Printer Driver");
    EXPECT_EQ(model, row.model);
    EXPECT_EQ(version, row.version);
    EXPECT_EQ(dataFiles, row.dataFiles);
    EXPECT_EQ(logoShown, row.logo);
    EXPECT_EQ(ModelDataVersions(s.context()->driverName), row.dataFiles);
    EXPECT_EQ(Destroy(s, true), S_OK);
  }
}

// The notice line is the plug-in's own string: the built BRNT_UI, mapped
// for its resources, as the plug-in's module (the fixture's stands in
// for its code and has no strings).
TEST_F(VersionDialog, TheNoticeLineIsThePluginsOwnString) {
  fs::copy_file(brnt::testing::BinDir() / "BRNT_UI.so", driverDir_ / "BRNTOWN.so");
  HMODULE own =
      LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNTOWN.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(own, nullptr);
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  std::u16string notice = u"not shown";
  winplat::ui::Step([&] {
    notice = Text(1813);
    return true;
  });
  winplat::ui::ClickControl(IDOK);
  SetPluginModule(own);
  EXPECT_EQ(Run(s.context()), IDOK);
  SetPluginModule(plugin_);
  winplat::ui::ClearSteps();
  EXPECT_EQ(notice, u"Printer driver customisation. All rights reserved.");
  EXPECT_EQ(Destroy(s, true), S_OK);
  FreeLibrary(own);
}

TEST_F(VersionDialog, AModelWithoutALogoHidesIt) {
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  s.context()->model.dwLogoBmpId = 0xFFFFFFFF;
  bool logoShown = true;
  winplat::ui::Step([&] {
    HWND logo = GetDlgItem(GetActiveWindow(), 1810);
    logoShown = logo && IsWindowVisible(logo);
    return true;
  });
  winplat::ui::ClickControl(IDOK);
  EXPECT_EQ(Run(s.context()), IDOK);
  winplat::ui::ClearSteps();
  EXPECT_FALSE(logoShown);
  EXPECT_EQ(Destroy(s, true), S_OK);
}

TEST_F(VersionDialog, TheInternalVersionOnlyForCtrlShiftOnTheVersionLine) {
  using winplat::ui::kControl;
  using winplat::ui::kShift;
  struct Row {
    const char* what;
    int item;
    UINT keys;
    bool shown;
  } rows[] = {
      {"no keys", 1812, winplat::ui::kNone, false},
      {"Ctrl only", 1812, kControl, false},
      {"Shift only", 1812, kShift, false},
      {"Ctrl and Shift", 1812, kControl | kShift, true},
      {"Ctrl and Shift on the model line", 1811, kControl | kShift, false},
  };
  HostSheet s;
  ASSERT_EQ(Init(s, true), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int before = -1, after = -1, repainted = -1;
    winplat::ui::Step([&] {
      before = DarkPixelsInTheBand();
      return true;
    });
    winplat::ui::DoubleClickControl(row.item, row.keys);
    winplat::ui::Step([&] {
      after = DarkPixelsInTheBand();
      HWND dialog = GetActiveWindow();
      InvalidateRect(dialog, nullptr, TRUE);
      UpdateWindow(dialog);
      repainted = DarkPixelsInTheBand();
      return true;
    });
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(s.context()), IDOK);
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    winplat::ui::ClearSteps();
    EXPECT_EQ(before, 0);
    if (row.shown) {
      EXPECT_GT(after, 20);
    } else {
      EXPECT_EQ(after, 0);
    }
    EXPECT_EQ(repainted, 0) << "nothing is kept";
  }
  EXPECT_EQ(Destroy(s, true), S_OK);
}

}  // namespace
}  // namespace sheet_test
