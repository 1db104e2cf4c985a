/*
 * Decides which languages the user interface tries and in which of them a resource is loaded.
 * GetUILanguageList puts the registry's choice first, then the user's own language, the registry's
 * fallback and English, and drops languages the platform has no abbreviation for.
 * FindBestLanguageResource lets EnumResLangProc narrow down the languages a resource exists in.
 * Both start from CurrentUserLanguage, which answers from thread-local values while a
 * UserLocaleScope is open on the thread and asks the system otherwise.
 */
#include "ui_language.h"

#include <win/nls.h>
#include <win/registry.h>

namespace {

constexpr WORD kPrimaryMask = 0x3FF;
constexpr WORD kDefaultSublanguage = 0x400;
constexpr WORD kChinese = 0x04;
constexpr DWORD kEnglishUnitedStates = 1033;

// A 4-byte number of the language key.
bool ReadLanguageValue(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0;
  DWORD size = sizeof(*value);
  return key && RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
         size == sizeof(*value) && (type == REG_DWORD || type == REG_BINARY);
}

class ListBuilder {
 public:
  explicit ListBuilder(UILanguageList& list) : list_(list) {}
  void Add(DWORD lcid) {
    WCHAR abbreviation[8];
    // The last slot stays free for the end mark, so at most six languages fit. Duplicates are
    // kept.
    if (count_ + 1 < kUILanguageListLength && GetLanguageAbbreviation(lcid, abbreviation, 8)) list_[count_++] = lcid;
  }
  void AddWithDefaultSublanguage(WORD language) {
    Add(language);
    // Keeps the primary language and sets sublanguage 1: 0x0C07 (German, Austria) adds 0x0407
    // (German, Germany) as the second try.
    Add((language & kPrimaryMask) | kDefaultSublanguage);
  }
  int Finish() {
    list_[count_] = kUILanguageListEnd;
    return static_cast<int>(count_);
  }

 private:
  UILanguageList& list_;
  size_t count_ = 0;
};

DWORD AskUserCountry() {
  DWORD country = 0;
  // With LOCALE_RETURN_NUMBER the number itself is written into the buffer, whose size still
  // counts in WCHARs: 4 / 2 = 2.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&country),
                     sizeof(country) / sizeof(WCHAR)) == 0)
    return 0;
  return country;
}

struct ScopedLocale {
  bool open = false;
  WORD language = 0;
  DWORD country = 0;
};
thread_local ScopedLocale scoped;

}  // namespace

// Only the scope that finds none open on its thread reads the values, and only that one closes it
// again, so an inner scope's end leaves the outer's answers in force.
UserLocaleScope::UserLocaleScope() : outermost_(!scoped.open) {
  if (!outermost_) return;
  scoped.language = GetUserDefaultLangID();
  scoped.country = AskUserCountry();
  scoped.open = true;
}

UserLocaleScope::~UserLocaleScope() {
  if (outermost_) scoped.open = false;
}

WORD CurrentUserLanguage() { return scoped.open ? scoped.language : GetUserDefaultLangID(); }

DWORD CurrentUserCountry() { return scoped.open ? scoped.country : AskUserCountry(); }

BOOL GetLanguageAbbreviation(DWORD lcid, LPWSTR output, int length) {
  return GetLocaleInfoW(lcid, LOCALE_SABBREVLANGNAME, output, length) > 0;
}

int GetUILanguageList(UILanguageList& list) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  ListBuilder builder(list);
  DWORD value = 0;
  // Without the key both registry reads fail, and the list comes down to the user's language and
  // English.
  if (ReadLanguageValue(key, u"LanguageID", &value)) builder.AddWithDefaultSublanguage(static_cast<WORD>(value));
  builder.AddWithDefaultSublanguage(CurrentUserLanguage());
  if (ReadLanguageValue(key, u"DefaultLanguageID", &value)) builder.Add(static_cast<WORD>(value));
  builder.Add(kEnglishUnitedStates);
  if (key) RegCloseKey(key);
  return builder.Finish();
}

BOOL CALLBACK EnumResLangProc(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR lParam) {
  auto* match = reinterpret_cast<LanguageMatch*>(lParam);
  // Returning FALSE ends the enumeration; an exact match needs no further candidates.
  if (match->exact) return FALSE;
  if (language == match->wanted) {
    match->chosen = language;
    match->exact = TRUE;
    return FALSE;
  }
  if ((language & kPrimaryMask) != (match->wanted & kPrimaryMask)) return TRUE;
  // Chinese sublanguages are traditional or simplified by their 0x400 bit;
  // once one variant is chosen, only the wanted script may replace it.
  bool chineseChosen = (match->chosen & kPrimaryMask) == kChinese && (match->chosen & ~kPrimaryMask) != 0;
  // Example: wanted 0x0C04 (Hong Kong) has the 0x400 bit. If 0x0804 comes first it is chosen, and
  // 0x0404 then replaces it; in the other order 0x0804 is passed over.
  if ((language & kPrimaryMask) == kChinese && chineseChosen &&
      (language & kDefaultSublanguage) != (match->wanted & kDefaultSublanguage))
    return TRUE;
  match->chosen = language;
  return TRUE;
}

HRSRC FindBestLanguageResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
  LanguageMatch match{CurrentUserLanguage(), 0, FALSE};
  EnumResourceLanguagesW(module, type, name, EnumResLangProc, reinterpret_cast<LONG_PTR>(&match));
  // A chosen value of 0 means that no language matched. FindResourceExW takes the type before the
  // name, FindResourceW the name before the type.
  HRSRC found = match.chosen ? FindResourceExW(module, type, name, match.chosen) : nullptr;
  return found ? found : FindResourceW(module, name, type);
}
