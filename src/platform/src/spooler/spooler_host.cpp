// Adding printers and listing them, for the host that plays the print core.
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

using namespace winplat::detail;

namespace winplat {

// Adds a printer's row and lists the names of the stored printers. The name and devmode are
// checked before the database is opened; the duplicate test, the driver lookup and the store then
// share one transaction. The driver must be installed first, because its row supplies the driver
// name and the default datatype.
DWORD AddLocalPrinter(const PrinterSetup& setup) {
  const std::u16string& name = setup.name;
  if (name.empty() || name.size() > MAX_PRINTER_NAME || name.find_first_of(u",!\\") != std::u16string::npos)
    return ERROR_INVALID_PRINTER_NAME;
  if (!setup.devmode.empty() && !IsValidDevmodeBlob(setup.devmode)) return ERROR_INVALID_PARAMETER;
  DWORD error = ERROR_CANTWRITE;
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    if (LoadPrinterByName(db, name)) {
      error = ERROR_PRINTER_ALREADY_EXISTS;
      return false;
    }
    auto driver = LoadDriver(db, setup.driver, CanonicalEnvironment(nullptr));
    if (!driver) {
      error = ERROR_UNKNOWN_PRINTER_DRIVER;
      return false;
    }
    PrinterRecord p;
    p.name = name;
    p.shareName = setup.shareName;
    p.port = setup.port;
    p.driver = driver->name;
    p.comment = setup.comment;
    p.location = setup.location;
    p.printProcessor = u"winprint";
    // A driver without a default datatype gives its printers RAW.
    p.datatype = driver->defaultDataType.empty() ? u"RAW" : driver->defaultDataType;
    // The published bit is dropped because a new row has no directoryGuid, which is set only while
    // a printer is published.
    p.attributes = setup.attributes & ~DWORD{PRINTER_ATTRIBUTE_PUBLISHED};
    p.devmode = setup.devmode;
    return StorePrinter(db, p);
  });
  return ok ? ERROR_SUCCESS : error;
}

std::vector<std::u16string> PrinterNames() {
  std::vector<std::u16string> names;
  WithSpoolerDb([&](sqlite3* db) {
    Stmt st(db, "SELECT name FROM spooler_printers ORDER BY id");
    while (st.Step()) names.push_back(st.Text(0));
    return true;
  });
  return names;
}

}  // namespace winplat
