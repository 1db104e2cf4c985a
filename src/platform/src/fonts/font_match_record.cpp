/*
 * Turns a record of fontconfig's answers into bytes and back, and tells whether it still fits the
 * machine. FingerprintOf collects environment values and the stat results of the paths a loaded
 * configuration names; FingerprintHolds takes the same readings again and compares. Writer and
 * Reader share one byte layout, so SerializeFontMatchRecord and ParseBody must go through the
 * fields in the same order. Reading checks size, magic, check sum and layout, but a caller has to
 * ask FingerprintHolds itself before it relies on Find.
 */
#include "fonts/font_match_record.h"
#include "fonts/freetype_library.h"

#include "base/unique_fd.h"
#include "files/atomic_file.h"
#include "files/machine.h"
#include "strings/unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace winplat::detail {
namespace {

namespace fs = std::filesystem;

// A change to the layout needs other bytes here: a record in the old layout would still pass its
// check sum and be read by the new rules.
constexpr char kMagic[8] = {'B', 'R', 'N', 'T', 'F', 'M', 'R', '\x01'};
constexpr const char* kFileName = "FontMatches.dat";
// A machine has a few hundred font folders at most; anything far larger is
// not a record this code wrote.
constexpr size_t kMaxRecordBytes = 4u << 20;
// Applied on reading: one longer string makes the whole record unreadable, not just its own entry.
constexpr size_t kMaxString = 4096;
constexpr uint32_t kMaxEnv = 64;
constexpr uint32_t kMaxPaths = 16384;
// Put evicts at this count and ParseBody refuses more, so both have to use the same limit.
constexpr size_t kMaxMatches = 128;

// What steers fontconfig besides its files: where it looks for them, and
// the default language its substitutions add to every request.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "FC_LANG",
    "LC_ALL",
    "LC_CTYPE",
    "LANG",
};

fs::path RecordFolder() {
  return DriveRoot() / "Windows" / "ServiceProfiles" / "LocalService" / "AppData" / "Local" / "FontCache";
}

// Keeps the order of kEnvironment, since fingerprints compare entry by entry. A variable set to
// nothing differs from one that is not set.
std::vector<EnvMark> CurrentEnvironment() {
  std::vector<EnvMark> env;
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    env.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  return env;
}

// stat follows links, so the mark describes the target. A path that cannot be read keeps zeros and
// `present` false, and so equals a later mark of a path still missing. A time of 2 s and 5 ns
// becomes 2000000005.
PathMark MarkOf(const std::string& path) {
  PathMark mark{path};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return mark;
  mark.present = true;
  mark.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  mark.size = static_cast<int64_t>(st.st_size);
  return mark;
}

// Takes over `list` and frees it. The items belong to the list, so they are copied into the set
// before FcStrListDone.
void AddList(FcStrList* list, std::set<std::string>* paths) {
  if (!list) return;
  while (FcChar8* item = detail::FontconfigLib().FcStrListNext(list))
    paths->insert(reinterpret_cast<const char*>(item));
  detail::FontconfigLib().FcStrListDone(list);
}

// The user's configuration places that fontconfig's stock configuration
// reads when they exist: one that appears later must end the record too.
void AddUserConfigPlaces(std::set<std::string>* paths) {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset and gives way to HOME/.config; with neither, the path
  // stays empty and is skipped.
  fs::path config = xdg && *xdg ? fs::path(xdg) : home && *home ? fs::path(home) / ".config" : fs::path();
  if (!config.empty()) {
    paths->insert((config / "fontconfig").string());
    paths->insert((config / "fontconfig" / "fonts.conf").string());
    paths->insert((config / "fontconfig" / "conf.d").string());
  }
  if (home && *home) {
    paths->insert((fs::path(home) / ".fonts.conf").string());
    paths->insert((fs::path(home) / ".fonts.conf.d").string());
  }
}

// Little-endian fields, each string with its length first.
class Writer {
 public:
  void Bytes(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Goes through unsigned, so -1 is written as eight 0xFF bytes and Reader::I64 gets -1 back.
  void I64(int64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  }
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // Moves the bytes out, so it has to be the last call on a Writer.
  std::string Take() { return std::move(out_); }
  const std::string& Text() const { return out_; }

 private:
  std::string out_;
};

// Reads fields while they lie within the bytes; the first that does not
// fails this and every later read.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == in_.size(); }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(in_[pos_++]);
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return v;
  }
  int64_t I64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return static_cast<int64_t>(v);
  }
  bool Bool() {
    uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v == 1;
  }
  std::string Str() {
    uint32_t size = U32();
    // The empty string returned here looks like a valid one; ok() tells them apart.
    if (size > kMaxString || !Need(size)) {
      ok_ = false;
      return {};
    }
    std::string s(in_.substr(pos_, size));
    pos_ += size;
    return s;
  }
  // A count of items that each take at least `minItemBytes`: more than the
  // bytes left can hold is a lie.
  uint32_t Count(uint32_t max, size_t minItemBytes) {
    uint32_t n = U32();
    // With 100 bytes left and items of at least 21, a count above 4 fails. The result is then 0,
    // so the caller's loop does not run and nothing is stored for a false count.
    if (n > max || n > (in_.size() - pos_) / minItemBytes) ok_ = false;
    return ok_ ? n : 0;
  }

 private:
  bool Need(size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, while pos_ + n might for a large
    // n.
    if (ok_ && in_.size() - pos_ >= n) return true;
    ok_ = false;
    return false;
  }
  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

uint32_t Crc(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

bool ParseBody(Reader& in, FontMatchRecord* record) {
  // The least an entry takes: four bytes of name length and the flag.
  uint32_t envCount = in.Count(kMaxEnv, 5);
  for (uint32_t i = 0; i < envCount && in.ok(); ++i) {
    EnvMark mark;
    mark.name = in.Str();
    if (in.Bool()) mark.value = in.Str();
    record->fingerprint.env.push_back(std::move(mark));
  }
  // Four bytes of path length, one flag and two eight-byte numbers make 21.
  uint32_t pathCount = in.Count(kMaxPaths, 21);
  for (uint32_t i = 0; i < pathCount && in.ok(); ++i) {
    PathMark mark;
    mark.path = in.Str();
    mark.present = in.Bool();
    mark.mtimeNs = in.I64();
    mark.size = in.I64();
    record->fingerprint.paths.push_back(std::move(mark));
  }
  uint32_t matchCount = in.Count(kMaxMatches, 8);
  for (uint32_t i = 0; i < matchCount && in.ok(); ++i) {
    RecordedMatch match;
    match.key = in.Str();
    uint32_t fileCount = in.Count(kMaxKeptFiles, 8);
    // Also catches a count that failed, which comes back as 0. An answer without files makes the
    // record unreadable, so Put should not be given an empty list.
    if (fileCount == 0) return false;
    for (uint32_t f = 0; f < fileCount && in.ok(); ++f) {
      FontFileRef file;
      file.path = in.Str();
      int64_t index = in.I64();
      // The range is checked on the 64-bit value, before the cast to int could cut it.
      if (file.path.empty() || index < 0 || index > 0xFFFF) return false;
      file.index = static_cast<int>(index);
      match.files.push_back(std::move(file));
    }
    record->matches.push_back(std::move(match));
  }
  return in.ok();
}

}  // namespace

// The pointer leads into `matches`, so a later Put may leave it dangling.
const std::vector<FontFileRef>* FontMatchRecord::Find(const std::string& key) const {
  for (const RecordedMatch& match : matches) {
    if (match.key == key) return &match.files;
  }
  return nullptr;
}

void FontMatchRecord::Put(const std::string& key, std::vector<FontFileRef> files) {
  // The earlier answer goes first: with 128 matches and one of them for `key`, 127 remain and no
  // other answer is evicted.
  std::erase_if(matches, [&](const RecordedMatch& m) { return m.key == key; });
  if (matches.size() >= kMaxMatches) matches.erase(matches.begin());
  matches.push_back({key, std::move(files)});
}

// Lengths before the strings keep family and locale from running together. A family of 2 bytes and
// a locale of 5 give 6 + 12 + 9 = 27 bytes, zero bytes among them, so the key is no C string.
std::string FontMatchKey(const FontQuery& query) {
  Writer w;
  w.Str(Narrow(query.family));
  w.U32(static_cast<uint32_t>(query.weight));
  w.U32(static_cast<uint32_t>(query.slant));
  w.U32(static_cast<uint32_t>(query.stretch));
  w.Str(Narrow(query.locale));
  return w.Take();
}

FontMatchFingerprint FingerprintOf(FcConfig* config) {
  const auto& lib = detail::FontconfigLib();
  FontMatchFingerprint fingerprint;
  fingerprint.env = CurrentEnvironment();
  std::set<std::string> paths;
  // With no name given, fontconfig returns its main configuration file; the string is the caller's
  // to free.
  if (FcChar8* main = lib.FcConfigGetFilename(config, nullptr)) {
    paths.insert(reinterpret_cast<const char*>(main));
    lib.FcStrFree(main);
  }
  // The files loaded come with the folders of included files, so that a
  // file added to one shows.
  AddList(lib.FcConfigGetConfigFiles(config), &paths);
  AddList(lib.FcConfigGetConfigDirs(config), &paths);
  // Adds the folders below the configured ones: a font put into a subfolder changes that
  // subfolder's time, not its parent's.
  AddList(lib.FcConfigGetFontDirs(config), &paths);
  AddList(lib.FcConfigGetCacheDirs(config), &paths);
  AddUserConfigPlaces(&paths);
  for (const std::string& path : paths) fingerprint.paths.push_back(MarkOf(path));
  return fingerprint;
}

// Uses the recorded paths and does not ask fontconfig for them, which would mean starting it. The
// cost is at most one stat for each path.
bool FingerprintHolds(const FontMatchFingerprint& fingerprint) {
  if (fingerprint.env != CurrentEnvironment()) return false;
  return std::all_of(fingerprint.paths.begin(), fingerprint.paths.end(),
                     [](const PathMark& mark) { return MarkOf(mark.path) == mark; });
}

std::string SerializeFontMatchRecord(const FontMatchRecord& record) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(static_cast<uint32_t>(record.fingerprint.env.size()));
  for (const EnvMark& mark : record.fingerprint.env) {
    w.Str(mark.name);
    w.U8(mark.value ? 1 : 0);
    if (mark.value) w.Str(*mark.value);
  }
  w.U32(static_cast<uint32_t>(record.fingerprint.paths.size()));
  for (const PathMark& mark : record.fingerprint.paths) {
    w.Str(mark.path);
    w.U8(mark.present ? 1 : 0);
    w.I64(mark.mtimeNs);
    w.I64(mark.size);
  }
  w.U32(static_cast<uint32_t>(record.matches.size()));
  for (const RecordedMatch& match : record.matches) {
    w.Str(match.key);
    w.U32(static_cast<uint32_t>(match.files.size()));
    for (const FontFileRef& file : match.files) {
      w.Str(file.path);
      w.I64(file.index);
    }
  }
  // Covers everything before it, the magic included, and has to stay the last field.
  w.U32(Crc(w.Text()));
  return w.Take();
}

std::optional<FontMatchRecord> ParseFontMatchRecord(std::string_view bytes) {
  // The lower bound of 12 bytes keeps the comparison and the subtraction below within the input.
  if (bytes.size() > kMaxRecordBytes || bytes.size() < sizeof kMagic + 4) return std::nullopt;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader crc(bytes.substr(body.size()));
  if (crc.U32() != Crc(body)) return std::nullopt;
  Reader in(body.substr(sizeof kMagic));
  FontMatchRecord record;
  // Bytes left over after the last match refuse the record as well.
  if (!ParseBody(in, &record) || !in.AtEnd()) return std::nullopt;
  return record;
}

std::optional<FontMatchRecord> ReadFontMatchRecord() {
  fs::path path = RecordFolder() / kFileName;
  std::optional<std::string> bytes = ReadFileAt(AT_FDCWD, path.c_str(), nullptr, false, kMaxRecordBytes);
  if (!bytes) return std::nullopt;
  return ParseFontMatchRecord(*bytes);
}

void WriteFontMatchRecord(const FontMatchRecord& record) {
  fs::path folder = RecordFolder();
  std::error_code ec;
  // The error is dropped because the open below decides: without the folder it fails and nothing
  // is written.
  fs::create_directories(folder, ec);
  UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return;
  AtomicWrite how;
  how.tempPrefix = ".FontMatches-";
  // The check sum finds a record a crash damaged, and a lost one is made
  // again: waiting for the disk would cost the job that writes it more
  // than fontconfig's start.
  how.durable = false;
  WriteFileAtomically(dirFd.get(), kFileName, SerializeFontMatchRecord(record), how);
}

}  // namespace winplat::detail
