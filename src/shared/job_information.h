// The maker's job-information library, which the plug-in loads by the path
// its capability file names: for one spooler job it gives the bytes of the
// job information that the rest of the printer driver sends to the
// printer. Its exports are found by name.
#pragma once

#include <win/types.h>

#include <cstddef>

// What the library is asked with, passed by address.
struct JobInfoRequest {
  LPCSTR printerName;     // ANSI code page, at most 511 bytes
  LPCSTR capabilityFile;  // full path, ANSI code page, at most 259 bytes
  DWORD jobId;
  DWORD pagesPerSheet;
  LPVOID printingApplication;  // the library's own application record, or null
  BYTE reserved[8];
};
static_assert(sizeof(void*) != 8 || sizeof(JobInfoRequest) == 40);
static_assert(sizeof(void*) != 8 || offsetof(JobInfoRequest, printingApplication) == 24);

inline constexpr DWORD kPrintingApplicationSize = 120;

// Fills the caller's buffer of *size bytes with the printing application's
// record; 0 when it did. Optional.
inline constexpr char kGetPrintingApplicationName[] = "GetPrintingApplication";
using GetPrintingApplicationFn = INT(WINAPI*)(DWORD kind, BYTE* buffer, DWORD* size);
inline constexpr DWORD kPrintingApplicationKind = 0;

// With a null output: 1 and the byte count needed in *size. With an output
// of that size: 0, the job information in it and its byte count in *size.
inline constexpr char kGetJobInfoCmdName[] = "GetJobInfoCmd";
using GetJobInfoCmdFn = INT(WINAPI*)(DWORD kind, JobInfoRequest* request, BYTE* output, DWORD* size);
inline constexpr DWORD kJobInfoCommandKind = 2;
