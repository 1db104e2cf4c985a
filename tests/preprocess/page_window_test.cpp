// The preprocess filter rewriting pages on threads of its own: whatever
// the number of threads, a job gives what it gives with none, page by page
// and byte by byte, in the same order, with the same records, result and
// failure reason; a stop while pages are under way sends nothing more and
// leaves no thread behind. Each row runs the job with no threads and with
// some, and compares the two.
#include "../platform/spooler_fixture.h"
#include "job_bag.h"
#include "preprocess_support.h"

#include <failure_reason.h>
#include <preprocess_filter.h>

#include <win/sync.h>
#include <winplat/testctl.h>

#include <atomic>
#include <thread>

namespace {

namespace fs = std::filesystem;
using winplat::pipeline::PartQueue;

const char kPlainTicket[] =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "version=\"1\"/>";

class Filter : public PreprocessFilter {
 public:
  explicit Filter(int workers) : PreprocessFilter(workers) {}
  using PreprocessFilter::pages;
};

// Every page differs from the others, so that a page sent out of its place
// or rewritten with another page's settings shows.
std::string NumberedPage(int n) {
  return "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"793.6\" Height=\"1122.24\">"
         "<Canvas RenderTransform=\"1,0,0,1," +
         std::to_string(n) + ",0\"><Path Data=\"M 10,10 L " + std::to_string(100 + n) +
         ",10 300,200 10,200 Z\" Fill=\"#FF00" + (n % 2 ? std::string("80") : std::string("FF")) +
         "00\"/></Canvas></FixedPage>";
}

const char kBadPage[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"793.6\" Height=\"1122.24\">"
    "<v:Thing xmlns:v=\"urn:v\"/></FixedPage>";

// What the job gave: the pages the later filters received, in order, as
// name and content, the records, the result and the failure reason.
struct Outcome {
  HRESULT result = S_OK;
  std::vector<std::string> names, contents;
  std::vector<int> recordNumbers;
  std::vector<std::string> partKinds;  // every part received, in order
  std::string reason;
};

struct Row {
  const char* name;
  int pages;
  int workers;
  int badPage = 0;                     // 1-based; 0: every page is good
  int stopAfter = 0;                   // the later filters stop the job after this many pages
  const char* ticket = nullptr;        // a ticket of data/tickets/; the plain one when null
  bool readerFails = false;            // every SAX reader the job asks for fails
  const char* firstPageHas = nullptr;  // mark-up the first page must carry
  bool everyPage = false;              // the ticket's watermark on every page, not the first only
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string ReadAll(IPartBase* part) {
  ComPtr<IPrintReadStream> stream;
  if (FAILED(part->GetStream(stream.ReleaseAndGetAddressOf()))) return "<unreadable>";
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ULONG got = 0;
    BOOL end = FALSE;
    if (FAILED(stream->ReadBytes(buffer, sizeof buffer, &got, &end))) return "<unreadable>";
    bytes.append(buffer, got);
    if (end || got == 0) return bytes;
  }
}

class PageWindowTest : public spooler_test::SpoolerTest {
 protected:
  void TearDown() override {
    winplat::test::ResetFaults();
    SpoolerTest::TearDown();
  }

  Outcome Run(const Row& row, int workers) {
    jobbag::JobBagSettings settings;
    settings.jobId = 78;
    settings.printer = spooler_test::kPrinter;
    settings.ticket =
        row.ticket ? brnt::testing::ReadHostFile(fs::path("../data/tickets") / row.ticket) : std::string(kPlainTicket);
    const std::string firstOnly = "PageWatermarkFirstPageOnly\"><psf:Option name=\"ns0000:On\"";
    if (size_t at = settings.ticket->find(firstOnly); row.everyPage && at != std::string::npos)
      settings.ticket->replace(at + firstOnly.size() - 3, 2, "Off");
    auto bag = jobbag::NewJobBag(settings);
    std::vector<std::pair<std::string, std::string>> named;
    for (int i = 1; i <= row.pages; ++i)
      named.push_back(
          {"Documents/1/Pages/" + std::to_string(i) + ".fpage", i == row.badPage ? kBadPage : NumberedPage(i)});
    xpstest::TempDir dir;
    fs::path xps = dir.path / "job.xps";
    xpstest::BuildPackage(pptest::PackageItems(named), xps);
    std::unique_ptr<winplat::pipeline::XpsPackageReader> reader;
    std::string error;
    EXPECT_EQ(S_OK, winplat::pipeline::OpenXpsPackageReader(xps.string(), &reader, &error)) << error;
    auto input = winplat::pipeline::CreatePartQueue(64), output = winplat::pipeline::CreatePartQueue(1);
    ComPtr<IInterFilterCommunicator> communicator;
    EXPECT_EQ(S_OK,
              winplat::pipeline::CreateInterFilterCommunicator(input, output, communicator.ReleaseAndGetAddressOf()));
    auto filter = ComPtr<Filter>::Adopt(new Filter(workers));
    winplat::pipeline::ManagerCallbacks callbacks;
    callbacks.requestShutdown = [&](HRESULT) { filter->ShutdownOperation(); };
    callbacks.filterFinished = [] {};
    ComPtr<IPrintPipelineManagerControl> control;
    EXPECT_EQ(S_OK, winplat::pipeline::CreateManagerControl(std::move(callbacks), control.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag.Get(), control.Get()));
    // Every part is read before the filter starts, so that the filter never
    // waits for the reader and its window fills.
    for (;;) {
      ComPtr<IUnknown> part;
      if (FAILED(reader->NextPart(part.ReleaseAndGetAddressOf())) || !part) break;
      if (FAILED(input->Push(part.Get()))) break;
    }
    input->Close();
    if (row.readerFails) winplat::test::FailCallsFrom("CoCreateInstance", 1, ERROR_NOT_ENOUGH_MEMORY);
    Outcome outcome;
    std::thread later([&] {
      JobProperty* job = nullptr;
      for (;;) {
        ComPtr<IUnknown> part;
        if (output->Pop(part.ReleaseAndGetAddressOf()) != S_OK || !part) break;
        ComPtr<IFixedPage> page;
        ComPtr<IFixedDocumentSequence> sequence;
        if (SUCCEEDED(part.As(&sequence))) {
          outcome.partKinds.push_back("sequence");
          VARIANT v;
          VariantInit(&v);
          if (SUCCEEDED(bag->GetProperty(u"VELNORA-JobProperty-78", &v))) job = static_cast<JobProperty*>(v.byref);
          VariantClear(&v);
        } else if (SUCCEEDED(part.As(&page))) {
          outcome.partKinds.push_back("page");
          ComBstr uri;
          page->GetUri(uri.ReleaseAndGetAddressOf());
          outcome.names.push_back(uri ? Narrow(uri.Text()) : "");
          ComPtr<IPartBase> base;
          outcome.contents.push_back(SUCCEEDED(page.As(&base)) ? ReadAll(base.Get()) : "");
          if (row.stopAfter && static_cast<int>(outcome.names.size()) == row.stopAfter) filter->ShutdownOperation();
        } else {
          outcome.partKinds.push_back("other");
        }
      }
      if (job && job->completionEvent) SetEvent(job->completionEvent);
    });
    outcome.result = filter->StartOperation();
    outcome.reason = PeekFailureReason();
    winplat::test::ResetFaults();
    input->EndReader();
    output->Close();
    later.join();
    for (const PageProperty& r : pptest::RecordsOf(*filter->pages)) outcome.recordNumbers.push_back(r.pageNumber);
    return outcome;
  }
};

void ExpectSame(const Outcome& serial, const Outcome& parallel) {
  EXPECT_EQ(serial.result, parallel.result);
  EXPECT_EQ(serial.names, parallel.names);
  ASSERT_EQ(serial.contents.size(), parallel.contents.size());
  for (size_t i = 0; i < serial.contents.size(); ++i) EXPECT_EQ(serial.contents[i], parallel.contents[i]) << i;
  EXPECT_EQ(serial.recordNumbers, parallel.recordNumbers);
  EXPECT_EQ(serial.partKinds, parallel.partKinds);
  EXPECT_EQ(serial.reason, parallel.reason);
}

TEST_F(PageWindowTest, PagesRewrittenOnThreadsGoOnAsTheyDoWithoutThem) {
  const Row rows[] = {
      {"no pages", 0, 3},
      {"one page", 1, 3},
      {"a window larger than the job", 3, 8},
      {"many windows", 40, 3},
      {"one thread", 17, 1},
      {"the first page fails", 9, 3, 1},
      {"a page in the middle of a window fails", 20, 3, 7},
      {"the last page fails", 12, 4, 12},
      {"a watermark on the first page", 15, 3, 0, 0, "watermark.xml", false, "velnora_watermark"},
      {"a watermark in a corner", 15, 3, 0, 0, "watermark-corner.xml", false, "velnora_watermark"},
      {"a watermark on every page", 15, 3, 0, 0, "watermark.xml", false, "velnora_watermark", true},
      {"a poster", 6, 3, 0, 0, "poster.xml"},
      {"no SAX reader to be had", 6, 3, 0, 0, nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome serial = Run(row, 0);
    Outcome parallel = Run(row, row.workers);
    ExpectSame(serial, parallel);
    int sent = row.readerFails ? 0 : row.badPage ? row.badPage - 1 : row.pages;
    EXPECT_EQ(static_cast<int>(parallel.names.size()), sent);
    EXPECT_EQ(FAILED(parallel.result), row.badPage != 0 || row.readerFails);
    for (size_t i = 0; row.firstPageHas && i < parallel.contents.size(); ++i) {
      bool has = parallel.contents[i].find(row.firstPageHas) != std::string::npos;
      EXPECT_EQ(has, i == 0 || row.everyPage) << "page " << i + 1;
    }
    if (row.badPage) {
      EXPECT_NE(parallel.reason.find("page " + std::to_string(row.badPage) + " ("), std::string::npos)
          << parallel.reason;
    }
  }
}

TEST_F(PageWindowTest, StopWhilePagesAreUnderWaySendsNoMore) {
  const Row rows[] = {
      {"stop after the first page", 60, 3, 0, 1},
      {"stop in the middle of a window", 60, 4, 0, 6},
      {"stop with one thread", 30, 1, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome outcome = Run(row, row.workers);
    EXPECT_EQ(S_OK, outcome.result);
    // Only what was on its way may still arrive after the stop: the queue
    // holds one part, and one send may be under way.
    EXPECT_LE(outcome.names.size(), static_cast<size_t>(row.stopAfter) + 2);
    EXPECT_LE(outcome.recordNumbers.size(), static_cast<size_t>(row.stopAfter) + 2);
  }
}

}  // namespace
