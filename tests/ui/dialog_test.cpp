// Dialogs from templates: the sample resource library's version dialog laid
// out in dialog units of its font, every control where the template puts
// it, the messages of its making, the tab order, Enter and Escape, the modal
// loop, and damaged templates.
#include "ui_support.h"

#include <win/resource.h>

#include <cstring>
#include <string>

namespace {

using ui_test::Journal;
using ui_test::UiTest;

// The items of a DLGTEMPLATEEX, read here independently of the dialog
// manager: id and rectangle in dialog units.
struct TemplateItem {
  DWORD id;
  RECT units;
  DWORD style;
};

std::vector<TemplateItem> ReadItems(const BYTE* data, size_t size) {
  std::vector<TemplateItem> items;
  auto word = [&](size_t at) {
    WORD v;
    std::memcpy(&v, data + at, 2);
    return v;
  };
  auto dword = [&](size_t at) {
    DWORD v;
    std::memcpy(&v, data + at, 4);
    return v;
  };
  auto skipName = [&](size_t at) {
    if (word(at) == 0xFFFF) return at + 4;
    while (word(at)) at += 2;
    return at + 2;
  };
  DWORD style = dword(12);
  WORD count = word(16);
  size_t at = 26;
  at = skipName(at);  // menu
  at = skipName(at);  // class
  at = skipName(at);  // title
  if (style & DS_SETFONT) at = skipName(at + 6);
  for (WORD i = 0; i < count && at < size; ++i) {
    at = (at + 3) & ~size_t{3};
    TemplateItem item;
    item.style = dword(at + 8);
    short x = static_cast<short>(word(at + 12)), y = static_cast<short>(word(at + 14));
    short cx = static_cast<short>(word(at + 16)), cy = static_cast<short>(word(at + 18));
    item.units = RECT{x, y, x + cx, y + cy};
    item.id = dword(at + 20);
    at = skipName(at + 24);
    at = skipName(at);
    at += 2 + word(at);
    items.push_back(item);
  }
  return items;
}

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    library_ = LoadLibraryExW(u"TstVersionShape.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(library_);
    UiTest::TearDown();
  }
  const BYTE* Template(HMODULE module, WORD id, WORD language, size_t* size) {
    HRSRC info = FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(id), language);
    *size = SizeofResource(module, info);
    return static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
  }
  HMODULE library_ = nullptr;
};

TEST_F(Dialogs, TheVersionDialogIsLaidOutInDialogUnitsOfItsFont) {
  size_t size = 0;
  const BYTE* data = Template(library_, 1800, 0x0409, &size);
  ASSERT_NE(data, nullptr);
  HWND dlg =
      CreateDialogIndirectParamW(library_, reinterpret_cast<LPCDLGTEMPLATEW>(data), nullptr, ui_test::SpyDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  // The base units of the template's font: MapDialogRect is what the
  // template's units become, and the dialog's client area is its size.
  RECT whole{0, 0, 240, 124};
  ASSERT_TRUE(MapDialogRect(dlg, &whole));
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, whole.right);
  EXPECT_EQ(client.bottom, whole.bottom);
  WCHAR caption[32];
  GetWindowTextW(dlg, caption, 32);
  EXPECT_EQ(std::u16string(caption), u"About");

  auto items = ReadItems(data, size);
  ASSERT_EQ(items.size(), 7u);
  for (const TemplateItem& item : items) {
    SCOPED_TRACE("control " + std::to_string(item.id));
    HWND control = GetDlgItem(dlg, static_cast<int>(item.id));
    ASSERT_NE(control, nullptr);
    // The corner and the size are each mapped from dialog units.
    RECT mapped{item.units.left, item.units.top, item.units.right - item.units.left,
                item.units.bottom - item.units.top};
    MapDialogRect(dlg, &mapped);
    RECT expected{mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom};
    RECT actual;
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&actual), 2);
    // A bitmap static takes its picture's size from its corner.
    if ((item.style & SS_TYPEMASK) == SS_BITMAP && ui_test::ClassOf(control) == u"Static") {
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
    } else {
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right, expected.right);
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
    // Hit-testing the middle of the template's rectangle finds the control.
    POINT middle{(expected.left + expected.right) / 2, (expected.top + expected.bottom) / 2};
    if ((item.style & SS_TYPEMASK) != SS_BITMAP) {
      EXPECT_EQ(ChildWindowFromPoint(dlg, middle), control);
    }
  }
  SetDlgItemTextW(dlg, 1811, u"Model line");
  SetDlgItemTextW(dlg, 1812, u"1.0.0.1");
  SetDlgItemTextW(dlg, 1814, u"Data files: 2.10");
  SetDlgItemTextW(dlg, 1813, u"A notice that runs over more than one line of the dialog, so that it wraps.");
  // The logo, as the page puts it in; the static takes the picture's size.
  HBITMAP logo = LoadBitmapW(library_, MAKEINTRESOURCEW(1));
  ASSERT_NE(logo, nullptr);
  SendDlgItemMessageW(dlg, 1810, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));
  BITMAP info{};
  GetObjectW(logo, sizeof info, &info);
  RECT shown;
  GetClientRect(GetDlgItem(dlg, 1810), &shown);
  EXPECT_EQ(shown.right, info.bmWidth);
  EXPECT_EQ(shown.bottom, info.bmHeight);
  // The only tab stop keeps the focus through Tab.
  SetFocus(GetDlgItem(dlg, IDOK));
  winplat::ui::PressKey(VK_TAB);
  winplat::ui::Run();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  auto picture = PictureDir() / "version_dialog.png";
  ASSERT_TRUE(winplat::ui::WriteWindowPicture(dlg, picture.string()));
  // The default button is drawn inside the dialog's face: its frame is dark.
  HWND ok = GetDlgItem(dlg, IDOK);
  RECT okRect;
  GetWindowRect(ok, &okRect);
  HDC screen = GetWindowDC(dlg);
  RECT dlgRect;
  GetWindowRect(dlg, &dlgRect);
  EXPECT_EQ(GetPixel(screen, okRect.left - dlgRect.left, (okRect.top + okRect.bottom) / 2 - dlgRect.top), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen, okRect.left - dlgRect.left - 2, okRect.top - dlgRect.top - 2), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(dlg, screen);
  DestroyWindow(dlg);
  DeleteObject(logo);  // a static does not own the bitmap it was given
}

TEST_F(Dialogs, MakingADialogTellsItsProcedureInOrder) {
  size_t size = 0;
  const BYTE* data = Template(library_, 1800, 0x0409, &size);
  static HWND made;
  made = nullptr;
  struct Init {
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (!made) {
        made = dlg;
        Journal::Get().Name(dlg, "dlg");
      }
      if (msg == WM_INITDIALOG) {
        EXPECT_EQ(lParam, 1234);
        EXPECT_EQ(reinterpret_cast<HWND>(wParam), GetDlgItem(dlg, IDOK));  // the first tab stop
      }
      return ui_test::SpyDialogProc(dlg, msg, wParam, lParam);
    }
  };
  HWND dlg = CreateDialogIndirectParamW(library_, reinterpret_cast<LPCDLGTEMPLATEW>(data), nullptr, Init::Proc, 1234);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Journal::Get().Take(), (std::vector<std::string>{"dlg WM_SETFONT", "dlg WM_INITDIALOG"}));
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(Journal::Get().Take(),
            (std::vector<std::string>{"dlg WM_SHOWWINDOW", "dlg WM_WINDOWPOSCHANGING", "dlg WM_NCACTIVATE",
                                      "dlg WM_ACTIVATE", "dlg WM_WINDOWPOSCHANGED"}));
  // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, TabFollowsTheTabOrderAndEnterPressesTheDefault) {
  ASSERT_NE(Templates(), nullptr);
  HWND dlg = CreateDialogParamW(Templates(), MAKEINTRESOURCEW(300), nullptr, ui_test::SpyDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  Journal::Get().Name(dlg, "dlg");
  ShowWindow(dlg, SW_SHOW);
  // The tab stops in template order; of the radio group only the first
  // (none is checked yet), and around again.
  const int order[] = {302, 304, 305, 307, 308, 309, 310, 311, 312, 315, 1, 2, 301, 302};
  SetFocus(GetDlgItem(dlg, 301));
  for (int id : order) {
    SCOPED_TRACE("to " + std::to_string(id));
    winplat::ui::PressKey(VK_TAB);
    winplat::ui::Run();
    // A drop-down combo box gives the focus to its edit field.
    HWND control = GetDlgItem(dlg, id);
    EXPECT_TRUE(GetFocus() == control || IsChild(control, GetFocus()));
  }
  winplat::ui::PressKey(VK_TAB, winplat::ui::kShift);
  winplat::ui::Run();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 301));
  Journal::Get().Clear();
  struct Row {
    const char* what;
    UINT key;
    std::string command;
  } rows[] = {{"Enter", VK_RETURN, "dlg WM_COMMAND 1 BN_CLICKED"},
              {"Escape", VK_ESCAPE, "dlg WM_COMMAND 2 BN_CLICKED"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::ui::PressKey(row.key);
    winplat::ui::Run();
    EXPECT_EQ(Journal::Get().Take({"WM_COMMAND"}), std::vector<std::string>{row.command});
  }
  DestroyWindow(dlg);
}

INT_PTR CALLBACK EndsOnOk(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  ui_test::SpyDialogProc(dlg, msg, wParam, lParam);
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lParam);
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam) == IDOK ? 77 : 88);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(Dialogs, AModalDialogDisablesItsOwnerUntilItEnds) {
  ui_test::SpyClass spy;
  HWND owner = CreateWindowExW(0, u"Spy", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  bool disabledMeanwhile = false;
  winplat::ui::Step([&] {
    disabledMeanwhile = !IsWindowEnabled(owner);
    return true;
  });
  winplat::ui::ClickControl(IDOK);
  INT_PTR result = DialogBoxParamW(library_, MAKEINTRESOURCEW(1800), owner, EndsOnOk, 5);
  EXPECT_EQ(result, 77);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  winplat::ui::PressKey(VK_ESCAPE);
  EXPECT_EQ(DialogBoxParamW(library_, MAKEINTRESOURCEW(1800), owner, EndsOnOk, 5), 88);
  DestroyWindow(owner);
}

// A child that fills itself with the colour in its user data.
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return 0;
}

// An owner with a pane of coloured children (neither clips its children, as
// a property sheet and its page do not), a modal dialog over it ended with
// EndDialog, and then the owner's snapshot: every child keeps its colour,
// also when one child has the pane repaint at once after the dialog returns
// (as a picture control does when the page sets it anew after OK).
TEST_F(Dialogs, AnOwnersChildrenAreAllDrawnAfterItsModalDialogEnds) {
  ui_test::SpyClass plain(u"TstPlain");
  WNDCLASSW swatch{};
  swatch.lpfnWndProc = SwatchProc;
  swatch.lpszClassName = u"TstSwatch";
  ASSERT_NE(RegisterClassW(&swatch), 0);
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220), RGB(230, 200, 0)};
  struct Row {
    const char* what;
    bool ok;
    bool repaintAtOnce;
  } rows[] = {{"OK, then a child has the pane repaint at once", true, true},
              {"Escape, then a child has the pane repaint at once", false, true},
              {"OK, nothing repainted before the snapshot", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND owner = CreateWindowExW(0, u"TstPlain", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND pane =
        CreateWindowExW(0, u"TstPlain", u"", WS_CHILD | WS_VISIBLE, 10, 10, 360, 200, owner, nullptr, nullptr, nullptr);
    std::vector<HWND> children;
    for (int i = 0; i < 4; ++i) {
      HWND c = CreateWindowExW(0, u"TstSwatch", u"", WS_CHILD | WS_VISIBLE, 10 + 85 * i, 20, 70, 60, pane,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(100 + i)), nullptr, nullptr);
      SetWindowLongPtrW(c, GWLP_USERDATA, static_cast<LONG_PTR>(colours[i]));
      children.push_back(c);
    }
    UpdateWindow(owner);
    if (row.ok)
      winplat::ui::ClickControl(IDOK);
    else
      winplat::ui::PressKey(VK_ESCAPE);
    EXPECT_EQ(DialogBoxParamW(library_, MAKEINTRESOURCEW(1800), owner, EndsOnOk, 5), row.ok ? 77 : 88);
    if (row.repaintAtOnce) {
      RECT r;
      GetWindowRect(children[2], &r);
      MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
      InvalidateRect(pane, &r, TRUE);
      UpdateWindow(pane);
    }
    ASSERT_TRUE(winplat::ui::WriteWindowPicture(owner, (PictureDir() / "owner_after_modal.png").string()));
    HDC dc = GetWindowDC(owner);
    RECT ownerRect;
    GetWindowRect(owner, &ownerRect);
    for (int i = 0; i < 4; ++i) {
      RECT r;
      GetWindowRect(children[i], &r);
      EXPECT_EQ(GetPixel(dc, (r.left + r.right) / 2 - ownerRect.left, (r.top + r.bottom) / 2 - ownerRect.top),
                colours[i])
          << "child " << i;
    }
    ReleaseDC(owner, dc);
    DestroyWindow(owner);
  }
  UnregisterClassW(u"TstSwatch", nullptr);
}

// Enabling a window repaints nothing by itself: a control repaints itself
// on WM_ENABLE, and the window's other children and its client area keep
// what they show. A caption's new text repaints only the frame.
TEST_F(Dialogs, EnablingAndRetitlingRepaintOnlyWhatChanges) {
  ui_test::SpyClass spy;
  HWND owner = CreateWindowExW(0, u"Spy", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  const char16_t* classes[] = {u"Button",    u"Edit",        u"Static",       u"ListBox",   u"ComboBox",
                               u"ScrollBar", WC_TABCONTROLW, TRACKBAR_CLASSW, WC_LISTVIEWW, UPDOWN_CLASSW};
  std::vector<HWND> controls;
  for (const char16_t* cls : classes)
    controls.push_back(CreateWindowExW(0, cls, u"x", WS_CHILD | WS_VISIBLE, 10,
                                       10 + 20 * static_cast<int>(controls.size()), 80, 18, owner, nullptr, nullptr,
                                       nullptr));
  UpdateWindow(owner);
  RECT update;
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(std::string(classes[i], classes[i] + std::char_traits<char16_t>::length(classes[i])));
    ASSERT_NE(controls[i], nullptr);
    EnableWindow(controls[i], FALSE);
    EXPECT_TRUE(GetUpdateRect(controls[i], &update, FALSE)) << "a control shows its disabled look";
    UpdateWindow(owner);
  }
  EnableWindow(owner, FALSE);
  EnableWindow(owner, TRUE);
  SetWindowTextW(owner, u"Renamed");
  EXPECT_FALSE(GetUpdateRect(owner, &update, FALSE)) << "the client area";
  for (HWND c : controls) EXPECT_FALSE(GetUpdateRect(c, &update, FALSE)) << "a child";
  DestroyWindow(owner);
}

TEST_F(Dialogs, DamagedTemplatesGiveFailureResults) {
  ASSERT_NE(Templates(), nullptr);
  struct Row {
    WORD id;
    const char* what;
  } rows[] = {{901, "an item count past the items"}, {902, "a title that runs to the end"},
              {903, "a header cut short"},           {904, "a font that is not there"},
              {905, "creation data past the end"},   {906, "a control of a class nobody registered"},
              {907, "an item cut in its middle"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int live = winplat::ui::LiveWindows();
    EXPECT_EQ(CreateDialogParamW(Templates(), MAKEINTRESOURCEW(row.id), nullptr, ui_test::SpyDialogProc, 0), nullptr);
    EXPECT_EQ(DialogBoxParamW(Templates(), MAKEINTRESOURCEW(row.id), nullptr, ui_test::SpyDialogProc, 0), -1);
    // By address, the resource's end bounds what is read.
    HRSRC info = FindResourceW(Templates(), MAKEINTRESOURCEW(row.id), RT_DIALOG);
    ASSERT_NE(info, nullptr);
    auto* data = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(Templates(), info)));
    EXPECT_EQ(CreateDialogIndirectParamW(Templates(), data, nullptr, ui_test::SpyDialogProc, 0), nullptr);
    EXPECT_EQ(DialogBoxIndirectParamW(Templates(), data, nullptr, ui_test::SpyDialogProc, 0), -1);
    EXPECT_EQ(winplat::ui::LiveWindows(), live);
  }
  EXPECT_EQ(DialogBoxParamW(Templates(), MAKEINTRESOURCEW(999), nullptr, ui_test::SpyDialogProc, 0), -1);
}

TEST_F(Dialogs, ItemHelpers) {
  HWND dlg = CreateDialogParamW(Templates(), MAKEINTRESOURCEW(300), nullptr, ui_test::SpyDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  struct Row {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } rows[] = {{u"42", FALSE, 42, TRUE},         {u"  -7", TRUE, static_cast<UINT>(-7), TRUE},
              {u"-7", FALSE, 0, FALSE},         {u"12x", FALSE, 0, FALSE},
              {u"", FALSE, 0, FALSE},           {u"4294967295", FALSE, 4294967295u, TRUE},
              {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    SetDlgItemTextW(dlg, 301, row.text);
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, 301, &ok, row.isSigned), row.value);
    EXPECT_EQ(ok, row.translated);
  }
  SetDlgItemInt(dlg, 301, static_cast<UINT>(-12), TRUE);
  WCHAR text[16];
  GetDlgItemTextW(dlg, 301, text, 16);
  EXPECT_EQ(std::u16string(text), u"-12");
  CheckRadioButton(dlg, 305, 306, 306);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 305), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 306), static_cast<UINT>(BST_CHECKED));
  CheckDlgButton(dlg, 304, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 304, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetDlgItem(dlg, 4321), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  SetWindowLongPtrW(dlg, DWLP_USER, 0x55);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x55);
  DestroyWindow(dlg);
}

}  // namespace
