// The driver's three filters through the pipeline host, as the sample
// driver's pipeline configuration lists them, on a Ghostscript document with
// the sample tickets: no page is lost, and N-up sheets, booklets and
// posters come out as their sheets, sides and tiles.
#include "filter_chain.h"
#include "pipeline_host_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using brnt::testing::WriteHostFile;
using xpstest::Quote;

const char kPrinter[] = "Sample";

class ThreeFilterChainTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        InstallDriver("Sample Driver", kPrinter, SourceConfig("data/driver/BRNT-pipelineconfig.xml"),
                      {"BRNTFilterPreprocess.dll", "BRNTFilterFinishing.dll", "BRNTFilterRotation.dll"}));
  }
};

// The sample's four pages per sheet run right to left: the first page's
// red box in the top right cell, the second page's green disc in the top
// left one, and nothing in the bottom half.
void NupSheetShowsBothPages(const fs::path& out) {
  std::vector<chaintest::Image> sheets = chaintest::Render(out);
  ASSERT_EQ(sheets.size(), 1u);
  const chaintest::Image& s = sheets[0];
  int red[2][2] = {}, green[2][2] = {};
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      size_t i = (static_cast<size_t>(y) * s.width + x) * 3;
      int r = static_cast<unsigned char>(s.rgb[i]), g = static_cast<unsigned char>(s.rgb[i + 1]),
          b = static_cast<unsigned char>(s.rgb[i + 2]);
      int col = x * 2 / s.width, row = y * 2 / s.height;
      if (r > 150 && g < 80 && b < 80) ++red[row][col];
      if (g > 100 && r < 80 && b < 100) ++green[row][col];
    }
  }
  EXPECT_GT(red[0][1], 500);
  EXPECT_GT(green[0][0], 500);
  EXPECT_EQ(red[0][0] + red[1][0] + red[1][1], 0);
  EXPECT_EQ(green[1][0] + green[1][1], 0) << "the first page's picture has green in it too";
}

TEST_F(ThreeFilterChainTest, SampleTicketsOnAGhostscriptDocument) {
  fs::path in = dir_ / "in.xps";
  hosttest::GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in);
  const struct {
    const char* ticket;
    size_t sheets;
  } cases[] = {
      {"default.xml", 2},
      {"duplex.xml", 2},
      {"offsets.xml", 2},
      {"binding-gutter.xml", 2},
      {"fit-to-page.xml", 2},
      {"scaling.xml", 2},
      {"landscape-reversed.xml", 2},
      {"cover-page.xml", 2},
      {"nup.xml", 1},
      // Signatures of 8, doubled for two pages per booklet page: one set of
      // 16 cells on four sides.
      {"booklet.xml", 4},
      // Four tiles for each page.
      {"poster.xml", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticket);
    fs::path out = dir_ / "out.xps";
    fs::remove(out);
    fs::path ticket = brnt::testing::SourceDir() / "data" / "tickets" / c.ticket;
    ASSERT_TRUE(fs::exists(ticket));
    hosttest::Result r = Tool(
        "xpspipeline", {"--printer", kPrinter, "--ticket", ticket.string(), in.string(), out.string()}, "timeout 300");
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<std::string> pages = xpstest::RenderPages(out);
    EXPECT_EQ(pages.size(), c.sheets) << "no page lost";
    for (const auto& p : pages) EXPECT_FALSE(p.empty());
    if (c.sheets == 1) NupSheetShowsBothPages(out);
  }
}

// Pages keep coming while the later filters start a booklet and write into
// the job record: a booklet of three signatures, each side with content.
// Under ThreadSanitizer the host exits with its report if the filters touch
// the record without order between them.
TEST_F(ThreeFilterChainTest, ALongBookletGoesThroughWhole) {
  std::string ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/Helvetica findfont 40 scalefont setfont\n";
  for (int n = 1; n <= 40; ++n) ps += "100 400 moveto (Page " + std::to_string(n) + ") show showpage\n";
  fs::path source = dir_ / "pages.ps", in = dir_ / "in.xps", out = dir_ / "out.xps";
  WriteHostFile(source, ps);
  hosttest::GhostscriptXps(source, in);
  fs::path ticket = brnt::testing::SourceDir() / "data" / "tickets" / "booklet.xml";
  hosttest::Result r = Tool(
      "xpspipeline", {"--printer", kPrinter, "--ticket", ticket.string(), in.string(), out.string()}, "timeout 300");
  ASSERT_EQ(r.rc, 0) << r.err;
  std::vector<std::string> sides = xpstest::RenderPages(out);
  // Forty pages, four to a side and sixteen to a signature: three
  // signatures of four sides each, the last one partly blank.
  EXPECT_EQ(sides.size(), 12u);
  for (const auto& side : sides) EXPECT_FALSE(side.empty());
}

// The uncompressed size of the package's pages, as unzip lists them.
size_t PageBytes(const fs::path& package) {
  std::string command = "unzip -l " + Quote(package.string());
  FILE* list = popen(command.c_str(), "r");
  if (!list) return 0;
  size_t bytes = 0;
  char line[1024];
  while (fgets(line, sizeof line, list)) {
    std::string text = line;
    if (text.find(".fpage") == std::string::npos) continue;
    bytes += std::strtoull(text.c_str(), nullptr, 10);
  }
  pclose(list);
  return bytes;
}

// A signature's pages are held by the finishing filter, not in the queues
// between the filters: a signature of large pages, far more than those
// queues hold together, still comes out whole.
TEST_F(ThreeFilterChainTest, ASignatureOfLargePagesGoesThroughWhole) {
  std::string ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/Helvetica findfont 9 scalefont setfont\n";
  const std::string line = "The quick brown fox jumps over the lazy dog while the printer holds the signature. ";
  for (int n = 1; n <= 16; ++n) {
    for (int y = 800; y > 40; y -= 12)
      ps += "30 " + std::to_string(y) + " moveto (" + std::to_string(n) + " " + line + ") show\n";
    ps += "showpage\n";
  }
  fs::path source = dir_ / "pages.ps", in = dir_ / "in.xps", out = dir_ / "out.xps";
  WriteHostFile(source, ps);
  hosttest::GhostscriptXps(source, in);
  ASSERT_GT(PageBytes(in), size_t(4) << 20) << "the pages are not large enough to show anything";
  fs::path ticket = brnt::testing::SourceDir() / "data" / "tickets" / "booklet.xml";
  hosttest::Result r = Tool(
      "xpspipeline", {"--printer", kPrinter, "--ticket", ticket.string(), in.string(), out.string()}, "timeout 300");
  ASSERT_EQ(r.rc, 0) << r.err;
  std::vector<std::string> sides = xpstest::RenderPages(out);
  // Sixteen pages, four to a side: one signature of four sides.
  EXPECT_EQ(sides.size(), 4u);
  for (const auto& side : sides) EXPECT_FALSE(side.empty());
}

}  // namespace
