// The setup page drawn again after one of its dialogs returns through OK:
// the page sets its controls anew at once, before the sheet's own pending
// repaint, and every control must still be on the snapshot. Compared by
// pixels with the page as it opened, only the control that lost the focus,
// the button that has it and the sheet's Apply button may differ.
#include "sheet_devmode.h"
#include "xps_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;  // inclusive
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The boxes round the pixels that differ between `a` and `b`; pixels up to
// two apart belong to one box, so a dotted focus rectangle is one.
std::vector<Box> DifferingBoxes(const xpspages::Image& a, const xpspages::Image& b) {
  std::vector<char> differs(static_cast<size_t>(a.width) * a.height, 0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      differs[static_cast<size_t>(y) * a.width + x] = !std::equal(a.Pixel(x, y), a.Pixel(x, y) + 3, b.Pixel(x, y));
  std::vector<Box> boxes;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!differs[static_cast<size_t>(y) * a.width + x]) continue;
      Box box{x, y, x, y};
      differs[static_cast<size_t>(y) * a.width + x] = 0;
      stack.push_back({x, y});
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        box = Box{std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
        for (int ny = std::max(0, py - 2); ny <= std::min(a.height - 1, py + 2); ++ny)
          for (int nx = std::max(0, px - 2); nx <= std::min(a.width - 1, px + 2); ++nx) {
            char& d = differs[static_cast<size_t>(ny) * a.width + nx];
            if (d) {
              d = 0;
              stack.push_back({nx, ny});
            }
          }
      }
      boxes.push_back(box);
    }
  return boxes;
}

class SheetRepaint : public brnt::testing::OfficeSheetHost {};

TEST_F(SheetRepaint, TheSetupPageIsDrawnWholeAfterADialogsOk) {
  brnt::testing::HostResult opened = Sheet("opened", "snapshot opened\ncancel\n");
  ASSERT_EQ(opened.rc, 0) << opened.err << opened.out;
  const xpspages::Image before = Shot("opened");
  ASSERT_GT(before.width, 300);
  struct Row {
    const char* what;
    const char* button;
  } rows[] = {{"paper options", "117"}, {"layout options", "122"}, {"version", "442"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string shot = std::string("after-") + row.button;
    brnt::testing::HostResult r =
        Sheet(shot, std::string("click ") + row.button + "\nclick 1\nsnapshot " + shot + "\ncancel\n");
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    const xpspages::Image after = Shot(shot);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    const std::vector<Box> boxes = DifferingBoxes(before, after);
    std::string where;
    for (size_t i = 0; i < std::min<size_t>(boxes.size(), 8); ++i) {
      const Box& box = boxes[i];
      where += " " + std::to_string(box.left) + "," + std::to_string(box.top) + " " + std::to_string(box.Width()) +
               "x" + std::to_string(box.Height());
    }
    EXPECT_LE(boxes.size(), 3u) << "the box that had the focus, the button that has it and Apply at most:" << where;
    for (const Box& box : boxes) {
      EXPECT_LE(box.Width(), 150) << "at " << box.left << "," << box.top;
      EXPECT_LE(box.Height(), 30) << "at " << box.left << "," << box.top;
    }
  }
}

}  // namespace
