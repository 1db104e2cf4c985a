// The host plays the print core's side of the job ticket's document
// events: the printed package's job ticket carries the job information
// that the sample job-information library gives for the spooler job, and a
// job ticket that has it already keeps its own.
#include "base64_text.h"
#include "pipeline_host_fixture.h"

#include <string>

namespace {

using namespace hosttest;

const char kPlugged[] = "Sample";

class HostJobInfoTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The sample driver as it is installed: its plug-in, its
    // job-information library and its three filters.
    ASSERT_EQ(Tool("printcore", {"install-driver"}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", kPlugged}).rc, 0);
    in_ = dir_ / "in.xps";
    GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in_);
  }

  // The job ticket of a printed package: the sequence's PrintTicket part.
  std::string JobTicketOf(const fs::path& xps) {
    std::string rels = Member(xps, "_rels/*.fdseq.rels");
    size_t at = rels.find("Target=\"");
    if (at == std::string::npos) return "";
    std::string target = rels.substr(at + 8, rels.find('"', at + 8) - at - 8);
    return Member(xps, target[0] == '/' ? target.substr(1) : target);
  }

  std::string Member(const fs::path& xps, const std::string& name) {
    fs::path text = dir_ / "member.txt";
    fs::remove(text);
    Shell("unzip -p " + Quote(xps) + " " + Quote(name) + " > " + Quote(text) + " 2>/dev/null");
    return fs::exists(text) ? ReadHostFile(text) : "";
  }

  // The decoded JobInfoPJL values of a ticket, in order.
  static std::vector<std::string> JobInfos(const std::string& ticket) {
    std::vector<std::string> found;
    for (size_t at = ticket.find(":JobInfoPJL\""); at != std::string::npos; at = ticket.find(":JobInfoPJL\"", at + 1)) {
      size_t value = ticket.find('>', ticket.find("Value", at));
      found.push_back(brnt::testing::DecodedBase64(ticket.substr(value + 1, ticket.find('<', value) - value - 1)));
    }
    return found;
  }

  fs::path in_;
};

TEST_F(HostJobInfoTest, ThePrintedJobTicketCarriesTheJobInformation) {
  fs::path first = dir_ / "first.xps", second = dir_ / "second.xps";
  Result r = Host({in_.string(), first.string()}, "", kPlugged);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(JobTicketOf(in_), "") << "the document had no job ticket";
  const std::string job1 =
      "@PJL SET JOBNAME=\"JOB1\"\n@PJL SET PAGESPERSHEET=1\n@PJL SET APPLICATION=\"BRNT sample application\"\n";
  std::string ticket = JobTicketOf(first);
  EXPECT_EQ(JobInfos(ticket), std::vector<std::string>{job1}) << ticket;
  // The job's own settings came with it: the printer's default ticket.
  EXPECT_NE(ticket.find("psk:PageInputBin"), std::string::npos) << ticket;
  EXPECT_EQ(xpstest::RenderPages(first).size(), 2u);

  // Printed again as job 2, the ticket keeps the information it has.
  r = Host({first.string(), second.string()}, "", kPlugged);
  ASSERT_EQ(r.rc, 0) << r.err;
  ticket = JobTicketOf(second);
  EXPECT_EQ(JobInfos(ticket), std::vector<std::string>{job1}) << ticket;
}

TEST_F(HostJobInfoTest, APrinterWithoutAPluginPrintsWithTheTicketAsItCame) {
  fs::path out = dir_ / "out.xps";
  Result r = Host({in_.string(), out.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(JobTicketOf(out), "");
}

}  // namespace
