// The host against what ends jobs the hard way: stop signals and SIGKILL at
// any moment of a job, a configuration given on the command line, a
// configuration whose filters can never be told that the job is done, and
// the spooler's record of the job.
#include "pipeline_host_fixture.h"

#include <win/spooler.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace hosttest;

class HostHardeningTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    in_ = dir_ / "in" / "long.xps";
    outDir_ = dir_ / "out";
    out_ = outDir_ / "long.xps";
    fs::create_directories(in_.parent_path());
    fs::create_directories(outDir_);
  }

  // A job of `pages` pages, each with some text.
  void MakeDocument(int pages) {
    WriteHostFile(dir_ / "long.ps", "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                                        " { /n exch def 0 1 30 { 20 mul 72 add 72 exch moveto (Page ) show n 9 "
                                        "string cvs show } for showpage } for\n");
    GhostscriptXps(dir_ / "long.ps", in_);
  }

  struct Ended {
    int status = 0;
    std::string err;
    double seconds = 0;
  };

  // Runs the host, sending `signals` (one after another, 20 ms apart)
  // `delay` after its start; none when the list is empty.
  Ended RunAndSignal(std::chrono::milliseconds delay, const std::vector<int>& signals) {
    std::string host = (brnt::testing::BinDir() / "xpspipeline").string();
    std::string root = machine_.root().string();
    std::vector<std::string> args = {host, "--machine-root", root,         "--printer", kPrinter, "--job-id",
                                     "7",  in_.string(),     out_.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::path errFile = dir_ / "stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = ChildEnvironment(signals);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, host.c_str(), &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    if (!signals.empty()) {
      // Before the host has blocked its stop signals it is only starting,
      // with nothing made yet; the moments count from there.
      while (!BlocksStopSignals(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(delay);
      for (int s : signals) {
        kill(pid, s);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    Ended e;
    EXPECT_EQ(waitpid(pid, &e.status, 0), pid);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    e.err = ReadHostFile(errFile);
    return e;
  }

  // A second stop leaves at once with the job's threads still at work, on
  // purpose; ThreadSanitizer would call that a leak and change the status.
  static std::vector<std::string> ChildEnvironment(const std::vector<int>& signals) {
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v) env.emplace_back(*v);
#ifdef __SANITIZE_THREAD__
    if (signals.size() > 1) {
      auto tsan =
          std::find_if(env.begin(), env.end(), [](const std::string& v) { return v.rfind("TSAN_OPTIONS=", 0) == 0; });
      if (tsan == env.end()) tsan = env.insert(env.end(), "TSAN_OPTIONS=");
      *tsan += ":report_thread_leaks=0";
    }
#else
    (void)signals;
#endif
    return env;
  }

  // A package that unzips whole and lists `pages` pages.
  static bool IsWholePackage(const fs::path& xps, int pages) {
    if (Shell("unzip -tq " + Quote(xps) + " >/dev/null 2>&1") != 0) return false;
    fs::path count = xps.parent_path().parent_path() / "pages.txt";
    Shell("unzip -Z1 " + Quote(xps) + " | grep -c '\\.fpage$' > " + Quote(count));
    return std::atoi(ReadHostFile(count).c_str()) == pages;
  }

  // Whether the process blocks SIGTERM, from its status in /proc; true
  // once it has ended, so that the caller goes on to reap it.
  static bool BlocksStopSignals(pid_t pid) {
    std::string status = ReadHostFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("SigBlk:\t");
    if (at == std::string::npos || status.find("State:\tZ") != std::string::npos) return true;
    unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return (mask >> (SIGTERM - 1)) & 1;
  }

  fs::path in_, outDir_, out_;
};

// Wherever in the job a stop arrives (reading, filtering, assembling the
// package, naming it), the host ends with its message and leaves the old
// output whole or a new one whole, and no other file; SIGKILL leaves no
// other file either.
TEST_F(HostHardeningTest, AStopAtAnyMomentLeavesTheOldOutputOrTheNewOneAndNothingElse) {
  const int kPages = 30;
  MakeDocument(kPages);
  Ended whole = RunAndSignal(std::chrono::milliseconds(0), {});
  ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.err;
  ASSERT_TRUE(IsWholePackage(out_, kPages));
  const struct {
    const char* name;
    std::vector<int> signals;
  } stops[] = {
      {"SIGTERM", {SIGTERM}},
      {"SIGINT", {SIGINT}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGKILL", {SIGKILL}},
  };
  const int kMoments = 6;
  for (const auto& stop : stops) {
    for (int m = 0; m <= kMoments; ++m) {
      auto delay = std::chrono::milliseconds(static_cast<int>(whole.seconds * 1000 * m / kMoments));
      SCOPED_TRACE(std::string(stop.name) + " after " + std::to_string(delay.count()) + " ms");
      WriteHostFile(out_, "an earlier job");
      Ended e = RunAndSignal(delay, stop.signals);
      EXPECT_EQ(Leftovers(outDir_), std::vector<std::string>{"long.xps"});
      bool old = ReadHostFile(out_) == "an earlier job";
      EXPECT_TRUE(old || IsWholePackage(out_, kPages)) << "the output is neither the old nor a whole new one";
      if (stop.signals[0] == SIGKILL) continue;
      ASSERT_TRUE(WIFEXITED(e.status)) << "killed by signal " << WTERMSIG(e.status) << "\n" << e.err;
      if (WEXITSTATUS(e.status) == 0) {
        EXPECT_FALSE(old);
        continue;
      }
      EXPECT_EQ(WEXITSTATUS(e.status), 1);
      EXPECT_TRUE(old) << "a stopped job replaced the output";
      EXPECT_NE(e.err.find("the job was stopped (SIG"), std::string::npos) << e.err;
      EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    }
  }
}

// A stop taken at each stage of a job, from opening the packages through
// loading and initialising the filters to letting them go, ends the job
// with the stop's one line and leaves the old output and nothing else.
TEST_F(HostHardeningTest, AStopAtEachStageOfTheJobEndsItCleanly) {
  MakeDocument(3);
  const struct {
    const char* stage;
    bool stopped;
  } rows[] = {{"", false},     {"opened", true},   {"loading", true},  {"initialising", true},
              {"ready", true}, {"filtered", true}, {"released", true}, {"no such stage", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("stop at \"") + row.stage + "\"");
    WriteHostFile(out_, "an earlier job");
    Result r = Tool("xpspipeline", {"--printer", kPrinter, "--job-id", "7", in_.string(), out_.string()},
                    std::string("BRNT_HOST_STOP_AT=") + Quote(row.stage));
    EXPECT_EQ(Leftovers(outDir_), std::vector<std::string>{"long.xps"});
    if (!row.stopped) {
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_TRUE(IsWholePackage(out_, 3));
      continue;
    }
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_EQ(ReadHostFile(out_), "an earlier job");
    EXPECT_NE(r.err.find("the job was stopped (SIGTERM)"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// --pipeline-config looks for its modules in the driver folder and then
// where the loader looks: the sample's stand-in configuration runs on a
// printer whose driver holds none of its modules.
TEST_F(HostHardeningTest, AGivenConfigurationFindsModulesOutsideTheDriverFolder) {
  MakeDocument(2);
  fs::path config = brnt::testing::SourceDir() / "data" / "samples" / "standin-pipelineconfig.xml";
  Result r = Host({"--pipeline-config", config.string(), in_.string(), out_.string()});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(out_));
}

// A pipeline whose last filter never signals the end of the job records
// (the rotation filter missing) ends when its filters are done, not after
// the first filter's wait runs out.
TEST_F(HostHardeningTest, AConfigurationWithoutTheSignallingFilterDoesNotWait) {
  MakeDocument(2);
  std::string config = SourceConfig("data/samples/standin-pipelineconfig.xml");
  size_t rotation = config.find("  <Filter dll=\"TstStandInRotation.dll\"");
  ASSERT_NE(rotation, std::string::npos);
  config.erase(rotation, config.find("</Filter>", rotation) + 10 - rotation);
  fs::path file = dir_ / "no-rotation-pipelineconfig.xml";
  WriteHostFile(file, config);
  // Far below the first filter's own limit of half an hour.
  Result r =
      Tool("xpspipeline", {"--printer", kPrinter, "--pipeline-config", file.string(), in_.string(), out_.string()},
           "timeout 120");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(out_));
}

// The job the host makes in the spooler ends with the job: printed when it
// succeeded, gone when it failed.
TEST_F(HostHardeningTest, TheSpoolerJobEndsWithTheJob) {
  MakeDocument(2);
  const struct {
    const char* name;
    const char* fail;
    int rc;
  } runs[] = {{"succeeded", "", 0}, {"failed", "TstFilterB:page:1", 1}};
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(runs[i].name);
    Result r = Host({in_.string(), out_.string()}, runs[i].fail);
    ASSERT_EQ(r.rc, runs[i].rc) << r.err;
    HANDLE printer = nullptr;
    std::u16string name(kPrinter, kPrinter + sizeof kPrinter - 1);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD id = static_cast<DWORD>(i + 1), needed = 0;
    GetJobW(printer, id, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    BOOL found = GetJobW(printer, id, 1, buffer.data(), needed, &needed);
    if (runs[i].rc == 0) {
      ASSERT_TRUE(found);
      DWORD status = reinterpret_cast<JOB_INFO_1W*>(buffer.data())->Status;
      EXPECT_EQ(status & JOB_STATUS_SPOOLING, 0u);
      EXPECT_NE(status & JOB_STATUS_PRINTED, 0u);
    } else {
      EXPECT_FALSE(found) << "a failed job leaves the queue";
    }
    ClosePrinter(printer);
  }
}

}  // namespace
