// The page road's watermark steps over a run of pages: when the stored
// mark-up is rendered, what each page receives, and what is left out.
#include "watermark_support.h"

#include <preprocess_filter.h>

#include <winplat/testctl.h>

#include <win/trace.h>

#include <set>

using namespace watermark_test;

namespace {

inline constexpr GUID kTestProvider = MakeGuid("{5D0C4B1E-2A33-4C6B-9E1F-3B1F0A7C2D55}");

// The filter with its watermark steps run for one page at a time.
class PageRoad : public PreprocessFilter {
 public:
  // What the steps write into the page, and their result.
  std::string Page(const WatermarkSettings& settings, const PageProperty& page, HRESULT* result = nullptr) {
    watermarkSettings = settings;
    current = page;
    BufferedStreamWriter writer(nullptr, true);
    EXPECT_EQ(writer.Allocate(4096), S_OK);
    HRESULT hr = RenderPageWatermark();
    if (SUCCEEDED(hr)) hr = WritePageWatermark(writer);
    ++pageCounter;
    if (result)
      *result = hr;
    else
      EXPECT_EQ(hr, S_OK);
    return std::string(reinterpret_cast<const char*>(writer.Data()), static_cast<size_t>(writer.Used()));
  }
  const WatermarkContext* Context() const { return watermark; }
  int renders() const { return watermark ? watermark->pathCount : 0; }
};

using Road = ComPtr<PageRoad>;

std::vector<std::string> Names(const std::string& markup) {
  std::vector<std::string> names;
  for (const PathRecord& path : Paths(markup)) names.push_back(path["Name"]);
  return names;
}

TEST(WatermarkPages, EveryPageGetsItsOwnNames) {
  Road road = Road::Adopt(new PageRoad);
  WatermarkSettings s = Settings(u"AB");
  s.trim = 2;
  std::set<std::string> seen;
  std::string first;
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    std::string markup = road->Page(s, A4());
    if (page == 0) first = markup;
    std::vector<std::string> names = Names(markup);
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(names[i], "velnora_watermark" + std::to_string(page) + "_" + std::to_string(i));
      EXPECT_TRUE(seen.insert(names[i]).second);
    }
    // Only the names change from page to page: the outlines are replayed.
    EXPECT_EQ(markup, Replayed(road->Context()->markup.Text(), page));
  }
  EXPECT_EQ(road->Context()->pathCount, 3);
}

TEST(WatermarkPages, FirstPageOnly) {
  Road road = Road::Adopt(new PageRoad);
  WatermarkSettings s = Settings(u"DRAFT");
  s.firstPageOnly = 1;
  EXPECT_EQ(Names(road->Page(s, A4())).size(), 5u);
  EXPECT_EQ(road->Page(s, A4()), "");
  EXPECT_EQ(road->Page(s, A4(false)), "");
  // The stored mark-up stays for the later pages all the same.
  ASSERT_NE(road->Context(), nullptr);
  EXPECT_EQ(Paths(road->Context()->markup.Text()).size(), 5u);
}

TEST(WatermarkPages, DisabledPagesGetNothing) {
  Road road = Road::Adopt(new PageRoad);
  WatermarkSettings off{};
  EXPECT_EQ(road->Page(off, A4()), "");
  EXPECT_EQ(road->Context(), nullptr);
  // A later page that asks for a watermark has it rendered then.
  EXPECT_EQ(Names(road->Page(Settings(u"A"), A4())), std::vector<std::string>{"velnora_watermark1_0"});
  EXPECT_EQ(road->Page(off, A4()), "");
}

// The stored mark-up is rendered anew whenever what it was rendered from
// changes, even where the page's size stays.
TEST(WatermarkPages, ChangedSettingsOrPageRenderAnew) {
  struct Row {
    const char* name;
    void (*change)(WatermarkSettings&, PageProperty&);
  } rows[] = {
      {"text", [](WatermarkSettings& s, PageProperty&) { s.text[0] = u'X'; }},
      {"angle", [](WatermarkSettings& s, PageProperty&) { s.angle = 45; }},
      {"colour", [](WatermarkSettings& s, PageProperty&) { s.color = 0x123456; }},
      {"position", [](WatermarkSettings& s, PageProperty&) { s.position = 0; }},
      {"trim", [](WatermarkSettings& s, PageProperty&) { s.trim = 1; }},
      {"face", [](WatermarkSettings& s, PageProperty&) { s.fontName[0] = u'\0'; }},
      {"orientation", [](WatermarkSettings&, PageProperty& p) { p.portrait = 0; }},
      {"paper", [](WatermarkSettings&, PageProperty& p) { p.mediaWidth = 4200; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Road road = Road::Adopt(new PageRoad);
    WatermarkSettings s = Settings(u"AB");
    PageProperty page = A4();
    std::string before = road->Page(s, page);
    ASSERT_EQ(road->Page(s, page), Replayed(road->Context()->markup.Text(), 1));
    row.change(s, page);
    std::string after = road->Page(s, page);
    std::vector<std::string> names = Names(after);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "velnora_watermark2_2");
    EXPECT_NE(Replayed(after, 0), Replayed(before, 0));
  }
}

TEST(WatermarkPages, FontSizeOutOfRangeLeavesThePageWithoutWatermark) {
  EXPECT_EQ(TRACE_REGISTER(kTestProvider), ERROR_SUCCESS);
  struct Row {
    INT16 size;
    bool drawn;
  } rows[] = {{0, false}, {-5, false}, {601, false}, {32000, false}, {1, true}, {600, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    Road road = Road::Adopt(new PageRoad);
    winplat::test::CaptureTrace(true);
    HRESULT hr = E_FAIL;
    std::string markup = road->Page(Settings(u"A", row.size), A4(), &hr);
    winplat::test::CaptureTrace(false);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(markup.empty(), !row.drawn);
    bool traced = false;
    for (const auto& record : winplat::test::CapturedTrace())
      traced |= record.message.find("out of range") != std::string::npos;
    EXPECT_EQ(traced, !row.drawn);
    // The next page with a size in range is drawn again.
    EXPECT_EQ(Names(road->Page(Settings(u"A", 72), A4())).size(), 1u);
  }
  TRACE_UNREGISTER();
}

TEST(WatermarkPages, RenderFailureFailsThePage) {
  Road road = Road::Adopt(new PageRoad);
  WatermarkSettings s = Settings(u"A");
  s.position = 9;
  HRESULT hr = S_OK;
  EXPECT_EQ(road->Page(s, A4(), &hr), "");
  EXPECT_EQ(hr, E_FAIL);
  // Nothing half-rendered is replayed on the next page.
  s.position = 3;
  EXPECT_EQ(Names(road->Page(s, A4())).size(), 1u);
}

}  // namespace
