// Refused documents through the pipeline host: the host's one line on
// standard error names the cause and the page, with tracing off, and every
// HRESULT it prints has its words.
#include "preprocess_host.h"
#include "preprocess_support.h"

namespace {

namespace fs = std::filesystem;
using xpstest::Quote;

const char* const kPrinter = pptest::kPreprocessPrinter;

using RefusalMessageTest = pptest::PreprocessHostTest;

// Used for pages 1 and 3 of each package, so page 2 is the only one that can be refused. The page
// is 8.5 by 11 inches at 96 units per inch.
const char kGood[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
    "<Path Data=\"M 10,10 L 40,10 40,30 10,30 Z\" Fill=\"#FFFF0000\"/></FixedPage>";

// The body goes in unescaped, so it can break the mark-up on purpose. Attributes must begin with a
// space, as they follow the closing quote of Height directly.
std::string Bad(const std::string& body, const std::string& attributes = "") {
  return "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\"" + attributes +
         ">" + body + "</FixedPage>";
}

TEST_F(RefusalMessageTest, EveryRefusalNamesItsCauseAndPageInOneLine) {
  const struct {
    const char* name;
    std::string page2;
    const char* cause;
  } rows[] = {
      {"element outside the XPS namespace", Bad("<v:Thing xmlns:v=\"urn:velnora:v\"/>"),
       "page mark-up refused: element outside the XPS namespace"},
      {"a FixedPage inside the page", Bad(std::string(kGood)), "page mark-up refused: FixedPage inside a FixedPage"},
      {"a width that is no number",
       "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"INF\" Height=\"1056\"/>",
       "page mark-up refused: page size"},
      {"mark-up that is not well-formed", Bad("<Path>"), "not well-formed XML"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path in = dir_ / "in.xps", out = dir_ / "out" / "out.xps";
    fs::create_directories(out.parent_path());
    // The faulty page comes second, so the host has a good page before it, and a message that
    // always named the first page would fail.
    xpstest::BuildPackage(pptest::PackageItems({{"Documents/1/Pages/1.fpage", kGood},
                                                {"Documents/1/Pages/2.fpage", row.page2},
                                                {"Documents/1/Pages/3.fpage", kGood}}),
                          in);
    hosttest::Result r = Tool("xpspipeline", {"--printer", kPrinter, in.string(), out.string()}, "timeout 120");
    EXPECT_EQ(r.rc, 1) << r.err;
    // One newline in all of standard error, so a second message or a stray trace line fails the
    // row.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.compare(0, 13, "xpspipeline: "), 0) << r.err;
    EXPECT_NE(r.err.find("page 2 (/Documents/1/Pages/2.fpage)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(row.cause), std::string::npos) << r.err;
    // The code comes with its words.
    size_t code = r.err.find("0x8");
    // A failing HRESULT has its top bit set, so these codes print as 0x8 and seven more digits.
    // That is 10 characters, and the words must open with a bracket right after them. The check is
    // fatal because the offset is meaningless without a match.
    ASSERT_NE(code, std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(code + 10, 2, " ("), 0) << r.err;
    // Page 1 was good, but a refused document must not leave a partial output file.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
