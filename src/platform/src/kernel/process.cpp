/*
 * Answers the process, thread, sleep and tick calls from Linux system calls, and scales integers
 * with a 64-bit intermediate product.
 */
#include <win/process.h>

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Not cached: a forked child's thread has a new id.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == 0xFFFFFFFF) {  // INFINITE
    // pause returns after a signal handler has run, hence the loop.
    for (;;) pause();
  }
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  // An interrupted nanosleep leaves the remaining time in `left`, so signals do not restart the
  // full wait.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

ULONGLONG GetTickCount64() {
  timespec now{};
  // Boot time counts the time the host was suspended, as Windows' tick does.
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  unsigned long long magnitude = product < 0 ? 0ULL - static_cast<unsigned long long>(product) : product;
  unsigned long long divisor = nDenominator < 0 ? 0ULL - static_cast<unsigned long long>(nDenominator)
                                                : static_cast<unsigned long long>(nDenominator);
  // Adding half the divisor rounds halves away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7
  // gives -4.
  unsigned long long quotient = (magnitude + divisor / 2) / divisor;
  // A negative result may reach 2^31 in magnitude, a positive one only 2^31 - 1.
  if (negative ? quotient > 0x80000000ULL : quotient > static_cast<unsigned long long>(INT_MAX)) return -1;
  return negative ? static_cast<int>(0LL - static_cast<long long>(quotient)) : static_cast<int>(quotient);
}
