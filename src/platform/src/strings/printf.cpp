// The C runtime's bounded printf family over the layer's one formatter.
#include "strings/format.h"

#include <win/strings.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

using winplat::detail::FormatV;

// The count the unbounded forms pass: the text must fit whole.
constexpr size_t kWhole = SIZE_MAX - 1;

// Turns a failed allocation into the same false that a bad format gives, so that no bad_alloc
// escapes through the C-style entry points. The callers discard the partly built text on false.
template <class CharT>
bool FormatText(std::basic_string<CharT>& out, const CharT* format, va_list args) {
  try {
    return FormatV(out, format, args);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int Refuse(int error) {
  errno = error;
  return -1;
}

// Formats the whole text just to count it. The result leaves out the terminator, so a caller
// sizing a buffer from it must add one.
template <class CharT>
int Measure(const CharT* format, va_list args) {
  std::basic_string<CharT> text;
  if (!FormatText(text, format, args)) return Refuse(EINVAL);
  // The length goes back as an int, and one above INT_MAX could come out negative and pass for an
  // error.
  return text.size() > static_cast<size_t>(INT_MAX) ? Refuse(ERANGE) : static_cast<int>(text.size());
}

// Needs length to be below the buffer's size, because the terminator goes in at buffer[length].
// FormatBounded checks this on each path before calling.
template <class CharT>
int Place(CharT* buffer, const std::basic_string<CharT>& text, size_t length) {
  std::memcpy(buffer, text.data(), length * sizeof(CharT));
  buffer[length] = 0;
  return static_cast<int>(length);
}

// count is the most the caller lets through (_TRUNCATE: what fits). A text
// longer than count is cut there and the result is -1; a text that
// overruns the buffer without count allowing a cut is refused with the
// buffer left empty.
template <class CharT>
int FormatBounded(CharT* buffer, size_t size, size_t count, const CharT* format, va_list args) {
  // There is no room even for a terminator here, so nothing is written.
  if (!buffer || size == 0) return Refuse(EINVAL);
  std::basic_string<CharT> text;
  if (!FormatText(text, format, args) || text.size() > static_cast<size_t>(INT_MAX)) {
    buffer[0] = 0;
    return Refuse(EINVAL);
  }
  // With size 4 and the text "hello", _TRUNCATE gives a limit of 3, stores "hel" and returns -1. A
  // count of 2 stores "he" and also returns -1. A count of 10 does not allow a cut inside the
  // buffer, so the text is refused.
  size_t limit = count == _TRUNCATE ? size - 1 : count;
  if (limit < size) {
    if (text.size() <= limit) return Place(buffer, text, text.size());
    // A cut that the caller allowed returns -1 but leaves errno alone, unlike the refusals.
    Place(buffer, text, limit);
    return -1;
  }
  // Here count reaches to the end of the buffer or beyond, so only the buffer's size matters; the
  // strict comparison keeps one unit for the terminator.
  if (text.size() < size) return Place(buffer, text, text.size());
  buffer[0] = 0;
  return Refuse(ERANGE);
}

}  // namespace

// kWhole differs from _TRUNCATE, so a text that is too long empties the buffer and fails with
// ERANGE instead of being cut.
int vswprintf_s(WCHAR* buffer, size_t sizeOfBuffer, const WCHAR* format, va_list argptr) {
  return FormatBounded(buffer, sizeOfBuffer, kWhole, format, argptr);
}

int swprintf_s(WCHAR* buffer, size_t sizeOfBuffer, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vswprintf_s(buffer, sizeOfBuffer, format, args);
  va_end(args);
  return r;
}

int _vsnwprintf_s(WCHAR* buffer, size_t sizeOfBuffer, size_t count, const WCHAR* format, va_list argptr) {
  return FormatBounded(buffer, sizeOfBuffer, count, format, argptr);
}

int _snwprintf_s(WCHAR* buffer, size_t sizeOfBuffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnwprintf_s(buffer, sizeOfBuffer, count, format, args);
  va_end(args);
  return r;
}

// Reads the arguments through the caller's va_list, which must be started afresh before the same
// arguments are formatted into a buffer.
int _vscwprintf(const WCHAR* format, va_list argptr) { return Measure(format, argptr); }

int _scwprintf(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vscwprintf(format, args);
  va_end(args);
  return r;
}

int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list argptr) {
  return FormatBounded(buffer, sizeOfBuffer, kWhole, format, argptr);
}

int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vsprintf_s(buffer, sizeOfBuffer, format, args);
  va_end(args);
  return r;
}

int _vsnprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, va_list argptr) {
  return FormatBounded(buffer, sizeOfBuffer, count, format, argptr);
}

int _snprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnprintf_s(buffer, sizeOfBuffer, count, format, args);
  va_end(args);
  return r;
}

int _vscprintf(const char* format, va_list argptr) { return Measure(format, argptr); }

int _scprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vscprintf(format, args);
  va_end(args);
  return r;
}
