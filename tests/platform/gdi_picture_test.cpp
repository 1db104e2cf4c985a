// The PNG writer: what it writes is what GDI drew, pixel for pixel, as
// MuPDF reads the file back.
#include "gdi_support.h"
#include "xps_support.h"

#include <cstdio>

using gdi_test::Dib;
using gdi_test::GdiTest;

namespace {

// Draws into DIBs of several depths, writes each with WritePicture, has mutool decode the PNG and
// compares every pixel with the DIB's own. ReadBack yields raw RGB bytes that Read::At indexes, so
// the expected picture comes from GDI and not from fixed colours. The second test expects a
// refusal for a pen, a deleted handle and a missing folder. GdiTest counts live GDI objects, so
// the brushes and pens made here must be deleted.
class GdiPictureTest : public GdiTest {};

struct Read {
  int width = 0, height = 0;
  std::string rgb;
  COLORREF At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return RGB(static_cast<BYTE>(rgb[i]), static_cast<BYTE>(rgb[i + 1]), static_cast<BYTE>(rgb[i + 2]));
  }
};

// The PNG as MuPDF decodes it, at one pixel per pixel.
Read ReadBack(const std::filesystem::path& png) {
  xpstest::TempDir out;
  std::filesystem::path pnm = out.path / "picture.pnm";
  EXPECT_EQ(xpstest::Shell("mutool draw -q -r 96 -c rgb -F pnm -o " + xpstest::Quote(pnm) + " " + xpstest::Quote(png) +
                           " 2>/dev/null"),
            0);
  std::string bytes = brnt::testing::ReadHostFile(pnm);
  Read r;
  int maxval = 0, used = 0;
  // %n gives the length of the header read so far, and the one whitespace byte after maxval is
  // skipped by the + 1. On a bad header rgb stays empty, and the size checks in the caller then
  // stop the test.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &used) == 3)
    r.rgb = bytes.substr(static_cast<size_t>(used) + 1);
  EXPECT_EQ(r.rgb.size(), static_cast<size_t>(r.width) * r.height * 3);
  return r;
}

TEST_F(GdiPictureTest, PicturesHoldWhatWasDrawn) {
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  struct Row {
    const char* name;
    int bits;
    std::vector<RGBQUAD> colors;
    bool throughDc;
  } rows[] = {{"24 bits, by bitmap", 24, {}, false},
              {"32 bits, by DC", 32, {}, true},
              {"8 bits with a colour table", 8, table, false},
              {"1 bit", 1, {}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The colour table has no white, so the fill lands on some table entry; comparing with dib.At
    // keeps the test independent of which one.
    Dib dib(9, 5, row.bits, RGB(255, 255, 255), row.colors);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{1, 1, 5, 4};
    FillRect(dib.dc(), &r, red);
    DeleteObject(red);
    MoveToEx(dib.dc(), 0, 4, nullptr);
    LineTo(dib.dc(), 9, 0);
    xpstest::TempDir dir;
    std::filesystem::path png = dir.path / "p.png";
    ASSERT_TRUE(winplat::WritePicture(row.throughDc ? HGDIOBJ(dib.dc()) : HGDIOBJ(dib.bitmap()), png.string()));
    Read read = ReadBack(png);
    ASSERT_EQ(read.width, 9);
    ASSERT_EQ(read.height, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(read.At(x, y), dib.At(x, y)) << x << "," << y;
  }
}

TEST_F(GdiPictureTest, HandlesWithoutPixelsWriteNothing) {
  xpstest::TempDir dir;
  std::string path = (dir.path / "none.png").string();
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_FALSE(winplat::WritePicture(pen, path));
  DeleteObject(pen);
  EXPECT_FALSE(winplat::WritePicture(pen, path)) << "a deleted handle";
  Dib dib(2, 2);
  EXPECT_FALSE(winplat::WritePicture(dib.bitmap(), (dir.path / "no" / "such" / "folder.png").string()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
