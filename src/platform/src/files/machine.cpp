#include "files/machine.h"

#include "strings/unicode.h"

#include <win/errors.h>
#include <winplat/host.h>
#include <winplat/testctl.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

struct Overrides {
  std::mutex mutex;
  std::optional<std::string> root;
  std::optional<LCID> locale;
  std::optional<LANGID> uiLanguage;
  std::optional<std::u16string> userName;
};

Overrides& TheOverrides() {
  static Overrides* o = new Overrides;
  return *o;
}

fs::path DefaultRoot() {
  if (const char* env = std::getenv("BRNT_MACHINE_ROOT"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "brnt-machine";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local/share/brnt-machine";
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsValidNameChar(char16_t c) {
  if (c < 0x20) return false;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*':
      return false;
    default:
      return true;
  }
}

// Finds the entry of `dir` whose name equals `name` without regard to case;
// an exact match wins.
std::optional<fs::path> MatchEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  std::u16string wanted = Utf8ToUtf16(name);
  // The names alone, as readdir gives them: a directory iterator makes a
  // whole path of every entry, which cost a folder's scan ten times over
  // (a module asked for as .dll is never there under that name).
  DIR* folder = opendir(dir.c_str());
  if (!folder) return std::nullopt;
  std::optional<fs::path> match;
  while (dirent* entry = readdir(folder)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualsNoCase(Utf8ToUtf16(candidate), wanted)) {
      match = dir / candidate;
      break;
    }
  }
  closedir(folder);
  return match;
}

// Host paths of files and folders that existed when they were resolved,
// keyed by the Windows path's components as given. A job resolves the same
// few driver files hundreds of times, and walking them costs a stat of
// every component. An entry is trusted only while its host path is still
// there, which one lstat tells: a file deleted or renamed by anyone is
// resolved afresh. What the entry cannot notice is a second name differing
// only in case appearing beside the one it holds; the platform never makes
// one, as it resolves every name it creates onto the existing entry.
class ResolvedPaths {
 public:
  std::optional<fs::path> Find(const fs::path& root, const std::u16string& key) {
    std::lock_guard lock(mutex_);
    if (root != root_) return std::nullopt;
    auto it = paths_.find(key);
    if (it == paths_.end()) return std::nullopt;
    return it->second;
  }
  void Remember(const fs::path& root, const std::u16string& key, const fs::path& host) {
    std::lock_guard lock(mutex_);
    if (root != root_ || paths_.size() >= kMaxPaths) {
      paths_.clear();
      root_ = root;
    }
    paths_.insert_or_assign(key, host);
  }
  void Forget(const std::u16string& key) {
    std::lock_guard lock(mutex_);
    paths_.erase(key);
  }

 private:
  // Far more than the files a job reads; a process that walks a whole tree
  // starts over rather than growing.
  static constexpr size_t kMaxPaths = 4096;
  std::mutex mutex_;
  fs::path root_;
  std::unordered_map<std::u16string, fs::path> paths_;
};

ResolvedPaths& TheResolvedPaths() {
  static ResolvedPaths* paths = new ResolvedPaths;
  return *paths;
}

bool EntryExists(const fs::path& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0;
}

// The root as set or as the environment gives it; unlike MachineRoot()
// this does not make sure that its drive exists.
fs::path ConfiguredRoot() {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  return o.root ? fs::path(*o.root) : DefaultRoot();
}

// Connection to the machine's database, reopened after a fork and when the
// machine root changes.
struct Db {
  std::recursive_mutex mutex;
  sqlite3* handle = nullptr;
  pid_t pid = 0;
  fs::path path;
  int depth = 0;
  std::set<const char*> schemas;
  // Statements of this connection not in use now, by their text. A job's
  // start runs the same few spooler queries dozens of times; parsing them
  // again each time cost more than running them.
  std::unordered_multimap<std::string, sqlite3_stmt*> idle;
  // The machine settings as last read whole, and the database's data
  // version then. A job asks for the user's name and locale a dozen times;
  // each ask was a transaction of its own. The version moves with every
  // commit of another connection, this process's or another's; a write
  // through this connection drops the copy.
  std::optional<std::unordered_map<std::string, std::string>> settings;
  std::optional<sqlite3_int64> settingsVersion;
};

Db& TheDb() {
  static Db* db = new Db;
  return *db;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// What tells one state of the database from another as this connection
// sees it; nothing when it cannot be read.
std::optional<sqlite3_int64> DataVersion(sqlite3* db) {
  const char* sql = "PRAGMA data_version";
  sqlite3_stmt* statement = TakeStatement(db, sql);
  if (!statement) return std::nullopt;
  std::optional<sqlite3_int64> version;
  if (sqlite3_step(statement) == SQLITE_ROW) version = sqlite3_column_int64(statement, 0);
  GiveBackStatement(db, sql, statement);
  return version;
}

// A statement without results through a kept statement: the transaction
// statements run twice per use of the database, and parsing them again
// each time cost more than running them.
bool Step(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = TakeStatement(db, sql);
  if (!statement) return false;
  int rc = sqlite3_step(statement);
  GiveBackStatement(db, sql, statement);
  return rc == SQLITE_DONE;
}

sqlite3* OpenDb(Db& db) {
  fs::path wanted = ConfiguredRoot() / "machine.db";
  if (db.handle && db.pid == getpid() && db.path == wanted) return db.handle;
  wanted = MachineRoot() / "machine.db";
  // A connection inherited through fork must not be touched, not even
  // closed: the parent still owns its locks.
  if (db.handle && db.pid == getpid()) {
    for (auto& [sql, statement] : db.idle) sqlite3_finalize(statement);
    sqlite3_close(db.handle);
  }
  db.idle.clear();
  db.handle = nullptr;
  db.schemas.clear();
  db.settings.reset();
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(wanted.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, 30000);
  Exec(handle, "PRAGMA journal_mode=WAL");
  Exec(handle, "PRAGMA synchronous=NORMAL");
  db.handle = handle;
  db.pid = getpid();
  db.path = wanted;
  return handle;
}

}  // namespace

fs::path MachineRoot() {
  fs::path root = ConfiguredRoot();
  std::error_code ec;
  fs::create_directories(root / "drive_c", ec);
  return root;
}

fs::path DriveRoot() { return MachineRoot() / "drive_c"; }

HostPathResult ResolveWindowsPath(std::u16string_view p) {
  if (p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && p[2] == u'?' && IsSeparator(p[3])) {
    p.remove_prefix(4);
    // "\\?\UNC\server\share" is a network path, not a folder UNC on drive C.
    if (p.size() >= 4 && FoldCase(p[0]) == u'U' && FoldCase(p[1]) == u'N' && FoldCase(p[2]) == u'C' &&
        IsSeparator(p[3]))
      return {{}, ERROR_PATH_NOT_FOUND};
  }
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) return {{}, ERROR_PATH_NOT_FOUND};
  if (p.size() >= 2 && p[1] == u':') {
    if (FoldCase(p[0]) != u'C') return {{}, ERROR_PATH_NOT_FOUND};
    p.remove_prefix(2);
  }
  if (p.size() >= MAX_PATH) return {{}, ERROR_FILENAME_EXCED_RANGE};

  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = start;
    while (end < p.size() && !IsSeparator(p[end])) ++end;
    std::u16string_view part = p.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      for (char16_t c : part) {
        if (!IsValidNameChar(c)) return {{}, ERROR_INVALID_NAME};
      }
      // Windows drops trailing dots and blanks from a name.
      std::u16string name(part);
      while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
      if (name.empty()) return {{}, ERROR_INVALID_NAME};
      parts.push_back(std::move(name));
    }
    start = end + 1;
  }

  std::u16string key;
  for (const auto& part : parts) (key += u'\\') += part;
  fs::path root = ConfiguredRoot();
  ResolvedPaths& resolved = TheResolvedPaths();
  if (auto cached = resolved.Find(root, key)) {
    if (EntryExists(*cached)) return {std::move(*cached), 0};
    resolved.Forget(key);
  }

  // The files of one folder are resolved one after another: a folder found
  // before, and still there, starts the walk at its last component.
  std::u16string folderKey = parts.empty() ? u"" : key.substr(0, key.size() - parts.back().size() - 1);
  fs::path host;
  size_t first = 0;
  if (parts.size() > 1) {
    if (auto folder = resolved.Find(root, folderKey); folder && EntryExists(*folder)) {
      host = std::move(*folder);
      first = parts.size() - 1;
    }
  }
  if (first == 0) host = DriveRoot();
  bool exists = true;
  for (size_t i = first; i < parts.size(); ++i) {
    std::string name = Utf16ToUtf8(parts[i]);
    if (exists) {
      if (auto match = MatchEntry(host, name)) {
        host = *match;
        // A relative root would make the entry mean another file once the
        // working folder changes.
        if (i + 2 == parts.size() && root.is_absolute()) resolved.Remember(root, folderKey, host);
        continue;
      }
      exists = false;
    }
    host /= name;
  }
  if (exists && root.is_absolute()) resolved.Remember(root, key, host);
  return {host, 0};
}

std::u16string WindowsPathOf(const fs::path& hostPath) {
  std::error_code ec;
  fs::path drive = fs::weakly_canonical(DriveRoot(), ec);
  fs::path full = fs::weakly_canonical(hostPath, ec);
  fs::path rel = full.lexically_relative(drive);
  if (rel.empty() || *rel.begin() == "..") return {};
  std::u16string out = u"C:";
  for (const auto& part : rel) {
    if (part == ".") continue;
    out += u'\\';
    out += Utf8ToUtf16(part.string());
  }
  if (out.size() == 2) out += u'\\';
  return out;
}

LCID UserLocale() {
  {
    Overrides& o = TheOverrides();
    std::lock_guard lock(o.mutex);
    if (o.locale) return *o.locale;
  }
  if (auto v = GetMachineSetting("UserLocale")) return static_cast<LCID>(std::strtoul(v->c_str(), nullptr, 0));
  return 0x0409;
}

LANGID UserUILanguage() {
  {
    Overrides& o = TheOverrides();
    std::lock_guard lock(o.mutex);
    if (o.uiLanguage) return *o.uiLanguage;
  }
  if (auto v = GetMachineSetting("UserUILanguage")) return static_cast<LANGID>(std::strtoul(v->c_str(), nullptr, 0));
  return LANGIDFROMLCID(UserLocale());
}

std::u16string UserName() {
  {
    Overrides& o = TheOverrides();
    std::lock_guard lock(o.mutex);
    if (o.userName) return *o.userName;
  }
  if (auto v = GetMachineSetting("UserName"); v && !v->empty()) return Utf8ToUtf16(*v);
  return u"User";
}

bool WithMachineDb(const char* schema, const std::function<bool(sqlite3*)>& body) {
  Db& db = TheDb();
  std::lock_guard lock(db.mutex);
  if (db.depth > 0) {
    // Nested use from the same thread joins the transaction already open.
    if (schema && !db.schemas.count(schema)) {
      if (!Exec(db.handle, schema)) return false;
      db.schemas.insert(schema);
    }
    return body(db.handle);
  }
  sqlite3* handle = OpenDb(db);
  if (!handle) return false;
  if (!Step(handle, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  if (schema && !db.schemas.count(schema)) {
    ok = Exec(handle, schema);
    if (ok) db.schemas.insert(schema);
  }
  ++db.depth;
  try {
    ok = ok && body(handle);
  } catch (...) {
    --db.depth;
    Step(handle, "ROLLBACK");
    throw;
  }
  --db.depth;
  if (ok && Step(handle, "COMMIT")) return true;
  Step(handle, "ROLLBACK");
  if (schema) db.schemas.erase(schema);
  return false;
}

sqlite3_stmt* TakeStatement(sqlite3* handle, const char* sql) {
  Db& db = TheDb();
  std::lock_guard lock(db.mutex);
  if (handle == db.handle && db.pid == getpid()) {
    if (auto it = db.idle.find(sql); it != db.idle.end()) {
      sqlite3_stmt* statement = it->second;
      db.idle.erase(it);
      return statement;
    }
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

void GiveBackStatement(sqlite3* handle, const char* sql, sqlite3_stmt* statement) {
  if (!statement) return;
  Db& db = TheDb();
  std::lock_guard lock(db.mutex);
  // A statement ended half way must not keep its read open past the
  // transaction, nor its values for the next user.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (handle == db.handle && db.pid == getpid()) {
    db.idle.emplace(sql, statement);
  } else {
    sqlite3_finalize(statement);
  }
}

}  // namespace winplat::detail

namespace winplat {
using namespace detail;

namespace {
constexpr const char* kSettingsSchema =
    "CREATE TABLE IF NOT EXISTS machine_settings(name TEXT PRIMARY KEY, value TEXT NOT NULL)";
}

std::string MachineRootPath() { return MachineRoot().string(); }

void UseMachineRoot(const std::string& hostPath) {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  o.root = fs::absolute(hostPath).string();
}

std::optional<std::string> GetMachineSetting(const std::string& name) {
  Db& db = TheDb();
  std::lock_guard lock(db.mutex);
  // Inside a transaction of this thread the settings may hold what that
  // transaction wrote and may yet roll back: read them as they are now.
  bool outermost = db.depth == 0;
  if (outermost) {
    sqlite3* handle = OpenDb(db);
    if (!handle) return std::nullopt;
    if (db.settings && db.settingsVersion && DataVersion(handle) == db.settingsVersion) {
      auto it = db.settings->find(name);
      if (it == db.settings->end()) return std::nullopt;
      return it->second;
    }
  }
  std::unordered_map<std::string, std::string> all;
  std::optional<sqlite3_int64> version;
  bool read = WithMachineDb(kSettingsSchema, [&](sqlite3* handle) {
    const char* sql = "SELECT name, value FROM machine_settings";
    sqlite3_stmt* st = TakeStatement(handle, sql);
    if (!st) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      all.insert_or_assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    GiveBackStatement(handle, sql, st);
    version = DataVersion(handle);
    return rc == SQLITE_DONE;
  });
  if (!read) return std::nullopt;
  std::optional<std::string> result;
  if (auto it = all.find(name); it != all.end()) result = it->second;
  if (outermost) {
    db.settings = std::move(all);
    db.settingsVersion = version;
  }
  return result;
}

bool SetMachineSetting(const std::string& name, const std::string& value) {
  Db& db = TheDb();
  std::lock_guard lock(db.mutex);
  // This connection's own commits leave the data version as it was.
  db.settings.reset();
  return WithMachineDb(kSettingsSchema, [&](sqlite3* handle) {
    const char* sql = "INSERT OR REPLACE INTO machine_settings(name, value) VALUES(?, ?)";
    sqlite3_stmt* st = TakeStatement(handle, sql);
    if (!st) return false;
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    GiveBackStatement(handle, sql, st);
    return ok;
  });
}

std::string HostPathOf(const std::u16string& windowsPath) {
  auto r = ResolveWindowsPath(windowsPath);
  return r ? r.path.string() : std::string();
}

}  // namespace winplat

namespace winplat::test {

void SetMachineRoot(const std::string& hostPath) { UseMachineRoot(hostPath); }

void SetUserLocale(LCID lcid) {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  o.locale = lcid;
}

void SetUserUILanguage(LANGID langid) {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  o.uiLanguage = langid;
}

void SetUserName(const std::u16string& name) {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  o.userName = name;
}

void ResetMachineSettings() {
  Overrides& o = TheOverrides();
  std::lock_guard lock(o.mutex);
  o.locale.reset();
  o.uiLanguage.reset();
  o.userName.reset();
}

}  // namespace winplat::test
