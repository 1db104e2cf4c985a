// The helpers every page and dialog shares, on a page made from the test
// library's template inside a stand-in sheet: the edit filters keystroke by
// keystroke, the range message boxes' texts, item texts and combo items
// from the string library, PSM_CHANGED with the saved-settings choice,
// What's-this help and the tab link as the platform records them.
#include "dialog_helpers.h"

#include "localized_resources.h"
#include "private_devmode.h"

#include "../ui/ui_support.h"

#include <win/commctrl.h>
#include <win/gdi.h>
#include <win/htmlhelp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The helpers are driven by real window messages. A window of class TstSheet plays the property
// sheet and owns a page whose procedure passes edit notifications to g_onEdit and spin messages to
// HandleSpinScroll. An edit test installs its own g_onEdit, types with WM_CHAR and then reads the
// text, the caret and the beeps. SetUp empties both globals, so no test meets a neighbour's
// callback or recorded messages. Beeps and message boxes are counted by the platform instead, so
// tests compare them with a count taken just before.
constexpr int kNumber = 10;
constexpr int kText = 11;
constexpr int kCombo = 12;
constexpr int kLabel = 13;
constexpr int kLabel2 = 14;
constexpr int kUpDown = 15;
constexpr int kScrollBar = 16;

// The up-down counts kNumber within 1 to 600, and the scroll bar counts kText within -180 to 180.
// The row count is passed by hand as 2 in PageProc and in the tests, so a row added here needs
// those numbers raised too.
const SpinTableRow kSpins[] = {{kUpDown, kNumber, 1, 600, 0, 0}, {kScrollBar, kText, -180, 180, 1, 0}};

// What the page's procedure does with each EN_ notification of a box.
std::function<void(int id, UINT code)> g_onEdit;
std::vector<HWND> g_changed;  // the WPARAMs of PSM_CHANGED at the sheet

INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      // Notifications from every control on the page arrive here, which is why each callback tests
      // the id before it calls a filter.
      if (g_onEdit) g_onEdit(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL:
      HandleSpinScroll(hwnd, reinterpret_cast<HWND>(lParam), wParam, kSpins, 2);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // The tab link alone gets the brush that TabLinkCtlColor returns; FALSE leaves the other
      // labels in their default colours.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kTabLinkItem)
        return reinterpret_cast<INT_PTR>(TabLinkCtlColor(reinterpret_cast<HDC>(wParam)));
      return FALSE;
  }
  return FALSE;
}

// Keeps the WPARAM of each PSM_CHANGED, so a test can tell that the message reached the sheet and
// which page it named. WM_GETFONT is answered here because DefWindowProcW would return no font.
LRESULT CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == PSM_CHANGED) g_changed.push_back(reinterpret_cast<HWND>(wParam));
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string TextOf(HWND hwnd) {
  // GetWindowTextW counts the terminator in its limit, so at most 599 characters come back;
  // anything longer would be cut without a sign.
  WCHAR text[600] = {};
  GetWindowTextW(hwnd, text, 600);
  return text;
}

class DialogHelpers : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_onEdit = nullptr;
    g_changed.clear();
    library_ = LoadLibraryExW(u"TstDlgHelpers.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
    context_ = std::make_unique<UiContext>();
    context_->stringLibrary = library_;
    params_.pOEMDM = &private_;
    context_->params = &params_;
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"TstSheet";
    // The class must exist before CreateWindowExW names it. A failure here can also mean that an
    // earlier test left the class registered.
    ASSERT_NE(RegisterClassW(&wc), 0);
    sheet_ = CreateWindowExW(0, u"TstSheet", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(sheet_, nullptr);
    SendMessageW(sheet_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The page is created under the sheet, so a message sent to its parent ends in SheetProc. The
    // context travels as the creation parameter and reaches WM_INITDIALOG as lParam.
    page_ =
        CreateDialogIndirectParamW(library_, Template(200), sheet_, PageProc, reinterpret_cast<LPARAM>(context_.get()));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // The callback may refer to locals of a test body that has already returned, and destroying a
    // page can still raise notifications, so it is dropped before any window goes.
    g_onEdit = nullptr;
    DeleteLinkFont();
    // The order matters: page, then sheet, then class. UnregisterClassW fails while a window of
    // the class exists, and the next test's RegisterClassW would then fail as well.
    if (page_) DestroyWindow(page_);
    if (sheet_) DestroyWindow(sheet_);
    UnregisterClassW(u"TstSheet", nullptr);
    if (library_) FreeLibrary(library_);
    UiTest::TearDown();
  }
  LPCDLGTEMPLATEW Template(WORD id) {
    // The template is asked for by language, so the page is the same whatever user locale an
    // earlier test has set.
    HRSRC info = FindResourceExW(library_, RT_DIALOG, MAKEINTRESOURCEW(id), 0x0409);
    return static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(library_, info)));
  }
  HWND Item(int id) { return GetDlgItem(page_, id); }

  // Puts the text in (which the filter remembers), then the caret, then
  // types.
  void Type(int id, const std::u16string& start, int caret, const std::u16string& typed) {
    // The box needs the focus first, so that a later SetFocus elsewhere makes it lose the focus
    // and send EN_KILLFOCUS.
    SetFocus(Item(id));
    // Setting the text raises EN_CHANGE, so the starting text passes through the filter like typed
    // text and becomes its last good text.
    SetWindowTextW(Item(id), start.c_str());
    SendMessageW(Item(id), EM_SETSEL, caret, caret);
    // Each character is sent on its own and handled before the next, so the filter sees every text
    // in between and not just the final one.
    for (char16_t c : typed) SendMessageW(Item(id), WM_CHAR, c, 1);
  }
  int Caret(int id) {
    DWORD start = 0;
    // Typing leaves nothing selected, so the start of the selection is the caret.
    SendMessageW(Item(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
  }

  HMODULE library_ = nullptr;
  std::unique_ptr<UiContext> context_;
  OEMUIPSPARAM params_{};
  PrivateDevmode private_{};
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(DialogHelpers, NumericEditFilter) {
  struct Row {
    const char* what;
    BOOL isSigned;
    // The limits apply at each keystroke, not when the box is left: 70 and a typed 0 make 700,
    // which turns into 600 at once, and -18 with a 1 makes -181, which turns into -180. A long run
    // of 9s therefore never grows into a huge number: the third 9 makes 999, which becomes 600,
    // and every later one starts from 600 again.
    int minimum, maximum;
    std::u16string start;
    int caret;
    std::u16string typed;
    std::u16string text;
    int caretAfter;  // -1: not checked
    int beeps;
  } rows[] = {
      {"a letter beeps and the text stays", FALSE, 0, 600, u"12", 2, u"a", u"12", 2, 1},
      {"a letter in the middle puts the caret back", FALSE, 0, 600, u"12", 1, u"x", u"12", 1, 1},
      {"a 0 into an empty box", FALSE, 0, 600, u"", 0, u"0", u"0", -1, 0},
      {"a 0 in front of digits is a leading zero", FALSE, 0, 600, u"12", 0, u"0", u"12", 0, 1},
      {"a 0 behind a digit", FALSE, 0, 600, u"1", 1, u"0", u"10", 2, 0},
      {"digits typed in turn", FALSE, 0, 600, u"", 0, u"125", u"125", 3, 0},
      {"above the maximum becomes the maximum at once", FALSE, 0, 600, u"70", 2, u"0", u"600", -1, 0},
      {"far above the maximum", FALSE, 0, 600, u"", 0, u"99999999999", u"600", -1, 0},
      {"below the minimum becomes the minimum", FALSE, 1, 600, u"", 0, u"0", u"1", -1, 0},
      {"a sign in an unsigned box", FALSE, 0, 600, u"", 0, u"-", u"", 0, 1},
      {"a minus first in a signed box", TRUE, -180, 180, u"", 0, u"-5", u"-5", 2, 0},
      {"a plus first in a signed box", TRUE, -180, 180, u"", 0, u"+7", u"+7", 2, 0},
      {"a second sign in front of a sign", TRUE, -180, 180, u"-5", 0, u"-", u"-5", 0, 1},
      {"a sign behind digits", TRUE, -180, 180, u"5", 1, u"-", u"5", 1, 1},
      {"below a negative minimum", TRUE, -180, 180, u"-18", 3, u"1", u"-180", -1, 0},
      {"above the maximum in a signed box", TRUE, -180, 180, u"18", 2, u"1", u"180", -1, 0},
      {"a blank is no digit", TRUE, -180, 180, u"1", 1, u" ", u"1", 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WCHAR lastGood[kNumericTextLength + 1] = {};
    // The callback holds this row's lastGood by reference. The next row installs a new callback
    // before it touches the box, so the old buffer is not used after its row.
    g_onEdit = [&](int id, UINT code) {
      if (id == kNumber) HandleNumericEdit(page_, code, kNumber, 72, row.minimum, row.maximum, lastGood, row.isSigned);
    };
    // Counted before Type, so the starting text has to be accepted without a beep as well; only
    // the refused characters may add to the count.
    int beeps = winplat::ui::BeepCount();
    Type(kNumber, row.start, row.caret, row.typed);
    EXPECT_EQ(TextOf(Item(kNumber)), row.text);
    if (row.caretAfter >= 0) {
      EXPECT_EQ(Caret(kNumber), row.caretAfter);
    }
    EXPECT_EQ(winplat::ui::BeepCount() - beeps, row.beeps);
    EXPECT_EQ(std::u16string(lastGood), row.text) << "the last good text follows every accepted change";
  }
}

TEST_F(DialogHelpers, NumericBoxLeftEmptyGetsItsDefault) {
  struct Row {
    const char* what;
    BOOL isSigned;
    int defaultValue;
    std::u16string start;
    std::u16string after;
  } rows[] = {
      {"empty: the default", FALSE, 72, u"", u"72"},
      {"empty, signed: a negative default", TRUE, -45, u"", u"-45"},
      {"a value stays", FALSE, 72, u"300", u"300"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WCHAR lastGood[kNumericTextLength + 1] = {};
    g_onEdit = [&](int id, UINT code) {
      // Limits of -1000 and 1000 lie well outside the values used, so what the box shows comes
      // from the default rule and not from a limit.
      if (id == kNumber) HandleNumericEdit(page_, code, kNumber, row.defaultValue, -1000, 1000, lastGood, row.isSigned);
    };
    Type(kNumber, row.start, 0, u"");
    // Type was given no characters, so it only set the text and the focus. The default appears at
    // this point, when the box loses the focus, and an empty box is left alone until then.
    SetFocus(Item(kText));
    EXPECT_EQ(TextOf(Item(kNumber)), row.after);
  }
}

TEST_F(DialogHelpers, SpinSteps) {
  struct Row {
    const char* what;
    int value;
    // Up raises the value here, although SB_LINEUP lowers the position of an ordinary scroll bar.
    UINT code;
    // Read only with SB_THUMBPOSITION, where 0 means up and anything else means down: 5 with
    // position -1 gives 4.
    int position;
    int minimum, maximum;
    int next;
  } rows[] = {
      {"up", 299, SB_LINEUP, 0, 0, 300, 300},
      {"up at the maximum wraps to the minimum", 300, SB_LINEUP, 0, 0, 300, 0},
      {"down at the minimum wraps to the maximum", 0, SB_LINEDOWN, 0, 0, 300, 300},
      {"an up-down's up: position 0", 180, SB_THUMBPOSITION, 0, -180, 180, -180},
      {"an up-down's down: any other position", 5, SB_THUMBPOSITION, -1, 1, 5, 4},
      {"the tray count wraps to 1", 5, SB_THUMBPOSITION, 0, 1, 5, 1},
      {"page up is one step", 3, SB_PAGEUP, 0, 1, 5, 4},
      {"page down is one step", 3, SB_PAGEDOWN, 0, 1, 5, 2},
      {"a value above the range, up", 700, SB_LINEUP, 0, 1, 600, 1},
      {"a value above the range, down", 700, SB_LINEDOWN, 0, 1, 600, 600},
      {"a value below the range, up", -5, SB_LINEUP, 0, 0, 300, 0},
      {"a value below the range, down", -5, SB_LINEDOWN, 0, 0, 300, 300},
      {"tracking is no step", 3, SB_THUMBTRACK, 0, 1, 5, 3},
      {"the end of a click is no step", 3, SB_ENDSCROLL, 0, 1, 5, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A value outside the range is not stepped by one but sent to an end: 700 within 1 to 600 goes
    // up to 1 and down to 600, and -5 within 0 to 300 goes up to 0 and down to 300. Codes that are
    // no step return the value as it was.
    EXPECT_EQ(StepSpinValue(row.value, row.code, row.position, row.minimum, row.maximum), row.next);
  }
}

TEST_F(DialogHelpers, NumberBoxesCountThemselves) {
  InitSpinControls(page_, kSpins, 2);
  // UDM_GETRANGE returns the maximum in the low word and the minimum in the high word, so the 0
  // comes first and the -1 second.
  EXPECT_EQ(SendMessageW(Item(kUpDown), UDM_GETRANGE, 0, 0), MAKELONG(0, static_cast<WORD>(-1)))
      << "the up-down's range is -1..0";
  // Both start at 7, so a call that failed to fill them could not pass for the range 0 to 1.
  int low = 7, high = 7;
  GetScrollRange(Item(kScrollBar), SB_CTL, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
  struct Row {
    const char* what;
    int box;
    int spin;
    std::u16string start;
    // The position is the 16-bit high word, so 0xFFFF stands for -1, the lower end of the
    // up-down's range, and 0 for its upper end.
    WPARAM scroll;
    std::u16string after;
  } rows[] = {
      {"up-down up", kNumber, kUpDown, u"72", MAKEWPARAM(SB_THUMBPOSITION, 0), u"73"},
      {"up-down down", kNumber, kUpDown, u"72", MAKEWPARAM(SB_THUMBPOSITION, 0xFFFF), u"71"},
      {"up-down up at 600 wraps to 1", kNumber, kUpDown, u"600", MAKEWPARAM(SB_THUMBPOSITION, 0), u"1"},
      {"scroll bar down at -180 wraps to 180", kText, kScrollBar, u"-180", MAKEWPARAM(SB_LINEDOWN, 0), u"180"},
      {"scroll bar up, signed", kText, kScrollBar, u"-5", MAKEWPARAM(SB_LINEUP, 0), u"-4"},
      {"codes past the thumb position change nothing", kText, kScrollBar, u"-5", MAKEWPARAM(SB_ENDSCROLL, 0), u"-5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetWindowTextW(Item(row.box), row.start.c_str());
    // The control in lParam picks the table row, and the row names the box. The number comes from
    // the box's text, not from the spin control's position: 72 in the box and an up message give
    // 73.
    SendMessageW(page_, WM_VSCROLL, row.scroll, reinterpret_cast<LPARAM>(Item(row.spin)));
    EXPECT_EQ(TextOf(Item(row.box)), row.after);
  }
  EXPECT_FALSE(HandleSpinScroll(page_, Item(kCombo), MAKEWPARAM(SB_LINEUP, 0), kSpins, 2))
      << "a control that is not in the table";
}

TEST_F(DialogHelpers, ClicksOnAnUpDownArriveEachTime) {
  // With the range -1..0 the up-down's own position stops at once; every
  // click must still reach the dialog, or a box would count only once.
  InitSpinControls(page_, kSpins, 2);
  SetWindowTextW(Item(kNumber), u"72");
  auto click = [this](bool up) {
    // The click is only queued here and plays when Run is called. The rectangle is read inside the
    // step, so the point fits where the control is at that moment: two pixels below its top for
    // up, three above its bottom for down.
    winplat::ui::Step([this, up] {
      RECT r;
      GetWindowRect(Item(kUpDown), &r);
      winplat::ui::ClickAt(POINT{(r.left + r.right) / 2, up ? r.top + 2 : r.bottom - 3});
      return true;
    });
  };
  struct Row {
    const char* what;
    std::vector<bool> ups;
    std::u16string after;
  } rows[] = {
      {"three clicks up", {true, true, true}, u"75"},
      {"two clicks down", {false, false}, u"73"},
      {"up, down, up", {true, false, true}, u"74"},
  };
  // The rows build on one another because the box is not reset: 72 + 3 = 75, then 75 - 2 = 73,
  // then 73 + 1 - 1 + 1 = 74. Moving or adding a row changes what the later ones must expect.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (bool up : row.ups) click(up);
    winplat::ui::Run();
    EXPECT_EQ(TextOf(Item(kNumber)), row.after);
  }
}

TEST_F(DialogHelpers, LengthBoxesCountInTheUsersUnit) {
  // The gutter's row: 0 to 300 tenths of a millimetre.
  static const SpinTableRow gutter[] = {{kUpDown, kText, 0, 300, 0, 0}};
  struct Row {
    const char* what;
    BOOL inch;
    std::u16string start;
    WORD code;
    WORD position;
    std::u16string after;
  } rows[] = {
      {"millimetres up", FALSE, u"12.5", SB_THUMBPOSITION, 0, u"12.6"},
      {"millimetres down", FALSE, u"12.5", SB_THUMBPOSITION, 0xFFFF, u"12.4"},
      {"up at 30.0 mm wraps to 0", FALSE, u"30.0", SB_THUMBPOSITION, 0, u"0.0"},
      {"down at 0 wraps to 30.0 mm", FALSE, u"0.0", SB_LINEDOWN, 0, u"30.0"},
      {"inches: the limit is 1.18", TRUE, u"1.17", SB_LINEUP, 0, u"1.18"},
      {"up at 1.18 inches wraps to 0.00", TRUE, u"1.18", SB_THUMBPOSITION, 0, u"0.00"},
      {"down at 0.00 inches wraps to 1.18", TRUE, u"0.00", SB_LINEDOWN, 0, u"1.18"},
      {"an unreadable text counts as 0", FALSE, u"abc", SB_LINEUP, 0, u"0.1"},
      {"an empty box counts as 0", TRUE, u"", SB_LINEUP, 0, u"0.01"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetWindowTextW(Item(kText), row.start.c_str());
    // The table's limit stays in tenths of a millimetre for both units. In inches 300 becomes 118
    // hundredths, so 1.17 steps to 1.18 and 1.18 wraps to 0.00. One step is the last digit shown,
    // 0.1 mm or 0.01 inch.
    EXPECT_TRUE(HandleLengthSpinScroll(page_, Item(kUpDown), MAKEWPARAM(row.code, row.position), gutter, 1, row.inch));
    EXPECT_EQ(TextOf(Item(kText)), row.after);
  }
  // The result is rounded to the nearest hundredth: 300 / 2.54 is 118.1 and gives 118, while 200 /
  // 2.54 is 78.7 and gives 79.
  EXPECT_EQ(TenthsMillimetreToHundredthsInch(300), 118);
  EXPECT_EQ(TenthsMillimetreToHundredthsInch(200), 79);
  EXPECT_FALSE(HandleLengthSpinScroll(page_, Item(kCombo), MAKEWPARAM(SB_LINEUP, 0), gutter, 1, FALSE));
}

TEST_F(DialogHelpers, TextEditFilter) {
  struct Row {
    const char* what;
    // Both bounds are character codes and both are allowed themselves. U+00E4 is 228, so a highest
    // character of 126 refuses it, and '0' to '9' leaves room for digits alone.
    WCHAR lowest, highest;
    // A full box refuses the new character with a beep and keeps its text; it does not drop the
    // last one to make room.
    int maxLength;
    int mode;
    std::u16string start;
    int caret;
    std::u16string typed;
    std::u16string text;
    int beeps;
  } rows[] = {
      {"printable text", 32, 65535, 63, kTextEditNoComma, u"", 0, u"Draft 1", u"Draft 1", 0},
      {"mode 8 refuses a comma", 32, 65535, 63, kTextEditNoComma, u"ab", 2, u",", u"ab", 1},
      {"mode 8 takes a double quote", 32, 65535, 63, kTextEditNoComma, u"ab", 2, u"\"", u"ab\"", 0},
      {"mode 4 refuses a double quote", 32, 126, 16, kTextEditNoQuote, u"ab", 1, u"\"", u"ab", 1},
      {"mode 4 takes a comma", 32, 126, 16, kTextEditNoQuote, u"ab", 2, u",", u"ab,", 0},
      {"mode 0 takes both", 32, 126, 16, kTextEditPlain, u"", 0, u",\"", u",\"", 0},
      {"above the highest character", 32, 126, 16, kTextEditNoQuote, u"ab", 2, u"\u00E4", u"ab", 1},
      {"PIN digits", u'0', u'9', 4, kTextEditPlain, u"", 0, u"0042", u"0042", 0},
      {"a letter in a PIN", u'0', u'9', 4, kTextEditPlain, u"12", 2, u"a", u"12", 1},
      {"a fifth PIN digit", u'0', u'9', 4, kTextEditPlain, u"1234", 4, u"5", u"1234", 1},
      {"a digit typed in front", u'0', u'9', 4, kTextEditPlain, u"234", 0, u"1", u"1234", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The longest limit in the table is 63 characters, so 64 leaves room for the terminator.
    WCHAR lastGood[64] = {};
    g_onEdit = [&](int id, UINT code) {
      if (id == kText)
        HandleTextEdit(page_, code, kText, u"Default", row.lowest, row.highest, row.maxLength, lastGood, 64, row.mode);
    };
    int beeps = winplat::ui::BeepCount();
    Type(kText, row.start, row.caret, row.typed);
    EXPECT_EQ(TextOf(Item(kText)), row.text);
    EXPECT_EQ(winplat::ui::BeepCount() - beeps, row.beeps);
  }
  // Left empty, the box gets the default text.
  WCHAR lastGood[64] = {};
  // The loop's last callback still refers to a buffer that is out of scope, so a new one is
  // installed before the box is touched again.
  g_onEdit = [&](int id, UINT code) {
    if (id == kText) HandleTextEdit(page_, code, kText, u"Default", 32, 126, 16, lastGood, 64, kTextEditPlain);
  };
  Type(kText, u"", 0, u"");
  SetFocus(Item(kNumber));
  EXPECT_EQ(TextOf(Item(kText)), u"Default");
}

TEST_F(DialogHelpers, RangeErrorBoxes) {
  struct Row {
    const char* what;
    LCID locale;
    // False passes a null string library, which leaves the built-in format and an empty caption.
    bool library;
    // ShowNumberRangeError is given only an upper limit, in tenths of a millimetre, and shows the
    // lower one as zero. 300 reads as 30.0 in millimetres and as 1.18 in inches; the last argument
    // is the number of decimals shown.
    std::function<int(const UiContext*, HWND)> show;
    std::u16string text;
    std::u16string caption;
  } rows[] = {
      {"whole numbers", 0x0409, true, [](auto* c, HWND o) { return ShowNumberError(c, o, 4302, 1, 600); },
       u"The gutter must lie between 1 and 600.", u"Printer Driver"},
      {"in German", 0x0407, true, [](auto* c, HWND o) { return ShowNumberError(c, o, 4302, 1, 600); },
       u"Der Bundsteg muss zwischen 1 und 600 liegen.", u"Druckertreiber"},
      {"a negative minimum", 0x0409, true, [](auto* c, HWND o) { return ShowNumberError(c, o, 4302, -180, 180); },
       u"The gutter must lie between -180 and 180.", u"Printer Driver"},
      {"no format string: the built-in one with no label", 0x0409, false,
       [](auto* c, HWND o) { return ShowNumberError(c, o, 4302, 1, 600); }, u"Number Error\n 1 -- 600", u""},
      {"millimetres with one decimal", 0x0409, true,
       [](auto* c, HWND o) { return ShowNumberRangeError(c, o, 4302, 300, FALSE, 1); },
       u"The gutter must lie between 0.0 and 30.0.", u"Printer Driver"},
      {"inches: 2540 tenths of a millimetre are 10.00", 0x0409, true,
       [](auto* c, HWND o) { return ShowNumberRangeError(c, o, 4302, 2540, TRUE, 2); },
       u"The gutter must lie between 0.00 and 10.00.", u"Printer Driver"},
      {"inches round down", 0x0409, true,
       [](auto* c, HWND o) { return ShowNumberRangeError(c, o, 4302, 300, TRUE, 2); },
       u"The gutter must lie between 0.00 and 1.18.", u"Printer Driver"},
      {"a damaged format: only %s and %% are filled in", 0x040C, true,
       [](auto* c, HWND o) { return ShowNumberError(c, o, 4302, 1, 600); }, u"%d%n|L|1|600||%|%x", u"Pilote"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::test::SetUserLocale(row.locale);
    context_->stringLibrary = row.library ? library_ : nullptr;
    size_t before = winplat::ui::MessageBoxesShown().size();
    // The answer has to be given in advance, because a message box is modal and the call returns
    // only once it is answered.
    winplat::ui::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(row.show(context_.get(), page_), IDOK);
    auto shown = winplat::ui::MessageBoxesShown();
    // Boxes from earlier rows stay in the list, so exactly one more proves that this call showed
    // one. The assertion also guards back() below against an empty list.
    ASSERT_EQ(shown.size(), before + 1);
    // In the damaged format %d, %n and %x come out as plain text, so a translated string cannot
    // make the formatting read or write through arguments that were never passed.
    EXPECT_EQ(shown.back().text, row.text);
    EXPECT_EQ(shown.back().caption, row.caption);
    EXPECT_EQ(shown.back().type, static_cast<UINT>(MB_ICONEXCLAMATION));
  }
}

TEST_F(DialogHelpers, ItemTextsFromTheStringLibrary) {
  // kLabel comes again behind the end mark with string 101. Reading past the mark would replace
  // its text with the one meant for item 1, and the label check would fail.
  static const DialogItemTextTable table[] = {{kLabel, 100},           {99, 101},    {kLabel2, 555}, {1, 101},
                                              {kDialogItemTextEnd, 0}, {kLabel, 101}};
  struct Row {
    const char* what;
    LCID locale;
    std::u16string label, label2, ok;
  } rows[] = {
      {"English; a missing string empties the text", 0x0409, u"Label text", u"", u"Second label"},
      {"German; a string only in English is missing there", 0x0407, u"Beschriftung", u"", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::test::SetUserLocale(row.locale);
    // Put back before each row, so an empty text afterwards shows that the missing string cleared
    // the item and did not merely leave it alone.
    SetWindowTextW(Item(kLabel2), u"old");
    SetDialogItemTexts(page_, table, library_);
    EXPECT_EQ(TextOf(Item(kLabel)), row.label) << "rows after the end mark are not read";
    EXPECT_EQ(TextOf(Item(kLabel2)), row.label2);
    EXPECT_EQ(TextOf(Item(1)), row.ok);
  }
}

TEST_F(DialogHelpers, ComboFromStrings) {
  struct Row {
    const char* what;
    int count;
    int current;
    int index;
    std::vector<std::u16string> items;
  } rows[] = {
      {"the current value's item", 3, 1, 1, {u"1 page", u"2 pages", u"4 pages"}},
      {"no item has the value", 3, 7, 0, {u"1 page", u"2 pages", u"4 pages"}},
      {"a missing string gives an empty item", 4, 3, 3, {u"1 page", u"2 pages", u"4 pages", u""}},
      {"no items", 0, 0, 0, {}},
  };
  winplat::test::SetUserLocale(0x0409);
  HWND combo = Item(kCombo);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An extra item is added first; the count below only fits if the helper empties the list
    // before it fills it.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
    // Strings are taken from 5200 upwards, so value 1 is the text of 5201 at index 1. A value with
    // no item, such as 7 among three, selects index 0. A missing string still takes up its place,
    // or the items after it would no longer match their values.
    EXPECT_EQ(FillComboFromStrings(page_, context_.get(), kCombo, row.count, 5200, row.current), row.index);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(row.items.size()));
    for (size_t i = 0; i < row.items.size(); ++i) {
      WCHAR text[130] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), row.items[i]);
      // The item data repeats the index, so the value can be read back from the item itself.
      EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), static_cast<LRESULT>(i));
    }
  }
}

TEST_F(DialogHelpers, SheetFontToEveryControl) {
  // A stock font needs no deletion, and this one is not the font the sheet reports, so a control
  // that was passed over would show up.
  HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  SetDialogFont(page_, font);
  for (int id : {kNumber, kText, kCombo, kLabel, kSavedSettingsCombo, kTabLinkItem, 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0)), font);
  }
}

TEST_F(DialogHelpers, ChangeMarksThePageAndSelectsCurrentSettings) {
  struct Row {
    const char* what;
    bool combo;  // the page holds the saved-settings list
    LCID locale;
    std::u16string name;
  } rows[] = {
      {"the list's own entry", true, 0x0409, u"Current (as listed)"},
      {"no list on the page: the library's text", false, 0x0409, u"Current settings"},
      {"no list, German", false, 0x0407, u"Aktuelle Einstellungen"},
  };
  HWND list = Item(kSavedSettingsCombo);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::test::SetUserLocale(row.locale);
    // The control is always on the page; the rows without a list use an empty one, and the name
    // then comes from the string library in the user's language.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    if (row.combo)
      for (const char16_t* text : {u"Defaults", u"Current (as listed)", u"Mine"})
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The row starts on the third entry in the list and in the devmode, so that a move to index 1
    // can be seen in both. With an empty list this selects nothing.
    SendMessageW(list, CB_SETCURSEL, 2, 0);
    private_.sSavedSettingIndex = 2;
    std::u16string mine = u"Mine";
    std::copy(mine.begin(), mine.end() + 1, private_.szSavedSettingName);
    // Cleared just before the call, so the count of one below covers this row's notification
    // alone.
    g_changed.clear();
    NotifySettingChanged(page_, context_.get());
    EXPECT_EQ(private_.sSavedSettingIndex, 1);
    EXPECT_EQ(std::u16string(private_.szSavedSettingName), row.name);
    if (row.combo) {
      EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
    }
    ASSERT_EQ(g_changed.size(), 1u) << "PSM_CHANGED goes to the sheet";
    EXPECT_EQ(g_changed[0], page_) << "with the page as WPARAM";
  }
}

TEST_F(DialogHelpers, WhatsThisHelpAsHtmlHelpRecordsIt) {
  static const ContextHelpTable table[] = {{kNumber, 5040}, {kText, 5041}, {1, 5011}, {0, 0}, {kCombo, 9999}};
  // 256 characters and ">po" make 259, which with the terminator fills a buffer of 260. The cut
  // falls in the window name behind the file, so the path itself stays whole.
  std::u16string longFile(256, u'h');
  struct Row {
    const char* what;
    int control;
    std::u16string file;
    bool shown;
    std::u16string target;
    ULONG_PTR topic;
  } rows[] = {
      {"a control with a row", kNumber, u"C:\\Drv\\BRNT.CHM", true, u"C:\\Drv\\BRNT.CHM>popup", 5040},
      {"another row", 1, u"C:\\Drv\\BRNT.CHM", true, u"C:\\Drv\\BRNT.CHM>popup", 5011},
      {"no row: nothing", kLabel, u"C:\\Drv\\BRNT.CHM", false, u"", 0},
      {"rows after the end mark are not read", kCombo, u"C:\\Drv\\BRNT.CHM", false, u"", 0},
      {"a long path is cut with its window", kText, longFile, true, longFile + u">po", 5041},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Emptied for each row, so a control without a topic must leave no request at all and the
    // others exactly one.
    winplat::ui::ClearOpenRequests();
    // The control's own id is looked up in the table, and the topic number of its row goes along
    // as the request's data: kNumber gives 5040.
    ShowContextHelp(Item(row.control), row.file.c_str(), table);
    auto requests = winplat::ui::OpenRequests();
    // Must stop the test when it fails, because requests[0] is read below.
    ASSERT_EQ(requests.size(), row.shown ? 1u : 0u);
    if (!row.shown) continue;
    EXPECT_EQ(requests[0].kind, "help");
    EXPECT_EQ(requests[0].target, row.target);
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
    EXPECT_EQ(requests[0].data, row.topic);
  }
  // A page's help topic (PSN_HELP, Help buttons): the same file, no popup.
  winplat::ui::ClearOpenRequests();
  ShowHelpTopic(page_, u"C:\\Drv\\BRNT.CHM", 5173);
  auto requests = winplat::ui::OpenRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, u"C:\\Drv\\BRNT.CHM");
  EXPECT_EQ(requests[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
  EXPECT_EQ(requests[0].data, 5173u);
}

}  // namespace
