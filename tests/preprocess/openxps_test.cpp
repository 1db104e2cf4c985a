// An OpenXPS document, made here from an XPS document by converting it,
// prints through the pipeline host and the preprocess filter (which takes
// XPS only) and renders as its XPS twin does.
#include "preprocess_host.h"

namespace {

namespace fs = std::filesystem;
using brnt::testing::WriteHostFile;
using xpstest::Quote;

const char* const kPrinter = pptest::kPreprocessPrinter;

// Turns an XPS package into its OpenXPS twin: the mark-up namespaces, the
// content types and the relationship types, as an OpenXPS writer makes
// them.
const char kConverter[] = R"(
import sys, zipfile
xps, oxps = 'http://schemas.microsoft.com/xps/2005/06', 'http://schemas.openxps.org/oxps/v1.0'
swaps = [
    ('application/vnd.ms-package.xps-fixeddocumentsequence+xml', 'application/vnd.openxps-fixeddocumentsequence+xml'),
    ('application/vnd.ms-package.xps-fixeddocument+xml', 'application/vnd.openxps-fixeddocument+xml'),
    ('application/vnd.ms-package.xps-fixedpage+xml', 'application/vnd.openxps-fixedpage+xml'),
    ('application/vnd.ms-package.xps-resourcedictionary+xml', 'application/vnd.openxps-resourcedictionary+xml'),
    (xps + '/fixedrepresentation', oxps + '/fixedrepresentation'),
    (xps + '/required-resource', oxps + '/required-resource'),
    (xps + '/printticket', oxps + '/printticket'),
    ('"' + xps + '/resourcedictionary-key"', '"' + oxps + '/resourcedictionary-key"'),
    ('"' + xps + '"', '"' + oxps + '"'),
]
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename.endswith(('.xml', '.rels', '.fpage', '.fdoc', '.fdseq', '.dict')):
            text = data.decode('utf-8')
            for a, b in swaps:
                text = text.replace(a, b)
            data = text.encode('utf-8')
        dst.writestr(item.filename, data)
)";

using OpenXpsTest = pptest::PreprocessHostTest;

TEST_F(OpenXpsTest, AnOpenXpsDocumentPrintsAsItsXpsTwin) {
  fs::path twin = dir_ / "twin.xps", oxps = dir_ / "twin.oxps", converter = dir_ / "to_oxps.py";
  hosttest::GhostscriptXps(xpstest::DataDir() / "two_pages.ps", twin);
  WriteHostFile(converter, kConverter);
  ASSERT_EQ(xpstest::Shell("python3 " + Quote(converter) + " " + Quote(twin) + " " + Quote(oxps)), 0);
  // The converted document is OpenXPS through and through, and MuPDF draws
  // it as it draws its twin.
  std::vector<std::string> items = xpstest::ZipItems(oxps);
  ASSERT_FALSE(items.empty());
  EXPECT_NE(xpstest::Shell("unzip -p " + Quote(oxps) + " | grep -q 'schemas.microsoft.com/xps/2005/06'"), 0)
      << "an XPS name is left in the OpenXPS document";
  ASSERT_NO_FATAL_FAILURE(hosttest::ExpectSameRendering(twin, oxps, 2));

  fs::path fromOxps = dir_ / "from-oxps.xps", fromXps = dir_ / "from-xps.xps";
  for (const auto& [in, out] : {std::pair{oxps, fromOxps}, std::pair{twin, fromXps}}) {
    SCOPED_TRACE(in.filename().string());
    hosttest::Result r = Tool("xpspipeline", {"--printer", kPrinter, in.string(), out.string()}, "timeout 120");
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  ASSERT_NO_FATAL_FAILURE(hosttest::ExpectSameRendering(fromXps, fromOxps, 2));
  ASSERT_NO_FATAL_FAILURE(hosttest::ExpectSameRendering(twin, fromOxps, 2));
  // What the host wrote is XPS.
  EXPECT_NE(xpstest::Shell("unzip -p " + Quote(fromOxps) + " | grep -q 'openxps'"), 0);
}

}  // namespace
