// The layout options dialog and its poster detail dialog played by script
// over the sample model's sheet: what each group stores in the private
// part, field by field; Cancel leaving the DEVMODE as it was; the spin
// controls wrapping at both ends; and lengths that an OK without edits
// leaves as they were in either unit.
#include "layout_options.h"
#include "localized_resources.h"
#include "sheet_fixture.h"

#include <win/imm.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace sheet_test {
namespace {

namespace ui = winplat::ui;

// Text of a control of the dialog that has the focus, read while it runs.
std::u16string ControlText(int id) {
  // The buffer starts as zeros, so a control that isn't found gives an empty string, and
  // GetWindowTextW cuts longer text to 63 characters and a terminator. The return builds the
  // string straight from the buffer, which needs WCHAR to be char16_t.
  WCHAR text[64] = {};
  if (HWND control = ui::FindControl(id)) GetWindowTextW(control, text, 64);
  return text;
}

// Replaces the text of an edit as a person does: click, select all, type.
void TypeInto(int id, const std::u16string& text) {
  // End followed by Shift+Home selects from the last character back to the first wherever the
  // click put the caret, so the typed text replaces the old text instead of being inserted into
  // it. These calls join the script, so they must come before Open().
  ui::ClickControl(id);
  ui::PressKey(VK_END);
  ui::PressKey(VK_HOME, ui::kShift);
  ui::TypeText(text);
}

// One press on the upper or lower half of an up-down control.
void PressSpin(int id, bool up) {
  // The step runs inside a later Open(), after this function has returned, so it captures both
  // arguments by value.
  ui::Step([id, up] {
    HWND spin = ui::FindControl(id);
    if (!spin) return false;
    RECT r{};
    GetClientRect(spin, &r);
    // One pixel below the top edge lies in the upper half and the last row in the lower half,
    // whatever height the control has.
    LPARAM at = MAKELPARAM(r.right / 2, up ? 1 : r.bottom - 1);
    // Sent rather than posted: the whole press has been handled when the step returns, so a step
    // queued after it can read the new text.
    SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(spin, WM_LBUTTONUP, 0, at);
    return true;
  });
}

// The offsets where two private parts differ.
std::vector<size_t> Differences(const PrivateDevmode& a, const PrivateDevmode& b) {
  // Works on raw bytes, so a change in a field that no test names is found too. Each differing
  // byte counts by itself: a DWORD going from 1 to 2 gives one offset, not four.
  std::vector<size_t> at;
  auto* x = reinterpret_cast<const BYTE*>(&a);
  auto* y = reinterpret_cast<const BYTE*>(&b);
  for (size_t i = 0; i < sizeof a; ++i)
    if (x[i] != y[i]) at.push_back(i);
  return at;
}

// No differences give an empty string, so tests compare with "" and a failure prints the offsets
// that changed: 8 and 9 come out as "8 9 ".
std::string Offsets(const std::vector<size_t>& at) {
  std::string text;
  for (size_t i : at) text += std::to_string(i) + " ";
  return text;
}

// Fixture for tests that fill in the private part, queue a script and then call Open(), which runs
// the dialog over the sheet's context. Results are read from the same sheet_.dm afterwards.
class LayoutOptions : public SheetTest {
 protected:
  // If Init fails, the assertion leaves SetUp at once and the test body is not run, but TearDown
  // still is.
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_EQ(Init(sheet_, false), S_OK);
    // A known starting point, already as the dialog normalises it on
    // opening, so that every difference afterwards is the script's.
    PrivateDevmode& part = sheet_.dm.part;
    part.dwLayoutType = kLayoutPagesPerSheet;
    part.dwPagesPerSheetChoice = 0;
    part.dwPagesPerSheet = 1;
    part.dwPagesAcross = part.dwPagesDown = 1;
    // The low word holds the portrait order (combo 727) and the high word the landscape order
    // (combo 728); here both are 1.
    part.dwPageOrder = 0x10001;
    part.dwPageBorder = 0;
    part.lBookletSignature = -1;
    part.dwBookletFlags = 0;
    // Binding edge and gutter are each kept three times: the one in force, one for pages per sheet
    // and one for booklets. SetLayout copies the fitting one into the field in force.
    part.wBindingEdge = part.wBindingEdgeNup = part.wBindingEdgeBooklet = 0;
    part.wGutter = part.wGutterNup = part.wGutterBooklet = 0;
    part.lPosterPages = 2;
    part.lPosterAcross = part.lPosterDown = 1;
    part.dwPosterFlags = 0;
    part.lOverlapMargin = 0;
    part.dwPosterChoice = 0;
    part.wLayoutOptionFlag = 0;
    sheet_.dm.pub.dmDuplex = DMDUP_SIMPLEX;
    sheet_.dm.pub.dmOrientation = DMORIENT_PORTRAIT;
    // A4 with its size, as the setup page leaves it.
    sheet_.dm.pub.dmPaperSize = DMPAPER_A4;
    // Paper sizes are in tenths of a millimetre, so this is 210 x 297 mm. LayoutBindingEdges gives
    // different edges for upright and wide paper.
    sheet_.dm.pub.dmPaperWidth = 2100;
    sheet_.dm.pub.dmPaperLength = 2970;
    // The unit follows the user's locale; each test names its own.
    SetUnits(0);
  }
  // Undoes SetUp in reverse order: the sheet goes first, while what the base fixture set up is
  // still there.
  void TearDown() override {
    EXPECT_EQ(Destroy(sheet_, false), S_OK);
    SheetTest::TearDown();
  }

  // A reference into sheet_.dm, so it stays valid when a test assigns a saved copy to sheet_.dm
  // between rows.
  PrivateDevmode& Part() { return sheet_.dm.part; }
  // Booklets take the booklet pair of edge and gutter; pages per sheet and poster both take the
  // Nup pair. The values are copied at the moment of the call, so a test that changes a Nup or
  // Booklet field afterwards must also set wBindingEdge or wGutter itself.
  void SetLayout(DWORD type) {
    Part().dwLayoutType = type;
    const bool booklet = type == kLayoutBooklet;
    Part().wBindingEdge = booklet ? Part().wBindingEdgeBooklet : Part().wBindingEdgeNup;
    Part().wGutter = booklet ? Part().wGutterBooklet : Part().wGutterNup;
  }
  // 0 is millimetres and 1 is inches. The unit lives in the context, not in the DEVMODE, so
  // restoring sheet_.dm does not reset it.
  void SetUnits(DWORD system) { sheet_.context()->measurementSystem = system; }

  // Opens the dialog after the steps queued so far; its result, with the
  // steps checked to have run.
  INT_PTR Open() {
    // A script that stops short leaves the dialogs to be cancelled, as a
    // person who walked away would, rather than waiting for ever.
    int cancels = 0;
    // Each call cancels the window that is active then, so a detail dialog goes before the one
    // beneath it. Calls one to four post a cancel; the fifth gives up.
    ui::WhenStepsRunOut([&cancels] {
      HWND active = GetActiveWindow();
      if (!active || ++cancels > 4) return false;
      PostMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
    // Modal: the call returns only when the dialog has ended, and the queued steps are played
    // meanwhile. That is why the whole script is queued first.
    INT_PTR result = LocalizedDialogBoxParam(plugin_, sheet_.context()->dialogLibrary, kLayoutOptionsTemplate, nullptr,
                                             LayoutOptionsDlgProc, reinterpret_cast<LPARAM>(sheet_.context()));
    // The callback refers to the local cancels, so it has to be taken out before this function
    // returns.
    ui::WhenStepsRunOut(nullptr);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. The error is
    // read before the steps are cleared, and clearing them lets the next row start with an empty
    // script.
    EXPECT_EQ(ui::LastStepError(), "");
    ui::ClearSteps();
    return result;
  }

  HostSheet sheet_;
};

// Each row pairs a script with the edits it should make to a copy of the private part. Fields that
// expect does not touch must come out unchanged.
TEST_F(LayoutOptions, ChoicesByScriptAreStoredFieldByField) {
  struct Row {
    const char* what;
    DWORD layout;
    std::function<void()> script;
    std::function<void(PrivateDevmode&)> expect;
  } rows[] = {
      {"4 pages per sheet, dashed border, left then down, bound on the left", kLayoutPagesPerSheet,
       [] {
         // Combo items count from 0. Item 2 of 727 stores 4 in the low word of the page order and
         // item 1 of 728 stores 2 in the high word, giving 0x20004. On this one-sided sheet, item
         // 1 of 730 is edge 1, stored as 0x10 | 1 = 0x11.
         ui::PickComboItem(721, 2);
         ui::PickComboItem(723, 2);
         ui::PickComboItem(727, 2);
         ui::PickComboItem(728, 1);
         ui::PickComboItem(730, 1);
         ui::ClickControl(1);
       },
       [](PrivateDevmode& p) {
         p.dwPagesPerSheetChoice = 2;
         p.dwPagesPerSheet = 4;
         p.dwPagesAcross = 2;
         p.dwPagesDown = 2;
         p.dwPageBorder = 2;
         p.dwPageOrder = (2 << 16) | 4;
         p.wBindingEdge = p.wBindingEdgeNup = 0x11;
       }},
      {"16 pages per sheet with a typed gutter", kLayoutPagesPerSheet,
       [] {
         ui::PickComboItem(721, 6);
         ui::PickComboItem(730, 3);
         // Lengths are stored in tenths of a millimetre: 12.5 becomes 125.
         TypeInto(750, u"12.5");
         ui::ClickControl(1);
       },
       [](PrivateDevmode& p) {
         p.dwPagesPerSheetChoice = 6;
         p.dwPagesPerSheet = 16;
         p.dwPagesAcross = 4;
         p.dwPagesDown = 4;
         p.wBindingEdge = p.wBindingEdgeNup = 0x13;
         p.wGutter = p.wGutterNup = 125;
       }},
      {"booklet bound, right to left, two pages per booklet page, 8 pages a set", kLayoutBooklet,
       [] {
         ui::ClickControl(746);
         ui::ClickControl(745);
         ui::ClickControl(744);
         ui::PickComboItem(742, 2);
         ui::ClickControl(2746);
         ui::ClickControl(1);
       },
       [](PrivateDevmode& p) {
         p.wBindingEdge = p.wBindingEdgeBooklet = 16;
         p.dwBookletFlags = 0x2 | 0x20 | 0x1;
         // 8 pages a set are stored as 2, at four pages to a folded sheet.
         p.lBookletSignature = 2;
       }},
      {"poster of 4 pages with crop marks and a 12.5 mm overlap", kLayoutPoster,
       [] {
         ui::PickComboItem(761, 1);
         ui::ClickControl(763);
         ui::ClickControl(765);
         TypeInto(766, u"12.5");
         ui::ClickControl(2682);
         ui::ClickControl(1);
       },
       [](PrivateDevmode& p) {
         p.dwPosterChoice = 1;
         p.lPosterPages = 4;
         p.dwPosterFlags = 0x4 | 0x8;
         p.lOverlapMargin = 125;
         p.wLayoutOptionFlag = 1;
       }},
      {"custom poster of 3 x 2 landscape sheets from the detail dialog", kLayoutPoster,
       [] {
         // Clicking 762 opens the detail dialog, so the first click on 1 confirms that one and the
         // second confirms the layout options. The size combos count from one sheet: item 2 is 3
         // across and item 1 is 2 down. A custom poster has -1 as its number of pages.
         ui::PickComboItem(761, 3);
         ui::ClickControl(762);
         ui::ClickControl(812);
         ui::PickComboItem(822, 2);
         ui::PickComboItem(824, 1);
         ui::ClickControl(1);
         ui::ClickControl(1);
       },
       [](PrivateDevmode& p) {
         p.dwPosterChoice = 3;
         p.lPosterPages = -1;
         p.lPosterAcross = 3;
         p.lPosterDown = 2;
         p.dwPosterFlags = 0x2;
       }},
  };
  // A copy of the whole DEVMODE, put back before each row so that no row builds on the choices of
  // the one before.
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_.dm = start;
    SetLayout(row.layout);
    // Taken after SetLayout, so the layout type and the fields it copies are part of the
    // expectation, and before Open(), so nothing the dialog does can slip into it.
    PrivateDevmode expected = Part();
    row.expect(expected);
    row.script();
    EXPECT_EQ(Open(), IDOK);
    // The single fields come first so that a failure names the field and both values; the byte
    // comparison after them catches whatever the list leaves out.
    EXPECT_EQ(Part().dwPagesPerSheetChoice, expected.dwPagesPerSheetChoice);
    EXPECT_EQ(Part().dwPagesPerSheet, expected.dwPagesPerSheet);
    EXPECT_EQ(Part().dwPagesAcross, expected.dwPagesAcross);
    EXPECT_EQ(Part().dwPagesDown, expected.dwPagesDown);
    EXPECT_EQ(Part().dwPageBorder, expected.dwPageBorder);
    EXPECT_EQ(Part().dwPageOrder, expected.dwPageOrder);
    EXPECT_EQ(Part().wBindingEdge, expected.wBindingEdge);
    EXPECT_EQ(Part().wBindingEdgeNup, expected.wBindingEdgeNup);
    EXPECT_EQ(Part().wBindingEdgeBooklet, expected.wBindingEdgeBooklet);
    EXPECT_EQ(Part().wGutter, expected.wGutter);
    EXPECT_EQ(Part().wGutterNup, expected.wGutterNup);
    EXPECT_EQ(Part().wGutterBooklet, expected.wGutterBooklet);
    EXPECT_EQ(Part().lBookletSignature, expected.lBookletSignature);
    EXPECT_EQ(Part().dwBookletFlags, expected.dwBookletFlags);
    EXPECT_EQ(Part().dwPosterChoice, expected.dwPosterChoice);
    EXPECT_EQ(Part().lPosterPages, expected.lPosterPages);
    EXPECT_EQ(Part().lPosterAcross, expected.lPosterAcross);
    EXPECT_EQ(Part().lPosterDown, expected.lPosterDown);
    EXPECT_EQ(Part().dwPosterFlags, expected.dwPosterFlags);
    EXPECT_EQ(Part().lOverlapMargin, expected.lOverlapMargin);
    EXPECT_EQ(Part().wLayoutOptionFlag, expected.wLayoutOptionFlag);
    EXPECT_EQ(Offsets(Differences(Part(), expected)), "") << "bytes the script did not ask for changed";
    // The choices here belong to the private part alone, so the public part must keep every byte.
    EXPECT_EQ(std::memcmp(&sheet_.dm.pub, &start.pub, sizeof start.pub), 0);
  }
}

TEST_F(LayoutOptions, CancelLeavesTheDevmodeByteIdentical) {
  struct Row {
    const char* what;
    DWORD layout;
    std::function<void()> script;
  } rows[] = {
      {"pages per sheet, binding, gutter and the flag", kLayoutPagesPerSheet,
       [] {
         ui::PickComboItem(721, 3);
         ui::PickComboItem(723, 1);
         ui::PickComboItem(730, 1);
         TypeInto(750, u"7.5");
         ui::ClickControl(2682);
         ui::ClickControl(2);
       }},
      {"default for all, then Escape", kLayoutPagesPerSheet,
       [] {
         ui::PickComboItem(721, 5);
         ui::ClickControl(21);
         ui::PressKey(VK_ESCAPE);
       }},
      {"booklet", kLayoutBooklet,
       [] {
         ui::ClickControl(746);
         ui::ClickControl(744);
         ui::PickComboItem(742, 4);
         ui::ClickControl(2747);
         ui::ClickControl(2);
       }},
      {"poster with the detail dialog confirmed", kLayoutPoster,
       [] {
         ui::PickComboItem(761, 3);
         // The detail dialog is closed with OK and the main dialog with Cancel, so even values
         // already confirmed in the detail dialog must not reach the DEVMODE.
         ui::ClickControl(762);
         ui::ClickControl(811);
         ui::PickComboItem(822, 3);
         ui::ClickControl(1);
         ui::ClickControl(765);
         TypeInto(766, u"20");
         ui::ClickControl(2);
       }},
  };
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_.dm = start;
    SetLayout(row.layout);
    // Stored values the dialog would normalise on opening stay too.
    Part().wGutterNup = 301;
    // Taken after the gutter is set to 301, one tenth above the 30.0 mm limit, so a value brought
    // back into range despite Cancel would show as a difference.
    const FullDevmode before = sheet_.dm;
    row.script();
    EXPECT_EQ(Open(), IDCANCEL);
    EXPECT_EQ(Offsets(Differences(Part(), before.part)), "");
    EXPECT_EQ(std::memcmp(&sheet_.dm.pub, &before.pub, sizeof before.pub), 0);
  }
}

// The detail dialog is cancelled and the main dialog confirmed. If the picks survived the cancel,
// OK would store 1 across and 3 down (items 0 and 2) instead of 2 and 4.
TEST_F(LayoutOptions, PosterDetailCancelPutsItsValuesBack) {
  SetLayout(kLayoutPoster);
  Part().dwPosterChoice = 3;
  Part().lPosterPages = -1;
  Part().lPosterAcross = 2;
  Part().lPosterDown = 4;
  Part().dwPosterFlags = 0x1;
  const PrivateDevmode before = Part();
  ui::ClickControl(762);
  ui::ClickControl(811);
  ui::ClickControl(812);
  ui::PickComboItem(822, 0);
  ui::PickComboItem(824, 2);
  ui::ClickControl(2);
  ui::ClickControl(1);
  EXPECT_EQ(Open(), IDOK);
  EXPECT_EQ(Offsets(Differences(Part(), before)), "");
}

TEST_F(LayoutOptions, SpinControlsWrapAtBothEnds) {
  struct Row {
    const char* what;
    DWORD units;
    DWORD layout;
    int spin;
    WORD stored;
    bool up;
    const char16_t* shown;  // the edit's text after the press
    int afterOk;            // the stored length after OK
  } rows[] = {
      {"gutter up from 30.0 mm", 0, kLayoutPagesPerSheet, 751, 300, true, u"0.0", 0},
      {"gutter down from 0 mm", 0, kLayoutPagesPerSheet, 751, 0, false, u"30.0", 300},
      {"gutter up from 12.0 mm", 0, kLayoutPagesPerSheet, 751, 120, true, u"12.1", 121},
      {"gutter up from 1.18 inch", 1, kLayoutPagesPerSheet, 751, 300, true, u"0.00", 0},
      {"gutter down from 0 inch", 1, kLayoutPagesPerSheet, 751, 0, false, u"1.18", 299},
      {"overlap up from 20.0 mm", 0, kLayoutPoster, 767, 200, true, u"0.0", 0},
      {"overlap down from 0 mm", 0, kLayoutPoster, 767, 0, false, u"20.0", 200},
      {"overlap down from 0 inch", 1, kLayoutPoster, 767, 0, false, u"0.79", 200},
  };
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_.dm = start;
    SetUnits(row.units);
    SetLayout(row.layout);
    // Spin 751 belongs to the gutter edit 750, and 767 to the overlap edit 766.
    const bool gutter = row.spin == 751;
    if (gutter) {
      // SetLayout has already copied the old gutter, so the field in force is set together with
      // the Nup one.
      Part().wGutter = Part().wGutterNup = row.stored;
      Part().wBindingEdge = Part().wBindingEdgeNup = 0x11;
    } else {
      Part().lOverlapMargin = row.stored;
      Part().dwPosterFlags = 0x8;
    }
    std::u16string shown;
    PressSpin(row.spin, row.up);
    // Queued between the press and OK, since the edit is gone once the dialog closes. Capturing by
    // reference is sound because Open() plays the step before shown and gutter leave scope.
    ui::Step([&] {
      shown = ControlText(gutter ? 750 : 766);
      return true;
    });
    ui::ClickControl(1);
    EXPECT_EQ(Open(), IDOK);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(gutter ? Part().wGutterNup : Part().lOverlapMargin, row.afterOk);
  }
}

// Goes through the dialog's direct children in each layout and collects those without an input
// context; these must be exactly the gutter and overlap edits, whichever group is in use.
TEST_F(LayoutOptions, TheLengthEditsTakeNoInputMethod) {
  for (DWORD layout : {kLayoutPagesPerSheet, kLayoutBooklet, kLayoutPoster}) {
    SCOPED_TRACE(layout);
    SetLayout(layout);
    std::vector<int> without;
    ui::Step([&without] {
      for (HWND c = GetWindow(GetActiveWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!ImmGetContext(c)) without.push_back(GetDlgCtrlID(c));
      // Posted, so the step finishes before the dialog handles the cancel.
      PostMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
    EXPECT_EQ(Open(), IDCANCEL);
    // The children come in window order, which this test doesn't care about.
    std::sort(without.begin(), without.end());
    EXPECT_EQ(without, (std::vector<int>{750, 766}));
  }
}

// In inch units the edits show rounded hundredths of an inch, which cannot
// hold every stored length: OK must not read back a text the user left.
TEST_F(LayoutOptions, OkWithoutEditsLeavesLengthsAsTheyWere) {
  // 13 tenths of a millimetre are 0.051 inch and show as 0.05; read back, that is 12.7 and would
  // be stored as 12. In the same way 300 shows as 1.18 and would return as 299. The booklet gutter
  // of 301 is over the limit and has to survive as well.
  struct Row {
    const char* what;
    DWORD units;
    DWORD layout;
    WORD gutter;
    LONG margin;
  } rows[] = {
      {"mm, N-up", 0, kLayoutPagesPerSheet, 300, 200},
      {"mm, booklet", 0, kLayoutBooklet, 127, 33},
      {"inch, N-up, the full gutter", 1, kLayoutPagesPerSheet, 300, 200},
      {"inch, booklet", 1, kLayoutBooklet, 301, 1},
      {"inch, poster", 1, kLayoutPoster, 299, 199},
      {"inch, odd tenths", 1, kLayoutPagesPerSheet, 13, 7},
  };
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_.dm = start;
    SetUnits(row.units);
    Part().wGutterNup = Part().wGutterBooklet = row.gutter;
    Part().wBindingEdgeNup = 0x11;
    Part().wBindingEdgeBooklet = 0x10;
    Part().lOverlapMargin = row.margin;
    Part().dwPosterFlags = 0x8;
    // Called after the gutters and edges are set, because it copies them into the fields in force;
    // earlier, wGutter would still be 0.
    SetLayout(row.layout);
    const FullDevmode before = sheet_.dm;
    // Twice, since a drift would grow with every use; the second time the
    // focus passes through both edits without typing.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        // Clicks into the edit that the layout uses and leaves it with Tab, so gaining and losing
        // the focus must not count as an edit.
        ui::ClickControl(row.layout == kLayoutPoster ? 766 : 750);
        ui::PressKey(VK_TAB);
      }
      ui::ClickControl(1);
      EXPECT_EQ(Open(), IDOK);
      EXPECT_EQ(Offsets(Differences(Part(), before.part)), "");
    }
  }
}

TEST_F(LayoutOptions, TypedLengthsConvertFromTheUsersUnit) {
  struct Row {
    const char* what;
    DWORD units;
    const char16_t* typed;
    bool accepted;
    WORD gutter;
  } rows[] = {
      {"12.3 mm", 0, u"12.3", true, 123},
      {"30 mm", 0, u"30", true, 300},
      {"30.1 mm", 0, u"30.1", false, 0},
      {"1.18 inch rounds down", 1, u"1.18", true, 299},
      {"1.19 inch is too much", 1, u"1.19", false, 0},
      {"0.5 inch", 1, u"0.5", true, 127},
  };
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_.dm = start;
    SetUnits(row.units);
    Part().wBindingEdge = Part().wBindingEdgeNup = 0x11;
    TypeInto(750, row.typed);
    // The answer is queued before the click on OK, because that click is what brings up the
    // message box.
    if (!row.accepted) ui::AnswerNextMessageBox(IDOK);
    ui::ClickControl(1);
    // A refused length keeps the dialog open with the focus on the gutter.
    bool focusOnGutter = false;
    if (!row.accepted) {
      ui::Step([&] {
        focusOnGutter = GetFocus() == ui::FindControl(750);
        return true;
      });
      // After a refusal the dialog is still open, so the script has to cancel it, and Open() then
      // returns IDCANCEL.
      ui::ClickControl(2);
    }
    // The list of boxes keeps growing from row to row, so only the increase during this Open() is
    // compared.
    const size_t boxes = ui::MessageBoxesShown().size();
    EXPECT_EQ(Open(), row.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(ui::MessageBoxesShown().size() - boxes, row.accepted ? 0u : 1u);
    EXPECT_EQ(focusOnGutter, !row.accepted);
    // A refused length must leave the gutter at the 0 it started with.
    EXPECT_EQ(Part().wGutterNup, row.accepted ? row.gutter : 0);
    if (row.accepted) {
      EXPECT_EQ(Part().wGutter, row.gutter);
    }
  }
}

// Calls LayoutBindingEdges directly, without opening the dialog. Rows need no reset, since each
// one sets all the fields that the table varies.
TEST_F(LayoutOptions, BindingEdgesFollowTheSheet) {
  struct Row {
    const char* what;
    DWORD layout;
    short duplex;
    short paper;
    int width, length;
    DWORD staple;
    // Edge 1 is the left and 2 the top; 3 and 4 lie opposite them, and 5 occurs only for booklets.
    // Long-edge duplex on upright A4 leaves 1 and 3, but on paper 3000 wide and 2000 long the long
    // sides are 2 and 4. A staple leaves only its own edge beside 0.
    std::vector<int> edges;
  } rows[] = {
      {"one-sided", kLayoutPagesPerSheet, DMDUP_SIMPLEX, DMPAPER_A4, 2100, 2970, 0, {0, 1, 2, 3, 4}},
      {"long edge", kLayoutPagesPerSheet, DMDUP_VERTICAL, DMPAPER_A4, 2100, 2970, 0, {0, 1, 3}},
      {"long edge, wide custom paper", kLayoutPagesPerSheet, DMDUP_VERTICAL, 256, 3000, 2000, 0, {0, 2, 4}},
      {"short edge", kLayoutPagesPerSheet, DMDUP_HORIZONTAL, DMPAPER_A4, 2100, 2970, 0, {0, 2, 4}},
      {"short edge, wide user paper", kLayoutPagesPerSheet, DMDUP_HORIZONTAL, 356, 3000, 2000, 0, {0, 1, 3}},
      {"booklet", kLayoutBooklet, DMDUP_SIMPLEX, DMPAPER_A4, 2100, 2970, 0, {0, 5}},
      {"stapled at the left", kLayoutPagesPerSheet, DMDUP_SIMPLEX, DMPAPER_A4, 2100, 2970, 0x10000, {0, 1}},
      {"stapled at the top", kLayoutPagesPerSheet, DMDUP_SIMPLEX, DMPAPER_A4, 2100, 2970, 0x20000, {0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetLayout(row.layout);
    sheet_.dm.pub.dmDuplex = row.duplex;
    sheet_.dm.pub.dmPaperSize = row.paper;
    sheet_.dm.pub.dmPaperWidth = static_cast<short>(row.width);
    sheet_.dm.pub.dmPaperLength = static_cast<short>(row.length);
    Part().dwStapleChoice = row.staple;
    EXPECT_EQ(LayoutBindingEdges(sheet_.context()), row.edges);
  }
}

TEST_F(LayoutOptions, TwoPagesPerSheetOfferOneLandscapeOrder) {
  Part().dwPagesPerSheetChoice = 1;
  Part().dwPagesPerSheet = 2;
  Part().dwPagesDown = 2;
  Part().dwPageOrder = 0x20002;
  // The starting values are all wrong answers, so the checks fail if the step never runs.
  LRESULT portrait = 0, landscape = 0;
  BOOL landscapeEnabled = TRUE;
  // The combos exist only while the dialog runs, so their counts and state are copied out here and
  // checked after Open().
  ui::Step([&] {
    portrait = SendMessageW(ui::FindControl(727), CB_GETCOUNT, 0, 0);
    landscape = SendMessageW(ui::FindControl(728), CB_GETCOUNT, 0, 0);
    landscapeEnabled = IsWindowEnabled(ui::FindControl(728));
    return true;
  });
  ui::ClickControl(2);
  EXPECT_EQ(Open(), IDCANCEL);
  EXPECT_EQ(portrait, 2);
  EXPECT_EQ(landscape, 1);
  EXPECT_FALSE(landscapeEnabled);
}

// Each group of the dialog and the detail dialog as pictures, to be looked
// at; the preview must change with the choice it shows.
TEST_F(LayoutOptions, EachStateIsPictured) {
  const fs::path dir = fs::temp_directory_path() / "brnt-ui-pictures";
  fs::create_directories(dir);
  // Queues a picture of whichever window is active when the step runs. The name is captured by
  // copy because the parameter is gone by then.
  auto picture = [&](const std::string& name) {
    ui::Step([dir, name] {
      return ui::WriteWindowPicture(GetActiveWindow(), (dir / ("layout-options-" + name + ".png")).string());
    });
  };
  struct Row {
    const char* name;
    DWORD layout;
    std::function<void()> script;
  } rows[] = {
      {"nup-4", kLayoutPagesPerSheet, [] { ui::PickComboItem(721, 2); }},
      {"nup-2", kLayoutPagesPerSheet, [] { ui::PickComboItem(721, 1); }},
      {"booklet", kLayoutBooklet, [] { ui::ClickControl(746); }},
      {"poster-custom", kLayoutPoster, [] { ui::PickComboItem(761, 3); }},
  };
  const FullDevmode start = sheet_.dm;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sheet_.dm = start;
    SetLayout(row.layout);
    row.script();
    picture(row.name);
    // With the detail dialog open, it is the active window and so the one pictured. The first
    // click on 2 closes it, and the click after this block closes the main dialog.
    if (row.layout == kLayoutPoster) {
      ui::ClickControl(762);
      picture("poster-detail");
      ui::ClickControl(2);
    }
    ui::ClickControl(2);
    EXPECT_EQ(Open(), IDCANCEL);
    EXPECT_TRUE(fs::exists(dir / ("layout-options-" + std::string(row.name) + ".png")));
  }
}

}  // namespace
}  // namespace sheet_test
