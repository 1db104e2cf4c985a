// Shared pieces of the GDI tests: a fixture that checks no GDI object
// outlives a test, a DIB section in a memory DC whose pixels a test reads
// back, and a picture of those pixels as text for failure messages.
#pragma once

#include "machine_fixture.h"

#include <win/errors.h>
#include <win/gdi.h>
#include <winplat/picture.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gdi_test {

// Every test of the area leaves as many live GDI objects as it found.
class GdiTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override { live_ = winplat::test::LiveGdiObjects(); }
  void TearDown() override { EXPECT_EQ(winplat::test::LiveGdiObjects(), live_) << "GDI objects leaked by this test"; }

 private:
  int live_ = 0;
};

// A DIB section of w x h pixels selected into its own memory DC, filled
// with `fill` (for indexed depths: the colour table's nearest entry).
class Dib {
 public:
  Dib(int w, int h, int bits = 24, COLORREF fill = RGB(255, 255, 255), std::vector<RGBQUAD> colors = {},
      bool topDown = false)
      : w_(w), h_(h) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi->bmiHeader.biWidth = w;
    bmi->bmiHeader.biHeight = topDown ? -h : h;
    bmi->bmiHeader.biPlanes = 1;
    bmi->bmiHeader.biBitCount = static_cast<WORD>(bits);
    bmi->bmiHeader.biCompression = BI_RGB;
    if (bits <= 8) {
      if (colors.empty()) {
        colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        if (bits > 1) colors.resize(1u << bits, RGBQUAD{128, 128, 128, 0});
      }
      bmi->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
      std::memcpy(bmi->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, bmi, DIB_RGB_COLORS, &bits_ptr_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Dib() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  BYTE* bits() const { return static_cast<BYTE*>(bits_ptr_); }
  int width() const { return w_; }
  int height() const { return h_; }

  void Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, w_, h_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

  // The pixels as rows of characters: each colour in `legend` prints as
  // its letter, any other colour as '?'.
  std::string Map(const std::map<COLORREF, char>& legend) const {
    std::string out;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        auto it = legend.find(At(x, y));
        out += it == legend.end() ? '?' : it->second;
      }
      out += '\n';
    }
    return out;
  }

  // Where pixels of `color` lie: left, top, right, bottom (exclusive), or an
  // empty rectangle when there are none.
  RECT BoundsOf(COLORREF color) const {
    RECT r{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) == color) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right == 0) r = RECT{0, 0, 0, 0};
    return r;
  }
  int Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += At(x, y) == color;
    return n;
  }

  // Writes the pixels to the build's picture folder, to look at.
  std::string Save(const std::string& name) const {
    std::filesystem::path dir = brnt::testing::BinDir().parent_path() / "test-pictures";
    std::filesystem::create_directories(dir);
    std::string path = (dir / (name + ".png")).string();
    EXPECT_TRUE(winplat::WritePicture(bitmap_, path)) << path;
    return path;
  }

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ptr_ = nullptr;
};

// Rows of a picture in the form Dib::Map prints, joined.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) out += std::string(r) + "\n";
  return out;
}

// Selects an object for a scope and deletes it afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_;
};

}  // namespace gdi_test
