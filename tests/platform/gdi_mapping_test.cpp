// Mapping modes: logical to device coordinates and back, and drawing
// through a scale.
#include "gdi_support.h"

using gdi_test::Dib;
using gdi_test::GdiTest;

namespace {

class GdiMappingTest : public GdiTest {};

// Each row sets up a fresh memory DC, so no mode, extent or origin leaks from one case into the
// next. In the physical modes a logical inch is 96 pixels: 254 tenths of a millimetre or 1440
// twips give 96, and 720 twips give 48.
TEST_F(GdiMappingTest, LogicalPointsMapToDevicePoints) {
  struct Row {
    const char* name;
    std::function<void(HDC)> setUp;
    POINT logical;
    POINT device;
  } rows[] = {
      {"text mode with both origins moved",
       [](HDC dc) {
         // The window origin is subtracted and the viewport origin added: 15 - 10 + 2 = 7 and 10 -
         // 5 + 3 = 8.
         SetWindowOrgEx(dc, 10, 5, nullptr);
         SetViewportOrgEx(dc, 2, 3, nullptr);
       },
       {15, 10},
       {7, 8}},
      {"anisotropic: twice across, half and upwards down",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, 100, nullptr);
         // The negative extent flips the y axis: 20 * -50 / 100 + 50 = 40, while x is 10 * 200 /
         // 100 = 20.
         SetViewportExtEx(dc, 200, -50, nullptr);
         SetViewportOrgEx(dc, 0, 50, nullptr);
       },
       {10, 20},
       {20, 40}},
      {"isotropic keeps both axes at the smaller scale",
       [](HDC dc) {
         SetMapMode(dc, MM_ISOTROPIC);
         SetWindowExtEx(dc, 100, 100, nullptr);
         SetViewportExtEx(dc, 200, 50, nullptr);
       },
       {100, 100},
       {50, 50}},
      {"tenths of a millimetre on a 96-dpi screen, y up",
       [](HDC dc) { SetMapMode(dc, MM_LOMETRIC); },
       {254, -254},
       {96, 96}},
      {"twips", [](HDC dc) { SetMapMode(dc, MM_TWIPS); }, {1440, -720}, {96, 48}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HDC dc = CreateCompatibleDC(nullptr);
    row.setUp(dc);
    POINT p = row.logical;
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, row.device.x);
    EXPECT_EQ(p.y, row.device.y);
    // LPtoDP overwrote p, so the way back starts from the computed device point and not from the
    // table.
    ASSERT_TRUE(DPtoLP(dc, &p, 1));
    // A pixel spans about 2.6 units in MM_LOMETRIC (254 / 96), so a tolerance of 3 forgives one
    // pixel of rounding there.
    EXPECT_NEAR(p.x, row.logical.x, 3) << "and back";
    EXPECT_NEAR(p.y, row.logical.y, 3);
    DeleteDC(dc);
  }
}

TEST_F(GdiMappingTest, ExtentsBelongToTheScalableModes) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE ext{};
  EXPECT_TRUE(SetWindowExtEx(dc, 50, 50, nullptr));
  GetWindowExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 1) << "MM_TEXT ignores extents";
  EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_TEXT);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // The window extent has to be in place first, because the viewport is shrunk to fit its ratio:
  // 300 / 100 and 60 / 100 leave 0.6 as the common scale, hence 60 by 60.
  SetViewportExtEx(dc, 300, 60, nullptr);
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 60) << "isotropic evens the viewport";
  EXPECT_EQ(ext.cy, 60);
  EXPECT_FALSE(SetWindowExtEx(dc, 0, 10, nullptr)) << "no zero extent";
  EXPECT_EQ(SetMapMode(dc, 9), 0);
  EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), 0) << "no world transforms";
  XFORM xf{1, 0, 0, 1, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &xf));
  DeleteDC(dc);
}

TEST_F(GdiMappingTest, DrawingGoesThroughTheMapping) {
  Dib dib(10, 6);
  SetMapMode(dib.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(dib.dc(), 1, 1, nullptr);
  SetViewportExtEx(dib.dc(), 2, 2, nullptr);
  SetWindowOrgEx(dib.dc(), 1, 0, nullptr);
  // Device x is (x - 1) * 2 and device y is y * 2, so this fills columns 0 to 5 of rows 0 to 3.
  // The logical point (3, 1) is device (4, 2), inside; (4, 1) is (6, 2), just past the right edge.
  RECT r{1, 0, 4, 2};
  FillRect(dib.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT box{};
  GetClipBox(dib.dc(), &box);
  RECT logical{1, 0, 6, 3};
  EXPECT_TRUE(EqualRect(&box, &logical)) << "the clip box comes back in logical units";
  POINT cp{};
  MoveToEx(dib.dc(), 2, 1, nullptr);
  GetCurrentPositionEx(dib.dc(), &cp);
  EXPECT_EQ(cp.x, 2) << "the current position is logical";
  EXPECT_EQ(GetPixel(dib.dc(), 3, 1), RGB(0, 0, 0)) << "GetPixel reads at a logical point too";
  EXPECT_EQ(GetPixel(dib.dc(), 4, 1), RGB(255, 255, 255));
  SetMapMode(dib.dc(), MM_TEXT);
  // The origin is separate from the mode and needs a reset of its own.
  SetWindowOrgEx(dib.dc(), 0, 0, nullptr);
  EXPECT_EQ(dib.Map({{RGB(0, 0, 0), '#'}, {RGB(255, 255, 255), '.'}}),
            gdi_test::Rows({"######....", "######....", "######....", "######....", "..........", ".........."}));
}

}  // namespace
