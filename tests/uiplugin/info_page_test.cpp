// The document sheet's information page: there only when the capability
// file names both the address and the library and the library holds the
// page, and the address the button opens is the capability file's alone;
// one longer than the reader takes is not opened cut short.
#include "info_page.h"
#include "sheet_fixture.h"

#include <win/profile.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <string>

namespace sheet_test {
namespace {

class InfoPage : public SheetTest {
 protected:
  // Sets or removes (null) a key of the sample model's capability section.
  void SetCapability(LPCWSTR key, LPCWSTR value) {
    std::u16string file = (u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT.CAP");
    ASSERT_TRUE(WritePrivateProfileStringW(u"BRNT_SAMPLE", key, value, file.c_str()));
  }
  void InstallLibrary(const char* built) {
    fs::copy_file(brnt::testing::BinDir() / built, driverDir_ / "BRNTASK.so", fs::copy_options::overwrite_existing);
  }
};

TEST_F(InfoPage, PresentOnlyWithBothKeysAndALibraryThatHoldsThePage) {
  struct Row {
    const char* what;
    const char* library;  // null: none installed
    LPCWSTR url;          // null: the key removed
    LPCWSTR res;
    bool present;
  } rows[] = {
      {"both keys and the sample library", "BRNTASK.so", u"https://www.velnora.example/ask", u"BRNTASK.DLL", true},
      {"the address missing", "BRNTASK.so", nullptr, u"BRNTASK.DLL", false},
      {"the library key missing", "BRNTASK.so", u"https://www.velnora.example/ask", nullptr, false},
      {"the library missing", nullptr, u"https://www.velnora.example/ask", u"BRNTASK.DLL", false},
      {"a library without the page's template", "BRNTSLOC.so", u"https://www.velnora.example/ask", u"BRNTASK.DLL",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::remove(driverDir_ / "BRNTASK.so", ec);
    if (row.library) InstallLibrary(row.library);
    SetCapability(u"AskZemURL", row.url);
    SetCapability(u"AskZemRES", row.res);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    ASSERT_EQ(s.pages.size(), row.present ? 4u : 3u);
    EXPECT_EQ(s.context()->infoPageLibrary != nullptr, row.present);
    if (row.present) {
      PROPSHEETPAGEW page = s.Page(3);
      EXPECT_EQ(page.dwFlags, static_cast<DWORD>(PSP_USEHICON | PSP_HASHELP));
      EXPECT_EQ(page.pszTemplate, MAKEINTRESOURCEW(800));
      EXPECT_NE(page.hIcon, nullptr) << "icon 1102 of the library";
    }
    EXPECT_EQ(Destroy(s, false), S_OK);
  }
}

TEST_F(InfoPage, TheAddressIsTheCapabilityFilesUpToItsLength) {
  const std::u16string longest = u"https://www.velnora.example/" + std::u16string(260 - 28, u'a');
  const std::u16string overlong = longest + u"b";
  struct Row {
    const char* what;
    std::u16string value;  // empty: the key removed
    BOOL read;
  } rows[] = {
      {"the sample's address", u"https://www.velnora.example/ask", TRUE},
      {"another address", u"https://help.example.org/drivers?model=BRNT", TRUE},
      {"260 characters", longest, TRUE},
      {"261 characters: refused, not cut", overlong, FALSE},
      {"no key", u"", FALSE},
  };
  HANDLE printer = office_;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetCapability(u"AskZemURL", row.value.empty() ? nullptr : row.value.c_str());
    WCHAR address[261] = {u'#'};
    EXPECT_EQ(ReadInfoPageAddress(printer, model_test::kSample, address, 261), row.read);
    if (row.read) {
      EXPECT_EQ(std::u16string(address), row.value);
    }
  }
}

}  // namespace
}  // namespace sheet_test
