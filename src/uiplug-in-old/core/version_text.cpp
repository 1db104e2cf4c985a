#include "version_text.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

namespace {

constexpr WCHAR kVersionSection[] = u"Version";
constexpr DWORD kDriverVerLength = 128;
constexpr DWORD kInternalVerLength = 512;
// The longest tail of InternalVer (hyphen included) that is appended.
constexpr size_t kLongestInternalTail = 246;
constexpr size_t kDriverVerShown = 9;

// DriverVer without its last component and the full stop before it, however
// many digits the component has (a build number may have five). A text
// without a full stop is that one component and keeps nothing.
size_t DriverVerCut(LPCWSTR text, size_t length) {
  while (length > 0 && text[length - 1] != u'.') --length;
  return length > 0 ? length - 1 : 0;
}

// The position of the second hyphen outside double quotes, or -1.
ptrdiff_t SecondHyphen(LPCWSTR text, size_t length) {
  bool quoted = false;
  int hyphens = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == u'"') {
      quoted = !quoted;
    } else if (text[i] == u'-' && !quoted && ++hyphens == 2) {
      return static_cast<ptrdiff_t>(i);
    }
  }
  return -1;
}

void AppendInternalVer(LPCWSTR versionFile, LPWSTR output) {
  WCHAR internal[kInternalVerLength];
  size_t length =
      GetPrivateProfileStringW(kVersionSection, u"InternalVer", u"", internal, kInternalVerLength, versionFile);
  ptrdiff_t hyphen = SecondHyphen(internal, length);
  if (hyphen < 0 || length - static_cast<size_t>(hyphen) > kLongestInternalTail) return;
  LPCWSTR tail = internal + hyphen + 1;
  size_t tailLength = length - static_cast<size_t>(hyphen) - 1;
  if (tailLength > 0 && tail[0] == u'"') {
    ++tail;
    --tailLength;
    // Only a closing quote is dropped: a value missing it keeps its text.
    if (tailLength > 0 && tail[tailLength - 1] == u'"') --tailLength;
  }
  StringCchCatNW(output, kVersionTextLength, tail, tailLength);
}

}  // namespace

BOOL ReadVersionStrings(LPCWSTR versionFile, LPWSTR output) {
  if (!versionFile || !output) return FALSE;
  output[0] = 0;
  if (GetPrivateProfileStringW(kVersionSection, u"OptionVer", u"", output, kVersionTextLength, versionFile) > 0)
    return TRUE;
  WCHAR driverVer[kDriverVerLength];
  size_t length =
      GetPrivateProfileStringW(kVersionSection, u"DriverVer", u"", driverVer, kDriverVerLength, versionFile);
  if (length == 0) return TRUE;
  size_t kept = DriverVerCut(driverVer, length);
  if (kept > kDriverVerShown) kept = kDriverVerShown;
  StringCchCopyNW(output, kVersionTextLength, driverVer, kept);
  AppendInternalVer(versionFile, output);
  return TRUE;
}
