// Jobs that fail or are stopped: every filter thread ends, the host exits
// non-zero with one message, and no output (nor a temporary file) is left.
#include "pipeline_host_fixture.h"

#include <sys/stat.h>

namespace {

using namespace hosttest;

class HostFailureTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    in_ = dir_ / "in" / "job.xps";
    outDir_ = dir_ / "out";
    out_ = outDir_ / "job.xps";
    fs::create_directories(in_.parent_path());
    fs::create_directories(outDir_);
    // Five pages, so that a failure on page 2 leaves pages still to come.
    WriteHostFile(dir_ / "five.ps",
                  "%!PS\n/Helvetica findfont 40 scalefont setfont\n"
                  "1 1 5 { /n exch def 72 400 moveto (Page ) show n 1 string cvs show showpage } for\n");
    GhostscriptXps(dir_ / "five.ps", in_);
  }

  // The message is one line naming the cause; nothing is left behind.
  void ExpectFailedJob(const Result& r, const std::string& message) {
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(0, 13, "xpspipeline: "), 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Leftovers(outDir_), std::vector<std::string>{}) << "no output and no temporary file";
  }

  fs::path in_, outDir_, out_;
};

TEST_F(HostFailureTest, AFilterThatFailsEndsEveryThreadAndLeavesNoOutput) {
  const struct {
    const char* fail;
    const char* message;
    const char* failed;    // the filter that misbehaves
    const char* lastLine;  // what it logs last
  } cases[] = {
      {"TstFilterA:page:2", "filter 1 (TstFilterA) stopped the job: 0x80070032", "TstFilterA", "finished 0x80070032"},
      {"TstFilterB:page:2", "filter 2 (TstFilterB) stopped the job: 0x80070032", "TstFilterB", "finished 0x80070032"},
      {"TstFilterC:page:4", "filter 3 (TstFilterC) stopped the job: 0x80070032", "TstFilterC", "finished 0x80070032"},
      {"TstFilterC:abort", "filter 3 (TstFilterC) stopped the job: 0x80004004 (aborted)", "TstFilterC",
       "finished 0x80004004"},
      // A filter that fails without telling the pipeline is caught by what
      // its StartOperation returns.
      {"TstFilterB:return-only", "filter 2 (TstFilterB) stopped the job: 0x8000FFFF", "TstFilterB",
       "finished 0x8000FFFF"},
      // A filter that ends early, and with success, while parts still wait
      // for it: the job cannot be complete.
      {"TstFilterB:end-after:4", "filter 2 (TstFilterB) ended before it had taken every part", "TstFilterB",
       "finished 0x00000000"},
      {"TstFilterA:end-after:1", "filter 1 (TstFilterA) ended before it had taken every part", "TstFilterA",
       "finished 0x00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    Result r = Host({in_.string(), out_.string()}, c.fail);
    ExpectFailedJob(r, c.message);
    ExpectAllFinished();
    auto lines = LogOf(c.failed);
    if (!lines.empty()) {
      EXPECT_EQ(lines.back(), c.lastLine);
    }
  }
}

TEST_F(HostFailureTest, FailureOnPageTwoStopsTheFiltersAfterIt) {
  Result r = Host({in_.string(), out_.string()}, "TstFilterB:page:2");
  ExpectFailedJob(r, "filter 2 (TstFilterB) stopped the job");
  ExpectAllFinished();
  // The last filter never sees the page that failed, nor the ones after it.
  for (const auto& line : LogOf("TstFilterC")) {
    EXPECT_EQ(line.find("Pages/2.fpage"), std::string::npos) << line;
    EXPECT_EQ(line.find("Pages/5.fpage"), std::string::npos) << line;
  }
}

TEST_F(HostFailureTest, AnEarlierOutputFileIsLeftAsItWas) {
  WriteHostFile(out_, "an earlier job");
  Result r = Host({in_.string(), out_.string()}, "TstFilterC:page:1");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(ReadHostFile(out_), "an earlier job");
  EXPECT_EQ(Leftovers(outDir_), std::vector<std::string>{"job.xps"});
}

TEST_F(HostFailureTest, AStopBeforeTheFirstPartEndsEveryThread) {
  // The first filter waits before it reads anything; the host is told to
  // stop as a user's interrupt would.
  fs::remove(log_);
  std::string host = (brnt::testing::BinDir() / "xpspipeline").string();
  std::string root = machine_.root().string(), logEnv = "BRNT_TEST_FILTER_LOG=" + log_.string();
  std::string failEnv = "BRNT_TEST_FILTER_FAIL=TstFilterA:wait";
  std::vector<std::string> args = {host, "--machine-root", root, "--printer", kPrinter, in_.string(), out_.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(logEnv.data());
  envp.push_back(failEnv.data());
  envp.push_back(nullptr);
  fs::path errFile = dir_ / "stop-stderr.txt";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, host.c_str(), &files, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&files);
  // Wait until the filter is waiting (the other two are then blocked in
  // their first GetXpsPart).
  while (!Logged("TstFilterA", "waiting")) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the host ended before the stop";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the host handles the stop itself";
  Result r;
  r.rc = WEXITSTATUS(status);
  r.err = ReadHostFile(errFile);
  ExpectFailedJob(r, "the job was stopped (SIGTERM)");
  ExpectAllFinished();
  EXPECT_TRUE(Logged("TstFilterA", "stopped")) << "the stop flag is seen before the first part";
  for (const char* m : {"TstFilterA", "TstFilterB", "TstFilterC"}) {
    for (const auto& line : LogOf(m)) EXPECT_NE(line.compare(0, 5, "part "), 0) << m << " read " << line;
  }
}

// Malformed input: a clear message, no crash, no hang, no output.
TEST_F(HostFailureTest, BadInputGivesAClearError) {
  const fs::path good = in_;
  auto withItems = [&](const std::string& name, const std::function<void(std::map<std::string, std::string>&)>& edit) {
    // The good package's items, edited.
    xpstest::TempDir tree;
    EXPECT_EQ(Shell("cd " + Quote(tree.path) + " && unzip -q " + Quote(good)), 0);
    std::map<std::string, std::string> items;
    for (const auto& e : fs::recursive_directory_iterator(tree.path)) {
      if (e.is_regular_file()) items[fs::relative(e.path(), tree.path).string()] = ReadHostFile(e.path());
    }
    edit(items);
    fs::path file = dir_ / "in" / name;
    xpstest::BuildPackage(items, file);
    return file;
  };
  fs::path text = dir_ / "in" / "text.xps";
  WriteHostFile(text, "%PDF-1.4 not a package");
  // Nobody ever writes to it.
  fs::path pipe = dir_ / "in" / "pipe.xps";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const struct {
    const char* name;
    fs::path file;
    const char* message;
    bool firstFilterSawFailure;  // the reader failed after parts had gone
  } cases[] = {
      {"not a ZIP", text, "is not an XPS package: not a ZIP file", false},
      {"no such file", dir_ / "in" / "missing.xps", "no such file", false},
      {"a named pipe", pipe, "pipe.xps: cannot be read", false},
      {"no content types", withItems("types.xps", [](auto& i) { i.erase("[Content_Types].xml"); }),
       "[Content_Types].xml is missing", false},
      {"malformed sequence",
       withItems("seq.xps", [](auto& i) { i["FixedDocumentSequence.fdseq"] = "<FixedDocumentSequence><Doc"; }),
       "is malformed", false},
      {"page 3 missing", withItems("page.xps", [](auto& i) { i.erase("Documents/1/Pages/3.fpage"); }),
       "FixedPage /Documents/1/Pages/3.fpage is missing", true},
      {"relationship to nothing",
       withItems("rel.xps",
                 [](auto& i) {
                   i["Documents/1/Pages/_rels/4.fpage.rels"] =
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" "
                       "Target=\"/Resources/gone.ttf\"/></Relationships>";
                 }),
       "leads to nothing", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first filter keeps asking for parts even after the stop.
    Result r = Host({c.file.string(), out_.string()}, "TstFilterA:no-stop-flag");
    ExpectFailedJob(r, c.message);
    if (c.firstFilterSawFailure) {
      // The first filter's GetXpsPart (or a send it was making) fails with
      // the reader's error, and the other two end as well.
      ExpectAllFinished();
      auto lines = LogOf("TstFilterA");
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines.back(), "finished 0x8007000D");
      const std::string& cause = lines[lines.size() - 2];
      EXPECT_TRUE(cause == "GetXpsPart failed 0x8007000D" || cause == "send failed 0x8007000D") << cause;
    } else {
      EXPECT_FALSE(fs::exists(log_)) << "no filter is started for a package that cannot be opened";
    }
  }
}

// The packages are opened and the filters loaded while the host still
// reads the printer and the ticket. A job that fails before its filters
// start reports the first failure in the order the job meets them, not the
// order the opening happened to: no filter is initialised, nothing is
// written, and the host ends as it should, its opening let go.
TEST_F(HostFailureTest, AFailureBeforeTheFiltersStartIsReportedInTheJobsOrder) {
  fs::path badTicket = dir_ / "bad-ticket.xml", noTicket = dir_ / "none.xml";
  WriteHostFile(badTicket, "<PrintTicket/>");
  fs::path missing = dir_ / "in" / "missing.xps", nowhere = dir_ / "nowhere" / "job.xps";
  // Nobody ever writes to it: its opening must not hold the job's end.
  fs::path pipe = dir_ / "in" / "pipe.xps";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  fs::path noModule = dir_ / "gone-pipelineconfig.xml";
  WriteHostFile(
      noModule,
      "<Filters><Filter dll=\"NoSuchFilter.dll\" clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}\"/></Filters>");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* printer;
    std::string message;
  } cases[] = {
      {"a ticket that is no PrintTicket", {"--ticket", badTicket, in_, out_}, kPrinter, "is not a PrintTicket"},
      {"a ticket that is not there", {"--ticket", noTicket, in_, out_}, kPrinter, noTicket.string() + ": no such file"},
      {"a printer that is not there", {in_, out_}, "Nobody", "cannot open printer 'Nobody'"},
      {"a missing input and a bad ticket", {"--ticket", badTicket, missing, out_}, kPrinter, "is not a PrintTicket"},
      {"a missing input and a missing printer", {missing, out_}, "Nobody", "cannot open printer 'Nobody'"},
      {"a named pipe for input and a missing printer", {pipe, out_}, "Nobody", "cannot open printer 'Nobody'"},
      {"a missing input and a missing module",
       {"--pipeline-config", noModule, missing, out_},
       kPrinter,
       missing.string() + ": no such file"},
      {"a missing module",
       {"--pipeline-config", noModule, in_, out_},
       kPrinter,
       "filter 1 (NoSuchFilter.dll): cannot load module NoSuchFilter.dll"},
      {"an output folder that is not there", {in_, nowhere}, kPrinter, "cannot create a temporary file beside"},
      {"an output folder that is not there and a bad ticket",
       {"--ticket", badTicket, in_, nowhere},
       kPrinter,
       "is not a PrintTicket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Host(c.args, "", c.printer);
    ExpectFailedJob(r, c.message);
    EXPECT_FALSE(fs::exists(log_)) << "no filter is initialised";
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
  }
}

}  // namespace
