// The layout preview's pictures from the driver's own resource library,
// written to PNG and checked by pixels: where the miniature pages are,
// which cell shows page 1, where the reading arrow starts and ends, the
// booklet's stack, fold and pages, and the poster's cut lines and tiles.
#include "custom_controls.h"
#include "layout_preview.h"

#include "../ui/ui_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The control's client size in these tests. Pixels copies exactly this area and finds a pixel at y
// * kW + x, so the window made in SetUp has to keep the same size.
constexpr int kW = 280, kH = 260;

// Colours of the pictures (see data/resources/pictures/layout).
constexpr COLORREF kPaper = RGB(250, 250, 250);  // a page's background
constexpr COLORREF kSky = RGB(140, 185, 240);    // the photo on page 1
constexpr COLORREF kOrange = RGB(240, 140, 40);  // the picture on other pages
constexpr COLORREF kCutRed = RGB(210, 30, 30);   // poster cut lines
constexpr COLORREF kStackGrey = RGB(128, 128, 128);

// Tells pure arrow blue from everything else in a cell. Black digits fail because their blue is
// below 120, and kSky fails because its red is 140.
bool IsArrow(COLORREF c) { return GetRValue(c) < 10 && GetBValue(c) >= 120 && GetGValue(c) < 110; }
// The arrow's blue ANDed onto any colour of a page keeps no red and little
// green.
bool IsMark(COLORREF c) { return GetRValue(c) < 10 && GetGValue(c) < 110 && c != RGB(0, 0, 0); }

// A rectangle whose four edges are inclusive. It starts inside out, with left and top at 1048576
// and right and bottom at -1, so the first Add sets all four edges and a loop over an empty box
// runs zero times.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
  // Halves round down, so left 10 and right 15 give 12. The result means something only after at
  // least one Add.
  POINT Centre() const { return POINT{(left + right) / 2, (top + bottom) / 2}; }
  // Takes either single pixels, as the flood fill does, or two opposite corners to make a
  // rectangle. In the second use count is 2 and says nothing about the area.
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
    ++count;
  }
};

// A picture of the control's client area, read once.
class Pixels {
 public:
  // Copies the client area into memory once, so the many pixel tests that follow do not each ask
  // GDI. UpdateWindow first has any pending WM_PAINT handled; without it the copy could show the
  // picture before the last change.
  Pixels(HWND hwnd) {
    UpdateWindow(hwnd);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kW;
    // A negative height makes the bitmap top-down, so row 0 is the top of the control. With 32
    // bits a pixel the rows have no padding, and p[k] can run straight through all of them.
    bmi.bmiHeader.biHeight = -kH;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, copy);
    HDC dc = GetDC(hwnd);
    BitBlt(mem, 0, 0, kW, kH, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    px_.resize(kW * kH);
    const auto* p = static_cast<const DWORD*>(bits);
    // A DIB pixel holds red in bits 16 to 23, while a COLORREF holds it in the lowest byte. kSky
    // is read as 0x8CB9F0 and has to become 0xF0B98C to compare equal with RGB(140, 185, 240). The
    // masks also drop the unused top byte.
    for (int k = 0; k < kW * kH; ++k) px_[k] = RGB((p[k] >> 16) & 0xFF, (p[k] >> 8) & 0xFF, p[k] & 0xFF);
    // The copy has to leave the DC before it can be deleted. The bits belong to the bitmap, so
    // they are read out before this point.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(copy);
  }
  // Outside the picture the answer is CLR_INVALID, which equals no picture colour and fails
  // IsArrow, IsMark and IsBlack. Callers may therefore use boxes and neighbours that reach past an
  // edge.
  COLORREF At(int x, int y) const { return (x < 0 || y < 0 || x >= kW || y >= kH) ? CLR_INVALID : px_[y * kW + x]; }
  // Connected areas of one colour, largest first, those of `minimum`
  // pixels or more.
  std::vector<Box> Areas(COLORREF colour, int minimum) const {
    // One flag for each pixel, set when the pixel is put on the list rather than when it is taken
    // off, so that a pixel reached from two neighbours is counted once.
    std::vector<int> seen(kW * kH, 0);
    std::vector<Box> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (seen[y * kW + x] || At(x, y) != colour) continue;
        Box b;
        // A flood fill with its own list instead of recursion, so a large area cannot use up the
        // stack. It steps to the four direct neighbours, so areas that meet only at a corner stay
        // separate.
        std::vector<POINT> todo{{x, y}};
        seen[y * kW + x] = 1;
        while (!todo.empty()) {
          POINT p = todo.back();
          todo.pop_back();
          b.Add(p.x, p.y);
          const POINT next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
          // At is asked before seen is indexed. For a neighbour outside the picture it returns
          // CLR_INVALID, the test stops there, and seen is not read out of range.
          for (POINT q : next)
            if (At(q.x, q.y) == colour && !seen[q.y * kW + q.x]) {
              seen[q.y * kW + q.x] = 1;
              todo.push_back(q);
            }
        }
        if (b.count >= minimum) out.push_back(b);
      }
    // Areas of equal size keep the order in which the scan met them, by their topmost row and then
    // from the left, so the result does not vary between runs.
    std::stable_sort(out.begin(), out.end(), [](const Box& a, const Box& b) { return a.count > b.count; });
    return out;
  }
  // Each true result adds 1. Parts of the box outside the picture add nothing for the colour tests
  // used here.
  int Count(const Box& in, bool (*test)(COLORREF)) const {
    int n = 0;
    for (int y = in.top; y <= in.bottom; ++y)
      for (int x = in.left; x <= in.right; ++x) n += test(At(x, y));
    return n;
  }
  int CountColour(const Box& in, COLORREF c) const {
    int n = 0;
    for (int y = in.top; y <= in.bottom; ++y)
      for (int x = in.left; x <= in.right; ++x) n += At(x, y) == c;
    return n;
  }

 private:
  std::vector<COLORREF> px_;
};

// A square of 2r + 1 pixels a side around p: with r 3 it covers 49 pixels, which leaves room for
// an arrow or digit drawn a little off the expected point.
Box Around(POINT p, int r) {
  Box b;
  b.Add(p.x - r, p.y - r);
  b.Add(p.x + r, p.y + r);
  return b;
}

// One full set of values for Show. A test changes just the fields it is about. Widths and heights
// are given for portrait, and Show swaps them when orientation is 2.
struct Settings {
  // The tests use 0 for pages on a sheet, 1 for a booklet and 2 for a poster.
  WORD mode = 0;
  WORD orientation = 1;
  WORD nupCode = 1;
  // 0 is the default order, without numbers or arrow. 1 to 4 are LRLR, LLRR, RLRL and RRLL.
  WORD order = 0;
  // Sizes are in tenths of a millimetre, so 2100 by 2970 is 210 by 297 mm.
  WORD outputWidth = 2100, outputHeight = 2970;  // A4
  WORD limitWidth = 2970, limitHeight = 4200;
  // Binding counts the sides as 1 left, 2 top, 3 right and 4 bottom, with 0 for none. The strip
  // shown for the gutter lies along that side.
  WORD duplex = 0, binding = 0, gutter = 0;
  WORD colour = 1;
  WORD rightToLeft = 0, twoPages = 0;
  // Signed, because -1 is a real setting: the booklet cases expect 7 stack lines for it, against
  // 4, 6, 8 and 10 for signatures 1 to 4.
  LONG signature = -1;
  // A posterPages of 0xFFFF stands for a custom poster, whose tiles are given by posterAcross and
  // posterDown.
  WORD posterPages = 4, posterAcross = 2, posterDown = 2, posterSheetOrientation = 1;
  WORD cropMarks = 0, overlap = 0, overlapWidth = 0;
  WORD a3Frame = 1;
};

class LayoutPreviewPicture : public ui_test::UiTest {
 protected:
  // The window class has to be registered before the preview can be created. A failed ASSERT
  // leaves the later handles null, which TearDown allows for.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    // The parent is 20 pixels larger than the control each way, which leaves a margin of 10 around
    // it. WS_CLIPCHILDREN keeps the parent from painting over the preview.
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kW + 20, kH + 20,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    preview_ = CreateWindowExW(0, u"ZEMLAYOUTPREVIEW_CTL", u"", WS_CHILD | WS_VISIBLE, 10, 10, kW, kH, parent_,
                               reinterpret_cast<HMENU>(30), nullptr, nullptr);
    ASSERT_NE(preview_, nullptr);
    // Loaded as data, so its resources can be read while none of its code runs.
    pictures_ = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(pictures_, nullptr);
  }
  // The order matters. Destroying the parent also destroys the preview, and that comes before the
  // library whose pictures it draws is freed and before its class is unregistered, which fails
  // while a window of the class exists.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    if (pictures_) FreeLibrary(pictures_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }

 public:
  // Sends every value on each call, so nothing is left over from an earlier picture in the same
  // test, and asks for the repaint last, when all of them are in place. It is public because
  // CheckPagesPerSheet is not a member of the fixture.
  Pixels Show(const Settings& s, const std::string& name) {
    auto send = [this](UINT m, WPARAM w, LPARAM l) { SendMessageW(preview_, m, w, l); };
    send(LPV_SETMODE, s.mode, 0);
    // The low word is the width and the high word the height. In landscape the limits 2970 by 4200
    // go out as 4200 by 2970.
    send(LPV_SETLIMITSIZE, 0,
         s.orientation == 2 ? MAKELPARAM(s.limitHeight, s.limitWidth) : MAKELPARAM(s.limitWidth, s.limitHeight));
    send(LPV_SETORIENTATION, 0, s.orientation);
    // The paper size stays A4 whatever the case says. Cases that need another sheet change the
    // output size instead.
    send(LPV_SETPAPERSIZE, 0, s.orientation == 2 ? MAKELPARAM(2970, 2100) : MAKELPARAM(2100, 2970));
    send(LPV_SETBORDER, 0, 1);
    // The code goes in the low word and the order in the high word: a 2 by 2 grid in order LRLR is
    // 0x00010202.
    send(LPV_SETNUP, 0, MAKELPARAM(s.nupCode, s.order));
    send(LPV_SETOUTPUTSIZE, 0,
         s.orientation == 2 ? MAKELPARAM(s.outputHeight, s.outputWidth) : MAKELPARAM(s.outputWidth, s.outputHeight));
    send(LPV_SETDUPLEX, s.duplex, 0);
    send(LPV_SETBINDING, s.binding, s.gutter);
    send(LPV_SETRIGHTTOLEFT, s.rightToLeft, 0);
    send(LPV_SETTWOPAGES, s.twoPages, 0);
    send(LPV_SETPOSTER, s.posterPages, MAKELPARAM(s.posterAcross, s.posterDown));
    send(LPV_SETCROPMARKS, s.cropMarks, 0);
    send(LPV_SETOVERLAP, s.overlap, 0);
    send(LPV_SETOVERLAPWIDTH, s.overlapWidth, 0);
    send(LPV_SETPOSTERORIENT, s.posterSheetOrientation, 0);
    // Sent on each call rather than once in SetUp, because MissingPicturesAreSkipped exchanges
    // pictures_ before it calls Show.
    send(LPV_SETRESOURCES, reinterpret_cast<WPARAM>(pictures_), 0);
    send(LPV_SETCOLOR, s.colour, 0);
    send(LPV_SETSIGNATURE, 0, s.signature);
    send(LPV_SETA3FRAME, s.a3Frame, 0);
    // wParam has to be 1. With 0 the control keeps showing the old picture.
    send(LPV_REPAINT, 1, 0);
    // The PNG shows the parent with its margin, for a person to look at. The returned Pixels hold
    // just the control, so their coordinates start at its own corner.
    EXPECT_TRUE(winplat::ui::WriteWindowPicture(parent_, (PictureDir() / ("layout-" + name + ".png")).string()));
    return Pixels(preview_);
  }

 protected:
  HWND parent_ = nullptr, preview_ = nullptr;
  HMODULE pictures_ = nullptr;
};

}  // namespace

namespace {

// Groups boxes into rows and columns by their top and left edges.
struct Cells {
  std::vector<int> lefts, tops;
  // Edges up to 2 pixels apart count as the same line, so rounding in the layout makes no extra
  // column: after 40, an edge at 42 is dropped and one at 43 is new. Sorting makes the position in
  // the list the column or row number.
  static void Insert(std::vector<int>& v, int x) {
    for (int e : v)
      if (std::abs(e - x) <= 2) return;
    v.push_back(x);
    std::sort(v.begin(), v.end());
  }
  // Uses the same tolerance of 2 as Insert and gives -1 for an edge that matches none of the
  // lines.
  static int Index(const std::vector<int>& v, int x) {
    for (size_t i = 0; i < v.size(); ++i)
      if (std::abs(v[i] - x) <= 2) return static_cast<int>(i);
    return -1;
  }
  explicit Cells(const std::vector<Box>& boxes) {
    for (const Box& b : boxes) {
      Insert(lefts, b.left);
      Insert(tops, b.top);
    }
  }
  int Column(const Box& b) const { return Index(lefts, b.left); }
  int Row(const Box& b) const { return Index(tops, b.top); }
};

bool IsBlack(COLORREF c) { return c == RGB(0, 0, 0); }

// One sheet to check: the code to send and the grid it should give. The code 0x0302 means 3
// columns and 2 rows, while a plain 6 in landscape gives 2 columns and 3 rows.
struct Count {
  const char* name;
  WORD orientation;
  WORD code;  // as the page sends it: columns << 8 | rows, or the count
  int columns, rows;
};

// Each count in the default order (no numbers, no arrow) and in the four
// reading orders: page 1's photo in the first cell, a number in every
// cell, the arrow from page 1 to the last page.
void CheckPagesPerSheet(LayoutPreviewPicture& t, const Count& n) {
  // Indexed by the order's number, so that order 1 finds LRLR. The first entry only holds the
  // place of the default order.
  const char* orders[] = {"", "LRLR", "LLRR", "RLRL", "RRLL"};
  Settings s;
  s.orientation = n.orientation;
  s.nupCode = n.code;
  s.order = 0;
  const std::string base = std::string("nup-") + n.name;
  // The default order comes first because no arrow or number breaks up the page backgrounds, so
  // each page is one clean area. The cells found here are used again for the four ordered
  // pictures.
  Pixels plain = t.Show(s, base + "-default");
  std::vector<Box> cells = plain.Areas(kPaper, 12);
  {
    SCOPED_TRACE(base + " default order");
    // Later steps rely on one box for each page, so a wrong number ends the check here.
    ASSERT_EQ(static_cast<int>(cells.size()), n.columns * n.rows);
    Cells grid(cells);
    EXPECT_EQ(static_cast<int>(grid.lefts.size()), n.columns);
    EXPECT_EQ(static_cast<int>(grid.tops.size()), n.rows);
    int firstPages = 0, otherPages = 0, arrows = 0, numbers = 0;
    for (const Box& c : cells) {
      // Counts cells that show the colour, not pixels: each comparison adds 0 or 1. The arrow and
      // number totals below do add up pixels, because they have to be zero.
      firstPages += plain.CountColour(c, kSky) > 0;
      otherPages += plain.CountColour(c, kOrange) > 0;
      arrows += plain.Count(c, IsArrow);
      // Looks where a page number would stand: from the cell's left edge to 6 pixels in, and from
      // 1 to 7 pixels below its top.
      numbers += plain.Count(Around(POINT{c.left + 3, c.top + 4}, 3), IsBlack);
    }
    EXPECT_EQ(firstPages, 1) << "only page 1 shows its photo";
    EXPECT_EQ(otherPages, n.columns * n.rows - 1) << "every other page its own picture";
    EXPECT_EQ(arrows, 0) << "no order, no arrow";
    EXPECT_EQ(numbers, 0) << "no order, no page numbers";
  }
  for (WORD order = 1; order <= 4; ++order) {
    SCOPED_TRACE(base + " " + orders[order]);
    s.order = order;
    Pixels p = t.Show(s, base + "-" + orders[order]);
    // Built from the default picture's cells, since the arrow may split the backgrounds in this
    // one.
    Cells grid(cells);
    // Where page 1 and the last page must be.
    const bool rightFirst = order >= 3;
    // The first and last page lie in opposite corners. For 3 columns and 2 rows in RLRL, page 1 is
    // at row 0, column 2 and page 6 at row 1, column 0.
    int firstRow = 0, firstColumn = rightFirst ? n.columns - 1 : 0;
    int lastRow = n.rows - 1, lastColumn = rightFirst ? 0 : n.columns - 1;
    // With a single column there is no right side to begin from, so the right-first orders run
    // upwards instead: page 1 is the lower cell and page 2 the upper one.
    if (n.columns == 1 && n.rows == 2 && rightFirst) {
      firstRow = 1;
      lastRow = 0;
    }
    const Box* first = nullptr;
    const Box* last = nullptr;
    for (const Box& c : cells) {
      const bool isFirst = grid.Row(c) == firstRow && grid.Column(c) == firstColumn;
      if (isFirst) first = &c;
      if (grid.Row(c) == lastRow && grid.Column(c) == lastColumn) last = &c;
      // Tests both directions at once: the photo has to be in the first cell and must be absent
      // from the others.
      EXPECT_EQ(p.CountColour(c, kSky) > 0, isFirst) << "page 1's photo, cell " << grid.Row(c) << "," << grid.Column(c);
      EXPECT_GT(p.Count(Around(POINT{c.left + 3, c.top + 4}, 3), IsBlack), 0)
          << "a page number in cell " << grid.Row(c) << "," << grid.Column(c);
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // IsMark is used rather than IsArrow because the arrow lies over page pictures, and the mixed
    // colour may be darker than the arrow's own blue.
    EXPECT_GT(p.Count(Around(first->Centre(), 3), IsMark), 0) << "the arrow starts on page 1";
    EXPECT_GT(p.Count(Around(last->Centre(), 3), IsMark), 0) << "the arrow ends on the last page";
  }
}

TEST_F(LayoutPreviewPicture, TwoAndFourPerSheet) {
  for (const Count& n : {Count{"2", 1, 0x0201, 2, 1}, Count{"4", 1, 0x0202, 2, 2}}) CheckPagesPerSheet(*this, n);
}
TEST_F(LayoutPreviewPicture, SixAndEightPerSheet) {
  for (const Count& n : {Count{"6", 1, 0x0302, 3, 2}, Count{"8", 1, 0x0402, 4, 2}}) CheckPagesPerSheet(*this, n);
}
TEST_F(LayoutPreviewPicture, NineAndSixteenPerSheet) {
  for (const Count& n : {Count{"9", 1, 0x0303, 3, 3}, Count{"16", 1, 0x0404, 4, 4}}) CheckPagesPerSheet(*this, n);
}
// Counts by the table rather than by grid, and the sheet in landscape.
TEST_F(LayoutPreviewPicture, PagesPerSheetInLandscape) {
  // A plain 2 or 6 leaves the grid to the control, which turns it with the sheet: 1 by 2 and 2 by
  // 3. The explicit 0x0202 stays 2 by 2.
  for (const Count& n :
       {Count{"2-landscape", 2, 2, 1, 2}, Count{"6-landscape", 2, 6, 2, 3}, Count{"4-landscape", 2, 0x0202, 2, 2}})
    CheckPagesPerSheet(*this, n);
}

// Areas that touch (the arrow cuts a page's background in two) as one.
std::vector<Box> Merged(std::vector<Box> boxes) {
  // Starts over after every join, because the erase moves the later boxes and the grown box may
  // now touch one that was passed before.
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < boxes.size() && !again; ++i)
      for (size_t j = i + 1; j < boxes.size() && !again; ++j) {
        const Box &a = boxes[i], &b = boxes[j];
        // Boxes join when the gap is small in both directions. With one box ending at x 20,
        // another starting at 23 still joins it and one starting at 24 does not.
        if (a.left - 3 <= b.right && b.left - 3 <= a.right && a.top - 3 <= b.bottom && b.top - 3 <= a.bottom) {
          // Adding two corners widens the box but raises count by just 2, so count is no longer a
          // number of pixels after a join.
          boxes[i].Add(b.left, b.top);
          boxes[i].Add(b.right, b.bottom);
          boxes.erase(boxes.begin() + static_cast<long>(j));
          again = true;
        }
      }
  }
  return boxes;
}

// Rows of stack-edge grey under the booklet (or columns beside it), counted
// along a line from `from` outwards.
int StackLines(const Pixels& p, POINT from, int dx, int dy) {
  // Counts the changes from another colour to grey, so a line two pixels thick counts once: grey,
  // grey, white, grey makes 2. The walk stops after 24 pixels.
  int lines = 0;
  bool inLine = false;
  for (int k = 0; k < 24; ++k) {
    const bool grey = p.At(from.x + dx * k, from.y + dy * k) == kStackGrey;
    if (grey && !inLine) ++lines;
    inLine = grey;
  }
  return lines;
}

TEST_F(LayoutPreviewPicture, Booklets) {
  struct Case {
    const char* name;
    WORD orientation, twoPages, rightToLeft;
    LONG signature;
    int pages;       // page pictures seen
    int firstIndex;  // page 1 among them in reading order (rows top to bottom, then left to right)
    int stackLines;  // sheet edges of the stack
  };
  // The expected lines follow the signature as 2n + 2, from 4 for signature 1 to 10 for signature
  // 4, and are 7 for -1. Right to left moves page 1 to index 1 in portrait and changes nothing in
  // landscape.
  const Case cases[] = {
      {"booklet-portrait", 1, 0, 0, -1, 2, 0, 7},
      {"booklet-portrait-right-to-left", 1, 0, 1, -1, 2, 1, 7},
      {"booklet-portrait-signature-1", 1, 0, 0, 1, 2, 0, 4},
      {"booklet-portrait-signature-2", 1, 0, 0, 2, 2, 0, 6},
      {"booklet-portrait-signature-3", 1, 0, 0, 3, 2, 0, 8},
      {"booklet-portrait-signature-4", 1, 0, 0, 4, 2, 0, 10},
      {"booklet-portrait-two-pages", 1, 1, 0, -1, 4, 0, 7},
      {"booklet-portrait-two-pages-right-to-left", 1, 1, 1, -1, 4, 1, 7},
      {"booklet-landscape", 2, 0, 0, -1, 2, 0, 7},
      {"booklet-landscape-right-to-left-ignored", 2, 0, 1, 2, 2, 0, 6},
      {"booklet-landscape-two-pages", 2, 1, 0, 3, 4, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.mode = 1;
    s.orientation = c.orientation;
    s.twoPages = c.twoPages;
    s.rightToLeft = c.rightToLeft;
    s.signature = c.signature;
    Pixels p = Show(s, c.name);
    // The reading arrow cuts through the backgrounds, so the pieces have to be joined before pages
    // are counted.
    std::vector<Box> pages = Merged(p.Areas(kPaper, 10));
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
    // Areas sorted by size, but firstIndex counts in reading order. Tops within 2 pixels of each
    // other are taken as one row.
    std::sort(pages.begin(), pages.end(),
              [](const Box& a, const Box& b) { return std::abs(a.top - b.top) > 2 ? a.top < b.top : a.left < b.left; });
    for (int i = 0; i < c.pages; ++i)
      EXPECT_EQ(p.CountColour(pages[i], kSky) > 0, i == c.firstIndex) << "page picture " << i;
    // The stack lies below a booklet opened sideways and beside one opened
    // upwards; it is counted through the middle of the spread.
    Box all;
    for (const Box& b : pages) {
      all.Add(b.left, b.top);
      all.Add(b.right, b.bottom);
    }
    // Two pages on each booklet page turn the spread, so the stack changes sides: portrait has it
    // below, portrait with two pages beside, landscape beside and landscape with two pages below.
    const bool below = (c.orientation == 1) != (c.twoPages != 0);
    // Starts 3 pixels outside the pages, so that their own edge is not taken for part of the
    // stack.
    int lines = below ? StackLines(p, POINT{all.Centre().x, all.bottom + 3}, 0, 1)
                      : StackLines(p, POINT{all.right + 3, all.Centre().y}, 1, 0);
    EXPECT_EQ(lines, c.stackLines);
    EXPECT_GT(p.Count(all, IsMark), 20) << "the reading arrow over the pages";
  }
}

TEST_F(LayoutPreviewPicture, Posters) {
  struct Case {
    const char* name;
    WORD orientation, pages, across, down, crop, overlap, overlapWidth;
    int columns, rows;  // tiles the cut lines make
  };
  const Case cases[] = {
      {"poster-2-portrait", 1, 2, 1, 2, 0, 0, 0, 1, 2},
      {"poster-2-landscape", 2, 2, 2, 1, 0, 0, 0, 2, 1},
      {"poster-4", 1, 4, 2, 2, 0, 0, 0, 2, 2},
      {"poster-4-crop-marks", 1, 4, 2, 2, 1, 0, 0, 2, 2},
      {"poster-4-overlap", 1, 4, 2, 2, 0, 1, 100, 2, 2},
      {"poster-9", 1, 9, 3, 3, 0, 0, 0, 3, 3},
      {"poster-custom-3x2", 1, 0xFFFF, 3, 2, 1, 1, 50, 3, 2},
      {"poster-custom-4x4-landscape", 2, 0xFFFF, 4, 4, 0, 0, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.mode = 2;
    s.orientation = c.orientation;
    s.posterPages = c.pages;
    s.posterAcross = c.across;
    s.posterDown = c.down;
    s.posterSheetOrientation = c.orientation;
    s.cropMarks = c.crop;
    s.overlap = c.overlap;
    s.overlapWidth = c.overlapWidth;
    Pixels p = Show(s, c.name);
    Box all;
    all.Add(0, 0);
    all.Add(kW - 1, kH - 1);
    // The cut lines' positions, left to right and top to bottom. A column or row counts as a line
    // when more than 20 of its pixels are red, which passes over the few red pixels where it
    // merely crosses other lines.
    std::vector<int> xs, ys;
    for (int x = 0; x < kW; ++x) {
      int n = 0;
      for (int y = 0; y < kH; ++y) n += p.At(x, y) == kCutRed;
      // A line may be several pixels thick, and only its first column is kept: red at 100, 101 and
      // 102 gives 100.
      if (n > 20 && (xs.empty() || x - xs.back() > 3)) xs.push_back(x);
    }
    for (int y = 0; y < kH; ++y) {
      int n = 0;
      for (int x = 0; x < kW; ++x) n += p.At(x, y) == kCutRed;
      if (n > 20 && (ys.empty() || y - ys.back() > 3)) ys.push_back(y);
    }
    // n tiles have n - 1 cuts between them, so 3 by 2 tiles need two vertical lines and one
    // horizontal line.
    EXPECT_EQ(static_cast<int>(xs.size()), c.columns - 1) << "vertical cut lines";
    EXPECT_EQ(static_cast<int>(ys.size()), c.rows - 1) << "horizontal cut lines";
    EXPECT_GT(p.CountColour(all, kSky), 0) << "the page spread over the tiles";
    const int hatch = p.CountColour(all, RGB(226, 232, 240));
    EXPECT_EQ(hatch > 0, c.overlap != 0) << "overlap strips";
    // The arrow from the first tile's centre to the last one's: the
    // poster's edges are found on the cut lines' far sides.
    if (!xs.empty() && !ys.empty()) {
      // Walks inwards from each side of the control to the poster's black edge. The walk runs 8
      // pixels beside a cut line, where the red does not hide that edge.
      int left = 0, right = kW - 1, top = 0, bottom = kH - 1;
      while (left < kW && !IsBlack(p.At(left, ys[0] + 8))) ++left;
      while (right > 0 && !IsBlack(p.At(right, ys[0] + 8))) --right;
      while (top < kH && !IsBlack(p.At(xs[0] + 8, top))) ++top;
      while (bottom > 0 && !IsBlack(p.At(xs[0] + 8, bottom))) --bottom;
      // The first tile reaches from the poster's edge to the first cut: an edge at 40 and a cut at
      // 100 put its centre at 70. The last tile is measured from the last cut in the same way.
      const POINT first{(left + xs.front()) / 2, (top + ys.front()) / 2};
      const POINT last{(xs.back() + right) / 2, (ys.back() + bottom) / 2};
      EXPECT_GT(p.Count(Around(first, 4), IsMark), 0) << "the arrow starts on the first tile";
      EXPECT_GT(p.Count(Around(last, 4), IsMark), 0) << "the arrow ends on the last tile";
    }
    // A crop mark is a black tick across the line at its far end, just
    // inside the poster's edge, which is found beside the line.
    for (int x : xs) {
      // Climbs from the bottom of the control, 8 pixels beside the cut line, to the poster's lower
      // edge. The tick is then looked for one row above it.
      int edge = kH - 1;
      while (edge > 0 && !IsBlack(p.At(x + 8, edge))) --edge;
      int tick = 0;
      // Nine pixels across the line are tested and five have to be black, so the line's own width
      // or a stray dark pixel does not pass for a tick.
      for (int k = -4; k <= 4; ++k) tick += IsBlack(p.At(x + k, edge - 1));
      EXPECT_EQ(tick >= 5, c.crop != 0) << "crop mark at the bottom of the cut line at x " << x;
    }
    for (int y : ys) {
      // The same search turned sideways: in from the right to the poster's edge, then along the
      // column just inside it.
      int edge = kW - 1;
      while (edge > 0 && !IsBlack(p.At(edge, y + 8))) --edge;
      int tick = 0;
      for (int k = -4; k <= 4; ++k) tick += IsBlack(p.At(edge - 1, y + k));
      EXPECT_EQ(tick >= 5, c.crop != 0) << "crop mark at the right of the cut line at y " << y;
    }
  }
}

TEST_F(LayoutPreviewPicture, DuplexCornerAndBindingGutter) {
  constexpr COLORREF kFold = RGB(200, 225, 200);   // the duplex mark's turned corner
  constexpr COLORREF kHatch = RGB(226, 232, 240);  // the gutter strip
  struct Case {
    const char* name;
    WORD duplex, binding, gutter;
    int corner;  // where the duplex mark is: -1 none, 0 bottom-right, 1 bottom-left, 2 top-right
    int strip;   // the gutter's side: 0 none, 1 left, 2 top, 3 right, 4 bottom
  };
  // The mark moves with the binding: bottom right without one, bottom left when bound on the
  // right, and top right when duplex is 2 and the binding is at the bottom.
  const Case cases[] = {
      {"nup-4-duplex", 1, 0, 0, 0, 0},
      {"nup-4-duplex-bound-right", 1, 3, 100, 1, 3},
      {"nup-4-duplex-bound-bottom", 2, 4, 100, 2, 4},
      {"nup-4-bound-left", 0, 1, 200, -1, 1},
      {"nup-4-bound-top", 0, 2, 200, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.nupCode = 0x0202;
    s.order = 1;
    s.duplex = c.duplex;
    s.binding = c.binding;
    s.gutter = c.gutter;
    Pixels p = Show(s, c.name);
    // Pure white is the sheet itself, as the pages on it are 250 grey. The largest white area runs
    // around the pages, so its bounding box serves as the sheet's outline.
    std::vector<Box> sheet = p.Areas(RGB(255, 255, 255), 200);
    ASSERT_FALSE(sheet.empty());
    const Box& in = sheet[0];
    const int third = (in.right - in.left) / 3, thirdDown = (in.bottom - in.top) / 3;
    // Counts fold pixels in a square that reaches from 22 pixels inside the sheet's corner to 2
    // outside it. With the right edge at 200 it spans 178 to 202.
    auto corner = [&](int k) {
      Box b;
      if (k == 0) b.Add(in.right - 22, in.bottom - 22), b.Add(in.right + 2, in.bottom + 2);
      if (k == 1) b.Add(in.left - 2, in.bottom - 22), b.Add(in.left + 22, in.bottom + 2);
      if (k == 2) b.Add(in.right - 22, in.top - 2), b.Add(in.right + 2, in.top + 22);
      return p.CountColour(b, kFold);
    };
    // A corner value of -1 equals no k, so such a case requires all three corners to be free of
    // the mark.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(corner(k) > 0, k == c.corner) << "duplex mark at corner " << k;
    // Index 0 stays empty so that the other indexes match the strip numbers, 1 left to 4 bottom.
    Box sides[5];
    // Each side's middle third, so a strip along one side is not seen at
    // the ends of the next.
    sides[1].Add(in.left, in.top + thirdDown), sides[1].Add(in.left + third, in.bottom - thirdDown);
    sides[2].Add(in.left + third, in.top), sides[2].Add(in.right - third, in.top + thirdDown);
    sides[3].Add(in.right - third, in.top + thirdDown), sides[3].Add(in.right, in.bottom - thirdDown);
    sides[4].Add(in.left + third, in.bottom - thirdDown), sides[4].Add(in.right - third, in.bottom);
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(p.CountColour(sides[k], kHatch) > 0, k == c.strip) << "gutter strip on side " << k;
  }
}

TEST_F(LayoutPreviewPicture, MonochromePagesShowNoColour) {
  Settings s;
  s.nupCode = 0x0202;
  s.order = 2;
  s.colour = 0;
  Pixels p = Show(s, "nup-4-monochrome");
  Box all;
  all.Add(0, 0);
  all.Add(kW - 1, kH - 1);
  EXPECT_EQ(p.CountColour(all, kSky), 0);
  EXPECT_EQ(p.CountColour(all, kOrange), 0);
  // In monochrome the page background is 246 grey instead of kPaper. The arrow of order 2 still
  // cuts it, hence the join.
  EXPECT_EQ(Merged(p.Areas(RGB(246, 246, 246), 10)).size(), 4u) << "four grey pages";
}

// Values no page sends draw a safe picture or none, never outside the
// control and never a crash.
TEST_F(LayoutPreviewPicture, MalformedValuesDrawSafely) {
  struct Case {
    const char* name;
    WORD mode, nupCode, orientation, outputWidth, outputHeight, limitWidth, limitHeight, posterPages;
    LONG signature;
  };
  // Each row spoils one or two values and leaves the others usable, so a failure points at the
  // value named.
  const Case cases[] = {
      {"unknown mode", 7, 4, 1, 2100, 2970, 2970, 4200, 4, -1},
      {"unknown count", 0, 5, 1, 2100, 2970, 2970, 4200, 4, -1},
      {"grid with no rows", 0, 0x0300, 1, 2100, 2970, 2970, 4200, 4, -1},
      {"no limits", 0, 4, 1, 2100, 2970, 0, 0, 4, -1},
      {"no paper", 0, 4, 1, 0, 0, 2970, 4200, 4, -1},
      {"booklet without paper", 1, 1, 1, 0, 0, 2970, 4200, 4, -1},
      {"booklet, signature 9", 1, 1, 1, 2100, 2970, 2970, 4200, 4, 9},
      {"poster of no tiles", 2, 1, 1, 2100, 2970, 2970, 4200, 0xFFFF, -1},
      {"poster without limits", 2, 1, 2, 2100, 2970, 0, 0, 9, -1},
      {"huge paper", 0, 0x1010, 1, 0xFFFF, 0xFFFF, 1, 1, 4, -1},
      {"poster of huge tiles", 2, 1, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.mode = c.mode;
    s.nupCode = c.nupCode;
    s.order = 1;
    s.orientation = c.orientation;
    s.outputWidth = c.outputWidth;
    s.outputHeight = c.outputHeight;
    s.limitWidth = c.limitWidth;
    s.limitHeight = c.limitHeight;
    s.posterPages = c.posterPages;
    // Custom tile counts are 0 by 0 except in the last case, which asks for 65535 by 65535. A
    // poster with a fixed number of pages does not depend on them here.
    s.posterAcross = c.posterPages == 0xFFFF && c.outputWidth == 0xFFFF ? 0xFFFF : 0;
    s.posterDown = s.posterAcross;
    s.overlap = 1;
    s.overlapWidth = 200;
    s.signature = c.signature;
    s.a3Frame = 0;
    Pixels p = Show(s, std::string("malformed-") + c.name);
    // Show turns the border on, so the corner pixel proves that painting took place even where no
    // picture can be drawn.
    EXPECT_EQ(p.At(0, 0), GetSysColor(COLOR_BTNSHADOW)) << "the frame is drawn";
  }
}

// A booklet whose picture comes out at exactly 110 x 78 pixels is drawn at
// 119 x 81; one pixel less of client height gives 109 x 77 as it comes.
// The spread's frame runs from the picture's first pixel to its last but
// one.
TEST_F(LayoutPreviewPicture, TheBookletOfOneSizeIsDrawnLarger) {
  struct Case {
    int clientHeight;
    int width, height;
  };
  for (const Case& c : {Case{159, 119, 81}, Case{158, 109, 77}}) {
    SCOPED_TRACE(c.clientHeight);
    // The width stays 200 and just the height differs between the two cases. Pixels still copies
    // kW by kH, so the search below keeps to the control's smaller area.
    ASSERT_TRUE(MoveWindow(preview_, 10, 10, 200, c.clientHeight, TRUE));
    Settings s;
    s.mode = 1;
    Pixels p = Show(s, "booklet-client-" + std::to_string(c.clientHeight));
    Box frame;
    for (int y = 0; y < c.clientHeight; ++y)
      for (int x = 0; x < 200; ++x)
        if (p.At(x, y) == RGB(64, 64, 64)) frame.Add(x, y);
    // One of the 2 is for the inclusive edges and the other for the picture's last pixel, which
    // the frame does not reach: right - left is 117 for a width of 119.
    EXPECT_EQ(frame.right - frame.left + 2, c.width);
    EXPECT_EQ(frame.bottom - frame.top + 2, c.height);
  }
}

// A library without some of the pictures: what is there is drawn, what is
// missing is left out.
TEST_F(LayoutPreviewPicture, MissingPicturesAreSkipped) {
  HMODULE partial = LoadLibraryExW(u"TstLayoutPartial.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(partial, nullptr);
  // Show sends whatever pictures_ holds, so the partial library takes its place for one call. The
  // full one is put back before the checks, so that TearDown frees the right handle.
  HMODULE full = pictures_;
  pictures_ = partial;
  Settings s;
  s.nupCode = 0x0202;
  s.order = 1;
  s.duplex = 1;
  Pixels p = Show(s, "nup-4-partial-library");
  pictures_ = full;
  Box all;
  all.Add(0, 0);
  all.Add(kW - 1, kH - 1);
  EXPECT_GT(p.CountColour(all, RGB(255, 255, 255)), 1000) << "the sheet is there";
  EXPECT_EQ(Merged(p.Areas(kPaper, 10)).size(), 4u) << "the four pages are there";
  EXPECT_EQ(p.Count(all, IsMark), 0) << "no arrow pictures, no arrow";
  EXPECT_EQ(p.CountColour(all, RGB(200, 225, 200)), 0) << "no duplex mark";
  FreeLibrary(partial);
}

}  // namespace
