#include "job_info.h"

#include "driver_data.h"
#include "model_helpers.h"
#include "module_paths.h"

#include <win/codepage.h>
#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/spooler.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr int kPrinterNameBytes = 512;

// The job's level-2 information in a global-memory block the caller frees.
JOB_INFO_2W* AllocJobInfo(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  if (GetJobW(printer, jobId, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
    return nullptr;
  auto* info = static_cast<JOB_INFO_2W*>(GlobalAlloc(GPTR, needed));
  if (!info) return nullptr;
  if (!GetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}

bool ToAnsi(LPCWSTR text, char* out, int bytes) {
  out[0] = 0;
  return text && WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr) > 0;
}

// Asks the loaded library for the job's bytes; empty when it gives none.
std::vector<BYTE> AskLibrary(HMODULE library, JobInfoRequest* request, BYTE (&application)[kPrintingApplicationSize],
                             DWORD* size) {
  auto getJobInfo = reinterpret_cast<GetJobInfoCmdFn>(GetProcAddress(library, kGetJobInfoCmdName));
  if (!getJobInfo) return {};
  auto getApplication =
      reinterpret_cast<GetPrintingApplicationFn>(GetProcAddress(library, kGetPrintingApplicationName));
  std::fill(std::begin(application), std::end(application), BYTE{0});
  DWORD applicationSize = kPrintingApplicationSize;
  request->printingApplication =
      getApplication && getApplication(kPrintingApplicationKind, application, &applicationSize) == 0 ? application
                                                                                                     : nullptr;
  DWORD needed = 0;
  if (getJobInfo(kJobInfoCommandKind, request, nullptr, &needed) != 1 || needed == 0) return {};
  std::vector<BYTE> bytes(needed, 0);
  DWORD filled = needed;
  const INT answer = getJobInfo(kJobInfoCommandKind, request, bytes.data(), &filled);
  *size = filled;
  if (answer != 0) return {};
  bytes.resize(std::min(filled, needed));
  return bytes;
}

}  // namespace

WCHAR Base64Char(BYTE value) {
  if (value < 26) return static_cast<WCHAR>(u'A' + value);
  if (value < 52) return static_cast<WCHAR>(u'a' + value - 26);
  if (value < 62) return static_cast<WCHAR>(u'0' + value - 52);
  if (value == 62) return u'+';
  if (value == 63) return u'/';
  return u'=';
}

LPWSTR Base64EncodeToWide(const BYTE* bytes, DWORD count) {
  const size_t length = 4 * ((static_cast<size_t>(count) + 2) / 3);
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  size_t n = 0;
  // The job information is text for the printer: a zero byte ends it.
  for (DWORD i = 0; bytes && i < count && bytes[i] != 0; i += 3) {
    const bool second = i + 1 < count && bytes[i + 1] != 0;
    const bool third = second && i + 2 < count && bytes[i + 2] != 0;
    const UINT32 group =
        (UINT32{bytes[i]} << 16) | (second ? UINT32{bytes[i + 1]} << 8 : 0) | (third ? bytes[i + 2] : 0);
    out[n++] = Base64Char(static_cast<BYTE>(group >> 18 & 0x3F));
    out[n++] = Base64Char(static_cast<BYTE>(group >> 12 & 0x3F));
    out[n++] = second ? Base64Char(static_cast<BYTE>(group >> 6 & 0x3F)) : u'=';
    out[n++] = third ? Base64Char(static_cast<BYTE>(group & 0x3F)) : u'=';
    if (!third) break;
  }
  out[n] = 0;
  return out;
}

BOOL IsRawJobSpooling(HANDLE printer, const DWORD* jobId) {
  if (!printer || !jobId) return FALSE;
  JOB_INFO_2W* job = AllocJobInfo(printer, *jobId);
  if (!job) return FALSE;
  const bool raw =
      (job->Status & JOB_STATUS_SPOOLING) && job->pDatatype && std::u16string_view(job->pDatatype) == u"RAW";
  GlobalFree(job);
  return raw ? TRUE : FALSE;
}

LPWSTR GetJobInfoCommand(HANDLE printer, const DWORD* jobId, DWORD pagesPerSheet, DWORD* size) {
  if (size) *size = 0;
  if (!printer || !jobId) return nullptr;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  JOB_INFO_2W* job = info ? AllocJobInfo(printer, *jobId) : nullptr;
  WCHAR libraryPath[kPathLength] = {};
  WCHAR capabilityFile[kPathLength] = {};
  HMODULE library = nullptr;
  if (job && info->pDriverName && GetJobInfoDllPath(printer, info->pDriverName, libraryPath))
    library = LoadLibraryW(libraryPath);
  LPWSTR text = nullptr;
  if (library) {
    char printerName[kPrinterNameBytes] = {};
    char capabilityPath[kPathLength] = {};
    GetCapabilityFileName(printer, capabilityFile);
    ToAnsi(info->pPrinterName, printerName, kPrinterNameBytes);
    ToAnsi(capabilityFile, capabilityPath, kPathLength);
    JobInfoRequest request{printerName, capabilityPath, *jobId, pagesPerSheet, nullptr, {}};
    BYTE application[kPrintingApplicationSize];
    DWORD reported = 0;
    std::vector<BYTE> bytes = AskLibrary(library, &request, application, &reported);
    if (size) *size = reported;
    if (!bytes.empty()) text = Base64EncodeToWide(bytes.data(), static_cast<DWORD>(bytes.size()));
    FreeLibrary(library);
  }
  if (job) GlobalFree(job);
  if (info) GlobalFree(info);
  return text;
}
