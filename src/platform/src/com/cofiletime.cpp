/*
 * Writes the system clock's time as a FILETIME: nanoseconds since the Unix epoch become 100 ns
 * ticks, are moved to the 1601 epoch and split into two 32-bit halves. A failure leaves the output
 * untouched.
 */
#include "base/faults.h"

#include <win/com.h>

#include <chrono>

HRESULT CoFileTimeNow(FILETIME* lpFileTime) {
  if (!lpFileTime) return E_INVALIDARG;
  if (auto f = winplat::detail::TakeFault("CoFileTimeNow")) return f->hr;
  // 100 ns intervals between 1601-01-01 and the Unix epoch.
  constexpr unsigned long long kEpochOffset = 116444736000000000ULL;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  unsigned long long ticks =
      kEpochOffset +
      static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
  lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
  lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return S_OK;
}
