// The finishing filter's part flow on real pipeline parts: a job without
// imposition passes every page, discard-control part and the first
// document on unchanged; layouts that need an engine end cleanly; and the
// finishing and rotation filters together keep pages and records in step.
#include "filter_chain.h"

#include <finishing_filter.h>
#include <rotation_filter.h>

namespace {

using namespace chaintest;

class FinishingFlowTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

const std::string kTicket =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><psf:PrintTicket "
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\"/>";

// Two documents of two and one pages, a discard-control part before the
// sequence and a PrintTicket on the second page.
void TwoDocumentPackage(const fs::path& out, std::vector<std::string>* pages) {
  const std::string ns = "http://schemas.microsoft.com/xps/2005/06";
  *pages = {FixedPage(480, 320, Box(10, 10, 50, 50, "#FF0000")), FixedPage(320, 480, Box(20, 20, 50, 50, "#00FF00")),
            FixedPage(400, 400, Box(30, 30, 50, 50, "#0000FF"))};
  std::map<std::string, std::string> i;
  i["[Content_Types].xml"] =
      xpspages::ContentTypes({{"/DiscardControl.dc", "application/vnd.ms-package.xps-discard-control+xml"}});
  i["_rels/.rels"] = xpspages::Relationships(
      {{xpspages::kStartPart, "/Job.fdseq"}, {xpspages::kDiscardControlPart, "/DiscardControl.dc"}});
  i["DiscardControl.dc"] = "<DiscardControl xmlns=\"" + ns +
                           "/discard-control\"><Discard SentinelPage=\"/Documents/2/Pages/1.fpage\" "
                           "Target=\"/Documents/1/Pages/1.fpage\"/></DiscardControl>";
  i["Job.fdseq"] = "<FixedDocumentSequence xmlns=\"" + ns +
                   "\"><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>"
                   "<DocumentReference Source=\"/Documents/2/FixedDocument.fdoc\"/></FixedDocumentSequence>";
  i["Documents/1/FixedDocument.fdoc"] = "<FixedDocument xmlns=\"" + ns +
                                        "\"><PageContent Source=\"Pages/1.fpage\"/>"
                                        "<PageContent Source=\"Pages/2.fpage\"/></FixedDocument>";
  i["Documents/1/Pages/1.fpage"] = (*pages)[0];
  i["Documents/1/Pages/2.fpage"] = (*pages)[1];
  i["Documents/1/Pages/_rels/2.fpage.rels"] =
      xpspages::Relationships({{xpspages::kPrintTicketPart, "/Tickets/page2.xml"}});
  i["Tickets/page2.xml"] = kTicket;
  i["Documents/2/FixedDocument.fdoc"] =
      "<FixedDocument xmlns=\"" + ns + "\"><PageContent Source=\"Pages/1.fpage\"/></FixedDocument>";
  i["Documents/2/Pages/1.fpage"] = (*pages)[2];
  xpstest::BuildPackage(i, out);
}

std::vector<std::string> Kinds(const ChainResult& r) {
  std::vector<std::string> kinds;
  for (const auto& p : r.parts) kinds.push_back(p.kind + " " + p.uri);
  return kinds;
}

TEST_F(FinishingFlowTest, WithoutImpositionEveryPartPassesUnchangedIntoOneDocument) {
  fs::path in = dir_.path / "in.xps";
  std::vector<std::string> pages;
  TwoDocumentPackage(in, &pages);
  const std::vector<std::string> expected = {
      "xps ",
      "other /DiscardControl.dc",
      "sequence /Job.fdseq",
      "document /Documents/1/FixedDocument.fdoc",
      "page /Documents/1/Pages/1.fpage",
      "page /Documents/1/Pages/2.fpage",
      "page /Documents/2/Pages/1.fpage",
  };
  for (bool published : {true, false}) {
    SCOPED_TRACE(published ? "normal layout" : "no records published");
    Records records;
    for (int p = 0; p < 3; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4960, 7014, true)), S_OK);
    if (published) records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter}, records.bag.Get());
    ASSERT_EQ(result.results, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(result.finished, 1);
    EXPECT_EQ(Kinds(result), expected);
    std::vector<std::string> contents;
    for (const auto& p : result.parts)
      if (p.kind == "page") contents.push_back(p.content);
    EXPECT_EQ(contents, pages);
    PageProperty numbers[3];
    ASSERT_EQ(records.pages.CopyOut(0, numbers, 3), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(numbers[p].pageNumber, published ? p + 1 : 0);
    EXPECT_EQ(records.HasKey(JobPropertyKeyPrefix), published) << "the finishing filter leaves the keys in place";
  }
}

TEST_F(FinishingFlowTest, LayoutsWithoutAnEngineEndTheJobCleanly) {
  fs::path in = dir_.path / "in.xps";
  PagesPackage({FixedPage(768, 960, ""), FixedPage(768, 960, "")}, in);
  // No ticket gives these layout types; a damaged record still must not
  // hang the chain or leave the records behind.
  for (int layout : {4, 99}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    Records records;
    records.job.layoutType = layout;
    records.job.layout.nup.pagesPerSheet = 2;
    for (int p = 0; p < 2; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4800, 6000, true)), S_OK);
    records.Publish();
    ChainResult result = RunChain(in, {new FinishingFilter, new RotationFilter}, records.bag.Get());
    EXPECT_EQ(result.results[0], E_NOTIMPL);
    // The rotation filter may report the stop it was woken by as well.
    ASSERT_FALSE(result.shutdowns.empty());
    EXPECT_EQ(result.shutdowns[0], E_NOTIMPL);
    EXPECT_EQ(result.finished, 2) << "both filters finished";
    EXPECT_TRUE(result.Pages().empty());
    EXPECT_TRUE(records.Signalled()) << "the rotation filter still frees the records";
    EXPECT_FALSE(records.HasKey(JobPropertyKeyPrefix));
  }
}

TEST_F(FinishingFlowTest, GhostscriptDocumentThroughFinishingAndRotationLosesNoPage) {
  fs::path in = dir_.path / "in.xps", out = dir_.path / "out.xps";
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + Quote(in) + " " +
                  Quote(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps") + " 2>/dev/null"),
            0);
  std::vector<Image> before = Render(in);
  ASSERT_EQ(before.size(), 2u);
  // A4 from Ghostscript is 793 x 1122; printed two-sided on the long edge,
  // the back side comes out with a half turn.
  Records records;
  records.job.twoSided = records.job.longEdgeDuplex = 1;
  records.job.firstPagePortrait = 1;
  for (int p = 0; p < 2; ++p) ASSERT_EQ(records.pages.Append(PageRecord(4960, 7014, true)), S_OK);
  records.Publish();
  ChainResult result = RunChain(in, {new FinishingFilter, new RotationFilter}, records.bag.Get(), out);
  ASSERT_EQ(result.results, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_EQ(result.Pages(), (std::vector<std::string>{"/Documents/1/Pages/1.fpage", "/Documents/1/Pages/2.fpage"}));
  EXPECT_TRUE(records.Signalled());
  EXPECT_FALSE(records.HasKey(JobPropertyKeyPrefix));
  EXPECT_FALSE(records.HasKey(PagePropertyKeyPrefix));
  std::vector<Image> after = Render(out);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0] == before[0]) << "the front side is untouched";
  ASSERT_EQ(after[1].width, before[1].width);
  ASSERT_EQ(after[1].height, before[1].height);
  // The back side is the original turned by half: every pixel at (x, y)
  // comes from (w - 1 - x, h - 1 - y). MuPDF's edges may differ by a
  // shade, so count the pixels whose class differs.
  int differing = 0, inked = 0;
  for (int y = 0; y < before[1].height; ++y) {
    for (int x = 0; x < before[1].width; ++x) {
      char want = before[1].At(before[1].width - 1 - x, before[1].height - 1 - y);
      if (want != 'w') ++inked;
      if (after[1].At(x, y) != want) ++differing;
    }
  }
  EXPECT_GT(inked, 1000);
  EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " inked pixels differ";
}

}  // namespace
