/*
 * Keeps a constant table of locales and finds a row by its numeric id. The table and the string
 * literals it points at have static storage, so a row handed out stays valid for the life of the
 * program, needs no freeing and can be read from several threads without a lock. Each row is
 * filled by position in the field order of LocaleRow, and the text fields share one type, so two
 * swapped strings would still compile. The ids are distinct, which leaves the order of the rows
 * without effect on a search.
 */
#include "strings/locales.h"

#include <iterator>

namespace winplat::detail {
namespace {

// Canada's country code is 2, not 1: Windows tells it apart from the United
// States that way.
constexpr LocaleRow kLocales[] = {
    {0x0409, u"en-US", u"en", u"US", u"ENU", u"USA", u"English", u"United States", 1, 1, u"."},
    {0x0809, u"en-GB", u"en", u"GB", u"ENG", u"GBR", u"English", u"United Kingdom", 44, 0, u"."},
    {0x0C09, u"en-AU", u"en", u"AU", u"ENA", u"AUS", u"English", u"Australia", 61, 0, u"."},
    {0x1009, u"en-CA", u"en", u"CA", u"ENC", u"CAN", u"English", u"Canada", 2, 0, u"."},
    {0x1409, u"en-NZ", u"en", u"NZ", u"ENZ", u"NZL", u"English", u"New Zealand", 64, 0, u"."},
    {0x1809, u"en-IE", u"en", u"IE", u"ENI", u"IRL", u"English", u"Ireland", 353, 0, u"."},
    {0x0407, u"de-DE", u"de", u"DE", u"DEU", u"DEU", u"German", u"Germany", 49, 0, u","},
    {0x0C07, u"de-AT", u"de", u"AT", u"DEA", u"AUT", u"German", u"Austria", 43, 0, u","},
    {0x0807, u"de-CH", u"de", u"CH", u"DES", u"CHE", u"German", u"Switzerland", 41, 0, u"."},
    {0x040C, u"fr-FR", u"fr", u"FR", u"FRA", u"FRA", u"French", u"France", 33, 0, u","},
    {0x080C, u"fr-BE", u"fr", u"BE", u"FRB", u"BEL", u"French", u"Belgium", 32, 0, u","},
    {0x0C0C, u"fr-CA", u"fr", u"CA", u"FRC", u"CAN", u"French", u"Canada", 2, 0, u","},
    {0x100C, u"fr-CH", u"fr", u"CH", u"FRS", u"CHE", u"French", u"Switzerland", 41, 0, u"."},
    {0x0410, u"it-IT", u"it", u"IT", u"ITA", u"ITA", u"Italian", u"Italy", 39, 0, u","},
    {0x0810, u"it-CH", u"it", u"CH", u"ITS", u"CHE", u"Italian", u"Switzerland", 41, 0, u"."},
    {0x040A, u"es-ES_tradnl", u"es", u"ES", u"ESP", u"ESP", u"Spanish", u"Spain", 34, 0, u","},
    {0x080A, u"es-MX", u"es", u"MX", u"ESM", u"MEX", u"Spanish", u"Mexico", 52, 0, u"."},
    {0x0C0A, u"es-ES", u"es", u"ES", u"ESN", u"ESP", u"Spanish", u"Spain", 34, 0, u","},
    {0x0413, u"nl-NL", u"nl", u"NL", u"NLD", u"NLD", u"Dutch", u"Netherlands", 31, 0, u","},
    {0x0813, u"nl-BE", u"nl", u"BE", u"NLB", u"BEL", u"Dutch", u"Belgium", 32, 0, u","},
    {0x0416, u"pt-BR", u"pt", u"BR", u"PTB", u"BRA", u"Portuguese", u"Brazil", 55, 0, u","},
    {0x0816, u"pt-PT", u"pt", u"PT", u"PTG", u"PRT", u"Portuguese", u"Portugal", 351, 0, u","},
    {0x0411, u"ja-JP", u"ja", u"JP", u"JPN", u"JPN", u"Japanese", u"Japan", 81, 0, u"."},
    {0x0804, u"zh-CN", u"zh", u"CN", u"CHS", u"CHN", u"Chinese", u"China", 86, 0, u"."},
    {0x0404, u"zh-TW", u"zh", u"TW", u"CHT", u"TWN", u"Chinese", u"Taiwan", 886, 0, u"."},
    {0x0C04, u"zh-HK", u"zh", u"HK", u"ZHH", u"HKG", u"Chinese", u"Hong Kong SAR", 852, 0, u"."},
    {0x1004, u"zh-SG", u"zh", u"SG", u"ZHI", u"SGP", u"Chinese", u"Singapore", 65, 0, u"."},
    {0x1404, u"zh-MO", u"zh", u"MO", u"ZHM", u"MAC", u"Chinese", u"Macao SAR", 853, 0, u"."},
    {0x0412, u"ko-KR", u"ko", u"KR", u"KOR", u"KOR", u"Korean", u"Korea", 82, 0, u"."},
    {0x0419, u"ru-RU", u"ru", u"RU", u"RUS", u"RUS", u"Russian", u"Russia", 7, 0, u","},
    {0x0415, u"pl-PL", u"pl", u"PL", u"PLK", u"POL", u"Polish", u"Poland", 48, 0, u","},
    {0x0405, u"cs-CZ", u"cs", u"CZ", u"CSY", u"CZE", u"Czech", u"Czech Republic", 420, 0, u","},
    {0x041B, u"sk-SK", u"sk", u"SK", u"SKY", u"SVK", u"Slovak", u"Slovakia", 421, 0, u","},
    {0x040E, u"hu-HU", u"hu", u"HU", u"HUN", u"HUN", u"Hungarian", u"Hungary", 36, 0, u","},
    {0x041D, u"sv-SE", u"sv", u"SE", u"SVE", u"SWE", u"Swedish", u"Sweden", 46, 0, u","},
    {0x0406, u"da-DK", u"da", u"DK", u"DAN", u"DNK", u"Danish", u"Denmark", 45, 0, u","},
    {0x0414, u"nb-NO", u"nb", u"NO", u"NOR", u"NOR", u"Norwegian (Bokmål)", u"Norway", 47, 0, u","},
    {0x040B, u"fi-FI", u"fi", u"FI", u"FIN", u"FIN", u"Finnish", u"Finland", 358, 0, u","},
    {0x041F, u"tr-TR", u"tr", u"TR", u"TRK", u"TUR", u"Turkish", u"Turkey", 90, 0, u","},
    {0x0408, u"el-GR", u"el", u"GR", u"ELL", u"GRC", u"Greek", u"Greece", 30, 0, u","},
    {0x0422, u"uk-UA", u"uk", u"UA", u"UKR", u"UKR", u"Ukrainian", u"Ukraine", 380, 0, u","},
    {0x0418, u"ro-RO", u"ro", u"RO", u"ROM", u"ROU", u"Romanian", u"Romania", 40, 0, u","},
    {0x041A, u"hr-HR", u"hr", u"HR", u"HRV", u"HRV", u"Croatian", u"Croatia", 385, 0, u","},
    {0x0424, u"sl-SI", u"sl", u"SI", u"SLV", u"SVN", u"Slovenian", u"Slovenia", 386, 0, u","},
    {0x0402, u"bg-BG", u"bg", u"BG", u"BGR", u"BGR", u"Bulgarian", u"Bulgaria", 359, 0, u","},
};

}  // namespace

// Takes the id literally and walks the table from the top. A default or neutral id has no row of
// its own and gives null, so a caller that accepts such ids must turn them into a specific one
// first, as GetLocaleInfoW does through ResolveLocale. IsValidLocale passes its argument straight
// in and so answers FALSE for them.
const LocaleRow* FindLocale(LCID lcid) {
  for (const LocaleRow& row : kLocales) {
    // The whole id must match, not just its language part: 0x0407 and 0x0807 are both German, but
    // the first is Germany with a decimal comma and the second Switzerland with a point. The loop
    // variable has to stay a reference, since the address returned must be that of the table's row
    // and not of a local copy.
    if (row.lcid == lcid) return &row;
  }
  // Null is an ordinary answer here; no error code is set, and each caller reports the miss in its
  // own way.
  return nullptr;
}

}  // namespace winplat::detail
