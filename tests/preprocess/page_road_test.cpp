// The preprocess filter object in a pipeline of the platform's own queues,
// with the test playing the later filters on another thread: the records
// are published once, hold one record per page before the page arrives,
// are freed after the completion signal and left in place when the job is
// stopped without it; a failing page is neither sent nor recorded. Run
// under ThreadSanitizer, the later filter's walks of the list race with
// nothing.
#include "../platform/spooler_fixture.h"
#include "job_bag.h"
#include "preprocess_support.h"

#include <preprocess_filter.h>

#include <win/sync.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

namespace fs = std::filesystem;
using winplat::pipeline::PartQueue;

const char kTicket[] =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "version=\"1\"/>";

const char kGoodPage[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"793.6\" Height=\"1122.24\">"
    "<Path Data=\"M 10,10 L 300,10 300,200 10,200 Z\" Fill=\"#FFFF0000\"/></FixedPage>";
const char kBadPage[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"793.6\" Height=\"1122.24\">"
    "<v:Thing xmlns:v=\"urn:v\"/></FixedPage>";

class Filter : public PreprocessFilter {
 public:
  using PreprocessFilter::job;
  using PreprocessFilter::pages;
  using PreprocessFilter::records_;
};

// What the later filter saw.
struct Seen {
  bool recordsFound = false;
  int pages = 0;
  bool everyPageHadItsRecord = true;
  std::vector<int> numbers;
  bool keysGoneAtEnd = false;
};

class PageRoadTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    jobbag::JobBagSettings settings;
    settings.jobId = 77;
    settings.printer = spooler_test::kPrinter;
    settings.ticket = kTicket;
    bag_ = jobbag::NewJobBag(settings);
    ASSERT_TRUE(bag_);
  }
  void TearDown() override {
    bag_.Reset();
    SpoolerTest::TearDown();
  }

  void* Lookup(LPCWSTR key) {
    VARIANT v;
    VariantInit(&v);
    void* p = SUCCEEDED(bag_->GetProperty(key, &v)) && v.vt == (VT_BYREF | VT_UI1) ? v.byref : nullptr;
    VariantClear(&v);
    return p;
  }

  // Runs the filter over the package's parts while `later` plays the
  // filters after it; returns StartOperation's result.
  HRESULT Run(const std::vector<std::pair<std::string, std::string>>& pages, bool signal, Seen* seen,
              ComPtr<Filter>* kept = nullptr) {
    xpstest::TempDir dir;
    fs::path xps = dir.path / "job.xps";
    xpstest::BuildPackage(pptest::PackageItems(pages), xps);
    std::unique_ptr<winplat::pipeline::XpsPackageReader> reader;
    std::string error;
    EXPECT_EQ(S_OK, winplat::pipeline::OpenXpsPackageReader(xps.string(), &reader, &error)) << error;
    auto input = winplat::pipeline::CreatePartQueue(4), output = winplat::pipeline::CreatePartQueue(2);
    ComPtr<IInterFilterCommunicator> communicator;
    EXPECT_EQ(S_OK,
              winplat::pipeline::CreateInterFilterCommunicator(input, output, communicator.ReleaseAndGetAddressOf()));
    auto filter = ComPtr<Filter>::Adopt(new Filter);
    std::atomic<bool> failed{false};
    winplat::pipeline::ManagerCallbacks callbacks;
    // As the pipeline does: a failure stops every filter of the job.
    callbacks.requestShutdown = [&](HRESULT) {
      failed = true;
      filter->ShutdownOperation();
    };
    callbacks.filterFinished = [] {};
    ComPtr<IPrintPipelineManagerControl> control;
    EXPECT_EQ(S_OK, winplat::pipeline::CreateManagerControl(std::move(callbacks), control.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag_.Get(), control.Get()));
    std::thread feeder([&] {
      for (;;) {
        ComPtr<IUnknown> part;
        if (FAILED(reader->NextPart(part.ReleaseAndGetAddressOf())) || !part) break;
        if (FAILED(input->Push(part.Get()))) break;
      }
      input->Close();
    });
    std::thread later([&] { PlayLaterFilters(output.get(), signal, filter.Get(), seen); });
    HRESULT hr = filter->StartOperation();
    input->EndReader();
    output->Close();
    feeder.join();
    later.join();
    if (kept) *kept = filter;
    return hr;
  }

  void PlayLaterFilters(PartQueue* queue, bool signal, Filter* filter, Seen* seen) {
    JobProperty* job = nullptr;
    PagePropertyList* list = nullptr;
    for (;;) {
      ComPtr<IUnknown> part;
      if (queue->Pop(part.ReleaseAndGetAddressOf()) != S_OK || !part) break;
      ComPtr<IFixedDocumentSequence> sequence;
      ComPtr<IFixedPage> page;
      if (SUCCEEDED(part.As(&sequence))) {
        job = static_cast<JobProperty*>(Lookup(u"VELNORA-JobProperty-77"));
        list = static_cast<PagePropertyList*>(Lookup(u"VELNORA-PageProperty-77"));
        seen->recordsFound = job && list;
      } else if (SUCCEEDED(part.As(&page))) {
        ++seen->pages;
        if (list) {
          std::vector<PageProperty> records = pptest::RecordsOf(*list);
          if (records.size() < static_cast<size_t>(seen->pages))
            seen->everyPageHadItsRecord = false;
          else
            seen->numbers.push_back(records[static_cast<size_t>(seen->pages) - 1].pageNumber);
        }
      }
    }
    if (job && signal) {
      HANDLE done = job->completionEvent;
      bag_->DeleteProperty(u"VELNORA-JobProperty-77");
      bag_->DeleteProperty(u"VELNORA-PageProperty-77");
      SetEvent(done);
    } else {
      // The last filter ended without the signal, and the pipeline stops.
      filter->ShutdownOperation();
    }
    seen->keysGoneAtEnd = !Lookup(u"VELNORA-JobProperty-77");
  }

  ComPtr<IPrintPipelinePropertyBag> bag_;
};

std::vector<std::pair<std::string, std::string>> Pages(int n) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (int i = 1; i <= n; ++i) pages.push_back({"Documents/1/Pages/" + std::to_string(i) + ".fpage", kGoodPage});
  return pages;
}

TEST_F(PageRoadTest, EveryPageArrivesAfterItsRecordAndTheRecordsGoAfterTheSignal) {
  Seen seen;
  EXPECT_EQ(S_OK, Run(Pages(12), true, &seen));
  EXPECT_TRUE(seen.recordsFound);
  EXPECT_EQ(seen.pages, 12);
  EXPECT_TRUE(seen.everyPageHadItsRecord);
  std::vector<int> expected;
  for (int i = 1; i <= 12; ++i) expected.push_back(i);
  EXPECT_EQ(seen.numbers, expected);
  EXPECT_TRUE(seen.keysGoneAtEnd);
}

TEST_F(PageRoadTest, StoppedJobEndsWithoutTheSignalAndLeavesTheRecordsInPlace) {
  Seen seen;
  ComPtr<Filter> filter;
  EXPECT_EQ(S_OK, Run(Pages(3), false, &seen, &filter));
  EXPECT_EQ(seen.pages, 3);
  EXPECT_FALSE(Lookup(u"VELNORA-JobProperty-77"));
  EXPECT_FALSE(Lookup(u"VELNORA-PageProperty-77"));
  PublishedRecords* records = filter->records_;
  filter.Reset();
  // Another filter may still hold them: they must still be readable, and
  // their event still there to be signalled.
  EXPECT_EQ(pptest::RecordsOf(records->pages).size(), 3u);
  EXPECT_TRUE(SetEvent(records->job.completionEvent));
  // The test is that other filter, which lets them go at last.
  CloseHandle(records->job.completionEvent);
  delete records;
}

TEST_F(PageRoadTest, FailingPageIsNeitherSentNorRecordedAndTheJobEnds) {
  Seen seen;
  ComPtr<Filter> filter;
  auto pages = Pages(3);
  pages[1].second = kBadPage;
  EXPECT_EQ(E_FAIL, Run(pages, true, &seen, &filter));
  EXPECT_EQ(seen.pages, 1);
  EXPECT_EQ(filter->pages->GetCount(), 1u);
}

}  // namespace
