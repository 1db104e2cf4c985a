// Glyph outlines from the font face against FreeType's own decomposition of
// the same glyphs.
#include "dwrite_support.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using dwrite_test::FreeTypeFace;
using dwrite_test::RecordingSink;
using dwrite_test::SinkCall;

// Expected points are computed in double, the sink receives floats. Below 128 neighbouring floats
// are at most about 7.6e-6 apart, so this leaves room for several roundings while still catching a
// misplaced point.
constexpr double kTolerance = 1e-4;

// FreeType's decomposition as it comes, in design units with y up: a
// quadratic segment keeps its one control point.
struct RawSegment {
  // Decides how many points follow: one for a line, two for a conic and three for a cubic.
  enum Kind { kLine, kConic, kCubic } kind;
  std::vector<FT_Vector> points;  // the end point last
};
struct RawContour {
  FT_Vector start;
  // Includes the segment that leads back to the start, since FreeType reports the closing edge
  // like the others.
  std::vector<RawSegment> segments;
};

// Collects the outline through FreeType's callbacks. They are lambdas without captures, so they
// convert to the C function pointers FreeType wants, and the vector reaches them through the user
// pointer. Points are copied, so the result stays valid when the face loads another glyph.
std::vector<RawContour> Decompose(FT_Face face, FT_UInt glyph) {
  std::vector<RawContour> contours;
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  // Zeroing also sets shift and delta to 0, which makes FreeType pass coordinates on unchanged.
  FT_Outline_Funcs funcs{};
  // FreeType opens each contour with this callback, so the other three can rely on back() finding
  // a contour. Returning 0 lets the walk go on; a nonzero value would stop it with an error.
  funcs.move_to = [](const FT_Vector* to, void* user) {
    static_cast<std::vector<RawContour>*>(user)->push_back({*to, {}});
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<std::vector<RawContour>*>(user)->back().segments.push_back({RawSegment::kLine, {*to}});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<std::vector<RawContour>*>(user)->back().segments.push_back({RawSegment::kConic, {*c, *to}});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<std::vector<RawContour>*>(user)->back().segments.push_back({RawSegment::kCubic, {*c1, *c2, *to}});
    return 0;
  };
  EXPECT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &contours), 0);
  return contours;
}

struct Point {
  double x, y;
};

// Where a design-unit point lands: scaled, y turned down, moved to the
// glyph's origin.
struct Placement {
  double scale, x, y;
  // Subtracts y because font units grow upwards and the sink's coordinates grow downwards. With
  // scale 0.02 and origin (30.5, 0), the point (100, 1500) lands at (32.5, -30).
  Point Map(const FT_Vector& v) const { return {x + v.x * scale, y - v.y * scale}; }
};

void ExpectNear(Point expected, D2D1_POINT_2F actual, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

Point Lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// Evaluates the curve by repeated interpolation. For one coordinate with values 0, 1, 0 at t =
// 0.5, the inner steps give 0.5 and 0.5, and so does the outer one.
Point Quadratic(Point p0, Point c, Point p1, double t) { return Lerp(Lerp(p0, c, t), Lerp(c, p1, t), t); }
// The same scheme one degree up: it blends the quadratic over the first three points with the one
// over the last three.
Point Cubic(Point p0, Point c1, Point c2, Point p1, double t) {
  return Lerp(Quadratic(p0, c1, c2, t), Quadratic(c1, c2, p1, t), t);
}
Point Of(D2D1_POINT_2F p) { return {p.x, p.y}; }

// The sink's segments of one figure, flattened: a line is one point, a
// Bezier three.
struct FlatSegment {
  bool bezier;
  std::vector<D2D1_POINT_2F> points;
};

// Checks that `calls`, from `*next` on, hold one filled, closed figure per
// contour with FreeType's segments, each quadratic as a cubic on the same
// curve; leaves `*next` after the glyph's last figure.
void ExpectGlyphFigures(const std::vector<RawContour>& contours, const Placement& at,
                        const std::vector<SinkCall>& calls, size_t* next) {
  for (size_t c = 0; c < contours.size(); ++c) {
    SCOPED_TRACE("contour " + std::to_string(c));
    // A fatal assertion leaves only this function, not the test. The position then stays where
    // checking stopped, so the caller's later checks may fail as a consequence; the first failure
    // is the one to read.
    ASSERT_LT(*next, calls.size());
    ASSERT_EQ(calls[*next].kind, SinkCall::kBegin);
    EXPECT_EQ(calls[*next].value, D2D1_FIGURE_BEGIN_FILLED);
    ExpectNear(at.Map(contours[c].start), calls[*next].points[0], "start");
    // How the face groups segments into calls is left open: one AddLines with three points counts
    // the same as three calls with one point each.
    std::vector<FlatSegment> flat;
    for (++*next; *next < calls.size() && calls[*next].kind != SinkCall::kEnd; ++*next) {
      const SinkCall& call = calls[*next];
      // Anything else inside a figure, such as segment flags or a second begin, is a failure.
      ASSERT_TRUE(call.kind == SinkCall::kLines || call.kind == SinkCall::kBeziers);
      // The sink records three points per Bezier, so the stride divides the number of points
      // evenly.
      size_t step = call.kind == SinkCall::kLines ? 1 : 3;
      for (size_t i = 0; i < call.points.size(); i += step)
        flat.push_back({step == 3, {call.points.begin() + i, call.points.begin() + i + step}});
    }
    // The loop also stops when the calls run out, so an unfinished figure must be caught before
    // the end call is read.
    ASSERT_LT(*next, calls.size());
    EXPECT_EQ(calls[*next].value, D2D1_FIGURE_END_CLOSED);
    ++*next;
    ASSERT_EQ(flat.size(), contours[c].segments.size());
    // Follows the expected points, not the received ones, so a deviation in one segment does not
    // shift the checks of the next.
    Point current = at.Map(contours[c].start);
    for (size_t s = 0; s < flat.size(); ++s) {
      SCOPED_TRACE("segment " + std::to_string(s));
      const RawSegment& raw = contours[c].segments[s];
      Point end = at.Map(raw.points.back());
      ASSERT_EQ(flat[s].bezier, raw.kind != RawSegment::kLine);
      ExpectNear(end, flat[s].points.back(), "end point");
      if (raw.kind == RawSegment::kCubic) {
        ExpectNear(at.Map(raw.points[0]), flat[s].points[0], "first control");
        ExpectNear(at.Map(raw.points[1]), flat[s].points[1], "second control");
      } else if (raw.kind == RawSegment::kConic) {
        Point control = at.Map(raw.points[0]);
        // Compares the curves and not their control points, since a quadratic becomes a cubic with
        // other controls. Values 0, 3, 0 turn into 0, 2, 2, 0, and both give 1.5 at t = 0.5. Four
        // values fix a cubic, so agreement at these three and at both ends covers the whole curve.
        for (double t : {0.25, 0.5, 0.75}) {
          Point q = Quadratic(current, control, end, t);
          Point b = Cubic(current, Of(flat[s].points[0]), Of(flat[s].points[1]), Of(flat[s].points[2]), t);
          EXPECT_NEAR(b.x, q.x, kTolerance) << "t=" << t;
          EXPECT_NEAR(b.y, q.y, kTolerance) << "t=" << t;
        }
      }
      current = end;
    }
  }
}

// Sets a face from the layer beside FreeType's face of the same family. Glyph indices from one are
// used with the other, which is sound only if both opened the same font; SetUp compares glyph
// counts to guard that.
class GlyphOutline : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::test::ResetFaults();
    factory_ = dwrite_test::NewFactory();
    ASSERT_TRUE(factory_);
    face_ = dwrite_test::FaceFor(factory_.Get(), dwrite_test::LogFont(u"DejaVu Sans"));
    ASSERT_TRUE(face_);
    ASSERT_TRUE(ft_.get()) << ft_.path();
    ASSERT_EQ(face_->GetGlyphCount(), ft_->num_glyphs) << "not the same font as " << ft_.path();
  }
  void TearDown() override { winplat::test::ResetFaults(); }

  // Goes through the layer's own character map. A result of 0 is reported as a failure, since the
  // missing glyph has an outline too and could be compared without anyone noticing.
  UINT16 GlyphOf(char32_t c) {
    UINT32 cp = c;
    UINT16 glyph = 0;
    EXPECT_EQ(face_->GetGlyphIndices(&cp, 1, &glyph), S_OK);
    EXPECT_NE(glyph, 0);
    return glyph;
  }

  ComPtr<IDWriteFactory> factory_;
  ComPtr<IDWriteFontFace> face_;
  FreeTypeFace ft_{"DejaVu Sans"};
};

TEST_F(GlyphOutline, EachGlyphHasFreeTypesContoursScaledAndTurned) {
  struct Case {
    const char* name;
    char32_t character;
    size_t contours;  // how many FreeType has: a guard that the row tests what it says
    FLOAT emSize;
  };
  const Case cases[] = {
      {"O, outer and inner contour", U'O', 2, 64},
      {"g, quadratic bowls", U'g', 2, 37.5f},
      {"e acute, a composite glyph", U'\u00E9', 3, 64},
      {"i, stem and dot", U'i', 2, 100},
      {"L, lines only", U'L', 1, 12},
      {"percent, five contours", U'%', 5, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UINT16 glyph = GlyphOf(c.character);
    // Taken before the face under test is called, from a FreeType library of the test's own, so
    // the two share no glyph slot.
    std::vector<RawContour> reference = Decompose(ft_.get(), glyph);
    ASSERT_EQ(reference.size(), c.contours);
    RecordingSink sink;
    ASSERT_EQ(face_->GetGlyphRunOutline(c.emSize, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink), S_OK);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls[0].kind, SinkCall::kFillMode);
    // Under the winding rule an inner contour makes a hole by running against the outer one.
    // Comparing segments in order therefore matters: a reversed contour would fill the hole.
    EXPECT_EQ(sink.calls[0].value, D2D1_FILL_MODE_WINDING);
    size_t next = 1;
    // With 2048 units to the em, size 64 gives a scale of 0.03125, so a point 1024 units above the
    // baseline lands at y = -32.
    ExpectGlyphFigures(reference, {c.emSize / ft_->units_per_EM, 0, 0}, sink.calls, &next);
    // The sink records Close as well, so this also shows that closing it is left to the caller.
    EXPECT_EQ(next, sink.calls.size()) << "calls after the last figure";
    EXPECT_EQ(sink.refs, 1u) << "the sink's references are left as they were";
  }
}

TEST_F(GlyphOutline, GlyphsOfARunSitWhereTheirAdvancesAndOffsetsPutThem) {
  const UINT16 glyphs[] = {GlyphOf(U'O'), GlyphOf(U'g'), GlyphOf(U'\u00E9')};
  const FLOAT emSize = 40;
  const double scale = emSize / ft_->units_per_EM;
  // Without given advances the pen moves by the font's own, scaled but neither rounded nor hinted.
  const double designO = ft_.Advance(glyphs[0]) * scale, designG = ft_.Advance(glyphs[1]) * scale;
  const FLOAT advances[] = {30.5f, 17.25f, 8};
  const DWRITE_GLYPH_OFFSET offsets[] = {{0, 0}, {2, 3}, {-1.5f, -4}};
  struct Case {
    const char* name;
    const FLOAT* advances;
    const DWRITE_GLYPH_OFFSET* offsets;
    BOOL rightToLeft;
    // Where each glyph's origin should land, in the sink's coordinates with y down.
    Point origins[3];
  };
  // Left to right, origins are sums of the advances before them: 30.5 + 17.25 = 47.75. Right to
  // left, a glyph's own advance is taken off first, giving -30.5, -47.75 and, through the last
  // advance of 8, -55.75. The first offset number follows the reading direction, so 2 gives 32.5
  // one way and -49.75 the other; the second moves up, so 3 becomes y = -3.
  const Case cases[] = {
      {"design advances", nullptr, nullptr, FALSE, {{0, 0}, {designO, 0}, {designO + designG, 0}}},
      {"given advances", advances, nullptr, FALSE, {{0, 0}, {30.5, 0}, {47.75, 0}}},
      {"offsets move along and up", advances, offsets, FALSE, {{0, 0}, {32.5, -3}, {46.25, 4}}},
      {"right to left", advances, nullptr, TRUE, {{-30.5, 0}, {-47.75, 0}, {-55.75, 0}}},
      {"right to left with offsets", advances, offsets, TRUE, {{-30.5, 0}, {-49.75, -3}, {-54.25, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    ASSERT_EQ(face_->GetGlyphRunOutline(emSize, glyphs, c.advances, c.offsets, 3, FALSE, c.rightToLeft, &sink), S_OK);
    ASSERT_EQ(sink.calls.front().kind, SinkCall::kFillMode);
    // Carried from glyph to glyph, so the figures must follow each other directly and the fill
    // mode is set once for the run, not once per glyph.
    size_t next = 1;
    for (int g = 0; g < 3; ++g) {
      SCOPED_TRACE("glyph " + std::to_string(g));
      ExpectGlyphFigures(Decompose(ft_.get(), glyphs[g]), {scale, c.origins[g].x, c.origins[g].y}, sink.calls, &next);
    }
    EXPECT_EQ(next, sink.calls.size());
  }
}

TEST_F(GlyphOutline, BlankGlyphsAndEmptyRunsGiveNoFigures) {
  const UINT16 space = GlyphOf(U' ');
  struct Case {
    const char* name;
    UINT32 count;
  };
  for (const Case& c : {Case{"a space", 1}, Case{"no glyphs", 0}}) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    // The fill mode is still sent when there is nothing to draw, so a blank run is a success with
    // exactly one call.
    ASSERT_EQ(face_->GetGlyphRunOutline(20, &space, nullptr, nullptr, c.count, FALSE, FALSE, &sink), S_OK);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].kind, SinkCall::kFillMode);
  }
}

TEST_F(GlyphOutline, BadRequestsFailAndLeaveTheSinkUntouched) {
  const UINT16 good = GlyphOf(U'O');
  // The good glyph comes first on purpose: the face has to check the whole run before it sends
  // anything, or the sink would hold half a run when the call fails.
  const UINT16 run[] = {good, face_->GetGlyphCount()};  // the second is past the last glyph
  RecordingSink sink;
  struct Case {
    const char* name;
    HRESULT expected;
    FLOAT emSize;
    const UINT16* glyphs;
    UINT32 count;
    BOOL sideways;
    IDWriteGeometrySink* sink;
  };
  const Case cases[] = {
      {"no sink", E_INVALIDARG, 20, &good, 1, FALSE, nullptr},
      {"no glyphs for a count", E_INVALIDARG, 20, nullptr, 1, FALSE, &sink},
      {"a glyph the face lacks", E_INVALIDARG, 20, run, 2, FALSE, &sink},
      {"an em size that is not a number", E_INVALIDARG, NAN, &good, 1, FALSE, &sink},
      {"sideways", E_NOTIMPL, 20, &good, 1, TRUE, &sink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one sink, so calls left from an earlier row must not count against this one.
    sink.calls.clear();
    EXPECT_EQ(face_->GetGlyphRunOutline(c.emSize, c.glyphs, nullptr, nullptr, c.count, c.sideways, FALSE, c.sink),
              c.expected);
    EXPECT_TRUE(sink.calls.empty());
  }
}

TEST_F(GlyphOutline, AnArmedFaultFailsTheCall) {
  const UINT16 glyph = GlyphOf(U'O');
  winplat::test::FailCallHr("IDWriteFontFace::GetGlyphRunOutline", 1, E_OUTOFMEMORY);
  RecordingSink sink;
  EXPECT_EQ(face_->GetGlyphRunOutline(20, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink), E_OUTOFMEMORY);
  EXPECT_TRUE(sink.calls.empty());
  // The fault applies to one call only; the same request then goes through.
  EXPECT_EQ(face_->GetGlyphRunOutline(20, &glyph, nullptr, nullptr, 1, FALSE, FALSE, &sink), S_OK);
}

// Faces of one font state are used from several threads at once, as
// filters on several print jobs do with the shared factory.
TEST_F(GlyphOutline, ThreadsOutliningAtOnceGetTheSameFigures) {
  ComPtr<IDWriteFactory> shared = dwrite_test::NewFactory(DWRITE_FACTORY_TYPE_SHARED);
  const LOGFONTW faces[] = {dwrite_test::LogFont(u"DejaVu Sans"), dwrite_test::LogFont(u"DejaVu Serif", FW_BOLD)};
  // Each call makes its own face and its own sink, so the threads share only the factory and what
  // lies behind it. A failure leaves the sink empty and gives an empty vector.
  auto outline = [&](const LOGFONTW& lf) {
    ComPtr<IDWriteFontFace> face = dwrite_test::FaceFor(shared.Get(), lf);
    UINT32 cps[] = {U'g', U'@', U'\u00E9'};
    UINT16 glyphs[3] = {};
    RecordingSink sink;
    if (face && face->GetGlyphIndices(cps, 3, glyphs) == S_OK)
      face->GetGlyphRunOutline(30, glyphs, nullptr, nullptr, 3, FALSE, FALSE, &sink);
    std::vector<float> flat;
    for (const SinkCall& call : sink.calls)
      for (D2D1_POINT_2F p : call.points) flat.insert(flat.end(), {p.x, p.y});
    return flat;
  };
  // Worked out on one thread before the others start, as the reference for both fonts. Equal input
  // must give exactly equal floats, so no tolerance is used later.
  const std::vector<float> expected[] = {outline(faces[0]), outline(faces[1])};
  ASSERT_FALSE(expected[0].empty());
  // If both fonts gave the same points, a thread that received the other font's glyphs would go
  // unnoticed.
  ASSERT_NE(expected[0], expected[1]);
  // Sized before any thread starts and not resized while they run. Each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::vector<float>> results(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      // The first round runs regardless, since the result is still empty then. After a mismatch
      // the loop stops, so the wrong result is kept for the check after the join. Even threads use
      // the first font, odd ones the second.
      for (int round = 0; round < 20 && (round == 0 || results[t] == expected[t % 2]); ++round)
        results[t] = outline(faces[t % 2]);
    });
  }
  // All threads must finish before results is read and before the objects they capture by
  // reference go out of scope.
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < results.size(); ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(results[t], expected[t % 2]);
  }
}

}  // namespace
