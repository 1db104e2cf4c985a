// The print options dialog of the document sheet, driven as a person drives
// it: each control changed and OK stores exactly that change in the DEVMODE;
// Cancel leaves the DEVMODE byte for byte as it was; offsets shown in
// millimetres or inches survive any number of OKs; typed offsets convert to
// 0.1 mm, and those out of range are refused with the range message.
#include "print_options.h"
#include "localized_resources.h"
#include "model_helpers.h"
#include "module_paths.h"
#include "sheet_fixture.h"

#include <win/commctrl.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sheet_test {
namespace {

// Scripts a modal dialog from the outside. A test loads a DEVMODE and the model's settings with
// Start, queues clicks, keys and reads, then calls Run, which blocks in the dialog while the queue
// is worked off. Queued reads write into locals of the test, so those must live until Run returns.
// The results are then compared with an expected DEVMODE, mostly byte by byte. Most tests loop
// over a table of rows and call Start for each row, so that one row's changes don't reach the
// next.
constexpr char16_t kCurrentSettings[] = u"Current settings";

// The bytes at which two blocks differ, as "offset" lists for the failure.
std::string DifferingOffsets(const void* want, const void* got, size_t size) {
  std::string offsets;
  const auto* a = static_cast<const unsigned char*>(want);
  const auto* b = static_cast<const unsigned char*>(got);
  for (size_t i = 0; i < size; ++i)
    if (a[i] != b[i]) offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
  return offsets;
}

// Comparing raw bytes also catches a write to a field that no test names. Both blocks are checked,
// so a failure in the public part doesn't hide one in the private part.
void ExpectSameDevmode(const FullDevmode& want, const FullDevmode& got) {
  EXPECT_EQ(DifferingOffsets(&want.pub, &got.pub, sizeof want.pub), "") << "public DEVMODE bytes that differ";
  EXPECT_EQ(DifferingOffsets(&want.part, &got.part, sizeof want.part), "") << "private part offsets that differ";
}

// Puts into an expected DEVMODE what some changes in the dialog bring along: the saved setting
// becomes entry 1 under this name.
void SelectCurrentSettings(FullDevmode& dm) {
  dm.part.sSavedSettingIndex = 1;
  // The whole name is cleared first, because leftovers of a longer name behind the terminator
  // would count as differences in the byte comparison.
  std::memset(dm.part.szSavedSettingName, 0, sizeof dm.part.szSavedSettingName);
  std::memcpy(dm.part.szSavedSettingName, kCurrentSettings, sizeof kCurrentSettings);
}

// Expected side effect of storing a changed job flag: the public collate field is marked as
// present and takes the value of the private one.
void CollateMirror(FullDevmode& dm) {
  dm.pub.dmFields |= DM_COLLATE;
  dm.pub.dmCollate = static_cast<short>(dm.part.wCollate);
}

// Queued steps working in the dialog once it is open.
void Focus(int id) {
  winplat::ui::Step([id] {
    HWND control = winplat::ui::FindControl(id);
    if (!control) return false;
    SetFocus(control);
    return true;
  });
}
// Queues a click, a selection of the whole text and then the typing, in that order, so that the
// new text replaces the old one instead of being inserted into it.
void TypeInto(int id, const std::u16string& text) {
  winplat::ui::ClickControl(id);
  winplat::ui::Step([id] {
    SendMessageW(winplat::ui::FindControl(id), EM_SETSEL, 0, -1);
    return true;
  });
  winplat::ui::TypeText(text);
}
void Key(int id, UINT vk) {
  Focus(id);
  winplat::ui::PressKey(vk);
}
// Must be queued ahead of the click that raises the message box, since the answer applies to the
// next box to appear.
void Answer(int id) {
  winplat::ui::Step([id] {
    winplat::ui::AnswerNextMessageBox(id);
    return true;
  });
}
// Pictures whatever window is active when the step runs. The name is captured by value because the
// step runs after the caller's string may be gone.
void Picture(const std::string& name) {
  winplat::ui::Step([name] {
    auto dir = std::filesystem::temp_directory_path() / "brnt-ui-pictures";
    std::filesystem::create_directories(dir);
    return winplat::ui::WriteWindowPicture(GetActiveWindow(), (dir / name).string());
  });
}
// What a control shows, read while the dialog is open.
void Read(int id, std::u16string* text) {
  winplat::ui::Step([id, text] {
    WCHAR buffer[64] = {};
    GetWindowTextW(winplat::ui::FindControl(id), buffer, 64);
    *text = buffer;
    return true;
  });
}

// Holds one initialised sheet for the whole test. The context belongs to that sheet; tests alter
// its measurement system and capability flags through Start and read the outcome from s_.dm.
class PrintOptionsDialog : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_EQ(Init(s_, false), S_OK);
    context_ = s_.context();
    ASSERT_NE(context_, nullptr);
    // Kept so that Start can rebuild the flags from the model's own for each row, instead of from
    // what the previous row left.
    modelCaps_ = context_->model.dwCapabilityFlags;
    // Fixed starting values make the expected results computable: offsets at the lower limit,
    // darkness on with room to move either way, and thinning at its highest step.
    base_ = s_.dm;
    base_.part.wOffsetX = 0;
    base_.part.wOffsetY = 0;
    base_.part.sDarkness = 3;
    base_.part.wImageThinOut = 100;
    base_.part.wHbrMode = 1;
    // A dialog that its steps did not close would wait for ever.
    winplat::ui::WhenStepsRunOut([this] {
      HWND open = GetActiveWindow();
      if (!open) return false;
      leftOpen_ = true;
      // Posted rather than sent, so that this callback returns before the dialog handles the
      // cancel. leftOpen_ then lets Run report a failure instead of hanging.
      PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
  }
  void TearDown() override {
    // The callback holds a pointer to this fixture and must be gone before the fixture is.
    winplat::ui::WhenStepsRunOut(nullptr);
    if (context_) {
      EXPECT_EQ(Destroy(s_, false), S_OK);
    }
    SheetTest::TearDown();
  }

  // Runs the dialog over the steps queued; what it ended with.
  INT_PTR Run() {
    leftOpen_ = false;
    INT_PTR result = LocalizedDialogBoxParam(GetPluginModule(), context_->dialogLibrary, kPrintOptionsTemplate, nullptr,
                                             PrintOptionsDlgProc, reinterpret_cast<LPARAM>(context_));
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    EXPECT_FALSE(leftOpen_) << "the steps left the dialog open";
    // Steps that weren't reached are dropped here, or they would run in the next dialog.
    winplat::ui::ClearSteps();
    return result;
  }
  // The kCapMKK flag is always taken out first and is present only if caps brings it in; the
  // model's other flags stay.
  void Start(const FullDevmode& dm, BOOL inch = FALSE, DWORD caps = 0) {
    s_.dm = dm;
    context_->measurementSystem = inch ? 1 : 0;
    context_->model.dwCapabilityFlags = (modelCaps_ & ~static_cast<DWORD>(kCapMKK)) | caps;
  }

  HostSheet s_;
  UiContext* context_ = nullptr;
  FullDevmode base_{};
  DWORD modelCaps_ = 0;
  bool leftOpen_ = false;
};

// Each row applies its expected change to a copy of base_ and compares the whole DEVMODE, so a
// second, unexpected change fails as well. Whether a change also resets the saved setting differs
// by row: the darkness bar does so for the Right key but not for End.
TEST_F(PrintOptionsDialog, EachControlChangedAndOkStoresThatChangeAlone) {
  auto jobBit = [](WORD bit) {
    // Flipping the bit instead of setting it keeps the expectation right whichever state the model
    // starts with.
    return [bit](FullDevmode& dm) {
      dm.part.wJobFlags ^= bit;
      CollateMirror(dm);
    };
  };
  struct Row {
    const char* what;
    std::function<void()> steps;
    std::function<void(FullDevmode&)> expect;
    DWORD caps;
  } rows[] = {
      {"graphics at high speed", [] { winplat::ui::ClickControl(2794); }, jobBit(0x2), 0},
      {"improve thin lines", [] { winplat::ui::ClickControl(1225); }, jobBit(0x8), 0},
      {"maintenance cycle", [] { winplat::ui::ClickControl(1228); }, jobBit(0x20), 0},
      {"compress images", [] { winplat::ui::ClickControl(2796); }, jobBit(0x80), 0},
      {"text in black", [] { winplat::ui::ClickControl(1242); }, jobBit(0x400), 0},
      {"overprint", [] { winplat::ui::ClickControl(1224); }, [](FullDevmode& dm) { dm.part.wOverprint ^= 1; }, 0},
      {"matte finish on a model that has it", [] { winplat::ui::ClickControl(1223); },
       [](FullDevmode& dm) {
         // The expected block goes through SyncDetailFlagWords too, because the comparison covers
         // the flag words along with the rest of the private part.
         dm.part.wColorFlags ^= 0x20;
         SyncDetailFlagWords(&dm.part);
       },
       kCapMKK},
      {"darkness off stores it negative", [] { winplat::ui::ClickControl(1236); },
       [](FullDevmode& dm) { dm.part.sDarkness = -3; }, 0},
      {"darkness off and on again changes nothing",
       [] {
         // The first click makes 3 into -3 and the second turns it back, so the block must end up
         // equal to base_.
         winplat::ui::ClickControl(1236);
         winplat::ui::ClickControl(1236);
       },
       [](FullDevmode&) {}, 0},
      {"darkness one step darker", [] { Key(1237, VK_RIGHT); },
       [](FullDevmode& dm) {
         dm.part.sDarkness = 4;
         SelectCurrentSettings(dm);
       },
       0},
      {"darkness to the darkest end", [] { Key(1237, VK_END); }, [](FullDevmode& dm) { dm.part.sDarkness = 5; }, 0},
      {"thinning one step finer", [] { Key(1211, VK_LEFT); },
       [](FullDevmode& dm) {
         // The bar's steps are 33, 50, 66 and 100, so one step left of the starting 100 is 66.
         dm.part.wImageThinOut = 66;
         SelectCurrentSettings(dm);
       },
       0},
      {"X offset typed", [] { TypeInto(1246, u"5.0"); },
       [](FullDevmode& dm) {
         dm.part.wOffsetX = 50;
         SelectCurrentSettings(dm);
       },
       0},
      {"Y offset stepped down from 0 wraps to 30.0", [] { winplat::ui::ClickControl(1249); },
       [](FullDevmode& dm) {
         // Offsets are kept in tenths of a millimetre from 0 to 300; stepping below 0 continues at
         // the top, 300, shown as 30.0.
         dm.part.wOffsetY = 300;
         SelectCurrentSettings(dm);
       },
       0},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Start(base_, FALSE, row.caps);
    FullDevmode want = base_;
    row.expect(want);
    row.steps();
    // Queued between the change and OK, so the picture shows the changed control while the dialog
    // is still open.
    Picture("print-options-" + std::to_string(n++) + ".png");
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(), IDOK);
    ExpectSameDevmode(want, s_.dm);
  }
}

// The sign of sDarkness says whether darkness is on and the magnitude keeps the chosen step, so 3
// unticked becomes -3 and ticking it again recovers 3.
TEST_F(PrintOptionsDialog, TheDarknessBoxTurnsTheSignAndTheBarFollowsIt) {
  struct Row {
    const char* what;
    SHORT stored;
    int clicks;
    SHORT after;
    bool barEnabled;
  } rows[] = {
      {"on, unticked", 3, 1, -3, false},
      {"off, ticked again", -3, 1, 3, true},
      {"off, left alone", -2, 0, -2, false},
      {"on, unticked and ticked", 5, 2, 5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullDevmode dm = base_;
    dm.part.sDarkness = row.stored;
    Start(dm);
    for (int i = 0; i < row.clicks; ++i) winplat::ui::ClickControl(1236);
    std::map<int, bool> enabled;
    // Has to run before the click on OK, as the controls no longer exist once the dialog has
    // ended.
    winplat::ui::Step([&] {
      for (int id : {1237, 1238, 1239}) enabled[id] = IsWindowEnabled(GetDlgItem(GetActiveWindow(), id)) != 0;
      return true;
    });
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(s_.dm.part.sDarkness, row.after);
    for (int id : {1237, 1238, 1239}) EXPECT_EQ(enabled[id], row.barEnabled) << id;
  }
}

// Inches are shown to two decimals: 125 tenths of a millimetre is 125 / 254 = 0.492, shown as
// 0.49, and 300 gives 1.18.
TEST_F(PrintOptionsDialog, ShowsTheStoredValues) {
  struct Row {
    const char* what;
    BOOL inch;
    WORD x, y, thinning;
    DWORD caps;
    std::u16string shownX, shownY, unit, thinningShown;
    bool matteShown;
  } rows[] = {
      {"millimetres", FALSE, 125, 300, 50, 0, u"12.5", u"30.0", u"mm", u"50", false},
      {"inches, rounded", TRUE, 125, 300, 50, 0, u"0.49", u"1.18", u"inch", u"50", false},
      {"a thinning value that is no step", FALSE, 0, 1, 40, 0, u"0.0", u"0.1", u"mm", u"40", false},
      {"matte on a model that has it", FALSE, 0, 0, 100, kCapMKK, u"0.0", u"0.0", u"mm", u"100", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullDevmode dm = base_;
    dm.part.wOffsetX = row.x, dm.part.wOffsetY = row.y, dm.part.wImageThinOut = row.thinning;
    Start(dm, row.inch, row.caps);
    std::u16string x, y, unit, thinning, title;
    Read(1246, &x);
    Read(1248, &y);
    Read(1250, &unit);
    Read(2703, &thinning);
    std::map<int, bool> visible;
    // No step of the bar has position -1, so a read that didn't happen can't pass for a real
    // position.
    LRESULT thinningPosition = -1;
    winplat::ui::Step([&] {
      // A control missing from the template counts as not visible, the same as a hidden one.
      for (int id : {1221, 1222, 1223, 1226, 1227, 1231, 1234, 1235, 2789, 2793, 1225, 1224})
        visible[id] = GetDlgItem(GetActiveWindow(), id) && IsWindowVisible(GetDlgItem(GetActiveWindow(), id));
      thinningPosition = SendMessageW(GetDlgItem(GetActiveWindow(), 1211), TBM_GETPOS, 0, 0);
      WCHAR caption[64] = {};
      GetWindowTextW(GetActiveWindow(), caption, 64);
      title = caption;
      return true;
    });
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(x, row.shownX);
    EXPECT_EQ(y, row.shownY);
    EXPECT_EQ(unit, row.unit);
    EXPECT_EQ(thinning, row.thinningShown);
    EXPECT_EQ(title, u"Print Options");
    // Positions 0 to 3 stand for 33, 50, 66 and 100. A value between the steps, such as 40, is
    // expected at position 2, while the text still shows 40 and OK must leave 40 stored.
    EXPECT_EQ(thinningPosition, row.thinning == 33 ? 0 : row.thinning == 50 ? 1 : row.thinning == 100 ? 3 : 2);
    EXPECT_EQ(visible[1223], row.matteShown);
    for (int id : {1221, 1222, 1226, 1227, 1231, 1234, 1235, 2789, 2793}) EXPECT_FALSE(visible[id]) << id;
    EXPECT_TRUE(visible[1225] && visible[1224]);
    EXPECT_EQ(s_.dm.part.wImageThinOut, row.thinning) << "shown, not changed";
  }
}

// Untouched values must not be converted back from what is shown: 125 appears as 0.49 inch, which
// converts to 124. Darkness values of 0 and -7, which the bar can't represent, must come through
// unchanged too.
TEST_F(PrintOptionsDialog, StoredValuesSurviveRepeatedOk) {
  struct Row {
    const char* what;
    BOOL inch;
    WORD x, y, hbrMode;
    SHORT darkness;
  } rows[] = {
      {"mm, tenths", FALSE, 125, 7, 0, -3},
      {"mm, both limits", FALSE, 0, 300, 4, 5},
      {"inches, 12.5 mm shown as 0.49", TRUE, 125, 1, 1, -1},
      {"inches, 30.0 mm shown as 1.18", TRUE, 300, 299, 2, 2},
      {"inches, tenths hundredths cannot hold", TRUE, 3, 17, 3, -5},
      {"halftone word 0 and a darkness that is none of the steps", TRUE, 254, 127, 0, 0},
      {"a darkness beyond the steps", FALSE, 1, 2, 4, -7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullDevmode dm = base_;
    dm.part.wOffsetX = row.x, dm.part.wOffsetY = row.y, dm.part.wHbrMode = row.hbrMode;
    dm.part.sDarkness = row.darkness;
    Start(dm, row.inch);
    // Start isn't repeated here, so each round opens on the DEVMODE the previous one left, and a
    // small rounding drift would add up.
    for (int time = 0; time < 5; ++time) {
      SCOPED_TRACE(time);
      winplat::ui::ClickControl(IDOK);
      EXPECT_EQ(Run(), IDOK);
      ExpectSameDevmode(dm, s_.dm);
    }
  }
}

// Inches are multiplied by 254 and rounded: 0.49 gives 124.46 and stores 124, 0.01 gives 2.54 and
// stores 3, and 1.18 gives 299.72 and stores 300. Millimetres are cut, not rounded, so 1.29 stores
// 12.
TEST_F(PrintOptionsDialog, TypedOffsetsConvertToTenthsOfAMillimetre) {
  struct Row {
    const char* what;
    BOOL inch;
    std::u16string typed;
    WORD stored;
  } rows[] = {
      {"mm with one decimal", FALSE, u"12.5", 125},
      {"mm whole", FALSE, u"7", 70},
      {"mm at the limit", FALSE, u"30.0", 300},
      {"mm, a second decimal is dropped", FALSE, u"1.29", 12},
      {"an empty box is 0", FALSE, u"", 0},
      {"inches 0.50", TRUE, u"0.50", 127},
      {"inches 0.49 rounds to 12.4 mm", TRUE, u"0.49", 124},
      {"inches 0.01 rounds up", TRUE, u"0.01", 3},
      {"inches at the limit", TRUE, u"1.18", 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullDevmode dm = base_;
    // No row expects 11, so a row whose typed text wasn't stored fails.
    dm.part.wOffsetX = 11;
    Start(dm, row.inch);
    if (row.typed.empty()) {
      // Typing no text would leave the box untouched; a character typed and deleted makes it empty
      // by an edit.
      TypeInto(1246, u"1");
      Key(1246, VK_BACK);
    } else {
      TypeInto(1246, row.typed);
    }
    winplat::ui::ClickControl(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(s_.dm.part.wOffsetX, row.stored);
  }
}

// The limit is 300 tenths in both units: 1.19 inches is 302.26 and is refused, while 1.18 is still
// accepted. The last row types nothing, which shows that a stored 400 is checked on OK even if the
// box wasn't touched.
TEST_F(PrintOptionsDialog, OffsetsOutOfRangeAreRefusedAndNothingIsStored) {
  struct Row {
    const char* what;
    BOOL inch;
    int edit;
    std::u16string typed;
    WORD stored;  // put in the box's field beforehand
    std::u16string label, maximum;
  } rows[] = {
      {"31.0 mm across", FALSE, 1246, u"31.0", 0, u"The horizontal offset", u"30.0"},
      {"1.19 inches down", TRUE, 1248, u"1.19", 0, u"The vertical offset", u"1.18"},
      {"a text that is no number", FALSE, 1246, u"1.2.3", 0, u"The horizontal offset", u"30.0"},
      {"a stored offset beyond the range, untouched", FALSE, 1248, u"", 400, u"The vertical offset", u"30.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullDevmode dm = base_;
    (row.edit == 1246 ? dm.part.wOffsetX : dm.part.wOffsetY) = row.stored;
    Start(dm, row.inch);
    // The list of boxes carries over between rows, so the check is for exactly one more than
    // before.
    size_t shown = winplat::ui::MessageBoxesShown().size();
    if (!row.typed.empty()) TypeInto(row.edit, row.typed);
    Answer(IDOK);
    winplat::ui::ClickControl(IDOK);
    int focused = 0;
    // Runs after the refusal and before Cancel, while the dialog is still open and has the focus.
    winplat::ui::Step([&] {
      focused = GetDlgCtrlID(GetFocus());
      return true;
    });
    winplat::ui::ClickControl(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL) << "the dialog stayed open after the refusal";
    auto boxes = winplat::ui::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_NE(boxes.back().text.find(row.label), std::u16string::npos);
    EXPECT_NE(boxes.back().text.find(row.maximum), std::u16string::npos);
    EXPECT_EQ(focused, row.edit) << "the focus is on the box to correct";
    ExpectSameDevmode(dm, s_.dm);
  }
}

// Some controls write to the DEVMODE before OK, so Cancel has to bring back the earlier bytes, not
// merely skip the storing.
TEST_F(PrintOptionsDialog, CancelLeavesTheDevmodeAsItWas) {
  struct Row {
    const char* what;
    std::function<void()> steps;
  } rows[] = {
      {"nothing changed", [] {}},
      {"every box clicked",
       [] {
         for (int id : {2794, 1225, 1228, 2796, 1242, 1224, 1236}) winplat::ui::ClickControl(id);
       }},
      {"the thinning moved, which stores at once", [] { Key(1211, VK_HOME); }},
      {"the darkness moved", [] { Key(1237, VK_LEFT); }},
      {"offsets typed and stepped",
       [] {
         TypeInto(1246, u"12.3");
         winplat::ui::ClickControl(1249);
       }},
      {"Default", [] { winplat::ui::ClickControl(20); }},
  };
  // Values away from those in base_, so that a Cancel which restored fixed values instead of the
  // original ones would show.
  FullDevmode dm = base_;
  dm.part.wJobFlags = 0x0408;
  dm.part.wOffsetX = 77;
  dm.part.wImageThinOut = 50;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Start(dm);
    row.steps();
    winplat::ui::ClickControl(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
    ExpectSameDevmode(dm, s_.dm);
  }
  SCOPED_TRACE("Escape");
  Start(dm);
  // Moves the thinning from 50 to 33 first, so that Escape has a change to undo.
  Key(1211, VK_HOME);
  winplat::ui::PressKey(VK_ESCAPE);
  EXPECT_EQ(Run(), IDCANCEL);
  ExpectSameDevmode(dm, s_.dm);
}

// The starting block is built to differ from the model's defaults in the settings that Default
// resets, so a field left alone shows up as a mismatch.
TEST_F(PrintOptionsDialog, DefaultTakesTheModelsDefaults) {
  const FullDevmode defaults = Defaults(office_);
  FullDevmode dm = base_;
  dm.part.wImageThinOut = 33;
  // Takes the opposite of the default for the job bits in this mask; 0x2 is among them, and it is
  // expected to end up clear whatever the default says.
  dm.part.wJobFlags = static_cast<WORD>(~defaults.part.wJobFlags & 0x84BB);
  dm.part.wColorFlags = static_cast<WORD>((defaults.part.wColorFlags & 0xF) | (~defaults.part.wColorFlags & 0x320));
  dm.part.wOverprint = defaults.part.wOverprint ? 0 : 1;
  dm.part.wGreyFlags = static_cast<WORD>(defaults.part.wGreyFlags ^ 0x1);
  // The opposite sign to the default, so both the on/off state and the step have to be replaced.
  dm.part.sDarkness = static_cast<SHORT>(defaults.part.sDarkness < 0 ? 5 : -5);
  dm.part.wOffsetX = static_cast<WORD>(defaults.part.wOffsetX + 10);
  dm.part.wOffsetY = static_cast<WORD>(defaults.part.wOffsetY + 20);
  dm.part.wHbrMode = 3;
  // Start strips kCapMKK, so the model's own flag is handed back here.
  Start(dm, FALSE, modelCaps_ & kCapMKK);
  winplat::ui::ClickControl(20);
  winplat::ui::ClickControl(IDOK);
  EXPECT_EQ(Run(), IDOK);
  const PrivateDevmode& got = s_.dm.part;
  EXPECT_EQ(got.wImageThinOut, defaults.part.wImageThinOut);
  EXPECT_EQ(got.wJobFlags, defaults.part.wJobFlags & ~0x2);
  EXPECT_EQ(got.wColorFlags & ~0xF, defaults.part.wColorFlags & ~0xF);
  EXPECT_EQ(got.wColorFlags & 0xF, dm.part.wColorFlags & 0xF) << "the black finish bits stay";
  EXPECT_EQ(got.wOverprint, defaults.part.wOverprint ? 1 : 0);
  // Only the lowest bit comes from the defaults; the other grey flags keep their starting values.
  EXPECT_EQ(got.wGreyFlags, (dm.part.wGreyFlags & ~0x1) | (defaults.part.wGreyFlags & 0x1));
  EXPECT_EQ(got.sDarkness, defaults.part.sDarkness);
  EXPECT_EQ(got.wOffsetX, defaults.part.wOffsetX);
  EXPECT_EQ(got.wOffsetY, defaults.part.wOffsetY);
  // The expected value is a fixed 1, not one read from the model's defaults.
  EXPECT_EQ(got.wHbrMode, 1);
}

TEST_F(PrintOptionsDialog, HelpOpensTheDialogsTopicInTheModelsHelpFile) {
  Start(base_);
  // Forgets earlier requests, so the count of one below refers to this click alone.
  winplat::ui::ClearOpenRequests();
  winplat::ui::ClickControl(50);
  winplat::ui::ClickControl(IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  auto requests = winplat::ui::OpenRequests();
  // Stops the test here if the list is empty, before its first entry is read.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "help");
  EXPECT_EQ(requests[0].target, std::u16string(context_->helpFile));
  EXPECT_EQ(requests[0].data, kPrintOptionsHelp);
  ExpectSameDevmode(base_, s_.dm);
}

// The result alone wouldn't prove the point, since a dialog that did open would be cancelled by
// the fixture's callback and also give IDCANCEL; the leftOpen_ check in Run tells the two apart.
TEST_F(PrintOptionsDialog, WithoutAPrivatePartTheDialogEndsAtOnce) {
  OEMUIPSPARAM* params = context_->params;
  OEMUIPSPARAM none = *params;
  none.pOEMDM = nullptr;
  context_->params = &none;
  EXPECT_EQ(Run(), IDCANCEL);
  // The replacement is a local variable, so the real pointer must be back before TearDown uses the
  // context.
  context_->params = params;
}

}  // namespace
}  // namespace sheet_test
