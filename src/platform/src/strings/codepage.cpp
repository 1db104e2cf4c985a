/*
 * Converts text between UTF-16 and two narrow encodings, Windows-1252 and UTF-8, behind the
 * Windows calls for it. Both directions take the same path: check the code page and arguments,
 * check the flags, measure the input, convert it whole into a string, and let Deliver copy it out.
 * A size query in UTF-8 skips the conversion and only counts. Failures go through Fail, whose 0 is
 * also the calls' own failure result.
 */
#include "base/faults.h"
#include "strings/unicode.h"

#include <win/codepage.h>
#include <win/errors.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using winplat::detail::FailNow;

// The flag rules and the converters are chosen by this, not by the code page number, so aliases of
// one page cannot behave differently.
enum class Page { kAnsi, kUtf8 };

constexpr UINT kWindows1252 = 1252;

std::optional<Page> PageOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case kWindows1252:
      return Page::kAnsi;
    case CP_UTF8:
      return Page::kUtf8;
    // Without a value the callers fail with ERROR_INVALID_PARAMETER before they look at the flags.
    default:
      return std::nullopt;
  }
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// How much of `text` fits in `room` units without cutting a character.
size_t WholeCharacters(std::u16string_view text, size_t room) {
  // Cutting a smiley's pair D83D DE00 after "a" at room 2 finds the low half at index 2 and the
  // high half at 1, so only 1 unit fits. The size test comes first because text[room] must exist.
  if (room < text.size() && room > 0 && text[room] >= 0xDC00 && text[room] <= 0xDFFF && text[room - 1] >= 0xD800 &&
      text[room - 1] <= 0xDBFF)
    --room;
  return room;
}

size_t WholeCharacters(std::string_view text, size_t room) {
  while (room > 0 && room < text.size() && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
  return room;
}

// Either the size asked for, the converted text in the caller's buffer, or
// as much as fits and ERROR_INSUFFICIENT_BUFFER.
template <class CharT>
int Deliver(const std::basic_string<CharT>& text, CharT* out, int room) {
  // The result is an int, so a longer text could not be reported truthfully.
  if (text.size() > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  int size = static_cast<int>(text.size());
  // A room of 0 asks for the size, and it is the one case where `out` may be null, so this must
  // come before any copy.
  if (room == 0) return size;
  if (size > room) {
    size_t fits = WholeCharacters(std::basic_string_view<CharT>(text), static_cast<size_t>(room));
    std::memcpy(out, text.data(), fits * sizeof(CharT));
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(out, text.data(), text.size() * sizeof(CharT));
  return size;
}

// What a call that asks for the room it needs answers, as Deliver would.
int Room(size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<int>(length);
}

// Precomposed and composite contradict each other, so a call may give either or neither but not
// both.
bool MultiByteFlagsValid(Page page, DWORD flags) {
  if (page == Page::kUtf8) return (flags & ~DWORD{MB_ERR_INVALID_CHARS}) == 0;
  DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  return (flags & ~known) == 0 && (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
}

bool WideFlagsValid(Page page, DWORD flags) {
  if (page == Page::kUtf8) return (flags & ~DWORD{WC_ERR_INVALID_CHARS}) == 0;
  DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  return (flags & ~known) == 0;
}

}  // namespace

// Must name the page that PageOf maps CP_ACP to.
UINT GetACP() { return kWindows1252; }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (FailNow("MultiByteToWideChar")) return 0;
  std::optional<Page> page = PageOf(CodePage);
  if (!page || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (!lpWideCharStr && cchWideChar != 0) || static_cast<const void*>(lpWideCharStr) == lpMultiByteStr)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!MultiByteFlagsValid(*page, dwFlags)) return Fail(ERROR_INVALID_FLAGS);
  // With -1 the terminator is converted and counted too: "ab" measures 3. An explicit length is
  // taken as it is, and no terminator is added.
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::string_view in(lpMultiByteStr, length);
  if (*page == Page::kAnsi) return Deliver(winplat::detail::AnsiToUtf16(in), lpWideCharStr, cchWideChar);
  if ((dwFlags & MB_ERR_INVALID_CHARS) && !winplat::detail::IsValidUtf8(in)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (cchWideChar == 0) return Room(winplat::detail::Utf16LengthOfUtf8(in));
  return Deliver(winplat::detail::Utf8ToUtf16(in), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (FailNow("WideCharToMultiByte")) return 0;
  std::optional<Page> page = PageOf(CodePage);
  if (!page || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (!lpMultiByteStr && cbMultiByte != 0) || static_cast<const void*>(lpMultiByteStr) == lpWideCharStr)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!WideFlagsValid(*page, dwFlags)) return Fail(ERROR_INVALID_FLAGS);
  size_t length = cchWideChar;
  if (cchWideChar == -1) {
    length = 0;
    while (lpWideCharStr[length]) ++length;
    ++length;
  }
  std::u16string_view in(lpWideCharStr, length);
  if (*page == Page::kAnsi) {
    bool used = false;
    std::string out = winplat::detail::Utf16ToAnsi(in, lpDefaultChar ? *lpDefaultChar : '?', &used);
    // Written before Deliver runs, so the caller learns of replaced characters on a size query or
    // a short buffer as well.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    return Deliver(out, lpMultiByteStr, cbMultiByte);
  }
  // UTF-8 can encode every character, so the default-character arguments are refused, not ignored.
  if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
  if ((dwFlags & WC_ERR_INVALID_CHARS) && !winplat::detail::IsValidUtf16(in)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (cbMultiByte == 0) return Room(winplat::detail::Utf8LengthOfUtf16(in));
  return Deliver(winplat::detail::Utf16ToUtf8(in), lpMultiByteStr, cbMultiByte);
}
