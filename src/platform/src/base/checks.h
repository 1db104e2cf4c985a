// Debug-build checks for misuse that Windows lets pass silently or punishes
// later with corrupted memory: they say what went wrong at the moment it
// happens. Release builds keep Windows' behaviour.
#pragma once

namespace winplat::detail {

#ifdef NDEBUG
inline constexpr bool kDebugChecks = false;
#else
inline constexpr bool kDebugChecks = true;
#endif

// Writes "winplat: <message>" to standard error.
void ReportMisuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, then aborts: for misuse after which nothing can be trusted.
[[noreturn]] void AbortOnMisuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace winplat::detail
