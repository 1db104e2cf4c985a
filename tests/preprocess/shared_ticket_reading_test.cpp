// The preprocess filter reads a page's settings the way it does for a job:
// levels without a ticket of their own share their parent's document, and
// the answers a document gave are kept for the next page that shares it.
// Every page must come out as reading its merged ticket alone, in a
// document of its own, gives.
#include "../platform/spooler_fixture.h"
#include "filter_fakes.h"
#include "job_bag.h"
#include "ticket_fixtures.h"

#include <gtest/gtest.h>
#include <print_ticket_manager.h>
#include <print_ticket_reader.h>
#include <ticket_settings.h>
#include <watermark_settings.h>
#include <xps_filter_base.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using filter_test::FakePart;
using filter_test::Kind;
using ticket_test::Dom;
using ticket_test::Edited;
using ticket_test::Fixture;
using Ticket = std::optional<std::string>;

class ReadingFilter : public XpsFilterBase {
 public:
  void SetPrinter(HANDLE printer) { printerHandle = printer; }
};

// One way of reading the pages: the records and what is kept between pages.
struct Reading {
  JobProperty job{};
  PageReadState state{};
  PageProperty page{};
  WatermarkSettings watermark{};
  UINT32 flags = 0;
};

auto WatermarkFields(const WatermarkSettings& w) {
  return std::tuple(w.enabled, w.firstPageOnly, w.fontSize, w.color, w.fontWeight, w.italic, w.charSet, w.opacity,
                    w.adjustX, w.adjustY, w.angle, w.trim, w.position, std::u16string(w.text),
                    std::u16string(w.fontName), w.marginX, w.marginY);
}

struct Document {
  Ticket ticket;
  std::vector<Ticket> pages;
};

class SharedTicketReadingTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    printer_ = Open(PRINTER_ALL_ACCESS);
    filter_ = ComPtr<ReadingFilter>::Adopt(new ReadingFilter);
    filter_->SetPrinter(printer_);
  }
  void TearDown() override {
    filter_.Reset();
    CoUninitialize();
    SpoolerTest::TearDown();
  }

  // The merged ticket's text, parsed again into a document nobody else has
  // read.
  static ComPtr<IXMLDOMDocument2> Alone(IXMLDOMDocument2* merged) {
    ComBstr xml;
    EXPECT_EQ(S_OK, merged->get_xml(xml.ReleaseAndGetAddressOf()));
    std::u16string text(xml ? xml.Get() : u"");
    return Dom(std::string(text.begin(), text.end()));
  }

  // Reads every page of the job both ways and compares them page by page.
  void ReadJob(const Ticket& jobTicket, const std::vector<Document>& documents) {
    PrintTicketManager tickets;
    ASSERT_EQ(S_OK, tickets.SetDefaultTicket(jobbag::ReadStreamOf(Fixture("default.xml")).Get(),
                                             spooler_test::kPrinter.c_str()));
    auto sequence = ComPtr<FakePart>::Adopt(new FakePart(Kind::Sequence, "seq", jobTicket));
    ASSERT_EQ(S_OK, tickets.SetJobTicket(sequence.Get()));
    Reading shared, alone;
    TicketAnswers answers;
    IXMLDOMDocument2* ticket = nullptr;
    ASSERT_EQ(S_OK, tickets.GetPageTicket(&ticket));
    ASSERT_EQ(S_OK, ReadJobSettings(*filter_, ticket, &shared.job, &shared.state));
    ASSERT_EQ(S_OK, ReadJobSettings(*filter_, Alone(ticket).Get(), &alone.job, &alone.state));
    int number = 0;
    for (const Document& document : documents) {
      auto part = ComPtr<FakePart>::Adopt(new FakePart(Kind::Document, "doc", document.ticket));
      ASSERT_EQ(S_OK, tickets.SetDocumentTicket(part.Get()));
      for (const Ticket& pageTicket : document.pages) {
        SCOPED_TRACE("page " + std::to_string(++number));
        auto page = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "page", pageTicket));
        ASSERT_EQ(S_OK, tickets.SetPageTicket(page.Get()));
        ASSERT_EQ(S_OK, tickets.GetPageTicket(&ticket));
        // As the filter does: the watermark through a reader of its own,
        // then the page, both through the kept answers.
        shared.watermark = WatermarkSettings{};
        {
          PrintTicketReader reader(ticket, &answers);
          ReadWatermarkSettings(reader, &shared.watermark);
        }
        ASSERT_EQ(S_OK, ReadPageSettings(*filter_, printer_, &shared.flags, ticket, &shared.job, &shared.state,
                                         &shared.page, nullptr, &answers));
        alone.watermark = WatermarkSettings{};
        ASSERT_EQ(S_OK, ReadPageSettings(*filter_, printer_, &alone.flags, Alone(ticket).Get(), &alone.job,
                                         &alone.state, &alone.page, &alone.watermark));
        EXPECT_EQ(0, std::memcmp(&alone.page, &shared.page, sizeof alone.page));
        EXPECT_EQ(0, std::memcmp(&alone.state, &shared.state, sizeof alone.state));
        EXPECT_EQ(0, std::memcmp(&alone.job, &shared.job, sizeof alone.job));
        EXPECT_EQ(WatermarkFields(alone.watermark), WatermarkFields(shared.watermark));
        PageProperty seen = shared.page;
        seen.pageNumber = 0;
        seen.settingsChanged = shared.watermark.enabled;
        pages_.push_back(seen);
      }
    }
  }

  HANDLE printer_ = nullptr;
  ComPtr<ReadingFilter> filter_;
  // Each page's settings with its number left out and the watermark's
  // presence in its place.
  std::vector<PageProperty> pages_;
};

TEST_F(SharedTicketReadingTest, EveryPageReadsAsItsTicketAlone) {
  const Ticket none;
  const Ticket landscape = Fixture("landscape-reversed.xml");
  const Ticket scaled = Fixture("scaling.xml");
  const Ticket watermark = Fixture("watermark.xml");
  const Ticket a3 = Fixture("fit-to-page.xml");
  const Ticket a5 =
      Edited(Fixture("default.xml"), {{"psk:ISOA4", "psk:ISOA5"}, {">210000<", ">148000<"}, {">297000<", ">210000<"}});
  struct Row {
    const char* name;
    Ticket job;
    std::vector<Document> documents;
    // Pages whose settings must differ from the page before: proof that a
    // page ticket is read and not answered from the page before.
    std::vector<int> changes;
  } rows[] = {
      {"no page tickets", none, {{none, {none, none, none, none}}}, {}},
      {"a page ticket between pages without", none, {{none, {none, landscape, none, none}}}, {1, 2}},
      {"page tickets one after another", none, {{none, {scaled, landscape, a5, a3, none}}}, {1, 2, 3, 4}},
      {"the same page ticket twice", none, {{none, {landscape, landscape, none}}}, {2}},
      {"a watermark on one page", none, {{none, {none, watermark, none}}}, {1, 2}},
      {"documents of their own tickets",
       none,
       {{a5, {none, none}}, {none, {none, landscape}}, {a5, {none}}},
       {2, 3, 4}},
      {"a job ticket under page tickets", landscape, {{none, {none, scaled, none}}}, {1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pages_.clear();
    ReadJob(row.job, row.documents);
    for (int at : row.changes) {
      ASSERT_LT(static_cast<size_t>(at), pages_.size());
      EXPECT_NE(0, std::memcmp(&pages_[at - 1], &pages_[at], sizeof pages_[at])) << "page " << at + 1;
    }
  }
}

}  // namespace
