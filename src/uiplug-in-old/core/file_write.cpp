#include "file_write.h"

#include <win/errors.h>
#include <win/files.h>
#include <win/kernel_handles.h>
#include <win/rpc.h>
#include <win/strsafe.h>

namespace {

constexpr size_t kTemporaryPathLength = 520;
constexpr int kNameAttempts = 8;

// The path with a random tail: a name nobody can plant ahead of this write.
BOOL TemporaryName(LPCWSTR path, LPWSTR output) {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return FALSE;
  return SUCCEEDED(StringCchPrintfW(output, kTemporaryPathLength, u"%s.%08lx%04x%04x~", path,
                                    static_cast<unsigned long>(uuid.Data1), uuid.Data2, uuid.Data3));
}

// A new file under a fresh temporary name, opened by this call alone.
HANDLE CreateTemporaryFile(LPCWSTR path, LPWSTR temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!TemporaryName(path, temporary)) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

BOOL WriteAndClose(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, size, &written, nullptr) && written == size && FlushFileBuffers(file);
  DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

}  // namespace

BOOL WriteFileAtomically(LPCWSTR path, const void* data, DWORD size, BOOL replace) {
  if (!path || !path[0] || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR temporary[kTemporaryPathLength];
  HANDLE file = CreateTemporaryFile(path, temporary);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (WriteAndClose(file, data, size) && MoveFileExW(temporary, path, flags)) return TRUE;
  DWORD error = GetLastError();
  DeleteFileW(temporary);
  SetLastError(error);
  return FALSE;
}
