/*
 * Opens a printer by name and copies what later calls need out of the spooler's driver record, so
 * no other method asks for it again. Open comes first: it fills the handle, the driver folder and
 * the zero-separated list of dependent files, which FindPipelineConfig then searches. CreateJob
 * works from the printer's name, while EndJob needs the open handle. Failures come back as one
 * message, with common spooler codes put into words.
 */
#include "printer.h"

#include "text.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/host.h>
#include <winplat/spooler_host.h>

#include <vector>

namespace xpspipeline {
namespace {

const char16_t kConfigSuffix[] = u"-pipelineconfig.xml";

// Folds ASCII letters only, so 'A' (0x41) becomes 'a' (0x61) and every other character is compared
// as it stands.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Compares from the end: with a 25-character text and a 19-character suffix, the first index read
// is 6. The length check keeps that subtraction from wrapping below zero.
bool EndsWithFolded(const std::u16string& text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (Fold(text[text.size() - suffix.size() + i]) != Fold(suffix[i])) return false;
  }
  return true;
}

std::string SpoolerError(DWORD error) {
  switch (error) {
    case ERROR_INVALID_PRINTER_NAME:
      return "there is no such printer";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_UNKNOWN_PRINTER_DRIVER:
      return "its driver is not installed";
    default:
      return "spooler error " + std::to_string(error);
  }
}

}  // namespace

Printer::~Printer() {
  if (handle_) ClosePrinter(handle_);
}

bool Printer::Open(const std::string& name, std::string* error) {
  name_ = Widen(name);
  // A name the spooler would take for the local server is no printer.
  if (name_.empty() || !OpenPrinterW(name_.data(), &handle_, nullptr)) {
    // The destructor closes any handle that is not null, so a failed open must leave none behind.
    handle_ = nullptr;
    *error = "cannot open printer '" + name +
             "': " + SpoolerError(name_.empty() ? ERROR_INVALID_PRINTER_NAME : GetLastError());
    return false;
  }
  DWORD needed = 0;
  // This call only asks for the size; the second one fills a buffer that large.
  GetPrinterDriverW(handle_, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(handle_, nullptr, 3, buffer.data(), needed, &needed)) {
    *error = "cannot read the driver of printer '" + name + "': " + SpoolerError(GetLastError());
    return false;
  }
  // The record's strings lie in this same buffer, so they are copied into members before it goes.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  driverName_ = info->pName ? info->pName : u"";
  // The driver's files all live in its folder, which the rendering module's
  // path names.
  std::u16string driverPath = info->pDriverPath ? info->pDriverPath : u"";
  size_t slash = driverPath.rfind(u'\\');
  // Keeps the backslash, so "C:\drv\x.dll" gives "C:\drv\" and DriverFile can simply append a
  // name.
  driverFolder_ = slash == std::u16string::npos ? std::u16string() : driverPath.substr(0, slash + 1);
  dependentFiles_.clear();
  // The list ends at an empty string, so "a.dll", "b.xml" and a further zero make two entries. A
  // null list makes none.
  for (const WCHAR* p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
    dependentFiles_ += p;
    dependentFiles_ += u'\0';
  }
  return true;
}

bool Printer::FindPipelineConfig(std::u16string* windowsPath, std::string* hostPath, std::string* error) const {
  for (size_t start = 0; start < dependentFiles_.size();) {
    size_t end = dependentFiles_.find(u'\0', start);
    std::u16string file = dependentFiles_.substr(start, end - start);
    start = end + 1;
    if (!EndsWithFolded(file, kConfigSuffix)) continue;
    *windowsPath = file;
    *hostPath = winplat::HostPathOf(file);
    // The first matching name decides: if it has no host path the search fails here and tries no
    // later entry.
    if (hostPath->empty()) {
      *error = "the pipeline configuration " + Narrow(file) + " of driver '" + Narrow(driverName_) +
               "' is not in the driver folder";
      return false;
    }
    return true;
  }
  *error = "driver '" + Narrow(driverName_) + "' of printer '" + Narrow(name_) +
           "' has no filter pipeline configuration (no dependent file named *-pipelineconfig.xml)";
  return false;
}

DWORD Printer::CreateJob(const std::string& document, std::string* error) const {
  winplat::JobSetup setup;
  setup.printer = name_;
  setup.document = Widen(document);
  setup.status = JOB_STATUS_SPOOLING;
  DWORD id = winplat::CreatePrintJob(setup);
  if (!id) *error = "cannot create a job on printer '" + Narrow(name_) + "': " + SpoolerError(GetLastError());
  return id;
}

void Printer::EndJob(DWORD id, bool printed) const {
  // An id of 0, as CreateJob returns on failure, is ignored.
  if (handle_ && id) SetJobW(handle_, id, 0, nullptr, printed ? JOB_CONTROL_LAST_PAGE_EJECTED : JOB_CONTROL_DELETE);
}

}  // namespace xpspipeline
