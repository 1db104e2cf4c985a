// What the sheet's dialogs take from the installed driver: a modal dialog
// from the resource library's template in the user's language, the help
// file's path in the UI context, and the tab link of the model's capability
// section, with the requests the platform records for the browser.
#include "dialog_helpers.h"
#include "localized_resources.h"
#include "module_paths.h"

#include "../ui/ui_support.h"

#include <win/gdi.h>
#include <win/spooler.h>
#include <winplat/host.h>
#include <winplat/spooler_host.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Installs two driver packages with a printer each, then runs the dialog helpers against the
// installed files. One test opens modal dialogs that close themselves and leave what they saw in
// g_seen; one fills the help path of a fresh context; one builds a sheet with a child page and
// follows its link from activation through font, cursor and click to the painted pixels. The
// fixture owns the modules and printer handles, and the helpers keep a link font between calls, so
// the tests delete it explicitly.
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr char16_t kSample[] = u"Velnora BRNT Sample";
constexpr char16_t kLite[] = u"Velnora BRNT Lite";

// Filled by ClosingDialogProc while its dialog starts. The tests reset it before each row, so an
// empty caption afterwards proves that no dialog was created.
struct Seen {
  std::u16string caption;
  HINSTANCE instance = nullptr;
  LPARAM parameter = 0;
};
Seen g_seen;

// Ends its own modal dialog so the test never waits for a user. The result 7 differs from both
// IDOK and the 0 of a failed call, so it can only come from the EndDialog here.
INT_PTR CALLBACK ClosingDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    WCHAR caption[64] = {};
    GetWindowTextW(hwnd, caption, 64);
    g_seen = {caption, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE)), lParam};
    // Posted, not sent: the command is handled once the modal loop runs, after initialisation has
    // finished.
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(hwnd, 7);
    return TRUE;
  }
  return FALSE;
}

// Keeps the UiContext passed at creation in DWLP_USER. The colour message is one of the few whose
// result a dialog procedure returns directly, so the brush is not put into DWLP_MSGRESULT.
INT_PTR CALLBACK LinkPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  if (msg == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kTabLinkItem)
    return reinterpret_cast<INT_PTR>(TabLinkCtlColor(reinterpret_cast<HDC>(wParam)));
  return FALSE;
}

// A sheet's window: it keeps the font it is given, as a property sheet does.
LRESULT CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // One font for the whole class, which is enough for a single sheet. The window does not own it;
  // the test passes a stock font.
  static HFONT font = nullptr;
  if (msg == WM_SETFONT) font = reinterpret_cast<HFONT>(wParam);
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class InstalledDriver : public ui_test::UiTest {
 protected:
  // A failed ASSERT leaves the rest of the setup undone, but TearDown still runs, so the members
  // start as null and are tested before they are freed.
  void SetUp() override {
    UiTest::SetUp();
    for (const char16_t* model : {kSample, kLite}) {
      winplat::DriverPackage package;
      package.name = model;
      package.driverFile = u"mxdwdrv.dll";
      package.configFile = u"BRNT_UI.dll";
      package.dataFile = u"BRNT.DAT";
      package.dependentFiles = {u"BRNTSLOC.dll", u"BRNT.CAP", u"BRNT.VER"};
      std::vector<std::string> sources = {(brnt::testing::SourceDir() / "data/driver").string(),
                                          brnt::testing::BinDir().string()};
      ASSERT_EQ(winplat::InstallDriverPackage(package, sources, nullptr), ERROR_SUCCESS);
      winplat::PrinterSetup setup;
      setup.name = std::u16string(model) + u" printer";
      setup.driver = model;
      ASSERT_EQ(winplat::AddLocalPrinter(setup), ERROR_SUCCESS);
    }
    // Loaded by full path from the driver folder, so the module under test is the installed copy.
    plugin_ = LoadLibraryW((std::u16string(kDriverFolder) + u"BRNT_UI.dll").c_str());
    ASSERT_TRUE(plugin_);
    SetPluginModule(plugin_);
    // Loaded as data only: its templates can be found and locked, but none of its code runs.
    library_ = LoadLibraryExW(u"TstDlgHelpers.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
  }
  // Releases in the reverse sense of use: the font and printers go first, and the plug-in pointer
  // is cleared before the module behind it is unloaded.
  void TearDown() override {
    DeleteLinkFont();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    if (library_) FreeLibrary(library_);
    SetPluginModule(nullptr);
    if (plugin_) FreeLibrary(plugin_);
    UiTest::TearDown();
  }
  // The handle stays in printers_ and is closed by TearDown, so callers must not close it.
  HANDLE Printer(const std::u16string& model) {
    std::u16string name = model + u" printer";
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    printers_.push_back(printer);
    return printer;
  }
  HMODULE plugin_ = nullptr;
  HMODULE library_ = nullptr;
  std::vector<HANDLE> printers_;
};

// The Austrian locale 0x0C07 and the German 0x0407 share the primary language 0x07, which is why
// one template serves both. Template 101 and the French user show the fallback to English.
TEST_F(InstalledDriver, DialogFromTheTemplateInTheUsersLanguage) {
  struct Row {
    const char* what;
    LCID user;
    UINT id;
    INT_PTR result;
    std::u16string caption;
  } rows[] = {
      {"German user", 0x0407, 100, 7, u"Deutsch"},
      {"English user", 0x0409, 100, 7, u"English"},
      {"Austrian user: the German template", 0x0C07, 100, 7, u"Deutsch"},
      {"German user, English only: falls back", 0x0407, 101, 7, u"English only"},
      {"French user: falls back", 0x040C, 100, 7, u"English"},
      {"no such template: 0 and no dialog", 0x0409, 555, 0, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::test::SetUserLocale(row.user);
    g_seen = {};
    EXPECT_EQ(LocalizedDialogBoxParam(plugin_, library_, row.id, nullptr, ClosingDialogProc, 0x5A5A), row.result);
    EXPECT_EQ(g_seen.caption, row.caption);
    // Without a dialog g_seen keeps its null instance and zero parameter, so the checks below
    // would fail for the wrong reason.
    if (row.result == 0) continue;
    EXPECT_EQ(g_seen.instance, plugin_) << "the dialog's instance is the plug-in";
    EXPECT_EQ(g_seen.parameter, 0x5A5A);
  }
  EXPECT_EQ(LocalizedDialogBoxParam(plugin_, nullptr, 100, nullptr, ClosingDialogProc, 0), 0);
}

TEST_F(InstalledDriver, HelpFileOfTheModelInTheContext) {
  struct Row {
    const char* what;
    const char16_t* model;
    std::u16string path;
  } rows[] = {
      {"the model's own help file", kSample, std::u16string(kDriverFolder) + u"BRNTS01.CHM"},
      {"a model without one: General's", kLite, std::u16string(kDriverFolder) + u"BRNT.CHM"},
      {"a model the file does not list: General's", u"Velnora BRNT Other", std::u16string(kDriverFolder) + u"BRNT.CHM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto context = std::make_unique<UiContext>();
    std::u16string model = row.model;
    std::copy(model.begin(), model.end() + 1, context->driverName);
    // Text is already in the buffer, so the expected path proves that it was overwritten and not
    // merely filled in when empty.
    std::u16string old = u"old text";
    std::copy(old.begin(), old.end() + 1, context->helpFile);
    InitHelpFilePath(context.get());
    EXPECT_EQ(std::u16string(context->helpFile), row.path);
  }
  // No result to compare: the call passes by returning from a null context.
  InitHelpFilePath(nullptr);
}

// Walks each model through the life of a page. Every expectation hangs on whether the model has a
// link address: visible, enabled, hand cursor and one open request, or none of these.
TEST_F(InstalledDriver, TabLinkOfTheModel) {
  struct Row {
    const char* what;
    const char16_t* model;
    bool shown;
    std::u16string name;
    std::u16string url;
  } rows[] = {
      {"link name and address: shown", kSample, true, u"Velnora support", u"https://www.velnora.example/support/brnt"},
      {"neither: hidden", kLite, false, u"link", u""},
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = u"TstLinkSheet";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND sheet = CreateWindowExW(0, u"TstLinkSheet", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 420, 260, nullptr, nullptr,
                               nullptr, nullptr);
  HFONT sheetFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(sheet, WM_SETFONT, reinterpret_cast<WPARAM>(sheetFont), FALSE);
  HRSRC info = FindResourceExW(library_, RT_DIALOG, MAKEINTRESOURCEW(200), 0x0409);
  // The locked template is memory of library_, valid only while that module stays loaded.
  auto* page_template = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(library_, info)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // context and params live for one row, and the page holds a pointer to the context, so the
    // page is destroyed at the end of the same row.
    auto context = std::make_unique<UiContext>();
    OEMUIPSPARAM params{};
    params.hPrinter = Printer(row.model);
    context->params = &params;
    std::u16string model = row.model;
    std::copy(model.begin(), model.end() + 1, context->driverName);
    HWND page = CreateDialogIndirectParamW(library_, page_template, sheet, LinkPageProc,
                                           reinterpret_cast<LPARAM>(context.get()));
    ASSERT_NE(page, nullptr);
    HWND link = GetDlgItem(page, kTabLinkItem);
    // Drops the font of the previous row, so the one found below must have been made by this
    // InitTabLink call.
    DeleteLinkFont();
    InitTabLink(page, params.hPrinter, row.model);

    // IsWindowVisible also looks at the parents, so a shown link needs the page and the sheet to
    // be visible too.
    EXPECT_EQ(IsWindowVisible(link) != 0, row.shown);
    EXPECT_EQ(IsWindowEnabled(link) != 0, row.shown);
    WCHAR text[64] = {};
    GetWindowTextW(link, text, 64);
    EXPECT_EQ(std::u16string(text), row.name);

    // The link font: the sheet's, underlined, in Verdana, regular.
    HFONT font = CurrentLinkFont();
    ASSERT_NE(font, nullptr) << "made at activation";
    LOGFONTW made{}, base{};
    GetObjectW(font, sizeof made, &made);
    GetObjectW(sheetFont, sizeof base, &base);
    EXPECT_EQ(std::u16string(made.lfFaceName), u"Verdana");
    EXPECT_TRUE(made.lfUnderline);
    EXPECT_FALSE(made.lfItalic);
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_EQ(made.lfHeight, base.lfHeight);
    EXPECT_EQ(made.lfWidth, base.lfWidth);

    // The hand over the link, only where there is an address.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    // The return value says the message was handled; the message's own result goes through
    // DWLP_MSGRESULT, zeroed just before so that TRUE can only come from this call.
    EXPECT_EQ(TabLinkSetCursor(page) != 0, row.shown);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), row.shown ? TRUE : FALSE);

    winplat::ui::ClearOpenRequests();
    OpenTabLink(page, params.hPrinter, row.model);
    auto requests = winplat::ui::OpenRequests();
    ASSERT_EQ(requests.size(), row.shown ? 1u : 0u);
    if (row.shown) {
      EXPECT_EQ(requests[0].kind, "open");
      EXPECT_EQ(requests[0].target, row.url);
      EXPECT_EQ(requests[0].verb, u"open") << "the default verb";
      EXPECT_EQ(requests[0].command, static_cast<UINT>(SW_SHOWNORMAL));
    }

    if (row.shown) {
      // Drawn in blue on the page: some pixel of the link's text is.
      UpdateWindow(sheet);
      // Painting is forced from the sheet down to the link, because GetPixel reads only what has
      // already been drawn.
      UpdateWindow(page);
      UpdateWindow(link);
      RECT r;
      GetWindowRect(link, &r);
      MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
      // The sheet has no WS_CLIPCHILDREN, so its DC also covers the child windows. With that style
      // the link's pixels would be clipped away.
      HDC dc = GetDC(sheet);
      int blue = 0, longestRun = 0;
      for (int y = r.top; y < r.bottom; ++y) {
        int run = 0;
        for (int x = r.left; x < r.right; ++x) {
          bool isBlue = GetPixel(dc, x, y) == RGB(0, 0, 255);
          blue += isBlue;
          // Any other colour ends the run. Two blue pixels, a gap and three more give blue 5 but
          // longestRun 3, so letters raise the count while only an underline gives a long run.
          run = isBlue ? run + 1 : 0;
          longestRun = std::max(longestRun, run);
        }
      }
      ReleaseDC(sheet, dc);
      EXPECT_GT(blue, 20) << "the link's text in the link colour";
      EXPECT_GT(longestRun, 40) << "underlined: a blue line runs under the whole name";
      ASSERT_TRUE(winplat::ui::WriteWindowPicture(sheet, (PictureDir() / "tab_link.png").string()));
    }
    DestroyWindow(page);
  }
  // The colour handler on its own: blue text, no background, no brush.
  HDC dc = GetDC(sheet);
  EXPECT_EQ(TabLinkCtlColor(dc), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  // A COLORREF holds blue in its high byte, so 0xFF0000 is the same value as RGB(0, 0, 255).
  EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0xFF0000));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // A font must not be deleted while it is selected into a DC, so a stock font goes in before
  // DeleteLinkFont.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ReleaseDC(sheet, dc);
  DeleteLinkFont();
  EXPECT_EQ(CurrentLinkFont(), nullptr);
  DestroyWindow(sheet);
  UnregisterClassW(u"TstLinkSheet", nullptr);
}

}  // namespace
