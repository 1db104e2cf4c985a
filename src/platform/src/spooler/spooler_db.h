// The spooler's tables in the machine database, and the records read from
// them. Every spooler call runs its reads and writes in one transaction of
// the machine database, so that processes sharing a machine root see one
// consistent spooler.
#pragma once

#include <win/types.h>
#include <winplat/spooler_host.h>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winplat::detail {

// Runs `body` in one transaction with the spooler's tables present.
bool WithSpoolerDb(const std::function<bool(sqlite3*)>& body);

// A prepared statement that finalizes itself.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return st_ != nullptr; }
  Stmt& Bind(int index, const std::u16string& text);
  Stmt& Bind(int index, const std::optional<std::u16string>& text);
  Stmt& Bind(int index, int64_t value);
  Stmt& BindBlob(int index, const std::vector<BYTE>& bytes);
  // SQLITE_ROW: true; done or failed: false (see done()).
  bool Step();
  bool Run();  // steps once, true when the statement completed
  std::u16string Text(int column) const;
  std::optional<std::u16string> OptText(int column) const;
  int64_t Int(int column) const;
  std::vector<BYTE> Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  const char* sql_;
  sqlite3_stmt* st_ = nullptr;
};

struct PrinterRecord {
  int64_t id = 0;
  std::u16string name;
  std::u16string shareName;
  std::u16string port;
  std::u16string driver;
  std::u16string comment;
  std::u16string location;
  std::u16string sepFile;
  std::u16string printProcessor;
  std::u16string datatype;
  std::u16string parameters;
  DWORD attributes = 0;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  std::vector<BYTE> devmode;                    // global default; empty when none
  std::optional<std::u16string> directoryGuid;  // set while published
};

std::optional<PrinterRecord> LoadPrinter(sqlite3* db, int64_t id);
std::optional<PrinterRecord> LoadPrinterByName(sqlite3* db, const std::u16string& name);
bool StorePrinter(sqlite3* db, const PrinterRecord& printer);  // updates an existing id
DWORD CountJobs(sqlite3* db, int64_t printerId);

std::optional<std::vector<BYTE>> LoadUserDevmode(sqlite3* db, int64_t printerId, const std::u16string& user);
bool StoreUserDevmode(sqlite3* db, int64_t printerId, const std::u16string& user, const std::vector<BYTE>* devmode);

// A driver's row: the package the host installed, its environment in the
// canonical form.
using DriverRecord = DriverPackage;

std::optional<DriverRecord> LoadDriver(sqlite3* db, const std::u16string& name, const std::u16string& environment);
bool StoreDriver(sqlite3* db, const DriverRecord& driver);

}  // namespace winplat::detail
