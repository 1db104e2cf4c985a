/*
 * Answers the Windows calls about the current user's locale, language and name, and about the
 * fields of a given locale. The default-locale calls all lead back to the user's settings kept
 * elsewhere in the platform; the system and thread locales are the user's own. GetLocaleInfoW
 * resolves the default ids, finds the table row, then reads the field as a number or as text.
 * Failures go out as 0 or FALSE, mostly with the last error set.
 */
#include "base/faults.h"
#include "files/machine.h"
#include "strings/locales.h"

#include <win/errors.h>
#include <win/nls.h>

#include <cstring>
#include <optional>
#include <string>

using winplat::detail::FailNow;
using winplat::detail::FindLocale;
using winplat::detail::LocaleRow;

namespace {

// The default ids stand for the user's (or the system's) locale.
LCID ResolveLocale(LCID lcid) {
  // The neutral id is treated as the user default, so a caller passing 0 gets the user's locale
  // instead of a failed lookup.
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_NEUTRAL) return GetUserDefaultLCID();
  if (lcid == LOCALE_SYSTEM_DEFAULT) return GetSystemDefaultLCID();
  return lcid;
}

// Doubles as the test for whether a field is numeric at all: nullopt sends TextField on to the
// strings and makes a LOCALE_RETURN_NUMBER request fail.
std::optional<DWORD> NumberField(const LocaleRow& row, LCTYPE field) {
  switch (field) {
    case LOCALE_ICOUNTRY:
      return row.countryCode;
    case LOCALE_IMEASURE:
      return row.measure;
    default:
      return std::nullopt;
  }
}

std::optional<std::u16string> TextField(const LocaleRow& row, LCTYPE field) {
  if (auto n = NumberField(row, field)) {
    // Numeric fields read as text become decimal digits, so France's country code 33 is u"33". The
    // digits are ASCII, which lets them widen unit by unit.
    std::string digits = std::to_string(*n);
    return std::u16string(digits.begin(), digits.end());
  }
  switch (field) {
    case LOCALE_SABBREVLANGNAME:
      return row.abbrevLanguage;
    case LOCALE_SABBREVCTRYNAME:
      return row.abbrevCountry;
    case LOCALE_SDECIMAL:
      return row.decimal;
    case LOCALE_SISO639LANGNAME:
      return row.iso639;
    case LOCALE_SISO3166CTRYNAME:
      return row.iso3166;
    case LOCALE_SNAME:
      return row.name;
    case LOCALE_SENGLANGUAGE:
      return row.englishLanguage;
    case LOCALE_SENGCOUNTRY:
      return row.englishCountry;
    default:
      return std::nullopt;
  }
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

LCID GetUserDefaultLCID() { return winplat::detail::UserLocale(); }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }
LANGID GetUserDefaultUILanguage() { return winplat::detail::UserUILanguage(); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }
LANGID GetSystemDefaultUILanguage() { return GetUserDefaultUILanguage(); }
LCID GetThreadLocale() { return GetUserDefaultLCID(); }

BOOL IsValidLocale(LCID Locale, DWORD) { return FindLocale(Locale) ? TRUE : FALSE; }

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  if (FailNow("GetLocaleInfoW")) return 0;
  // A null buffer is accepted only with size 0, the form that asks for the needed size.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return Fail(ERROR_INVALID_PARAMETER);
  const LocaleRow* row = FindLocale(ResolveLocale(Locale));
  if (!row) return Fail(ERROR_INVALID_PARAMETER);
  // No user overrides are kept, so asking to skip them changes nothing.
  LCTYPE field = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);

  if (LCType & LOCALE_RETURN_NUMBER) {
    auto number = NumberField(*row, field);
    if (!number) return Fail(ERROR_INVALID_FLAGS);
    // Sizes are counted in WCHARs even for a binary number: a 4-byte DWORD fills 2 of them.
    constexpr int kChars = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kChars;
    if (cchData < kChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Copied as bytes because a WCHAR buffer need not be aligned for a DWORD.
    std::memcpy(lpLCData, &*number, sizeof(DWORD));
    return kChars;
  }

  auto text = TextField(*row, field);
  if (!text) return Fail(ERROR_INVALID_FLAGS);
  // The terminator is counted, so u"en-US" needs 6.
  int needed = static_cast<int>(text->size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpLCData, text->c_str(), needed * sizeof(WCHAR));
  return needed;
}

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (FailNow("GetUserNameW")) return FALSE;
  if (!pcbBuffer || (*pcbBuffer > 0 && !lpBuffer)) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name = winplat::detail::UserName();
  DWORD needed = static_cast<DWORD>(name.size()) + 1;
  // With size 0 and no buffer this branch is always taken, since needed is at least 1; the copy
  // below therefore has a real buffer. The count handed back includes the terminator on failure
  // and on success alike.
  if (*pcbBuffer < needed) {
    *pcbBuffer = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcbBuffer = needed;
  return TRUE;
}
