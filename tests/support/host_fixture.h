// Runs the hosts and tools as separate programs on the test's machine, as a
// person would from a shell, and the set-up most host tests start from: the
// sample driver installed and printers of it added.
#pragma once

#include "machine_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace brnt::testing {

struct HostResult {
  int rc = -1;
  std::string out, err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class HostTest : public MachineTest {
 protected:
  // Runs the built program `tool` on this test's machine root (unless
  // `withRoot` is false), with its output and errors caught; `env` is put
  // before the command ("NAME='value' ...").
  HostResult RunTool(const std::string& tool, const std::vector<std::string>& args, bool withRoot = true,
                     const std::string& env = "") {
    std::string cmd = env + " " + ShellQuote((BinDir() / tool).string());
    if (withRoot) cmd += " --machine-root " + ShellQuote(machine_.root().string());
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    std::filesystem::path out = machine_.root() / "out.txt", err = machine_.root() / "err.txt";
    cmd += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
    int status = std::system(cmd.c_str());
    HostResult r;
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadHostFile(out);
    r.err = ReadHostFile(err);
    return r;
  }

  // The print-core host, and the tool that inspects the plug-in core.
  HostResult Run(const std::vector<std::string>& args, bool withRoot = true) {
    return RunTool("printcore", args, withRoot);
  }
  HostResult Inspect(const std::vector<std::string>& args) { return RunTool("plugininspect", args); }

  // Installs the sample driver and adds one printer of it for each entry: a
  // name, then add-printer's options. A failure ends the test.
  void InstallSamplePrinters(std::initializer_list<std::vector<std::string>> printers) {
    HostResult install = Run({"install-driver"});
    ASSERT_EQ(install.rc, 0) << install.err;
    for (const std::vector<std::string>& printer : printers) {
      std::vector<std::string> args{"add-printer"};
      args.insert(args.end(), printer.begin(), printer.end());
      HostResult add = Run(args);
      ASSERT_EQ(add.rc, 0) << printer.front() << ": " << add.err;
    }
  }
};

// The sample driver and one printer of it, "Office".
class SamplePrinterHost : public HostTest {
 protected:
  void SetUp() override { InstallSamplePrinters({{"Office"}}); }
};

}  // namespace brnt::testing
