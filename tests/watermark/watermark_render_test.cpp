#include "watermark_support.h"

#include <winplat/testctl.h>

#include <win/dwrite.h>

#include <cmath>

using namespace watermark_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(IntegerSine, FollowsTheSineForEveryWholeDegree) {
  for (int a = -1080; a <= 1080; ++a) {
    SCOPED_TRACE(a);
    ASSERT_NEAR(IntegerSine(a), std::sin(a * kPi / 180), 0.00006);
  }
}

TEST(IntegerSine, KnownValues) {
  struct Row {
    int degrees;
    float sine;
  } rows[] = {{45, 0.7071f}, {90, 1.0f}, {135, 0.7071f}, {200, -0.342f}, {-30, -0.5f}, {270, -1.0f}, {360, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.degrees);
    EXPECT_FLOAT_EQ(IntegerSine(row.degrees), row.sine);
  }
}

// Place: the box of the watermark, turned, touches the margins on the sides
// its position names and is centred on the page's middle otherwise.
TEST(WatermarkPlace, EachPositionKeepsTheMargins) {
  const float w = 3000, h = 600;
  const float pw = 4960 * 0.16f, ph = 7014 * 0.16f, m = 236 * 0.16f;
  for (INT32 trim : {0, 1, 2, 3}) {
    for (INT16 angle : {INT16(0), INT16(30), INT16(90), INT16(-45)}) {
      for (INT32 position = 0; position < 7; ++position) {
        SCOPED_TRACE(testing::Message() << "trim " << trim << " angle " << angle << " position " << position);
        WatermarkContext context;
        context.settings = Settings(u"x");
        context.settings.trim = trim;
        context.settings.angle = angle;
        context.settings.position = position;
        context.record = A4();
        D2D1_POINT_2F centre{}, half{};
        FLOAT r = 0;
        ASSERT_EQ(context.Place(600, w, h, &centre, &half, &r), S_OK);
        // The half extents of the turned box (or of the circle) in 1/96 inch.
        double ex = r, ey = r;
        if (trim != 1) {
          double c = std::fabs(std::cos(angle * kPi / 180)), s = std::fabs(std::sin(angle * kPi / 180));
          ex = half.x * c + half.y * s;
          ey = half.x * s + half.y * c;
        }
        double margin = trim == 3 ? m - 600 / 16.0 * 0.16 : m;
        int column = position == 3 ? 1 : position % 4 == 0 ? 0 : (position == 1 || position == 5) ? 1 : 2;
        int row = position < 3 ? 0 : position == 3 ? 1 : 2;
        double expectX = column == 0 ? margin + ex : column == 1 ? 2480 * 0.16 : pw - margin - ex;
        double expectY = row == 0 ? margin + ey : row == 1 ? 3507 * 0.16 : ph - margin - ey;
        EXPECT_NEAR(centre.x, expectX, 0.01);
        EXPECT_NEAR(centre.y, expectY, 0.01);
      }
    }
  }
}

// Text of 3000 x 600 (600 dpi) is 480 x 96 in 1/96 inch: half of it 240 x
// 48. A frame adds 0.4 of the height across and 0.2 down: (3000 + 240) / 2
// x 0.16 = 259.2 and 1.2 x 600 / 2 x 0.16 = 57.6. The circle's radius is
// half the diagonal: sqrt(3000^2 + 600^2) / 2 x 0.16 = 3059.41 / 2 x 0.16 =
// 244.75. The centre of an A4 page is 2480 x 0.16 = 396.8, 3507 x 0.16 =
// 561.12.
TEST(WatermarkPlace, SizesOfBoxFrameAndCircle) {
  const float w = 3000, h = 600;
  struct Row {
    INT32 trim;
    float halfX, halfY;
  } rows[] = {{0, 240, 48}, {1, 240, 48}, {2, 259.2f, 57.6f}, {3, 259.2f, 57.6f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.trim);
    WatermarkContext context;
    context.settings = Settings(u"x");
    context.settings.trim = row.trim;
    context.record = A4();
    D2D1_POINT_2F centre{}, half{};
    FLOAT r = 0;
    ASSERT_EQ(context.Place(600, w, h, &centre, &half, &r), S_OK);
    EXPECT_NEAR(half.x, row.halfX, 0.001);
    EXPECT_NEAR(half.y, row.halfY, 0.001);
    EXPECT_NEAR(r, 244.75, 0.01);
    EXPECT_NEAR(centre.x, 396.8, 0.001);
    EXPECT_NEAR(centre.y, 561.12, 0.001);
  }
}

TEST(WatermarkPlace, AdjustmentMovesByPointsAndBadPositionFails) {
  WatermarkContext context;
  context.settings = Settings(u"x");
  context.settings.adjustX = 36;
  context.settings.adjustY = -72;
  context.record = A4();
  D2D1_POINT_2F centre{}, half{};
  FLOAT r = 0;
  ASSERT_EQ(context.Place(600, 1000, 200, &centre, &half, &r), S_OK);
  EXPECT_NEAR(centre.x, 396.8 + 48, 0.001);
  EXPECT_NEAR(centre.y, 561.12 - 96, 0.001);
  for (INT32 bad : {-1, 7, 100}) {
    SCOPED_TRACE(bad);
    context.settings.position = bad;
    EXPECT_EQ(context.Place(600, 1000, 200, &centre, &half, &r), E_FAIL);
  }
}

std::string Render(const WatermarkSettings& settings, const PageProperty& page = A4(), HRESULT expect = S_OK) {
  WatermarkContext context;
  EXPECT_EQ(context.Render(settings, page), expect);
  return context.markup.Text();
}

TEST(WatermarkRender, OnePathPerVisibleCharacterNamedForReplay) {
  struct Row {
    std::u16string text;
    size_t paths;
  } rows[] = {{u"ABC", 3}, {u"A B", 2}, {u"   ", 0}, {u"CONFIDENTIAL", 12}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
    std::vector<PathRecord> paths = Paths(Render(Settings(row.text)));
    ASSERT_EQ(paths.size(), row.paths);
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(paths[i]["Name"], "velnora_watermark%d_" + std::to_string(i));
      EXPECT_EQ(paths[i]["Data"].substr(0, 3), "F1M");
      EXPECT_EQ(paths[i]["Data"].back(), 'Z');
    }
  }
}

TEST(WatermarkRender, ASecondRenderNumbersOnAndReplacesTheText) {
  WatermarkContext context;
  ASSERT_EQ(context.Render(Settings(u"AB"), A4()), S_OK);
  ASSERT_EQ(context.Render(Settings(u"XYZ"), A4(false)), S_OK);
  std::vector<PathRecord> paths = Paths(context.markup.Text());
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0]["Name"], "velnora_watermark%d_2");
  EXPECT_EQ(paths[2]["Name"], "velnora_watermark%d_4");
  EXPECT_EQ(context.pathCount, 5);
}

TEST(WatermarkRender, ColourAndOpacityOnEveryPath) {
  struct Row {
    UINT32 color;
    const char* fill;
  } rows[] = {{0xFF8000, "#ff8000"}, {0x000000, "#000000"}, {0x0000FF, "#0000ff"}};
  for (const Row& row : rows) {
    for (INT32 trim : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << row.fill << " trim " << trim);
      WatermarkSettings s = Settings(u"AB");
      s.color = row.color;
      s.trim = trim;
      for (const PathRecord& path : Paths(Render(s))) {
        EXPECT_EQ(path["Opacity"], "0.500000");
        EXPECT_EQ(path["Fill"].empty() ? path["Stroke"] : path["Fill"], row.fill);
      }
    }
  }
}

TEST(WatermarkRender, TransformTurnsCounterClockwiseAndPlaces) {
  for (INT16 angle : {INT16(0), INT16(30), INT16(45), INT16(90), INT16(-60), INT16(180)}) {
    SCOPED_TRACE(angle);
    WatermarkSettings s = Settings(u"W");
    s.angle = angle;
    std::vector<PathRecord> paths = Paths(Render(s));
    ASSERT_EQ(paths.size(), 1u);
    std::vector<double> m = Numbers(paths[0]["RenderTransform"]);
    ASSERT_EQ(m.size(), 6u);
    double c = std::cos(angle * kPi / 180), sn = std::sin(angle * kPi / 180);
    EXPECT_NEAR(m[0], c, 1e-4);
    EXPECT_NEAR(m[1], -sn, 1e-4);
    EXPECT_NEAR(m[2], sn, 1e-4);
    EXPECT_NEAR(m[3], c, 1e-4);
    EXPECT_NEAR(m[4], 396.8, 1e-3);
    EXPECT_NEAR(m[5], 561.12, 1e-3);
    // The text's own (1, 0) direction goes up the page for a positive angle.
    EXPECT_EQ(m[1]<-1e-3, angle> 0 && angle < 180);
  }
}

// The glyphs lie in the text's box around the origin: the width from the
// layout, the height from ascent and descent.
TEST(WatermarkRender, GlyphsAreCentredOnTheOrigin) {
  WatermarkSettings s = Settings(u"HHHH", 100);
  s.trim = 2;
  std::vector<PathRecord> paths = Paths(Render(s));
  ASSERT_EQ(paths.size(), 5u);
  std::vector<double> frame = Numbers(paths.back()["Data"]);
  ASSERT_EQ(frame.size(), 8u);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (size_t i = 0; i < 4; ++i) {
    for (auto [x, y] : DataPoints(paths[i]["Data"])) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  // H has equal side bearings, so the ink is centred across; it stands on
  // the baseline, below the centre of the box by less than half the height.
  EXPECT_NEAR(minX + maxX, 0, 0.5);
  EXPECT_LT(maxX, -frame[0]);
  EXPECT_GT(minY, frame[1]);
  EXPECT_LT(maxY, frame[5]);
  EXPECT_GT(maxY - minY, 0.6 * 100 * 96 / 72.0);  // cap height of a 100-point H
}

// A 90-point watermark is stroked 90 x 96 / 600 x 0.5 = 7.2 thick, a double
// frame with two strokes of 3.6; its inner frame sits 90 x 96 / 72 = 120
// units, / 16 = 7.5, cut to 7, inside the outer one.
TEST(WatermarkRender, Trims) {
  const INT16 size = 90;
  const double thickness = 7.2;
  const double inset = 7;
  WatermarkSettings s = Settings(u"AB", size);
  std::vector<PathRecord> plain = Paths(Render(s));
  ASSERT_EQ(plain.size(), 2u);

  s.trim = 1;
  std::vector<PathRecord> circle = Paths(Render(s));
  ASSERT_EQ(circle.size(), 3u);
  std::vector<double> arc = Numbers(circle[2]["Data"]);
  // M-r,0 A1,1 0 1 1 r,0 M r,0 A1,1 0 1 1 -r,0
  ASSERT_EQ(arc.size(), 18u);
  const double radius = arc[7];
  EXPECT_GT(radius, 0);
  EXPECT_DOUBLE_EQ(arc[0], -radius);
  EXPECT_DOUBLE_EQ(arc[9], radius);
  EXPECT_DOUBLE_EQ(arc[16], -radius);
  EXPECT_NEAR(std::stod(circle[2]["StrokeThickness"]), thickness, 1e-5);
  EXPECT_EQ(circle[2]["Fill"], "");
  EXPECT_EQ(circle[2]["RenderTransform"], plain[0]["RenderTransform"]);

  s.trim = 2;
  std::vector<PathRecord> frame = Paths(Render(s));
  ASSERT_EQ(frame.size(), 3u);
  std::vector<double> box = Numbers(frame[2]["Data"]);
  ASSERT_EQ(box.size(), 8u);
  EXPECT_EQ(frame[2]["StrokeLineJoin"], "Round");
  EXPECT_NEAR(std::stod(frame[2]["StrokeThickness"]), thickness, 1e-5);
  // The circle's radius is half the text box's diagonal; the frame is wider
  // by 0.4 and higher by 0.2 of the text's height.
  double textHalfH = -box[1] / 1.2, textHalfW = -box[0] - 0.4 * textHalfH;
  EXPECT_NEAR(radius, std::hypot(textHalfW, textHalfH), 0.01);
  EXPECT_DOUBLE_EQ(box[2], -box[0]);
  EXPECT_DOUBLE_EQ(box[5], -box[1]);

  s.trim = 3;
  std::vector<PathRecord> twice = Paths(Render(s));
  ASSERT_EQ(twice.size(), 4u);
  std::vector<double> outer = Numbers(twice[2]["Data"]), inner = Numbers(twice[3]["Data"]);
  ASSERT_EQ(inner.size(), 8u);
  EXPECT_EQ(outer, box);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::fabs(outer[i]) - std::fabs(inner[i]), inset, 1e-4);
  }
  EXPECT_NEAR(std::stod(twice[3]["StrokeThickness"]), thickness / 2, 1e-5);
}

TEST(WatermarkRender, LandscapePageIsPlacedOnItsTurnedSize) {
  WatermarkSettings s = Settings(u"A");
  s.position = 6;
  WatermarkContext context;
  ASSERT_EQ(context.Render(s, A4(false)), S_OK);
  EXPECT_EQ(context.record.mediaWidth, 7014);
  EXPECT_EQ(context.record.mediaHeight, 4960);
  std::vector<double> m = Numbers(Paths(context.markup.Text())[0]["RenderTransform"]);
  EXPECT_GT(m[4], 4960 * 0.16);  // right of where a portrait page ends
  EXPECT_LT(m[5], 4960 * 0.16);
}

// A character outside the basic plane is one glyph, found by its code point.
TEST(WatermarkRender, SurrogatePairIsOneCharacter) {
  std::u16string sansA = u"\U0001D5A0";
  ASSERT_EQ(sansA.size(), 2u);
  std::vector<PathRecord> pair = Paths(Render(Settings(sansA)));
  ASSERT_EQ(pair.size(), 1u);
  // A lone surrogate draws the face's missing-glyph box, which the pair
  // must not.
  std::vector<PathRecord> lone = Paths(Render(Settings(sansA.substr(0, 1))));
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_NE(DataPoints(pair[0]["Data"]).size(), DataPoints(lone[0]["Data"]).size());
}

TEST(WatermarkRender, MissingFaceFallsBackToTheDefaultFace) {
  WatermarkSettings named = Settings(u"AB", 72, u"No Such Face");
  WatermarkSettings fallback = Settings(u"AB", 72, kDefaultWatermarkFace);
  std::string expected = Render(fallback);
  ASSERT_FALSE(Paths(expected).empty());
  winplat::test::ResetFaults();
  winplat::test::FailCallHr("IDWriteGdiInterop::CreateFontFromLOGFONT", 1, DWRITE_E_NOFONT);
  EXPECT_EQ(Render(named), expected);
  // An empty face name is drawn with the default face as well.
  WatermarkSettings unnamed = Settings(u"AB", 72, u"");
  EXPECT_EQ(Render(unnamed), expected);
  // Other failures of DirectWrite still fail the render.
  winplat::test::FailCallHr("IDWriteGdiInterop::CreateFontFromLOGFONT", 1, E_OUTOFMEMORY);
  Render(named, A4(), E_OUTOFMEMORY);
  winplat::test::FailCallsFrom("IDWriteGdiInterop::CreateFontFromLOGFONT", 1, ERROR_NOT_FOUND);
  WatermarkContext context;
  EXPECT_EQ(context.Render(named, A4()), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_FALSE(context.rendered);
  winplat::test::ResetFaults();
}

TEST(WatermarkMarkup, GrowsKeepingTheText) {
  WatermarkMarkup markup;
  ASSERT_EQ(markup.Create(), S_OK);
  EXPECT_EQ(markup.Capacity(), 204800);
  std::string chunk(150000, 'a');
  ASSERT_EQ(markup.Append(chunk.c_str()), S_OK);
  ASSERT_EQ(markup.AppendFormat("%s|%d", chunk.c_str(), 7), S_OK);
  EXPECT_EQ(markup.Capacity(), 150002 + 2 * 204800);
  EXPECT_EQ(std::string(markup.Text()), chunk + chunk + "|7");
  EXPECT_EQ(markup.Used(), 300002);
  // A size past what the counts can hold is refused, and nothing is lost.
  EXPECT_EQ(markup.Grow(size_t{INT32_MAX}), E_OUTOFMEMORY);
  EXPECT_EQ(markup.Used(), 300002);
  EXPECT_EQ(std::string(markup.Text()).substr(299999), "a|7");
}

}  // namespace
