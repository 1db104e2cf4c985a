// Property sheets: pages made when first shown, the notifications of
// switching, applying and cancelling in order, PSM_CHANGED enabling Apply,
// and a page that refuses to be left.
#include "ui_support.h"

namespace {

using ui_test::Journal;
using ui_test::UiTest;

// Runs real property sheets against scripted input. A test queues its steps first, because Show
// does not return until the sheet closes, and the steps run inside that call. Each page finds its
// PageSpy through the page's lParam, writes what it hears to the shared Journal, and answers
// notifications from the spy's fields. After Show returns, the test compares the journal and the
// sheet's result, 1 for OK and 0 for Cancel.
struct PageSpy {
  const char* name;
  // Read anew at each PSN_KILLACTIVE, so a step can change it while the sheet is open.
  bool refuseLeave = false;
  int applyAnswer = PSNRET_NOERROR;
};

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so earlier messages are journalled under "?"
  // and answered FALSE.
  auto* spy = reinterpret_cast<PageSpy*>(GetWindowLongPtrW(page, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    // A page's WM_INITDIALOG brings its PROPSHEETPAGEW, whose lParam Show set to the spy. The page
    // is named before Add runs, so that this very message is listed under its name.
    spy = reinterpret_cast<PageSpy*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(spy));
    Journal::Get().Name(page, spy->name);
  }
  Journal::Get().Add(page, msg, wParam, lParam);
  if (!spy) return FALSE;
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  if (msg == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    // A dialog procedure's own return value says just that the message was handled; the answer
    // itself goes through DWLP_MSGRESULT. A nonzero answer to PSN_KILLACTIVE keeps the page.
    if (nm->code == PSN_KILLACTIVE) SetWindowLongPtrW(page, DWLP_MSGRESULT, spy->refuseLeave);
    if (nm->code == PSN_APPLY) SetWindowLongPtrW(page, DWLP_MSGRESULT, spy->applyAnswer);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

class PropertySheets : public UiTest {
 protected:
  // The pages hold pointers to the elements of spies, so the vector must not grow or go away
  // before this returns.
  INT_PTR Show(std::vector<PageSpy>* spies, DWORD sheetFlags = 0, DWORD firstPageFlags = 0) {
    std::vector<HPROPSHEETPAGE> pages;
    for (size_t i = 0; i < spies->size(); ++i) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      // The extra flags reach the first page alone, which lets a test compare a page that has them
      // with one that has not.
      p.dwFlags = PSP_USETITLE | (i == 0 ? firstPageFlags : 0);
      p.hInstance = Templates();
      p.pszTemplate = MAKEINTRESOURCEW(i == 0 ? 100 : 200);
      p.pszTitle = MAKEINTRESOURCEW(i == 0 ? 10 : 11);
      p.pfnDlgProc = PageProc;
      p.lParam = reinterpret_cast<LPARAM>(&(*spies)[i]);
      pages.push_back(CreatePropertySheetPageW(&p));
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = sheetFlags;
    h.pszCaption = u"Sheet";
    h.nPages = static_cast<UINT>(pages.size());
    h.phpage = pages.data();
    // The sheet takes the page handles over and destroys them, so nothing is freed here.
    return PropertySheetW(&h);
  }
  // Whether the sheet's Apply button is enabled, when the step runs.
  void ExpectApply(bool enabled, const char* when) {
    // The step runs after this function has returned, so it captures by value. The text is kept as
    // a pointer and has to be a literal or live as long.
    winplat::ui::Step([enabled, when] {
      HWND apply = GetDlgItem(GetActiveWindow(), ID_APPLY_NOW);
      EXPECT_EQ(IsWindowEnabled(apply) != FALSE, enabled) << when;
      return true;
    });
  }
  // Presses one of the sheet's own buttons.
  void Press(int id) {
    winplat::ui::Step([id] {
      winplat::ui::ClickWindow(GetDlgItem(GetActiveWindow(), id));
      return true;
    });
  }
  const std::set<std::string> kSheet = {"WM_INITDIALOG", "WM_NOTIFY"};
};

TEST_F(PropertySheets, SwitchChangeApplyAndOk) {
  std::vector<PageSpy> spies{{"basics"}, {"layout"}};
  ExpectApply(false, "at the start");
  // The click reaches PageProc as BN_CLICKED, which sends PSM_CHANGED to the sheet and so enables
  // Apply.
  winplat::ui::ClickControl(101);
  ExpectApply(true, "after PSM_CHANGED");
  winplat::ui::PickTab(0, 1);
  // Apply is pressed on the second page: that page is asked with PSN_KILLACTIVE, then both pages
  // hear PSN_APPLY. OK repeats the same three notifications.
  Press(ID_APPLY_NOW);
  ExpectApply(false, "after Apply");
  Press(IDOK);
  EXPECT_EQ(Show(&spies), 1);
  EXPECT_EQ(winplat::ui::LastStepError(), "");
  // Each page hears WM_CHILDACTIVATE when shown, after PSN_SETACTIVE.
  EXPECT_EQ(Journal::Get().Take({"WM_INITDIALOG", "WM_NOTIFY", "WM_CHILDACTIVATE"}),
            (std::vector<std::string>{
                "basics WM_INITDIALOG", "basics WM_NOTIFY 0 PSN_SETACTIVE", "basics WM_CHILDACTIVATE",
                "basics WM_NOTIFY 0 PSN_KILLACTIVE", "layout WM_INITDIALOG", "layout WM_NOTIFY 0 PSN_SETACTIVE",
                "layout WM_CHILDACTIVATE", "layout WM_NOTIFY 0 PSN_KILLACTIVE", "basics WM_NOTIFY 0 PSN_APPLY",
                "layout WM_NOTIFY 0 PSN_APPLY", "layout WM_NOTIFY 0 PSN_KILLACTIVE", "basics WM_NOTIFY 0 PSN_APPLY",
                "layout WM_NOTIFY 0 PSN_APPLY"}));
}

TEST_F(PropertySheets, UnchangedDisablesApplyAgainAndHelpGoesToThePage) {
  std::vector<PageSpy> spies{{"basics"}, {"layout"}};
  auto tell = [](UINT msg) {
    winplat::ui::Step([msg] {
      HWND sheet = GetActiveWindow();
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      // Sent straight to the sheet for its current page, so these changes add no lines to the
      // page's journal.
      SendMessageW(sheet, msg, reinterpret_cast<WPARAM>(page), 0);
      return true;
    });
  };
  tell(PSM_CHANGED);
  ExpectApply(true, "after PSM_CHANGED");
  tell(PSM_UNCHANGED);
  ExpectApply(false, "after PSM_UNCHANGED");
  winplat::ui::Step([] {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(GetActiveWindow(), IDHELP)));
    return true;
  });
  Press(IDHELP);
  winplat::ui::PickTab(0, 1);  // a page without PSP_HASHELP greys Help
  winplat::ui::Step([] {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(GetActiveWindow(), IDHELP)));
    return true;
  });
  Press(IDCANCEL);
  EXPECT_EQ(Show(&spies, PSH_HASHELP, PSP_HASHELP), 0);
  EXPECT_EQ(winplat::ui::LastStepError(), "");
  auto heard = Journal::Get().Take({"WM_NOTIFY"});
  ASSERT_GE(heard.size(), 2u);
  // The first notification is PSN_SETACTIVE, which puts the help request at index 1.
  EXPECT_EQ(heard[1], "basics WM_NOTIFY 0 PSN_HELP");
}

TEST_F(PropertySheets, CancelResetsEveryPageMade) {
  struct Row {
    const char* what;
    bool visitSecond;
    std::vector<std::string> heard;
  } rows[] = {
      {"one page made",
       false,
       {"basics WM_INITDIALOG", "basics WM_NOTIFY 0 PSN_SETACTIVE", "basics WM_NOTIFY 0 PSN_QUERYCANCEL",
        "basics WM_NOTIFY 0 PSN_RESET"}},
      {"both pages made",
       true,
       {"basics WM_INITDIALOG", "basics WM_NOTIFY 0 PSN_SETACTIVE", "basics WM_NOTIFY 0 PSN_KILLACTIVE",
        "layout WM_INITDIALOG", "layout WM_NOTIFY 0 PSN_SETACTIVE", "layout WM_NOTIFY 0 PSN_QUERYCANCEL",
        "basics WM_NOTIFY 0 PSN_RESET", "layout WM_NOTIFY 0 PSN_RESET"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<PageSpy> spies{{"basics"}, {"layout"}};
    // Ctrl+Tab makes the second page. Without it that page is never created and hears nothing, not
    // even PSN_RESET.
    if (row.visitSecond) winplat::ui::PressKey(VK_TAB, winplat::ui::kControl);
    Press(IDCANCEL);
    EXPECT_EQ(Show(&spies), 0);
    // Taking the lines also empties the journal for the next row.
    EXPECT_EQ(Journal::Get().Take(kSheet), row.heard);
  }
}

TEST_F(PropertySheets, APageThatRefusesToBeLeftKeepsTheSheet) {
  std::vector<PageSpy> spies{{"basics", true}, {"layout"}};
  winplat::ui::PickTab(0, 1);
  // Capturing by reference works because Show runs this step while spies is still in scope.
  winplat::ui::Step([&] {
    HWND sheet = GetActiveWindow();
    // The tab is still 0, since the first page refused the switch that PickTab asked for.
    EXPECT_EQ(SendMessageW(GetDlgItem(sheet, IDC_TABCONTROL), TCM_GETCURSEL, 0, 0), 0);
    // Lets go of the page, or OK would be refused as well.
    spies[0].refuseLeave = false;
    return true;
  });
  Press(IDOK);
  EXPECT_EQ(Show(&spies), 1);
  auto heard = Journal::Get().Take(kSheet);
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(heard[2], "basics WM_NOTIFY 0 PSN_KILLACTIVE");
  EXPECT_EQ(heard[3], "basics WM_NOTIFY 0 PSN_KILLACTIVE");  // OK asks again, and is let go
  EXPECT_EQ(heard[4], "basics WM_NOTIFY 0 PSN_APPLY");
}

TEST_F(PropertySheets, BadSheetsFail) {
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  // The size is right here, so the missing pages alone make it fail.
  EXPECT_EQ(PropertySheetW(&h), -1);  // no pages
  PROPSHEETPAGEW small{};
  small.dwSize = 12;
  EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr);
  // A page whose template is not there is left out; the sheet shows the rest.
  std::vector<PageSpy> spies{{"basics"}};
  PROPSHEETPAGEW good{}, missing{};
  good.dwSize = missing.dwSize = sizeof good;
  good.hInstance = missing.hInstance = Templates();
  good.pszTemplate = MAKEINTRESOURCEW(100);
  missing.pszTemplate = MAKEINTRESOURCEW(4444);
  good.pfnDlgProc = missing.pfnDlgProc = PageProc;
  good.lParam = reinterpret_cast<LPARAM>(&spies[0]);
  HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&missing), CreatePropertySheetPageW(&good)};
  // The same header is used again, now with pages.
  h.nPages = 2;
  h.phpage = pages;
  Press(IDOK);
  EXPECT_EQ(PropertySheetW(&h), 1);
}

}  // namespace
