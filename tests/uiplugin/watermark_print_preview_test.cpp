// A watermark made in the watermark dialogs by typing and picking, then
// printed: the sheet's DEVMODE goes to the PrintTicket provider of a
// sample printer, the pipeline host prints a blank A4 page under that
// ticket, and MuPDF draws the result. The printed watermark's ink stands
// where the edit dialog's preview drew it, as fractions of the page, and
// runs at the same angle; both pictures are measured, not the arithmetic
// behind them.
#include "host_fixture.h"
#include "module_paths.h"
#include "sheet_fixture.h"
#include "watermark_dialogs.h"
#include "watermark_preview.h"
#include "xps_pages.h"

#include <localized_resources.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sheet_test {
namespace {

using brnt::testing::ShellQuote;
using winplat::ui::ClickControl;

constexpr int kPreview = 912;

void Retype(int id, const std::u16string& text) {
  ClickControl(id);
  winplat::ui::PressKey(VK_HOME);
  winplat::ui::PressKey(VK_END, winplat::ui::kShift);
  winplat::ui::TypeText(text);
}

// The watermark's ink on a picture: pixels clearly bluer than they are
// red or green (the sample model's watermark colour, half covered on
// paper), measured inside `page` and given as fractions of it.
struct Ink {
  int pixels = 0;
  double left = 1, top = 1, right = 0, bottom = 0;
  double angle = 0;  // degrees counter-clockwise of the ink's long axis, -90..90
  double cx() const { return (left + right) / 2; }
  double cy() const { return (top + bottom) / 2; }
};

Ink MeasureInk(const xpspages::Image& image, RECT page) {
  Ink ink;
  const double w = page.right - page.left, h = page.bottom - page.top;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = page.top; y < page.bottom; ++y)
    for (int x = page.left; x < page.right; ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const unsigned char* c = image.Pixel(x, y);
      if (c[2] < std::max(c[0], c[1]) + 50) continue;
      const double fx = (x - page.left + 0.5) / w, fy = (y - page.top + 0.5) / h;
      ++ink.pixels;
      ink.left = std::min(ink.left, (x - page.left) / w);
      ink.right = std::max(ink.right, (x + 1 - page.left) / w);
      ink.top = std::min(ink.top, (y - page.top) / h);
      ink.bottom = std::max(ink.bottom, (y + 1 - page.top) / h);
      // Moments in page units of one size both ways, so that the axis's
      // angle is the angle on paper.
      const double px = fx * w, py = fy * h;
      sx += px, sy += py, sxx += px * px, syy += py * py, sxy += px * py;
    }
  if (ink.pixels == 0) return ink;
  const double n = ink.pixels, mx = sx / n, my = sy / n;
  const double vxx = sxx / n - mx * mx, vyy = syy / n - my * my, vxy = sxy / n - mx * my;
  // Screen y grows downwards: a text turned counter-clockwise rises.
  ink.angle = 0.5 * std::atan2(-2 * vxy, vxx - vyy) * 180 / M_PI;
  return ink;
}

// Two angles of a long axis, which has no direction: their difference
// folded into -90..90.
double AxisDifference(double a, double b) {
  double d = std::fmod(a - b, 180.0);
  if (d > 90) d -= 180;
  if (d < -90) d += 180;
  return d;
}

class WatermarkPrintPreview : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_EQ(Init(sheet_, false), S_OK);
    // A folder per test: ctest runs the tests of this file side by side.
    work_ = fs::path(::testing::TempDir()) / "watermark_print_preview" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_);
    std::string pattern = (fs::temp_directory_path() / "brnt-printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    printerRoot_ = pattern;
    ASSERT_EQ(Tool("printcore", {"install-driver"}), 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", "Proof"}), 0);
    blank_ = work_ / "blank.xps";
    xpspages::PagesPackage({xpspages::FixedPage(794, 1123, "")}, blank_);
  }
  void TearDown() override {
    EXPECT_EQ(Destroy(sheet_, false), S_OK);
    std::error_code ec;
    fs::remove_all(printerRoot_, ec);
    SheetTest::TearDown();
  }

  // A tool of the bin folder on the printer's machine root; its exit code,
  // with its output kept in `out_`.
  int Tool(const std::string& tool, const std::vector<std::string>& args) {
    std::string cmd =
        ShellQuote((brnt::testing::BinDir() / tool).string()) + " --machine-root " + ShellQuote(printerRoot_.string());
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    const fs::path out = work_ / "out.txt", err = work_ / "err.txt";
    cmd += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
    const int status = std::system(cmd.c_str());
    out_ = brnt::testing::ReadHostFile(out);
    err_ = brnt::testing::ReadHostFile(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Makes a watermark by input in the list and edit dialogs, keeping the
  // edit dialog's preview as a picture and its state.
  void CreateWatermark(int position, int angle, const fs::path& picture) {
    ClickControl(913);
    Retype(1011, u"PRINT PROOF");
    Retype(1013, u"60");
    const std::string typed = std::to_string(angle);
    Retype(1016, std::u16string(typed.begin(), typed.end()));
    winplat::ui::PickComboItem(1031, position);
    winplat::ui::Step([this, picture] {
      HWND control = winplat::ui::FindControl(kPreview);
      if (!control || !GetWatermarkPreviewState(control, &preview_)) return false;
      GetClientRect(control, &client_);
      // The picture holds the whole window, its border included.
      POINT origin{0, 0};
      RECT window{};
      ClientToScreen(control, &origin);
      GetWindowRect(control, &window);
      inset_ = POINT{origin.x - window.left, origin.y - window.top};
      return winplat::ui::WriteWindowPicture(control, picture.string());
    });
    ClickControl(IDOK);
    ClickControl(IDOK);
    INT_PTR result = LocalizedDialogBoxParam(GetPluginModule(), sheet_.context()->dialogLibrary, kWatermarkListTemplate,
                                             nullptr, WatermarkListDlgProc, reinterpret_cast<LPARAM>(sheet_.context()));
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    winplat::ui::ClearSteps();
    EXPECT_EQ(result, IDOK);
  }

  // The ink of the preview picture, within the page the control drew.
  Ink PreviewInk(const fs::path& picture) {
    std::vector<xpspages::Image> images = xpspages::Render(picture);
    if (images.size() != 1) return {};
    const WatermarkGeometry g = WatermarkPageGeometry(preview_, client_.right, client_.bottom);
    // The outline is not the watermark's colour, so the whole page counts.
    const int x0 = inset_.x + g.x0, y0 = inset_.y + g.y0;
    return MeasureInk(images[0], RECT{x0, y0, x0 + g.w, y0 + g.h});
  }

  // The first page printed under the provider's ticket for `devmode`.
  Ink PrintedInk(const FullDevmode& devmode, const std::string& name) {
    const fs::path dm = work_ / (name + ".dm"), ticket = work_ / (name + ".xml"), out = work_ / (name + ".xps");
    brnt::testing::WriteHostFile(dm, std::string(reinterpret_cast<const char*>(&devmode), sizeof devmode));
    EXPECT_EQ(Tool("printcore", {"ticket-provider", "Proof", "--ticket", dm.string()}), 0) << err_;
    brnt::testing::WriteHostFile(ticket, out_);
    EXPECT_EQ(Tool("xpspipeline", {"--printer", "Proof", "--ticket", ticket.string(), blank_.string(), out.string()}),
              0)
        << err_;
    std::vector<xpspages::Image> pages = xpspages::Render(out);
    if (pages.empty()) return {};
    return MeasureInk(pages[0], RECT{0, 0, pages[0].width, pages[0].height});
  }

  HostSheet sheet_;
  fs::path work_, printerRoot_, blank_;
  std::string out_, err_;
  WatermarkPreviewState preview_{};
  RECT client_{};
  POINT inset_{};
};

TEST_F(WatermarkPrintPreview, ThePrintedWatermarkStandsWhereThePreviewDrawsIt) {
  // The preview draws the A4 page some 150 pixels tall, so one of its
  // pixels is nearly 1 % of the page: the placed edges agree within 2.5 %
  // of the page, the angle within 5 degrees. The sizes are not compared:
  // the preview asks for the text size as the font's cell height, the
  // print as its em, so the preview's text is smaller by the face's cell
  // to em ratio (about 1.4 for the face that stands in for Arial here).
  constexpr double kPlace = 0.025, kAngle = 5;
  struct Row {
    const char* what;
    int position, angle;
  } rows[] = {
      {"upper left, level", 0, 0},          {"upper centre, 30 degrees", 1, 30},
      {"upper right, -30 degrees", 2, -30}, {"centre, 45 degrees", 3, 45},
      {"lower left, 90 degrees", 4, 90},    {"lower centre, -150 degrees", 5, -150},
      {"lower right, -60 degrees", 6, -60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path picture = work_ / ("preview-" + std::to_string(row.position) + ".png");
    CreateWatermark(row.position, row.angle, picture);
    ASSERT_EQ(sheet_.dm.part.wWatermarkPosition, row.position);
    ASSERT_EQ(sheet_.dm.part.sWatermarkAngle, row.angle);
    const Ink shown = PreviewInk(picture), printed = PrintedInk(sheet_.dm, "row" + std::to_string(row.position));
    ASSERT_GT(shown.pixels, 50) << "no watermark in the preview";
    ASSERT_GT(printed.pixels, 1000) << "no watermark printed";
    // The placement holds one edge of the watermark at the page's margin
    // (or its middle at the page's middle) in each direction.
    const int across = row.position < 3    ? row.position
                       : row.position == 3 ? 1
                                           : row.position - 4,
              down = row.position == 3  ? 1
                     : row.position < 3 ? 0
                                        : 2;
    auto edge = [](double low, double middle, double high, int which) {
      return which == 0 ? low : which == 1 ? middle : high;
    };
    EXPECT_NEAR(edge(printed.left, printed.cx(), printed.right, across),
                edge(shown.left, shown.cx(), shown.right, across), kPlace);
    EXPECT_NEAR(edge(printed.top, printed.cy(), printed.bottom, down), edge(shown.top, shown.cy(), shown.bottom, down),
                kPlace);
    EXPECT_NEAR(AxisDifference(printed.angle, shown.angle), 0, kAngle) << printed.angle << " " << shown.angle;
    EXPECT_NEAR(AxisDifference(printed.angle, row.angle), 0, kAngle) << printed.angle;
  }
}

// The repeated pattern that the preview shows for position 7 has no
// option in the private ticket: the provider writes such a DEVMODE as a
// centred watermark, and the job prints it so rather than failing.
TEST_F(WatermarkPrintPreview, ARepeatedPatternPrintsOneCentredWatermark) {
  CreateWatermark(3, 0, work_ / "centre.png");
  FullDevmode tiled = sheet_.dm;
  tiled.part.wWatermarkPosition = 7;
  const Ink centred = PrintedInk(sheet_.dm, "centre"), printed = PrintedInk(tiled, "tiled");
  ASSERT_GT(printed.pixels, 1000) << "no watermark printed";
  EXPECT_EQ(printed.pixels, centred.pixels);
  EXPECT_NEAR(printed.cx(), 0.5, 0.01);
  EXPECT_NEAR(printed.cy(), 0.5, 0.01);
}

}  // namespace
}  // namespace sheet_test
