// The package writer's memory while the file takes its parts slowly: what
// waits for the writing thread stays within the writer's bound however
// many pages come, and every page still reaches the package, in order;
// what the writer and the reader keep of every part of a long job.
#include "xps_support.h"

#include <winplat/pipeline_host.h>
#include <winplat/testctl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueue;
using winplat::pipeline::CreateXpsPackageWriter;
using winplat::pipeline::OpenXpsPackageReader;
using winplat::pipeline::XpsPackageReader;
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
    return AddNamed(u"/Documents/1/Pages/" + Utf16(std::to_string(number)) + u".fpage", content);
  }

  HRESULT AddNamed(const std::u16string& uri, const std::string& content) {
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

// The size the writer cuts a large part at, to deflate its stretches on
// several workers at once.
const size_t kStretch = winplat::test::PackageWriterStretchBytes();

std::string RandomBytes(size_t size, unsigned seed, const std::string& alphabet) {
  std::mt19937 random(seed);
  std::string bytes(size, ' ');
  for (char& c : bytes) c = alphabet.empty() ? char(random()) : alphabet[random() % alphabet.size()];
  return bytes;
}

// What an item takes in the package, deflated.
uint64_t StoredSize(const fs::path& zip, const std::string& name) {
  TempDir tmp;
  fs::path listing = tmp.path / "listing";
  EXPECT_EQ(Shell("unzip -Zl " + Quote(zip) + " " + name + " > " + Quote(listing)), 0);
  std::istringstream line(brnt::testing::ReadHostFile(listing));
  std::string field;
  for (int n = 0; n < 6; ++n) line >> field;  // mode, version, system, size, kind, then this
  return std::stoull(field);
}

// Feeds each content as a page of one package and checks that every page
// inflates back byte for byte to its check sum.
void ExpectPagesRoundTrip(const std::vector<std::string>& contents, const std::vector<std::string>& labels,
                          const fs::path& target) {
  std::unique_ptr<XpsPackageWriter> writer;
  std::string error;
  ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
  {
    PageFeeder feeder(writer.get());
    for (size_t n = 0; n < contents.size(); ++n)
      ASSERT_EQ(feeder.Add(int(n + 1), contents[n]), S_OK) << labels[n] << ": " << writer->LastError();
  }
  ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
  EXPECT_EQ(Shell("unzip -tq " + Quote(target) + " >/dev/null"), 0) << "every item inflates to its check sum";
  fs::path inflated = target.parent_path() / "page";
  for (size_t n = 0; n < contents.size(); ++n) {
    SCOPED_TRACE(labels[n]);
    ASSERT_EQ(Shell("unzip -p " + Quote(target) + " Documents/1/Pages/" + std::to_string(n + 1) + ".fpage > " +
                    Quote(inflated)),
              0);
    EXPECT_TRUE(brnt::testing::ReadHostFile(inflated) == contents[n]);
  }
}

// Parts cut into stretches at every boundary a cut can fall on: they join
// into one deflate stream that inflates to the part with the right check
// sum, compressible mark-up and incompressible bytes alike.
TEST(XpsWriterQueueTest, PartsCutIntoStretchesInflateToWhatWasWritten) {
  struct Row {
    const char* name;
    size_t size;
  };
  const Row sizes[] = {{"one byte", 1},
                       {"one stretch less a byte", kStretch - 1},
                       {"one stretch", kStretch},
                       {"one stretch and a byte", kStretch + 1},
                       {"two stretches less a byte", 2 * kStretch - 1},
                       {"several stretches and a part", 5 * kStretch + 4321},
                       {"3 MiB", size_t(3) << 20}};
  std::vector<std::string> contents, labels;
  for (const Row& row : sizes) {
    for (bool compressible : {true, false}) {
      contents.push_back(RandomBytes(row.size, unsigned(row.size), compressible ? "<>/=\"abcdefghij0123456789 " : ""));
      labels.push_back(std::string(row.name) + (compressible ? " of mark-up" : " of random bytes"));
    }
  }
  TempDir dir;
  ExpectPagesRoundTrip(contents, labels, dir.path / "job.xps");
}

// A stretch deflated with the bytes before it as its dictionary finds the
// matches that reach back into them: content that repeats a block of 16 KiB
// deflates to about one block, as in a single stream, not one a stretch.
TEST(XpsWriterQueueTest, StretchesFindMatchesInTheBytesBeforeThem) {
  const std::string block = RandomBytes(size_t(16) << 10, 7, "");
  std::string content;
  while (content.size() < (size_t(3) << 20)) content += block;
  TempDir dir;
  fs::path target = dir.path / "job.xps";
  ExpectPagesRoundTrip({content}, {"a repeated block"}, target);
  EXPECT_LT(StoredSize(target, "Documents/1/Pages/1.fpage"), 4 * block.size())
      << "3 MiB repeating a block of " << block.size() << " bytes";
}

// A part's later stretches may be deflated before its first (here the first
// is slow to deflate, the rest fast); the writer still puts them in order.
TEST(XpsWriterQueueTest, StretchesDeflatedOutOfOrderAreWrittenInOrder) {
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "needs at least two compressing workers";
  std::vector<std::string> contents, labels;
  for (int n = 1; n <= 8; ++n) {
    // Two letters at random: every match candidate is a short match, the
    // slowest content for deflate; then runs that deflate at once.
    std::string content = RandomBytes(kStretch, unsigned(n), "ab") + std::string(6 * kStretch, char('0' + n));
    contents.push_back(content);
    labels.push_back("part " + std::to_string(n));
  }
  winplat::test::TakePackageWriterQueueRecord();
  TempDir dir;
  ExpectPagesRoundTrip(contents, labels, dir.path / "job.xps");
  EXPECT_GT(winplat::test::TakePackageWriterQueueRecord().stretchesAhead, 0)
      << "no stretch was deflated before the one ahead of it: the order was never tested";
}

// Running out of memory in one stretch fails the whole package, names the
// part and leaves no file.
TEST(XpsWriterQueueTest, AStretchThatRunsOutOfMemoryFailsThePackage) {
  TempDir dir;
  fs::path target = dir.path / "job.xps";
  std::unique_ptr<XpsPackageWriter> writer;
  std::string error;
  ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
  winplat::test::FailCall("deflate", 3, ERROR_NOT_ENOUGH_MEMORY);
  HRESULT hr = S_OK;
  {
    PageFeeder feeder(writer.get());
    hr = feeder.Add(1, RandomBytes(size_t(3) << 20, 3, "<>/=\"abcdefghij0123456789 "));
    if (SUCCEEDED(hr)) hr = feeder.Add(2, "<FixedPage/>");
  }
  if (SUCCEEDED(hr)) hr = writer->Commit();
  winplat::test::ResetFaults();
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_NE(writer->LastError().find("out of memory while compressing Documents/1/Pages/1.fpage"), std::string::npos)
      << writer->LastError();
  writer.reset();
  EXPECT_TRUE(fs::is_empty(dir.path)) << "no package and no temporary file may be left";
}

// What a long job keeps of every part until its package is done: the
// names, kept a few bytes over their own length each by the writer and by
// the reader of the package, every one of them read back as it was given.
struct NamingCase {
  const char* label;
  std::function<std::u16string(int)> name;      // the name page n is sent under
  std::function<std::u16string(int)> expected;  // the name it has in the package
};

std::u16string Numbered(const std::u16string& before, int n, const std::u16string& after) {
  std::string digits = std::to_string(n);
  return before + std::u16string(digits.begin(), digits.end()) + after;
}

std::u16string UriOfPage(IFixedPage* page) {
  BSTR b = nullptr;
  std::u16string uri;
  if (SUCCEEDED(page->GetUri(&b)) && b) uri.assign(b, SysStringLen(b));
  SysFreeString(b);
  return uri;
}

std::string SmallPage(int n) {
  return R"(<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="400" Height="300" xml:lang="en-US"><!-- )" +
         std::string(size_t(n % 97), 'x') + " --></FixedPage>";
}

// Every name the process keeps is in a block, an entry and a table slot:
// twice a name's bytes (a block's tail and the room its growth leaves) and
// 48 bytes of entry and slots a name, and the last block of each of the
// few pools a reader or writer has, is the most that may take.
void ExpectCompact(const winplat::test::PackageNamesRecord& now, const winplat::test::PackageNamesRecord& before,
                   uint64_t atLeast) {
  uint64_t names = now.names - before.names, nameBytes = now.nameBytes - before.nameBytes;
  uint64_t held = now.bytesHeld - before.bytesHeld;
  EXPECT_GE(names, atLeast) << "a name kept for every part";
  EXPECT_LE(held, 2 * nameBytes + 48 * names + 6 * (uint64_t(64) << 10))
      << names << " names of " << nameBytes << " bytes";
}

TEST(XpsWriterQueueTest, ManyPagesKeepTheirNamesCompactlyAndReadBackAsSent) {
  constexpr int kMany = 2500;
  const std::vector<NamingCase> cases = {
      {"plain names", [](int n) { return Numbered(u"/Documents/1/Pages/", n, u".fpage"); },
       [](int n) { return Numbered(u"/Documents/1/Pages/", n, u".fpage"); }},
      {"names with escapes and mark-up characters",
       [](int n) { return Numbered(u"/Documents/1/Pages/a&b%20", n, u".fpage"); },
       [](int n) { return Numbered(u"/Documents/1/Pages/a&b%20", n, u".fpage"); }},
      {"names beyond ASCII", [](int n) { return Numbered(u"/Documents/1/Seiten/\u00e9t\u00e9-", n, u".fpage"); },
       [](int n) { return Numbered(u"/Documents/1/Seiten/\u00e9t\u00e9-", n, u".fpage"); }},
      {"one name sent for every page", [](int) { return std::u16string(u"/Documents/1/Pages/p.fpage"); },
       [](int n) {
         return n == 1 ? std::u16string(u"/Documents/1/Pages/p.fpage")
                       : Numbered(u"/Documents/1/Pages/p_", n, u".fpage");
       }},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::path target = dir.path / "job.xps";
    const winplat::test::PackageNamesRecord before = winplat::test::PackageNamesHeld();
    {
      std::unique_ptr<XpsPackageWriter> writer;
      std::string error;
      ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
      PageFeeder feeder(writer.get());
      for (int n = 1; n <= kMany; ++n) ASSERT_EQ(feeder.AddNamed(c.name(n), SmallPage(n)), S_OK) << writer->LastError();
      ExpectCompact(winplat::test::PackageNamesHeld(), before, kMany);
      ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
    }
    EXPECT_EQ(winplat::test::PackageNamesHeld().names, before.names) << "the writer keeps no name once it is gone";

    {
      std::unique_ptr<XpsPackageReader> reader;
      std::string error;
      ASSERT_EQ(OpenXpsPackageReader(target.string(), &reader, &error), S_OK) << error;
      ExpectCompact(winplat::test::PackageNamesHeld(), before, kMany);
      int pages = 0;
      for (;;) {
        IUnknown* part = nullptr;
        ASSERT_EQ(reader->NextPart(&part), S_OK) << reader->LastError();
        if (!part) break;
        IFixedPage* page = nullptr;
        if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&page)))) {
          ++pages;
          EXPECT_EQ(UriOfPage(page), c.expected(pages)) << "page " << pages;
          EXPECT_EQ(ContentOf(page), SmallPage(pages)) << "page " << pages;
          page->Release();
        }
        part->Release();
      }
      EXPECT_EQ(pages, kMany);
    }
    EXPECT_EQ(winplat::test::PackageNamesHeld().names, before.names) << "the reader keeps no name once it is gone";
  }
}

}  // namespace
