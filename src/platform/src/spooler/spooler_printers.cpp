// Printer handles and the printer's own settings (GetPrinterW/SetPrinterW).
#include "base/faults.h"
#include "files/machine.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/spooler.h>

#include <cstdio>
#include <random>

namespace winplat::detail {
namespace {

// Generic rights map onto the printer's own, as the spooler's access
// checks do; no right asked for means use.
DWORD GrantedAccess(const PRINTER_DEFAULTSW* defaults, bool server) {
  // A null defaults pointer counts as asking for nothing. The mask only grows below: the generic
  // bits stay in it beside the specific ones they bring.
  DWORD wanted = defaults ? defaults->DesiredAccess : 0;
  if (wanted & GENERIC_ALL) wanted |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  if (wanted & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE))
    wanted |= server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  if (server) {
    // A server handle may be asked for with the printer's administer right, which then brings the
    // server's own administer right with it.
    if (wanted & PRINTER_ACCESS_ADMINISTER) wanted |= SERVER_ACCESS_ADMINISTER;
    return wanted ? wanted : SERVER_ACCESS_ENUMERATE;
  }
  // Administer alone passes through unchanged. A mask that holds only other bits, such as DELETE,
  // keeps them and gains the use right.
  return (wanted & (PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE | PRINTER_ACCESS_MANAGE_LIMITED))
             ? wanted
             : wanted | PRINTER_ACCESS_USE;
}

// Builds a random GUID in its braced upper-case text form, with the version and variant bits
// forced to those of a version 4 GUID.
std::u16string NewDirectoryGuid() {
  std::random_device rd;
  std::mt19937_64 gen((uint64_t{rd()} << 32) ^ rd());
  uint64_t a = gen(), b = gen();
  // The text takes 38 characters and a terminator, so 39 of these 40 bytes are used.
  char text[40];
  // The groups use separate bits of a and b. Setting 0x4000 over 12 random bits keeps the third
  // group within 4000 to 4FFF, and 0x8000 over 14 bits keeps the fourth within 8000 to BFFF.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>((a & 0x0FFF) | 0x4000),
                static_cast<unsigned>(((b >> 48) & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return Widen(text);
}

// Loads the handle's printer inside a transaction; false (with the last
// error) when the handle is not a printer's or the printer is gone.
bool LoadHandlePrinter(sqlite3* db, const PrinterHandle& h, PrinterRecord* out) {
  // OpenPrinterW sets the id only for a printer it found by name, so a handle to the server itself
  // stops here.
  if (!h.printerId) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The record is read afresh on each call, so a printer removed since the handle was opened is
  // noticed here.
  auto p = LoadPrinter(db, h.printerId);
  if (!p) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  *out = std::move(*p);
  return true;
}

// What GetPrinterW gathers inside the transaction, so that the Fill functions can pack it
// afterwards without the database.
struct PrinterView {
  PrinterRecord printer;
  // Empty when the user has stored no default of their own.
  std::vector<BYTE> userDevmode;
  DWORD jobs = 0;
};

// Like the other Fill functions, writes the fixed structure at `at` and points its text fields at
// what the Packer returns. The description joins three fields with commas: "Office", "PCL" and
// "Room 2" give "Office,PCL,Room 2", and an empty field still leaves its comma.
void FillLevel1(const PrinterView& v, Packer& pk, BYTE* at) {
  auto* info = reinterpret_cast<PRINTER_INFO_1W*>(at);
  info->Flags = PRINTER_ENUM_ICON8;
  info->pDescription = pk.String(v.printer.name + u"," + v.printer.driver + u"," + v.printer.location);
  info->pName = pk.String(v.printer.name);
  info->pComment = pk.String(v.printer.comment);
}

void FillLevel2(const PrinterView& v, Packer& pk, BYTE* at) {
  const PrinterRecord& p = v.printer;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(at);
  info->pServerName = nullptr;
  info->pPrinterName = pk.String(p.name);
  info->pShareName = pk.String(p.shareName);
  info->pPortName = pk.String(p.port);
  info->pDriverName = pk.String(p.driver);
  info->pComment = pk.String(p.comment);
  info->pLocation = pk.String(p.location);
  // The user's own default stands in for the global one, as the user sees it.
  info->pDevMode = pk.Devmode(v.userDevmode.empty() ? p.devmode : v.userDevmode);
  info->pSepFile = pk.String(p.sepFile);
  info->pPrintProcessor = pk.String(p.printProcessor);
  info->pDatatype = pk.String(p.datatype);
  info->pParameters = pk.String(p.parameters);
  info->pSecurityDescriptor = nullptr;
  info->Attributes = p.attributes;
  info->Priority = p.priority;
  info->DefaultPriority = p.defaultPriority;
  info->StartTime = p.startTime;
  info->UntilTime = p.untilTime;
  info->Status = p.status;
  info->cJobs = v.jobs;
  info->AveragePPM = 0;
}

// Whether the printer is published is read from the presence of the GUID, not from the attribute
// bit; ApplyLevel7 keeps the two in step.
void FillLevel7(const PrinterView& v, Packer& pk, BYTE* at) {
  auto* info = reinterpret_cast<PRINTER_INFO_7W*>(at);
  info->pszObjectGUID = v.printer.directoryGuid ? pk.String(*v.printer.directoryGuid) : nullptr;
  info->dwAction = v.printer.directoryGuid ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
}

// A result of 0 means the level is unknown, and GetPrinterW refuses it before loading anything. A
// new level needs a case here and another in GetPrinterW's packing switch, or its structure would
// go back unfilled.
size_t FixedSizeOf(DWORD level) {
  switch (level) {
    case 1:
      return sizeof(PRINTER_INFO_1W);
    case 2:
      return sizeof(PRINTER_INFO_2W);
    case 7:
      return sizeof(PRINTER_INFO_7W);
    case 8:
      return sizeof(PRINTER_INFO_8W);
    case 9:
      return sizeof(PRINTER_INFO_9W);
    default:
      return 0;
  }
}

// The length limit is inclusive: a name of exactly MAX_PRINTER_NAME units passes.
bool IsValidPrinterName(const std::u16string& name) {
  if (name.empty() || name.size() > MAX_PRINTER_NAME) return false;
  return name.find_first_of(u",!\\") == std::u16string::npos;
}

// Changes the caller's copy and returns an error code instead of setting the last error. An error
// may leave the copy half changed, which does no harm because SetPrinterW then stores nothing. A
// null text pointer keeps the old value while an empty string clears it; the numbers have no such
// "unchanged" value and are taken each time.
DWORD ApplyLevel2(sqlite3* db, PrinterRecord& p, const PRINTER_INFO_2W& in) {
  // A rename that changes only the case, "Office" to "OFFICE", goes to the branch below. The
  // duplicate check here could otherwise find the printer itself and refuse it.
  if (in.pPrinterName && !EqualsNoCase(in.pPrinterName, p.name)) {
    std::u16string name = in.pPrinterName;
    if (!IsValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
    if (LoadPrinterByName(db, name)) return ERROR_PRINTER_ALREADY_EXISTS;
    p.name = name;
  } else if (in.pPrinterName) {
    p.name = in.pPrinterName;
  }
  if (in.pDriverName) {
    auto driver = LoadDriver(db, in.pDriverName, CanonicalEnvironment(nullptr));
    if (!driver) return ERROR_UNKNOWN_PRINTER_DRIVER;
    // The driver record's own spelling of the name is kept, not the caller's.
    p.driver = driver->name;
  }
  if (in.pDevMode) {
    auto bytes = DevmodeBytes(in.pDevMode);
    if (!bytes) return ERROR_INVALID_PARAMETER;
    p.devmode = std::move(*bytes);
  }
  auto take = [](std::u16string& field, const WCHAR* text) {
    if (text) field = text;
  };
  take(p.shareName, in.pShareName);
  take(p.port, in.pPortName);
  take(p.comment, in.pComment);
  take(p.location, in.pLocation);
  take(p.sepFile, in.pSepFile);
  take(p.printProcessor, in.pPrintProcessor);
  take(p.datatype, in.pDatatype);
  take(p.parameters, in.pParameters);
  // Publishing is level 7's business.
  p.attributes = (in.Attributes & ~DWORD{PRINTER_ATTRIBUTE_PUBLISHED}) | (p.attributes & PRINTER_ATTRIBUTE_PUBLISHED);
  p.priority = in.Priority;
  p.defaultPriority = in.DefaultPriority;
  p.startTime = in.StartTime;
  p.untilTime = in.UntilTime;
  return ERROR_SUCCESS;
}

// The GUID is the state and the published attribute follows from it, so the switch changes only
// the GUID and the code after it sets the bit to match.
DWORD ApplyLevel7(PrinterRecord& p, const PRINTER_INFO_7W& in) {
  switch (in.dwAction) {
    case DSPRINT_PUBLISH:
      // Publishing twice keeps the first GUID, whereas republishing replaces it even if one
      // exists.
      if (!p.directoryGuid) p.directoryGuid = NewDirectoryGuid();
      break;
    case DSPRINT_REPUBLISH:
      p.directoryGuid = NewDirectoryGuid();
      break;
    case DSPRINT_UPDATE:
      break;  // an unpublished printer has nothing in the directory to update
    case DSPRINT_UNPUBLISH:
      p.directoryGuid.reset();
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  if (p.directoryGuid) {
    p.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
  } else {
    p.attributes &= ~DWORD{PRINTER_ATTRIBUTE_PUBLISHED};
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace winplat::detail

using namespace winplat::detail;

// A null or empty name opens the server instead of a printer, without touching the database. The
// handle keeps the printer's id, not its name, so it still finds the printer after a rename.
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (FailNow("OpenPrinterW")) return FALSE;
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  auto handle = std::make_shared<PrinterHandle>();
  bool server = !pPrinterName || !*pPrinterName;
  if (!server) {
    std::u16string name = pPrinterName;
    bool found = false;
    // The callback returns true even when no printer matches, so that `ok` reports only database
    // trouble and `found` tells the unknown name apart.
    bool ok = WithSpoolerDb([&](sqlite3* db) {
      if (auto p = LoadPrinterByName(db, name)) {
        handle->printerId = p->id;
        found = true;
      }
      return true;
    });
    if (!ok) {
      SetLastError(ERROR_CANTREAD);
      return FALSE;
    }
    if (!found) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  }
  handle->access = GrantedAccess(pDefault, server);
  *phPrinter = InsertHandle(handle);
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  if (FailNow("ClosePrinter")) return FALSE;
  // The lookup comes first so that RemoveHandle is reached only with a handle that is a printer's.
  if (!LookupPrinter(hPrinter)) return FALSE;
  return RemoveHandle(hPrinter) ? TRUE : FALSE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (FailNow("GetPrinterW")) return FALSE;
  auto h = LookupPrinter(hPrinter);
  if (!h) return FALSE;
  size_t fixed = FixedSizeOf(Level);
  if (!fixed) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterView view;
  bool loaded = false;
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    // Returning true keeps `ok` set, so the error LoadHandlePrinter chose is not replaced by
    // ERROR_CANTREAD below; `loaded` carries the failure instead.
    if (!LoadHandlePrinter(db, *h, &view.printer)) return true;
    view.userDevmode = LoadUserDevmode(db, view.printer.id, UserName()).value_or(std::vector<BYTE>{});
    view.jobs = CountJobs(db, view.printer.id);
    loaded = true;
    return true;
  });
  if (!ok) SetLastError(ERROR_CANTREAD);
  if (!loaded) return FALSE;
  return PackAnswer(pPrinter, cbBuf, pcbNeeded, fixed,
                    [&](Packer& pk, BYTE* at) {
                      switch (Level) {
                        case 1:
                          FillLevel1(view, pk, at);
                          break;
                        case 2:
                          FillLevel2(view, pk, at);
                          break;
                        case 7:
                          FillLevel7(view, pk, at);
                          break;
                        case 8:
                          reinterpret_cast<PRINTER_INFO_8W*>(at)->pDevMode = pk.Devmode(view.printer.devmode);
                          break;
                        case 9:
                          // Only the user's own default, with no fallback: level 8 gives the
                          // global one, and level 2 chooses between them.
                          reinterpret_cast<PRINTER_INFO_9W*>(at)->pDevMode = pk.Devmode(view.userDevmode);
                          break;
                      }
                    })
             ? TRUE
             : FALSE;
}

// The checks run in a fixed order, handle, command, level, pointer, then rights, and the first to
// fail decides the error. The record is then loaded, changed and stored in one callback, so an
// error on the way leaves the stored printer as it was.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  if (FailNow("SetPrinterW")) return FALSE;
  auto h = LookupPrinter(hPrinter);
  if (!h) return FALSE;
  if (Command != 0) {
    SetLastError(ERROR_INVALID_PRINTER_COMMAND);
    return FALSE;
  }
  // Level 1 can be read through GetPrinterW but not set.
  if (Level != 2 && Level != 7 && Level != 8 && Level != 9) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The user's own default is the user's to change; the rest is the
  // administrator's.
  if (Level != 9 && !CanAdminister(*h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    PrinterRecord p;
    if (!LoadHandlePrinter(db, *h, &p)) {
      // Kept in `error` because the last error is set again after the callback, where
      // ERROR_CANTWRITE would otherwise take its place.
      error = GetLastError();
      return false;
    }
    if (Level == 2) {
      error = ApplyLevel2(db, p, *reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter));
    } else if (Level == 7) {
      error = ApplyLevel7(p, *reinterpret_cast<const PRINTER_INFO_7W*>(pPrinter));
    } else {
      const DEVMODEW* dm = Level == 8 ? reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode
                                      : reinterpret_cast<const PRINTER_INFO_9W*>(pPrinter)->pDevMode;
      auto bytes = DevmodeBytes(dm);
      // A null DEVMODE gets past this test and is settled by level: level 9 passes null on to
      // StoreUserDevmode, while level 8 refuses it.
      if (dm && !bytes) {
        error = ERROR_INVALID_PARAMETER;
      } else if (Level == 9) {
        // Returns at once because the user's default is stored apart from the printer's record,
        // which has not changed.
        return StoreUserDevmode(db, p.id, UserName(), bytes ? &*bytes : nullptr);
      } else if (!bytes) {
        error = ERROR_INVALID_PARAMETER;
      } else {
        p.devmode = std::move(*bytes);
      }
    }
    if (error != ERROR_SUCCESS) return false;
    return StorePrinter(db, p);
  });
  if (ok) return TRUE;
  // With no error recorded, the failure came from the database work itself.
  SetLastError(error != ERROR_SUCCESS ? error : ERROR_CANTWRITE);
  return FALSE;
}
