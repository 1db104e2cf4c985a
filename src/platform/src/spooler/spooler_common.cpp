/*
 * Finds printer handles, packs variable-length answers, checks DEVMODE sizes and names driver
 * folders for the spooler calls. PackAnswer drives a caller's fill function through two Packers,
 * the first without a base so that only the offset moves, the second over the caller's buffer. The
 * size reported by the first pass is trusted by the second, so fill must place the same data in
 * the same order both times.
 */
#include "spooler/spooler_common.h"

#include "strings/unicode.h"

#include <win/errors.h>
#include <win/spooler.h>

#include <cstring>

namespace winplat::detail {

bool PrinterHandle::OnClose() {
  // CloseHandle is not how a printer handle is closed.
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle) { return LookupHandleAs<PrinterHandle>(handle); }

bool CanAdminister(const PrinterHandle& handle) {
  // The right to test depends on the kind of handle, because printers and the server use different
  // access bits for administration.
  DWORD wanted = handle.printerId ? PRINTER_ACCESS_ADMINISTER : SERVER_ACCESS_ADMINISTER;
  return (handle.access & wanted) != 0;
}

BYTE* Packer::Place(const void* data, size_t bytes, size_t align) {
  // Rounds up to a multiple of align: with align 8, offset 13 becomes 20 / 8 * 8 = 16, and 16
  // stays 16. The offset is aligned relative to base_, so the buffer's own start must be aligned
  // too.
  offset_ = (offset_ + align - 1) / align * align;
  BYTE* at = base_ ? base_ + offset_ : nullptr;
  if (at) std::memcpy(at, data, bytes);
  offset_ += bytes;
  return at;
}

LPWSTR Packer::String(const std::u16string* text) {
  if (!text) return nullptr;
  return reinterpret_cast<LPWSTR>(Place(text->c_str(), (text->size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
}

LPWSTR Packer::MultiString(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (const auto& t : texts) {
    // "a" and "b" join as a, 0, b, 0, and String adds the closing zero for five characters. An
    // empty text in the list would look like its end to a reader.
    joined += t;
    joined += u'\0';
  }
  // An empty list is a single zero; String adds the final one.
  if (joined.empty()) joined += u'\0';
  return String(joined);
}

DEVMODEW* Packer::Devmode(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return nullptr;
  return reinterpret_cast<DEVMODEW*>(Place(bytes.data(), bytes.size(), 8));
}

bool PackAnswer(LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixedSize,
                const std::function<void(Packer&, BYTE*)>& fill) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The measuring pass fills a scratch record and places nothing.
  std::vector<BYTE> scratch(fixedSize);
  Packer measure(nullptr, fixedSize);
  // Pointers from this pass are null, so fill may store them but must not follow them.
  fill(measure, scratch.data());
  size_t needed = measure.size();
  *pcbNeeded = static_cast<DWORD>(needed);
  if (!buffer || cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // Zeroing comes before the fill, so fields it skips and alignment gaps read as zero.
  std::memset(buffer, 0, needed);
  Packer packer(buffer, fixedSize);
  fill(packer, buffer);
  return true;
}

std::optional<std::vector<BYTE>> DevmodeBytes(const DEVMODEW* devmode) {
  if (!devmode) return std::nullopt;
  if (devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || devmode->dmSize > sizeof(DEVMODEW))
    return std::nullopt;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

bool IsValidDevmodeBlob(const std::vector<BYTE>& bytes) {
  if (bytes.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // The blob must be exactly as long as its own sizes say: a size of 200 with 50 extra needs 250
  // bytes.
  return size >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && size <= sizeof(DEVMODEW) &&
         bytes.size() == size_t{size} + extra;
}

namespace {
struct Environment {
  const char16_t* name;
  const char16_t* folder;
};
constexpr Environment kEnvironments[] = {
    {u"Windows x64", u"x64"},
    {u"Windows NT x86", u"W32X86"},
    {u"Windows ARM64", u"ARM64"},
};
}  // namespace

std::u16string CanonicalEnvironment(const WCHAR* environment) {
  if (!environment || !*environment) return kEnvironments[0].name;
  for (const auto& e : kEnvironments) {
    // Returning the table's spelling lets DriverDirectoryOf compare exactly: "windows x64" comes
    // back as "Windows x64".
    if (EqualsNoCase(environment, e.name)) return e.name;
  }
  return {};
}

std::u16string DriverDirectoryOf(const std::u16string& canonicalEnvironment) {
  for (const auto& e : kEnvironments) {
    if (canonicalEnvironment == e.name) return std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\") + e.folder;
  }
  return {};
}

}  // namespace winplat::detail
