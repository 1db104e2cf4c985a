// Reading a page's start tag and body without a parser, and the narrow
// writer operations the composed pages are written with.
#include "filter_fakes.h"
#include "job_bag.h"

#include <page_markup.h>

#include <winplat/pipeline_host.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <clocale>

namespace {

// A read stream over bytes that counts the reads asked of it.
class CountingStream : public filter_test::Counted<IPrintReadStream> {
 public:
  explicit CountingStream(const std::string& bytes) : inner_(jobbag::ReadStreamOf(bytes)) {}
  std::vector<ULONG> reads;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Answer(riid, ppv, {IID_IPrintReadStream}); }
  STDMETHODIMP Seek(LONGLONG move, DWORD origin, ULONGLONG* at) override { return inner_->Seek(move, origin, at); }
  STDMETHODIMP ReadBytes(void* buffer, ULONG n, ULONG* got, BOOL* end) override {
    reads.push_back(n);
    return inner_->ReadBytes(buffer, n, got, end);
  }

 private:
  ~CountingStream() override = default;
  ComPtr<IPrintReadStream> inner_;
};

std::string Page(const std::string& startTag, size_t bodyBytes) {
  std::string body(bodyBytes, 'x');
  return startTag + body + "</FixedPage>";
}

const std::string kTag = "<FixedPage Width=\"816\" Height=\"1056\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";

TEST(PageMarkupTest, StartTagAndBodyAreReadInBoundedChunks) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<ULONG> startReads;  // reads while looking for the start tag
    std::vector<size_t> copies;     // writes of the rest of the body
  };
  const size_t MiB = 1 << 20;
  std::string hugeTag = "<FixedPage Name=\"" + std::string(MiB + 100, 'n') + "\">";
  const Case cases[] = {
      {"a 300-byte page: one read of 288", Page(kTag, 300 - kTag.size() - 12), {288}, {}},
      {"a 5 MiB page: 1 MiB first, the rest in chunks of at most 1 MiB",
       Page(kTag, 5 * MiB - kTag.size() - 12),
       {static_cast<ULONG>(MiB)},
       {MiB, MiB, MiB, MiB - 12}},
      {"a start tag longer than 1 MiB: the chunk doubles",
       Page(hugeTag, 3 * MiB),
       {static_cast<ULONG>(MiB), static_cast<ULONG>(2 * MiB)},
       {MiB, MiB, hugeTag.size() - MiB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = ComPtr<CountingStream>::Adopt(new CountingStream(c.page));
    SourcePage page;
    ASSERT_EQ(page.Open(in.Get()), S_OK);
    EXPECT_EQ(page.size, c.page.size());
    std::vector<ULONG> reads(in->reads.begin() + 1, in->reads.end());  // after the closing-tag check
    EXPECT_EQ(reads, c.startReads);
    auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
    BufferedStreamWriter writer(out.Get(), false);
    ASSERT_EQ(writer.Allocate(static_cast<INT32>(kPageChunkBytes)), S_OK);
    size_t offset = 0;
    ASSERT_EQ(CopyStartTagSwapSize(page.buffer.get(), page.chunk, false, &writer, &offset), S_OK);
    ASSERT_EQ(writer.WriteBytes(page.buffer.get() + offset, page.chunk - offset), S_OK);
    ASSERT_EQ(writer.CopyFromStream(in.Get(), page.BodyLeft()), S_OK);
    ASSERT_EQ(writer.Flush(), S_OK);
    EXPECT_EQ(out->bytes, c.page.substr(0, c.page.size() - 12)) << "the body, byte for byte";
    std::vector<size_t> copies(out->writes.begin() + (out->writes.size() - c.copies.size()), out->writes.end());
    if (!c.copies.empty()) {
      EXPECT_EQ(copies, c.copies);
    }
  }
}

TEST(PageMarkupTest, PagesThatCannotBeSplitAreRefused) {
  struct Case {
    const char* name;
    std::string page;
  };
  const Case cases[] = {
      {"no closing tag as the last bytes", kTag + "<Path/></FixedPage>\n"},
      {"no end to the start tag", "<FixedPage Width=\"1\" Height=\"1\" </FixedPage>"},
      {"shorter than the closing tag", "</Fixed"},
      {"only the closing tag", "</FixedPage>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = ComPtr<CountingStream>::Adopt(new CountingStream(c.page));
    SourcePage page;
    EXPECT_TRUE(FAILED(page.Open(in.Get())));
  }
}

TEST(PageMarkupTest, NamespaceDeclarationsOfTheStartTagOnly) {
  std::string tag =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xmlns:x=\"http://schemas.microsoft.com/xps/2005/"
      "06/resourcedictionary-key\" Width=\"1\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
      "2006\">";
  std::string buffer = tag + "<Canvas xmlns:later=\"urn:no\"/>";
  std::vector<std::string> declarations;
  size_t offset = 3;
  ASSERT_EQ(
      CollectNamespaceDeclarations(reinterpret_cast<const BYTE*>(buffer.data()), buffer.size(), &offset, &declarations),
      S_OK);
  EXPECT_EQ(offset, 3 + tag.size());
  EXPECT_EQ(declarations,
            (std::vector<std::string>{"xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"",
                                      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""}));
}

TEST(PageMarkupTest, WidthAndHeightChangePlacesAndNothingElseMoves) {
  struct Case {
    const char* name;
    std::string tag;
    bool exchange;
    HRESULT hr;
    std::string written;
  };
  const Case cases[] = {
      {"Height before Width", "<FixedPage  Height=\"1056\" xml:lang=\"en\"  Width=\"816\">", true, S_OK,
       "<FixedPage  Width=\"1056\" xml:lang=\"en\"  Height=\"816\">"},
      {"Width before Height", "<FixedPage Width=\"8.5\" Height=\"11\">", true, S_OK,
       "<FixedPage Height=\"8.5\" Width=\"11\">"},
      {"no exchange asked", "<FixedPage Width=\"8\" Height=\"11\">", false, S_OK,
       "<FixedPage Width=\"8\" Height=\"11\">"},
      {"an XML declaration before the tag", "<?xml version=\"1.0\"?><FixedPage Width=\"1\" Height=\"2\">", true, S_OK,
       "<?xml version=\"1.0\"?><FixedPage Height=\"1\" Width=\"2\">"},
      {"no Height", "<FixedPage Width=\"8\" BleedHeight=\"11\">", true, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer = c.tag + "<Path Width=\"3\"/>";
    auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
    BufferedStreamWriter writer(out.Get(), false);
    ASSERT_EQ(writer.Allocate(64), S_OK);
    size_t offset = 0;
    EXPECT_EQ(
        CopyStartTagSwapSize(reinterpret_cast<const BYTE*>(buffer.data()), buffer.size(), c.exchange, &writer, &offset),
        c.hr);
    writer.Flush();
    EXPECT_EQ(out->bytes, c.written);
    EXPECT_EQ(offset, SUCCEEDED(c.hr) ? c.tag.size() : 0u);
  }
}

TEST(PageMarkupTest, NumbersInMarkupIgnoreTheUsersLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale on this machine";
  auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
  BufferedStreamWriter writer(out.Get(), false);
  ASSERT_EQ(writer.Allocate(16), S_OK);
  EXPECT_EQ(
      writer.WriteFormatA("<Canvas RenderTransform=\"%6f,0,0,%.2f,%f,%d\" %.6x>", 0.5, 1234567.891, -2.25, 7, 0xC0C0C0),
      S_OK);
  EXPECT_EQ(writer.Flush(), S_OK);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(out->bytes, "<Canvas RenderTransform=\"0.500000,0,0,1234567.89,-2.250000,7\" c0c0c0>");
  writer.FreeBuffer();
  EXPECT_EQ(writer.Capacity(), 0);
}

// Composed elements of every length, around and far past what the writer
// formats on its stack, come out whole; a format the platform refuses
// writes nothing.
TEST(PageMarkupTest, FormattedMarkupOfAnyLengthComesOutWhole) {
  std::vector<size_t> lengths = {0, 10, 70000};
  for (size_t n = 900; n <= 1100; ++n) lengths.push_back(n);
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    char expected[80];
    std::snprintf(expected, sizeof expected, "<Canvas Clip=\"M%.6f,%.2f\"", 1.5, -2.125);
    auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
    BufferedStreamWriter writer(out.Get(), false);
    ASSERT_EQ(writer.Allocate(256), S_OK);
    EXPECT_EQ(writer.WriteFormatA("<Canvas Clip=\"M%.6f,%.2f\" %s>", 1.5, -2.125, text.c_str()), S_OK);
    EXPECT_EQ(writer.Flush(), S_OK);
    EXPECT_EQ(out->bytes, std::string(expected) + " " + text + ">");
  }
  auto out = ComPtr<filter_test::FakeWriteStream>::Adopt(new filter_test::FakeWriteStream);
  BufferedStreamWriter writer(out.Get(), false);
  ASSERT_EQ(writer.Allocate(256), S_OK);
  const char* refused = "<Canvas %n>";
  int count = 0;
  EXPECT_EQ(writer.WriteFormatA(refused, &count), E_INVALIDARG);
  EXPECT_EQ(writer.Flush(), S_OK);
  EXPECT_EQ(out->bytes, "");
}

}  // namespace
