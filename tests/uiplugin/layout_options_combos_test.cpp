// The layout options dialog's owner-drawn combos as they show on screen:
// a border style is the line it prints, a page order the path the pages
// take; each picture is kept, and its pixels say which shape it holds.
#include "layout_options.h"
#include "localized_resources.h"
#include "sheet_fixture.h"

#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sheet_test {
namespace {

namespace ui = winplat::ui;

// What a combo's selection field shows: its longest horizontal and
// vertical runs of pixels that differ from the field's background, and how
// many rows hold a run across half the field. The sunken frame and the
// arrow button are left out.
struct Ink {
  int longestRow = 0;
  int longestColumn = 0;
  int wideRows = 0;
  int inked = 0;
};

Ink InkOf(HWND combo) {
  RECT r{};
  GetClientRect(combo, &r);
  const int left = 4, right = r.right - 20, top = 3, bottom = r.bottom - 3;
  HDC dc = GetDC(combo);
  const COLORREF background = GetPixel(dc, left, (top + bottom) / 2);
  auto inked = [&](int x, int y) { return GetPixel(dc, x, y) != background; };
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    int run = 0, best = 0;
    for (int x = left; x < right; ++x) {
      run = inked(x, y) ? run + 1 : 0;
      ink.inked += run ? 1 : 0;
      best = std::max(best, run);
    }
    ink.longestRow = std::max(ink.longestRow, best);
    if (best * 2 >= right - left) ++ink.wideRows;
  }
  for (int x = left; x < right; ++x) {
    int run = 0;
    for (int y = top; y < bottom; ++y) {
      run = inked(x, y) ? run + 1 : 0;
      ink.longestColumn = std::max(ink.longestColumn, run);
    }
  }
  ReleaseDC(combo, dc);
  return ink;
}

class LayoutOptionsCombos : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_EQ(Init(sheet_, false), S_OK);
    PrivateDevmode& part = sheet_.dm.part;
    part.dwLayoutType = kLayoutPagesPerSheet;
    part.dwPagesPerSheetChoice = 2;
    part.dwPagesPerSheet = 4;
    part.dwPagesAcross = part.dwPagesDown = 2;
    sheet_.dm.pub.dmOrientation = DMORIENT_PORTRAIT;
  }
  void TearDown() override {
    EXPECT_EQ(Destroy(sheet_, false), S_OK);
    SheetTest::TearDown();
  }

  // Opens the dialog, reads what combo `id` shows and keeps its picture.
  Ink Look(int id, const std::string& picture) {
    Ink ink;
    const fs::path file = fs::temp_directory_path() / "brnt-ui-pictures" / ("layout-combo-" + picture + ".png");
    fs::create_directories(file.parent_path());
    ui::Step([&, id] {
      HWND combo = ui::FindControl(id);
      if (!combo) return false;
      UpdateWindow(combo);
      ink = InkOf(combo);
      return ui::WriteWindowPicture(GetActiveWindow(), file.string());
    });
    ui::ClickControl(2);
    EXPECT_EQ(LocalizedDialogBoxParam(plugin_, sheet_.context()->dialogLibrary, kLayoutOptionsTemplate, nullptr,
                                      LayoutOptionsDlgProc, reinterpret_cast<LPARAM>(sheet_.context())),
              IDCANCEL);
    EXPECT_EQ(ui::LastStepError(), "");
    ui::ClearSteps();
    EXPECT_TRUE(fs::exists(file));
    return ink;
  }

  HostSheet sheet_;
};

TEST_F(LayoutOptionsCombos, BorderStylesShowTheirLines) {
  struct Row {
    const char* name;
    DWORD border;
    bool whole;  // one unbroken line across the field
  } rows[] = {{"solid", 1, true}, {"dashed", 2, false}, {"dotted", 3, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sheet_.dm.part.dwPageBorder = row.border;
    Ink ink = Look(723, std::string("border-") + row.name);
    EXPECT_EQ(ink.wideRows, row.whole ? 1 : 0) << "longest run " << ink.longestRow;
    EXPECT_LE(ink.longestColumn, 1) << "a line one pixel high";
    EXPECT_GT(ink.inked, 20) << "a line is drawn";
  }
}

TEST_F(LayoutOptionsCombos, PageOrdersShowThePathOfThePages) {
  struct Row {
    const char* name;
    DWORD order;  // the portrait order shown in combo 727
    int wideRows;
    bool tallColumn;  // a stroke down the field
  } rows[] = {{"rows-from-left", 1, 2, false},
              {"rows-from-right", 4, 2, false},
              {"columns-from-left", 2, 0, true},
              {"columns-from-right", 8, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sheet_.dm.part.dwPageOrder = 0x10000 | row.order;
    Ink ink = Look(727, std::string("order-") + row.name);
    EXPECT_EQ(ink.wideRows, row.wideRows) << "longest row " << ink.longestRow;
    EXPECT_EQ(ink.longestColumn >= 6, row.tallColumn) << "longest column " << ink.longestColumn;
  }
}

}  // namespace
}  // namespace sheet_test
