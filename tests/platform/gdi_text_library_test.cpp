// The text library: a process that loads the platform has not loaded it
// until a font or text call needs it, and a machine without it (or with a
// library that lacks a function) gets failing text calls, one line on
// stderr and no crash. Each case runs in a fresh process of its own, since
// the library is opened once per process.
#include "gdi_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using gdi_test::Dib;
using gdi_test::GdiTest;
using gdi_test::Selected;

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);

bool CairoLoaded() {
  void* dl = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (dl) dlclose(dl);
  return dl != nullptr;
}

HFONT SansFont() {
  return CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH, u"DejaVu Sans");
}

// Ends the fresh process a death test runs in: with 0 when nothing was
// found wrong, otherwise with what was, on stderr, which the death test's
// failure message shows.
[[noreturn]] void ExitWith(const std::string& wrong) {
  std::fprintf(stderr, "%s", wrong.c_str());
  std::fflush(stderr);
  _exit(wrong.empty() ? 0 : 1);
}

class GdiTextLibraryTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

std::string LoadsOnlyForText() {
  std::string wrong;
  if (CairoLoaded()) wrong += "loaded before any GDI call\n";
  Dib dib(120, 40);
  // Drawing that is not text, and a font only created, need no glyphs.
  Rectangle(dib.dc(), 2, 2, 20, 20);
  Selected font(dib.dc(), SansFont());
  if (CairoLoaded()) wrong += "loaded by drawing shapes or creating a font\n";
  int before = dib.Count(kInk);
  SetBkMode(dib.dc(), TRANSPARENT);
  if (!TextOutW(dib.dc(), 30, 10, u"Text", 4)) wrong += "TextOutW failed\n";
  if (!CairoLoaded()) wrong += "not loaded after drawing text\n";
  if (dib.Count(kInk) <= before) wrong += "no text was drawn\n";
  return wrong;
}

TEST_F(GdiTextLibraryTest, IsLoadedOnlyWhenTextIsDrawn) {
  EXPECT_EXIT(ExitWith(LoadsOnlyForText()), ::testing::ExitedWithCode(0), "");
}

// Every text call, with what it answers on failure.
struct TextCall {
  const char* name;
  bool (*failed)(HDC dc);
};

const TextCall kTextCalls[] = {
    {"TextOutW", [](HDC dc) { return TextOutW(dc, 10, 10, u"Text", 4) == FALSE; }},
    {"ExtTextOutW, opaque",
     [](HDC dc) {
       RECT r{0, 0, 60, 30};
       return ExtTextOutW(dc, 10, 10, ETO_OPAQUE, &r, u"Text", 4, nullptr) == FALSE;
     }},
    {"GetTextMetricsW",
     [](HDC dc) {
       TEXTMETRICW tm{};
       return GetTextMetricsW(dc, &tm) == FALSE;
     }},
    {"GetTextExtentPoint32W",
     [](HDC dc) {
       SIZE size{};
       return GetTextExtentPoint32W(dc, u"Text", 4, &size) == FALSE;
     }},
    {"GetCharWidth32W",
     [](HDC dc) {
       INT widths[4] = {};
       return GetCharWidth32W(dc, 'a', 'd', widths) == FALSE;
     }},
    {"GetCharacterPlacementW", [](HDC dc) { return GetCharacterPlacementW(dc, u"Text", 4, 0, nullptr, 0) == 0; }},
    {"DrawTextW",
     [](HDC dc) {
       RECT r{0, 0, 100, 30};
       WCHAR text[] = u"Text";
       return DrawTextW(dc, text, 4, &r, DT_LEFT) == 0;
     }},
};

// What the process wrote to stderr while `body` ran.
std::string StderrOf(const std::function<void()>& body) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  int saved = dup(2);
  dup2(fileno(capture), 2);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Unusable {
  const char* name;
  const char* soname;
  DWORD error;
  const char* said;  // on stderr, once
};

std::string TextCallsFail(const Unusable& row) {
  winplat::test::SetTextLibrary(row.soname);
  std::string wrong;
  Dib dib(120, 40);
  Selected font(dib.dc(), SansFont());
  std::string said = StderrOf([&] {
    for (const TextCall& call : kTextCalls) {
      SetLastError(0);
      if (!call.failed(dib.dc())) wrong += std::string(call.name) + " did not fail\n";
      if (GetLastError() != row.error)
        wrong += std::string(call.name) + " left error " + std::to_string(GetLastError()) + "\n";
    }
  });
  if (dib.Count(kPaper) != dib.width() * dib.height()) wrong += "something was drawn\n";
  if (Occurrences(said, "text cannot be drawn") != 1 || said.find(row.said) == std::string::npos)
    wrong += "stderr was not one line saying why: [" + said + "]\n";
  if (CairoLoaded()) wrong += "the real library was loaded\n";
  return wrong;
}

TEST_F(GdiTextLibraryTest, TextCallsFailWhenTheLibraryCannotBeUsed) {
  const Unusable rows[] = {
      {"no such library", "libbrnt-absent-text.so.0", ERROR_MOD_NOT_FOUND, "libbrnt-absent-text.so.0"},
      {"a library without the functions", "libz.so.1", ERROR_PROC_NOT_FOUND, "libz.so.1 has no cairo_create"},
  };
  for (const Unusable& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(ExitWith(TextCallsFail(row)), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
