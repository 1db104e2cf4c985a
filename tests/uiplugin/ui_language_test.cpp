// The UI language list, the choice of a resource's language, string blocks
// and resource libraries in the user's language, on a test machine.
#include "ui_language.h"
#include "localized_resources.h"
#include "machine_fixture.h"
#include "model_helpers.h"

#include <win/errors.h>
#include <win/module.h>
#include <win/registry.h>
#include <win/resource.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LanguageTest : public brnt::testing::MachineTest {
 protected:
  // A value that is not given is not written, so the key can exist with either value missing. The
  // ASSERT leaves this helper and not the calling test.
  void SetLanguageKey(std::optional<DWORD> languageId, std::optional<DWORD> defaultId) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (languageId) RegSetValueExW(key, u"LanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*languageId), 4);
    if (defaultId)
      RegSetValueExW(key, u"DefaultLanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*defaultId), 4);
    RegCloseKey(key);
  }
  void SetPattern(const std::u16string& library, const std::u16string& pattern) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value's name is the library's full path and its data is the pattern. The size is in
    // bytes and includes the terminator: TstLng%s.DLL has 12 characters and takes 26 bytes.
    RegSetValueExW(key, library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(pattern.c_str()),
                   static_cast<DWORD>((pattern.size() + 1) * 2));
    RegCloseKey(key);
  }
  // Copies a built library onto drive C as `folder`\`name`.so.
  void PlaceLibrary(const char* built, const std::string& folder, const std::string& name) {
    fs::path dir = machine_.drive() / folder;
    fs::create_directories(dir);
    // The file can be placed under a name other than the one it was built with, and an existing
    // copy is replaced, so a test can put back a library it removed.
    fs::copy_file(brnt::testing::BinDir() / (std::string(built) + ".so"), dir / (name + ".so"),
                  fs::copy_options::overwrite_existing);
  }
  // The text is filled in beforehand, so a call that finds no string and leaves the buffer alone
  // shows up as "(untouched)" and differs from one that writes an empty text.
  static std::u16string String(HMODULE module, UINT id) {
    WCHAR text[64] = u"(untouched)";
    LoadLocalizedString(module, id, text, 64);
    return text;
  }

  // The returned count leaves out the end mark, which stands at list[n]; the vector holds just the
  // languages before it.
  std::vector<DWORD> List() {
    UILanguageList list;
    int n = GetUILanguageList(list);
    EXPECT_EQ(list[n], kUILanguageListEnd);
    return std::vector<DWORD>(list, list + n);
  }
};

// The order is LanguageID, the user's locale, DefaultLanguageID and last 1033. The first two are
// each followed by their primary language with sublanguage 1, so 0x0804 brings 0x0404 and 0x0407
// brings itself again. The default stands alone, which is why the second row has a single 0x0409
// before 1033.
TEST_F(LanguageTest, LanguageList) {
  struct Row {
    const char* name;
    LCID userLocale;
    bool key;
    std::optional<DWORD> languageId, defaultId;
    std::vector<DWORD> list;
  } rows[] = {
      {"no key, German user", 0x0407, false, {}, {}, {0x0407, 0x0407, 1033}},
      {"key with both values", 0x0407, true, 0x040C, 0x0409, {0x040C, 0x040C, 0x0407, 0x0407, 0x0409, 1033}},
      {"key without values", 0x0407, true, {}, {}, {0x0407, 0x0407, 1033}},
      {"Chinese (PRC) user", 0x0804, false, {}, {}, {0x0804, 0x0404, 1033}},
      {"Chinese (Hong Kong) language", 0x0409, true, 0x0C04, {}, {0x0C04, 0x0404, 0x0409, 0x0409, 1033}},
      {"unknown languages are left out", 0x0409, true, 0x7E7E, 0x0B0B, {0x0409, 0x0409, 1033}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The key of the row before has to go first, or its values would remain in a row that sets
    // none.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kLanguageKey);
    if (row.key) SetLanguageKey(row.languageId, row.defaultId);
    winplat::test::SetUserLocale(row.userLocale);
    EXPECT_EQ(List(), row.list);
  }
}

TEST_F(LanguageTest, LanguageIdOfTheWrongSizeIsSkipped) {
  winplat::test::SetUserLocale(0x0407);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // 0x040C is a language the list accepts when it is stored as a DWORD, so here it is left out for
  // how it is stored and not for being unknown.
  WORD shortId = 0x040C;
  RegSetValueExW(key, u"LanguageID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&shortId), 2);
  RegCloseKey(key);
  EXPECT_EQ(List(), (std::vector<DWORD>{0x0407, 0x0407, 1033}));
}

// The callback is run by hand over a list of languages, without a module. The primary language is
// the low ten bits, so 0x0C07 and 0x0807 both belong to 7. In the last row 0x0C04 comes later and
// still does not replace 0x0404, unlike 0x1004, which does when simplified Chinese is wanted.
TEST(EnumResLangProc, ChoiceRules) {
  struct Row {
    const char* name;
    WORD wanted;
    std::vector<WORD> available;  // ascending, as the enumeration gives them
    WORD chosen;
    bool exact;
  } rows[] = {
      {"exact match", 0x0407, {0x0407, 0x0409}, 0x0407, true},
      {"exact match stops the search", 0x0807, {0x0407, 0x0807, 0x0C07}, 0x0807, true},
      {"same primary, the later wins", 0x0C07, {0x0407, 0x0807}, 0x0807, false},
      {"other languages are not chosen", 0x0407, {0x0409, 0x040C}, 0, false},
      {"traditional wanted, simplified then Hong Kong", 0x0404, {0x0804, 0x0C04}, 0x0C04, false},
      {"simplified wanted keeps simplified", 0x0804, {0x0404, 0x1004}, 0x1004, false},
      {"simplified wanted, traditional only", 0x0804, {0x0404, 0x0C04}, 0x0404, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LanguageMatch match{row.wanted, 0, FALSE};
    for (WORD language : row.available) {
      // A false return ends the enumeration, as it does for the system's own. After the exact
      // 0x0807 this keeps the later 0x0C07, of the same primary language, from being offered.
      if (!EnumResLangProc(nullptr, RT_STRING, MAKEINTRESOURCEW(1), language, reinterpret_cast<LONG_PTR>(&match)))
        break;
    }
    EXPECT_EQ(match.chosen, row.chosen);
    EXPECT_EQ(match.exact != 0, row.exact);
  }
}

// Strings are stored in blocks of 16, so id 37 is string 5 of block 37 / 16 + 1 = 3. The language
// is chosen for the whole block: a German user gets the German block 3, and string 36, which is
// missing there, is not fetched from the English one.
TEST_F(LanguageTest, StringsInTheBestLanguage) {
  PlaceLibrary("TstLngLOC", "Drv", "TstLngLOC");
  HMODULE module = LoadLibraryExW(u"C:\\Drv\\TstLngLOC.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  struct Row {
    const char* name;
    LCID user;
    UINT id;
    std::u16string text;
  } rows[] = {
      {"block 3, string 5, English", 0x0409, 37, u"Thirty-seven"},
      {"block 3, string 5, German", 0x0407, 37, u"Siebenunddreissig"},
      {"neighbour in the same block", 0x0409, 36, u"Thirty-six"},
      {"string only in English, German block chosen", 0x0407, 36, u"(untouched)"},
      {"empty string", 0x0409, 35, u"(untouched)"},
      {"missing string in a present block", 0x0409, 38, u"(untouched)"},
      {"missing block", 0x0409, 500, u"(untouched)"},
      {"traditional user gets Hong Kong", 0x0404, 100, u"zh-HK"},
      {"simplified user gets PRC", 0x0804, 100, u"zh-CN"},
      {"Swiss German user gets German", 0x0807, 1, u"loc-de"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    winplat::test::SetUserLocale(row.user);
    EXPECT_EQ(String(module, row.id), row.text);
  }
  FreeLibrary(module);
}

// A document's strings and papers follow the locale it began with; the
// next document sees a change made meanwhile.
TEST_F(LanguageTest, LocaleScopeKeepsItsAnswersUntilItCloses) {
  PlaceLibrary("TstLngLOC", "Drv", "TstLngLOC");
  HMODULE module = LoadLibraryExW(u"C:\\Drv\\TstLngLOC.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  winplat::test::SetUserLocale(0x0407);
  {
    UserLocaleScope document;
    // The locale changes while the scope is open, and the string, the country and the inch setting
    // must all still answer for German.
    winplat::test::SetUserLocale(0x0409);
    EXPECT_EQ(String(module, 37), u"Siebenunddreissig");
    EXPECT_EQ(CurrentUserCountry(), 49u);
    EXPECT_FALSE(IsInchLocale());
    {
      // A nested scope takes over the answers of the outer one and does not read the changed
      // locale.
      UserLocaleScope inner;
      EXPECT_EQ(String(module, 37), u"Siebenunddreissig");
    }
    // The inner scope closing leaves the document's answers in place.
    EXPECT_EQ(String(module, 37), u"Siebenunddreissig");
  }
  // With the outer scope closed the English locale set earlier takes effect, without being set
  // again.
  EXPECT_EQ(String(module, 37), u"Thirty-seven");
  EXPECT_EQ(CurrentUserCountry(), 1u);
  EXPECT_TRUE(IsInchLocale());
  FreeLibrary(module);
}

TEST_F(LanguageTest, StringIsCutToTheBuffer) {
  PlaceLibrary("TstLngLOC", "Drv", "TstLngLOC");
  HMODULE module = LoadLibraryExW(u"C:\\Drv\\TstLngLOC.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  winplat::test::SetUserLocale(0x0409);
  // Five characters hold four letters and the terminator, and the returned count leaves the
  // terminator out. With room for one there is just the terminator and a count of 0; with a size
  // of 0 nothing may be written at all.
  WCHAR text[5] = u"####";
  EXPECT_EQ(LoadLocalizedString(module, 37, text, 5), 4);
  EXPECT_EQ(std::u16string(text), u"Thir");
  WCHAR one[1] = {u'#'};
  EXPECT_EQ(LoadLocalizedString(module, 37, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  WCHAR none[1] = {u'#'};
  EXPECT_EQ(LoadLocalizedString(module, 37, none, 0), 0);
  EXPECT_EQ(none[0], u'#');
  FreeLibrary(module);
}

TEST_F(LanguageTest, ResourceLibraryByPattern) {
  winplat::test::SetUserLocale(0x0407);
  PlaceLibrary("TstLngLOC", "Drv", "TstLng");
  PlaceLibrary("TstLngLOC", "Drv", "TstLngLOC");
  PlaceLibrary("TstLngDEU", "Drv", "TstLngDEU");
  // A German library also stands in the other folder, so a pattern that was followed out of Drv
  // would find it and answer "deu" instead of "loc-de".
  PlaceLibrary("TstLngDEU", "Other", "TstLngDEU");
  struct Row {
    const char* name;
    std::optional<std::u16string> pattern;
    bool removeGerman;
    std::u16string string1;
  } rows[] = {
      {"no pattern: the library itself", {}, false, u"loc-de"},
      {"pattern in the language", u"C:\\Drv\\TstLng%s.DLL", false, u"deu"},
      {"pattern as a plain name", u"TstLng%s.DLL", false, u"deu"},
      {"pattern in the neutral form", u"C:\\Drv\\TstLng%s.DLL", true, u"loc-de"},
      {"pattern naming another folder is ignored", u"C:\\Other\\TstLng%s.DLL", false, u"loc-de"},
      {"pattern climbing out is ignored", u"C:\\Drv\\..\\Other\\TstLng%s.DLL", false, u"loc-de"},
      {"a second %s stays text", u"C:\\Drv\\TstLng%s%s.DLL", false, u"(no library)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kLanguageKey);
    if (row.pattern) SetPattern(u"C:\\Drv\\TstLng.DLL", *row.pattern);
    // With the German file gone the pattern's language form finds nothing and the neutral LOC form
    // has to serve. The file is put back at the end of the row, because later rows rely on the
    // same folder.
    if (row.removeGerman) fs::remove(machine_.drive() / "Drv" / "TstLngDEU.so");
    HMODULE module = LoadLocalizedResourceDll(u"C:\\Drv\\TstLng.DLL");
    // A null module is an expected result for the pattern with two %s: the second stays in the
    // file name, no such file exists, and the library itself is not loaded in its place.
    EXPECT_EQ(module ? String(module, 1) : u"(no library)", row.string1);
    if (module) FreeLibrary(module);
    if (row.removeGerman) PlaceLibrary("TstLngDEU", "Drv", "TstLngDEU");
  }
}

}  // namespace
