// Printer drivers: their record, their folder, and installing a package.
#include "base/faults.h"
#include "files/machine.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/registry.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace winplat::detail;

namespace {

// Answers the two driver queries and installs driver packages as a folder of files plus a database
// row. An install checks the names, resolves the version folder, copies the files and only then
// stores the row, so a failed copy adds no record. A query starts from the printer's row, loads
// the driver it names and rebuilds full paths from the bare file names by the same folder rule the
// install used. Both sides pass the environment through CanonicalEnvironment, so the lookup key
// matches the stored one.
std::u16string VersionFolder(const DriverRecord& d) {
  return DriverDirectoryOf(d.environment) + u"\\" + Widen(std::to_string(d.version));
}

// The full Windows path of one of the driver's files; an empty name stays
// empty.
std::u16string FullPath(const DriverRecord& d, const std::u16string& file) {
  return file.empty() ? file : VersionFolder(d) + u"\\" + file;
}

// The spooler's own server data, as Windows sets it up with the system: the
// folder spool files go to. A value an administrator set is kept.
void EnsureSpoolerServerData() {
  static const WCHAR kKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
  static const WCHAR kFolder[] = u"C:\\Windows\\System32\\spool\\PRINTERS";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // The null buffers ask just whether the value exists. Nothing is written unless the answer is
  // that it is missing.
  if (RegQueryValueExW(key, u"DefaultSpoolDirectory", nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
    // The size is in bytes and takes in the terminating null, which REG_SZ data has to include.
    RegSetValueExW(key, u"DefaultSpoolDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFolder), sizeof kFolder);
  }
  RegCloseKey(key);
  // The default folder is created whatever the registry value says; `ec` keeps a failure from
  // throwing.
  if (auto folder = ResolveWindowsPath(kFolder)) {
    std::error_code ec;
    fs::create_directories(folder.path, ec);
  }
}

// Lets an absent optional field reach the packer as null instead of as an empty string. The result
// points at the argument, so it is valid only while that string lives.
const std::u16string* OrNull(const std::u16string& text) { return text.empty() ? nullptr : &text; }

void FillDriver(const DriverRecord& d, DWORD level, Packer& pk, BYTE* at) {
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(at);  // level 2 is its prefix
  info->cVersion = d.version;
  info->pName = pk.String(d.name);
  info->pEnvironment = pk.String(d.environment);
  info->pDriverPath = pk.String(FullPath(d, d.driverFile));
  info->pDataFile = pk.String(FullPath(d, d.dataFile));
  info->pConfigFile = pk.String(FullPath(d, d.configFile));
  // For level 2 the caller reserved only sizeof(DRIVER_INFO_2W); writing a later field would run
  // past the fixed part.
  if (level < 3) return;
  std::u16string help = FullPath(d, d.helpFile);
  info->pHelpFile = pk.String(OrNull(help));
  std::vector<std::u16string> dependent;
  for (const auto& f : d.dependentFiles) dependent.push_back(FullPath(d, f));
  info->pDependentFiles = pk.MultiString(dependent);
  info->pMonitorName = pk.String(OrNull(d.monitorName));
  info->pDefaultDataType = pk.String(OrNull(d.defaultDataType));
}

// Names are joined to the version folder on disk and in reported paths, so each must be a bare
// file name. `a.dll` passes, while `..\a.dll` fails at the backslash and `..` by the first test.
bool IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

// The size test has to come first: for a text shorter than the tail the subtraction would wrap and
// substr would throw.
bool EndsWithNoCase(const std::u16string& text, std::u16string_view tail) {
  return text.size() >= tail.size() && EqualsNoCase(std::u16string_view(text).substr(text.size() - tail.size()), tail);
}

// The entry of `folder` named `name` without regard to case.
std::optional<fs::path> FindNoCase(const fs::path& folder, const std::u16string& name) {
  std::error_code ec;
  // A folder that cannot be opened sets `ec`, which ends the loop at once, so the caller goes on
  // to its next folder.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Gives the path as spelled on disk, which a case-sensitive file system needs for the copy.
    if (it->is_regular_file(ec) && EqualsNoCase(Widen(it->path().filename().string()), name)) return it->path();
  }
  return std::nullopt;
}

// Pairs a file found in a source folder with the name of its copy, which follows the package's
// spelling and not the one on disk.
struct SourceFile {
  fs::path from;
  std::string as;  // file name in the driver folder
};

// Tries the folders in order. For a .dll each folder is asked for the name itself and then for the
// same stem with .so: `Layout.DLL` drops four characters and becomes `Layout.so`. A .so in the
// first folder therefore wins over the .dll in the second.
std::optional<SourceFile> FindSource(const std::vector<std::string>& folders, const std::u16string& name) {
  std::u16string built;
  if (EndsWithNoCase(name, u".dll")) built = name.substr(0, name.size() - 4) + u".so";
  for (const auto& folder : folders) {
    if (auto hit = FindNoCase(folder, name)) return SourceFile{*hit, Narrow(name)};
    if (!built.empty()) {
      if (auto hit = FindNoCase(folder, built)) return SourceFile{*hit, Narrow(built)};
    }
  }
  return std::nullopt;
}

// Skips empty names and those that differ from an earlier one only in case, so the first spelling
// wins. Driver `A.dll`, config `a.DLL` and data `b.dat` give `A.dll` and `b.dat`.
std::vector<std::u16string> PackageFiles(const winplat::DriverPackage& p) {
  std::vector<std::u16string> all;
  auto add = [&](const std::u16string& f) {
    if (f.empty()) return;
    for (const auto& seen : all) {
      if (EqualsNoCase(seen, f)) return;
    }
    all.push_back(f);
  };
  add(p.driverFile);
  add(p.configFile);
  add(p.dataFile);
  add(p.helpFile);
  for (const auto& f : p.dependentFiles) add(f);
  return all;
}

// A file found in no source folder goes into `missing` and does not fail the install; a copy error
// does, at once. Files copied before the error stay on disk and are listed in `copied`, under the
// package's name even where a .so was taken.
DWORD CopyPackageFiles(const std::vector<std::u16string>& files, const std::vector<std::string>& sources,
                       const fs::path& target, winplat::DriverInstallReport* report) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return ERROR_PATH_NOT_FOUND;
  for (const auto& file : files) {
    auto source = FindSource(sources, file);
    if (!source) {
      report->missing.push_back(file);
      continue;
    }
    // Without overwrite_existing, installing a package a second time would fail on the first file
    // already there.
    fs::copy_file(source->from, target / source->as, fs::copy_options::overwrite_existing, ec);
    if (ec) return ERROR_WRITE_FAULT;
    report->copied.push_back(file);
  }
  return ERROR_SUCCESS;
}

}  // namespace

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  if (FailNow("GetPrinterDriverW")) return FALSE;
  auto h = LookupPrinter(hPrinter);
  if (!h) return FALSE;
  if (!h->printerId) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 2 && Level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string environment = CanonicalEnvironment(pEnvironment);
  if (environment.empty()) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::optional<DriverRecord> driver;
  // Kept unless the body finds a row missing, which tells a failed read from an unknown printer or
  // driver.
  DWORD error = ERROR_CANTREAD;
  WithSpoolerDb([&](sqlite3* db) {
    auto p = LoadPrinter(db, h->printerId);
    if (!p) {
      error = ERROR_INVALID_PRINTER_NAME;
      return true;
    }
    driver = LoadDriver(db, p->driver, environment);
    if (!driver) error = ERROR_UNKNOWN_PRINTER_DRIVER;
    return true;
  });
  if (!driver) {
    SetLastError(error);
    return FALSE;
  }
  size_t fixed = Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
  return PackAnswer(pDriverInfo, cbBuf, pcbNeeded, fixed,
                    [&](Packer& pk, BYTE* at) { FillDriver(*driver, Level, pk, at); })
             ? TRUE
             : FALSE;
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  if (FailNow("GetPrinterDriverDirectoryW")) return FALSE;
  if (pName && *pName) {
    // Only this machine's spooler is reachable.
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string environment = CanonicalEnvironment(pEnvironment);
  if (environment.empty()) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::u16string folder = DriverDirectoryOf(environment);
  // The answer is a bare string with no struct in front, hence a fixed size of 0. It names the
  // environment's folder, without the version subfolder an install adds.
  return PackAnswer(pDriverDirectory, cbBuf, pcbNeeded, 0, [&](Packer& pk, BYTE*) { pk.String(folder); }) ? TRUE
                                                                                                          : FALSE;
}

namespace winplat {

DWORD InstallDriverPackage(const DriverPackage& package, const std::vector<std::string>& sourceFolders,
                           DriverInstallReport* report) {
  DriverInstallReport local;
  if (!report) report = &local;
  *report = {};
  if (package.name.empty() || package.driverFile.empty()) return ERROR_INVALID_PARAMETER;
  std::u16string environment = CanonicalEnvironment(package.environment.c_str());
  if (environment.empty()) return ERROR_INVALID_ENVIRONMENT;
  std::vector<std::u16string> files = PackageFiles(package);
  // All names are checked before the first copy, so a bad one leaves the disk untouched.
  for (const auto& f : files) {
    if (!IsPlainFileName(f)) return ERROR_INVALID_NAME;
  }
  DriverRecord record = package;
  // VersionFolder builds the target from this field and the row is stored under it, so it must be
  // canonical before either happens.
  record.environment = environment;
  auto target = ResolveWindowsPath(VersionFolder(record));
  if (!target) return target.error;
  if (DWORD e = CopyPackageFiles(files, sourceFolders, target.path, report)) return e;
  bool ok = WithSpoolerDb([&](sqlite3* db) { return StoreDriver(db, record); });
  // Runs once the row is stored, and its own failures do not change the result.
  if (ok) EnsureSpoolerServerData();
  return ok ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace winplat
