// The PrintTicket manager over the real PrintTicket API and XML DOM: levels,
// inheritance, merges and the default ticket.
#include "../platform/spooler_fixture.h"
#include "filter_fakes.h"
#include "job_bag.h"

#include <gtest/gtest.h>
#include <print_ticket_manager.h>

#include <cstring>

namespace {

using filter_test::FakePart;
using filter_test::Kind;

const std::string kDecls =
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"";

std::string Ticket(const std::string& media, const std::string& more = "") {
  return "<psf:PrintTicket " + kDecls +
         " version=\"1\"><psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:" + media +
         "\"/></psf:Feature>" + more + "</psf:PrintTicket>";
}

using jobbag::ReadStreamOf;

// The option chosen for the page's media size, or "" when there is none.
std::string MediaOf(PrintTicketManager& tickets) {
  IXMLDOMDocument2* doc = nullptr;
  if (FAILED(tickets.GetPageTicket(&doc)) || !doc) return "(no ticket)";
  ComBstr xml;
  doc->get_xml(xml.ReleaseAndGetAddressOf());
  std::string text = spooler_test::Narrow(std::u16string(xml ? xml.Get() : u""));
  size_t at = text.find("psk:PageMediaSize");
  at = at == std::string::npos ? at : text.find("Option name=\"", at);
  if (at == std::string::npos) return "";
  at += 13;
  return text.substr(at, text.find('"', at) - at);
}

class PrintTicketManagerTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    CoUninitialize();
    SpoolerTest::TearDown();
  }
  void LoadDefault(PrintTicketManager& tickets, const std::string& ticket = Ticket("ISOA4")) {
    ComPtr<IPrintReadStream> stream = ReadStreamOf(ticket);
    ASSERT_EQ(S_OK, tickets.SetDefaultTicket(stream.Get(), spooler_test::kPrinter.c_str()));
  }
};

TEST_F(PrintTicketManagerTest, LevelsInheritAndMerge) {
  struct Row {
    const char* name;
    std::optional<std::string> job, document, page;
    std::string media;
  } rows[] = {
      {"no tickets anywhere", std::nullopt, std::nullopt, std::nullopt, "psk:ISOA4"},
      {"the page's own", std::nullopt, std::nullopt, Ticket("ISOA5"), "psk:ISOA5"},
      {"the document's, inherited", std::nullopt, Ticket("ISOA3"), std::nullopt, "psk:ISOA3"},
      {"the job's, under a page ticket of other settings", Ticket("ISOB5"), std::nullopt,
       "<psf:PrintTicket " + kDecls + " version=\"1\"/>", "psk:ISOB5"},
      {"a page ticket that is not XML", Ticket("ISOB4"), std::nullopt, std::string("<psf:PrintTicket"), "psk:ISOB4"},
      {"a job-scoped setting of a page is ignored", std::nullopt, std::nullopt,
       "<psf:PrintTicket " + kDecls +
           " version=\"1\"><psf:Feature name=\"psk:JobMediaSize\"><psf:Option name=\"psk:X\"/></psf:Feature>"
           "</psf:PrintTicket>",
       "psk:ISOA4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrintTicketManager tickets;
    LoadDefault(tickets);
    auto seq = ComPtr<FakePart>::Adopt(new FakePart(Kind::Sequence, "seq", row.job));
    auto doc = ComPtr<FakePart>::Adopt(new FakePart(Kind::Document, "doc", row.document));
    auto page = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "page", row.page));
    EXPECT_EQ(S_OK, tickets.SetJobTicket(seq.Get()));
    EXPECT_EQ(S_OK, tickets.SetDocumentTicket(doc.Get()));
    EXPECT_EQ(S_OK, tickets.SetPageTicket(page.Get()));
    EXPECT_EQ(row.media, MediaOf(tickets));
  }
}

TEST_F(PrintTicketManagerTest, ANewPageReplacesOnlyThePageLevel) {
  PrintTicketManager tickets;
  LoadDefault(tickets);
  auto seq = ComPtr<FakePart>::Adopt(new FakePart(Kind::Sequence, "seq"));
  auto doc = ComPtr<FakePart>::Adopt(new FakePart(Kind::Document, "doc", Ticket("ISOA3")));
  auto page1 = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "p1", Ticket("ISOA5")));
  auto page2 = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "p2"));
  EXPECT_EQ(S_OK, tickets.SetJobTicket(seq.Get()));
  EXPECT_EQ(S_OK, tickets.SetDocumentTicket(doc.Get()));
  EXPECT_EQ(S_OK, tickets.SetPageTicket(page1.Get()));
  EXPECT_EQ("psk:ISOA5", MediaOf(tickets));
  EXPECT_EQ(S_OK, tickets.SetPageTicket(page2.Get()));
  EXPECT_EQ("psk:ISOA3", MediaOf(tickets)) << "a page without a ticket inherits its document's";
}

TEST_F(PrintTicketManagerTest, FailuresAndTheDefaultTicket) {
  PrintTicketManager empty;
  IXMLDOMDocument2* doc = nullptr;
  EXPECT_EQ(E_UNEXPECTED, empty.GetPageTicket(&doc));
  EXPECT_EQ(E_POINTER, empty.GetPageTicket(nullptr));
  EXPECT_EQ(E_POINTER, empty.SetPageTicket(nullptr));
  ComPtr<IPrintReadStream> stream = ReadStreamOf(Ticket("ISOA4"));
  EXPECT_EQ(E_INVALIDARG, empty.SetDefaultTicket(stream.Get(), u""));
  EXPECT_EQ(E_POINTER, empty.SetDefaultTicket(nullptr, spooler_test::kPrinter.c_str()));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME), empty.SetDefaultTicket(stream.Get(), u"Nobody's Printer"));
  // Without an open provider nothing can be merged.
  auto page = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "p", Ticket("ISOA5")));
  EXPECT_EQ(E_UNEXPECTED, empty.SetPageTicket(page.Get()));

  PrintTicketManager tickets;
  EXPECT_EQ(E_FAIL, tickets.SetDefaultTicket(ReadStreamOf("not a ticket").Get(), spooler_test::kPrinter.c_str()));
  LoadDefault(tickets);
  // Before any part, the page level is filled from the default ticket.
  EXPECT_EQ("psk:ISOA4", MediaOf(tickets));
  // A delta that is well-formed XML but no ticket fails the merge, and the
  // failure is returned.
  auto bad = ComPtr<FakePart>::Adopt(new FakePart(Kind::Sequence, "seq", std::string("<other/>")));
  EXPECT_EQ(E_DELTA_PRINTTICKET_FORMAT, tickets.SetJobTicket(bad.Get()));
  auto failing = ComPtr<FakePart>::Adopt(new FakePart(Kind::Page, "p"));
  failing->ticketFailure = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, tickets.SetPageTicket(failing.Get()));
}

}  // namespace
