/*
 * Keeps a table of registered trace providers and sends their messages to stderr, to an in-memory
 * capture, or to neither. Registration reads the BRNT_TRACE variable into a Session kept with the
 * provider. The write functions go through WriteWanted, which asks Wanted first, builds the text
 * only if someone will take it, and hands it to Write. One mutex guards the providers and the
 * capture; it is not recursive, so messages are built and callbacks run outside it.
 */
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/trace.h>
#include <winplat/testctl.h>

#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What a listener asked for: messages up to `level` with one of `flags`.
struct Session {
  UCHAR level = TRACE_LEVEL_NONE;
  ULONGLONG flags = 0;
  // A message with level 0 passes any session that is on, and one without flags passes any flags.
  // With level warning (3) and flags 0x4, a message of level 2 and flags 0x6 is wanted; one of
  // level 4, or with flags 0x1, is not.
  bool Wants(UCHAR l, ULONGLONG k) const {
    if (level == TRACE_LEVEL_NONE) return false;
    return (l == TRACE_LEVEL_NONE || l <= level) && (k == 0 || (k & flags) != 0);
  }
};

// The session is fixed at registration: changing the variable later affects only providers
// registered after that.
struct Provider {
  GUID id;
  Session stderrSession;  // from BRNT_TRACE when the provider registered
};

// `capturing` applies to all providers at once, whatever their own sessions say. Handles count up
// from 1, which leaves 0 free to mean "none".
struct TraceState {
  std::mutex mutex;
  std::map<REGHANDLE, Provider> providers;
  REGHANDLE next = 1;
  bool capturing = false;
  std::vector<winplat::test::TraceRecord> captured;
};

TraceState& State() {
  static TraceState* state = new TraceState;
  return *state;
}

bool ParseLevel(const std::string& text, UCHAR* level) {
  static const std::pair<const char*, UCHAR> kNames[] = {
      {"critical", TRACE_LEVEL_CRITICAL}, {"fatal", TRACE_LEVEL_FATAL},      {"error", TRACE_LEVEL_ERROR},
      {"warning", TRACE_LEVEL_WARNING},   {"info", TRACE_LEVEL_INFORMATION}, {"information", TRACE_LEVEL_INFORMATION},
      {"verbose", TRACE_LEVEL_VERBOSE}};
  for (const auto& [name, value] : kNames) {
    if (strcasecmp(text.c_str(), name) == 0) {
      *level = value;
      return true;
    }
  }
  // Only a single digit counts, so "10" is refused. "0" is a readable value that turns tracing off
  // without a warning.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') {
    *level = static_cast<UCHAR>(text[0] - '0');
    return true;
  }
  return false;
}

// BRNT_TRACE=level[:flags]. A value that cannot be read leaves tracing off
// and says so once.
Session SessionFromEnvironment() {
  Session s;
  const char* env = std::getenv("BRNT_TRACE");
  if (!env || !*env) return s;
  std::string value(env);
  // Without a colon, find gives npos and substr takes the whole value.
  std::string levelText = value.substr(0, value.find(':'));
  ULONGLONG flags = ~0ULL;
  bool ok = ParseLevel(levelText, &s.level);
  // The level is shorter than the value only when a colon follows it. "info:0x10" splits into
  // "info" and "0x10", giving flags 16; base 0 accepts hexadecimal, octal and decimal.
  if (ok && levelText.size() < value.size()) {
    std::string flagText = value.substr(levelText.size() + 1);
    char* end = nullptr;
    flags = std::strtoull(flagText.c_str(), &end, 0);
    // The number must be there and reach the end of the text: "info:" and "info:0x10z" are both
    // refused.
    ok = !flagText.empty() && end && *end == '\0';
  }
  if (!ok) {
    static std::once_flag warned;
    std::call_once(warned, [&] {
      std::fprintf(stderr,
                   "BRNT_TRACE=%s: expected a level (critical, error, warning, info, verbose or 0-5), "
                   "optionally followed by :flags; tracing stays off\n",
                   env);
    });
    // A new Session rather than `s`, whose level may already be set when only the flags were
    // unreadable.
    return Session{};
  }
  s.flags = flags;
  return s;
}

std::string GuidText(const GUID& g) {
  // The text is 38 characters and its terminator, so it fits.
  char b[40];
  std::snprintf(b, sizeof b, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return b;
}

const char* LevelName(UCHAR level) {
  switch (level) {
    case TRACE_LEVEL_CRITICAL:
      return "CRITICAL";
    case TRACE_LEVEL_ERROR:
      return "ERROR";
    case TRACE_LEVEL_WARNING:
      return "WARNING";
    case TRACE_LEVEL_INFORMATION:
      return "INFO";
    case TRACE_LEVEL_VERBOSE:
      return "VERBOSE";
    default:
      return "TRACE";
  }
}

// Formats with the "C" locale of this thread only, so that a host that set
// LC_NUMERIC still traces "1.5".
std::string FormatC(const char* format, va_list args) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // uselocale changes the calling thread alone, but for everything it does, so the previous locale
  // has to be put back before returning.
  locale_t previous = uselocale(cLocale);
  va_list again;
  // The first vsnprintf uses up `args` just to measure, so the second needs its own copy. A format
  // that fails gives an empty message.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  uselocale(previous);
  return out;
}

// Looks the handle up again because the lock was released after Wanted; a provider unregistered in
// between gives ERROR_INVALID_HANDLE. A capture takes the message whatever its level and flags,
// while stderr gets it only if the session wants it.
ULONG Write(REGHANDLE handle, UCHAR level, ULONGLONG flags, const std::string& message) {
  TraceState& t = State();
  std::lock_guard lock(t.mutex);
  auto it = t.providers.find(handle);
  if (it == t.providers.end()) return ERROR_INVALID_HANDLE;
  if (t.capturing) t.captured.push_back({GuidText(it->second.id), level, flags, message});
  if (it->second.stderrSession.Wants(level, flags)) {
    std::string line = "brnt-trace[" + std::to_string(getpid()) + "] " + LevelName(level) + " flags=0x";
    char hex[20];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(flags));
    line += hex + (": " + message) + "\n";
    // The line is put together first and written in one call under the lock, so lines from several
    // threads of this process don't mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return ERROR_SUCCESS;
}

enum class Want { UnknownHandle, No, Yes };

Want Wanted(REGHANDLE handle, UCHAR level, ULONGLONG flags) {
  TraceState& t = State();
  std::lock_guard lock(t.mutex);
  auto it = t.providers.find(handle);
  if (it == t.providers.end()) return Want::UnknownHandle;
  return t.capturing || it->second.stderrSession.Wants(level, flags) ? Want::Yes : Want::No;
}

// Writes the message that `make` gives; nothing is made for a message no one
// wants.
template <class MakeMessage>
ULONG WriteWanted(REGHANDLE handle, UCHAR level, ULONGLONG flags, MakeMessage make) {
  switch (Wanted(handle, level, flags)) {
    case Want::UnknownHandle:
      return ERROR_INVALID_HANDLE;
    case Want::No:
      return ERROR_SUCCESS;
    case Want::Yes:
      break;
  }
  // The message is made with no lock held, so slow formatting doesn't hold up other threads.
  return Write(handle, level, flags, make());
}

}  // namespace

ULONG EventRegister(LPCGUID ProviderId, PENABLECALLBACK EnableCallback, PVOID CallbackContext, PREGHANDLE RegHandle) {
  // Cleared before the checks, so a failed registration leaves 0, which no provider ever has as
  // its handle.
  if (RegHandle) *RegHandle = 0;
  if (!ProviderId || !RegHandle) return ERROR_INVALID_PARAMETER;
  Session session = SessionFromEnvironment();
  bool capturing;
  {
    TraceState& t = State();
    std::lock_guard lock(t.mutex);
    *RegHandle = t.next++;
    t.providers[*RegHandle] = {*ProviderId, session};
    capturing = t.capturing;
  }
  // Called after the lock is released, because a callback that writes a trace message would
  // otherwise deadlock. `*RegHandle` is already set by then. A running capture is announced as
  // verbose with all flags, since it takes everything.
  if (EnableCallback && (capturing || session.level != TRACE_LEVEL_NONE)) {
    UCHAR level = capturing ? TRACE_LEVEL_VERBOSE : session.level;
    ULONGLONG flags = capturing ? ~0ULL : session.flags;
    EnableCallback(ProviderId, EVENT_CONTROL_CODE_ENABLE_PROVIDER, level, flags, 0, nullptr, CallbackContext);
  }
  return ERROR_SUCCESS;
}

ULONG EventUnregister(REGHANDLE RegHandle) {
  TraceState& t = State();
  std::lock_guard lock(t.mutex);
  return t.providers.erase(RegHandle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

BOOLEAN EventProviderEnabled(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword) {
  return Wanted(RegHandle, Level, Keyword) == Want::Yes ? TRUE : FALSE;
}

ULONG EventWriteString(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword, PCWSTR String) {
  // Checked ahead of the handle, so a null string is reported as a bad parameter even when the
  // handle is unknown.
  if (!String) return ERROR_INVALID_PARAMETER;
  return WriteWanted(RegHandle, Level, Keyword, [&] { return winplat::detail::Utf16ToUtf8(String); });
}

ULONG EventWritePrintfV(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword, const char* Format, va_list Args) {
  if (!Format) return ERROR_INVALID_PARAMETER;
  // FormatC runs at most once per call, which matters because it uses up Args.
  return WriteWanted(RegHandle, Level, Keyword, [&] { return FormatC(Format, Args); });
}

ULONG EventWritePrintf(REGHANDLE RegHandle, UCHAR Level, ULONGLONG Keyword, const char* Format, ...) {
  va_list args;
  va_start(args, Format);
  ULONG rc = EventWritePrintfV(RegHandle, Level, Keyword, Format, args);
  va_end(args);
  return rc;
}

namespace winplat::test {

void CaptureTrace(bool on) {
  TraceState& t = State();
  std::lock_guard lock(t.mutex);
  // Starting a capture drops the earlier records; stopping keeps them, so they can be read
  // afterwards.
  if (on) t.captured.clear();
  t.capturing = on;
}

std::vector<TraceRecord> CapturedTrace() {
  TraceState& t = State();
  std::lock_guard lock(t.mutex);
  return t.captured;
}

}  // namespace winplat::test
