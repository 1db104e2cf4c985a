// The colour samples' adjustment, level by level: contrast and brightness
// through their gain and offset, and the saturation shift.
#include "bitmap_control.h"

#include <gtest/gtest.h>

namespace {

// Each row goes through both steps, contrast and brightness into a gain and offset, then the level
// through those. Contrast turns about 128, not about 0: at contrast 64 the gain is 2, so level 96,
// which is 32 below grey, lands 64 below it at 64. At -128 the gain is 0 and every level becomes
// 128. At 93 the gain is about 3.66, so level 100, 28 below grey, falls about 102 and ends at 25.
TEST(BitmapColorAdjust, ContrastAndBrightnessMapLevels) {
  struct Row {
    const char* what;
    int contrast, brightness;
    BYTE level, expected;
  } rows[] = {
      {"no change keeps black", 0, 0, 0, 0},
      {"no change keeps white", 0, 0, 255, 255},
      {"no change keeps a level", 0, 0, 77, 77},
      {"brightness adds", 0, 50, 100, 150},
      {"brightness clamps at white", 0, 200, 100, 255},
      {"negative brightness clamps at black", 0, -200, 100, 0},
      {"lowest contrast makes black mid-grey", -128, 0, 0, 128},
      {"lowest contrast makes white mid-grey", -128, 0, 255, 128},
      {"half contrast keeps mid-grey", 64, 0, 128, 128},
      {"half contrast doubles the distance from grey", 64, 0, 96, 64},
      // The steep contrasts: the offset no longer fits 16 bits.
      {"contrast 93 darkens a dark level", 93, 0, 100, 25},
      {"contrast 93 saturates a light level", 93, 0, 200, 255},
      {"contrast 120 keeps mid-grey", 120, 0, 128, 128},
      {"lowest contrast with full brightness is white", -128, 255, 0, 255},
      {"contrast 128 is mid-grey plus the brightness", 128, -100, 255, 28},
      {"contrast beyond 128 counts as 128", 500, 0, 3, 128},
      {"brightness beyond 255 counts as 255", 0, 1000, 0, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ApplyGainOffset(row.level, ContrastBrightnessToGainOffset(row.contrast, row.brightness)), row.expected);
  }
}

// Mid-grey stays put up to the whole-number gain's rounding (at most a
// hundredth of the gain, times 128), and black and white move apart or
// together in step with the contrast.
TEST(BitmapColorAdjust, MidGreyStaysForEveryContrast) {
  // Both ends are included because they are the extremes: -128 flattens every level to mid-grey,
  // and 128 is the largest contrast that counts, as the table above shows with 500.
  for (int c = -128; c <= 128; ++c) {
    SCOPED_TRACE(c);
    GainOffset g = ContrastBrightnessToGainOffset(c, 0);
    // The rounding can move the middle by up to 1.28 levels, and the result is a whole number
    // again, so a difference of 2 is allowed.
    EXPECT_NEAR(ApplyGainOffset(128, g), 128, 2);
    // Equality has to pass, since the lowest contrast puts black and white both at 128. The bound
    // for white is one lower to leave room for the rounding.
    EXPECT_LE(ApplyGainOffset(0, g), 128);
    EXPECT_GE(ApplyGainOffset(255, g), 127);
  }
}

// Hue is in whole degrees from 0 to 359, saturation in percent and value is the largest channel,
// from 0 to 255. The conversion to HSV must match exactly, while the way back is compared loosely.
// For 255, 0, 10 the raw hue is 60 * (0 - 10) / 255, about -2.4, which wraps to 358 instead of
// staying negative.
TEST(BitmapColorAdjust, HueSaturationValue) {
  struct Row {
    const char* what;
    BYTE r, g, b;
    Hsv hsv;
  } rows[] = {
      {"red", 255, 0, 0, {0, 100, 255}},
      {"green", 0, 255, 0, {120, 100, 255}},
      {"blue", 0, 0, 255, {240, 100, 255}},
      {"magenta: blue wins the tie with red", 255, 0, 255, {300, 100, 255}},
      {"yellow: green wins the tie with red", 255, 255, 0, {60, 100, 255}},
      {"grey has no hue or saturation", 90, 90, 90, {0, 0, 90}},
      {"black", 0, 0, 0, {0, 0, 0}},
      {"a red just short of magenta wraps into range", 255, 0, 10, {358, 100, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Hsv h = RgbToHsv(row.r, row.g, row.b);
    EXPECT_EQ(h.hue, row.hsv.hue);
    EXPECT_EQ(h.saturation, row.hsv.saturation);
    EXPECT_EQ(h.value, row.hsv.value);
    // Black is compared only on the way to HSV; the other rows also make the trip back.
    if (row.r == 0 && row.g == 0 && row.b == 0) continue;
    BYTE r, g, b;
    HsvToRgb(h, r, g, b);
    // Whole degrees and percents lose detail, so the trip back is not exact. Hue 358 is 2 degrees
    // from red, which gives a blue of about 255 * 2 / 60 = 8.5 where the row started with 10.
    EXPECT_NEAR(r, row.r, 5);
    EXPECT_NEAR(g, row.g, 5);
    EXPECT_NEAR(b, row.b, 5);
  }
}

TEST(BitmapColorAdjust, PaletteColoursTakeTheRecord) {
  // RGBQUAD stores blue first, so these are a red of 200 and a colour with red 60, green 120 and
  // blue 40.
  const RGBQUAD in[] = {{0, 0, 200, 0}, {40, 120, 60, 0}};
  struct Row {
    const char* what;
    // The adjustment lists its channels red, green, blue, the reverse of RGBQUAD: first the three
    // brightnesses, then the three contrasts, then the saturation. A 20 in the first place
    // therefore changes the third number of the expected colour, 200 to 220.
    BitmapColorAdjust adjust;
    RGBQUAD expected[2];
  } rows[] = {
      {"nothing", {{0, 0, 0}, {0, 0, 0}, 0}, {{0, 0, 200, 0}, {40, 120, 60, 0}}},
      {"red brightness only reaches red", {{20, 0, 0}, {0, 0, 0}, 0}, {{0, 0, 220, 0}, {40, 120, 80, 0}}},
      {"blue contrast -128 greys blue only", {{0, 0, 0}, {0, 0, -128}, 0}, {{128, 0, 200, 0}, {128, 120, 60, 0}}},
      {"saturation -100 gives grey at the value",
       {{0, 0, 0}, {0, 0, 0}, -100},
       {{200, 200, 200, 0}, {120, 120, 120, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RGBQUAD out[2];
    // One record serves both entries. With saturation -100 each entry becomes grey at its own
    // largest channel, 200 for the first and 120 for the second.
    AdjustPaletteColors(in, out, 2, BuildColorAdjustRecord(row.adjust));
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(out[k].rgbRed, row.expected[k].rgbRed) << k;
      EXPECT_EQ(out[k].rgbGreen, row.expected[k].rgbGreen) << k;
      EXPECT_EQ(out[k].rgbBlue, row.expected[k].rgbBlue) << k;
    }
  }
}

// EqualRect only answers yes or no, so the rectangle that came out is printed with the failure.
// The check does not stop the test, and the remaining parts of the row are still compared.
void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_TRUE(EqualRect(&got, &want)) << what << ": {" << got.left << ", " << got.top << ", " << got.right << ", "
                                      << got.bottom << "}";
}

TEST(BitmapLayout, PictureCaptionAndFrames) {
  struct Row {
    const char* what;
    SIZE client;
    // As the rows show, the low two bits place the picture vertically (1 top, 2 centre, 3 bottom)
    // and the next two horizontally (4 left, 8 centre, 0xC right); 0 stretches it over the
    // control. The caption uses the same scheme four bits higher, so 0x30 | 0x80 is a caption at
    // the bottom, centred.
    DWORD style;
    SIZE picture, caption;
    bool themed;
    // One pixel separates picture and caption. With a 6 high caption at the bottom of 30, the text
    // starts at 24, the picture ends at 23 and its top is at 15.
    RECT dest;
    // Where the picture is larger than the control, the part shown starts at half the excess: (40
    // - 20) / 2 = 10 in each direction.
    POINT source;
    SIZE sourceSize;
    RECT frame;
    POINT text;
  } rows[] = {
      {"fill stretches the whole picture",
       {30, 20},
       0,
       {8, 8},
       {0, 0},
       false,
       {0, 0, 30, 20},
       {0, 0},
       {8, 8},
       {0, 0, 30, 20},
       {0, 0}},
      {"top-left inside a classic frame",
       {20, 20},
       0x1 | 0x4 | BMPS_FRAME,
       {8, 8},
       {0, 0},
       false,
       {2, 2, 10, 10},
       {0, 0},
       {8, 8},
       {0, 0, 12, 12},
       {0, 0}},
      {"a themed frame is wider",
       {30, 30},
       0x1 | 0x4 | BMPS_FRAME,
       {8, 8},
       {0, 0},
       true,
       {5, 5, 13, 13},
       {0, 0},
       {8, 8},
       {0, 0, 18, 18},
       {0, 0}},
      {"an extra border adds to the inset",
       {20, 20},
       0x1 | 0x4 | BMPS_FRAME | BMPS_BORDER,
       {8, 8},
       {0, 0},
       false,
       {3, 3, 11, 11},
       {0, 0},
       {8, 8},
       {1, 1, 13, 13},
       {0, 0}},
      {"a centred picture larger than the control shows its middle",
       {20, 20},
       0x2 | 0x8,
       {40, 40},
       {0, 0},
       false,
       {0, 0, 20, 20},
       {10, 10},
       {20, 20},
       {0, 0, 20, 20},
       {0, 0}},
      {"bottom-right",
       {20, 30},
       0x3 | 0xC,
       {8, 8},
       {0, 0},
       false,
       {12, 22, 20, 30},
       {0, 0},
       {8, 8},
       {12, 22, 20, 30},
       {0, 0}},
      {"a caption below a bottom picture lifts it",
       {20, 30},
       0x3 | 0x8 | 0x30 | 0x80,
       {8, 8},
       {10, 6},
       false,
       {6, 15, 14, 23},
       {0, 0},
       {8, 8},
       {6, 15, 14, 23},
       {5, 24}},
      {"a caption above a top picture pushes it down",
       {20, 30},
       0x1 | 0x8 | 0x10 | 0x80,
       {8, 8},
       {4, 6},
       false,
       {6, 7, 14, 15},
       {0, 0},
       {8, 8},
       {6, 7, 14, 15},
       {8, 0}},
      {"a caption right of a centred picture",
       {40, 20},
       0x2 | 0x8 | 0x20 | 0xC0,
       {8, 8},
       {10, 6},
       false,
       {16, 6, 24, 14},
       {0, 0},
       {8, 8},
       {16, 6, 24, 14},
       {25, 7}},
      {"no picture lays out a 2 x 2 one",
       {10, 10},
       0x2 | 0x8,
       {0, 0},
       {0, 0},
       false,
       {4, 4, 6, 6},
       {0, 0},
       {2, 2},
       {4, 4, 6, 6},
       {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BitmapLayout l = LayoutBitmapControl(row.client, row.style, row.picture, row.caption, row.themed);
    ExpectRect(l.dest, row.dest, "picture");
    EXPECT_EQ(l.source.x, row.source.x);
    EXPECT_EQ(l.source.y, row.source.y);
    EXPECT_EQ(l.sourceSize.cx, row.sourceSize.cx);
    EXPECT_EQ(l.sourceSize.cy, row.sourceSize.cy);
    // Rows without a frame carry the picture's rectangle here as a filler, which is not compared.
    if (row.style & BMPS_FRAME) ExpectRect(l.frame, row.frame, "frame");
    // The area that takes clicks is the picture alone, without its frame or caption.
    EXPECT_TRUE(EqualRect(&l.hit, &l.dest));
    // The text origin counts only when the style asks for a caption; the other rows leave it at 0,
    // 0.
    if (row.style & BMPS_CAPTION_V) {
      EXPECT_EQ(l.textOrigin.x, row.text.x);
      EXPECT_EQ(l.textOrigin.y, row.text.y);
    }
  }
}

}  // namespace
