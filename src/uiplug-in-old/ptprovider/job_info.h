// The job information that the rest of the printer driver passes to the
// printer: asked of the maker's job-information library (named by the
// capability file, not part of this system) for one spooler job, and handed
// on as Base64 text. Also whether a job is a raw job still being spooled.
#pragma once

#include <job_information.h>

#include <win/types.h>

// The job's information as zero-terminated UTF-16 Base64 text in a new
// global-memory block that the caller frees, or null when the printer, the
// job, the library or its answer is missing. `size` receives the byte count
// the library reported.
LPWSTR GetJobInfoCommand(HANDLE printer, const DWORD* jobId, DWORD pagesPerSheet, DWORD* size);

// TRUE when the job can be read, is being spooled and has the data type
// "RAW" (exactly).
BOOL IsRawJobSpooling(HANDLE printer, const DWORD* jobId);

// The Base64 text of the bytes (up to the first zero byte) in a new
// global-memory block of UTF-16 characters that the caller frees; null
// without memory.
LPWSTR Base64EncodeToWide(const BYTE* bytes, DWORD count);
// The character of a 6-bit value in the standard alphabet; "=" for any
// other value.
WCHAR Base64Char(BYTE value);
