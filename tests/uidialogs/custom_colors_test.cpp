// The colour dialogs' custom colours in the shared INI file: what a save
// writes, what a load makes of a section in any state, colours kept by one
// process and found by the next, and the dialog wrapper that loads before
// and saves after, confirmed or not.
#include "custom_colors.h"

#include "machine_fixture.h"
#include "module_paths.h"

#include <win/files.h>
#include <win/memory.h>
#include <win/profile.h>
#include <winplat/ui_host.h>

#include <cstring>
#include <string>

namespace {

constexpr const char16_t* kIni = u"C:\\shared.ini";

HGLOBAL KeyList() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCustomColorKeyListBytes); }
HGLOBAL ValueText() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCustomColorValueBytes); }

void Fill(CustomColors& colors, COLORREF c) {
  for (COLORREF& slot : colors) slot = c;
}

class CustomColorsTest : public brnt::testing::MachineTest {
 protected:
  void WriteIni(const std::string& text) { brnt::testing::WriteHostFile(machine_.drive() / "shared.ini", text); }
  std::string ReadIni() { return brnt::testing::ReadHostFile(machine_.drive() / "shared.ini"); }
};

TEST_F(CustomColorsTest, TheProcessArraysStartSilver) {
  for (COLORREF c : WatermarkCustomColors()) EXPECT_EQ(c, 0xC0C0C0u);
  for (COLORREF c : LayoutCustomColors()) EXPECT_EQ(c, 0xC0C0C0u);
  EXPECT_NE(&WatermarkCustomColors()[0], &LayoutCustomColors()[0]);
}

TEST_F(CustomColorsTest, ASaveWritesSixteenKeysAndReplacesTheSection) {
  WriteIni("[Custom Colors]\r\nOld=1,2,3\r\n[Other]\r\nKeep=1\r\n");
  CustomColors colors;
  for (int k = 0; k < kCustomColorCount; ++k) colors[k] = RGB(k, 255 - k, k * 16);
  SaveCustomColors(colors, ValueText(), kIni);
  WCHAR value[32];
  EXPECT_EQ(GetPrivateProfileStringW(u"Custom Colors", u"Old", u"gone", value, 32, kIni), 4u) << "section replaced";
  EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"Keep", 0, kIni), 1u) << "other sections kept";
  GetPrivateProfileStringW(u"Custom Colors", u"Color0", u"", value, 32, kIni);
  EXPECT_EQ(std::u16string(value), u"0,255,0");
  GetPrivateProfileStringW(u"Custom Colors", u"Color15", u"", value, 32, kIni);
  EXPECT_EQ(std::u16string(value), u"15,240,240");
  WCHAR keys[512];
  const DWORD n = GetPrivateProfileStringW(u"Custom Colors", nullptr, u"", keys, 512, kIni);
  int count = 0;
  for (DWORD i = 0; i < n; i += static_cast<DWORD>(std::char_traits<char16_t>::length(keys + i)) + 1) {
    EXPECT_EQ(std::u16string(keys + i),
              u"Color" + std::u16string(count < 10 ? u"" : u"1") + static_cast<char16_t>(u'0' + count % 10));
    ++count;
  }
  EXPECT_EQ(count, 16) << "in order Color0 to Color15";
}

TEST_F(CustomColorsTest, ColoursSavedByOneProcessAreFoundByTheNext) {
  // The child saves and ends; only the file carries the colours over.
  const int status = brnt::testing::RunInChild([] {
    CustomColors& colors = WatermarkCustomColors();
    for (int k = 0; k < kCustomColorCount; ++k) colors[k] = RGB(10 * k, 7 * k, 255 - k);
    SaveCustomColors(colors, ValueText(), kIni);
    return 0;
  });
  ASSERT_EQ(status, 0);
  CustomColors& colors = WatermarkCustomColors();
  for (COLORREF c : colors) ASSERT_EQ(c, 0xC0C0C0u) << "nothing shared but the file";
  EXPECT_EQ(LoadCustomColors(colors, KeyList(), kIni), 0);
  for (int k = 0; k < kCustomColorCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(colors[k], RGB(10 * k, 7 * k, 255 - k));
  }
  Fill(colors, 0xC0C0C0);
}

// Every state the everyone-writable file may be found in loads without
// harm: each row's section and what slots 0, 1 and 15 hold after a load
// over an array of 0x123456.
TEST_F(CustomColorsTest, ADamagedSectionIsReadSafely) {
  constexpr COLORREF kBefore = 0x123456;
  struct Row {
    const char* name;
    std::string section;
    COLORREF slot0, slot1, slot15;
  };
  std::string seventeen;
  for (int k = 0; k < 17; ++k) seventeen += "K" + std::to_string(k) + "=" + std::to_string(k) + ",0,0\r\n";
  std::string longKeys;
  for (int k = 0; k < 40; ++k) longKeys += std::string(30, char('a' + k % 26)) + std::to_string(k) + "=9,9,9\r\n";
  const Row rows[] = {
      {"no section", "", kBefore, kBefore, kBefore},
      {"empty section", "[Custom Colors]\r\n", kBefore, kBefore, kBefore},
      {"keys filled by file order whatever their names", "[Custom Colors]\r\nColor9=1,2,3\r\nzzz=4,5,6\r\n",
       RGB(1, 2, 3), RGB(4, 5, 6), kBefore},
      {"missing fields read as 0", "[Custom Colors]\r\nColor0=7\r\nColor1=\r\n", RGB(7, 0, 0), RGB(0, 0, 0), kBefore},
      {"words read as 0", "[Custom Colors]\r\nColor0=red,green,blue\r\nColor1=12abc,x9,3\r\n", RGB(0, 0, 0),
       RGB(12, 0, 3), kBefore},
      {"numbers keep their low byte", "[Custom Colors]\r\nColor0=256,257,-1\r\nColor1=99999999999999999999,0,0\r\n",
       RGB(0, 1, 255), RGB(255, 0, 0), kBefore},
      {"more than three fields", "[Custom Colors]\r\nColor0=1,2,3,4,5\r\n", RGB(1, 2, 3), kBefore, kBefore},
      {"a long number is cut with its value", "[Custom Colors]\r\nColor0=" + std::string(40, '0') + "7,8,9\r\n",
       RGB(0, 0, 0), kBefore, kBefore},
      {"a value past 31 characters is cut", "[Custom Colors]\r\nColor0=1," + std::string(40, ' ') + "2,3\r\n",
       RGB(1, 0, 0), kBefore, kBefore},
      {"only the first sixteen keys", "[Custom Colors]\r\n" + seventeen, RGB(0, 0, 0), RGB(1, 0, 0), RGB(15, 0, 0)},
      // Fifteen whole names fit in the block; the sixteenth is cut, so it
      // names no key and its slot reads as 0.
      {"a key list past the block", "[Custom Colors]\r\n" + longKeys, RGB(9, 9, 9), RGB(9, 9, 9), RGB(0, 0, 0)},
      {"no key names", "[Custom Colors]\r\n=1,2,3\r\njunk line\r\n", kBefore, kBefore, kBefore},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteIni(r.section);
    CustomColors colors;
    Fill(colors, kBefore);
    EXPECT_EQ(LoadCustomColors(colors, KeyList(), kIni), 0);
    EXPECT_EQ(colors[0], r.slot0);
    EXPECT_EQ(colors[1], r.slot1);
    EXPECT_EQ(colors[15], r.slot15);
  }
}

TEST_F(CustomColorsTest, ALoadWithoutAKeyListChangesNothing) {
  WriteIni("[Custom Colors]\r\nColor0=1,2,3\r\n");
  CustomColors colors;
  Fill(colors, 0x654321);
  EXPECT_EQ(LoadCustomColors(colors, nullptr, kIni), 0);
  EXPECT_EQ(colors[0], 0x654321u);
}

// The wrapper over the process's own shared INI path: the dialog starts
// with the file's colours, and the colour the user adds is in the file
// afterwards even though the dialog was cancelled.
TEST_F(CustomColorsTest, TheColourDialogLoadsBeforeAndSavesAfterEvenWhenCancelled) {
  InitIniFilePath();
  std::u16string path = SharedIniPath();
  ASSERT_FALSE(path.empty());
  for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Custom Colors", u"Color0", u"1,2,3", path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Custom Colors", u"Color1", u"40,50,60", path.c_str()));
  CustomColors& colors = LayoutCustomColors();
  COLORREF shown = CLR_INVALID;
  namespace ui = winplat::ui;
  ui::Step([&shown, &colors] {
    shown = colors[1];
    return true;
  });
  ui::ClickControl(COLOR_CUSTOM_FIRST + 2);  // the box to fill
  ui::ClickControl(COLOR_BLUE);
  ui::PressKey(VK_END);
  for (int i = 0; i < 4; ++i) ui::PressKey(VK_BACK);
  ui::TypeText(u"77");
  ui::ClickControl(COLOR_ADD);
  ui::ClickControl(IDCANCEL);
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(0, 0, 0);
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  EXPECT_FALSE(ChooseColorWithCustomColors(cc, colors));
  ui::ClearSteps();
  EXPECT_EQ(shown, RGB(40, 50, 60)) << "loaded before the dialog";
  EXPECT_EQ(cc.lpCustColors, colors);
  WCHAR value[32];
  GetPrivateProfileStringW(u"Custom Colors", u"Color2", u"", value, 32, path.c_str());
  EXPECT_EQ(GetBValue(colors[2]), 77);
  EXPECT_EQ(std::u16string(value).substr(std::u16string(value).rfind(u',') + 1), u"77") << "saved after cancel";
  GetPrivateProfileStringW(u"Custom Colors", u"Color0", u"", value, 32, path.c_str());
  EXPECT_EQ(std::u16string(value), u"1,2,3");
  Fill(colors, 0xC0C0C0);
}

}  // namespace
