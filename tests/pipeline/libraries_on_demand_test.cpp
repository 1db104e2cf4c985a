// The libraries only some platform calls need (FreeType, fontconfig,
// pixman, libpng): a process that loads the platform, as a print job's
// does, has none of them until a call needs one, and that call then gives
// what it gave when the platform was linked to them. Each case runs in a
// fresh process of its own, since a library is opened once per process.
// SQLite is part of the platform itself: the machine's database needs no
// library of its own.
#include "../platform/gdi_support.h"

#include <winplat/host.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using gdi_test::Dib;
using gdi_test::GdiTest;

namespace {

const char* const kOnDemand[] = {"libfreetype.so.6", "libfontconfig.so.1", "libpixman-1.so.0", "libpng16.so.16"};

bool Loaded(const char* soname) {
  void* dl = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (dl) dlclose(dl);
  return dl != nullptr;
}

// Lines for the libraries of `wanted` not loaded, and for the others loaded
// unless `othersMayBe` (a library may load another of them in turn).
std::string Differences(const std::vector<const char*>& wanted, const char* when, bool othersMayBe = true) {
  std::string wrong;
  for (const char* soname : kOnDemand) {
    bool want = false;
    for (const char* w : wanted) want = want || std::string(w) == soname;
    if (want && !Loaded(soname)) wrong += std::string(soname) + " not loaded " + when + "\n";
    if (!want && !othersMayBe && Loaded(soname)) wrong += std::string(soname) + " loaded " + when + "\n";
  }
  return wrong;
}

// A process that has loaded the platform and used its machine, as a print
// job's has, before any drawing.
std::string NoneLoaded() { return Differences({}, "before any drawing", false); }

// Ends the fresh process a death test runs in: with 0 when nothing was
// found wrong, otherwise with what was, on stderr, which the death test's
// failure message shows.
[[noreturn]] void ExitWith(const std::string& wrong) {
  std::fprintf(stderr, "%s", wrong.c_str());
  std::fflush(stderr);
  _exit(wrong.empty() ? 0 : 1);
}

class LibrariesOnDemandTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

std::string RegionsLoadPixman() {
  std::string wrong = NoneLoaded();
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 20, 20), both = CreateRectRgn(0, 0, 0, 0);
  if (CombineRgn(both, a, b, RGN_OR) != COMPLEXREGION) wrong += "the union of two overlapping squares is not complex\n";
  RECT box{};
  GetRgnBox(both, &box);
  if (box.left != 0 || box.top != 0 || box.right != 20 || box.bottom != 20) wrong += "the union's box is wrong\n";
  if (!PtInRegion(both, 15, 15) || PtInRegion(both, 15, 2)) wrong += "the union holds the wrong points\n";
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(both);
  return wrong + Differences({"libpixman-1.so.0"}, "after region calls", false);
}

std::string FontsLoadFreeTypeAndFontconfig() {
  std::string wrong = NoneLoaded();
  Dib dib(120, 40);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, u"DejaVu Sans");
  HGDIOBJ old = SelectObject(dib.dc(), font);
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(dib.dc(), &tm) || tm.tmHeight <= 0) wrong += "no metrics for the font\n";
  SIZE one{}, two{};
  if (!GetTextExtentPoint32W(dib.dc(), u"W", 1, &one) || !GetTextExtentPoint32W(dib.dc(), u"WW", 2, &two) ||
      one.cx <= 0 || two.cx <= one.cx)
    wrong += "no advances for the font's letters\n";
  SelectObject(dib.dc(), old);
  DeleteObject(font);
  return wrong + Differences({"libfreetype.so.6", "libfontconfig.so.1"}, "after font calls");
}

std::string PicturesLoadPng(const std::string& path) {
  std::string wrong = NoneLoaded();
  Dib dib(8, 8, 24, RGB(10, 200, 30));
  if (!winplat::WritePicture(dib.dc(), path)) wrong += "the picture was not written\n";
  FILE* file = std::fopen(path.c_str(), "rb");
  unsigned char head[8] = {};
  size_t got = file ? std::fread(head, 1, sizeof head, file) : 0;
  if (file) std::fclose(file);
  if (got != sizeof head || std::string(reinterpret_cast<char*>(head + 1), 3) != "PNG") wrong += "no PNG written\n";
  return wrong + Differences({"libpng16.so.16"}, "after writing a picture");
}

TEST_F(LibrariesOnDemandTest, TheMachineDatabaseLoadsNoLibraryOfItsOwn) {
  ASSERT_TRUE(winplat::SetMachineSetting("LibrariesTest", "written"));
  EXPECT_EQ(winplat::GetMachineSetting("LibrariesTest"), "written");
  EXPECT_FALSE(Loaded("libsqlite3.so.0"));
}

TEST_F(LibrariesOnDemandTest, RegionsOpenPixmanAtTheirFirstCall) {
  EXPECT_EXIT(ExitWith(RegionsLoadPixman()), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibrariesOnDemandTest, FontsOpenFreeTypeAndFontconfigAtTheirFirstCall) {
  EXPECT_EXIT(ExitWith(FontsLoadFreeTypeAndFontconfig()), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibrariesOnDemandTest, PicturesOpenPngAtTheirFirstCall) {
  std::string path = (std::filesystem::temp_directory_path() / ("on-demand-" + std::to_string(getpid()) + ".png"));
  EXPECT_EXIT(ExitWith(PicturesLoadPng(path)), ::testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
}

}  // namespace
