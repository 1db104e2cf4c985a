// pipeline_bench: what printing through the driver's own filter pipeline
// costs over the floor of reading and rewriting the same XPS package once,
// on one thread, with libzip at the compression the package writer uses;
// and whether the pipeline's memory stays flat as the page count grows.
//
//   pipeline_bench [--runs R] [--pages 10,100,1000] [--classes C,...] [--layouts L,...]
//
// Every measured run is a child process of its own: times are wall-clock
// per run (the best of R), peak memory is the child's ru_maxrss. Inputs
// are made by children too, and every output is checked by a child
// (--check): its page count, that every part is listed with a content
// type and every relationship leads to a part, and that each item
// inflates to the check sum the package gives it.
#include <zip.h>
#include <zlib.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The level the package writer deflates at, so that the floor does the
// same work as the chain's last step.
constexpr int kLevel = 6;
const char kFontSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kFontSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The run's temporary folder, removed however the run ends.
fs::path g_dir;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "pipeline_bench: %s\n", message.c_str());
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
  std::exit(1);
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream s(list);
  for (std::string item; std::getline(s, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

// Adds an item; libzip keeps the buffer until zip_close, so the caller's
// strings must live that long.
void Add(zip_t* zip, const std::string& name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
  if (!source) Die("cannot buffer " + name);
  zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    Die("cannot add " + name + ": " + zip_strerror(zip));
  }
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kLevel);
}

// ---- inputs ----------------------------------------------------------------

const char kNs[] = "http://schemas.microsoft.com/xps/2005/06";
const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Glyphs in two fonts that every page shares, as applications print.
std::string GlyphPage(int n) {
  std::string xml =
      std::string("<FixedPage xmlns=\"") + kNs + "\" Width=\"793.76\" Height=\"1122.56\" xml:lang=\"en-US\">";
  for (int line = 0; line < 48; ++line) {
    const char* font = line % 3 == 0 ? "/Resources/serif.ttf" : "/Resources/sans.ttf";
    xml += std::string("<Glyphs FontUri=\"") + font + "\" FontRenderingEmSize=\"11\" OriginX=\"60\" OriginY=\"" +
           std::to_string(70 + line * 21) + "\" UnicodeString=\"Page " + std::to_string(n) + ", line " +
           std::to_string(line + 1) + ": the quick brown fox jumps over the lazy dog, " +
           std::to_string(n * 131 + line * 7) + "\" Fill=\"#FF000000\"/>";
  }
  for (int shape = 0; shape < 8; ++shape) {
    int x = 80 + shape * 80, y = 1080 - (n * 7 + shape * 13) % 60;
    xml += "<Path Data=\"M " + std::to_string(x) + "," + std::to_string(y) + " l 60,0 l -30,-40 Z\" Fill=\"#FF" +
           std::to_string(100000 + (n * 37 + shape * 11) % 899999) + "\"/>";
  }
  return xml + "</FixedPage>";
}

std::string PngChunk(const char* type, const std::string& data) {
  std::string out;
  uint32_t n = uint32_t(data.size());
  for (int i = 3; i >= 0; --i) out += char((n >> (8 * i)) & 0xff);
  std::string body = std::string(type, 4) + data;
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  out += body;
  for (int i = 3; i >= 0; --i) out += char((crc >> (8 * i)) & 0xff);
  return out;
}

// A 320 x 240 RGB picture, different on every page: gradients under noise,
// which deflates about as a scanned photograph does.
std::string Png(int n) {
  const int w = 320, h = 240;
  std::string raw;
  uint32_t seed = uint32_t(n) * 2654435761u + 1;
  for (int y = 0; y < h; ++y) {
    raw += char(0);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = int((seed >> 16) & 15);
      raw += char((x + n * 3 + noise) & 0xff);
      raw += char((y * 2 + noise) & 0xff);
      raw += char(((x ^ y) + n) & 0xff);
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
            6);
  z.resize(size);
  std::string ihdr;
  for (int v : {w, h})
    for (int i = 3; i >= 0; --i) ihdr += char((v >> (8 * i)) & 0xff);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", z) + PngChunk("IEND", "");
}

std::string ImagePage(int n) {
  return std::string("<FixedPage xmlns=\"") + kNs +
         "\" Width=\"793.76\" Height=\"1122.56\" xml:lang=\"en-US\"><Path Data=\"M 96,96 L 696,96 L 696,546 L 96,546 "
         "Z\"><Path.Fill><ImageBrush ImageSource=\"/Resources/image" +
         std::to_string(n) +
         ".png\" Viewbox=\"0,0,320,240\" ViewboxUnits=\"Absolute\" Viewport=\"96,96,600,450\" "
         "ViewportUnits=\"Absolute\"/></Path.Fill></Path></FixedPage>";
}

void GeneratePackage(const std::string& kind, const fs::path& path, int pages) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) Die("cannot create " + path.string());
  std::vector<std::string> keep;
  keep.reserve(4 * pages + 8);
  auto add = [&](const std::string& name, std::string bytes) {
    keep.push_back(std::move(bytes));
    Add(zip, name, keep.back());
  };
  add("[Content_Types].xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/></Types>");
  add("_rels/.rels",
      std::string(kRels) +
          "<Relationship Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
          "Target=\"/FixedDocumentSequence.fdseq\"/></Relationships>");
  add("FixedDocumentSequence.fdseq", std::string("<FixedDocumentSequence xmlns=\"") + kNs +
                                         "\"><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>"
                                         "</FixedDocumentSequence>");
  std::string doc = std::string("<FixedDocument xmlns=\"") + kNs + "\">";
  for (int n = 1; n <= pages; ++n) doc += "<PageContent Source=\"Pages/" + std::to_string(n) + ".fpage\"/>";
  add("Documents/1/FixedDocument.fdoc", doc + "</FixedDocument>");
  int id = 0;
  auto resource = [&id](const std::string& target) {
    return "<Relationship Id=\"R" + std::to_string(++id) +
           "\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"" + target + "\"/>";
  };
  for (int n = 1; n <= pages; ++n) {
    std::string page = "Documents/1/Pages/" + std::to_string(n) + ".fpage";
    std::string rels = "Documents/1/Pages/_rels/" + std::to_string(n) + ".fpage.rels";
    if (kind == "glyphs") {
      add(page, GlyphPage(n));
      add(rels, kRels + resource("/Resources/sans.ttf") + resource("/Resources/serif.ttf") + "</Relationships>");
    } else {
      std::string image = "/Resources/image" + std::to_string(n) + ".png";
      add(page, ImagePage(n));
      add(rels, kRels + resource(image) + "</Relationships>");
      add(image.substr(1), Png(n));
    }
  }
  if (kind == "glyphs") {
    for (auto [name, file] :
         {std::pair{"Resources/sans.ttf", kFontSans}, std::pair{"Resources/serif.ttf", kFontSerif}}) {
      std::string font = ReadFile(file);
      if (font.empty()) Die(std::string("cannot read ") + file);
      add(name, font);
    }
  }
  if (zip_close(zip) != 0) Die("cannot write " + path.string() + ": " + zip_strerror(zip));
}

// PostScript pages for Ghostscript's XPS device: vector shapes, or text
// in the standard fonts (Ghostscript embeds them in the package). Written
// a page at a time: held whole, thousands of pages made this process large,
// and a child's peak memory is never reported below its parent's (below).
void WritePostScript(const fs::path& path, const std::string& kind, int pages) {
  std::ofstream out(path, std::ios::binary);
  out << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/Times-Roman findfont 9 scalefont setfont\n";
  for (int n = 1; n <= pages; ++n) {
    std::string ps;
    if (kind == "vector") {
      for (int i = 0; i < 40; ++i) {
        int x = 40 + (n * 37 + i * 53) % 480, y = 60 + (n * 11 + i * 97) % 700;
        ps += std::to_string((i * 7 % 10) / 10.0) + " " + std::to_string((n % 10) / 10.0) +
              " 0.5 setrgbcolor newpath " + std::to_string(x) + " " + std::to_string(y) + " moveto " +
              std::to_string(x + 60) + " " + std::to_string(y + 90) + " " + std::to_string(x + 120) + " " +
              std::to_string(y - 40) + " " + std::to_string(x + 80) + " " + std::to_string(y + 20) +
              " curveto closepath fill\n";
      }
    } else {
      for (int line = 0; line < 12; ++line) {
        ps += "50 " + std::to_string(800 - line * 11) + " moveto (Page " + std::to_string(n) + ", line " +
              std::to_string(line + 1) + ": Pack my box with five dozen liquor jugs; " + std::to_string(n * 17 + line) +
              ") show\n";
      }
    }
    out << ps << "showpage\n";
  }
  if (!out.flush()) Die("cannot write " + path.string());
}

// ---- the floor -------------------------------------------------------------

// Every item read once and written once, at the writer's level, on one
// thread, and nothing else.
int Rewrite(const char* in, const char* out) {
  int error = 0;
  zip_t* source = zip_open(in, ZIP_RDONLY, &error);
  zip_t* target = zip_open(out, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!source || !target) return 1;
  std::vector<std::string> items;
  zip_int64_t count = zip_get_num_entries(source, 0);
  items.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(source, static_cast<zip_uint64_t>(i), 0, &st) != 0) return 1;
    zip_file_t* file = zip_fopen_index(source, static_cast<zip_uint64_t>(i), 0);
    if (!file) return 1;
    std::string bytes(st.size, '\0');
    if (zip_fread(file, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) return 1;
    zip_fclose(file);
    items.push_back(std::move(bytes));
    Add(target, st.name, items.back());
  }
  if (zip_close(target) != 0) return 1;
  zip_discard(source);
  return 0;
}

// ---- the output check ------------------------------------------------------

std::vector<std::string> Attributes(const std::string& xml, const std::string& element, const std::string& name) {
  std::vector<std::string> out;
  std::regex re("<" + element + "\\b[^>]*\\b" + name + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string Resolve(const std::string& from, const std::string& target) {
  std::string path = target[0] == '/' ? target : from.substr(0, from.rfind('/') + 1) + target;
  std::vector<std::string> parts;
  std::stringstream s(path);
  for (std::string p; std::getline(s, p, '/');) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(p);
    }
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Prints the page count, or fails naming what is wrong.
int Check(const char* path) {
  int error = 0;
  zip_t* zip = zip_open(path, ZIP_RDONLY, &error);
  if (!zip) Die(std::string(path) + " is not a ZIP package");
  std::map<std::string, std::string> items;  // lower-case part name -> content
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, zip_uint64_t(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
    if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
      Die(std::string("cannot inflate ") + st.name);
    char more;
    if (zip_fread(f, &more, 1) != 0) Die(std::string(st.name) + " is longer than its size");
    zip_fclose(f);
    uint32_t crc = uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    if (!(st.valid & ZIP_STAT_CRC) || crc != st.crc) Die(std::string(st.name) + " does not inflate to its check sum");
    items["/" + Lower(st.name)] = std::move(bytes);
  }
  zip_discard(zip);
  auto part = [&](const std::string& name) -> const std::string& {
    auto it = items.find(Lower(name));
    if (it == items.end()) Die("no part " + name);
    return it->second;
  };
  const std::string& types = part("/[Content_Types].xml");
  std::set<std::string> typed, extensions;
  for (const auto& n : Attributes(types, "Override", "PartName")) typed.insert(Lower(n));
  for (const auto& e : Attributes(types, "Default", "Extension")) extensions.insert(Lower(e));
  for (const auto& [name, bytes] : items) {
    if (name == "/[content_types].xml") continue;
    std::string ext = name.substr(name.rfind('.') + 1);
    if (!typed.count(name) && !extensions.count(ext)) Die("part " + name + " has no content type");
  }
  for (const auto& [name, bytes] : items) {
    if (!name.ends_with(".rels")) continue;
    std::string source = name.substr(0, name.rfind("_rels/")) + name.substr(name.rfind('/') + 1);
    source = source.substr(0, source.size() - 5);
    for (const auto& target : Attributes(bytes, "Relationship", "Target")) part(Resolve(source, target));
  }
  std::string sequence = Resolve("/", Attributes(part("/_rels/.rels"), "Relationship", "Target").at(0));
  size_t pages = 0;
  for (const auto& d : Attributes(part(sequence), "DocumentReference", "Source")) {
    std::string doc = Resolve(sequence, d);
    for (const auto& p : Attributes(part(doc), "PageContent", "Source")) {
      std::string page = Resolve(doc, p);
      if (part(page).find("<FixedPage") == std::string::npos) Die(page + " is not a FixedPage");
      ++pages;
    }
  }
  std::printf("%zu %zu\n", pages, items.size());
  return 0;
}

// ---- running ---------------------------------------------------------------

struct Measure {
  double seconds = 0;
  long maxrssKb = 0;
  std::string out;
};

Measure RunChild(const std::vector<std::string>& args, bool capture = false) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) Die("no pipe");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (capture)
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], 1);
  else
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&files, pipeFds[0]);
  // A child's peak memory starts from this process's at the spawn (the
  // kernel takes the peak of the memory the child shares until it runs
  // its program): this process's own peak is reset to what it holds now,
  // so that no earlier moment of it is counted as the child's.
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) Die("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&files);
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Die("lost " + args[0]);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(args[0] + " failed: " + args.back());
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, out};
}

fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

struct Layout {
  const char* name;
  const char* ticket;                   // under data/tickets, or null for the printer's default
  std::function<size_t(size_t)> pages;  // output pages for so many input pages
};

class Bench {
 public:
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "pipeline-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Die("cannot make a temporary folder");
    dir_ = g_dir = pattern;
    root_ = dir_ / "machine";
    for (fs::path module : {"xpspipeline", "printcore"}) {
      if (!fs::exists(BinDir() / module)) Die((BinDir() / module).string() + " is not built");
    }
    std::string printcore = (BinDir() / "printcore").string();
    // The sample driver as the main job installs it: its three filters are
    // loaded from the machine's driver folder, as the host does for a job.
    RunChild({printcore, "--machine-root", root_.string(), "install-driver"});
    RunChild({printcore, "--machine-root", root_.string(), "add-printer", kPrinter, "--port", "USB001"});
    // As the print core does once a printer is added (and the main job): the
    // plug-in then keeps its model data in its caches, which every job reads.
    RunChild({printcore, "--machine-root", root_.string(), "init-printer", kPrinter});
    MakeTickets();
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path Input(const std::string& kind, int pages) {
    fs::path p = dir_ / (kind + "-" + std::to_string(pages) + ".xps");
    if (fs::exists(p)) return p;
    if (kind == "vector" || kind == "text") {
      fs::path ps = dir_ / (kind + ".ps");
      WritePostScript(ps, kind, pages);
      RunChild({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=xpswrite", "-o", p.string(), ps.string()});
      fs::remove(ps);
    } else {
      RunChild({(BinDir() / "pipeline_bench").string(), "--generate", kind, std::to_string(pages), p.string()});
    }
    return p;
  }

  Measure Pipeline(const fs::path& in, const Layout& layout) {
    fs::path out = dir_ / "pipeline-out.xps";
    std::vector<std::string> args = {
        (BinDir() / "xpspipeline").string(), "--machine-root", root_.string(), "--printer", kPrinter, "--job-id", "1"};
    if (layout.ticket) args.insert(args.end(), {"--ticket", (dir_ / layout.ticket).string()});
    args.insert(args.end(), {in.string(), out.string()});
    return RunChild(args);
  }

  Measure Floor(const fs::path& in) {
    return RunChild({(BinDir() / "pipeline_bench").string(), "--rewrite", in.string(), (dir_ / "floor.xps").string()});
  }

  // Pages and parts of the last pipeline output, checked.
  std::pair<size_t, size_t> CheckOutput() {
    Measure m =
        RunChild({(BinDir() / "pipeline_bench").string(), "--check", (dir_ / "pipeline-out.xps").string()}, true);
    size_t pages = 0, parts = 0;
    if (std::sscanf(m.out.c_str(), "%zu %zu", &pages, &parts) != 2) Die("the check said nothing");
    return {pages, parts};
  }

  fs::path Dir() const { return dir_; }

 private:
  static constexpr const char* kPrinter = "BRNT Sample Printer";

  // 4-up with a watermark on every page: the sample watermark ticket with
  // four pages a sheet and not only on the first page.
  void MakeTickets() {
    fs::path tickets = BENCH_TICKETS;
    std::string watermark = ReadFile(tickets / "watermark.xml");
    auto swap = [&](const std::string& from, const std::string& to) {
      size_t at = watermark.find(from);
      if (at == std::string::npos) Die("the watermark ticket has no " + from);
      watermark.replace(at, from.size(), to);
    };
    swap("<psf:Value xsi:type=\"xsd:integer\">1</psf:Value></psf:ScoredProperty>\n    </psf:Option>",
         "<psf:Value xsi:type=\"xsd:integer\">4</psf:Value></psf:ScoredProperty>\n    </psf:Option>");
    swap("PageWatermarkFirstPageOnly\"><psf:Option name=\"ns0000:On\"",
         "PageWatermarkFirstPageOnly\"><psf:Option name=\"ns0000:Off\"");
    WriteFile(dir_ / "nup-watermark.xml", watermark);
    fs::copy_file(tickets / "booklet.xml", dir_ / "booklet.xml");
    fs::copy_file(tickets / "poster.xml", dir_ / "poster.xml");
  }

  fs::path dir_, root_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--rewrite")) return Rewrite(argv[2], argv[3]);
  if (argc == 5 && !std::strcmp(argv[1], "--generate")) {
    GeneratePackage(argv[2], argv[4], std::atoi(argv[3]));
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--check")) return Check(argv[2]);
  int runs = 3;
  std::vector<std::string> pageCounts = {"10", "100", "1000"};
  std::vector<std::string> classes = {"vector", "text", "image", "glyphs"};
  std::vector<std::string> layouts = {"default", "nup-watermark", "booklet", "poster"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool more = i + 1 < argc;
    if (arg == "--runs" && more) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--pages" && more) {
      pageCounts = Split(argv[++i]);
    } else if (arg == "--classes" && more) {
      classes = Split(argv[++i]);
    } else if (arg == "--layouts" && more) {
      layouts = Split(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: pipeline_bench [--runs R] [--pages 10,100,1000] [--classes vector,text,image,glyphs] "
                   "[--layouts default,nup-watermark,booklet,poster]\n");
      return 2;
    }
  }
  if (runs < 1) Die("--runs needs a positive number");
  // Output pages: the default prints every page; 4-up puts four on a sheet;
  // the sample booklet puts two pages on each booklet page and fills each
  // signature to 8 booklet pages, two on a side; a 2 x 2 poster prints four
  // tiles of every page.
  const std::vector<Layout> known = {
      {"default", nullptr, [](size_t n) { return n; }},
      {"nup-watermark", "nup-watermark.xml", [](size_t n) { return (n + 3) / 4; }},
      {"booklet", "booklet.xml", [](size_t n) { return ((n + 1) / 2 + 7) / 8 * 4; }},
      {"poster", "poster.xml", [](size_t n) { return n * 4; }},
  };

  Bench bench;
  std::printf("%-7s %6s %-14s %9s %9s %7s %9s %9s %9s  %s\n", "input", "pages", "layout", "chain s", "floor s", "ratio",
              "chain MB", "growth MB", "floor MB", "output pages / parts");
  // The chain's memory at the first page count of each input and layout:
  // what a longer job takes more is what grows with the page count.
  std::map<std::string, double> firstMb;
  for (const auto& kind : classes) {
    for (const auto& count : pageCounts) {
      int pages = std::atoi(count.c_str());
      if (pages < 1) Die("--pages needs positive numbers");
      fs::path in = bench.Input(kind, pages);
      Measure floor;
      floor.seconds = 1e30;
      for (int r = 0; r < runs; ++r) {
        Measure m = bench.Floor(in);
        floor.seconds = std::min(floor.seconds, m.seconds);
        floor.maxrssKb = std::max(floor.maxrssKb, m.maxrssKb);
      }
      for (const auto& name : layouts) {
        auto layout = std::find_if(known.begin(), known.end(), [&](const Layout& l) { return name == l.name; });
        if (layout == known.end()) Die("no layout " + name);
        Measure chain;
        chain.seconds = 1e30;
        for (int r = 0; r < runs; ++r) {
          Measure m = bench.Pipeline(in, *layout);
          chain.seconds = std::min(chain.seconds, m.seconds);
          chain.maxrssKb = std::max(chain.maxrssKb, m.maxrssKb);
        }
        auto [outPages, parts] = bench.CheckOutput();
        size_t expected = layout->pages(size_t(pages));
        if (outPages != expected)
          Die(kind + " " + count + " " + name + ": " + std::to_string(outPages) + " pages out, not " +
              std::to_string(expected));
        double mb = chain.maxrssKb / 1024.0;
        char growth[32] = "-";
        if (&count == &pageCounts.front())
          firstMb[kind + " " + name] = mb;
        else
          std::snprintf(growth, sizeof growth, "%+.1f", mb - firstMb[kind + " " + name]);
        std::printf("%-7s %6d %-14s %9.3f %9.3f %7.2f %9.1f %9s %9.1f  %zu / %zu\n", kind.c_str(), pages, name.c_str(),
                    chain.seconds, floor.seconds, chain.seconds / floor.seconds, mb, growth, floor.maxrssKb / 1024.0,
                    outPages, parts);
        std::fflush(stdout);
      }
      // The inputs of a thousand pages take hundreds of MB.
      std::error_code ec;
      fs::remove(in, ec);
    }
  }
  return 0;
}
