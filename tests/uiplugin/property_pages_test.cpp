// The pages in a real property sheet: every control a page reads is in its
// template with the class it needs, in both languages, on the page, where a
// click finds it, and drawn; the conventions every page keeps; and two
// sheets open at once, one of them closed.
#include "sheet_fixture.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "property_pages.h"
#include "ui_context_setup.h"

#include <win/htmlhelp.h>
#include <win/imm.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>

namespace sheet_test {
namespace {

struct ControlGroup {
  const char16_t* cls;
  std::vector<int> ids;
};

// What each page reads, by class.
const std::map<WORD, std::vector<ControlGroup>>& PageControls() {
  static const std::map<WORD, std::vector<ControlGroup>> pages = {
      {100,
       {{u"ComboBox", {112, 114, 116, 121, 131, 141}},
        {u"Button", {110, 117, 120, 122, 133, 142, 143, 20, 442, 230, 231, 232, 233, 234, 160}},
        {u"Static", {111, 113, 115, 130, 140, 144, 31, 32, 33, 70}},
        {u"ZEMBITMAP_CTL", {132, 235, 60}},
        {u"ZEMPAGE_REGION_CTL", {150}},
        {u"ZEMLAYOUTPREVIEW_CTL", {30}}}},
      {200,
       {{u"Button", {210, 212, 213, 214, 215, 216, 217, 218, 236,  237,  382,  2570, 219, 2571, 2572, 2573,
                     220, 221, 222, 223, 224, 225, 229, 240, 2688, 2689, 2690, 260,  261, 262,  264,  20}},
        {u"Static", {267, 226, 241, 243, 250, 251, 254, 265, 441, 70}},
        {u"ComboBox", {268, 242, 245}},
        {u"Edit", {227, 252}},
        {u"msctls_updown32", {228, 253}},
        {u"ZEMBITMAP_CTL", {211, 60}}}},
      {301,
       {{u"Button", {310,  311,  312,  313,  314,  315,  327,  1224, 330,  331,  332,  333,  340,  341,
                     342,  343,  344,  345,  350,  370,  371,  372,  373,  2593, 2594, 2595, 2597, 2598,
                     2599, 2600, 2606, 2624, 2625, 2626, 2627, 2628, 2629, 380,  20,   21,   50}},
        {u"Static", {316, 351, 356, 2607, 2611, 2621, 2615, 2618, 2698, 2699, 70}},
        {u"ComboBox", {346, 347}},
        {u"Edit", {352, 357, 2609, 2613}},
        {u"msctls_trackbar32", {353, 358, 2610, 2614}},
        {u"ZEMBITMAP_CTL", {320, 374, 354, 355, 359, 360, 2616, 2617, 361, 362, 60}}}},
      {400,
       {{u"Button", {2801, 2749, 2750, 414, 415, 416, 417, 430, 432, 440, 442}},
        {u"Static", {410, 411, 650, 441}},
        {u"Edit", {412}},
        {u"msctls_updown32", {413}},
        {u"SysListView32", {431}},
        {u"ZEMBITMAP_CTL", {420, 60}}}},
  };
  return pages;
}

bool SameClass(const std::u16string& a, const char16_t* b) {
  std::u16string other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<int>(a[i])) != std::tolower(static_cast<int>(other[i]))) return false;
  return true;
}

std::u16string ClassOf(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

bool IsGroupBox(HWND hwnd) {
  return SameClass(ClassOf(hwnd), u"Button") && (GetWindowLongW(hwnd, GWL_STYLE) & 0xF) == BS_GROUPBOX;
}

// Whether a pixel of the control's rectangle on the page passes `test`.
template <typename Test>
bool AnyPixel(HWND page, HWND control, Test test) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  HDC dc = GetDC(page);
  bool found = false;
  for (int y = r.top; y < r.bottom && !found; ++y)
    for (int x = r.left; x < r.right && !found; ++x) {
      found = test(GetPixel(dc, x, y));
    }
  ReleaseDC(page, dc);
  return found;
}

// A pixel of the control's own text: dark on the page's face.
bool HasDarkPixel(HWND page, HWND control) {
  return AnyPixel(page, control,
                  [](COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; });
}

// The sample logo's frame colour.
constexpr COLORREF kLogoBlue = RGB(40, 40, 120);

class PagesTest : public SheetTest {
 protected:
  void SetUiLanguage(DWORD language) { brnt::testing::SetPluginUiLanguage(language); }

  // Shows the sheet's pages in a property sheet; `onPage` runs with each
  // page in front, then the sheet is cancelled.
  void ShowSheet(HostSheet& s, const std::function<void(size_t, HWND sheet, HWND page)>& onPage) {
    for (size_t i = 0; i < s.pages.size(); ++i) {
      if (i) winplat::ui::PickTab(0, static_cast<int>(i));
      winplat::ui::Step([i, onPage] {
        HWND sheet = GetActiveWindow();
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_NE(page, nullptr);
        if (page) onPage(i, sheet, page);
        return true;
      });
    }
    winplat::ui::Step([] {
      PostMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.pszCaption = u"Office Printing Preferences";
    psh.nPages = static_cast<UINT>(s.pages.size());
    psh.phpage = s.pages.data();
    PropertySheetW(&psh);
    s.pages.clear();  // the sheet destroyed them
    winplat::ui::ClearSteps();
  }

  std::filesystem::path PictureDir() {
    auto dir = std::filesystem::temp_directory_path() / "brnt-ui-pictures";
    std::filesystem::create_directories(dir);
    return dir;
  }
};

TEST_F(PagesTest, EveryControlAPageReadsIsOnItsPageInBothLanguages) {
  struct Row {
    const char* what;
    DWORD language;
    bool device;
    std::vector<std::u16string> tabs;
  } rows[] = {
      {"document sheet, US English", 0x0409, false, {u"Setup", u"Job Options", u"Colour"}},
      {"document sheet, German", 0x0407, false, {u"Grundeinstellungen", u"Auftragsoptionen", u"Farbe"}},
      {"device sheet, US English", 0x0409, true, {u"Device Settings"}},
      {"device sheet, German", 0x0407, true, {u"Ger\u00e4teeinstellungen"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUiLanguage(row.language);
    HostSheet s;
    ASSERT_EQ(Init(s, row.device), S_OK);
    ASSERT_EQ(s.pages.size(), row.tabs.size());
    std::vector<WORD> templates;
    for (size_t i = 0; i < s.pages.size(); ++i) {
      EXPECT_EQ(s.Title(i), row.tabs[i]);
      templates.push_back(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(s.Page(i).pszTemplate)));
    }
    int linkPages = 0;
    ShowSheet(s, [&](size_t i, HWND, HWND page) {
      SCOPED_TRACE("template " + std::to_string(templates[i]));
      RECT client;
      GetClientRect(page, &client);
      UpdateWindow(page);
      for (const ControlGroup& group : PageControls().at(templates[i])) {
        for (int id : group.ids) {
          SCOPED_TRACE("control " + std::to_string(id));
          HWND control = GetDlgItem(page, id);
          ASSERT_NE(control, nullptr);
          EXPECT_TRUE(SameClass(ClassOf(control), group.cls)) << "its class";
          RECT r;
          GetWindowRect(control, &r);
          MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
          EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
              << "on the page";
          if (!IsWindowVisible(control) || !IsWindowEnabled(control) || IsGroupBox(control)) continue;
          // A label lets clicks through to the page unless it asks for them.
          bool clickable = !SameClass(ClassOf(control), u"Static") || (GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY);
          POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          ClientToScreen(page, &centre);
          if (clickable) {
            EXPECT_EQ(winplat::ui::WindowAt(centre), control) << "a click at its centre finds it";
          }
          WCHAR text[64] = {};
          GetWindowTextW(control, text, 64);
          bool labelled = text[0] && (SameClass(ClassOf(control), u"Static") || SameClass(ClassOf(control), u"Button"));
          if (labelled && GetDlgCtrlID(control) == kTabLinkItem) {
            // The tab link is drawn in the link colour.
            EXPECT_TRUE(AnyPixel(page, control, [](COLORREF c) {
              return GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100;
            })) << "its link is drawn";
          } else if (labelled) {
            EXPECT_TRUE(HasDarkPixel(page, control)) << "its text is drawn";
          }
        }
      }
      // Only the device page's tray count turns its input method off.
      for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!SameClass(ClassOf(c), u"Edit")) continue;
        SCOPED_TRACE("edit " + std::to_string(GetDlgCtrlID(c)));
        EXPECT_EQ(ImmGetContext(c) == nullptr, templates[i] == 400 && GetDlgCtrlID(c) == 412);
      }
      if (HWND link = GetDlgItem(page, kTabLinkItem); link && IsWindowVisible(link)) {
        ++linkPages;
        // Over the links the page shows the hand (the sample model has a tab
        // address) and paints item 70 in its own colours; elsewhere it leaves
        // both to the dialog's defaults.
        HWND label = nullptr;
        for (HWND c = GetWindow(page, GW_CHILD); c && !label; c = GetWindow(c, GW_HWNDNEXT))
          if (SameClass(ClassOf(c), u"Static") && c != link && GetDlgCtrlID(c) != kPageLinkItem) label = c;
        ASSERT_NE(label, nullptr);
        HCURSOR hand = nullptr;
        for (HWND over : {link, GetDlgItem(page, kPageLinkItem)}) {
          if (!over) continue;
          SetCursor(nullptr);
          SendMessageW(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
          EXPECT_NE(GetCursor(), nullptr) << "the hand is set";
          if (hand) {
            EXPECT_EQ(GetCursor(), hand) << "one hand for both links";
          }
          hand = GetCursor();
        }
        for (HWND over : {label, static_cast<HWND>(nullptr)}) {
          SendMessageW(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
          EXPECT_NE(GetCursor(), hand) << "no hand off the links";
        }
        HDC dc = GetDC(page);
        EXPECT_EQ(SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link)),
                  reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0xFF));
        EXPECT_NE(SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)),
                  reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
        ReleaseDC(page, dc);
      }
      std::string name = "sheet-" + std::to_string(templates[i]) + (row.language == 0x0407 ? "-de" : "-en") + ".png";
      EXPECT_TRUE(winplat::ui::WriteWindowPicture(GetParent(page), (PictureDir() / name).string()));
    });
    EXPECT_EQ(linkPages, row.device ? 0 : 3) << "the pages showing the tab link";
    Destroy(s, row.device);
  }
  SetUiLanguage(0x0409);
}

struct ProcRow {
  const char* what;
  DLGPROC procedure;
  DWORD topic;
  bool tabLink;
};

const ProcRow kProcedures[] = {
    {"setup page", SetupPageDlgProc, 5029, true},           {"job options page", JobOptionsPageDlgProc, 5173, true},
    {"colour page", ColorPageDlgProc, 5283, true},          {"information page", InfoPageDlgProc, 1000, false},
    {"device page", DeviceOptionsPageDlgProc, 5312, false},
};

LRESULT CALLBACK FontParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETFONT) return static_cast<LRESULT>(GetWindowLongPtrW(hwnd, 0));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A page made by a procedure as the sheet makes it, inside a window that
// answers WM_GETFONT as the sheet does.
class ConventionTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = FontParentProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = u"TstSheetFrame";
    ASSERT_NE(RegisterClassW(&wc), 0);
    font_ = CreateFontW(-11, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"MS Shell Dlg");
    frame_ = CreateWindowExW(0, u"TstSheetFrame", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                             nullptr, nullptr);
    SetWindowLongPtrW(frame_, 0, reinterpret_cast<LONG_PTR>(font_));
  }
  void TearDown() override {
    DestroyWindow(frame_);
    DeleteObject(font_);
    UnregisterClassW(u"TstSheetFrame", nullptr);
    SheetTest::TearDown();
  }
  HWND MakePage(UiContext* context, DLGPROC procedure, PROPSHEETPAGEW* record) {
    *record = PROPSHEETPAGEW{};
    record->dwSize = sizeof *record;
    record->lParam = reinterpret_cast<LPARAM>(context);
    return CreateDialogParamW(context->dialogLibrary, MAKEINTRESOURCEW(400), frame_, procedure,
                              reinterpret_cast<LPARAM>(record));
  }
  LONG_PTR Notify(HWND page, UINT code) {
    PSHNOTIFY nm{{frame_, 0, code}, 0};
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 12345);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    return GetWindowLongPtrW(page, DWLP_MSGRESULT);
  }
  HWND frame_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(ConventionTest, EveryPageKeepsTheContextAndAnswersTheSheetAlike) {
  for (const ProcRow& row : kProcedures) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    UiContext* context = s.context();
    PROPSHEETPAGEW record;
    HWND page = MakePage(context, row.procedure, &record);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), reinterpret_cast<LONG_PTR>(context));
    EXPECT_EQ(context->sheetFont, font_) << "the sheet's font, kept at WM_INITDIALOG";

    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
    EXPECT_NE(context->sheetFlags & kSheetApplyRequested, 0);
    EXPECT_EQ(s.results.size(), 1u) << "Apply told the core";
    EXPECT_EQ(Notify(page, PSN_RESET), PSNRET_NOERROR);
    EXPECT_EQ(context->sheetFlags & kSheetApplyRequested, 0);
    EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);

    winplat::ui::ClearOpenRequests();
    Notify(page, PSN_HELP);
    auto requests = winplat::ui::OpenRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "help");
    EXPECT_EQ(requests[0].target, context->helpFile);
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
    EXPECT_EQ(requests[0].data, row.topic);
    EXPECT_NE(std::u16string(context->helpFile).find(u"BRNTS01.CHM"), std::u16string::npos);

    // The pages with a tab link give up the shared link font whenever they
    // leave the front; the others leave it to its page.
    for (UINT code : {PSN_APPLY, PSN_RESET, PSN_KILLACTIVE}) {
      SCOPED_TRACE(code);
      ASSERT_NE(CreateLinkFont(page), nullptr);
      Notify(page, code);
      EXPECT_EQ(CurrentLinkFont() == nullptr, row.tabLink);
      DeleteLinkFont();
    }
    DestroyWindow(page);
    Destroy(s, false);
  }
}

TEST_F(ConventionTest, AReadOnlySheetsPagesDisableTheirControlsWhenTheyComeToTheFront) {
  struct Row {
    const char* what;
    DWORD flags;
    bool enabled;
  } rows[] = {{"may edit", 0, true}, {"read-only", DM_NOPERMISSION, false}};
  for (const Row& row : rows) {
    for (const ProcRow& proc : kProcedures) {
      SCOPED_TRACE(std::string(row.what) + ", " + proc.what);
      HostSheet s;
      ASSERT_EQ(Init(s, false, true, row.flags), S_OK);
      PROPSHEETPAGEW record;
      HWND page = MakePage(s.context(), proc.procedure, &record);
      ASSERT_NE(page, nullptr);
      SendMessageW(page, WM_CHILDACTIVATE, 0, 0);
      for (int id : {414, 415, 442}) {
        SCOPED_TRACE("control " + std::to_string(id));
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, id)) != FALSE, row.enabled);
      }
      DestroyWindow(page);
      // What the sheet's closing does: a page with the tab link made the
      // link font when it came to the front.
      DeleteLinkFont();
      Destroy(s, false);
    }
  }
}

TEST_F(ConventionTest, TwoSheetsOpenOneClosedTheOthersPicturesStillPaint) {
  struct Row {
    const char* what;
    bool firstRegistrationFails;
  } rows[] = {
      {"both registered", false},
      {"the first sheet could not register the classes", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet first, second;
    if (row.firstRegistrationFails) winplat::test::FailCall("RegisterClassW", 1, ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_EQ(Init(first, false), S_OK) << "the set-up does not act on the registration";
    EXPECT_EQ(first.context()->controlsRegistered, row.firstRegistrationFails ? 0u : 1u);
    ASSERT_EQ(Init(second, false), S_OK);
    EXPECT_EQ(second.context()->controlsRegistered, 1u);
    Destroy(first, false);
    EXPECT_EQ(CustomControlUseCount(), 1u);

    PROPSHEETPAGEW record;
    UiContext* context = second.context();
    record = PROPSHEETPAGEW{};
    record.dwSize = sizeof record;
    record.lParam = reinterpret_cast<LPARAM>(context);
    HWND page = CreateDialogParamW(context->dialogLibrary, MAKEINTRESOURCEW(400), frame_, DeviceOptionsPageDlgProc,
                                   reinterpret_cast<LPARAM>(&record));
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    HWND picture = GetDlgItem(page, 420);
    ASSERT_NE(picture, nullptr) << "the open sheet's page has its picture control";
    SendMessageW(picture, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), 1);
    InvalidateRect(page, nullptr, TRUE);
    UpdateWindow(page);
    UpdateWindow(picture);
    EXPECT_TRUE(AnyPixel(page, picture, [](COLORREF c) { return c == kLogoBlue; })) << "the logo is drawn";
    EXPECT_TRUE(winplat::ui::WriteWindowPicture(
        frame_, (std::filesystem::temp_directory_path() /
                 (std::string("two-sheets-") + (row.firstRegistrationFails ? "failed" : "both") + ".png"))
                    .string()));
    DestroyWindow(page);
    Destroy(second, false);
    EXPECT_EQ(CustomControlUseCount(), 0u);
  }
}

}  // namespace
}  // namespace sheet_test
