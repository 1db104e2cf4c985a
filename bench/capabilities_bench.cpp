// capabilities_bench: what completing the PrintCapabilities costs the
// plug-in's PrintTicket provider, against the floor of libxml2 parsing and
// serialising the finished document.
//
//   capabilities_bench [--runs R] [--documents N]
//
// It sets up a machine of its own with printcore (the sample driver and
// the sample printer), loads the printer's config module as the print core
// does and asks its provider for N documents, each completed from the
// core's skeleton; the floor parses and serialises the text of the result
// N times, each right after the document it works on. Both are timed in
// this one process, the best of R runs, and the ratio is chain / floor. The first document's text is checked against
// every later one's, so a faster path that writes another document shows.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <host_text.h>
#include <printhost.h>
#include <ticket_host.h>

#include <win/com.h>
#include <win/comptr.h>
#include <win/prcomoem.h>
#include <win/spooler.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const char kPrinter[] = "Bench Printer";

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "capabilities_bench: %s\n", message.c_str());
  std::exit(1);
}

fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The machine folder, removed however the run ends.
class Machine {
 public:
  Machine() {
    std::string pattern = (fs::temp_directory_path() / "capabilities-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Die("cannot make a temporary folder");
    dir_ = pattern;
    std::string printcore = (BinDir() / "printcore").string();
    if (!fs::exists(printcore)) Die(printcore + " is not built");
    std::string root = (dir_ / "machine").string();
    Run("'" + printcore + "' --machine-root '" + root + "' install-driver");
    Run("'" + printcore + "' --machine-root '" + root + "' add-printer '" + kPrinter + "' --port USB001");
    // Initialised as the print core initialises a printer it adds.
    Run("'" + printcore + "' --machine-root '" + root + "' init-printer '" + kPrinter + "'");
    setenv("BRNT_MACHINE_ROOT", root.c_str(), 1);
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  void Run(const std::string& command) {
    if (std::system((command + " > /dev/null").c_str()) != 0) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
      Die("failed: " + command);
    }
  }
  fs::path dir_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ParseAndSerialise(const std::string& text) {
  auto start = std::chrono::steady_clock::now();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "capabilities.xml", nullptr, 0);
  if (!doc) Die("libxml2 cannot parse the document");
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &out, &size);
  if (!out || size <= 0) Die("libxml2 cannot serialise the document");
  xmlFree(out);
  xmlFreeDoc(doc);
  return Seconds(start);
}

struct Pair {
  double chain = 0;
  double floor = 0;
};

// Completes `count` documents, each followed by the floor's work on its
// text, so that both see the same machine from moment to moment.
Pair CompleteDocuments(IPrintOemPrintTicketProvider* provider, int count, std::string* first) {
  Pair spent;
  for (int i = 0; i < count; ++i) {
    ComPtr<IXMLDOMDocument2> doc;
    std::string error = printhost::LoadSchemaDocument(printhost::kCoreCapabilities, &doc);
    if (!error.empty()) Die(error);
    auto start = std::chrono::steady_clock::now();
    HRESULT hr = provider->CompletePrintCapabilities(nullptr, doc.Get());
    spent.chain += Seconds(start);
    if (FAILED(hr)) Die("CompletePrintCapabilities: " + printhost::HResultText(hr));
    std::string text;
    error = printhost::SchemaDocumentText(doc.Get(), &text);
    if (!error.empty()) Die(error);
    if (first->empty()) *first = text;
    if (text != *first) Die("document " + std::to_string(i) + " differs from the first");
    spent.floor += ParseAndSerialise(text);
  }
  return spent;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, documents = 200;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--documents" && i + 1 < argc) {
      documents = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: capabilities_bench [--runs R] [--documents N]\n");
      return 2;
    }
  }
  Machine machine;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) Die("COM does not start");
  std::u16string name = printhost::Utf16(kPrinter);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) Die("cannot open the printer");
  double chain = 0, floor = 0;
  size_t bytes = 0;
  {
    printhost::ConfigModule config;
    std::string error = config.Load(printer);
    if (!error.empty()) Die(error);
    ComPtr<IPrintOemPrintTicketProvider> provider;
    HRESULT hr = config.MakeTicketProvider(provider.ReleaseAndGetAddressOf());
    if (FAILED(hr)) Die("no PrintTicket provider: " + printhost::HResultText(hr));
    error = printhost::BindTicketProvider(provider.Get(), printer);
    if (!error.empty()) Die(error);
    std::string first;
    for (int run = 0; run < runs; ++run) {
      Pair p = CompleteDocuments(provider.Get(), documents, &first);
      chain = run ? std::min(chain, p.chain) : p.chain;
      floor = run ? std::min(floor, p.floor) : p.floor;
    }
    bytes = first.size();
  }
  ClosePrinter(printer);
  CoUninitialize();
  std::printf("documents %d of %zu bytes, best of %d runs\n", documents, bytes, runs);
  std::printf("  CompletePrintCapabilities  %.4f s  (%.1f us a document)\n", chain, chain / documents * 1e6);
  std::printf("  libxml2 parse + serialise  %.4f s  (%.1f us a document)\n", floor, floor / documents * 1e6);
  std::printf("  ratio                      %.2f\n", chain / floor);
  return 0;
}
