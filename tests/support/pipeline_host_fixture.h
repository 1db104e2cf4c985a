// The pipeline host run as a program on a temporary machine whose printer's
// driver lists the three pass-through test filters; XPS documents made by
// Ghostscript and by hand; what each filter thread logged.
#pragma once

#include "../platform/xps_support.h"
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hosttest {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;
using xpstest::Quote;
using xpstest::Shell;

inline const char kPrinter[] = "Pass-through";
// Three of the framework's pass-through filter, one after the other.
inline const char kFrameworkPrinter[] = "Framework pass-through";
inline const char kFrameworkFilter[] =
    "  <Filter dll=\"PassThroughFilter.dll\" clsid=\"{5B0C2A71-3E8D-4F61-9A2C-7D41E0B6C913}\" name=\"framework\"/>\n";

inline std::string FilterConfig(const std::vector<std::string>& modules) {
  const char* ids[] = {"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}", "{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A02}",
                       "{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A03}"};
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Filters>\n";
  for (const auto& m : modules) {
    std::string id = m == "TstFilterA" ? ids[0] : m == "TstFilterB" ? ids[1] : ids[2];
    xml += "  <Filter dll=\"" + m + ".dll\" clsid=\"" + id + "\" name=\"" + m + "\">\n";
    xml += "    <Input guid=\"{2EE05517-ED86-4976-9168-D1D6A6FDF84D}\"/>\n";
    xml += "    <Output guid=\"{6739352D-F4CD-430E-9971-BEEF4E9EC99F}\"/>\n  </Filter>\n";
  }
  return xml + "</Filters>\n";
}

using Result = brnt::testing::HostResult;

class HostTest : public brnt::testing::HostTest {
 protected:
  void SetUp() override {
    dir_ = machine_.root() / "work";
    fs::create_directories(dir_);
    log_ = dir_ / "filters.log";
    // The three pass-through filters, in order.
    ASSERT_NO_FATAL_FAILURE(InstallDriver("Pass-through Driver", kPrinter,
                                          FilterConfig({"TstFilterA", "TstFilterB", "TstFilterC"}),
                                          {"TstFilterA.dll", "TstFilterB.dll", "TstFilterC.dll"}));
    ASSERT_NO_FATAL_FAILURE(InstallDriver(
        "Framework Driver", kFrameworkPrinter,
        std::string("<Filters>\n") + kFrameworkFilter + kFrameworkFilter + kFrameworkFilter + "</Filters>\n",
        {"PassThroughFilter.dll"}));
  }

  // A driver package of its own, installed and reached through the
  // spooler as the sample's is: the filter modules (from the bin folder)
  // under the pipeline configuration `config`, with any further lines of
  // its [Driver] section; and `printer` added on it.
  void InstallDriver(const std::string& name, const std::string& printer, const std::string& config,
                     const std::vector<std::string>& modules, const std::string& driverLines = "") {
    std::string folder = name;
    for (char& c : folder) c = c == ' ' ? '-' : c;
    fs::path package = dir_ / folder;
    fs::create_directories(package);
    // Every driver's files share the one driver folder, so each
    // configuration is named after its driver.
    const std::string configName = folder + "-pipelineconfig.xml";
    std::string ini = "[Driver]\nName=" + name + "\nDriverFile=mxdwdrv.dll\n" + driverLines + "[DependentFiles]\n" +
                      configName + "\n";
    for (const std::string& module : modules) ini += module + "\n";
    WriteHostFile(package / "driver.ini", ini);
    WriteHostFile(package / configName, config);
    ASSERT_EQ(Tool("printcore", {"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", printer, "--driver", name}).rc, 0);
  }

  // The pipeline configuration of a file of the source tree.
  static std::string SourceConfig(const fs::path& relative) {
    return ReadHostFile(brnt::testing::SourceDir() / relative);
  }

  // Runs a tool of the bin folder on this test's machine root.
  Result Tool(const std::string& tool, const std::vector<std::string>& args, const std::string& env = "") {
    return RunTool(tool, args, true, env);
  }

  // The host with the printer's pass-through filters; `fail` chooses a
  // misbehaving filter ("TstFilterB:page:2").
  Result Host(const std::vector<std::string>& args, const std::string& fail = "",
              const std::string& printer = kPrinter) {
    fs::remove(log_);
    std::string env = "BRNT_TEST_FILTER_LOG=" + Quote(log_);
    if (!fail.empty()) env += " BRNT_TEST_FILTER_FAIL=" + Quote(fail);
    std::vector<std::string> all = {"--printer", printer};
    all.insert(all.end(), args.begin(), args.end());
    return Tool("xpspipeline", all, env);
  }

  // The lines one filter logged, without its name.
  std::vector<std::string> LogOf(const std::string& module) const { return LinesOf(log_, module); }

  // The lines of a log that `module` wrote ("<module> <line>"), without its
  // name; none when there is no log.
  static std::vector<std::string> LinesOf(const fs::path& log, const std::string& module) {
    std::vector<std::string> lines;
    std::string text = fs::exists(log) ? ReadHostFile(log) : "", line;
    for (char c : text) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.compare(0, module.size() + 1, module + " ") == 0) lines.push_back(line.substr(module.size() + 1));
      line.clear();
    }
    return lines;
  }

  bool Logged(const std::string& module, const std::string& line) const {
    for (const auto& l : LogOf(module)) {
      if (l == line) return true;
    }
    return false;
  }

  // Each of the three filter threads has run to its end.
  void ExpectAllFinished() const {
    for (const char* m : {"TstFilterA", "TstFilterB", "TstFilterC"}) {
      auto lines = LogOf(m);
      ASSERT_FALSE(lines.empty()) << m << " logged nothing";
      EXPECT_EQ(lines.back().compare(0, 9, "finished "), 0) << m << " last logged: " << lines.back();
    }
  }

  // Everything in the folder of `output` but the inputs: no output, no
  // temporary file left behind.
  std::vector<std::string> Leftovers(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  fs::path log_;
};

// An XPS document made by Ghostscript's xpswrite device from a PostScript
// or PDF file.
inline void GhostscriptXps(const fs::path& source, const fs::path& xps) {
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + Quote(xps) + " " + Quote(source) +
                  " 2>/dev/null"),
            0)
      << source;
}

// Every page of `out` renders to the same pixels as the same page of `in`.
inline void ExpectSameRendering(const fs::path& in, const fs::path& out, size_t pages) {
  std::vector<std::string> before = xpstest::RenderPages(in), after = xpstest::RenderPages(out);
  ASSERT_EQ(before.size(), pages) << in;
  ASSERT_EQ(after.size(), pages) << out;
  for (size_t i = 0; i < pages; ++i) {
    EXPECT_FALSE(before[i].empty());
    EXPECT_TRUE(before[i] == after[i]) << "page " << i + 1 << " renders differently";
  }
}

}  // namespace hosttest
