// The page offsets of the print options dialog on paper: the sample printer
// with its three filters prints a page with a red square under the
// PrintTicket that the plug-in writes for a DEVMODE holding the offsets the
// dialog stores for typed values, and MuPDF's drawing shows the square moved
// right and down by them.
#include "pipeline_host_fixture.h"
#include "xps_pages.h"

#include <win/devmode.h>

#include <cmath>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;

const char kPrinter[] = "Offsets";
// The private part follows the public DEVMODE; its page offsets (u16, 0.1
// mm) lie at these offsets of the part, which is a file format.
constexpr size_t kPrivatePartSize = 1460;
constexpr size_t kOffsetAcross = 1448;
constexpr size_t kOffsetDown = 1450;

class PrintOptionsOffsetTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    ASSERT_EQ(Tool("printcore", {"install-driver", (brnt::testing::SourceDir() / "data" / "driver").string()}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", kPrinter, "--driver", "Velnora BRNT Sample"}).rc, 0);
    in_ = dir_ / "in.xps";
    // An A4 page with a red square 96 pixels in from the top left.
    xpspages::PagesPackage({xpspages::FixedPage(794, 1123, xpspages::Box(96, 96, 96, 96, "#FFFF0000"))}, in_);
    DEVMODEW pub{};
    pub.dmSpecVersion = DM_SPECVERSION;
    pub.dmSize = sizeof pub;
    fs::path empty = dir_ / "public.dm", full = dir_ / "full.dm", merged = dir_ / "merged.dm";
    WriteHostFile(empty, std::string(reinterpret_cast<const char*>(&pub), sizeof pub));
    // The plug-in's defaults go behind the public part, then the two merge.
    Tool("printcore", {"devmode-validate", kPrinter, empty.string(), "--out", full.string()});
    hosttest::Result r = Tool("printcore", {"devmode-validate", kPrinter, full.string(), "--out", merged.string()});
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    defaults_ = ReadHostFile(merged);
    ASSERT_EQ(defaults_.size(), sizeof(DEVMODEW) + kPrivatePartSize);
  }

  // The top left corner of the red square on the first page printed with
  // the offsets (0.1 mm) in the DEVMODE; {-1, -1} when none is drawn.
  std::pair<int, int> PrintedSquare(WORD x, WORD y) {
    std::string bytes = defaults_;
    std::memcpy(bytes.data() + sizeof(DEVMODEW) + kOffsetAcross, &x, sizeof x);
    std::memcpy(bytes.data() + sizeof(DEVMODEW) + kOffsetDown, &y, sizeof y);
    fs::path devmode = dir_ / "offsets.dm", ticket = dir_ / "ticket.xml", out = dir_ / "out.xps";
    WriteHostFile(devmode, bytes);
    hosttest::Result written = Tool("printcore", {"ticket-provider", kPrinter, "--ticket", devmode.string()});
    EXPECT_EQ(written.rc, 0) << written.err;
    WriteHostFile(ticket, written.out);
    fs::remove(out);
    hosttest::Result printed = Host({"--ticket", ticket.string(), in_.string(), out.string()}, "", kPrinter);
    EXPECT_EQ(printed.rc, 0) << printed.err;
    std::vector<xpspages::Image> pages = xpspages::Render(out);
    if (pages.empty()) return {-1, -1};
    const xpspages::Image& page = pages[0];
    for (int row = 0; row < page.height; ++row)
      for (int column = 0; column < page.width; ++column)
        if (page.At(column, row) == 'r') return {column, row};
    return {-1, -1};
  }

  fs::path in_;
  std::string defaults_;
};

TEST_F(PrintOptionsOffsetTest, TheSquareMovesByTheStoredOffsets) {
  const std::pair<int, int> unmoved = PrintedSquare(0, 0);
  ASSERT_NE(unmoved.first, -1) << "no red square printed";
  struct Row {
    const char* what;
    WORD x, y;
  } rows[] = {
      {"5.0 mm across", 50, 0},
      {"0.50 inch down (12.7 mm)", 0, 127},
      {"30.0 mm both ways", 300, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::pair<int, int> moved = PrintedSquare(row.x, row.y);
    ASSERT_NE(moved.first, -1) << "no red square printed";
    // 0.1 mm at 96 pixels an inch, within a pixel of MuPDF's rounding.
    EXPECT_NEAR(moved.first - unmoved.first, row.x * 96.0 / 254.0, 1.0);
    EXPECT_NEAR(moved.second - unmoved.second, row.y * 96.0 / 254.0, 1.0);
  }
}

}  // namespace
