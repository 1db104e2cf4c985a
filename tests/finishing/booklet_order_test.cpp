// A booklet set's geometry is fixed before its pages are written: each page
// lands the same way whatever order the pages are placed in, even when the
// set's first page, which sets the scale the others share, comes last.
#include "imposition_support.h"

#include <booklet_imposer.h>
#include <page_markup.h>

#include <algorithm>

namespace {

using namespace imposetest;
namespace wp = winplat::pipeline;

// The pages of a package.
using SourcePages = std::vector<ComPtr<IFixedPage>>;

void ReadPages(const fs::path& package, SourcePages* out) {
  std::unique_ptr<wp::XpsPackageReader> reader;
  std::string why;
  ASSERT_EQ(wp::OpenXpsPackageReader(package.string(), &reader, &why), S_OK) << why;
  for (;;) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(reader->NextPart(part.ReleaseAndGetAddressOf()), S_OK) << reader->LastError();
    if (!part) break;
    ComPtr<IFixedPage> page;
    if (SUCCEEDED(part.As(&page))) out->push_back(std::move(page));
  }
}

// Each side's page blocks (what is written for one page: its placement,
// its turn and clip, its body), sorted, by side name; a page's block is the
// same whenever it was written.
using SideBlocks = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> Blocks(const std::string& side) {
  std::vector<std::string> blocks;
  size_t at = side.find('>') + 1;
  size_t end = side.rfind(kFixedPageEnd);
  const std::string close = "</Canvas></Canvas>";
  while (at < end) {
    size_t next = side.find(close, at);
    if (next == std::string::npos || next > end) {
      blocks.push_back("unterminated: " + side.substr(at, end - at));
      break;
    }
    blocks.push_back(side.substr(at, next + close.size() - at));
    at = next + close.size();
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// Lays the set out with its pages placed in `order` (indexes into the
// records) and gives back what its sides hold.
SideBlocks LayOut(const JobProperty& job, const std::vector<PageProperty>& records, const SourcePages& source,
                  const std::vector<size_t>& order) {
  SideBlocks sides;
  std::shared_ptr<wp::PartQueue> input = wp::CreatePartQueue(1), output = wp::CreatePartQueue(64);
  ComPtr<IInterFilterCommunicator> communicator;
  EXPECT_EQ(wp::CreateInterFilterCommunicator(input, output, communicator.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXpsDocumentConsumer> consumer;
  EXPECT_EQ(communicator->RequestWriter(consumer.ReleaseAndGetVoidAddress()), S_OK);
  {
    const PageProperty* setFirst = nullptr;
    for (const PageProperty& r : records)
      if (r.pageNumber == 1) setFirst = &r;
    BookletSheetSet set(consumer.Get(),
                        MakeBookletSetGeometry(job, records[0], static_cast<int>(records.size()), setFirst), 0);
    EXPECT_EQ(set.CreateSides(), S_OK);
    for (size_t i : order) {
      SCOPED_TRACE("page " + std::to_string(records[i].pageNumber));
      ComPtr<IPrintReadStream> stream;
      EXPECT_EQ(source[i]->GetStream(stream.ReleaseAndGetAddressOf()), S_OK);
      if (!stream) continue;
      EXPECT_EQ(set.PlacePage(stream.Get(), source[i].Get(), records[i]), S_OK);
    }
    EXPECT_EQ(set.SendSides(), S_OK);
  }
  consumer->CloseSender();
  for (;;) {
    ComPtr<IUnknown> part;
    if (output->Pop(part.ReleaseAndGetAddressOf()) != S_OK || !part) break;
    ComPtr<IFixedPage> page;
    if (SUCCEEDED(part.As(&page))) sides[xpstest::UriOf(page.Get())] = Blocks(xpstest::ContentOf(page.Get()));
  }
  return sides;
}

class BookletOrderTest : public brnt::testing::MachineTest {
 protected:
  xpstest::TempDir dir_;
};

TEST_F(BookletOrderTest, PagesLandTheSameWhateverOrderTheyArePlacedIn) {
  struct Case {
    const char* name;
    bool four;
    bool fitSecond;  // the second page is fitted on its own, measured against the first page's offset
  } cases[] = {
      {"two pages per side", false, false},
      {"two pages per side, one page fitted", false, true},
      {"four pages per side", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.four ? 8 : 4;
    fs::path in = dir_.path / "in.xps";
    PagesPackage(ColouredPages(n), in);
    SourcePages source;
    ReadPages(in, &source);
    ASSERT_EQ(source.size(), static_cast<size_t>(n));
    JobProperty job{};
    job.layoutType = JobLayoutBooklet;
    job.firstPagePortrait = 1;
    job.layout.booklet.twoPagesBooklet = c.four;
    job.layout.booklet.bookletGutter = 40;
    std::vector<PageProperty> records;
    for (int p = 1; p <= n; ++p) {
      // The first page is smaller than the others, so that its scale, which
      // the others share, is not theirs.
      PageProperty r = p == 1 ? PageRecord(4000, 5400, true) : PageRecord(4800, 6000, true);
      r.pageNumber = p;
      r.fitToPage = c.fitSecond && p == 2;
      records.push_back(r);
    }
    std::vector<size_t> forward(n), backward(n), shuffled(n);
    for (int i = 0; i < n; ++i) forward[i] = backward[n - 1 - i] = static_cast<size_t>(i);
    for (int i = 0; i < n; ++i) shuffled[i] = static_cast<size_t>((i * 3 + 1) % n);
    SideBlocks expected = LayOut(job, records, source, forward);
    ASSERT_EQ(expected.size(), 2u);
    for (const auto& [side, blocks] : expected) {
      EXPECT_EQ(blocks.size(), static_cast<size_t>(c.four ? 4 : 2)) << side;
      for (const std::string& b : blocks) EXPECT_EQ(b.rfind("<Canvas RenderTransform=", 0), 0u) << side << ": " << b;
    }
    EXPECT_EQ(LayOut(job, records, source, backward), expected) << "first page placed last";
    EXPECT_EQ(LayOut(job, records, source, shuffled), expected) << "pages placed out of order";
  }
}

}  // namespace
