// The preprocess filter as a deliverable in the pipeline host, between the
// host's reader and two stand-in later filters: real documents made by
// Ghostscript go through with every sample ticket, no page is lost, every
// page sent meets the invariants and draws as it came in, and a job whose
// later filter fails ends without hanging.
#include "preprocess_host.h"
#include "preprocess_support.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;
using xpstest::Quote;

const char* const kPrinter = pptest::kPreprocessPrinter;

class PreprocessPipelineTest : public pptest::PreprocessHostTest {
 protected:
  void SetUp() override {
    pptest::PreprocessHostTest::SetUp();
    standinLog_ = dir_ / "standin.log";
  }

  // The job, guarded so that a hang fails the test instead of blocking it.
  hosttest::Result Print(const fs::path& in, const fs::path& out, const std::string& ticket,
                         const std::string& fail = "") {
    fs::remove(standinLog_);
    std::string env = "BRNT_STANDIN_LOG=" + Quote(standinLog_);
    if (!fail.empty()) env += " BRNT_STANDIN_FAIL=" + Quote(fail);
    std::vector<std::string> args = {"--printer", kPrinter};
    if (!ticket.empty()) args.insert(args.end(), {"--ticket", ticket});
    args.insert(args.end(), {in.string(), out.string()});
    return Tool("xpspipeline", args, "timeout 300 env " + env);
  }

  std::vector<std::string> StandInLines(const std::string& module) const { return LinesOf(standinLog_, module); }

  fs::path standinLog_;
};

// The pages of a package in their document order.
std::vector<std::string> PagesOf(const fs::path& xps) {
  xpstest::TempDir dir;
  EXPECT_EQ(xpstest::Shell("cd " + Quote(dir.path) + " && unzip -q " + Quote(xps)), 0);
  std::vector<std::string> pages;
  for (fs::path doc : {dir.path / "Documents" / "1" / "FixedDocument.fdoc"}) {
    if (!fs::exists(doc)) {
      // A writer may name the document otherwise: take every page part.
      for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (e.path().extension() == ".fpage") pages.push_back(ReadHostFile(e.path()));
      return pages;
    }
    std::string text = ReadHostFile(doc);
    for (size_t at = text.find("Source=\""); at != std::string::npos; at = text.find("Source=\"", at + 1)) {
      size_t start = at + 8, end = text.find('"', start);
      pages.push_back(ReadHostFile(dir.path / text.substr(start + 1, end - start - 1)));
    }
  }
  return pages;
}

std::vector<std::string> SampleTickets() {
  std::vector<std::string> tickets = {""};  // the host's ticket that sets nothing
  fs::path folder = brnt::testing::SourceDir() / "data" / "tickets";
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".xml") tickets.push_back(e.path().string());
  std::sort(tickets.begin(), tickets.end());
  return tickets;
}

TEST_F(PreprocessPipelineTest, GhostscriptDocumentsGoThroughWithEverySampleTicket) {
  std::vector<fs::path> sources = {brnt::testing::SourceDir() / "data" / "samples" / "sample.ps",
                                   xpstest::DataDir() / "two_pages.ps", xpstest::DataDir() / "swatch.ps"};
  for (const fs::path& source : sources) {
    fs::path in = dir_ / (source.stem().string() + ".xps");
    hosttest::GhostscriptXps(source, in);
    size_t pageCount = PagesOf(in).size();
    ASSERT_GT(pageCount, 0u);
    for (const std::string& ticket : SampleTickets()) {
      SCOPED_TRACE(source.filename().string() + " with " + (ticket.empty() ? "no ticket" : ticket));
      fs::path out = dir_ / "out.xps";
      fs::remove(out);
      hosttest::Result r = Print(in, out, ticket);
      ASSERT_EQ(r.rc, 0) << r.err;
      std::vector<std::string> pages = PagesOf(out);
      ASSERT_EQ(pages.size(), pageCount) << "pages lost or added";
      for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string& page = pages[i];
        EXPECT_EQ(page.compare(page.size() - 12, 12, "</FixedPage>"), 0);
        // The size the page records give, whatever the ticket asked.
        xmlDoc* doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "p", nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        xmlNode* root = xmlDocGetRootElement(doc);
        xmlChar* w = xmlGetProp(root, reinterpret_cast<const xmlChar*>("Width"));
        xmlChar* h = xmlGetProp(root, reinterpret_cast<const xmlChar*>("Height"));
        double width = w ? std::atof(reinterpret_cast<const char*>(w)) : 0;
        double height = h ? std::atof(reinterpret_cast<const char*>(h)) : 0;
        xmlFree(w);
        xmlFree(h);
        xmlFreeDoc(doc);
        std::vector<std::string> problems = pptest::PageProblems(page, width, height);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
      }
      // Each later filter found the records, a record for every page it
      // received, and the last one released them.
      for (const char* module : {"TstStandInFinishing", "TstStandInRotation"}) {
        std::vector<std::string> lines = StandInLines(module);
        ASSERT_EQ(lines.size(), pageCount + (std::string(module) == "TstStandInRotation" ? 2 : 1)) << module;
        EXPECT_EQ(lines.front(), "records found");
        for (size_t i = 1; i <= pageCount; ++i) {
          int page = 0, number = 0;
          size_t records = 0;
          ASSERT_EQ(std::sscanf(lines[i].c_str(), "page %d records %zu number %d", &page, &records, &number), 3)
              << lines[i];
          EXPECT_EQ(page, static_cast<int>(i));
          EXPECT_GE(records, i);
          EXPECT_EQ(number, static_cast<int>(i)) << "the page's own record";
        }
      }
      EXPECT_EQ(StandInLines("TstStandInRotation").back(), "signalled");
    }
  }
}

TEST_F(PreprocessPipelineTest, PagesKeepTheirLookWhenNoLayoutIsAsked) {
  fs::path in = dir_ / "sample.xps", out = dir_ / "out.xps";
  hosttest::GhostscriptXps(brnt::testing::SourceDir() / "data" / "samples" / "sample.ps", in);
  hosttest::Result r = Print(in, out, "");
  ASSERT_EQ(r.rc, 0) << r.err;
  std::vector<pptest::Image> before = pptest::Render(in), after = pptest::Render(out);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    ASSERT_EQ(after[i].width, before[i].width);
    ASSERT_EQ(after[i].height, before[i].height);
    // A4 in the records is 0.1 px narrower than Ghostscript's A4, so the
    // last column and row may differ; nothing else may.
    size_t differing = 0;
    for (int y = 0; y < before[i].height - 1; ++y)
      for (int x = 0; x < before[i].width - 1; ++x)
        if (std::memcmp(before[i].Pixel(x, y), after[i].Pixel(x, y), 3) != 0) ++differing;
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(PreprocessPipelineTest, FailingLaterFilterOrPageEndsTheJobWithoutHanging) {
  fs::path in = dir_ / "sample.xps";
  hosttest::GhostscriptXps(brnt::testing::SourceDir() / "data" / "samples" / "sample.ps", in);
  // The rotation stand-in fails before it has signalled: the host stops the
  // job, and the preprocess filter's wait ends with the stop.
  for (const char* fail : {"TstStandInRotation:page:2", "TstStandInFinishing:page:1"}) {
    SCOPED_TRACE(fail);
    fs::path out = dir_ / "out.xps";
    hosttest::Result r = Print(in, out, "", fail);
    EXPECT_EQ(r.rc, 1) << r.err;  // 124 would be the guard's timeout
    EXPECT_FALSE(fs::exists(out));
  }
  // A page the filter cannot read fails the job, which still ends.
  fs::path bad = dir_ / "bad.xps";
  xpstest::BuildPackage(
      pptest::PackageItems({{"Documents/1/Pages/1.fpage",
                             "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                             "Width=\"816\" Height=\"1056\"><v:Thing xmlns:v=\"urn:v\"/></FixedPage>"}}),
      bad);
  hosttest::Result r = Print(bad, dir_ / "out.xps", "");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.err.find("preprocess"), std::string::npos) << r.err;
}

TEST(PreprocessModule, ExportsOnlyTheModuleEntryPoints) {
  fs::path module = brnt::testing::BinDir() / "BRNTFilterPreprocess.so";
  ASSERT_TRUE(fs::exists(module));
  xpstest::TempDir dir;
  fs::path list = dir.path / "exports";
  ASSERT_EQ(xpstest::Shell("nm -D --defined-only " + Quote(module) + " | awk '{print $NF}' | sort > " + Quote(list)),
            0);
  EXPECT_EQ(ReadHostFile(list), "DllCanUnloadNow\nDllGetClassObject\nDllMain\n");
}

}  // namespace
