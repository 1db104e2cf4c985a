// The watermark preview as the dialogs feed it, written to PNG and checked
// by pixels: the page to scale, the text where its placement puts it and
// turned by its angle, the trims around it, the repeated pattern, and
// settings out of range that still draw safely.
#include "watermark_preview.h"
#include "custom_controls.h"

#include "../ui/ui_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 220, kH = 220;
// Green and blue are equal in this red, and blending it with white keeps them equal. Inked relies
// on that to recognise the softened edges of the text.
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A4 in points in a 220 x 220 client: scale 84200 / 204 = 412, so the page
// is 144 x 204 pixels at (38, 8).
constexpr int kPageX = 38, kPageY = 8, kPageW = 144, kPageH = 204;

// Grows round the pixels it is given, with all four edges inclusive. It starts inside out so the
// first pixel sets every side; while count is 0 the edges and sizes mean nothing, so tests check
// count first.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
    ++count;
  }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// A copy of the control's client area taken at construction. It stays unchanged when the control
// is drawn again, which lets a test compare two settings shown one after the other.
class Pixels {
 public:
  explicit Pixels(HWND hwnd) {
    UpdateWindow(hwnd);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kW;
    // The negative height makes the rows run from top to bottom, so row y starts at y * kW, as At
    // expects. At 32 bits a pixel the rows have no padding.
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
    const auto* p = static_cast<const DWORD*>(bits);
    px_.resize(kW * kH);
    // The bitmap keeps red in the third byte and COLORREF keeps it in the lowest, so the channels
    // are swapped: 0x00C80000 becomes RGB(200, 0, 0). The unused high byte is dropped, as it would
    // upset comparisons.
    for (int k = 0; k < kW * kH; ++k) px_[k] = RGB((p[k] >> 16) & 0xFF, (p[k] >> 8) & 0xFF, p[k] & 0xFF);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(copy);
  }
  COLORREF At(int x, int y) const { return (x < 0 || y < 0 || x >= kW || y >= kH) ? CLR_INVALID : px_[y * kW + x]; }
  // Pixels with the ink's hue: pure ink for trims, and the text's
  // anti-aliased edge, which keeps more red than green or blue.
  static bool Inked(COLORREF c) {
    // An even blend of ink and white is about (227, 127, 127) and passes by a margin of 100. At 15
    // percent ink it is about (247, 217, 217) and no longer counts. Greys and white fail because
    // red equals green.
    return c != CLR_INVALID && GetRValue(c) > GetGValue(c) + 40 && GetGValue(c) == GetBValue(c);
  }
  Box Ink(int left = 0, int top = 0, int right = kW - 1, int bottom = kH - 1) const {
    Box b;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        if (Inked(At(x, y))) b.Add(x, y);
    return b;
  }
  bool operator==(const Pixels& o) const { return px_ == o.px_; }

 private:
  std::vector<COLORREF> px_;
};

// One complete set of what the control is told. A test changes only the fields it is about; the
// defaults draw a plain word in the middle of an A4 page.
struct Settings {
  WORD paperWidth = 595, paperHeight = 842;  // A4 in points
  SHORT xOffset = 0, yOffset = 0;
  WORD size = 72;
  WORD angle = 0;
  const char16_t* text = u"SAMPLE";
  // 0 to 2 are the top row from left to right, 3 is the middle, 4 to 6 are the bottom row and 7
  // repeats the text over the page.
  WORD position = 3;
  // 0 is no trim, 1 a circle, 2 a frame and 3 a double frame.
  WORD trim = 0;
  SHORT printX = 12, printY = 12;
  SHORT wmX = 30, wmY = 40;
  bool resources = true;
};

class WatermarkPreview : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kW + 20, kH + 20,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    preview_ = CreateWindowExW(0, u"ZEMPAGE_WATERMARK_CTL", u"", WS_CHILD | WS_VISIBLE, 10, 10, kW, kH, parent_,
                               reinterpret_cast<HMENU>(912), nullptr, nullptr);
    ASSERT_NE(preview_, nullptr);
    pictures_ = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(pictures_, nullptr);
  }
  void TearDown() override {
    // The preview goes with its parent, before the library it was given is freed and its class is
    // unregistered. The null checks cover a SetUp that ended early.
    if (parent_) DestroyWindow(parent_);
    if (pictures_) FreeLibrary(pictures_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }

  void Send(UINT msg, WPARAM w, LPARAM l) { EXPECT_EQ(SendMessageW(preview_, msg, w, l), 0) << msg; }

  // Sends every setting each time, including the defaults, so nothing from an earlier Show in the
  // same test remains. The window picture is written for viewing; the checks work on the returned
  // copy.
  Pixels Show(const Settings& s, const std::string& name) {
    LOGFONTW font{};
    font.lfHeight = -40;  // the screen height the dialogs compute; redone by the control
    font.lfWeight = FW_BOLD;
    // Eleven characters and the terminating zero.
    std::char_traits<char16_t>::copy(font.lfFaceName, u"DejaVu Sans", 12);
    Send(WMPCTL_SETRESOURCE, reinterpret_cast<WPARAM>(s.resources ? pictures_ : nullptr), 0);
    // MAKELPARAM keeps 16 bits of each value, so a negative offset arrives as its bit pattern and
    // has to be read back as signed.
    Send(WMPCTL_SETOFFSET, 0, MAKELPARAM(s.xOffset, s.yOffset));
    Send(WMPCTL_SETSIZE, 0, s.size);
    Send(WMPCTL_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text));
    Send(WMPCTL_SETCOLOR, 0, kInk);
    Send(WMPCTL_SETPOSITION, 0, s.position);
    Send(WMPCTL_SETTRIM, 0, s.trim);
    Send(WMPCTL_SETANGLE, 0, s.angle);
    Send(WMPCTL_SETFONT, 0, reinterpret_cast<LPARAM>(&font));
    Send(WMPCTL_SETPAPERSIZE, 1, MAKELPARAM(s.paperWidth, s.paperHeight));
    Send(WMPCTL_SETPRINTMARGINS, 1, MAKELPARAM(s.printX, s.printY));
    Send(WMPCTL_SETWMMARGINS, 1, MAKELPARAM(s.wmX, s.wmY));
    EXPECT_TRUE(winplat::ui::WriteWindowPicture(parent_, (PictureDir() / ("watermark-" + name + ".png")).string()));
    return Pixels(preview_);
  }

  HWND parent_ = nullptr, preview_ = nullptr;
  HMODULE pictures_ = nullptr;
};

// Margins in pixels at scale 412: printable 12 pt -> 2, watermark 30 and
// 40 pt -> 7 and 9; the placement area is the page less the larger ones.
constexpr int kAreaLeft = kPageX + 7, kAreaTop = kPageY + 9;
// This gives 45 to 175 across and 17 to 203 down, where the right and bottom values are one past
// the last pixel. The centre is (110, 110), the same as the client's.
constexpr int kAreaRight = kPageX + kPageW - 7, kAreaBottom = kPageY + kPageH - 9;

TEST_F(WatermarkPreview, EachPlacementPutsTheTextWhereItSays) {
  struct Row {
    WORD position;
    int column;  // 0 left, 1 centre, 2 right of the placement area
    int row;     // 0 top, 1 middle, 2 bottom
  };
  const Row rows[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 1}, {4, 0, 2}, {5, 1, 2}, {6, 2, 2}};
  for (const Row& r : rows) {
    const std::string name = "position-" + std::to_string(r.position);
    SCOPED_TRACE(name);
    Settings s;
    s.position = r.position;
    s.size = 100;
    s.text = u"WM";
    const Box ink = Show(s, name).Ink();
    // Stops the row when nothing or almost nothing was drawn, since the edges of an empty box
    // would make the checks below meaningless.
    ASSERT_GT(ink.count, 50);
    // The measured text box holds a little air at its sides (bearings and
    // the line's ascent above the capitals): the ink lies inside it.
    const int slack = 8;
    const int centreX = (ink.left + ink.right) / 2, centreY = (ink.top + ink.bottom) / 2;
    const int areaCentreX = (kAreaLeft + kAreaRight) / 2, areaCentreY = (kAreaTop + kAreaBottom) / 2;
    EXPECT_GE(ink.left, kAreaLeft);
    EXPECT_LE(ink.right, kAreaRight);
    EXPECT_GE(ink.top, kAreaTop);
    EXPECT_LE(ink.bottom, kAreaBottom);
    if (r.column == 0) {
      EXPECT_LE(ink.left - kAreaLeft, slack);
    }
    if (r.column == 1) {
      EXPECT_LE(std::abs(centreX - areaCentreX), 3);
    }
    if (r.column == 2) {
      EXPECT_LE(kAreaRight - ink.right, slack);
    }
    if (r.row == 0) {
      // The line's ascent leaves more air above the capitals than the bearings leave at the sides,
      // so the top gets three times the slack.
      EXPECT_LE(ink.top - kAreaTop, 3 * slack);
    }
    if (r.row == 1) {
      EXPECT_LE(std::abs(centreY - areaCentreY), slack);
    }
    if (r.row == 2) {
      EXPECT_LE(kAreaBottom - ink.bottom, slack);
    }
  }
}

TEST_F(WatermarkPreview, OffsetsShiftThePlacement) {
  Settings s;
  s.text = u"WM";
  s.size = 100;
  const Box plain = Show(s, "offset-none").Ink();
  s.xOffset = 100;  // 24 pixels
  s.yOffset = -50;  // 12 pixels up
  const Box moved = Show(s, "offset-right-up").Ink();
  // 100 * 100 / 412 is 24 and -50 * 100 / 412 is -12, with positive y pointing down. Both texts
  // start from the same placement, so the difference is exact whatever the font's measurements
  // are.
  EXPECT_EQ(moved.left - plain.left, 24);
  EXPECT_EQ(moved.top - plain.top, -12);
}

// The text turned counter-clockwise: the ink's box changes shape and the
// corners the text leaves empty tell which way it turned.
TEST_F(WatermarkPreview, TheAngleTurnsTheText) {
  struct Row {
    WORD angle;
    int tall;                          // 1 the ink is higher than wide, 0 wider, -1 about square
    bool emptyTopLeft, emptyTopRight;  // the corners the diagonal leaves white
  };
  const Row rows[] = {
      {0, 0, false, false},   {45, -1, true, false},  {90, 1, false, false},
      {135, -1, false, true}, {180, 0, false, false}, {315, -1, false, true},
  };
  // At 45 degrees the text climbs from bottom left to top right and leaves the top left corner
  // white. At 135 and 315 it lies along the other diagonal and leaves the top right one white. A
  // turn the wrong way would swap the two.
  for (const Row& r : rows) {
    const std::string name = "angle-" + std::to_string(r.angle);
    SCOPED_TRACE(name);
    Settings s;
    s.angle = r.angle;
    s.text = u"WATERMARK";
    s.size = 40;
    const Pixels p = Show(s, name);
    const Box ink = p.Ink();
    ASSERT_GT(ink.count, 50);
    if (r.tall >= 0) {
      EXPECT_EQ(ink.Height() > ink.Width(), r.tall == 1) << ink.Width() << " x " << ink.Height();
    } else {
      // A long thin line turned by 45 degrees is about as wide as it is high; a quarter of the
      // width allows for the height of the letters.
      EXPECT_LE(std::abs(ink.Height() - ink.Width()), ink.Width() / 4) << ink.Width() << " x " << ink.Height();
    }
    const int q = std::min(ink.Width(), ink.Height()) / 4;
    const Box topLeft = p.Ink(ink.left, ink.top, ink.left + q, ink.top + q);
    const Box topRight = p.Ink(ink.right - q, ink.top, ink.right, ink.top + q);
    // Upright and sideways text has no diagonal, so the corner flags of those rows are not used.
    if (r.angle % 90 != 0) {
      EXPECT_EQ(topLeft.count == 0, r.emptyTopLeft);
      EXPECT_EQ(topRight.count == 0, r.emptyTopRight);
    }
    // Centred whatever the angle.
    EXPECT_LE(std::abs((ink.left + ink.right) / 2 - (kAreaLeft + kAreaRight) / 2), 4);
    EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - (kAreaTop + kAreaBottom) / 2), 6);
  }
}

// A horizontal line through the trim's middle meets the ink as many times
// on the way in as the trim has strokes, before it reaches the text.
int CrossingsBeforeText(const Pixels& p, int y, int from, int to) {
  int crossings = 0;
  bool inInk = false;
  int whiteRun = 0;
  for (int x = from; x <= to; ++x) {
    const bool ink = Pixels::Inked(p.At(x, y));
    if (ink && !inInk) ++crossings;
    whiteRun = ink ? 0 : whiteRun + 1;
    inInk = ink;
  }
  return crossings;
}

TEST_F(WatermarkPreview, EachTrimSurroundsTheText) {
  Settings plain;
  plain.text = u"I";
  // A single narrow letter leaves clear rows on both sides, and its box without a trim is the
  // reference for each trim below.
  plain.size = 160;
  const Box text = Show(plain, "trim-none").Ink();
  ASSERT_GT(text.count, 20);
  struct Row {
    const char* name;
    WORD trim;
    int strokes;  // crossings left of the text on the middle row
  };
  const Row rows[] = {{"circle", 1, 1}, {"frame", 2, 1}, {"double-frame", 3, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Settings s = plain;
    s.trim = r.trim;
    const Pixels p = Show(s, std::string("trim-") + r.name);
    const Box ink = p.Ink();
    EXPECT_LT(ink.left, text.left);
    EXPECT_LT(ink.top, text.top);
    EXPECT_GT(ink.right, text.right);
    EXPECT_GT(ink.bottom, text.bottom);
    const int middle = (text.top + text.bottom) / 2;
    // The scan stops one pixel short of the text measured without a trim, so only the trim's
    // strokes are counted: one for the circle and the frame, two for the double frame.
    EXPECT_EQ(CrossingsBeforeText(p, middle, ink.left, text.left - 1), r.strokes);
    EXPECT_EQ(CrossingsBeforeText(p, middle, text.right + 1, ink.right), r.strokes);
    // The text sits in the trim's middle.
    EXPECT_LE(std::abs((ink.left + ink.right) - (text.left + text.right)), 4);
    if (r.trim == 1) {
      EXPECT_LE(std::abs(ink.Width() - ink.Height()), 2) << "a circle";
      // Looks at the 4 by 4 pixels in the corner of the ink's box, which a circle does not reach
      // and an upright frame does.
      EXPECT_EQ(p.Ink(ink.left, ink.top, ink.left + 3, ink.top + 3).count, 0) << "a circle has no corners";
    } else {
      EXPECT_GT(p.Ink(ink.left, ink.top, ink.left + 3, ink.top + 3).count, 0) << "a frame has corners";
    }
  }
}

TEST_F(WatermarkPreview, ATurnedFrameTurnsWithTheText) {
  Settings s;
  s.text = u"FRAME";
  s.size = 60;
  s.trim = 2;
  s.angle = 30;
  const Pixels p = Show(s, "trim-frame-30");
  const Box ink = p.Ink();
  ASSERT_GT(ink.count, 100);
  // A rectangle turned by 30 degrees touches its box's edges at one point
  // each; its box's corners stay white.
  const int q = 5;
  // An unturned frame would have its strokes in these 6 by 6 corner blocks, so this fails if only
  // the text is turned.
  EXPECT_EQ(p.Ink(ink.left, ink.top, ink.left + q, ink.top + q).count, 0);
  EXPECT_EQ(p.Ink(ink.right - q, ink.bottom - q, ink.right, ink.bottom).count, 0);
  EXPECT_EQ(p.Ink(ink.right - q, ink.top, ink.right, ink.top + q).count, 0);
  EXPECT_EQ(p.Ink(ink.left, ink.bottom - q, ink.left + q, ink.bottom).count, 0);
}

TEST_F(WatermarkPreview, TheRepeatedPatternFillsThePageAndStopsAtItsEdge) {
  struct Row {
    const char* name;
    WORD angle;
    WORD trim;
  };
  const Row rows[] = {{"0", 0, 0}, {"30-circle-ignored", 30, 1}, {"135", 135, 0}, {"300", 300, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Settings s;
    s.position = 7;
    s.text = u"COPY";
    s.size = 30;
    s.angle = r.angle;
    s.trim = r.trim;
    const Pixels p = Show(s, std::string("pattern-") + r.name);
    // Every quarter of the page holds copies.
    const int mx = kPageX + kPageW / 2, my = kPageY + kPageH / 2;
    EXPECT_GT(p.Ink(kPageX, kPageY + 12, mx, my).count, 30);
    EXPECT_GT(p.Ink(mx, kPageY + 12, kPageX + kPageW - 1, my).count, 30);
    EXPECT_GT(p.Ink(kPageX, my, mx, kPageY + kPageH - 1).count, 30);
    EXPECT_GT(p.Ink(mx, my, kPageX + kPageW - 1, kPageY + kPageH - 1).count, 30);
    // Cut at the page's edge, not at the printable margin: copies reach
    // into the two-pixel band the margin leaves round the page.
    const Box ink = p.Ink();
    EXPECT_GE(ink.left, kPageX);
    EXPECT_LE(ink.right, kPageX + kPageW - 1);
    EXPECT_GE(ink.top, kPageY);
    EXPECT_LE(ink.bottom, kPageY + kPageH - 1);
    const int right = kPageX + kPageW - 1, bottom = kPageY + kPageH - 1;
    // Two rows at the top and bottom and two columns at the sides. Pixels in the corners are
    // counted twice, which does no harm when the sum only has to be above zero.
    const int band = p.Ink(kPageX, kPageY, right, kPageY + 1).count + p.Ink(kPageX, bottom - 1, right, bottom).count +
                     p.Ink(kPageX, kPageY, kPageX + 1, bottom).count + p.Ink(right - 1, kPageY, right, bottom).count;
    EXPECT_GT(band, 0);
  }
}

TEST_F(WatermarkPreview, ThePageIsDrawnToScaleWithItsEdges) {
  struct Row {
    const char* name;
    WORD width, height;
    // The white page without its edges. For the landscape sheet the width sets the scale: 79200 /
    // 388 is 204 and 61200 / 388 is 157, which leaves (220 - 157) / 2 = 31 above it.
    int x0, y0, w, h;
  };
  // Letter landscape: scale 79200 / 204 = 388: 204 x 157 at (8, 31).
  const Row rows[] = {{"a4", 595, 842, kPageX, kPageY, kPageW, kPageH},
                      {"letter-landscape", 792, 612, 8, 31, 204, 157}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Settings s;
    s.paperWidth = r.width;
    s.paperHeight = r.height;
    s.text = u"";
    const Pixels p = Show(s, std::string("page-") + r.name);
    EXPECT_EQ(p.At(r.x0, r.y0), kWhite);
    EXPECT_EQ(p.At(r.x0 + r.w - 1, r.y0 + r.h - 1), kWhite);
    // The edge line lies just outside the page, at x0 - 1 on the left and x0 + w on the right; the
    // shadow follows one pixel further out at the right and bottom.
    EXPECT_EQ(p.At(r.x0 - 1, r.y0 + r.h / 2), RGB(64, 64, 64)) << "left edge";
    EXPECT_EQ(p.At(r.x0 + r.w / 2, r.y0 - 1), RGB(64, 64, 64)) << "top edge";
    EXPECT_EQ(p.At(r.x0 + r.w, r.y0 + r.h / 2), RGB(64, 64, 64)) << "right edge";
    EXPECT_EQ(p.At(r.x0 + r.w + 1, r.y0 + r.h / 2), RGB(128, 128, 128)) << "right shadow";
    EXPECT_EQ(p.At(r.x0 + r.w / 2, r.y0 + r.h + 1), RGB(128, 128, 128)) << "bottom shadow";
    EXPECT_EQ(p.Ink().count, 0) << "no text, no trim";
  }
}

// Values the dialogs never send still draw and never reach past the page.
TEST_F(WatermarkPreview, SettingsOutOfRangeDrawSafely) {
  struct Row {
    const char* name;
    Settings s;
    // Otherwise the smallest count accepted; 0 accepts any amount, so for that row only the page
    // limits are tested.
    int leastInk;  // -1: none at all
  };
  Settings big;
  big.size = 65535;
  Settings far;
  // 30000 * 100 / 412 is 7281 pixels, far off the page, so the text has to vanish and not be
  // pushed back to the edge.
  far.xOffset = 30000;
  far.yOffset = -30000;
  Settings tiny;
  tiny.size = 4;
  tiny.trim = 2;
  Settings zero;
  zero.size = 0;
  Settings empty;
  empty.text = u"";
  // With no text the circle must not appear either.
  empty.trim = 1;
  Settings badTrim;
  badTrim.trim = 9;
  Settings noPictures;
  noPictures.trim = 2;
  // A null library must not keep the text from being drawn.
  noPictures.resources = false;
  Settings hugeMargins;
  // 2000 points are 485 pixels at this scale, more than the page is wide, so no room is left for
  // the text.
  hugeMargins.printX = 2000;
  hugeMargins.wmY = -2000;
  const Row rows[] = {
      {"size-65535", big, 0},           {"offset-far", far, -1},
      {"size-4-framed", tiny, 10},      {"size-0", zero, -1},
      {"empty-text-circle", empty, -1}, {"trim-9", badTrim, 50},
      {"no-pictures", noPictures, 50},  {"margins-huge", hugeMargins, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Pixels p = Show(r.s, std::string("safe-") + r.name);
    const Box ink = p.Ink();
    if (r.leastInk < 0) {
      EXPECT_EQ(ink.count, 0);
    } else {
      EXPECT_GE(ink.count, r.leastInk);
    }
    if (ink.count) {
      EXPECT_GE(ink.left, kPageX);
      EXPECT_LE(ink.right, kPageX + kPageW - 1);
      EXPECT_GE(ink.top, kPageY);
      EXPECT_LE(ink.bottom, kPageY + kPageH - 1);
    }
  }
}

TEST_F(WatermarkPreview, OutOfRangeCodesDrawAsTheirNearestMeaning) {
  struct Row {
    const char* name;
    Settings odd, same;
  };
  // pos3 and trim0 stay at the defaults, which already are position 3 and trim 0. Unknown
  // positions thus draw in the middle, unknown trims draw none, and 400 degrees is 360 plus 40.
  Settings pos9, pos3, angle400, angle40, trim7, trim0;
  pos9.position = 9;
  angle400.angle = 400;
  angle40.angle = 40;
  trim7.trim = 7;
  const Row rows[] = {{"position-9", pos9, pos3}, {"angle-400", angle400, angle40}, {"trim-7", trim7, trim0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Pixels odd = Show(r.odd, std::string("odd-") + r.name);
    const Pixels same = Show(r.same, std::string("odd-") + r.name + "-like");
    // Two empty pictures would be equal as well, so the comparison counts only if there is ink.
    EXPECT_GT(odd.Ink().count, 50);
    EXPECT_TRUE(odd == same);
  }
}

TEST_F(WatermarkPreview, WithoutPaperOnlyTheOutlineIsDrawn) {
  HDC dc = GetDC(preview_);
  // The colour is painted onto the control from outside, so it survives at the centre only if
  // drawing without paper neither erases nor fills there.
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  RECT all{0, 0, kW, kH};
  FillRect(dc, &all, green);
  DeleteObject(green);
  ReleaseDC(preview_, dc);
  Settings s;
  s.paperWidth = 0;
  const Pixels p = Show(s, "no-paper");
  EXPECT_EQ(p.At(kW / 2, kH / 2), RGB(0, 160, 0)) << "the rest is left as it was";
  // Shadow on the left and highlight on the right make the outline look sunken.
  EXPECT_EQ(p.At(0, kH / 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(p.At(kW - 1, kH / 2), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(WatermarkPreview, SettersStoreWhatTheyAreSent) {
  Send(WMPCTL_SETPRESETCOLOR, 0, 50);
  Send(WMPCTL_SETTEXT, 0,
       reinterpret_cast<LPARAM>(u"0123456789012345678901234567890123456789012345678901234567890123456789"));
  // As a WORD, -5 is 65531, so the state shows -5 only if the control reads the half as signed.
  Send(WMPCTL_SETOFFSET, 0, MAKELPARAM(static_cast<WORD>(-5), 7));
  // Reads the stored settings without any drawing, so no paper size or font has to be sent first.
  WatermarkPreviewState st;
  ASSERT_TRUE(GetWatermarkPreviewState(preview_, &st));
  EXPECT_EQ(st.colour, RGB(128, 128, 128));
  EXPECT_EQ(std::char_traits<char16_t>::length(st.text), 63u) << "63 units kept";
  EXPECT_EQ(st.xOffset, -5);
  EXPECT_EQ(st.yOffset, 7);
  // The codes are not a scale of darkness: 0 is white and 50 is mid grey, but 1 is already as
  // black as 100.
  const struct {
    WORD code;
    COLORREF colour;
  } presets[] = {{0, RGB(255, 255, 255)}, {50, RGB(128, 128, 128)}, {1, RGB(0, 0, 0)}, {100, RGB(0, 0, 0)}};
  for (const auto& p : presets) {
    SCOPED_TRACE(p.code);
    Send(WMPCTL_SETPRESETCOLOR, 0, p.code);
    ASSERT_TRUE(GetWatermarkPreviewState(preview_, &st));
    EXPECT_EQ(st.colour, p.colour);
  }
}

}  // namespace
