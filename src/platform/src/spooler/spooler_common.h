// What the spooler's areas share: printer handles, the packing of
// variable-length answers into the caller's buffer, DEVMODE checks and the
// driver folders of each environment.
#pragma once

#include "kernel/handles.h"

#include <win/devmode.h>
#include <win/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winplat::detail {

// An open printer (printerId > 0) or the local server (printerId 0). The
// handle lives in the kernel table so that a stale one is caught, but only
// ClosePrinter closes it.
class PrinterHandle : public KernelObject {
 public:
  int64_t printerId = 0;
  DWORD access = 0;
  bool OnClose() override;
};

// The printer behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle);
bool CanAdminister(const PrinterHandle& handle);

// Lays out a record (or an array of records) followed by the strings and
// DEVMODEs it points to. The fill function runs twice: once to measure, on
// scratch memory, then into the caller's buffer when it is large enough.
class Packer {
 public:
  // A null base only measures.
  Packer(BYTE* base, size_t fixedSize) : base_(base), offset_(fixedSize) {}
  // Null `text` gives a null pointer and takes no room.
  LPWSTR String(const std::u16string* text);
  LPWSTR String(const std::u16string& text) { return String(&text); }
  // A zero-terminated list of zero-terminated strings.
  LPWSTR MultiString(const std::vector<std::u16string>& texts);
  // Empty bytes give a null pointer.
  DEVMODEW* Devmode(const std::vector<BYTE>& bytes);
  size_t size() const { return offset_; }

 private:
  BYTE* Place(const void* data, size_t bytes, size_t align);
  BYTE* base_;
  size_t offset_;
};

// Fills the caller's buffer through `fill` (which gets a packer and the
// fixed part) and sets *pcbNeeded; false with ERROR_INSUFFICIENT_BUFFER when
// the buffer is too small.
bool PackAnswer(LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixedSize,
                const std::function<void(Packer&, BYTE*)>& fill);

// The bytes of a caller's DEVMODE (public part and driver extra), or
// nullopt when its sizes cannot be those of a DEVMODE.
std::optional<std::vector<BYTE>> DevmodeBytes(const DEVMODEW* devmode);
bool IsValidDevmodeBlob(const std::vector<BYTE>& bytes);

// The Windows folder of drivers for an environment name ("Windows x64" ->
// C:\Windows\System32\spool\drivers\x64), empty for an unknown one. A null
// or empty name is this machine's environment.
std::u16string CanonicalEnvironment(const WCHAR* environment);
std::u16string DriverDirectoryOf(const std::u16string& canonicalEnvironment);

}  // namespace winplat::detail
