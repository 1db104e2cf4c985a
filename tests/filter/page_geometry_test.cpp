// The page geometry all three filters share: units, quarter turns, the
// binding gutter's offset; and the tail that closes a composed page.
#include "filter_fakes.h"

#include <canvas_stack.h>
#include <page_geometry.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using filter_test::FakeWriteStream;

struct Point {
  double x, y;
};

// A point of the content as the RenderTransform places it.
Point Apply(const QuarterTurn& t, Point p) {
  return {p.x * t.m11 + p.y * t.m21 + t.dx, p.x * t.m12 + p.y * t.m22 + t.dy};
}

TEST(PageGeometry, UnitsOfTheRecordsInMarkupUnits) {
  // A4 is 4960 x 7014 at 600 dpi: 793.6 x 1122.24 at 96 dpi.
  EXPECT_DOUBLE_EQ(From600Dpi(4960), 793.6);
  EXPECT_DOUBLE_EQ(From600Dpi(7014), 1122.24);
  EXPECT_FLOAT_EQ(From600DpiFloat(100), 16.0f);
  // 25.4 mm is an inch; 254 tenths of a millimetre too.
  EXPECT_DOUBLE_EQ(FromMm(25.4), 96.0);
  EXPECT_DOUBLE_EQ(FromTenthMm(254), 96.0);
  EXPECT_DOUBLE_EQ(FromTenthMm(-127), -48.0);
}

// Content of 300 x 500: its top-left corner and its centre after each turn.
TEST(PageGeometry, QuarterTurnsMoveTheContentOntoTheTurnedBox) {
  const double w = 300, h = 500;
  struct Row {
    int turns;
    const char* matrix;
    Point topLeft;  // where the content's own (0, 0) lands
    double boxW, boxH;
  } rows[] = {
      {0, "1,0,0,1", {0, 0}, w, h},
      {1, "0,-1,1,0", {0, w}, h, w},  // to the left: the top-left corner goes to the bottom left
      {2, "-1,0,0,-1", {w, h}, w, h},
      {3, "0,1,-1,0", {h, 0}, h, w},  // to the right: to the top right
      {4, "1,0,0,1", {0, 0}, w, h},
      {-1, "0,1,-1,0", {h, 0}, h, w},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.turns);
    QuarterTurn t = QuarterTurnOf(row.turns, w, h);
    std::string matrix =
        std::to_string(t.m11) + "," + std::to_string(t.m12) + "," + std::to_string(t.m21) + "," + std::to_string(t.m22);
    EXPECT_EQ(matrix, row.matrix);
    Point corner = Apply(t, {0, 0});
    EXPECT_DOUBLE_EQ(corner.x, row.topLeft.x);
    EXPECT_DOUBLE_EQ(corner.y, row.topLeft.y);
    // Every corner of the content lands on a corner of the box it fills.
    for (Point p : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
      Point q = Apply(t, p);
      EXPECT_TRUE(q.x == 0 || q.x == row.boxW) << q.x;
      EXPECT_TRUE(q.y == 0 || q.y == row.boxH) << q.y;
    }
    Point centre = Apply(t, {w / 2, h / 2});
    EXPECT_DOUBLE_EQ(centre.x, row.boxW / 2);
    EXPECT_DOUBLE_EQ(centre.y, row.boxH / 2);
  }
}

TEST(PageGeometry, FourQuarterTurnsGiveTheOriginal) {
  for (int turns : {1, 3}) {
    SCOPED_TRACE(turns);
    Point p{37, 411}, q = p;
    double w = 300, h = 500;
    for (int i = 0; i < 4; ++i) {
      q = Apply(QuarterTurnOf(turns, w, h), q);
      std::swap(w, h);  // the turned content fills the turned box
    }
    EXPECT_DOUBLE_EQ(q.x, p.x);
    EXPECT_DOUBLE_EQ(q.y, p.y);
  }
  Point q = Apply(QuarterTurnOf(2, 300, 500), Apply(QuarterTurnOf(2, 300, 500), {37, 411}));
  EXPECT_DOUBLE_EQ(q.x, 37);
  EXPECT_DOUBLE_EQ(q.y, 411);
}

// Content of 800 x 1000 in a box of the same size, margins 16, scaled by
// 0.9 with a gutter of 40: across, (1 - 0.9) x 16 = 1.6 from the bound side,
// plus the gutter on the bound side itself; along the edge, centred:
// (1000 - 900) / 2 = 50 and (800 - 720) / 2 = 40.
TEST(PageGeometry, GutterOffsetPerBindingEdge) {
  struct Row {
    int edge;
    bool placed;
    double dx, dy;
  } rows[] = {
      {kBindLeft, true, 41.6, 50},  {kBindRight, true, 1.6, 50}, {kBindTop, true, 40, 41.6},
      {kBindBottom, true, 40, 1.6}, {kBindNone, false, -7, -7},  {5, false, -7, -7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    double dx = -7, dy = -7;
    EXPECT_EQ(BindingGutterOffset(row.edge, 0.9, 40, {16, 16}, {800, 1000}, {800, 1000}, &dx, &dy), row.placed);
    EXPECT_NEAR(dx, row.dx, 1e-9);
    EXPECT_NEAR(dy, row.dy, 1e-9);
  }
  // Content narrower than its box (a turned page) is centred on the box:
  // (1000 - 600 x 0.5) / 2 = 350 down, (800 - 400 x 0.5) / 2 = 300 across.
  double dx = 0, dy = 0;
  ASSERT_TRUE(BindingGutterOffset(kBindLeft, 0.5, 10, {20, 30}, {800, 1000}, {400, 600}, &dx, &dy));
  EXPECT_DOUBLE_EQ(dx, 20.0);  // 0.5 x 20 + 10
  EXPECT_DOUBLE_EQ(dy, 350.0);
  ASSERT_TRUE(BindingGutterOffset(kBindBottom, 0.5, 10, {20, 30}, {800, 1000}, {400, 600}, &dx, &dy));
  EXPECT_DOUBLE_EQ(dx, 300.0);
  EXPECT_DOUBLE_EQ(dy, 15.0);  // 0.5 x 30, the gutter taken at the bottom
  EXPECT_TRUE(GutterAcross(kBindLeft) && GutterAcross(kBindRight) && !GutterAcross(kBindTop));
  EXPECT_TRUE(GutterDown(kBindTop) && GutterDown(kBindBottom) && !GutterDown(kBindRight) && !GutterDown(kBindNone));
}

TEST(CanvasStack, ClosesWhatWasOpenedThenThePage) {
  auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
  {
    BufferedStreamWriter writer(stream.Get(), false);
    ASSERT_EQ(writer.Allocate(256), S_OK);
    CanvasStack canvases(&writer);
    ASSERT_EQ(canvases.Opened(writer.WriteBytes("<Canvas>", 8)), S_OK);
    EXPECT_EQ(canvases.Opened(E_FAIL), E_FAIL) << "a start tag that failed opens nothing";
    ASSERT_EQ(canvases.Opened(writer.WriteBytes("<Canvas>", 8)), S_OK);
    EXPECT_EQ(canvases.Count(), 2);
    ASSERT_EQ(canvases.ClosePage(), S_OK);
    EXPECT_EQ(canvases.Count(), 0);
    EXPECT_EQ(writer.Used(), 0) << "the page went to the stream";
    writer.FreeBuffer();
  }
  EXPECT_EQ(stream->bytes, "<Canvas><Canvas></Canvas></Canvas></FixedPage>");
}

TEST(CanvasStack, FailuresStopTheTail) {
  auto stream = ComPtr<FakeWriteStream>::Adopt(new FakeWriteStream);
  stream->failFrom = 0;
  {
    BufferedStreamWriter writer(stream.Get(), false);
    ASSERT_EQ(writer.Allocate(256), S_OK);
    CanvasStack canvases(&writer);
    canvases.Opened(S_OK);
    EXPECT_EQ(canvases.ClosePage(), E_FAIL) << "the stream refused the page";
    writer.FreeBuffer();
  }
  EXPECT_TRUE(stream->bytes.empty());

  CanvasStack unbound;
  EXPECT_EQ(unbound.CloseAll(), S_OK) << "nothing open, nothing to write";
  unbound.Opened(S_OK);
  EXPECT_EQ(unbound.CloseAll(), E_UNEXPECTED) << "open Canvas elements and no writer";
  EXPECT_EQ(EndFixedPage(nullptr), E_POINTER);
}

}  // namespace
