// Each control's notifications to its parent, in Windows' order, for a
// scripted click, keystroke or selection, and the state the input left.
#include "ui_support.h"

#include <win/strsafe.h>

#include <algorithm>
#include <functional>

namespace {

using ui_test::Journal;
using ui_test::UiTest;

// Puts simulated input into a dialog of common controls and compares the messages its parent
// receives, and the state left behind, with expected values. The dialog procedure below journals
// each message before acting on it, and the tests read the journal back as lines such as "dlg
// WM_COMMAND 304 BN_CLICKED". The fixture fills the dialog, shows it, lets it settle and empties
// the journal, so a test starts without the noise of construction. Scripted input has to be
// followed by Run() before results are read, while tests that send messages straight to a control
// read them at once.
INT_PTR CALLBACK Owner(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Journal::Get().Add(dlg, msg, wParam, lParam);
  // An owner-drawn button leaves its painting to the parent, so its rectangle is filled here:
  // highlight colour while pressed, the dialog's face colour otherwise. TRUE reports the message
  // as handled.
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    FillRect(dis->hDC, &dis->rcItem,
             GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the dialog manager put the focus in the first tab stop. The rows
  // that begin with EN_KILLFOCUS from 301 depend on it. FALSE for other messages asks for the
  // default handling.
  return msg == WM_INITDIALOG;
}

// Holds one live modeless dialog. Item and dlg_ are public because the row checks reach them
// through a Controls&, and C++ does not let a derived test class use protected members through a
// reference to its base.
class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(Templates(), nullptr);
    dlg_ = CreateDialogParamW(Templates(), MAKEINTRESOURCEW(300), nullptr, Owner, 0);
    ASSERT_NE(dlg_, nullptr);
    Journal::Get().Name(dlg_, "dlg");
    // Combo boxes 307 and 308 and list box 309 get indices 0 to 2 and no selection. That is why
    // the down key on the closed list 307 goes from -1 to 0.
    for (const char16_t* t : {u"Red", u"Green", u"Blue"}) {
      SendDlgItemMessageW(dlg_, 307, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessageW(dlg_, 308, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessageW(dlg_, 309, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    // Up-down 303 starts at 5 within 0..10 and writes its number into its buddy, edit 302. Later
    // rows therefore read 5, 6 or 10 from 302, not from the up-down.
    SendDlgItemMessageW(dlg_, 303, UDM_SETRANGE32, 0, 10);
    SendDlgItemMessageW(dlg_, 303, UDM_SETPOS32, 0, 5);
    HWND view = GetDlgItem(dlg_, 311);
    // The title "Setting" and the width 100 are read back by the column test below, so changing
    // either here breaks it. The cast is needed because the same structure serves for reading,
    // where the text pointer is written through.
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Setting"), 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < 3; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(i == 0 ? u"One" : i == 1 ? u"Two" : u"Three");
      SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    HWND tab = GetDlgItem(dlg_, 312);
    for (int i = 0; i < 2; ++i) {
      TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(i ? u"Second" : u"First"), 0, 0, 0};
      SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // Showing the dialog causes painting, and with it WM_DRAWITEM for the owner-drawn button.
    // Run() lets that happen before the journal is emptied; in the other order those messages
    // would land in a test's list.
    ShowWindow(dlg_, SW_SHOW);
    winplat::ui::Run();
    Journal::Get().Clear();
  }
  void TearDown() override {
    DestroyWindow(dlg_);
    UiTest::TearDown();
  }

 public:
  // Looks the control up afresh on each call. NotificationsForInput rebuilds the dialog for each
  // row, so a handle kept from an earlier row would belong to a destroyed window.
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  HWND dlg_ = nullptr;
};

// What the parent hears: its WM_COMMAND, WM_NOTIFY and scroll messages.
const std::set<std::string> kNotifications = {"WM_COMMAND", "WM_NOTIFY", "WM_HSCROLL", "WM_VSCROLL", "WM_DRAWITEM"};

// Each row gets a new dialog, an optional focus, a script and an exact list. The whole list is
// compared, so an extra, missing or reordered notification fails the row as surely as a wrong one.
TEST_F(Controls, NotificationsForInput) {
  struct Row {
    // Also sets the expected number of beeps: a name containing "beeps" expects one, any other
    // name none. Rewording a row can therefore change what it tests.
    const char* what;
    int focus;  // given the focus first (0: none)
    std::function<void()> input;
    std::vector<std::string> heard;
    // May be null for a row whose notifications are the whole test; the loop looks before calling
    // it.
    std::function<void(Controls&)> check;
  } rows[] = {
      // The dialog starts with the focus in its first tab stop, edit 301.
      {"a click on an auto check box",
       0,
       [] { winplat::ui::ClickControl(304); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 304 BN_CLICKED"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(304), BM_GETCHECK, 0, 0), BST_CHECKED); }},
      {"the space bar on a check box",
       304,
       [] { winplat::ui::PressKey(VK_SPACE); },
       {"dlg WM_COMMAND 304 BN_CLICKED"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(304), BM_GETCHECK, 0, 0), BST_CHECKED); }},
      {"a click on the second radio button",
       0,
       [] { winplat::ui::ClickControl(306); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 306 BN_CLICKED"},
       [](Controls& t) {
         // Choosing 306 must also clear 305 in the same group, and the expected list shows that
         // the parent hears nothing about 305. Reading both states is what catches a group that
         // fails to clear.
         EXPECT_EQ(IsDlgButtonChecked(t.dlg_, 306), static_cast<UINT>(BST_CHECKED));
         EXPECT_EQ(IsDlgButtonChecked(t.dlg_, 305), static_cast<UINT>(BST_UNCHECKED));
       }},
      {"an arrow key in a radio group",
       305,
       [] { winplat::ui::PressKey(VK_RIGHT); },
       {"dlg WM_COMMAND 306 BN_CLICKED"},
       [](Controls& t) { EXPECT_EQ(GetFocus(), t.Item(306)); }},
      {"typing into an edit box",
       301,
       [] { winplat::ui::TypeText(u"ab"); },
       {"dlg WM_COMMAND 301 EN_UPDATE", "dlg WM_COMMAND 301 EN_CHANGE", "dlg WM_COMMAND 301 EN_UPDATE",
        "dlg WM_COMMAND 301 EN_CHANGE"},
       [](Controls& t) {
         // EN_UPDATE and EN_CHANGE come as a pair for each character, so two letters make four
         // lines. The buffer takes seven characters and the terminator.
         WCHAR text[8];
         GetDlgItemTextW(t.dlg_, 301, text, 8);
         EXPECT_EQ(std::u16string(text), u"ab");
       }},
      {"typing past an edit box's limit",
       301,
       [] {
         // The limit of 2 is set in a step ahead of the typing. Of "abc", the first two letters
         // give an update and change pair each, and the third is refused with EN_MAXTEXT alone,
         // leaving "ab".
         winplat::ui::Step([] {
           SendMessageW(winplat::ui::FindControl(301), EM_LIMITTEXT, 2, 0);
           return true;
         });
         winplat::ui::TypeText(u"abc");
       },
       {"dlg WM_COMMAND 301 EN_UPDATE", "dlg WM_COMMAND 301 EN_CHANGE", "dlg WM_COMMAND 301 EN_UPDATE",
        "dlg WM_COMMAND 301 EN_CHANGE", "dlg WM_COMMAND 301 EN_MAXTEXT"},
       [](Controls& t) {
         WCHAR text[8];
         GetDlgItemTextW(t.dlg_, 301, text, 8);
         EXPECT_EQ(std::u16string(text), u"ab");
       }},
      {"a letter in a number box beeps",
       302,
       [] { winplat::ui::TypeText(u"x"); },
       {},
       [](Controls& t) { EXPECT_EQ(GetDlgItemInt(t.dlg_, 302, nullptr, FALSE), 5u); }},
      {"a click moves the focus into an edit box",
       304,
       [] { winplat::ui::ClickControl(301); },
       {"dlg WM_COMMAND 301 EN_SETFOCUS"},
       nullptr},
      {"leaving an edit box",
       301,
       [] { winplat::ui::PressKey(VK_TAB); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 302 EN_SETFOCUS"},
       nullptr},
      {"picking from a drop-down list",
       0,
       [] { winplat::ui::PickComboItem(307, 1); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 307 CBN_SETFOCUS", "dlg WM_COMMAND 307 CBN_DROPDOWN",
        "dlg WM_COMMAND 307 CBN_SELCHANGE", "dlg WM_COMMAND 307 CBN_SELENDOK", "dlg WM_COMMAND 307 CBN_CLOSEUP"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(307), CB_GETCURSEL, 0, 0), 1); }},
      {"an arrow key on a closed drop-down list",
       307,
       [] { winplat::ui::PressKey(VK_DOWN); },
       {"dlg WM_COMMAND 307 CBN_SELCHANGE"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(307), CB_GETCURSEL, 0, 0), 0); }},
      {"typing into a drop-down combo box",
       308,
       [] { winplat::ui::TypeText(u"z"); },
       {"dlg WM_COMMAND 308 CBN_EDITUPDATE", "dlg WM_COMMAND 308 CBN_EDITCHANGE"},
       nullptr},
      {"a click in a list box",
       0,
       [] { winplat::ui::PickListItem(309, 2); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 309 LBN_SETFOCUS", "dlg WM_COMMAND 309 LBN_SELCHANGE"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(309), LB_GETCURSEL, 0, 0), 2); }},
      {"a double click in a list box",
       309,
       [] { winplat::ui::DoubleClickControl(309); },
       {"dlg WM_COMMAND 309 LBN_SELCHANGE", "dlg WM_COMMAND 309 LBN_DBLCLK"},
       nullptr},
      {"a click on a push button",
       0,
       [] { winplat::ui::ClickControl(IDOK); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 1 BN_CLICKED"},
       [](Controls& t) { EXPECT_EQ(GetFocus(), t.Item(IDOK)); }},
      {"the up arrow of an up-down control",
       0,
       [] {
         // Two pixels below the top edge, halfway across, lies in the upper arrow. The click first
         // moves the focus to the buddy 302, hence the two focus lines, and then takes the
         // position from 5 to 6.
         winplat::ui::Step([] {
           HWND ud = winplat::ui::FindControl(303);
           RECT r;
           GetWindowRect(ud, &r);
           winplat::ui::ClickAt(POINT{(r.left + r.right) / 2, r.top + 2});
           return true;
         });
       },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 302 EN_SETFOCUS", "dlg WM_NOTIFY 303 UDN_DELTAPOS",
        "dlg WM_COMMAND 302 EN_UPDATE", "dlg WM_COMMAND 302 EN_CHANGE", "dlg WM_VSCROLL THUMBPOSITION 6",
        "dlg WM_VSCROLL ENDSCROLL 6"},
       [](Controls& t) { EXPECT_EQ(GetDlgItemInt(t.dlg_, 302, nullptr, FALSE), 6u); }},
      {"the up key in an up-down's buddy",
       302,
       [] { winplat::ui::PressKey(VK_UP); },
       {"dlg WM_NOTIFY 303 UDN_DELTAPOS", "dlg WM_COMMAND 302 EN_UPDATE", "dlg WM_COMMAND 302 EN_CHANGE",
        "dlg WM_VSCROLL THUMBPOSITION 6", "dlg WM_VSCROLL ENDSCROLL 6"},
       nullptr},
      {"the up key at the top of an up-down's range: the position stays, the parent still hears it",
       302,
       [] {
         // Moving the position to 10 rewrites the buddy's text, which notifies the parent.
         // Clearing the journal in the same step keeps those lines out. The key press then has
         // nowhere to go: the text is unchanged, so no EN_ lines follow, but the scroll messages
         // still report 10.
         winplat::ui::Step([] {
           SendMessageW(winplat::ui::FindControl(303), UDM_SETPOS32, 0, 10);
           Journal::Get().Clear();
           return true;
         });
         winplat::ui::PressKey(VK_UP);
       },
       {"dlg WM_NOTIFY 303 UDN_DELTAPOS", "dlg WM_VSCROLL THUMBPOSITION 10", "dlg WM_VSCROLL ENDSCROLL 10"},
       [](Controls& t) { EXPECT_EQ(GetDlgItemInt(t.dlg_, 302, nullptr, FALSE), 10u); }},
      {"an arrow key on a trackbar",
       310,
       [] { winplat::ui::PressKey(VK_RIGHT); },
       {"dlg WM_HSCROLL LINEDOWN 1", "dlg WM_HSCROLL ENDSCROLL 1"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(310), TBM_GETPOS, 0, 0), 1); }},
      {"a click beside a trackbar's thumb",
       0,
       [] {
         // The thumb stands at 0, so a point twelve pixels inside the right end is past it and
         // moves it forward by a page, to 20.
         winplat::ui::Step([] {
           RECT r;
           GetWindowRect(winplat::ui::FindControl(310), &r);
           winplat::ui::ClickAt(POINT{r.right - 12, (r.top + r.bottom) / 2});
           return true;
         });
       },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_HSCROLL PAGEDOWN 20", "dlg WM_HSCROLL ENDSCROLL 20"},
       nullptr},
      {"a click on another tab",
       0,
       [] { winplat::ui::PickTab(312, 1); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_NOTIFY 312 TCN_SELCHANGING", "dlg WM_NOTIFY 312 TCN_SELCHANGE"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(312), TCM_GETCURSEL, 0, 0), 1); }},
      {"a click on a list view row",
       0,
       [] { winplat::ui::PickListViewItem(311, 1); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_NOTIFY 311 NM_SETFOCUS", "dlg WM_NOTIFY 311 LVN_ITEMCHANGING",
        "dlg WM_NOTIFY 311 LVN_ITEMCHANGED", "dlg WM_NOTIFY 311 NM_CLICK"},
       [](Controls& t) { EXPECT_EQ(SendMessageW(t.Item(311), LVM_GETNEXTITEM, -1, LVNI_SELECTED), 1); }},
      {"a click on a notifying static",
       0,
       [] { winplat::ui::ClickControl(314); },
       {"dlg WM_COMMAND 314 STN_CLICKED"},
       nullptr},
      {"a click on an owner-drawn button",
       0,
       [] { winplat::ui::ClickControl(315); },
       {"dlg WM_COMMAND 301 EN_KILLFOCUS", "dlg WM_COMMAND 315 BN_CLICKED", "dlg WM_DRAWITEM 315"},
       nullptr},
      {"a click on a scroll bar's arrow",
       0,
       [] {
         // Three pixels inside the right edge is the right arrow, whose code SB_LINERIGHT has the
         // same value as SB_LINEDOWN. No EN_KILLFOCUS is expected, as the click leaves the focus
         // in edit 301. The bar reports 0 because moving its thumb is the owner's task, and Owner
         // does not do it.
         winplat::ui::Step([] {
           RECT r;
           GetWindowRect(winplat::ui::FindControl(316), &r);
           winplat::ui::ClickAt(POINT{r.right - 3, (r.top + r.bottom) / 2});
           return true;
         });
       },
       {"dlg WM_HSCROLL LINEDOWN 0", "dlg WM_HSCROLL ENDSCROLL 0"},
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The test framework has already called SetUp once and will call TearDown after the last row,
    // so the pair runs in this order here. A fresh dialog keeps check marks, selections and focus
    // from passing between rows.
    TearDown();
    SetUp();
    // The focus is moved before the journal is cleared, since leaving 301 and entering the new
    // control notify the parent too. With 0 the focus stays in 301.
    if (row.focus) SetFocus(Item(row.focus));
    Journal::Get().Clear();
    // The count is compared as a difference, because it is not reset between rows.
    int before = winplat::ui::BeepCount();
    row.input();
    winplat::ui::Run();
    // Checked ahead of the notifications, so that a failed script step shows up as itself and not
    // just as a list with lines missing.
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    EXPECT_EQ(Journal::Get().Take(kNotifications), row.heard);
    if (row.check) row.check(*this);
    bool beeps = std::string(row.what).find("beeps") != std::string::npos;
    EXPECT_EQ(winplat::ui::BeepCount(), before + (beeps ? 1 : 0));
  }
}

// A click on either arrow, whatever order the owner set the range and the
// position in: the parent hears where the position went, and a page that
// counts for itself from the dummy range -1..0 reads the direction from it.
TEST_F(Controls, UpDownArrowsMoveThePositionWithinTheRange) {
  // Tells which limits are in force when the position arrives. With kPositionFirst, 50 is accepted
  // under the default 100..0, then range 0..10 pulls it to 10, and the down arrow gives 9.
  // Likewise 5 is raised to 20 by 20..30, and up gives 21.
  enum Order { kRangeFirst, kPositionFirst };
  struct Row {
    const char* what;
    Order order;
    // The minimum may be the larger number. Up always steps towards the maximum, so in 10..0 it
    // takes 5 to 4, and with UDS_WRAP it goes from the maximum 0 round to the minimum 10.
    int minimum, maximum, position;
    DWORD style;
    int arrow;  // +1 the up (or right) arrow, -1 the down (or left) one
    // Given without the window name. The loop adds "dlg " and builds the closing ENDSCROLL line
    // from the final position.
    std::string heard;
    int after;
  } rows[] = {
      {"dummy range after the position, down", kPositionFirst, -1, 0, 36, 0, -1, "WM_VSCROLL THUMBPOSITION -1", -1},
      {"dummy range after the position, up", kPositionFirst, -1, 0, 36, 0, +1, "WM_VSCROLL THUMBPOSITION 0", 0},
      {"dummy range before the position, down", kRangeFirst, -1, 0, 36, 0, -1, "WM_VSCROLL THUMBPOSITION -1", -1},
      {"dummy range at its bottom, down again", kRangeFirst, -1, 0, -1, 0, -1, "WM_VSCROLL THUMBPOSITION -1", -1},
      {"a range below the position, down", kPositionFirst, 0, 10, 50, 0, -1, "WM_VSCROLL THUMBPOSITION 9", 9},
      {"a range above the position, up", kPositionFirst, 20, 30, 5, 0, +1, "WM_VSCROLL THUMBPOSITION 21", 21},
      {"up within the range", kRangeFirst, 0, 10, 5, 0, +1, "WM_VSCROLL THUMBPOSITION 6", 6},
      {"down within the range", kRangeFirst, 0, 10, 5, 0, -1, "WM_VSCROLL THUMBPOSITION 4", 4},
      {"up at the maximum stays", kRangeFirst, 0, 10, 10, 0, +1, "WM_VSCROLL THUMBPOSITION 10", 10},
      {"down at the minimum stays", kRangeFirst, 0, 10, 0, 0, -1, "WM_VSCROLL THUMBPOSITION 0", 0},
      {"up at the maximum wraps", kRangeFirst, 0, 10, 10, UDS_WRAP, +1, "WM_VSCROLL THUMBPOSITION 0", 0},
      {"down at the minimum wraps", kRangeFirst, 0, 10, 0, UDS_WRAP, -1, "WM_VSCROLL THUMBPOSITION 10", 10},
      {"a reversed range: up counts down", kRangeFirst, 10, 0, 5, 0, +1, "WM_VSCROLL THUMBPOSITION 4", 4},
      {"a reversed range: down counts up", kRangeFirst, 10, 0, 5, 0, -1, "WM_VSCROLL THUMBPOSITION 6", 6},
      {"a reversed range wraps from its maximum to its minimum", kRangeFirst, 10, 0, 0, UDS_WRAP, +1,
       "WM_VSCROLL THUMBPOSITION 10", 10},
      {"the default range 100..0 counts down on up", kPositionFirst, 100, 0, 40, 0, +1, "WM_VSCROLL THUMBPOSITION 39",
       39},
      {"a horizontal one: the right arrow is up", kRangeFirst, 0, 10, 5, UDS_HORZ, +1, "WM_HSCROLL THUMBPOSITION 6", 6},
      {"a horizontal one: the left arrow is down", kRangeFirst, 0, 10, 5, UDS_HORZ, -1, "WM_HSCROLL THUMBPOSITION 4",
       4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A separate control per row allows styles and an untouched default range that 303 could not
    // offer. It has no buddy, and as a child of the dialog it reports to Owner. For a child window
    // the menu argument carries the control's id.
    HWND ud = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | row.style, 0, 0, 24, 24, dlg_,
                              reinterpret_cast<HMENU>(400), nullptr, nullptr);
    ASSERT_NE(ud, nullptr);
    // The row with 100..0 stands for the range a new up-down has by itself, so no range message is
    // sent for it.
    bool defaultRange = row.minimum == 100 && row.maximum == 0;
    auto setRange = [&] {
      if (!defaultRange) SendMessageW(ud, UDM_SETRANGE32, row.minimum, row.maximum);
    };
    if (row.order == kRangeFirst) setRange();
    // UDM_SETPOS carries a 16-bit position. The cast keeps the low word, so -1 travels as 0xFFFF
    // and is read as a signed number again.
    SendMessageW(ud, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(row.position), 0));
    if (row.order == kPositionFirst) setRange();
    Journal::Get().Clear();
    bool horizontal = row.style & UDS_HORZ;
    // The control is 24 pixels square, with the arrows meeting at 12. Upright, 3 is the up arrow
    // and 20 the down arrow; with UDS_HORZ the up arrow is the right one, so the two swap.
    int near = row.arrow > 0 ? (horizontal ? 20 : 3) : (horizontal ? 3 : 20);
    LPARAM at = horizontal ? MAKELPARAM(near, 12) : MAKELPARAM(12, near);
    // Sent straight to the control in client coordinates and handled before the call returns, so
    // no Run() is needed. The release is part of the test, as the expected list ends with
    // ENDSCROLL.
    SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(ud, WM_LBUTTONUP, 0, at);
    // Both directions are collected, so a message sent along the wrong axis fails the comparison
    // instead of being filtered out. WM_NOTIFY is left aside here.
    std::vector<std::string> heard = Journal::Get().Take({"WM_VSCROLL", "WM_HSCROLL"});
    std::string scroll = horizontal ? "WM_HSCROLL" : "WM_VSCROLL";
    std::string ended = scroll + " ENDSCROLL " + std::to_string(row.after);
    EXPECT_EQ(heard, (std::vector<std::string>{"dlg " + row.heard, "dlg " + ended}));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), row.after);
    DestroyWindow(ud);
  }
}

// The range takes the position in as it is set, as UDM_SETPOS does.
TEST_F(Controls, UpDownRangeHoldsThePosition) {
  HWND ud = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD, 0, 0, 24, 24, dlg_, reinterpret_cast<HMENU>(400), nullptr,
                            nullptr);
  ASSERT_NE(ud, nullptr);
  SendMessageW(ud, UDM_SETPOS32, 0, 8);
  // UDM_SETRANGE packs the maximum in the low word and the minimum in the high word, so this is
  // -1..0 and the position 8 drops to 0.
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 0);
  // UDM_SETRANGE32 takes the minimum first. The position 0 is below 3..6 and rises to 3.
  SendMessageW(ud, UDM_SETRANGE32, 3, 6);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3);
  // 9..1 spans the same numbers as 1..9, so 3 is inside and stays.
  SendMessageW(ud, UDM_SETRANGE32, 9, 1);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3) << "a reversed range holds it too";
  DestroyWindow(ud);
}

TEST_F(Controls, OwnerDrawnButtonsAreDrawnByTheirParent) {
  Journal::Get().Clear();
  // UpdateWindow paints the invalid area before it returns, so the journal can be read without
  // Run(). Exactly one WM_DRAWITEM is expected for one repaint.
  InvalidateRect(Item(315), nullptr, TRUE);
  UpdateWindow(Item(315));
  EXPECT_EQ(Journal::Get().Take({"WM_DRAWITEM"}), std::vector<std::string>{"dlg WM_DRAWITEM 315"});
}

TEST_F(Controls, InitCommonControlsExChecksItsStructure) {
  INITCOMMONCONTROLSEX good{sizeof good, ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  // One byte short of the real size; the call has to reject it by cbSize although the class flag
  // is valid.
  INITCOMMONCONTROLSEX small{sizeof good - 1, ICC_UPDOWN_CLASS};
  struct Row {
    const char* what;
    const INITCOMMONCONTROLSEX* init;
    BOOL result;
  } rows[] = {{"none", nullptr, FALSE}, {"a wrong size", &small, FALSE}, {"the classes used", &good, TRUE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(InitCommonControlsEx(row.init), row.result);
  }
  // One class for each flag requested above; the trackbar belongs to ICC_BAR_CLASSES.
  for (const char16_t* name : {UPDOWN_CLASSW, TRACKBAR_CLASSW, WC_TABCONTROLW, WC_LISTVIEWW}) {
    WNDCLASSW info{};
    EXPECT_TRUE(GetClassInfoW(nullptr, name, &info));
  }
}

TEST_F(Controls, ScrollBarCallsReachTheControl) {
  HWND bar = Item(316);
  ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 0, 100, FALSE));
  // Starts at values outside the range just set, so outputs left unwritten cannot pass for 0 and
  // 100.
  int low = -1, high = -1;
  ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 60, TRUE), 0);  // the old position
  // The return value is the position before the call, 60, even though 140 is then cut to 100.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 140, TRUE), 60);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);  // held to the range
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 100);
  // GetScrollInfo needs both cbSize and a mask of wanted fields filled in beforehand.
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.nPos, 100);
  EXPECT_EQ(info.nMax, 100);
  struct Row {
    const char* what;
    HWND hwnd;
    int which;
    DWORD error;
  } rows[] = {{"a window's own bar", dlg_, SB_VERT, ERROR_NO_SCROLLBARS},
              {"no window", reinterpret_cast<HWND>(0x7777), SB_CTL, ERROR_INVALID_WINDOW_HANDLE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // SetScrollPos returns 0 on failure, but also when the old position was 0, as in the first
    // call above. The last error tells the two apart, so it is cleared first.
    SetLastError(0);
    EXPECT_EQ(SetScrollPos(row.hwnd, row.which, 5, TRUE), 0);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_FALSE(GetScrollRange(row.hwnd, row.which, &low, &high));
  }
}

TEST_F(Controls, TheDialogLooksAsItsTemplateSays) {
  auto picture = PictureDir() / "controls_dialog.png";
  // The picture is written out but not compared with anything; the pixel samples below decide the
  // test.
  ASSERT_TRUE(winplat::ui::WriteWindowPicture(dlg_, picture.string()));
  // Fields are drawn in the window colour on the dialog's face, each where
  // its template puts it.
  RECT dlgRect;
  // A window DC has its origin at the window's outer corner, frame included. Subtracting this
  // corner turns the controls' screen coordinates into DC coordinates.
  GetWindowRect(dlg_, &dlgRect);
  HDC dc = GetWindowDC(dlg_);
  // Samples a pixel at fractions of a control's width and height. For a control 100 wide, 0.75 is
  // 75 pixels in, and -0.05 is 5 pixels to the left of it, on the dialog's face.
  auto at = [&](int id, double fx, double fy) {
    RECT r;
    GetWindowRect(Item(id), &r);
    return GetPixel(dc, r.left - dlgRect.left + static_cast<int>((r.right - r.left) * fx),
                    r.top - dlgRect.top + static_cast<int>((r.bottom - r.top) * fy));
  };
  struct Row {
    const char* what;
    int id;
    double fx, fy;
    int color;
  } rows[] = {{"inside the name field", 301, 0.75, 0.5, COLOR_WINDOW},
              {"inside the list box, right of its items", 309, 0.9, 0.8, COLOR_WINDOW},
              {"inside the list view, below its rows", 311, 0.9, 0.9, COLOR_WINDOW},
              {"the face just left of the name field", 301, -0.05, 0.5, COLOR_BTNFACE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(at(row.id, row.fx, row.fy), GetSysColor(row.color));
  }
  ReleaseDC(dlg_, dc);
}

// Passes the row's choice to the window procedure, which has no other access to it. It must be set
// before the label paints; null leaves the DC's font alone.
HFONT g_parentFont = nullptr;

LRESULT CALLBACK FontChoosingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The font is changed in the DC the static is about to draw with. The message still goes on to
  // DefWindowProcW, which supplies the background brush.
  if (msg == WM_CTLCOLORSTATIC && g_parentFont) SelectObject(reinterpret_cast<HDC>(wParam), g_parentFont);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A parent may choose a static's font while it is asked for the colours:
// the text is drawn in the font selected then, not in the control's own.
TEST_F(UiTest, AStaticDrawsInTheFontItsParentSelectsForTheColours) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = FontChoosingParent;
  // A system colour used as a class brush is given as its index plus one, so that index 0 differs
  // from no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = u"TstFontParent";
  ASSERT_NE(RegisterClassW(&wc), 0);
  LOGFONTW lf{};
  // A negative height asks for a character height of 13, not a cell height. The underline is what
  // the pixel scan looks for.
  lf.lfHeight = -13;
  lf.lfUnderline = TRUE;
  StringCchCopyW(lf.lfFaceName, LF_FACESIZE, u"DejaVu Sans");
  HFONT underlined = CreateFontIndirectW(&lf);
  struct Row {
    const char* what;
    HFONT chosen;
    bool line;
  } rows[] = {{"the parent's underlined font", underlined, true}, {"no choice: the control's own", nullptr, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_parentFont = row.chosen;
    HWND parent = CreateWindowExW(0, u"TstFontParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                                  nullptr, nullptr);
    UpdateWindow(parent);
    HWND label = CreateWindowExW(0, u"Static", u"Underlined text", WS_CHILD | WS_VISIBLE, 4, 4, 190, 24, parent,
                                 nullptr, nullptr, nullptr);
    // The control's own font has no underline, so a long black line can come only from the font
    // the parent selected.
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    UpdateWindow(label);
    HDC dc = GetDC(parent);
    // Finds the longest unbroken black run in the label's area, x 4 to 193 and y 4 to 27. Letter
    // strokes are short, while an underline runs beneath the whole text, so 50 pixels separates
    // the two cases.
    int longest = 0;
    for (int y = 4; y < 28; ++y) {
      int run = 0;
      for (int x = 4; x < 194; ++x) {
        run = GetPixel(dc, x, y) == RGB(0, 0, 0) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    ReleaseDC(parent, dc);
    EXPECT_EQ(longest > 50, row.line) << "longest black run " << longest;
    DestroyWindow(parent);
  }
  // The windows are gone by now, so the font can be deleted and the class unregistered. Resetting
  // the pointer first leaves no reference to a deleted font.
  g_parentFont = nullptr;
  DeleteObject(underlined);
  UnregisterClassW(u"TstFontParent", nullptr);
}

}  // namespace

namespace {

// Rows "More" after the fixture's three, up to `count` in all.
void AddRows(HWND view, int count) {
  // Starts at 3, after the fixture's rows 0 to 2: a count of 6 adds 3, 4 and 5, and a count of 3
  // or less adds nothing. A second call on the same view would insert from 3 again.
  for (int i = 3; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(u"More");
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// Ctrl-click adds or takes away a row, Shift-click and Shift-arrow select
// from the last plain or Ctrl-chosen row; LVS_SINGLESEL keeps one row.
TEST_F(Controls, ListViewSelectsSeveralRowsUnlessSingleSelection) {
  using winplat::ui::kControl;
  using winplat::ui::kNone;
  using winplat::ui::kShift;
  HWND view = Item(311);
  AddRows(view, 6);
  // Room for every row, so that each can be clicked.
  RECT bounds, first;
  // The first row's top is the height of the header. With a header of 20 and rows of 16 the window
  // becomes 20 + 7 * 16 + 4 = 136 high, one row more than the six needed, which leaves space for
  // the frame.
  GetWindowRect(view, &bounds);
  SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SetWindowPos(view, nullptr, 0, 0, bounds.right - bounds.left, first.top + 7 * (first.bottom - first.top) + 4,
               SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_GE(SendMessageW(view, LVM_GETCOUNTPERPAGE, 0, 0), 6);
  struct Pick {
    int row;  // a click, or an arrow key when -1 (down) or -2 (up)
    UINT modifiers;
  };
  struct Row {
    const char* what;
    bool single;
    // A plain or Ctrl click sets the anchor, a Shift-click does not. After 2 and Shift-5, Shift-3
    // measures from 2 again and leaves 2..3. After 0 and Ctrl-3, Ctrl-Shift-5 starts at 3 and
    // keeps 0, giving 0, 3, 4, 5.
    std::vector<Pick> picks;
    std::vector<int> selected;
    // The focused row need not be selected: a Ctrl-click that takes row 1 away still leaves the
    // focus on it.
    int focused;
  } rows[] = {
      {"a click takes the row alone", false, {{1, kNone}, {3, kNone}}, {3}, 3},
      {"Ctrl-clicks add rows", false, {{1, kNone}, {3, kControl}, {4, kControl}}, {1, 3, 4}, 4},
      {"a Ctrl-click takes a selected row away", false, {{1, kNone}, {3, kControl}, {1, kControl}}, {3}, 1},
      {"Shift-click selects from the anchor", false, {{1, kNone}, {4, kShift}}, {1, 2, 3, 4}, 4},
      {"upwards too", false, {{4, kNone}, {2, kShift}}, {2, 3, 4}, 2},
      {"a second Shift-click moves the range's end", false, {{2, kNone}, {5, kShift}, {3, kShift}}, {2, 3}, 3},
      {"Ctrl-Shift-click adds a range", false, {{0, kNone}, {3, kControl}, {5, kControl | kShift}}, {0, 3, 4, 5}, 5},
      {"Shift-arrows extend from the anchor", false, {{1, kNone}, {-1, kShift}, {-1, kShift}}, {1, 2, 3}, 3},
      {"a plain arrow takes one row again", false, {{1, kNone}, {3, kShift}, {-2, kNone}}, {2}, 2},
      {"single selection ignores Ctrl", true, {{1, kNone}, {3, kControl}}, {3}, 3},
      {"and Shift", true, {{1, kNone}, {4, kShift}, {-1, kShift}}, {5}, 5},
  };
  const LONG style = GetWindowLongW(view, GWL_STYLE);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetWindowLongW(view, GWL_STYLE, row.single ? style | LVS_SINGLESEL : style & ~LVS_SINGLESEL);
    // The dialog is not rebuilt between these rows. Each list of picks opens with a plain click,
    // which drops the previous selection, sets a new anchor and gives the view the focus that the
    // arrow keys need.
    for (const Pick& pick : row.picks) {
      if (pick.row >= 0)
        winplat::ui::PickListViewItem(311, pick.row, pick.modifiers);
      else
        winplat::ui::PressKey(pick.row == -1 ? VK_DOWN : VK_UP, pick.modifiers);
    }
    winplat::ui::Run();
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    std::vector<int> selected;
    // LVM_GETNEXTITEM searches after the given index, so -1 starts at the top and each hit is the
    // next starting point. It returns -1 when no selected row is left, which ends the loop.
    for (int i = -1; (i = static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
      selected.push_back(i);
    EXPECT_EQ(selected, row.selected);
    EXPECT_EQ(SendMessageW(view, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), row.focused);
    EXPECT_EQ(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0), static_cast<LRESULT>(row.selected.size()));
  }
  SetWindowLongW(view, GWL_STYLE, style);
}

// What the overlay dialogs ask of a list view: whether its columns are made
// yet, and a chosen row brought into sight however far down it is.
TEST_F(Controls, ListViewColumnsReadBackAndRowsComeIntoView) {
  HWND view = Item(311);
  WCHAR text[8] = {};
  LVCOLUMNW probe{};
  probe.mask = LVCF_TEXT | LVCF_WIDTH;
  probe.pszText = text;
  // Smaller than the real buffer on purpose of the check: five places hold four letters and the
  // terminator, so "Setting" comes back as "Sett".
  probe.cchTextMax = 5;
  ASSERT_TRUE(SendMessageW(view, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe)));
  EXPECT_EQ(std::u16string(text), u"Sett") << "cut to the buffer, terminated";
  EXPECT_EQ(probe.cx, 100);
  EXPECT_FALSE(SendMessageW(view, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&probe))) << "no second column";
  LVCOLUMNW rename{};
  // Just the text is marked as valid, so the zero width in this structure is not applied to the
  // column.
  rename.mask = LVCF_TEXT;
  rename.pszText = const_cast<LPWSTR>(u"Name");
  ASSERT_TRUE(SendMessageW(view, LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&rename)));
  probe.cchTextMax = 8;
  SendMessageW(view, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe));
  EXPECT_EQ(std::u16string(text), u"Name");

  AddRows(view, 60);
  int page = static_cast<int>(SendMessageW(view, LVM_GETCOUNTPERPAGE, 0, 0));
  // If all the rows fitted on one page, nothing would scroll and the table below would prove
  // nothing.
  ASSERT_LT(page, 59);
  // The order matters, as each row scrolls from where the last one stopped. With a page of 8, row
  // 59 comes in at the bottom and the top is 52; row 40 is above that and becomes the top; row 47
  // is the last one in sight, so nothing moves; row 0 returns to the start.
  struct Row {
    int item;
    int top;
  } rows[] = {{59, 60 - page}, {40, 40}, {40 + page - 1, 40}, {0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item);
    EXPECT_TRUE(SendMessageW(view, LVM_ENSUREVISIBLE, r.item, FALSE));
    EXPECT_EQ(SendMessageW(view, LVM_GETTOPINDEX, 0, 0), r.top);
  }
  // Sixty rows have indices 0 to 59, so 60 is the first one out of range.
  EXPECT_FALSE(SendMessageW(view, LVM_ENSUREVISIBLE, 60, FALSE)) << "no such row";
}

}  // namespace
