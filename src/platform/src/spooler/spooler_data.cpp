// Printer data: typed values under named keys of a printer, as the driver
// and the filters keep them. These calls return their error code.
#include "base/faults.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <cstring>

using namespace winplat::detail;

namespace {

// The calls without a key name use this key, so a value set by SetPrinterDataW can be read by
// GetPrinterDataExW under "PrinterDriverData".
constexpr const char16_t* kDriverDataKey = u"PrinterDriverData";

// A nonzero result ends the calling function before its handle or arguments are looked at.
DWORD TakeDataFault(const char* function) {
  if (auto fault = TakeFault(function)) return fault->lastError;
  return ERROR_SUCCESS;
}

// The handle's printer id, or an error for a server handle or a bad one.
DWORD PrinterIdOf(HANDLE hPrinter, std::shared_ptr<PrinterHandle>* out) {
  auto h = LookupPrinter(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!h->printerId) return ERROR_INVALID_HANDLE;
  *out = std::move(h);
  return ERROR_SUCCESS;
}

DWORD GetData(HANDLE hPrinter, const char16_t* key, const char16_t* value, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
  std::shared_ptr<PrinterHandle> h;
  if (DWORD e = PrinterIdOf(hPrinter, &h)) return e;
  // A size query passes null pData with nSize 0. A null value name is accepted and treated as the
  // empty name, while a key name is required.
  if (!key || !*key || !pcbNeeded || (!pData && nSize)) return ERROR_INVALID_PARAMETER;
  std::u16string valueName = value ? value : u"";
  bool found = false;
  DWORD type = 0;
  std::vector<BYTE> data;
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    Stmt st(db, "SELECT type, data FROM spooler_printer_data WHERE printer_id = ? AND key = ? AND value = ?");
    st.Bind(1, h->printerId).Bind(2, std::u16string(key)).Bind(3, valueName);
    if (st.Step()) {
      // Kept apart from the body's result so that a value that is not there gives
      // ERROR_FILE_NOT_FOUND and a database failure gives ERROR_CANTREAD.
      found = true;
      type = static_cast<DWORD>(st.Int(0));
      data = st.Blob(1);
    }
    return true;
  });
  if (!ok) return ERROR_CANTREAD;
  if (!found) return ERROR_FILE_NOT_FOUND;
  *pcbNeeded = static_cast<DWORD>(data.size());
  if (pType) *pType = type;
  // Size and type are already written at this point, so the caller can allocate and retry: a
  // 10-byte value read with nSize 4 reports 10 and leaves pData untouched.
  if (nSize < data.size()) return ERROR_MORE_DATA;
  // An empty value may come with a null pData, which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

DWORD SetData(HANDLE hPrinter, const char16_t* key, const char16_t* value, DWORD type, const BYTE* pData,
              DWORD cbData) {
  std::shared_ptr<PrinterHandle> h;
  if (DWORD e = PrinterIdOf(hPrinter, &h)) return e;
  if (!key || !*key || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  // Writing needs the administer right on the handle; GetData makes no such check.
  if (!CanAdminister(*h)) return ERROR_ACCESS_DENIED;
  // pData can be null here only with cbData 0, which makes an empty vector.
  std::vector<BYTE> data(pData, pData + cbData);
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    // Printer, key and value name form the primary key and the two names ignore ASCII case, so
    // setting "Tray" and then "tray" leaves one row, with the later spelling, type and data.
    Stmt st(db,
            "INSERT OR REPLACE INTO spooler_printer_data(printer_id, key, value, type, data) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, h->printerId).Bind(2, std::u16string(key)).Bind(3, std::u16string(value ? value : u""));
    st.Bind(4, int64_t{type}).BindBlob(5, data);
    return st.Run();
  });
  return ok ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  if (DWORD e = TakeDataFault("GetPrinterDataW")) return e;
  return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                        LPDWORD pcbNeeded) {
  if (DWORD e = TakeDataFault("GetPrinterDataExW")) return e;
  return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  if (DWORD e = TakeDataFault("SetPrinterDataW")) return e;
  return SetData(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  if (DWORD e = TakeDataFault("SetPrinterDataExW")) return e;
  return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

namespace winplat {

bool ListPrinterData(const std::u16string& printer, std::vector<PrinterDataEntry>* entries) {
  // Cleared first, so an unknown printer leaves an empty list and false, while a known printer
  // without data leaves an empty list and true.
  entries->clear();
  bool found = false;
  WithSpoolerDb([&](sqlite3* db) {
    auto p = LoadPrinterByName(db, printer);
    if (!p) return true;
    found = true;
    // The sort makes the listing independent of the order in which values were set.
    Stmt st(db,
            "SELECT key, value, type, data FROM spooler_printer_data WHERE printer_id = ?"
            " ORDER BY key COLLATE NOCASE, value COLLATE NOCASE");
    st.Bind(1, p->id);
    while (st.Step()) entries->push_back({st.Text(0), st.Text(1), static_cast<DWORD>(st.Int(2)), st.Blob(3)});
    return true;
  });
  return found;
}

}  // namespace winplat
