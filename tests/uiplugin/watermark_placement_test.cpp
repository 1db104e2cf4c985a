// The watermark preview of the dialogs and the preprocess filter place the
// same watermark at the same spot of the page: for every placement, a
// table of angles and trims, the centre of the preview's trim box and the
// centre of the printed box agree as fractions of the page, and the turned
// boxes have the same extent. The text box is the same size on both sides,
// so what is compared is the placement rule, not the fonts.
#include "watermark_context.h"
#include "watermark_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A4 portrait: points for the preview, 600-dpi units for the filter.
constexpr int kPaperWidthPoints = 595, kPaperHeightPoints = 842;
constexpr int kMediaWidth = 4960, kMediaHeight = 7014;
// 10 mm, the margin the filter keeps from every edge.
constexpr int kMarginPoints = 28;
constexpr int kFilterMargin = 236;
// Half a per cent of the page, a few pixels of the preview.
constexpr double kTolerance = 0.012;

struct Fractions {
  double cx, cy, halfWidth, halfHeight;  // of the page's width and height
};

Fractions Preview(int position, int angle, int trim, int cx, int cy) {
  WatermarkPreviewState s{};
  s.paperWidth = kPaperWidthPoints;
  s.paperHeight = kPaperHeightPoints;
  s.position = static_cast<WORD>(position);
  s.trim = static_cast<WORD>(trim);
  s.angle = static_cast<WORD>(angle < 0 ? angle + 360 : angle);
  s.wmMarginX = s.wmMarginY = kMarginPoints;
  s.textSize = 60;
  WatermarkGeometry g = WatermarkPageGeometry(s, 420, 420);
  PlaceWatermarkText(s, cx, cy, g);
  const double bw = g.box.right - g.box.left, bh = g.box.bottom - g.box.top;
  return {(g.box.left + bw / 2 - g.x0) / g.w, (g.box.top + bh / 2 - g.y0) / g.h, bw / 2 / g.w, bh / 2 / g.h};
}

Fractions Printed(int position, int angle, int trim, double width, double height) {
  WatermarkContext context;
  context.settings.position = position;
  context.settings.angle = static_cast<SHORT>(angle);
  context.settings.trim = trim;
  context.settings.marginX = context.settings.marginY = kFilterMargin;
  context.record.mediaWidth = kMediaWidth;
  context.record.mediaHeight = kMediaHeight;
  D2D1_POINT_2F centre{}, half{};
  FLOAT radius = 0;
  EXPECT_EQ(context.Place(500, static_cast<FLOAT>(width), static_cast<FLOAT>(height), &centre, &half, &radius), S_OK);
  const double pageW = kMediaWidth * 0.16, pageH = kMediaHeight * 0.16;
  // The turned box around the half size, as the preview measures its box.
  const double a = angle * M_PI / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  double hw = half.x * c + half.y * s, hh = half.x * s + half.y * c;
  if (trim == 1) hw = hh = radius;
  return {centre.x / pageW, centre.y / pageH, hw / pageW, hh / pageH};
}

TEST(WatermarkPlacement, ThePreviewPutsTheWatermarkWhereThePrintDoes) {
  const int angles[] = {0, 30, 45, 90, -45, -150};
  const int trims[] = {0, 1, 2};
  // A text 90 x 14 pixels in the preview.
  const int cx = 90, cy = 14;
  for (int position = 0; position <= 6; ++position)
    for (int angle : angles)
      for (int trim : trims) {
        SCOPED_TRACE("position " + std::to_string(position) + ", angle " + std::to_string(angle) + ", trim " +
                     std::to_string(trim));
        const Fractions p = Preview(position, angle, trim, cx, cy);
        // The same text box on the printed page: preview pixels to 600 dpi.
        const double pixelsPerPage = WatermarkPageGeometry(
                                         [] {
                                           WatermarkPreviewState s{};
                                           s.paperWidth = kPaperWidthPoints;
                                           s.paperHeight = kPaperHeightPoints;
                                           return s;
                                         }(),
                                         420, 420)
                                         .w;
        const double toMedia = kMediaWidth / pixelsPerPage;
        const Fractions f = Printed(position, angle, trim, cx * toMedia, cy * toMedia);
        EXPECT_NEAR(p.cx, f.cx, kTolerance);
        EXPECT_NEAR(p.cy, f.cy, kTolerance);
        EXPECT_NEAR(p.halfWidth, f.halfWidth, kTolerance);
        EXPECT_NEAR(p.halfHeight, f.halfHeight, kTolerance);
      }
}

}  // namespace
