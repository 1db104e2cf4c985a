// Watermarks end to end: documents made by Ghostscript go through the
// pipeline host with the real preprocess filter, once with a sample
// watermark ticket and once with the same ticket without its watermark, and
// MuPDF draws both. The pixels that differ must lie where the placement
// rule puts the text and its trim, cover it, and be nowhere else.
#include "../platform/dwrite_support.h"
#include "../preprocess/preprocess_support.h"
#include "pipeline_host_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;

const char kPrinter[] = "Watermark";

// What a sample ticket asks for, as its watermark feature says it.
struct Watermark {
  const char* ticket;
  std::u32string text;
  const char* face;  // fontconfig pattern of the face the ticket names
  int fontSize;      // points
  int angle;         // degrees, counter-clockwise
  int trim;          // 1 circle, 2 single frame
  int position;      // 0 upper left, 3 centre, 6 lower right
  int adjustX, adjustY;
  bool firstPageOnly;
  const char* moveTo = nullptr;  // another position option than the ticket's
};

const Watermark kSamples[] = {
    {"watermark.xml", U"Confidential & <draft>", "DejaVu Sans:bold:italic", 72, 45, 1, 3, 10, -5, true},
    {"watermark-confidential.xml", U"CONFIDENTIAL", "DejaVu Sans:bold", 60, 45, 2, 3, 0, 0, false},
    {"watermark-corner.xml", U"DRAFT", "DejaVu Serif:italic", 40, 0, 1, 6, -18, -9, true},
    // A turned frame in a corner keeps the margins with its turned extents.
    {"watermark-confidential.xml", U"CONFIDENTIAL", "DejaVu Sans:bold", 60, 45, 2, 0, 0, 0, false, "UpperLeft"},
};

// Where the watermark must land on a page, in pixels at 96 dpi.
struct Expected {
  double cx, cy;      // centre
  double cosA, sinA;  // the turn
  double textHalfW, textHalfH;
  double trimHalfW, trimHalfH;  // the frame's half size
  double radius;                // the circle's
  double stroke;                // the trim's line width
  int trim;
};

// The placement computed from the page size, the position, the margins of
// 10 mm and the text box measured on the face with FreeType.
Expected Place(const Watermark& w, bool landscape) {
  dwrite_test::FreeTypeFace face(w.face);
  EXPECT_NE(face.get(), nullptr) << w.face;
  double units = face->units_per_EM, advances = 0;
  for (char32_t c : w.text) advances += face.Advance(face.Glyph(c));
  double size = std::trunc(w.fontSize * 600.0 / 72.0);
  double width = advances * size / units;                             // 600 dpi
  double height = (face->ascender - face->descender) * size / units;  // 600 dpi
  double boxW = w.trim == 2 ? width + 0.4 * height : width, boxH = w.trim == 2 ? 1.2 * height : height;
  double r = std::hypot(width, height) / 2;
  double a = w.angle * std::numbers::pi / 180;
  double ex = r, ey = r;
  if (w.trim != 1) {
    ex = boxW / 2 * std::fabs(std::cos(a)) + boxH / 2 * std::fabs(std::sin(a));
    ey = boxW / 2 * std::fabs(std::sin(a)) + boxH / 2 * std::fabs(std::cos(a));
  }
  double pw = 4960, ph = 7014, margin = 236;  // A4 at 600 dpi
  if (landscape) std::swap(pw, ph);
  double x = 0, y = 0;
  switch (w.position) {
    case 0:
      x = margin + ex, y = margin + ey;
      break;
    case 3:
      x = pw / 2, y = ph / 2;
      break;
    case 6:
      x = pw - margin - ex, y = ph - margin - ey;
      break;
    default:
      ADD_FAILURE() << "no expectation for position " << w.position;
  }
  Expected e;
  e.cx = x * 0.16 + w.adjustX * 96 / 72.0;
  e.cy = y * 0.16 + w.adjustY * 96 / 72.0;
  e.cosA = std::cos(a);
  e.sinA = std::sin(a);
  e.textHalfW = width * 0.08;
  e.textHalfH = height * 0.08;
  e.trimHalfW = boxW * 0.08;
  e.trimHalfH = boxH * 0.08;
  e.radius = r * 0.16;
  e.stroke = w.fontSize * 96 / 600.0 * 0.5;
  e.trim = w.trim;
  return e;
}

// A pixel's centre in the watermark's own frame: its centre at the origin,
// the text along the x axis. The page turns the text counter-clockwise.
std::pair<double, double> Local(const Expected& e, int px, int py) {
  double dx = px + 0.5 - e.cx, dy = py + 0.5 - e.cy;
  return {dx * e.cosA - dy * e.sinA, dx * e.sinA + dy * e.cosA};
}

// Anti-aliasing, the glyphs' bearings and the face's metrics as DirectWrite
// reads them all move the ink by a few pixels.
constexpr double kTolerance = 6;

struct Ink {
  size_t changed = 0, outside = 0, text = 0;
  double textX0 = 1e9, textX1 = -1e9, textY0 = 1e9, textY1 = -1e9;
  // Trim ink on each side: left, right, top, bottom (a circle's by quadrant).
  size_t trimSides[4] = {0, 0, 0, 0};
};

Ink Compare(const pptest::Image& plain, const pptest::Image& marked, const Expected& e) {
  Ink ink;
  // The trim's lines are plain geometry and must lie on their place
  // closely; anything near them is not taken for text.
  double reach = e.stroke / 2 + kTolerance, onLine = e.stroke / 2 + 2;
  for (int py = 0; py < plain.height; ++py)
    for (int px = 0; px < plain.width; ++px) {
      if (std::memcmp(plain.Pixel(px, py), marked.Pixel(px, py), 3) == 0) continue;
      ++ink.changed;
      auto [x, y] = Local(e, px, py);
      double off = 0;  // from the nearest trim line
      int side = 0;
      if (e.trim == 1) {
        off = std::hypot(x, y) - e.radius;
        side = std::fabs(x) > std::fabs(y) ? (x < 0 ? 0 : 1) : (y < 0 ? 2 : 3);
      } else {
        double offX = std::fabs(x) - e.trimHalfW, offY = std::fabs(y) - e.trimHalfH;
        off = offX > 0 || offY > 0 ? std::hypot(std::max(offX, 0.0), std::max(offY, 0.0)) : std::max(offX, offY);
        side = offX > offY ? (x < 0 ? 0 : 1) : (y < 0 ? 2 : 3);
      }
      if (off > reach) {
        ++ink.outside;
      } else if (off >= -reach) {
        if (std::fabs(off) <= onLine) ++ink.trimSides[side];
      } else {
        ++ink.text;
        ink.textX0 = std::min(ink.textX0, x);
        ink.textX1 = std::max(ink.textX1, x);
        ink.textY0 = std::min(ink.textY0, y);
        ink.textY1 = std::max(ink.textY1, y);
      }
    }
  return ink;
}

// The part of the text box's length that lies on the page: a long text
// turned on a narrow page runs off it at both ends.
std::pair<double, double> VisibleSpan(const Expected& e, int width, int height) {
  double x0 = 1e9, x1 = -1e9;
  for (double x = -e.textHalfW; x <= e.textHalfW; x += 0.5)
    for (double y : {-e.textHalfH / 2, 0.0, e.textHalfH / 2}) {
      double px = x * e.cosA + y * e.sinA + e.cx, py = -x * e.sinA + y * e.cosA + e.cy;
      if (px >= 0 && px < width && py >= 0 && py < height) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    }
  return {x0, x1};
}

void ExpectWatermarkWhereItBelongs(const Ink& ink, const Expected& e, int width, int height) {
  ASSERT_GT(ink.changed, 0u) << "no watermark drawn";
  EXPECT_EQ(ink.outside, 0u) << "of " << ink.changed << " changed pixels, " << ink.outside
                             << " lie outside the watermark's place";
  // The text spans its box from end to end, or to the page's edges,
  // centred across on the place.
  ASSERT_GT(ink.text, 0u) << "no text inside the trim";
  auto [x0, x1] = VisibleSpan(e, width, height);
  EXPECT_NEAR(ink.textX0, x0, 2 * kTolerance);
  EXPECT_NEAR(ink.textX1, x1, 2 * kTolerance);
  EXPECT_GE(ink.textY0, -e.textHalfH - kTolerance);
  EXPECT_LE(ink.textY1, e.textHalfH + kTolerance);
  EXPECT_NEAR((ink.textY0 + ink.textY1) / 2, 0, e.textHalfH / 2);
  // The trim is drawn all round.
  for (int side = 0; side < 4; ++side) EXPECT_GT(ink.trimSides[side], 10u) << "no trim on side " << side;
}

class WatermarkPrintTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        InstallDriver("Watermark Driver", kPrinter, SourceConfig("data/samples/standin-pipelineconfig.xml"),
                      {"BRNTFilterPreprocess.dll", "TstStandInFinishing.dll", "TstStandInRotation.dll"}));
  }

  // The pages of the document printed with the ticket, as MuPDF draws them.
  std::vector<pptest::Image> PrintAndDraw(const fs::path& in, const std::string& ticketText, const std::string& name) {
    fs::path ticket = dir_ / (name + ".xml"), out = dir_ / (name + ".xps");
    WriteHostFile(ticket, ticketText);
    hosttest::Result r = Tool(
        "xpspipeline", {"--printer", kPrinter, "--ticket", ticket.string(), in.string(), out.string()}, "timeout 300");
    EXPECT_EQ(r.rc, 0) << r.err;
    return pptest::Render(out);
  }
};

// Replaces the one occurrence of `from`; a ticket without it fails the test
// instead of quietly printing something else.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) {
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  return text;
}

// Two landscape A4 pages with a little of everything on them.
const char kLandscapePs[] =
    "%!PS\n<< /PageSize [842 595] >> setpagedevice\n"
    "/page { /n exch def /Helvetica-Bold findfont 28 scalefont setfont 0 setgray 60 530 moveto\n"
    "(Landscape page ) show n 3 string cvs show\n"
    "0.2 0.4 0.8 setrgbcolor 4 setlinewidth 40 40 762 515 rectstroke } def\n"
    "1 page 0.85 0.15 0.1 setrgbcolor 300 150 240 200 rectfill showpage\n"
    "2 page 0.1 0.6 0.3 setrgbcolor newpath 420 300 120 0 360 arc fill showpage\n";

TEST_F(WatermarkPrintTest, TextLandsWhereItsPositionPutsItAndNowhereElse) {
  fs::path portrait = dir_ / "portrait.xps", landscape = dir_ / "landscape.xps";
  hosttest::GhostscriptXps(brnt::testing::SourceDir() / "data" / "samples" / "sample.ps", portrait);
  WriteHostFile(dir_ / "landscape.ps", kLandscapePs);
  hosttest::GhostscriptXps(dir_ / "landscape.ps", landscape);
  for (const Watermark& sample : kSamples) {
    std::string ticket = ReadHostFile(brnt::testing::SourceDir() / "data" / "tickets" / sample.ticket);
    for (bool turned : {false, true}) {
      SCOPED_TRACE(std::string(sample.ticket) + (sample.moveTo ? std::string(" at ") + sample.moveTo : "") +
                   (turned ? ", landscape" : ", portrait"));
      std::string marked = ticket;
      if (sample.moveTo)
        marked = Replaced(marked, "<psf:Option name=\"ns0000:Center\"/>",
                          std::string("<psf:Option name=\"ns0000:") + sample.moveTo + "\"/>");
      if (turned)
        marked = Replaced(marked, "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/>",
                          "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>");
      // The same job without its watermark draws what lies beneath it.
      std::string plain = Replaced(marked, "<psf:Option name=\"ns0000:Text\">", "<psf:Option name=\"ns0000:None\">");
      const fs::path& in = turned ? landscape : portrait;
      std::vector<pptest::Image> without = PrintAndDraw(in, plain, "plain");
      std::vector<pptest::Image> with = PrintAndDraw(in, marked, "marked");
      ASSERT_GE(without.size(), 2u);
      ASSERT_EQ(with.size(), without.size());
      Expected expected = Place(sample, turned);
      for (size_t page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ASSERT_EQ(with[page].width, without[page].width);
        ASSERT_EQ(with[page].height, without[page].height);
        EXPECT_EQ(with[page].width > with[page].height, turned) << "page not turned as the ticket asks";
        Ink ink = Compare(without[page], with[page], expected);
        if (page > 0 && sample.firstPageOnly)
          EXPECT_EQ(ink.changed, 0u) << "watermark on a page after the first";
        else
          ExpectWatermarkWhereItBelongs(ink, expected, with[page].width, with[page].height);
      }
    }
  }
}

}  // namespace
