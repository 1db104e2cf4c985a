// The calls that reach the printer's driver: on Windows the print core
// loads the driver's plug-in and answers them; here the host that plays the
// print core registers itself and answers them.
#include "base/faults.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <mutex>

using namespace winplat::detail;

namespace {

struct PrintCore {
  std::mutex mutex;
  winplat::PrintCoreCallbacks callbacks;
};

PrintCore& ThePrintCore() {
  static PrintCore* core = new PrintCore;
  return *core;
}

winplat::PrintCoreCallbacks Callbacks() {
  PrintCore& core = ThePrintCore();
  std::lock_guard lock(core.mutex);
  // Hands out a copy, so a callback runs without the mutex held and may itself call
  // RegisterPrintCore or a spooler function that needs the callbacks.
  return core.callbacks;
}

// A printer handle for the call: the caller's, or one opened by name and
// closed again when the call is done.
class CallPrinter {
 public:
  CallPrinter(HANDLE given, const WCHAR* name) : handle_(given) {
    if (handle_) {
      auto printer = LookupPrinter(handle_);
      ok_ = printer && printer->printerId;
      // A server handle is found but has printer id 0, so the error is set here; for a handle that
      // is not found, LookupPrinter has set it already.
      if (printer && !ok_) SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    ok_ = OpenPrinterW(const_cast<LPWSTR>(name), &handle_, nullptr) && LookupPrinter(handle_)->printerId;
    // Ownership follows the handle and not ok_: a name that opens the server fails the call, yet
    // the destructor must still close what was opened.
    owned_ = handle_ != nullptr;
    // If the open itself gave no handle, its own error is left in place.
    if (!ok_ && owned_) SetLastError(ERROR_INVALID_PRINTER_NAME);
  }
  ~CallPrinter() {
    if (owned_) ClosePrinter(handle_);
  }
  // A copy would close the same owned handle twice.
  CallPrinter(const CallPrinter&) = delete;
  CallPrinter& operator=(const CallPrinter&) = delete;
  bool ok() const { return ok_; }
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
  bool ok_ = false;
};

// Gives an empty name when the handle is bad or the printer's row is gone. The name is read from
// the database at each call, so a rename shows.
std::u16string PrinterNameOf(HANDLE h) {
  std::u16string name;
  auto printer = LookupPrinter(h);
  if (!printer) return name;
  WithSpoolerDb([&](sqlite3* db) {
    if (auto p = LoadPrinter(db, printer->printerId)) name = p->name;
    return true;
  });
  return name;
}

}  // namespace

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  if (FailNow("DocumentPropertiesW")) return -1;
  if (!hPrinter && (!pDeviceName || !*pDeviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  CallPrinter printer(hPrinter, pDeviceName);
  if (!printer.ok()) return -1;
  auto callbacks = Callbacks();
  if (!callbacks.documentProperties) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  // The caller's device name wins even when a handle came with it; the stored name fills in when
  // it is null or empty.
  std::u16string device = pDeviceName && *pDeviceName ? pDeviceName : PrinterNameOf(printer.handle());
  return callbacks.documentProperties(hWnd, printer.handle(), device, pDevModeOutput, pDevModeInput, fMode);
}

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  if (FailNow("DeviceCapabilitiesW")) return -1;
  if (!pDevice || !*pDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  CallPrinter printer(nullptr, pDevice);
  if (!printer.ok()) return -1;
  auto callbacks = Callbacks();
  if (!callbacks.deviceCapabilities) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  // The handle was opened for this call and is closed when printer goes out of scope, so the
  // callback must not keep it.
  return callbacks.deviceCapabilities(printer.handle(), pDevice, pPort ? pPort : u"", fwCapability, pOutput, pDevMode);
}

namespace winplat {

void RegisterPrintCore(PrintCoreCallbacks callbacks) {
  PrintCore& core = ThePrintCore();
  std::lock_guard lock(core.mutex);
  // The whole set is replaced. A call that already took its copy finishes with the old one, and a
  // member left empty makes its call fail with ERROR_NOT_SUPPORTED.
  core.callbacks = std::move(callbacks);
}

}  // namespace winplat
