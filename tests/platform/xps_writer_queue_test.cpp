// The package writer's memory while the file takes its parts slowly: what
// waits for the writing thread stays within the writer's bound however
// many pages come, and every page still reaches the package, in order.
#include "xps_support.h"

#include <winplat/pipeline_host.h>
#include <winplat/testctl.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueue;
using winplat::pipeline::CreateXpsPackageWriter;
using winplat::pipeline::XpsPackageWriter;
using winplat::test::PackageWriterQueueRecord;

// What the writer promises to hold at most, raw and deflated together.
constexpr uint64_t kBound = uint64_t(2) << 20;
constexpr int kPages = 48;
constexpr size_t kPageBytes = size_t(256) << 10;

// A page of about kPageBytes that deflates to about half: hex digits in a
// comment, different on every page.
std::string BulkyPage(int number) {
  std::mt19937 random(static_cast<unsigned>(number));
  std::string filler(kPageBytes, '0');
  for (char& c : filler) c = "0123456789abcdef"[random() % 16];
  return R"(<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="400" Height="300" xml:lang="en-US"><!-- )" +
         filler + " --></FixedPage>";
}

void Merge(PackageWriterQueueRecord* into, const PackageWriterQueueRecord& more) {
  into->peakBytes = std::max(into->peakBytes, more.peakBytes);
  into->waits += more.waits;
}

// Sends pages through a filter's consumer into the writer, as the host's
// last stage does.
class PageFeeder {
 public:
  explicit PageFeeder(XpsPackageWriter* writer) : writer_(writer), queue_(CreatePartQueue(1)) {
    IInterFilterCommunicator* comm = nullptr;
    EXPECT_EQ(CreateInterFilterCommunicator(queue_, queue_, &comm), S_OK);
    comm->RequestWriter(reinterpret_cast<void**>(&consumer_));
    comm->Release();
  }
  ~PageFeeder() {
    if (consumer_) consumer_->Release();
  }

  HRESULT Add(int number) { return Add(number, BulkyPage(number)); }

  HRESULT Add(int number, const std::string& content) {
    std::u16string uri = u"/Documents/1/Pages/" + Utf16(std::to_string(number)) + u".fpage";
    IFixedPage* page = nullptr;
    IPrintWriteStream* ws = nullptr;
    HRESULT hr = consumer_->GetNewEmptyPart(uri.c_str(), IID_IFixedPage, reinterpret_cast<void**>(&page), &ws);
    if (FAILED(hr)) return hr;
    ws->WriteBytes(content.data(), ULONG(content.size()), nullptr);
    ws->Close();
    ws->Release();
    hr = consumer_->SendFixedPage(page);
    page->Release();
    IUnknown* sent = nullptr;
    if (SUCCEEDED(hr)) hr = queue_->Pop(&sent);
    if (SUCCEEDED(hr)) hr = writer_->AddPart(sent);
    if (sent) sent->Release();
    return hr;
  }

 private:
  static std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  XpsPackageWriter* writer_;
  std::shared_ptr<winplat::pipeline::PartQueue> queue_;
  IXpsDocumentConsumer* consumer_ = nullptr;
};

TEST(XpsWriterQueueTest, PagesWaitingForASlowFileStayWithinTheBound) {
  TempDir dir;
  fs::path target = dir.path / "job.xps";
  std::unique_ptr<XpsPackageWriter> writer;
  std::string error;
  ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
  winplat::test::TakePackageWriterQueueRecord();
  winplat::test::HoldPackageWriting(true);

  PageFeeder feeder(writer.get());
  std::atomic<int> added{0};
  std::atomic<bool> done{false};
  HRESULT fed = S_OK;
  std::thread adding([&] {
    for (int n = 1; n <= kPages && SUCCEEDED(fed); ++n) {
      fed = feeder.Add(n);
      ++added;
    }
    done = true;
  });
  // While the file takes nothing, the pages pile up until the writer makes
  // the adding wait; without a bound every page would be taken at once.
  PackageWriterQueueRecord held;
  while (!done && held.waits == 0) {
    Merge(&held, winplat::test::TakePackageWriterQueueRecord());
    std::this_thread::yield();
  }
  Merge(&held, winplat::test::TakePackageWriterQueueRecord());
  int addedWhileHeld = added;
  winplat::test::HoldPackageWriting(false);
  adding.join();

  EXPECT_GT(held.waits, 0) << "the writer took all " << kPages << " pages without waiting for its file";
  EXPECT_LT(addedWhileHeld, kPages);
  EXPECT_LE(held.peakBytes, kBound) << "bytes waiting for the file while it took nothing";
  ASSERT_EQ(fed, S_OK) << writer->LastError();
  ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
  PackageWriterQueueRecord after = winplat::test::TakePackageWriterQueueRecord();
  EXPECT_LE(after.peakBytes, kBound) << "bytes waiting for the file once it took them";

  std::vector<std::string> items = ZipItems(target);
  std::vector<std::string> pages;
  std::copy_if(items.begin(), items.end(), std::back_inserter(pages),
               [](const std::string& name) { return name.find(".fpage") != std::string::npos; });
  ASSERT_EQ(pages.size(), size_t(kPages));
  for (int n = 1; n <= kPages; ++n)
    EXPECT_EQ(pages[size_t(n - 1)], "Documents/1/Pages/" + std::to_string(n) + ".fpage");
  EXPECT_EQ(Shell("unzip -tq " + Quote(target) + " >/dev/null"), 0) << "every item inflates to its check sum";
}

// The compressing workers keep their room from part to part: parts far
// larger than a page, then small ones, then large again, each come out of
// the package as they went in.
TEST(XpsWriterQueueTest, PartsOfEverySizeInflateToWhatWasWritten) {
  TempDir dir;
  fs::path target = dir.path / "job.xps";
  std::unique_ptr<XpsPackageWriter> writer;
  std::string error;
  ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
  const size_t sizes[] = {size_t(3) << 20, 200000, 10, size_t(3) << 19, 70000, 1, size_t(5) << 20, 4096};
  std::vector<std::string> pages;
  PageFeeder feeder(writer.get());
  for (size_t size : sizes) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string page(size, ' ');
    for (char& c : page) c = "<>/=\"abcdefghij0123456789 "[random() % 26];
    pages.push_back(page);
    ASSERT_EQ(feeder.Add(int(pages.size()), page), S_OK) << writer->LastError();
  }
  ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
  for (size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1) + " of " + std::to_string(pages[n].size()) + " bytes");
    fs::path inflated = dir.path / "page";
    ASSERT_EQ(Shell("unzip -p " + Quote(target) + " Documents/1/Pages/" + std::to_string(n + 1) + ".fpage > " +
                    Quote(inflated)),
              0);
    EXPECT_TRUE(brnt::testing::ReadHostFile(inflated) == pages[n]);
  }
}

}  // namespace
