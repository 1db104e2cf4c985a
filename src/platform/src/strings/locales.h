// The locales the platform knows, one row each, with the fields that
// GetLocaleInfoW gives.
#pragma once

#include <win/types.h>

namespace winplat::detail {

struct LocaleRow {
  LCID lcid;
  const char16_t* name;            // "en-US"
  const char16_t* iso639;          // "en"
  const char16_t* iso3166;         // "US"
  const char16_t* abbrevLanguage;  // "ENU": the language and its country
  const char16_t* abbrevCountry;   // "USA"
  const char16_t* englishLanguage;
  const char16_t* englishCountry;
  DWORD countryCode;  // the international dialling code, as Windows keeps it
  DWORD measure;      // 0 metric, 1 U.S.
  const char16_t* decimal;
};

// The row of a specific locale (no default or neutral ids); null when the
// platform does not know it.
const LocaleRow* FindLocale(LCID lcid);

}  // namespace winplat::detail
