// Saved settings on a document sheet of the sample model: the list in the
// shared INI file, the saved-settings files and what a damaged file or a
// hostile list does, and a saved set restored as it was saved.
#include "saved_settings.h"

#include "dialog_helpers.h"
#include "model_cache.h"
#include "module_paths.h"
#include "private_devmode.h"
#include "restore_groups.h"
#include "sheet_fixture.h"

#include <win/files.h>
#include <win/profile.h>
#include <winplat/ui_host.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using sheet_test::HostSheet;

std::u16string Ini(UiContext* context, LPCWSTR key) {
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  WCHAR value[128] = {};
  GetPrivateProfileStringW(section, key, u"<none>", value, 128, SharedIniPath());
  return value;
}

// Makes a set the chosen one by writing its name and its zero-based list position into the private
// devmode, without touching the combo or the INI.
void Select(UiContext* context, const std::u16string& name, SHORT index) {
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  // Clearing the whole field first removes the tail of a longer earlier name and supplies the
  // terminator, since the copy below leaves it out. The name must be shorter than the field.
  std::memset(part->szSavedSettingName, 0, sizeof part->szSavedSettingName);
  std::memcpy(part->szSavedSettingName, name.c_str(), name.size() * sizeof(WCHAR));
  part->sSavedSettingIndex = index;
}

// Gives -1 for a file that cannot be opened, so a missing file differs from an empty one, which
// gives 0.
LONGLONG FileSize(LPCWSTR path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  CloseHandle(h);
  return size.QuadPart;
}

class SavedSettings : public sheet_test::SheetTest {
 protected:
  // Opens the sheet and returns its context. A failure is only recorded here, so callers check for
  // null before they use the result.
  UiContext* Start() {
    EXPECT_EQ(Init(sheet_, false), S_OK);
    return sheet_.context();
  }
  void TearDown() override {
    // A test that never called Start has no context and nothing to destroy. The sheet goes before
    // the base fixture takes down what it stands on.
    if (sheet_.context()) Destroy(sheet_, false);
    SheetTest::TearDown();
  }
  // Saves the sheet's settings under `name` as the save button does after
  // its dialog said OK.
  void SaveAs(UiContext* context, const std::u16string& name) {
    // The name is chosen first because the list entry and the file are both made for the chosen
    // set. The position 2 is the first after the two fixed entries.
    Select(context, name, 2);
    AddDriverSettingEntry(context);
    ModelRecord* record = FindModelRecord(model_test::kSample);
    ASSERT_NE(record, nullptr);
    // The record carries the settings from the sheet to the file, so the capture has to come
    // before the write.
    CaptureDriverSettings(context, record);
    SaveDriverSettingFile(context, record);
  }
  // A window holding the saved-settings combo, as the setup page does.
  HWND MakePage() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TstSavedPage";
    RegisterClassW(&wc);
    page_ = CreateWindowExW(0, u"TstSavedPage", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is the control id, which is how GetDlgItem finds the
    // combo later.
    CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, page_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSavedSettingsCombo)), nullptr, nullptr);
    return page_;
  }
  std::vector<std::u16string> ComboTexts() {
    std::vector<std::u16string> out;
    HWND combo = GetDlgItem(page_, kSavedSettingsCombo);
    LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer length, so the buffer must be large enough for the longest
      // text in the list.
      WCHAR text[128] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  void TearDownPage() {
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    if (page_) DestroyWindow(page_);
    page_ = nullptr;
    UnregisterClassW(u"TstSavedPage", nullptr);
  }
  HostSheet sheet_;
  HWND page_ = nullptr;
};

TEST_F(SavedSettings, TheEntryListIsReadWithinItsLimits) {
  struct Row {
    const char* what;
    const char16_t* text;
    std::vector<int> numbers;
  } rows[] = {
      {"the fixed entries", u"1,2,", {1, 2}},
      {"a gap", u"1,2,4,", {1, 2, 4}},
      {"empty", u"", {}},
      {"no last comma", u"1,2,3", {1, 2, 3}},
      {"junk, empty items, out of range and negative numbers are skipped", u"abc,3,,99,-1,0,17,5,", {3, 5}},
      {"three digits are no entry number", u"007,8,", {8}},
      {"at most sixteen",
       u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,1,2,3,",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Entry numbers run from 1 to 16. In "abc,3,,99,-1,0,17,5," the values 99, -1, 0 and 17 fall
    // outside and the rest but 3 and 5 are not numbers. "007" is dropped for its length, although
    // its value would fit. The last row has nineteen items, and the three after 16 are cut off by
    // the array's limit.
    int numbers[kMostDriverSettingEntries] = {};
    int count = ParseDriverSettingEntries(row.text, numbers);
    EXPECT_EQ(std::vector<int>(numbers, numbers + count), row.numbers);
  }
  // The position counts from zero, so the comma in "12,3" is at 2; -1 means there is none.
  EXPECT_EQ(FindCommaIndex(u"12,3"), 2);
  EXPECT_EQ(FindCommaIndex(u"12"), -1);
}

TEST_F(SavedSettings, SavingAndDeletingKeepTheIndexAndTheFiles) {
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  // Position 5 does not exist in a list of two, so filling the list has to bring it back to 0.
  part->sSavedSettingIndex = 5;
  MakePage();
  // The INI has no list yet, and filling the combo also writes the two fixed entries to it.
  FillDriverSettingList(page_, context);
  EXPECT_EQ(Ini(context, u"Entry"), u"1,2,");
  EXPECT_EQ(Ini(context, u"numDefine"), u"2");
  EXPECT_EQ(ComboTexts().size(), 2u);
  EXPECT_EQ(part->sSavedSettingIndex, 0);
  EXPECT_EQ(part->wSavedSettingCount, 2);
  // The sets take the free numbers 3 and 4. The entry number names the FILE key and ends the
  // file's extension, while the devmode holds the zero-based position: A is number 3 at position
  // 2.
  SaveAs(context, u"A");
  SaveAs(context, u"B");
  EXPECT_EQ(Ini(context, u"Entry"), u"1,2,3,4,");
  EXPECT_EQ(Ini(context, u"numDefine"), u"4");
  EXPECT_EQ(Ini(context, u"FILE3"), u"A");
  EXPECT_EQ(Ini(context, u"FILE4"), u"B");
  WCHAR path[MAX_PATH] = {};
  Select(context, u"A", 2);
  ASSERT_TRUE(GetDriverSettingFilePath(context, path));
  std::u16string a = path;
  EXPECT_EQ(a.substr(a.size() - 3), u".B3");
  // 4414 bytes is the size of a whole saved set, whatever settings it holds.
  EXPECT_EQ(FileSize(path), 4414);
  Select(context, u"B", 3);
  ASSERT_TRUE(GetDriverSettingFilePath(context, path));
  EXPECT_EQ(std::u16string(path).substr(a.size() - 3), u".B4");
  EXPECT_EQ(FileSize(path), 4414);
  EXPECT_EQ(FindDriverSettingEntry(context, u"A"), 1);
  EXPECT_EQ(FindDriverSettingEntry(context, u"a"), 0);  // names are case-sensitive

  Select(context, u"A", 2);
  // Removes the chosen set, here A. Only its number 3 leaves the list; B keeps number 4 and so
  // keeps its FILE key and its file.
  RemoveDriverSettingEntry(context);
  EXPECT_EQ(Ini(context, u"Entry"), u"1,2,4,");
  EXPECT_EQ(Ini(context, u"numDefine"), u"3");
  EXPECT_EQ(FindDriverSettingEntry(context, u"A"), 0);
  EXPECT_EQ(FileSize(a.c_str()), 4414);  // the file stays
  // C takes the lowest free number, 3, but goes to the end of the list. The order is thus that of
  // saving, not of the numbers, and the combo shows B before C.
  SaveAs(context, u"C");
  EXPECT_EQ(Ini(context, u"Entry"), u"1,2,4,3,");
  EXPECT_EQ(Ini(context, u"numDefine"), u"4");
  FillDriverSettingList(page_, context);
  std::vector<std::u16string> texts = ComboTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], u"B");
  EXPECT_EQ(texts[3], u"C");
  TearDownPage();
}

TEST_F(SavedSettings, AHostileListShowsOnlyWhatItHolds) {
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  LPCWSTR ini = SharedIniPathForWrite();
  // Of these items 1, 2, 3, 3 and 7 pass the parser. Without a FILE7 name the 7 is not shown,
  // which leaves four lines.
  WritePrivateProfileStringW(section, u"Entry", u"1,2,x,3,99,3,-4,7,", ini);
  // The stored count has no say: the devmode's count below is 4, taken from the lines actually
  // listed.
  WritePrivateProfileStringW(section, u"numDefine", u"1000", ini);
  WritePrivateProfileStringW(section, u"FILE3", u"Three", ini);
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  // A position far past the end goes back to 0 as well.
  part->sSavedSettingIndex = 500;
  MakePage();
  FillDriverSettingList(page_, context);
  std::vector<std::u16string> texts = ComboTexts();
  ASSERT_EQ(texts.size(), 4u);  // FILE7 is missing; 3 is listed twice
  EXPECT_EQ(texts[2], u"Three");
  EXPECT_EQ(part->wSavedSettingCount, 4);
  EXPECT_EQ(part->sSavedSettingIndex, 0);
  TearDownPage();
}

TEST_F(SavedSettings, AFileThatIsNotAWholeSavedSetOfThisModelGivesTheModelsOwnValues) {
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  ModelRecord* record = FindModelRecord(model_test::kSample);
  ASSERT_NE(record, nullptr);
  // Builds a valid file in memory: two blocks, each with an id and a size ahead of its record.
  // Every row below is this image or one departure from it.
  DriverSettingFile good{};
  good.wBlockCount = 2;
  good.wInfoId = 1;
  good.wInfoSize = sizeof(PrinterInfoRecord);
  good.info = record->info;
  good.wDefaultsId = 2;
  good.wDefaultsSize = sizeof(ModelDefaults);
  good.defaults = record->defaults;
  // 42 and 77 mark values that came from the file, as opposed to the model's own.
  good.defaults.UDCopies = 42;
  good.info.wPPM = 77;
  const WORD ownCopies = record->defaults.UDCopies;
  const WORD ownPpm = record->info.wPPM;
  // If the model's own copies were 42 too, the rows could not tell the file's value from the
  // fallback.
  ASSERT_NE(ownCopies, 42);

  using Image = std::vector<BYTE>;
  // Copies the structure byte for byte, since the reader takes a raw image and its size.
  auto bytes = [](const DriverSettingFile& f) {
    Image image(sizeof f);
    std::memcpy(image.data(), &f, sizeof f);
    return image;
  };
  // Each change is made to a fresh copy of the good file, so a row tests one fault and rows cannot
  // affect each other.
  auto with = [&](const std::function<void(DriverSettingFile&)>& change) {
    DriverSettingFile f = good;
    change(f);
    return bytes(f);
  };
  struct Row {
    const char* what;
    Image image;
    int result;
    // Kept apart from the result because the two can disagree: a file with no blocks is accepted
    // with 1, yet supplies no values and leaves the model's own.
    bool fileValues;
  } rows[] = {
      {"a whole file", bytes(good), 1, true},
      {"one byte short",
       [&] {
         Image i = bytes(good);
         i.pop_back();
         return i;
       }(),
       0, false},
      {"one byte more",
       [&] {
         Image i = bytes(good);
         i.push_back(0);
         return i;
       }(),
       0, false},
      {"empty", Image(), 0, false},
      {"garbage", Image(sizeof(DriverSettingFile), 0xA5), 0, false},
      {"another model's defaults", with([](DriverSettingFile& f) { f.defaults.szModelName[0] = u'X'; }), 0, false},
      {"another model's information", with([](DriverSettingFile& f) { f.info.szModelName[0] = u'X'; }), 0, false},
      {"the model name in other case", with([](DriverSettingFile& f) {
         // Turns a to z into capitals, 'a' being 97 and 'A' 65. The file is still accepted, so
         // model names are compared without regard to case, unlike the names of saved sets.
         for (WCHAR* c = f.defaults.szModelName; *c; ++c)
           if (*c >= u'a' && *c <= u'z') *c = static_cast<WCHAR>(*c - 32);
       }),
       1, true},
      {"a block of another id", with([](DriverSettingFile& f) { f.wDefaultsId = 3; }), 0, false},
      {"a block larger than its record",
       with([](DriverSettingFile& f) { f.wInfoSize = sizeof(PrinterInfoRecord) + 1; }), 0, false},
      {"a block that runs past the end", with([](DriverSettingFile& f) { f.wDefaultsSize = 0xFFFF; }), 0, false},
      {"more blocks than the file holds", with([](DriverSettingFile& f) { f.wBlockCount = 3; }), 0, false},
      {"a huge block count", with([](DriverSettingFile& f) { f.wBlockCount = 0xFFFF; }), 0, false},
      {"no blocks", with([](DriverSettingFile& f) { f.wBlockCount = 0; }), 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // 9 overwrites what the previous row left, so that a value from an earlier read is not
    // mistaken for this one's.
    record->savedDefaults.UDCopies = 9;
    record->savedInfo.wPPM = 9;
    // The empty row passes a size of 0, and its data pointer may be null.
    EXPECT_EQ(ReadDriverSettingImage(row.image.data(), row.image.size(), model_test::kSample, record), row.result);
    // A refused image still writes the record: both saved parts go back to the model's own values,
    // so nothing of a damaged file or an earlier set remains.
    EXPECT_EQ(record->savedDefaults.UDCopies, row.fileValues ? 42 : ownCopies);
    EXPECT_EQ(record->savedInfo.wPPM, row.fileValues ? 77 : ownPpm);
  }

  // A file whose texts fill their fields is read with them ended inside.
  DriverSettingFile full = good;
  // The loop covers the whole array and leaves no terminator, so the zero at index 19 can only
  // come from the reader.
  for (WCHAR& c : full.defaults.szWatermarkId) c = u'W';
  Image image = bytes(full);
  ASSERT_EQ(ReadDriverSettingImage(image.data(), image.size(), model_test::kSample, record), 1);
  EXPECT_EQ(record->savedDefaults.szWatermarkId[19], 0);

  // Through the file itself: a set saved and then cut by a byte.
  SaveAs(context, u"Cut");
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetDriverSettingFilePath(context, path));
  // The whole file loads first, which ties the later 0 to the cut and not to a wrong path or name.
  EXPECT_EQ(LoadDriverSettingFile(context, record), 1);
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // One byte less than the 4414 of a whole set. SetEndOfFile cuts at the file pointer, and the
  // handle is closed before the file is read again.
  SetFilePointer(h, 4413, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  record->savedDefaults.UDCopies = 9;
  EXPECT_EQ(LoadDriverSettingFile(context, record), 0);
  EXPECT_EQ(record->savedDefaults.UDCopies, ownCopies);
  // A name with no entry behind it gives 0, like a damaged file.
  Select(context, u"Nothing saved under this name", 2);
  EXPECT_EQ(LoadDriverSettingFile(context, record), 0);
}

}  // namespace

namespace {

// A set saved, read back from its file and chosen gives back what was
// saved, the colour mode among it.
TEST_F(SavedSettings, AChosenSetRestoresWhatWasSaved) {
  struct Row {
    const char* what;
    WORD colorMode;
    WORD colorPrinting;
  } rows[] = {
      {"colour mode 0", 0, 1}, {"colour mode 1", 1, 1}, {"colour mode 2", 2, 1},
      {"colour mode 3", 3, 1}, {"monochrome", 0, 0},
  };
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  ModelRecord* record = FindModelRecord(model_test::kSample);
  ASSERT_NE(record, nullptr);
  // The colour rows need a model without the monochrome capability.
  ASSERT_EQ(context->model.dwCapabilityFlags & kCapMonochrome, 0u);
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  DEVMODEW* dm = context->params->pPublicDM;
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    part->wColorMode = row.colorMode;
    part->wColorPrinting = row.colorPrinting;
    dm->dmColor = row.colorPrinting ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    // This is a choice, not a number of pages: choice 2 comes back as 4 pages per sheet below.
    part->dwPagesPerSheetChoice = 2;
    dm->dmCopies = 3;
    // Set0 to Set4, a new name for each row. The digit is a single character, so this works for up
    // to ten rows.
    std::u16string name = u"Set" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    SaveAs(context, name);
    // Everything changed away, and the saved set forgotten in memory.
    part->wColorMode = 9;
    part->wColorPrinting = 9;
    dm->dmColor = 0;
    part->dwPagesPerSheetChoice = 0;
    dm->dmCopies = 1;
    // With the defaults put over the captured set, the values restored below can only have come
    // from the file.
    record->savedDefaults = record->defaults;
    // SaveAs left the name chosen, so this loads the set just written.
    ASSERT_EQ(LoadDriverSettingFile(context, record), 1);
    RestoreAllFromSavedSet(context);
    EXPECT_EQ(part->wColorMode, row.colorMode);
    EXPECT_EQ(part->wColorPrinting, row.colorPrinting);
    EXPECT_EQ(dm->dmColor, row.colorPrinting ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
    EXPECT_EQ(part->dwPagesPerSheet, 4u);
    EXPECT_EQ(dm->dmCopies, 3);
    // The list finds the settings those of the chosen set.
    Select(context, name, 2);
    EXPECT_EQ(DriverSettingsDiffer(context), 0);
    // Each change is undone before the next one, so every reported difference has a single cause.
    dm->dmCopies = 4;
    EXPECT_NE(DriverSettingsDiffer(context), 0);
    dm->dmCopies = 3;
    // Mode 3 becomes 1 and the others go up by one, so the value differs from the row's and stays
    // within 0 to 3.
    part->wColorMode = row.colorMode == 3 ? 1 : row.colorMode + 1;
    EXPECT_NE(DriverSettingsDiffer(context), 0);
    part->wColorMode = row.colorMode;
  }
}

}  // namespace

namespace {

TEST_F(SavedSettings, TheModelDefaultsAreTheSettingsRightAfterTheyAreRestored) {
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  DEVMODEW* dm = context->params->pPublicDM;
  struct Row {
    const char* what;
    std::function<void()> change;
  } rows[] = {
      {"copies", [&] { dm->dmCopies = static_cast<short>(dm->dmCopies + 1); }},
      {"pages per sheet", [&] { part->dwPagesPerSheetChoice = part->dwPagesPerSheetChoice == 2 ? 3 : 2; }},
      {"orientation", [&] { dm->dmOrientation = dm->dmOrientation == 1 ? 2 : 1; }},
      {"watermark id", [&] { part->szWatermarkId[0] = static_cast<WCHAR>(part->szWatermarkId[0] ^ 1); }},
      {"job flags", [&] { part->wJobFlags ^= 0x400; }},
      {"overlay word", [&] { part->wOverlayMode ^= 1; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Restoring before each row undoes the previous row's change, so the comparison starts at 0
    // and the one field changed below accounts for the difference.
    RestoreAllDefaults(context);
    part->sSavedSettingIndex = kModelDefaultsEntry;
    EXPECT_EQ(DriverSettingsDiffer(context), 0);
    row.change();
    EXPECT_NE(DriverSettingsDiffer(context), 0);
  }
  part->sSavedSettingIndex = kCurrentSettingsEntry;
  EXPECT_NE(DriverSettingsDiffer(context), 0);
}

}  // namespace

namespace {

// The save button's whole path through the name dialog, as a person types.
TEST_F(SavedSettings, TheNameDialogTakesANewNameAndRefusesAnotherOnesOrNone) {
  UiContext* context = Start();
  ASSERT_NE(context, nullptr);
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  MakePage();
  ShowWindow(page_, SW_SHOW);
  FillDriverSettingList(page_, context);
  struct Row {
    const char* what;
    std::u16string typed;
    bool tick;                // the paper-settings box is clicked
    const char16_t* refusal;  // the message shown, then Cancel; null: saved
  } rows[] = {
      {"a new name with the paper settings", u"Mine", true, nullptr},
      {"thirty-one characters", std::u16string(31, u'x'), false, nullptr},
      {"a name that is taken", u"Mine", false, u"Settings of this name exist already. Choose another name."},
      {"the defaults' own text", u"Default settings", false,
       u"Settings of this name exist already. Choose another name."},
      {"no name", u"", false, u"Enter a name for the settings."},
  };
  // Two fixed entries at the start; each saved row adds one, so the later checks expect 3 and then
  // 4.
  size_t listed = ComboTexts().size();
  // The order of the rows matters: "Mine" is refused in the third only because the first has saved
  // it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row, since the first leaves it at 1 and the second expects 0.
    part->wSavedSettingPaperInfo = 0;
    // The shown boxes pile up over the whole test, so a row counts only those added since this
    // point.
    size_t shown = winplat::ui::MessageBoxesShown().size();
    // Typing and clicks are queued before the save is called, because the dialog is modal and the
    // call returns only once it has closed.
    if (!row.typed.empty()) winplat::ui::TypeText(row.typed);
    if (row.tick) winplat::ui::ClickControl(2112);
    // The answer is set by a queued step just ahead of the OK click that brings up the refusal.
    if (row.refusal)
      winplat::ui::Step([] {
        winplat::ui::AnswerNextMessageBox(IDOK);
        return true;
      });
    winplat::ui::ClickControl(IDOK);
    // A refusal leaves the dialog open, so Cancel is needed to end it and let the save return.
    if (row.refusal) winplat::ui::ClickControl(IDCANCEL);
    OnDriverSettingSave(page_, context);
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    // Steps left over from a failed row must not run in the next row's dialog.
    winplat::ui::ClearSteps();
    auto boxes = winplat::ui::MessageBoxesShown();
    if (row.refusal) {
      ASSERT_EQ(boxes.size(), shown + 1);
      EXPECT_EQ(boxes.back().text, row.refusal);
      EXPECT_EQ(ComboTexts().size(), listed);
      continue;
    }
    EXPECT_EQ(boxes.size(), shown);
    ++listed;
    std::vector<std::u16string> texts = ComboTexts();
    ASSERT_EQ(texts.size(), listed);
    EXPECT_EQ(texts.back(), row.typed);
    EXPECT_EQ(std::u16string(part->szSavedSettingName), row.typed);
    // Positions count from zero: "Mine" is the third line and gets 2.
    EXPECT_EQ(part->sSavedSettingIndex, static_cast<SHORT>(listed - 1));
    EXPECT_EQ(part->wSavedSettingPaperInfo, row.tick ? 1 : 0);
    EXPECT_EQ(FindDriverSettingEntry(context, row.typed.c_str()), 1);
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(GetDriverSettingFilePath(context, path));
    EXPECT_EQ(FileSize(path), 4414);
  }

  // With sixteen entries the list is full: no dialog, only the message.
  part->wSavedSettingCount = kMostDriverSettingEntries;
  size_t shown = winplat::ui::MessageBoxesShown().size();
  // Set directly rather than as a step, because the message comes without a dialog before it.
  winplat::ui::AnswerNextMessageBox(IDOK);
  OnDriverSettingSave(page_, context);
  auto boxes = winplat::ui::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), shown + 1);
  EXPECT_EQ(boxes.back().text, u"No more settings can be saved. Delete a saved set first.");
  EXPECT_EQ(ComboTexts().size(), listed);
  TearDownPage();
}

}  // namespace
