// The overlay list and edit dialogs of a document sheet of the sample
// printer, opened as the job options page opens them and driven by clicks
// and typing: definitions made, refused, changed and deleted, up to four in
// use for the job, the test page, and what each run leaves in the private
// part and in the shared INI file (read back by a fresh load).
#include "sheet_fixture.h"

#include "localized_resources.h"
#include "module_paths.h"
#include "overlays.h"
#include "overlays_list.h"

#include <win/commctrl.h>
#include <win/files.h>
#include <win/memory.h>
#include <win/profile.h>
#include <win/spooler.h>
#include <winplat/testctl.h>
#include <winplat/ui_host.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using sheet_test::HostSheet;
using sheet_test::SheetTest;

// Anything beyond ASCII becomes a question mark. Message texts and the library texts they are
// compared with both pass through here, so the loss is the same on both sides.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Widens byte by byte, which is right for ASCII only; the tests here pass nothing else.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The text of `id` as the sheet's string library gives it.
std::string LibraryText(const UiContext* context, UINT id) {
  // Zeroed so that the text is terminated even if nothing is stored in it.
  WCHAR text[512] = {};
  LoadLocalizedString(context->stringLibrary, id, text, 512);
  return Narrow(text);
}

// Input as a person gives it, queued before the dialog opens.
void Click(int id) { winplat::ui::ClickControl(id); }
// Without a modifier the row is picked alone, kControl adds one row, and kShift extends the
// selection: row 0 followed by row 3 with kShift selects four rows.
void Row(int list, int index, UINT modifiers = winplat::ui::kNone) {
  winplat::ui::PickListViewItem(list, index, modifiers);
}
// The answer is a queued step of its own, so it must be queued just before the click that raises
// the message box.
void Answer(int button) {
  winplat::ui::Step([button] {
    winplat::ui::AnswerNextMessageBox(button);
    return true;
  });
}
// Clicks into the box, selects what it holds and types over it.
void Type(int id, const std::string& text) {
  Click(id);
  // GetFocus is asked when the step runs, by which time the click queued before it has put the
  // focus into the box.
  winplat::ui::Step([] {
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    return true;
  });
  if (!text.empty()) winplat::ui::TypeText(Wide(text));
  // An empty text has no key that would replace the selection, so Delete removes it. The box still
  // sees a change, which the page mode test depends on.
  if (text.empty()) winplat::ui::PressKey(VK_DELETE);
}
// Adds one definition in the open edit dialog. All three boxes are retyped, so nothing is left
// over from the definition before. The pages also settle the page mode: "5-3,1" is stored with
// mode 4, an empty text with mode 0.
void Define(const std::string& name, const std::string& forms, const std::string& pages = "") {
  Type(1421, name);
  Type(1423, forms);
  Type(1427, pages);
  Click(1412);
}

// A test first queues its whole script, then RunListDialog opens the modal dialog that plays it,
// and the checks follow once it has closed. List 1321 holds the definitions and 1312 those in use;
// 1313 puts selected rows in use and 1314 takes them out. 1322 opens the edit dialog, whose list
// is 1411 and whose buttons 1412, 1413 and 1414 add, delete and change.
class OverlayDialogs : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The print core names the printer in the DEVMODE it hands the sheet.
    sheet_.dm = Defaults(office_);
    std::u16string name = sheet_test::kOffice;
    std::memcpy(sheet_.dm.pub.dmDeviceName, name.c_str(), name.size() * sizeof(WCHAR));
    ASSERT_EQ(Init(sheet_, false), S_OK);
    ASSERT_NE(sheet_.context(), nullptr);
    ASSERT_NE(SharedIniPathForWrite(), nullptr);
    // Keeps a test whose script ends too early from hanging in a modal loop. The window still open
    // is sent IDCANCEL and IDOK in turn, beginning with IDCANCEL, and after eight attempts the
    // handler gives up. The command is posted, so the handler has returned before the dialog acts
    // on it.
    winplat::ui::WhenStepsRunOut([this] {
      HWND active = GetActiveWindow();
      if (!active || ++unanswered_ > 8) return false;
      // The edit dialog closes only through Close.
      PostMessageW(active, WM_COMMAND, MAKEWPARAM(unanswered_ % 2 ? IDCANCEL : IDOK, BN_CLICKED), 0);
      return true;
    });
    // Drops what was recorded earlier, so that a test counts only its own writes to the printer.
    winplat::test::ClearPassThrough();
  }
  void TearDown() override {
    // Steps left over would be played into the next test's dialog, and the handler holds this
    // fixture's address, so both go first. Faults are reset before the sheet is destroyed, so that
    // closing it does not run into an injected failure.
    winplat::ui::ClearSteps();
    winplat::ui::WhenStepsRunOut(nullptr);
    winplat::test::ResetFaults();
    Destroy(sheet_, false);
    SheetTest::TearDown();
  }

  UiContext* Context() { return sheet_.context(); }
  PrivateDevmode& Part() { return sheet_.dm.part; }

  // Returns what the dialog ended with, IDOK or IDCANCEL. Both counters start anew with each run:
  // the eight attempts of the fallback handler, and the mark from which Messages counts, so a test
  // can run the dialog several times and see only the latest boxes.
  INT_PTR RunListDialog() {
    unanswered_ = 0;
    shown_before_ = winplat::ui::MessageBoxesShown().size();
    return LocalizedDialogBoxParam(GetPluginModule(), Context()->dialogLibrary, kOverlayListTemplate, nullptr,
                                   OverlayListDlgProc, reinterpret_cast<LPARAM>(Context()));
  }
  // The texts of the message boxes the last run showed.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    auto all = winplat::ui::MessageBoxesShown();
    for (size_t k = shown_before_; k < all.size(); ++k) texts.push_back(Narrow(all[k].text));
    return texts;
  }
  void Snapshot(const std::string& name) {
    // The name is captured by value because the step runs long after this method has returned. Its
    // place in the queue decides which dialog is active and gets pictured.
    winplat::ui::Step([name] {
      std::string path = (brnt::testing::BinDir() / ("overlays-" + name + ".png")).string();
      return winplat::ui::WriteWindowPicture(GetActiveWindow(), path);
    });
  }

  // The raw content, so that even a rewrite with the same definitions in another form shows as a
  // difference. A file that cannot be opened reads as empty.
  std::string IniBytes() {
    HANDLE file = CreateFileW(SharedIniPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
  }
  void WriteSection(const std::string& lines) {
    // A null key deletes the whole section, so the lines given replace what was there, and an
    // empty text leaves no definition at all.
    WritePrivateProfileStringW(OverlaySectionName().c_str(), nullptr, nullptr, SharedIniPathForWrite());
    for (size_t at = 0; at < lines.size();) {
      size_t end = lines.find('\n', at);
      std::string line = lines.substr(at, end - at);
      // The first equals sign parts the id from the rest: "4=Invoice!300!4!1-3" gives key 4 and a
      // value holding name, form numbers, page mode and pages, separated by exclamation marks.
      size_t eq = line.find('=');
      WritePrivateProfileStringW(OverlaySectionName().c_str(), Wide(line.substr(0, eq)).c_str(),
                                 Wide(line.substr(eq + 1)).c_str(), SharedIniPathForWrite());
      at = end == std::string::npos ? lines.size() : end + 1;
    }
  }
  // "id name|forms|mode|pages" of each definition a fresh load finds.
  std::vector<std::string> IniDefinitions() {
    // A list of its own, apart from the one the sheet keeps in its context, so the result shows
    // what reached the file and not what the dialog remembers.
    GlobalMemList list{};
    list.nodeSize = sizeof(OverlayRecord);
    LoadOverlayList(&list, SharedIniPath());
    std::vector<std::string> out;
    for (HGLOBAL node = list.first; node;) {
      auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
      out.push_back(std::to_string(r->id) + " " + Narrow(r->name) + "|" + Narrow(r->formNumbers) + "|" +
                    std::to_string(r->pageMode) + "|" + Narrow(r->customPages));
      // The link lies inside the node, so it has to be read before the node is unlocked.
      HGLOBAL next = r->links.next;
      GlobalUnlock(node);
      node = next;
    }
    ListClear(&list);
    return out;
  }
  // The four places for overlays in use. An id is a single bit such as 1, 2, 4 or 8, and 0 marks
  // an empty place.
  std::vector<DWORD> Slots() { return std::vector<DWORD>(Part().adwOverlayIds, Part().adwOverlayIds + 4); }

  HostSheet sheet_;
  int unanswered_ = 0;
  size_t shown_before_ = 0;
};

TEST_F(OverlayDialogs, DefinitionsMadeAndFourPutInUse) {
  const sheet_test::FullDevmode before = sheet_.dm;
  Click(1322);
  Define("Letterhead", "12 , 7");
  Define("Invoice", "300", "5-3,1");
  Define("Memo", "5");
  Define("Draft", "6");
  Define("Fifth", "7");
  Snapshot("edit");
  Click(1);
  // Putting a definition in use leaves it in list 1321, so the indexes do not shift and row 4 is
  // still Fifth afterwards.
  for (int row = 0; row < 4; ++row) {
    Row(1321, row);
    Click(1313);
  }
  Row(1321, 4);
  Answer(IDOK);
  Click(1313);
  Click(1310);
  Snapshot("list");
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  EXPECT_EQ(winplat::ui::LastStepError(), "");

  EXPECT_EQ(Messages(), std::vector<std::string>{LibraryText(Context(), 8713)}) << "a fifth is refused";
  EXPECT_EQ(Slots(), (std::vector<DWORD>{1, 2, 4, 8}));
  EXPECT_EQ(Part().wOverlayMode, 1u);
  sheet_test::FullDevmode expected = before;
  // The slots were compared with literal values above and can be taken over here. The comparison
  // of the whole structure then fails on a change to any other byte.
  std::memcpy(expected.part.adwOverlayIds, Part().adwOverlayIds, sizeof expected.part.adwOverlayIds);
  expected.part.wOverlayMode = 1;
  EXPECT_EQ(std::memcmp(&expected, &sheet_.dm, sizeof expected), 0) << "nothing else in the DEVMODE changed";
  // Form numbers and pages are stored tidied: "12 , 7" loses its spaces, and "5-3,1" is turned
  // round and sorted to "1,3-5". Ids are handed out as rising bits, 1 to 16 for five definitions.
  EXPECT_EQ(IniDefinitions(), (std::vector<std::string>{"1 Letterhead|12,7|0|", "2 Invoice|300|4|1,3-5", "4 Memo|5|0|",
                                                        "8 Draft|6|0|", "16 Fifth|7|0|"}));
}

// Both lists take several rows at once, by Ctrl- and Shift-click.
TEST_F(OverlayDialogs, SeveralRowsAreAddedAndRemovedAtOnce) {
  using winplat::ui::kControl;
  using winplat::ui::kShift;
  Click(1322);
  Define("Letterhead", "1");
  Define("Invoice", "2");
  Define("Memo", "3");
  Define("Draft", "4");
  Click(1);
  Row(1321, 0);
  Row(1321, 2, kControl);
  Click(1313);  // Letterhead and Memo in use
  Row(1321, 0);
  Row(1321, 3, kShift);
  Answer(IDOK);
  Click(1313);  // four more would make six: refused
  Row(1312, 0);
  Row(1312, 1, kShift);
  Click(1314);  // both out of use
  Row(1321, 1);
  Row(1321, 3, kControl);
  Click(1313);  // Invoice and Draft
  Row(1321, 0);
  Row(1321, 1, kControl);
  Answer(IDOK);
  Click(1323);  // a test page is for one overlay
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  EXPECT_EQ(winplat::ui::LastStepError(), "");
  EXPECT_EQ(Messages(), (std::vector<std::string>{LibraryText(Context(), 8713), LibraryText(Context(), 8716)}));
  // Letterhead and Memo, ids 1 and 4, were taken out again, so Invoice with id 2 and Draft with id
  // 8 stand in the first two slots.
  EXPECT_EQ(Slots(), (std::vector<DWORD>{2, 8, 0, 0}));
}

TEST_F(OverlayDialogs, CancelPutsTheJobBackAndWritesNothing) {
  WriteSection("1=Letterhead!12!0!\n4=Invoice!300!4!1-3\n");
  // One overlay is in use beforehand, so that cancelling has to restore a real state and not just
  // empty slots.
  Part().adwOverlayIds[0] = 4;
  const std::string ini = IniBytes();
  const sheet_test::FullDevmode before = sheet_.dm;
  Row(1321, 0);
  Click(1313);
  Click(1310);
  Row(1312, 0);
  Click(1314);
  Click(21);
  Click(2);
  EXPECT_EQ(RunListDialog(), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &sheet_.dm, sizeof before), 0);
  EXPECT_EQ(IniBytes(), ini);
}

// Each case tries to add one definition. It must raise exactly the one message and leave both the
// file and the sheet's own list without an entry.
TEST_F(OverlayDialogs, TheEditDialogRefusesWhatCannotBeStored) {
  struct Case {
    const char* what;
    std::string name, forms, pages;
    int mode;  // picked in the combo after typing; -1: none
    UINT message;
  } cases[] = {
      {"no name", "", "1", "", -1, 8701},
      {"a mark in the name", "A!B", "1", "", -1, 8702},
      {"no form number", "A", "", "", -1, 8704},
      {"a letter among the numbers", "A", "1x", "", -1, 8705},
      {"a number too large", "A", "70000", "", -1, 8706},
      {"four numbers", "A", "1,2,3,4", "", -1, 8707},
      {"only separators", "A", " , ", "", -1, 8708},
      {"pages that are no list", "A", "1", "1-x", -1, 8710},
      {"a page above 999", "A", "1", "1000", -1, 8711},
      {"custom pages chosen but none given", "A", "1", "", 4, 8712},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSection("");
    Click(1322);
    Type(1421, c.name);
    Type(1423, c.forms);
    // Pages are typed before the mode is picked, because typing pages moves the combo and would
    // undo an earlier pick.
    if (!c.pages.empty()) Type(1427, c.pages);
    if (c.mode >= 0) winplat::ui::PickComboItem(1425, c.mode);
    Answer(IDOK);
    Click(1412);
    // The first click closes the edit dialog, the second the list dialog beneath it.
    Click(1);
    Click(1);
    EXPECT_EQ(RunListDialog(), IDOK);
    EXPECT_EQ(Messages(), std::vector<std::string>{LibraryText(Context(), c.message)});
    EXPECT_TRUE(IniDefinitions().empty());
    EXPECT_EQ(Context()->overlays.count, 0u);
  }
}

TEST_F(OverlayDialogs, PageModeAndCustomPagesFollowEachOther) {
  struct Seen {
    int mode = -1;
    std::string pages;
  } afterFixed, afterTyping, afterEmptying;
  // Queues a look at both controls at this point of the script, while the dialog is open. The
  // results go to locals that outlive the run; a mode still at -1 matches no expectation, so a
  // look that never happened fails the test.
  auto look = [](Seen* seen) {
    winplat::ui::Step([seen] {
      seen->mode = static_cast<int>(SendMessageW(winplat::ui::FindControl(1425), CB_GETCURSEL, 0, 0));
      WCHAR text[256] = {};
      GetWindowTextW(winplat::ui::FindControl(1427), text, 256);
      seen->pages = Narrow(text);
      return true;
    });
  };
  Click(1322);
  Type(1427, "2-4");
  winplat::ui::PickComboItem(1425, 2);
  look(&afterFixed);
  Type(1427, "7");
  look(&afterTyping);
  Type(1427, "");
  look(&afterEmptying);
  Click(1);
  Click(1);
  RunListDialog();
  EXPECT_EQ(afterFixed.mode, 2);
  EXPECT_EQ(afterFixed.pages, "") << "a fixed choice empties the custom pages";
  EXPECT_EQ(afterTyping.mode, 4) << "typed pages choose custom pages";
  EXPECT_EQ(afterTyping.pages, "7");
  // Emptying the box by hand gives up custom pages and returns the combo to its first entry, not
  // to the choice 2 made earlier.
  EXPECT_EQ(afterEmptying.mode, 0);
}

TEST_F(OverlayDialogs, ModifyAndDeleteWithTheJobInMind) {
  struct Case {
    const char* what;
    int answer;  // to the question before deleting an overlay in use
    std::vector<std::string> definitions;
    std::vector<DWORD> slots;
  } cases[] = {
      {"No keeps the overlay and its use", IDNO, {"1 A|1|0|", "2 B|2|0|", "4 C|3|0|"}, {2, 4, 0, 0}},
      {"Yes deletes it and takes it out of use", IDYES, {"1 A|1|0|", "4 C|3|0|"}, {4, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSection("1=A!1!0!\n2=B!2!0!\n4=C!3!0!\n");
    // The run before left its definitions in the sheet's memory. They are dropped so that this
    // case starts from the section just written.
    ListClear(&Context()->overlays);
    const DWORD slots[4] = {2, 4, 0, 0};
    std::memcpy(Part().adwOverlayIds, slots, sizeof slots);
    Click(1322);
    // Row 1 is B with id 2, which also stands in the first slot, so deleting it raises the
    // question.
    Row(1411, 1);
    Answer(c.answer);
    Click(1413);
    Click(1);
    Click(1);
    EXPECT_EQ(RunListDialog(), IDOK);
    EXPECT_EQ(Messages(), std::vector<std::string>{LibraryText(Context(), 8715)});
    EXPECT_EQ(IniDefinitions(), c.definitions);
    // The slots close up after a deletion: {2, 4, 0, 0} without id 2 becomes {4, 0, 0, 0}.
    EXPECT_EQ(Slots(), c.slots);
  }

  // A definition changed, then a new one that takes the freed id 2 again.
  Click(1322);
  // Goes on from the second case, in which B was deleted, so the file holds ids 1 and 4 and row 0
  // is A.
  Row(1411, 0);
  Type(1421, "Changed");
  Click(1414);
  Define("Again", "9");
  Click(1);
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  // The definitions stand in the order they were added and not by id, so the new one with id 2
  // comes after 4.
  EXPECT_EQ(IniDefinitions(), (std::vector<std::string>{"1 Changed|1|0|", "4 C|3|0|", "2 Again|9|0|"}));

  // An edit left unstored is asked about at Close; Yes stores it.
  Click(1322);
  // Row 1 is now C. Its form numbers are typed but neither add nor change is clicked, so Close has
  // something to ask about.
  Row(1411, 1);
  Type(1423, "8, 9");
  Answer(IDYES);
  Click(1);
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  EXPECT_EQ(Messages(), std::vector<std::string>{LibraryText(Context(), 4313)});
  EXPECT_EQ(IniDefinitions(), (std::vector<std::string>{"1 Changed|1|0|", "4 C|8,9|0|", "2 Again|9|0|"}));
}

TEST_F(OverlayDialogs, TheTestPageCarriesTheOverlayAlone) {
  WriteSection("1=A!1!0!\n2=B!2!0!\n");
  const DWORD slots[4] = {1, 2, 0, 0};
  // The job has two overlays, overlay mode 1 and a watermark flag, all different from what the
  // test page is to carry, so a page printed from the job's own settings would be noticed.
  std::memcpy(Part().adwOverlayIds, slots, sizeof slots);
  Part().wOverlayMode = 1;
  Part().wWatermarkFlags = 1;
  const sheet_test::FullDevmode before = sheet_.dm;

  // The button is disabled without a selection; asked all the same, the
  // dialog refuses.
  Answer(IDOK);
  winplat::ui::Step([] {
    SendMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(1323, BN_CLICKED), 0);
    return true;
  });
  // Row 1 is B, whose id 2 is the one looked for in the printed job below.
  Row(1321, 1);
  Answer(IDOK);
  Click(1323);
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  EXPECT_EQ(Messages(), (std::vector<std::string>{LibraryText(Context(), 8716), LibraryText(Context(), 8903)}));
  EXPECT_EQ(std::memcmp(&before, &sheet_.dm, sizeof before), 0) << "the private part is as it was";

  auto sent = winplat::test::RecordedPassThrough();
  // Exactly one write: the request refused for want of a selection sent nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (std::vector<BYTE>{0x1B, 0x1B})) << "both ESC bytes reach the printer";
  ASSERT_NE(sent[0].jobId, 0u);
  DWORD needed = 0;
  // Called without a buffer only to learn the size; the second call fetches the job.
  GetJobW(office_, sent[0].jobId, 2, nullptr, 0, &needed);
  ASSERT_GT(needed, 0u);
  std::vector<BYTE> job(needed);
  ASSERT_TRUE(GetJobW(office_, sent[0].jobId, 2, job.data(), needed, &needed));
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(job.data());
  EXPECT_EQ(std::u16string(info->pDocument), u"Overlay Test Print");
  ASSERT_NE(info->pDevMode, nullptr);
  // The private part is read from behind the public DEVMODE, at dmSize, so the extra bytes must
  // first be known to hold a whole one.
  ASSERT_GE(info->pDevMode->dmDriverExtra, sizeof(PrivateDevmode));
  const auto* part =
      reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(info->pDevMode) + info->pDevMode->dmSize);
  // The job's own DEVMODE has mode 1, ids 1 and 2 and the watermark flag. The printed copy has
  // mode 2, the selected id alone and no watermark.
  EXPECT_EQ(part->wOverlayMode, 2u);
  EXPECT_EQ(std::vector<DWORD>(part->adwOverlayIds, part->adwOverlayIds + 4), (std::vector<DWORD>{2, 0, 0, 0}));
  EXPECT_EQ(part->wWatermarkFlags, 0u);
}

TEST_F(OverlayDialogs, ATestPageThatCannotBePrintedSaysNothing) {
  // Fails each of these printing calls in turn, the first time it is made. Every time the function
  // must return 0, send nothing and leave the sheet's DEVMODE as it was.
  for (const char* step : {"CreateDCW", "StartDocW", "StartPage"}) {
    SCOPED_TRACE(step);
    const sheet_test::FullDevmode before = sheet_.dm;
    winplat::test::ClearPassThrough();
    winplat::test::FailCall(step, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(PrintOverlayTestPage(Context(), 1), 0);
    EXPECT_TRUE(winplat::test::RecordedPassThrough().empty());
    EXPECT_EQ(std::memcmp(&before, &sheet_.dm, sizeof before), 0);
    winplat::test::ResetFaults();
  }
  // The same call without a fault succeeds, so the zeros above came from the injected failures.
  EXPECT_EQ(PrintOverlayTestPage(Context(), 1), 1);
}

TEST_F(OverlayDialogs, AHostileFileAndDevmodeAreShownWithoutHarm) {
  // Three lines give no definition: 3 is not a single bit, x is no number, and the form number
  // 99999 is too large. A name of 300 characters, the page mode 7 and a broken page list do not
  // cost a definition its place, which leaves ids 1, 4, 8 and 16.
  std::string lines = "1=" + std::string(300, 'N') + "!1!0!\n3=Three!1!0!\nx=X!1!0!\n2=Two!99999!0!\n";
  lines += "4=Four!1!7!\n8=Eight!1!4!1,,,,-\n16=Sixteen!1!0!\n";
  WriteSection(lines);
  // Five ids in four slots cannot be, but a damaged DEVMODE can name ids
  // twice, ids that are not one bit and ids nothing defines.
  const DWORD slots[4] = {4, 4, 0xFFFFFFFF, 64};
  std::memcpy(Part().adwOverlayIds, slots, sizeof slots);
  std::vector<int> rows[2];
  // Counts the rows of both lists as the dialog first shows them, before any click. One entry in
  // each vector also shows that the step ran once.
  winplat::ui::Step([&rows] {
    for (int k = 0; k < 2; ++k)
      rows[k].push_back(
          static_cast<int>(SendMessageW(winplat::ui::FindControl(k ? 1312 : 1321), LVM_GETITEMCOUNT, 0, 0)));
    return true;
  });
  Row(1321, 0);
  Click(1313);
  Row(1312, 0);
  Click(1314);
  Click(1);
  EXPECT_EQ(RunListDialog(), IDOK);
  EXPECT_EQ(rows[0], std::vector<int>{4}) << "1, 4, 8 and 16";
  EXPECT_EQ(rows[1], std::vector<int>{1}) << "4 once";
  // Ids without a definition are not listed but still occupy their slots, so id 1 finds no room at
  // first. Taking out 4 removes both copies, and the two undefined ids move up to the front.
  EXPECT_EQ(Slots(), (std::vector<DWORD>{0xFFFFFFFF, 64, 0, 0})) << "no empty slot for 1; 4 taken out";
}

}  // namespace
