// xpspipeline: prints an XPS document through a printer's filter pipeline
// and writes what the last filter sends out as a new XPS document.
#include "config.h"
#include "default_ticket.h"
#include "pipeline.h"
#include "printer.h"
#include "stop_signals.h"
#include "text.h"

#include <win/com.h>
#include <winplat/host.h>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace xpspipeline;

// Configurations and tickets are small; anything larger is a wrong file.
constexpr std::uintmax_t kMaxConfigSize = 1 << 20;
constexpr std::uintmax_t kMaxTicketSize = 16 << 20;

// Stands in for the printer's default PrintTicket when its plug-in cannot
// make one: a ticket that sets nothing.
const char kDefaultTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\"/>\n";

void Help(FILE* out) {
  std::fputs(
      "usage: xpspipeline [--machine-root DIR] --printer NAME [--ticket FILE]\n"
      "                   [--job-id N] [--pipeline-config FILE] IN.xps OUT.xps\n"
      "       xpspipeline [--machine-root DIR] --printer NAME\n"
      "                   [--pipeline-config FILE] --list-filters\n"
      "\n"
      "Prints the XPS document IN.xps through the filter pipeline of the\n"
      "printer's driver, each filter on its own thread, and writes what the\n"
      "last filter sends as the XPS document OUT.xps. OUT.xps is written only\n"
      "when the whole job succeeds.\n"
      "\n"
      "options:\n"
      "  --machine-root DIR      the machine (default: BRNT_MACHINE_ROOT, or\n"
      "                          brnt-machine in the user's data folder)\n"
      "  --printer NAME          the printer, opened through the spooler; its\n"
      "                          driver's *-pipelineconfig.xml lists the filters\n"
      "  --ticket FILE           the user's PrintTicket for the job (default: the\n"
      "                          printer's default ticket from its plug-in)\n"
      "  --job-id N              the job's id for the filters (default: a new\n"
      "                          job is created in the spooler and its id used)\n"
      "  --pipeline-config FILE  read the filter list from FILE instead; its\n"
      "                          modules are looked for in the driver folder,\n"
      "                          then where the loader looks for modules\n"
      "  --list-filters          print the filters in order and exit\n"
      "\n"
      "Progress (pages done) is shown when standard error is a terminal.\n"
      "Exit status: 0 done, 1 failed (the message says why), 2 wrong usage.\n",
      out);
}

struct Options {
  std::string printer;
  std::optional<std::string> ticket;
  std::optional<DWORD> jobId;
  std::optional<std::string> config;
  bool listFilters = false;
  std::vector<std::string> files;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "xpspipeline: %s (see xpspipeline --help)\n", message.c_str());
  return 2;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "xpspipeline: %s\n", message.c_str());
  return 1;
}

// The job's last word: a stop arriving as it is printed must not add one
// of its own.
int Failed(StopSignals* stops, const std::string& message) {
  stops->Conclude();
  return Failed(message);
}

// BRNT_HOST_STOP_AT names a stage of the job at which the host stops
// itself as SIGTERM would, and goes on only once the stop is taken, so that
// a test reaches each moment of the job every time instead of by luck.
std::function<void(JobStage)> StopAtStageFromEnvironment(StopSignals* stops) {
  const char* wanted = std::getenv("BRNT_HOST_STOP_AT");
  if (!wanted || !*wanted) return {};
  static const struct {
    JobStage stage;
    const char* name;
  } kNames[] = {
      {JobStage::kOpened, "opened"}, {JobStage::kLoading, "loading"},   {JobStage::kInitialising, "initialising"},
      {JobStage::kReady, "ready"},   {JobStage::kFiltered, "filtered"}, {JobStage::kReleased, "released"}};
  std::string name = wanted;
  return [stops, name](JobStage stage) {
    for (const auto& n : kNames) {
      if (n.stage != stage || name != n.name) continue;
      kill(getpid(), SIGTERM);
      stops->AwaitStop();
    }
  };
}

bool ParseJobId(const char* text, DWORD* id) {
  if (!*text || *text == '-' || *text == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno || *end || value == 0 || value > 0xFFFFFFFFull) return false;
  *id = static_cast<DWORD>(value);
  return true;
}

// Returns 0 when the options are complete, else the exit status.
int ParseOptions(int argc, char** argv, Options* o, bool* help) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc || !*argv[i + 1]) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return 0;
    } else if (arg == "--machine-root") {
      if (!value(&text)) return Usage("--machine-root needs a folder");
      winplat::UseMachineRoot(text);
    } else if (arg == "--printer") {
      if (!value(&o->printer)) return Usage("--printer needs a printer name");
    } else if (arg == "--ticket") {
      if (!value(&text)) return Usage("--ticket needs a file");
      o->ticket = text;
    } else if (arg == "--job-id") {
      DWORD id = 0;
      if (!value(&text) || !ParseJobId(text.c_str(), &id)) return Usage("--job-id needs a number from 1 to 4294967295");
      o->jobId = id;
    } else if (arg == "--pipeline-config") {
      if (!value(&text)) return Usage("--pipeline-config needs a file");
      o->config = text;
    } else if (arg == "--list-filters") {
      o->listFilters = true;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) o->files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      o->files.push_back(arg);
    }
  }
  if (o->printer.empty()) return Usage("no printer given (--printer NAME)");
  if (o->listFilters) return o->files.empty() ? 0 : Usage("--list-filters takes no files");
  if (o->files.size() != 2) return Usage("expected an input and an output file");
  return 0;
}

bool ReadFile(const std::string& path, std::uintmax_t limit, const std::string& what, std::string* bytes,
              std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = what + " " + path + ": no such file";
    return false;
  }
  if (std::filesystem::file_size(path, ec) > limit) {
    *error = what + " " + path + " is too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    *error = what + " " + path + " cannot be read";
    return false;
  }
  *bytes = text.str();
  return true;
}

// The module a filter entry names, in the driver's folder; the loader
// decides whether the folder holds it (a module is not a file named as the
// entry names it), and the job falls back to the name alone when not.
std::u16string ModulePathOf(const Printer& printer, const FilterEntry& f) {
  std::u16string inDriverFolder = printer.DriverFile(f.dll);
  return inDriverFolder.empty() ? f.dll : inDriverFolder;
}

int Run(const Options& o, StopSignals* stops) {
  std::string error;
  Printer printer;
  // Declared after the printer: filters it loaded but no job took go
  // before the printer's handle closes.
  JobOpening opening;
  if (!o.listFilters) opening.Open(o.files[0], o.files[1]);
  if (!printer.Open(o.printer, &error)) return Failed(stops, error);

  std::string configPath, configBytes;
  if (o.config) {
    configPath = *o.config;
  } else {
    std::u16string windowsPath;
    if (!printer.FindPipelineConfig(&windowsPath, &configPath, &error)) return Failed(stops, error);
  }
  std::vector<FilterEntry> filters;
  if (!ReadFile(configPath, kMaxConfigSize, "pipeline configuration", &configBytes, &error) ||
      !ParsePipelineConfig(configBytes, configPath, &filters, &error)) {
    return Failed(stops, error);
  }
  if (o.listFilters) {
    for (size_t i = 0; i < filters.size(); ++i) {
      WCHAR clsid[40] = {};
      StringFromGUID2(filters[i].clsid, clsid, 40);
      std::printf("%zu %s %s %s\n", i + 1, Narrow(clsid).c_str(), Narrow(filters[i].dll).c_str(),
                  filters[i].name.c_str());
    }
    return 0;
  }

  JobSettings job;
  job.input = o.files[0];
  job.output = o.files[1];
  job.filters = filters;
  for (const auto& f : filters) job.modulePaths.push_back(ModulePathOf(printer, f));
  opening.LoadFilters(job.filters, job.modulePaths);
  // Loaded once for the default ticket and the document events: loading
  // it again cost a job's start the plug-in's relocation and start-up.
  printhost::ConfigModule config;
  std::string configError = config.Load(printer.handle());
  if (o.ticket) {
    if (!ReadFile(*o.ticket, kMaxTicketSize, "PrintTicket", &job.ticket, &error) ||
        !CheckPrintTicket(job.ticket, *o.ticket, &error)) {
      return Failed(stops, error);
    }
  } else if (!BuildDefaultTicket(config, configError, printer.handle(), &job.ticket, &error)) {
    if (!error.empty())
      std::fprintf(stderr, "xpspipeline: no default PrintTicket from the printer (%s); using one that sets nothing\n",
                   error.c_str());
    job.ticket = kDefaultTicket;
  }
  job.printerName = printer.name();
  job.printerHandle = printer.handle();
  std::string why;
  if (stops->Stopped(&why)) return Failed(stops, why + "; " + job.output + " not written");
  if (o.jobId) {
    job.jobId = *o.jobId;
  } else {
    job.jobId = printer.CreateJob(std::filesystem::path(job.input).filename().string(), &error);
    if (!job.jobId) return Failed(stops, error);
    // The spooler's record of the job ends with the job, however it ends.
    stops->OnForcedExit([&printer, &job] { printer.EndJob(job.jobId, false); });
  }
  job.progress = isatty(STDERR_FILENO) == 1;
  job.stops = stops;
  job.atStage = StopAtStageFromEnvironment(stops);
  SequenceTicketEvents events;
  if (events.Start(config, printer.handle(), job.jobId)) job.sequenceEvents = &events;
  bool done = RunJob(job, &opening, &error);
  // Whatever ended the job, a stop from now on must not print a second
  // line or end the spooler's job a second time.
  stops->Conclude();
  if (!o.jobId) {
    stops->OnForcedExit(nullptr);
    printer.EndJob(job.jobId, done);
  }
  if (!done) return Failed(stops, error + "; " + job.output + " not written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Pages, images and fonts of a few hundred KB are made on one thread and
  // freed on another. glibc raises the size from which a block gets a
  // mapping of its own to the largest such block freed, and from then on
  // keeps them in the arenas of the threads that made them, where freed
  // room stays with the process: a job's memory grew with its length (10
  // MB more for 1,000 image pages than for 10). A fixed threshold gives
  // each such block back when it goes.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  StopSignals stops;
  Options options;
  bool help = false;
  if (int status = ParseOptions(argc, argv, &options, &help)) return status;
  if (help) {
    Help(stdout);
    return 0;
  }
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) return Failed("cannot start COM: " + DescribeHresult(hr));
  int status = Run(options, &stops);
  CoUninitialize();
  return status;
}
