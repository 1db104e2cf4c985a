/*
 * Stores the spooler's state in SQLite tables and turns rows into records and back. Work runs as a
 * body handed to WithSpoolerDb, and inside it a Stmt holds one statement, taken in its constructor
 * and given back in its destructor. The load and store functions bind parameters counted from 1,
 * step, then read columns counted from 0. A Stmt without a statement ignores binds and answers
 * false to Step and Run, so a failure surfaces as a missing record, a zero count or a false
 * result.
 */
#include "spooler/spooler_db.h"

#include "files/machine.h"
#include "strings/unicode.h"

namespace winplat::detail {
namespace {

// Names compare without regard to ASCII case, as the spooler's do; ids tie
// the other tables to a printer so that a rename moves nothing.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS spooler_drivers("
    " name TEXT NOT NULL COLLATE NOCASE, environment TEXT NOT NULL COLLATE NOCASE, version INTEGER NOT NULL,"
    " driver_file TEXT NOT NULL, config_file TEXT NOT NULL, data_file TEXT NOT NULL, help_file TEXT NOT NULL,"
    " dependent_files TEXT NOT NULL, monitor TEXT NOT NULL, default_datatype TEXT NOT NULL,"
    " PRIMARY KEY(name, environment));"
    "CREATE TABLE IF NOT EXISTS spooler_printers("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE, share_name TEXT NOT NULL,"
    " port TEXT NOT NULL, driver TEXT NOT NULL, comment TEXT NOT NULL, location TEXT NOT NULL,"
    " sep_file TEXT NOT NULL, print_processor TEXT NOT NULL, datatype TEXT NOT NULL, parameters TEXT NOT NULL,"
    " attributes INTEGER NOT NULL, priority INTEGER NOT NULL, default_priority INTEGER NOT NULL,"
    " start_time INTEGER NOT NULL, until_time INTEGER NOT NULL, status INTEGER NOT NULL, devmode BLOB,"
    " directory_guid TEXT);"
    "CREATE TABLE IF NOT EXISTS spooler_user_devmodes("
    " printer_id INTEGER NOT NULL, user TEXT NOT NULL COLLATE NOCASE, devmode BLOB NOT NULL,"
    " PRIMARY KEY(printer_id, user));"
    "CREATE TABLE IF NOT EXISTS spooler_printer_data("
    " printer_id INTEGER NOT NULL, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(printer_id, key, value));"
    "CREATE TABLE IF NOT EXISTS spooler_forms("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE, flags INTEGER NOT NULL,"
    " cx INTEGER NOT NULL, cy INTEGER NOT NULL, left INTEGER NOT NULL, top INTEGER NOT NULL,"
    " right INTEGER NOT NULL, bottom INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS spooler_jobs("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, printer_id INTEGER NOT NULL, user TEXT NOT NULL,"
    " document TEXT NOT NULL, datatype TEXT NOT NULL, status INTEGER NOT NULL, priority INTEGER NOT NULL,"
    " total_pages INTEGER NOT NULL, size INTEGER NOT NULL, submitted_ms INTEGER NOT NULL, devmode BLOB);";

std::string Utf8(const std::u16string& s) { return Utf16ToUtf8(s); }

// A newline can separate the names because Windows file names cannot contain one. SplitFiles
// reverses this, except that empty names are lost.
std::u16string JoinFiles(const std::vector<std::u16string>& files) {
  std::u16string out;
  for (const auto& f : files) {
    if (!out.empty()) out += u'\n';
    out += f;
  }
  return out;
}

std::vector<std::u16string> SplitFiles(const std::u16string& joined) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(u'\n', start);
    // The last name has no newline after it. For "a.dll\nb.dll" the first cut is at 5, the next
    // search starts at 6 and finds none, so the end becomes 11 and the loop stops.
    if (end == std::u16string::npos) end = joined.size();
    if (end > start) out.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The order is a contract with ReadPrinter, which reads by position: id is column 0 and
// directory_guid column 18. StorePrinter lists the same order with parameters numbered one higher.
// A new column must be added in all three places, at the end unless the numbers are shifted.
constexpr const char* kPrinterColumns =
    "id, name, share_name, port, driver, comment, location, sep_file, print_processor, datatype, parameters,"
    " attributes, priority, default_priority, start_time, until_time, status, devmode, directory_guid";

// The statement must be standing on a row, so callers check Step first.
PrinterRecord ReadPrinter(const Stmt& st) {
  PrinterRecord p;
  p.id = st.Int(0);
  p.name = st.Text(1);
  p.shareName = st.Text(2);
  p.port = st.Text(3);
  p.driver = st.Text(4);
  p.comment = st.Text(5);
  p.location = st.Text(6);
  p.sepFile = st.Text(7);
  p.printProcessor = st.Text(8);
  p.datatype = st.Text(9);
  p.parameters = st.Text(10);
  p.attributes = static_cast<DWORD>(st.Int(11));
  p.priority = static_cast<DWORD>(st.Int(12));
  p.defaultPriority = static_cast<DWORD>(st.Int(13));
  p.startTime = static_cast<DWORD>(st.Int(14));
  p.untilTime = static_cast<DWORD>(st.Int(15));
  p.status = static_cast<DWORD>(st.Int(16));
  // A NULL devmode reads as an empty vector, matching StorePrinter, which leaves the column NULL
  // for an empty one.
  p.devmode = st.Blob(17);
  p.directoryGuid = st.OptText(18);
  return p;
}

}  // namespace

// The schema goes along with each call, and IF NOT EXISTS makes repeating it harmless. It also
// means that a table already there keeps its shape: a column added to kSchema does not reach an
// existing database by itself.
bool WithSpoolerDb(const std::function<bool(sqlite3*)>& body) { return WithMachineDb(kSchema, body); }

Stmt::Stmt(sqlite3* db, const char* sql) : db_(db), sql_(sql), st_(TakeStatement(db, sql)) {}

Stmt::~Stmt() { GiveBackStatement(db_, sql_, st_); }

Stmt& Stmt::Bind(int index, const std::u16string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the UTF-8 temporary is
  // gone when this line ends. The length -1 reads up to the first zero.
  if (st_) sqlite3_bind_text(st_, index, Utf8(text).c_str(), -1, SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::Bind(int index, const std::optional<std::u16string>& text) {
  if (!text) {
    // NULL stays distinct from empty text, and OptText keeps the two apart on the way back.
    if (st_) sqlite3_bind_null(st_, index);
    return *this;
  }
  return Bind(index, *text);
}

Stmt& Stmt::Bind(int index, int64_t value) {
  if (st_) sqlite3_bind_int64(st_, index, value);
  return *this;
}

Stmt& Stmt::BindBlob(int index, const std::vector<BYTE>& bytes) {
  if (!st_) return *this;
  if (bytes.empty()) {
    // An empty vector may have a null data pointer, and sqlite3_bind_blob would bind that as NULL,
    // which a NOT NULL column such as printer data refuses. A zero-length blob keeps an empty
    // value storable.
    sqlite3_bind_zeroblob(st_, index, 0);
  } else {
    sqlite3_bind_blob(st_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

// The end of the rows and an error both give false, so callers cannot tell a missing row from a
// failed query.
bool Stmt::Step() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }

// For statements that return no rows. A DELETE that matches nothing still finishes with
// SQLITE_DONE and counts as success.
bool Stmt::Run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }

std::u16string Stmt::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(st_, column);
  // The text belongs to SQLite and lasts until the next step or conversion, so it is converted
  // into an own string at once. NULL becomes an empty string.
  return text ? Utf8ToUtf16(reinterpret_cast<const char*>(text)) : std::u16string();
}

std::optional<std::u16string> Stmt::OptText(int column) const {
  // The type is asked before the text is read, because SQLite leaves the reported type undefined
  // after a conversion.
  if (IsNull(column)) return std::nullopt;
  return Text(column);
}

int64_t Stmt::Int(int column) const { return sqlite3_column_int64(st_, column); }

std::vector<BYTE> Stmt::Blob(int column) const {
  const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(st_, column));
  // The size is asked after the blob, the order SQLite advises, since fetching the blob may
  // convert the value and change its length. SQLite returns null for a zero-length blob, so NULL
  // and empty both come back as an empty vector.
  int size = sqlite3_column_bytes(st_, column);
  if (!data || size <= 0) return {};
  return std::vector<BYTE>(data, data + size);
}

bool Stmt::IsNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }

std::optional<PrinterRecord> LoadPrinter(sqlite3* db, int64_t id) {
  std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spooler_printers WHERE id = ?";
  // The string is declared before the Stmt and so is destroyed after it; the SQL text is still
  // alive when the destructor passes it back.
  Stmt st(db, sql.c_str());
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return ReadPrinter(st);
}

std::optional<PrinterRecord> LoadPrinterByName(sqlite3* db, const std::u16string& name) {
  // The name column is NOCASE and UNIQUE, so "office" finds "Office" and at most one row matches.
  // Letters outside ASCII must match exactly.
  std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spooler_printers WHERE name = ?";
  Stmt st(db, sql.c_str());
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  return ReadPrinter(st);
}

bool StorePrinter(sqlite3* db, const PrinterRecord& p) {
  // REPLACE removes rows that clash on id or on name. Storing printer 3 under a name held by
  // printer 5 therefore drops row 5, so a caller that wants to refuse a taken name must look it up
  // first.
  Stmt st(db,
          "INSERT OR REPLACE INTO spooler_printers(id, name, share_name, port, driver, comment, location, sep_file,"
          " print_processor, datatype, parameters, attributes, priority, default_priority, start_time, until_time,"
          " status, devmode, directory_guid) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // With id 0 the parameter stays unbound, hence NULL, and SQLite assigns a new id. AUTOINCREMENT
  // does not reuse old ids, so rows left in other tables by a deleted printer do not attach to the
  // new one. The new id is not written back to p; LoadPrinterByName can fetch it.
  if (p.id) {
    st.Bind(1, p.id);
  }
  st.Bind(2, p.name).Bind(3, p.shareName).Bind(4, p.port).Bind(5, p.driver).Bind(6, p.comment);
  st.Bind(7, p.location).Bind(8, p.sepFile).Bind(9, p.printProcessor).Bind(10, p.datatype);
  // DWORDs are widened to 64 bits, so an attribute value of 0x80000000 is stored as 2147483648 and
  // not as a negative number.
  st.Bind(11, p.parameters).Bind(12, int64_t{p.attributes}).Bind(13, int64_t{p.priority});
  st.Bind(14, int64_t{p.defaultPriority}).Bind(15, int64_t{p.startTime}).Bind(16, int64_t{p.untilTime});
  st.Bind(17, int64_t{p.status});
  if (!p.devmode.empty()) st.BindBlob(18, p.devmode);
  st.Bind(19, p.directoryGuid);
  return st.Run();
}

DWORD CountJobs(sqlite3* db, int64_t printerId) {
  Stmt st(db, "SELECT COUNT(*) FROM spooler_jobs WHERE printer_id = ?");
  st.Bind(1, printerId);
  // A failed query also counts as no jobs.
  return st.Step() ? static_cast<DWORD>(st.Int(0)) : 0;
}

std::optional<std::vector<BYTE>> LoadUserDevmode(sqlite3* db, int64_t printerId, const std::u16string& user) {
  Stmt st(db, "SELECT devmode FROM spooler_user_devmodes WHERE printer_id = ? AND user = ?");
  st.Bind(1, printerId).Bind(2, user);
  // No row means the user has no DEVMODE of their own, which differs from a stored empty one.
  if (!st.Step()) return std::nullopt;
  return st.Blob(0);
}

bool StoreUserDevmode(sqlite3* db, int64_t printerId, const std::u16string& user, const std::vector<BYTE>* devmode) {
  // A null devmode removes the user's row, and succeeds even if there was none. An empty vector is
  // not null: it stores a zero-length blob.
  if (!devmode) {
    Stmt st(db, "DELETE FROM spooler_user_devmodes WHERE printer_id = ? AND user = ?");
    st.Bind(1, printerId).Bind(2, user);
    return st.Run();
  }
  // The key is printer and user, with the user's ASCII case ignored, so a second store replaces
  // the first.
  Stmt st(db, "INSERT OR REPLACE INTO spooler_user_devmodes(printer_id, user, devmode) VALUES(?, ?, ?)");
  st.Bind(1, printerId).Bind(2, user).BindBlob(3, *devmode);
  return st.Run();
}

std::optional<DriverRecord> LoadDriver(sqlite3* db, const std::u16string& name, const std::u16string& environment) {
  Stmt st(db,
          "SELECT name, environment, version, driver_file, config_file, data_file, help_file, dependent_files,"
          " monitor, default_datatype FROM spooler_drivers WHERE name = ? AND environment = ?");
  // Both names match without ASCII case, but the record carries the stored spelling and not the
  // one asked for.
  st.Bind(1, name).Bind(2, environment);
  if (!st.Step()) return std::nullopt;
  DriverRecord d;
  d.name = st.Text(0);
  d.environment = st.Text(1);
  d.version = static_cast<DWORD>(st.Int(2));
  d.driverFile = st.Text(3);
  d.configFile = st.Text(4);
  d.dataFile = st.Text(5);
  d.helpFile = st.Text(6);
  d.dependentFiles = SplitFiles(st.Text(7));
  d.monitorName = st.Text(8);
  d.defaultDataType = st.Text(9);
  return d;
}

bool StoreDriver(sqlite3* db, const DriverRecord& d) {
  // A driver is keyed by name and environment together, so storing the ARM64 files of a driver
  // leaves its x64 row alone, while storing x64 again replaces that whole row.
  Stmt st(db,
          "INSERT OR REPLACE INTO spooler_drivers(name, environment, version, driver_file, config_file, data_file,"
          " help_file, dependent_files, monitor, default_datatype) VALUES(?,?,?,?,?,?,?,?,?,?)");
  st.Bind(1, d.name).Bind(2, d.environment).Bind(3, int64_t{d.version}).Bind(4, d.driverFile);
  st.Bind(5, d.configFile).Bind(6, d.dataFile).Bind(7, d.helpFile).Bind(8, JoinFiles(d.dependentFiles));
  st.Bind(9, d.monitorName).Bind(10, d.defaultDataType);
  return st.Run();
}

}  // namespace winplat::detail
