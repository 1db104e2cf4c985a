/*
 * Implements the StringCch and StringCb calls, whose sizes are in characters and in bytes, over a
 * few templates shared by the wide and narrow forms. The public functions only convert sizes and
 * gather arguments; the templates check the destination first, then the other arguments, and do
 * the work. Copying, appending and printing all end in CopyCut, so a text that is too long is kept
 * as far as it fits, terminated, and reported with STRSAFE_E_INSUFFICIENT_BUFFER.
 */
#include "strings/format.h"

#include <win/strsafe.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t kMaxCch = STRSAFE_MAX_CCH;
// Marks a call that has no count of its own. It lies above kMaxCch, so the count checks must let
// it through explicitly.
constexpr size_t kUnbounded = SIZE_MAX;

// The upper limit also catches sizes that went negative in the caller's arithmetic and became huge
// as size_t. CopyCut relies on the size being at least 1, since it computes cchDest - 1.
template <class CharT>
bool DestinationValid(const CharT* dest, size_t cchDest) {
  return dest && cchDest > 0 && cchDest <= kMaxCch;
}

// A bad argument other than the buffer itself leaves the destination empty,
// so a caller that ignores the result still holds a terminated string.
template <class CharT>
HRESULT Invalid(CharT* dest, size_t cchDest) {
  if (DestinationValid(dest, cchDest)) dest[0] = 0;
  return STRSAFE_E_INVALID_PARAMETER;
}

// Returns max when no terminator lies within it, which the callers take as unterminated text.
template <class CharT>
size_t BoundedLength(const CharT* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

// Copies up to `most` units of src, cut to the buffer, and terminates.
template <class CharT>
HRESULT CopyCut(CharT* dest, size_t cchDest, const CharT* src, size_t most) {
  size_t i = 0;
  for (; i < cchDest - 1 && i < most && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  // It is a cut only if the buffer, and not the count, stopped the copy. For a buffer of 4,
  // "hello" gives "hel" and an error, while "abc" fits exactly. With most at 3, "hello" also gives
  // "hel" but succeeds, and src[3] is not read, as the source may end there.
  bool cut = i == cchDest - 1 && i < most && src[i];
  return cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

template <class CharT>
HRESULT Copy(CharT* dest, size_t cchDest, const CharT* src, size_t most) {
  if (!DestinationValid(dest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  if (!src || (most != kUnbounded && most > kMaxCch)) return Invalid(dest, cchDest);
  return CopyCut(dest, cchDest, src, most);
}

template <class CharT>
HRESULT Cat(CharT* dest, size_t cchDest, const CharT* src, size_t most) {
  if (!DestinationValid(dest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  size_t used = BoundedLength(dest, cchDest);
  // Unlike Copy, a bad argument here leaves the destination as it was, so text already gathered is
  // not lost. When used equals cchDest there is no terminator to append at.
  if (used == cchDest || !src || (most != kUnbounded && most > kMaxCch)) return STRSAFE_E_INVALID_PARAMETER;
  // used is below cchDest here, so at least one unit remains for the terminator.
  return CopyCut(dest + used, cchDest - used, src, most);
}

template <class CharT>
HRESULT Length(const CharT* psz, size_t cchMax, size_t* pcchLength) {
  // Bad arguments set n to cchMax, which then fails the same n < cchMax test as a text without a
  // terminator inside the limit.
  size_t n = psz && cchMax > 0 && cchMax <= kMaxCch ? BoundedLength(psz, cchMax) : cchMax;
  bool ok = psz && cchMax > 0 && n < cchMax;
  // The length is zeroed on failure, so a caller that skips the result does not read a stale
  // value.
  if (pcchLength) *pcchLength = ok ? n : 0;
  return ok ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

template <class CharT>
HRESULT Print(CharT* dest, size_t cchDest, const CharT* format, va_list args) {
  if (!DestinationValid(dest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  std::basic_string<CharT> text;
  bool ok;
  // Running out of memory is reported as an invalid parameter, so no bad_alloc passes through the
  // HRESULT interface.
  try {
    ok = winplat::detail::FormatV(text, format, args);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) return Invalid(dest, cchDest);
  // Makes size() count a terminator, so CopyCut stops at a zero unit and not at the count.
  text.push_back(0);
  return CopyCut(dest, cchDest, text.c_str(), text.size());
}

}  // namespace

HRESULT StringCchCopyW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc) {
  return Copy(pszDest, cchDest, pszSrc, kUnbounded);
}

HRESULT StringCchCopyNW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc, size_t cchToCopy) {
  return Copy(pszDest, cchDest, pszSrc, cchToCopy);
}

HRESULT StringCchCatW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc) {
  return Cat(pszDest, cchDest, pszSrc, kUnbounded);
}

HRESULT StringCchCatNW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszSrc, size_t cchToAppend) {
  return Cat(pszDest, cchDest, pszSrc, cchToAppend);
}

HRESULT StringCchLengthW(STRSAFE_LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
  return Length(psz, cchMax, pcchLength);
}

HRESULT StringCchVPrintfW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszFormat, va_list argList) {
  return Print(pszDest, cchDest, pszFormat, argList);
}

HRESULT StringCchPrintfW(STRSAFE_LPWSTR pszDest, size_t cchDest, STRSAFE_LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  // Print consumes args, so the list is ended only after it returns and is not used again.
  HRESULT hr = Print(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCchCopyA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc) {
  return Copy(pszDest, cchDest, pszSrc, kUnbounded);
}

HRESULT StringCchCopyNA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc, size_t cchToCopy) {
  return Copy(pszDest, cchDest, pszSrc, cchToCopy);
}

HRESULT StringCchCatA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszSrc) {
  return Cat(pszDest, cchDest, pszSrc, kUnbounded);
}

HRESULT StringCchLengthA(STRSAFE_LPCSTR psz, size_t cchMax, size_t* pcchLength) {
  return Length(psz, cchMax, pcchLength);
}

HRESULT StringCchVPrintfA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszFormat, va_list argList) {
  return Print(pszDest, cchDest, pszFormat, argList);
}

HRESULT StringCchPrintfA(STRSAFE_LPSTR pszDest, size_t cchDest, STRSAFE_LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = Print(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCbCopyW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszSrc) {
  // The division rounds down: 7 bytes hold 3 whole WCHARs, and a single byte becomes size 0, which
  // is refused. The STRSAFE_MAX_CCH limit is thus applied to units, not bytes.
  return Copy(pszDest, cbDest / sizeof(WCHAR), pszSrc, kUnbounded);
}

HRESULT StringCbCatW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszSrc) {
  return Cat(pszDest, cbDest / sizeof(WCHAR), pszSrc, kUnbounded);
}

HRESULT StringCbLengthW(STRSAFE_LPCWSTR psz, size_t cbMax, size_t* pcbLength) {
  HRESULT hr = Length(psz, cbMax / sizeof(WCHAR), pcbLength);
  // Length counted units: 3 become 6 bytes, without the terminator. After a failure the value is 0
  // and stays 0.
  if (pcbLength) *pcbLength *= sizeof(WCHAR);
  return hr;
}

HRESULT StringCbPrintfW(STRSAFE_LPWSTR pszDest, size_t cbDest, STRSAFE_LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = Print(pszDest, cbDest / sizeof(WCHAR), pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCbCopyA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszSrc) {
  // A char is one byte, so the byte size serves as the character count without conversion.
  return Copy(pszDest, cbDest, pszSrc, kUnbounded);
}

HRESULT StringCbCatA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszSrc) {
  return Cat(pszDest, cbDest, pszSrc, kUnbounded);
}

HRESULT StringCbPrintfA(STRSAFE_LPSTR pszDest, size_t cbDest, STRSAFE_LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = Print(pszDest, cbDest, pszFormat, args);
  va_end(args);
  return hr;
}
