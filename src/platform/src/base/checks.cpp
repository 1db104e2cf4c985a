/*
 * Formats a printf-style message into a 512-byte buffer, so that a longer one is cut to 511
 * characters, and prints it as one line; one of the entry points then aborts.
 */
#include "base/checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace winplat::detail {
namespace {

void Write(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(stderr, "winplat: %s\n", text);
}

}  // namespace

void ReportMisuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(format, args);
  va_end(args);
}

void AbortOnMisuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(format, args);
  va_end(args);
  std::abort();
}

}  // namespace winplat::detail
