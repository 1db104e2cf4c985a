// The region picture: its messages, picking by mouse (clicks at screen
// points through the window manager) and by arrow keys, ownership of the
// regions it is given, and the paper-source pictures of the driver's
// resource library with their areas.
#include "region_select.h"
#include "custom_controls.h"
#include "ui_context.h"

#include "../ui/ui_support.h"

#include <win/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// SetSourcePictureRegions is handed only the parent window, so the control that Make creates
// carries the id of the picture item in order to be reached through it.
constexpr int kId = kSourcePictureItem;

// Both parameters of each WM_COMMAND the parent received, oldest first. It is global because the
// window procedure has no way to the fixture, and reading does not empty it, so a test clears it
// before the step it measures.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_commands.emplace_back(wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Pick notifications: the zero-based index of each, in order.
std::vector<int> Picks() {
  // In these notifications lParam is the region index, where a standard control would pass its
  // window handle. HIWORD(w), the notification code, is not checked.
  std::vector<int> out;
  for (auto& [w, l] : g_commands) {
    EXPECT_EQ(LOWORD(w), kId) << "the notification names the control by its id";
    out.push_back(static_cast<int>(l));
  }
  return out;
}

// Even-odd point-in-polygon at the pixel centre, for choosing test points
// independently of the control's own hit test.
bool Inside(const SourcePolygon& poly, double x, double y) {
  bool in = false;
  // j trails i and starts at the last point, so the first pass tests the closing edge. An area of
  // one point pairs it with itself and contains nothing.
  for (int i = 0, j = poly.pointCount - 1; i < poly.pointCount; j = i++) {
    const POINT a = poly.points[i], b = poly.points[j];
    // An edge counts when its ends lie on different sides of the row, which skips horizontal edges
    // and so keeps the divisor from being zero. In the square from 10 to 40, the point (12.5,
    // 20.5) is left of the edge at x = 40 but not of the one at x = 10: one flip, so inside.
    if ((a.y > y) != (b.y > y) && x < double(b.x - a.x) * (y - a.y) / double(b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// A pixel of area k that no later area covers (later areas take the click),
// well inside it: a pixel whose four neighbours are inside as well.
bool PointOnly(const SourcePicture& p, int k, POINT& out) {
  RECT box{10000, 10000, -10000, -10000};
  for (int i = 0; i < p.regions[k].pointCount; ++i) {
    box.left = std::min<LONG>(box.left, p.regions[k].points[i].x);
    box.top = std::min<LONG>(box.top, p.regions[k].points[i].y);
    box.right = std::max<LONG>(box.right, p.regions[k].points[i].x);
    box.bottom = std::max<LONG>(box.bottom, p.regions[k].points[i].y);
  }
  // Earlier areas are not looked at: where one overlaps area k, area k is the later one and takes
  // the click.
  auto only = [&](int x, int y) {
    if (!Inside(p.regions[k], x + 0.5, y + 0.5)) return false;
    for (int j = k + 1; j < p.regionCount; ++j)
      if (Inside(p.regions[j], x + 0.5, y + 0.5)) return false;
    return true;
  };
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Searches squares of growing reach round the middle of the bounding box, so an area whose
  // middle is covered still yields a point. Each pass scans the smaller square again. The reach
  // ends 39 pixels from the middle in x and y; a free spot beyond that is not found.
  for (int r = 0; r < 40; ++r)
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        int x = cx + dx, y = cy + dy;
        // The four probes sit two pixels out. This margin absorbs rounding along slanted edges
        // between the polygon and its GDI region, and leaves room for Marked, which also reads the
        // pixel to the right.
        if (only(x, y) && only(x - 2, y) && only(x + 2, y) && only(x, y - 2) && only(x, y + 2)) {
          out = POINT{x, y};
          return true;
        }
      }
  return false;
}

// Gives each test the registered classes, a parent that records notifications and the picture
// library; the test makes its own control with Make. Destroying the parent also removes a control
// that a failed assertion left behind.
class RegionSelect : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_commands.clear();
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"TstRegionParent";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // The parent sits at (20, 30) and the control at (4, 6) within it, so client, parent and
    // screen coordinates all differ and a mixed-up mapping lands on the wrong pixel.
    parent_ = CreateWindowExW(0, u"TstRegionParent", u"Sources", WS_POPUP | WS_VISIBLE, 20, 30, 200, 180, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    UpdateWindow(parent_);
    library_ = LoadLibraryW(u"BRNTRLOC.dll");
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // Windows go first, since a class cannot be unregistered while a window of it exists and the
    // control may still use the library. The null checks are for a SetUp that stopped at a failed
    // assertion.
    if (parent_) DestroyWindow(parent_);
    UnregisterClassW(u"TstRegionParent", nullptr);
    if (library_) FreeLibrary(library_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }

  HWND Make(DWORD style = RGNS_UNSCALED, int cx = 170, int cy = 160) {
    return CreateWindowExW(0, u"ZEMPAGE_REGION_CTL", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 4, 6, cx, cy,
                           parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
  }

  // Two squares, the second overlapping the first's right half, and a
  // third apart: the tests' own regions.
  static void SetSquares(HWND c) {
    // CreateRectRgn leaves out the right and bottom edges, so the first two squares share columns
    // 25 to 39 and (30, 20) is in both. The handles pass to the control with the message, which is
    // why nothing here deletes them.
    HRGN r[3] = {CreateRectRgn(10, 10, 40, 40), CreateRectRgn(25, 10, 55, 40), CreateRectRgn(70, 10, 90, 30)};
    EXPECT_EQ(SendMessageW(c, RGNCTL_SETREGIONS, 3, reinterpret_cast<LPARAM>(r)), 1);
  }

  static POINT Screen(HWND c, POINT p) {
    MapWindowPoints(c, nullptr, &p, 1);
    return p;
  }

  void Click(HWND c, POINT p) {
    g_commands.clear();
    winplat::ui::ClickAt(Screen(c, p));
    winplat::ui::Run();
    EXPECT_EQ(winplat::ui::LastStepError(), "");
  }

  COLORREF At(HWND c, int x, int y) {
    // Pending painting is finished before the read, the parent first because it lies beneath. The
    // parent has no WS_CLIPCHILDREN, so its device context also covers the child's pixels.
    UpdateWindow(parent_);
    UpdateWindow(c);
    POINT p{x, y};
    MapWindowPoints(c, parent_, &p, 1);
    HDC dc = GetDC(parent_);
    COLORREF color = GetPixel(dc, p.x, p.y);
    ReleaseDC(parent_, dc);
    return color;
  }

  // A pixel and its right neighbour: one black, the other not, where the
  // checkerboard mark lies over a picture without black.
  bool Marked(HWND c, POINT p) {
    COLORREF a = At(c, p.x, p.y), b = At(c, p.x + 1, p.y);
    // An exclusive or: a checkerboard has one black pixel of the two, while an unmarked picture
    // (none) and a solid black patch (both) give false.
    return (a == RGB(0, 0, 0)) != (b == RGB(0, 0, 0));
  }

  void Keep(const std::string& name) {
    ASSERT_TRUE(winplat::ui::WriteWindowPicture(parent_, (PictureDir() / name).string()));
  }

  HWND parent_ = nullptr;
  HMODULE library_ = nullptr;
};

TEST_F(RegionSelect, MessagesAndTheirEdges) {
  HWND c = Make();
  ASSERT_NE(c, nullptr);
  SetSquares(c);
  EXPECT_EQ(SendMessageW(c, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  // The selection is not read back directly. One step left and one right return to it, and the
  // second notification names it. Index 3 selects region 0: left wraps to 2, right wraps back to
  // 0.
  struct Row {
    const char* what;
    INT_PTR index;
    int expectedIndex;  // what the next VK_LEFT then VK_RIGHT reports back
  } rows[] = {{"the second region", 1, 1},
              {"the last region", 2, 2},
              {"index N selects region 1", 3, 0},
              {"a large index selects region 1", 100000, 0},
              {"a negative index selects region 1", -1, 0},
              {"a very negative index selects region 1", -100000, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SendMessageW(c, RGNCTL_SELECT, static_cast<WPARAM>(row.index), 0), 1);
    g_commands.clear();
    SendMessageW(c, WM_KEYUP, VK_LEFT, 0);
    SendMessageW(c, WM_KEYUP, VK_RIGHT, 0);
    std::vector<int> picks = Picks();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1], row.expectedIndex);
  }
  LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
  EXPECT_EQ(SendMessageW(c, RGNCTL_SETSTYLE, 2, 1), -1) << "only wParam 1 is accepted";
  EXPECT_EQ(GetWindowLongPtrW(c, GWL_STYLE), style);
  EXPECT_EQ(SendMessageW(c, RGNCTL_SETSTYLE, 1, 0), 1);
  EXPECT_EQ(GetWindowLongPtrW(c, GWL_STYLE), style) << "lParam 0 changes nothing";
  EXPECT_EQ(SendMessageW(c, RGNCTL_SETSTYLE, 1, 1), 1);
  EXPECT_EQ(GetWindowLongPtrW(c, GWL_STYLE) & 3, 1) << "bits 0-1 become lParam & 3";
  EXPECT_EQ(GetWindowLongPtrW(c, GWL_STYLE) & ~LONG_PTR{3}, style & ~LONG_PTR{3});
  DestroyWindow(c);
}

// The messages go straight to the control in client coordinates, without the window manager. A
// pick needs press and release in the same region: (12, 20) to (14, 22) stays in region 0 and
// counts, region 0 to region 2 does not.
TEST_F(RegionSelect, MouseOverTheTestRegions) {
  struct Press {
    POINT down, up;
  };
  struct Row {
    const char* what;
    std::vector<Press> presses;
    std::vector<int> picks;
  } rows[] = {
      {"a click in the first square", {{{12, 20}, {14, 22}}}, {0}},
      {"the overlap: the later region wins", {{{30, 20}, {30, 20}}}, {1}},
      {"the third region", {{{80, 20}, {80, 20}}}, {2}},
      {"pressed in one, released outside it", {{{80, 20}, {60, 60}}}, {}},
      {"pressed in the first, released in the third", {{{12, 20}, {80, 20}}}, {}},
      {"pressed outside every region", {{{100, 100}, {12, 20}}}, {}},
      {"two clicks", {{{12, 20}, {12, 20}}, {{80, 20}, {80, 20}}}, {0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND c = Make();
    SetSquares(c);
    g_commands.clear();
    for (const Press& p : row.presses) {
      SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.down.x, p.down.y));
      SendMessageW(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.up.x, p.up.y));
      SendMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(p.up.x, p.up.y));
    }
    EXPECT_EQ(Picks(), row.picks);
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse stays captured";
    DestroyWindow(c);
  }
}

// The regions become the control's: every handle it holds is deleted once
// when it is replaced or destroyed, whatever a caller got wrong (the GDI
// leak check of the fixture sees any handle left over).
TEST_F(RegionSelect, OwnsTheRegionsItIsGiven) {
  struct Row {
    const char* what;
    // How often the array is sent; -1 means once and then replaced by a null array.
    int sends;
    bool duplicate;
  } rows[] = {{"given once", 1, false},
              {"the same handles given twice", 2, false},
              {"one handle twice in one array", 1, true},
              {"replaced by a null array", -1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND c = Make();
    HRGN a = CreateRectRgn(10, 10, 40, 40);
    HRGN b = row.duplicate ? a : CreateRectRgn(50, 10, 80, 40);
    HRGN r[2] = {a, b};
    SendMessageW(c, RGNCTL_SETREGIONS, 2, reinterpret_cast<LPARAM>(r));
    // Old and new handles are the same here. Deleting the old ones before storing the new would
    // leave dead regions, and the pick at x = 60 below would fail.
    if (row.sends == 2) SendMessageW(c, RGNCTL_SETREGIONS, 2, reinterpret_cast<LPARAM>(r));
    if (row.sends == -1) {
      // With a null array the count of 5 must be disregarded: the call succeeds and the list ends
      // up empty.
      EXPECT_EQ(SendMessageW(c, RGNCTL_SETREGIONS, 5, 0), 1);
      g_commands.clear();
      SendMessageW(c, WM_KEYUP, VK_RIGHT, 0);
      EXPECT_EQ(Picks(), std::vector<int>{}) << "no regions, nothing to pick";
    } else {
      g_commands.clear();
      // x = 60 lies in b, which spans 50 to 79, and outside a, which ends at 39. With the
      // duplicate both slots hold a, so the click hits nothing.
      SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20));
      SendMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(60, 20));
      EXPECT_EQ(Picks(), row.duplicate ? std::vector<int>{} : std::vector<int>{1});
    }
    DestroyWindow(c);
  }
}

// A block that cannot grow keeps the regions it has room for and deletes
// the rest, which it was given to own.
TEST_F(RegionSelect, KeepsWhatFitsWhenItCannotGrow) {
  HWND c = Make();
  HRGN two[2] = {CreateRectRgn(10, 10, 40, 40), CreateRectRgn(50, 10, 80, 40)};
  SendMessageW(c, RGNCTL_SETREGIONS, 2, reinterpret_cast<LPARAM>(two));
  HRGN three[3] = {CreateRectRgn(10, 10, 40, 40), CreateRectRgn(50, 10, 80, 40), CreateRectRgn(90, 10, 120, 40)};
  // Set after the three regions exist and reset right after the message, so the failure is
  // confined to the control's attempt to grow past two.
  winplat::test::FailAllocation(1);
  EXPECT_EQ(SendMessageW(c, RGNCTL_SETREGIONS, 3, reinterpret_cast<LPARAM>(three)), 1);
  winplat::test::ResetFaults();
  struct Row {
    int x;
    std::vector<int> picks;
  } rows[] = {{20, {0}}, {60, {1}}, {100, {}}};
  // x = 20 and 60 hit the two kept regions; x = 100 lies where the third, spanning 90 to 119,
  // would have been.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    g_commands.clear();
    SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, 20));
    SendMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(row.x, 20));
    EXPECT_EQ(Picks(), row.picks);
  }
  DestroyWindow(c);
}

TEST_F(RegionSelect, ChoosesThePictureByModelAndTrays) {
  struct Row {
    const char* what;
    WORD model;
    DWORD flags;
    // The number of optional trays, 0 to 3, plus 8 when the tray is open: 10 is two trays and
    // open, 11 is three and open. On model 3, option 3 gives the picture of option 0.
    int option;
    WORD picture;
    // Includes the placeholder at index 0 when there are more than two regions. Models 3 and 4
    // share picture 301 with 3 and 2 regions, so the picture alone does not settle the number.
    int regions;
  } rows[] = {
      {"model 3, no optional tray", 3, 0, 0, 301, 3},
      {"model 3, two optional trays, tray open", 3, 0, 10, 313, 5},
      {"model 3, option 3 falls back to option 0", 3, 0, 3, 301, 3},
      {"model 4 has two areas", 4, 0, 0, 301, 2},
      {"model 4, option 1 falls back", 4, 0, 1, 301, 2},
      {"model 4 with the tray open", 4, 0, 8, 311, 2},
      {"model 8, one tray", 8, 0, 1, 447, 4},
      {"model 17 without the panel", 17, 0, 9, 414, 4},
      {"model 17 with the panel", 17, kCapOperationPanel, 9, 404, 4},
      {"model 17, option 2 falls back", 17, kCapOperationPanel, 2, 401, 3},
      {"model 24", 24, kCapOperationPanel, 8, 324, 2},
      {"model 50 shares model 44's row", 50, 0, 9, 471, 4},
      {"model 52 shares model 45's row", 52, 0, 1, 473, 4},
      {"model 47, three optional trays, open", 47, 0, 11, 483, 6},
      {"an unknown model", 99, 0, 1, 392, 4},
      {"an unknown model with the panel", 99, kCapOperationPanel, 8, 324, 3},
      {"an option outside every column", 46, 0, 5, 476, 3},
      {"a negative option", 46, 0, -1, 476, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SourcePicture p = ChooseSourcePicture(row.model, row.flags, row.option);
    EXPECT_EQ(p.bitmapId, row.picture);
    EXPECT_EQ(p.regionCount, row.regions);
  }
}

// Every picture the table can choose is in the library, and every area of
// its table lies inside the picture.
TEST_F(RegionSelect, EveryChosenPictureExistsAndHoldsItsAreas) {
  const WORD models[] = {3, 4, 5, 6, 7, 8, 17, 19, 20, 21, 22, 23, 24, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 99};
  int checked = 0;
  for (WORD model : models)
    for (DWORD flags : {DWORD{0}, DWORD{kCapOperationPanel}})
      for (int option : {0, 1, 2, 3, 8, 9, 10, 11}) {
        SourcePicture p = ChooseSourcePicture(model, flags, option);
        SCOPED_TRACE("model " + std::to_string(model) + " option " + std::to_string(option) + " picture " +
                     std::to_string(p.bitmapId));
        HRSRC res = FindResourceW(library_, MAKEINTRESOURCEW(p.bitmapId), RT_BITMAP);
        ASSERT_NE(res, nullptr);
        // A bitmap resource begins with its info header, with no file header before it. The
        // pointer stays valid while library_ is loaded and needs no release.
        auto* dib = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(library_, res)));
        ASSERT_NE(dib, nullptr);
        ASSERT_GE(p.regionCount, 2);
        for (int k = 0; k < p.regionCount; ++k)
          for (int i = 0; i < p.regions[k].pointCount; ++i) {
            EXPECT_LT(p.regions[k].points[i].x, dib->biWidth);
            EXPECT_LT(p.regions[k].points[i].y, std::abs(dib->biHeight));
          }
        ++checked;
      }
  // 24 models, 2 panel settings and 8 options make 384 combinations, so a loop cut short shows up
  // here.
  EXPECT_EQ(checked, 24 * 2 * 8);
}

struct SourceCase {
  const char* what;
  WORD model;
  DWORD flags;
  int option;
  const char* picture;
};

const SourceCase kSourceCases[] = {
    {"model 8, two optional trays", 8, 0, 2, "region_select_model8.png"},
    {"model 8, tray open", 8, 0, 10, "region_select_model8_open.png"},
    {"model 24, tray open", 24, 0, 8, "region_select_model24_open.png"},
    {"model 47, three optional trays", 47, 0, 3, "region_select_model47.png"},
    {"model 17 with the panel, one tray", 17, kCapOperationPanel, 1, "region_select_model17.png"},
};

// Clicking at the screen point inside each source area reports that area's
// index, and the area gets the checkerboard mark.
TEST_F(RegionSelect, ClickingEachSourceOfThePicture) {
  for (const SourceCase& row : kSourceCases) {
    SCOPED_TRACE(row.what);
    auto context = std::make_unique<UiContext>();
    context->model.wModelID = row.model;
    context->model.dwCapabilityFlags = row.flags;
    context->dialogLibrary = library_;
    HWND c = Make();
    // The control must exist before this call, which gets only the parent. The table is then read
    // again with the same model, flags and option, so p describes the areas the control was given.
    SetSourcePictureRegions(parent_, row.option, context.get());
    SourcePicture p = ChooseSourcePicture(row.model, row.flags, row.option);
    int first = p.regionCount > 2 ? 1 : 0;  // the placeholder cannot be clicked
    for (int k = first; k < p.regionCount; ++k) {
      SCOPED_TRACE("area " + std::to_string(k));
      POINT inside;
      ASSERT_TRUE(PointOnly(p, k, inside));
      Click(c, inside);
      EXPECT_EQ(Picks(), std::vector<int>{k});
      EXPECT_TRUE(Marked(c, inside)) << "the picked area shows the mark";
      // Area k + 1 has not been clicked yet, so a mark there would mean that the mark spreads past
      // the picked area. The last area has no successor to check.
      if (k + 1 < p.regionCount) {
        POINT next;
        ASSERT_TRUE(PointOnly(p, k + 1, next));
        EXPECT_FALSE(Marked(c, next)) << "only the picked area is marked";
      }
    }
    Keep(row.picture);
    // The placeholder's one point starts no press.
    if (first == 1) {
      Click(c, p.regions[0].points[0]);
      EXPECT_EQ(Picks(), std::vector<int>{});
    }
    DestroyWindow(c);
  }
}

// Every area of every table has a point that only it covers, where the
// region made from it (as the control gets it) holds the point and no
// later region does: no area is hidden under a later one. The clicks
// through the window manager are in the test above, for a few tables.
TEST_F(RegionSelect, EveryAreaOfEveryTableCanBePicked) {
  const WORD models[] = {3, 4, 5, 6, 7, 8, 17, 19, 20, 21, 22, 23, 24, 44, 45, 46, 48, 49, 99};
  int areas = 0;
  for (WORD model : models)
    for (int option : {0, 1, 2, 3, 8, 9, 10, 11}) {
      SourcePicture p = ChooseSourcePicture(model, 0, option);
      SCOPED_TRACE("model " + std::to_string(model) + " option " + std::to_string(option));
      std::vector<HRGN> regions;
      for (int k = 0; k < p.regionCount; ++k)
        regions.push_back(CreatePolygonRgn(p.regions[k].points, p.regions[k].pointCount, WINDING));
      for (int k = p.regionCount > 2 ? 1 : 0; k < p.regionCount; ++k) {
        SCOPED_TRACE("area " + std::to_string(k));
        POINT inside;
        ASSERT_TRUE(PointOnly(p, k, inside));
        // Running through the regions in order and keeping the last hit finds the one that takes
        // the click where several overlap.
        int last = -1;
        for (int j = 0; j < p.regionCount; ++j)
          if (PtInRegion(regions[j], inside.x, inside.y)) last = j;
        EXPECT_EQ(last, k);
        ++areas;
      }
      for (HRGN r : regions) DeleteObject(r);
    }
  // 19 models times 8 options are 152 tables. Each adds at least two areas, since two regions both
  // count and three lose only the placeholder, so at least 304 are expected.
  EXPECT_GT(areas, 300);
}

TEST_F(RegionSelect, ArrowKeysMoveTheMarkAndWrap) {
  auto context = std::make_unique<UiContext>();
  context->model.wModelID = 8;
  context->dialogLibrary = library_;
  HWND c = Make();
  SetSourcePictureRegions(parent_, 1, context.get());  // four areas
  // From 2, right goes to 3 and wraps to 0, down goes to 1, left back to 0, up wraps to 3 and left
  // ends at 2. The focus set next is what brings the key presses to the control.
  SendMessageW(c, RGNCTL_SELECT, 2, 0);
  SetFocus(c);
  struct Row {
    UINT key;
    int pick;
  } rows[] = {{VK_RIGHT, 3}, {VK_RIGHT, 0}, {VK_DOWN, 1}, {VK_LEFT, 0}, {VK_UP, 3}, {VK_LEFT, 2}};
  SourcePicture p = ChooseSourcePicture(8, 0, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE("key " + std::to_string(row.key) + " to " + std::to_string(row.pick));
    g_commands.clear();
    winplat::ui::PressKey(row.key);
    winplat::ui::Run();
    EXPECT_EQ(Picks(), std::vector<int>{row.pick});
    // The keys can reach the placeholder at index 0 although the mouse cannot, but it has no area
    // in which to look for a mark.
    if (row.pick > 0) {
      POINT inside;
      ASSERT_TRUE(PointOnly(p, row.pick, inside));
      EXPECT_TRUE(Marked(c, inside));
    }
  }
  g_commands.clear();
  winplat::ui::PressKey(VK_RETURN);
  winplat::ui::Run();
  EXPECT_EQ(Picks(), std::vector<int>{}) << "other keys pick nothing";
  Keep("region_select_keys.png");
  DestroyWindow(c);
}

TEST_F(RegionSelect, AMissingPictureShowsTheBackgroundAndStillPicks) {
  HWND c = Make(RGNS_UNSCALED | RGNS_NOFOCUSRECT, 100, 60);
  SendMessageW(c, RGNCTL_SETBITMAP, reinterpret_cast<WPARAM>(library_), 9999);
  SendMessageW(c, RGNCTL_SETBKCOLOR, 0, RGB(10, 120, 200));
  SetSquares(c);
  // (5, 50) is outside the three squares, which end at y = 39 or above, so no mark can cover the
  // background there.
  EXPECT_EQ(At(c, 5, 50), RGB(10, 120, 200));
  SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 20));
  SendMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(80, 20));
  EXPECT_EQ(Picks(), std::vector<int>{2});
  EXPECT_TRUE(Marked(c, POINT{80, 20}));
  DestroyWindow(c);
}

}  // namespace
