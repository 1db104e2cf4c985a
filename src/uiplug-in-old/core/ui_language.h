// The user-interface language: the ordered list of languages to try, and
// the choice among the languages a resource is available in.
#pragma once

#include <win/resource.h>
#include <win/types.h>

inline constexpr DWORD kUILanguageListEnd = 0xFFFFFFFF;
// Two entries from the registry, two from the user's locale, the
// installation's fallback, English and the end mark.
inline constexpr size_t kUILanguageListLength = 7;
using UILanguageList = DWORD[kUILanguageListLength];

inline constexpr WCHAR kLanguageKey[] = u"SOFTWARE\\Velnora\\QDKVLG\\0.0";

// Fills the list and returns the number of entries before the end mark.
int GetUILanguageList(UILanguageList& list);

// The language's three-letter abbreviation (e.g. "DEU"); FALSE when the
// platform does not know the locale.
BOOL GetLanguageAbbreviation(DWORD lcid, LPWSTR output, int length);

// State of the choice while a resource's languages are enumerated.
struct LanguageMatch {
  WORD wanted;
  WORD chosen;
  DWORD exact;
};

// EnumResourceLanguagesW callback; lParam points to a LanguageMatch.
BOOL CALLBACK EnumResLangProc(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR lParam);

// Finds the resource in the language that best matches the user's: an
// exact match, else the last one of the same primary language, else the
// platform's own order.
HRSRC FindBestLanguageResource(HMODULE module, LPCWSTR name, LPCWSTR type);

// The user's language and country as the resource choice and the paper
// units see them: read once when the scope opens and kept on this thread
// until it closes. Asking the machine costs a database transaction, so work
// that loads hundreds of strings and papers for one document (the
// PrintCapabilities) asks once; scopes nest, an inner one keeping the
// outer's answers.
class UserLocaleScope {
 public:
  UserLocaleScope();
  ~UserLocaleScope();
  UserLocaleScope(const UserLocaleScope&) = delete;
  UserLocaleScope& operator=(const UserLocaleScope&) = delete;

 private:
  bool outermost_;
};

// The scope's answers, or the machine's outside any scope.
WORD CurrentUserLanguage();
// The user's country code (LOCALE_ICOUNTRY); 0 when the locale has none.
DWORD CurrentUserCountry();
