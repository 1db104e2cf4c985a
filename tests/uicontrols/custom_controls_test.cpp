// The controls' classes are registered while any sheet needs them: counted,
// named from the sheet's resource library, undone in full when one class
// cannot be registered.
#include "custom_controls.h"
#include "module_paths.h"

#include "../ui/ui_support.h"

#include <winplat/testctl.h>

namespace {

// The names used when no resource library supplies others. ClassesPresent counts exactly these, so
// a class renamed by a library is not included.
const char16_t* const kClassNames[] = {u"ZEMBITMAP_CTL", u"ZEMPAGE_REGION_CTL", u"ZEMPAGE_WATERMARK_CTL",
                                       u"ZEMLAYOUTPREVIEW_CTL"};

class CustomControls : public ui_test::UiTest {
 protected:
  // Tests may end with registrations still held, also after a failed assertion. The loop gives
  // them all back so that the next test starts from a count of zero, then removed exports are
  // restored for it.
  void TearDown() override {
    while (CustomControlUseCount() > 0) UnregisterCustomControls(nullptr, nullptr);
    winplat::test::RestoreBuiltinExports();
    UiTest::TearDown();
  }
  // A class is identified by its name and its module together, so the lookup uses the plugin's
  // module, the one the controls are registered under.
  static bool ClassExists(const char16_t* name) {
    WNDCLASSW info;
    return GetClassInfoW(GetPluginModule(), name, &info) != FALSE;
  }
  static int ClassesPresent() {
    int n = 0;
    for (const char16_t* name : kClassNames) n += ClassExists(name) ? 1 : 0;
    return n;
  }
};

// The first registration creates the classes and fills in the optional entries, the second only
// raises the count to 2. Going back to 1 changes nothing, and reaching 0 removes the classes and
// clears the entries.
TEST_F(CustomControls, TwoSheetsShareTheClassesUntilTheLastCloses) {
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_EQ(ClassesPresent(), 4);
  EXPECT_NE(ControlEntries().trackMouseEvent, nullptr);
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_EQ(CustomControlUseCount(), 2u);

  UnregisterCustomControls(nullptr, nullptr);
  EXPECT_EQ(ClassesPresent(), 4) << "the first sheet to close took the classes from the other";
  HWND picture = CreateWindowExW(0, u"ZEMBITMAP_CTL", u"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(picture, nullptr);
  // The window has to go before the last unregistration, since a class in use cannot be removed.
  DestroyWindow(picture);

  UnregisterCustomControls(nullptr, nullptr);
  EXPECT_EQ(ClassesPresent(), 0);
  EXPECT_EQ(ControlEntries().trackMouseEvent, nullptr);
  EXPECT_FALSE(ControlEntries().Themed());
}

// The count is unsigned, so 0 minus 1 would become its largest value. The next registration would
// bring that to 0 and its unregistration back to the largest value, so the last sheet would not be
// recognised as the last.
TEST_F(CustomControls, AnUnmatchedUnregistrationDoesNotWrapTheCount) {
  UnregisterCustomControls(nullptr, nullptr);
  EXPECT_EQ(CustomControlUseCount(), 0u);
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  UnregisterCustomControls(nullptr, nullptr);
  EXPECT_EQ(ClassesPresent(), 0) << "the classes outlived the only sheet";
}

TEST_F(CustomControls, ClassNamesComeFromTheResourceLibrary) {
  HMODULE renamed = LoadLibraryW(u"TstCtlRenamed.dll");
  ASSERT_NE(renamed, nullptr);
  // The table keeps only a pointer to these characters, so the string must live as long as the
  // rows.
  const std::u16string tooLong(80, u'x');
  struct Row {
    const char* what;
    HMODULE library;
    UINT id;
    const char16_t* fallback;
    std::u16string expected;
  } rows[] = {
      {"no library", nullptr, 5, u"ZEMBITMAP_CTL", u"ZEMBITMAP_CTL"},
      {"the library names the bitmap control", renamed, 5, u"ZEMBITMAP_CTL", u"TstRenamedBitmap"},
      {"the library lacks the region control's string", renamed, 3, u"ZEMPAGE_REGION_CTL", u"ZEMPAGE_REGION_CTL"},
      {"a fallback longer than the buffer is cut at 63", nullptr, 9, tooLong.c_str(), std::u16string(63, u'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Room for 63 characters and the terminating zero, which is why the 80 character fallback is
    // cut at 63.
    WCHAR name[64];
    CustomControlClassName(row.library, row.id, row.fallback, name);
    EXPECT_EQ(std::u16string(name), row.expected);
  }
  // Registration and unregistration get the same library because the class names come from it. It
  // is freed only after both.
  ASSERT_TRUE(RegisterCustomControls(nullptr, renamed));
  EXPECT_TRUE(ClassExists(u"TstRenamedBitmap"));
  EXPECT_FALSE(ClassExists(u"ZEMBITMAP_CTL"));
  UnregisterCustomControls(nullptr, renamed);
  EXPECT_FALSE(ClassExists(u"TstRenamedBitmap"));
  FreeLibrary(renamed);
}

// Theme drawing is all or nothing: with one of the six functions missing, the other five are
// dropped too and the controls use the classic look. Mouse tracking comes from another library and
// is unaffected.
TEST_F(CustomControls, AThemeLibraryMissingOneEntryLeavesAllSix) {
  const char* entries[] = {"OpenThemeData", "CloseThemeData", "DrawThemeBackground", "GetThemeBackgroundContentRect",
                           "DrawThemeText", "DrawThemeEdge"};
  for (const char* missing : entries) {
    SCOPED_TRACE(missing);
    winplat::test::RemoveBuiltinExport("UxTheme.dll", missing);
    // The export is removed before registering because the entries are looked up then. Each round
    // goes back to a count of zero, so that the next one looks them up again.
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    const CustomControlEntries& e = ControlEntries();
    EXPECT_EQ(e.openThemeData, nullptr);
    EXPECT_EQ(e.closeThemeData, nullptr);
    EXPECT_EQ(e.drawThemeBackground, nullptr);
    EXPECT_EQ(e.getThemeBackgroundContentRect, nullptr);
    EXPECT_EQ(e.drawThemeText, nullptr);
    EXPECT_EQ(e.drawThemeEdge, nullptr);
    EXPECT_NE(e.trackMouseEvent, nullptr) << "the window manager's entry went with the theme's";
    UnregisterCustomControls(nullptr, nullptr);
    winplat::test::RestoreBuiltinExports();
  }
  // With all exports back, themes work again, so the failures above came from the missing entry
  // alone.
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_TRUE(ControlEntries().Themed());
}

TEST_F(CustomControls, WithoutMouseTrackingThereIsNoEntry) {
  winplat::test::RemoveBuiltinExport("user32.dll", "TrackMouseEvent");
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_EQ(ControlEntries().trackMouseEvent, nullptr);
  EXPECT_TRUE(ControlEntries().Themed());
}

// The failing call moves through all four positions. When the third fails, for instance, two
// classes already exist and must be taken back, and the count must stay at zero.
TEST_F(CustomControls, AFailedClassUndoesTheOnesBeforeIt) {
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    // The total of live classes is compared as well, which catches a leftover under a name that
    // ClassesPresent does not look for.
    int classes = winplat::ui::LiveWindowClasses();
    winplat::test::FailCall("RegisterClassW", failing, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(RegisterCustomControls(nullptr, nullptr));
    EXPECT_EQ(CustomControlUseCount(), 0u);
    EXPECT_EQ(ClassesPresent(), 0);
    EXPECT_EQ(winplat::ui::LiveWindowClasses(), classes);
  }
  // A later sheet still gets all four.
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_EQ(ClassesPresent(), 4);
}

TEST_F(CustomControls, ClassesAlreadyThereAreKept) {
  // Another module's control of the same name: registration finds it and
  // registers the rest.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  // It must be the plugin's module, or the two classes would not collide.
  wc.hInstance = GetPluginModule();
  wc.lpszClassName = u"ZEMPAGE_REGION_CTL";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // Registering a name twice in one module fails in the window manager. That failure has to count
  // as success here, unlike the memory error above, which undoes everything.
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  EXPECT_EQ(ClassesPresent(), 4);
  UnregisterCustomControls(nullptr, nullptr);
  // The last unregistration also removes the class that was there beforehand.
  EXPECT_EQ(ClassesPresent(), 0);
}

}  // namespace
