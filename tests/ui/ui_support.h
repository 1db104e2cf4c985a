// Shared pieces of the window-manager tests: a fixture that checks no
// window, class, property-sheet page or GDI object outlives a test, a
// journal that spy window and dialog procedures write the messages they get
// to (with the notification codes by name), and the test module whose
// templates the dialogs come from.
#pragma once

#include "machine_fixture.h"

#include <win/commctrl.h>
#include <win/errors.h>
#include <win/module.h>
#include <win/prsht.h>
#include <win/user.h>
#include <winplat/testctl.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ui_test {

// Turns window messages into short text lines that tests can compare as lists. Spy procedures hand
// each message to the one Journal, whose Add skips the ignored ones and spells out the rest with
// the name tables here; Take hands the lines over and empties it. Around each test, UiTest counts
// live objects in SetUp and compares in TearDown, so a derived fixture calls the base SetUp before
// making anything and the base TearDown after releasing it. A number with no name is still
// printed, so an unexpected message shows up in a failed comparison.
inline std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// Private messages share the range from WM_USER up, so another class's message with the number of
// PSM_CHANGED prints under that name too.
inline std::string MessageName(UINT msg) {
  static const std::map<UINT, const char*> names = {{WM_CREATE, "WM_CREATE"},
                                                    {WM_DESTROY, "WM_DESTROY"},
                                                    {WM_MOVE, "WM_MOVE"},
                                                    {WM_SIZE, "WM_SIZE"},
                                                    {WM_ACTIVATE, "WM_ACTIVATE"},
                                                    {WM_SETFOCUS, "WM_SETFOCUS"},
                                                    {WM_KILLFOCUS, "WM_KILLFOCUS"},
                                                    {WM_ENABLE, "WM_ENABLE"},
                                                    {WM_SETTEXT, "WM_SETTEXT"},
                                                    {WM_PAINT, "WM_PAINT"},
                                                    {WM_CLOSE, "WM_CLOSE"},
                                                    {WM_ERASEBKGND, "WM_ERASEBKGND"},
                                                    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
                                                    {WM_CANCELMODE, "WM_CANCELMODE"},
                                                    {WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
                                                    {WM_DRAWITEM, "WM_DRAWITEM"},
                                                    {WM_SETFONT, "WM_SETFONT"},
                                                    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
                                                    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
                                                    {WM_NOTIFY, "WM_NOTIFY"},
                                                    {WM_HELP, "WM_HELP"},
                                                    {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
                                                    {WM_STYLECHANGING, "WM_STYLECHANGING"},
                                                    {WM_STYLECHANGED, "WM_STYLECHANGED"},
                                                    {WM_NCCREATE, "WM_NCCREATE"},
                                                    {WM_NCDESTROY, "WM_NCDESTROY"},
                                                    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
                                                    {WM_NCPAINT, "WM_NCPAINT"},
                                                    {WM_NCACTIVATE, "WM_NCACTIVATE"},
                                                    {WM_KEYDOWN, "WM_KEYDOWN"},
                                                    {WM_KEYUP, "WM_KEYUP"},
                                                    {WM_CHAR, "WM_CHAR"},
                                                    {WM_INITDIALOG, "WM_INITDIALOG"},
                                                    {WM_COMMAND, "WM_COMMAND"},
                                                    {WM_TIMER, "WM_TIMER"},
                                                    {WM_HSCROLL, "WM_HSCROLL"},
                                                    {WM_VSCROLL, "WM_VSCROLL"},
                                                    {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
                                                    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
                                                    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
                                                    {WM_LBUTTONUP, "WM_LBUTTONUP"},
                                                    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
                                                    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
                                                    {WM_RBUTTONUP, "WM_RBUTTONUP"},
                                                    {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
                                                    {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
                                                    {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
                                                    {WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
                                                    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
                                                    {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
                                                    {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
                                                    {WM_SETCURSOR, "WM_SETCURSOR"},
                                                    {WM_THEMECHANGED, "WM_THEMECHANGED"},
                                                    {WM_USER, "WM_USER"},
                                                    {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
                                                    {WM_GETDLGCODE, "WM_GETDLGCODE"},
                                                    {WM_MEASUREITEM, "WM_MEASUREITEM"},
                                                    {PSM_CHANGED, "PSM_CHANGED"}};
  auto it = names.find(msg);
  // An unlisted message prints as at least four hex digits: WM_USER + 1 gives "0x0401".
  return it != names.end() ? it->second : Hex(msg);
}

// A notification code by name, for the class of the control that sent it.
inline std::string CommandCode(const std::u16string& cls, WORD code) {
  // The class is needed because the codes overlap: BN_CLICKED and STN_CLICKED are both 0, and
  // CBN_SELCHANGE and LBN_SELCHANGE are both 1. The class name must match in case.
  static const std::map<std::u16string, std::map<WORD, const char*>> names = {
      {u"Button",
       {{BN_CLICKED, "BN_CLICKED"},
        {BN_DOUBLECLICKED, "BN_DOUBLECLICKED"},
        {BN_SETFOCUS, "BN_SETFOCUS"},
        {BN_KILLFOCUS, "BN_KILLFOCUS"}}},
      {u"Edit",
       {{EN_SETFOCUS, "EN_SETFOCUS"},
        {EN_KILLFOCUS, "EN_KILLFOCUS"},
        {EN_CHANGE, "EN_CHANGE"},
        {EN_UPDATE, "EN_UPDATE"},
        {EN_MAXTEXT, "EN_MAXTEXT"}}},
      {u"ComboBox",
       {{CBN_SELCHANGE, "CBN_SELCHANGE"},
        {CBN_SETFOCUS, "CBN_SETFOCUS"},
        {CBN_KILLFOCUS, "CBN_KILLFOCUS"},
        {CBN_EDITCHANGE, "CBN_EDITCHANGE"},
        {CBN_EDITUPDATE, "CBN_EDITUPDATE"},
        {CBN_DROPDOWN, "CBN_DROPDOWN"},
        {CBN_CLOSEUP, "CBN_CLOSEUP"},
        {CBN_SELENDOK, "CBN_SELENDOK"},
        {CBN_SELENDCANCEL, "CBN_SELENDCANCEL"}}},
      {u"ListBox",
       {{LBN_SELCHANGE, "LBN_SELCHANGE"},
        {LBN_DBLCLK, "LBN_DBLCLK"},
        {LBN_SETFOCUS, "LBN_SETFOCUS"},
        {LBN_KILLFOCUS, "LBN_KILLFOCUS"}}},
      {u"Static", {{STN_CLICKED, "STN_CLICKED"}, {STN_DBLCLK, "STN_DBLCLK"}}}};
  auto c = names.find(cls);
  if (c != names.end()) {
    auto it = c->second.find(code);
    if (it != c->second.end()) return it->second;
  }
  // Reached for an unknown class as well as for an unknown code of a known one.
  return std::to_string(code);
}

inline std::string NotifyCode(UINT code) {
  static const std::map<UINT, const char*> names = {{NM_CLICK, "NM_CLICK"},
                                                    {NM_DBLCLK, "NM_DBLCLK"},
                                                    {NM_SETFOCUS, "NM_SETFOCUS"},
                                                    {NM_KILLFOCUS, "NM_KILLFOCUS"},
                                                    {UDN_DELTAPOS, "UDN_DELTAPOS"},
                                                    {TCN_SELCHANGING, "TCN_SELCHANGING"},
                                                    {TCN_SELCHANGE, "TCN_SELCHANGE"},
                                                    {LVN_ITEMCHANGING, "LVN_ITEMCHANGING"},
                                                    {LVN_ITEMCHANGED, "LVN_ITEMCHANGED"},
                                                    {LVN_INSERTITEM, "LVN_INSERTITEM"},
                                                    {LVN_ITEMACTIVATE, "LVN_ITEMACTIVATE"},
                                                    {PSN_SETACTIVE, "PSN_SETACTIVE"},
                                                    {PSN_KILLACTIVE, "PSN_KILLACTIVE"},
                                                    {PSN_APPLY, "PSN_APPLY"},
                                                    {PSN_RESET, "PSN_RESET"},
                                                    {PSN_HELP, "PSN_HELP"},
                                                    {PSN_QUERYCANCEL, "PSN_QUERYCANCEL"}};
  auto it = names.find(code);
  // These codes are negative numbers kept in an unsigned type. The cast prints an unlisted -5 as
  // "-5" and not as 4294967291.
  return it != names.end() ? it->second : std::to_string(static_cast<int>(code));
}

inline std::string ScrollCode(WORD code) {
  // The order is that of the SB_ codes 0 to 8, which have the same numbers for horizontal and
  // vertical bars. Code 5 gives "THUMBTRACK".
  static const char* names[] = {"LINEUP",     "LINEDOWN", "PAGEUP", "PAGEDOWN", "THUMBPOSITION",
                                "THUMBTRACK", "TOP",      "BOTTOM", "ENDSCROLL"};
  // WORD is unsigned, so the upper bound is the one check the index needs.
  return code <= 8 ? names[code] : std::to_string(code);
}

inline std::u16string ClassOf(HWND hwnd) {
  // Starts zeroed, so a call that writes nothing gives an empty name. Names of more than 63
  // characters are cut.
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// The messages spy procedures heard, one line each: "who MESSAGE detail".
class Journal {
 public:
  // One journal for the whole process, because window procedures are plain callbacks with no
  // pointer to a test.
  static Journal& Get() {
    static Journal j;
    return j;
  }
  // Naming a window again replaces its name. Names are kept apart from the lines, and Take and
  // Clear leave them alone.
  void Name(HWND hwnd, const std::string& name) { names_[hwnd] = name; }
  std::string NameOf(HWND hwnd) const {
    auto it = names_.find(hwnd);
    // A window can be named once CreateWindowExW has returned its handle, so what it hears before
    // that is listed under "?".
    return it != names_.end() ? it->second : "?";
  }
  // Must be called while the message is being handled, since for some messages lParam points to a
  // structure of the sender's.
  void Add(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Checked before any text is made, so an ignored message costs little and its lParam is not
    // followed.
    if (!on || ignored.count(msg)) return;
    std::string line = NameOf(hwnd) + " " + MessageName(msg);
    // A command with a window in lParam comes from a control and gets its id and code, as in
    // "basics WM_COMMAND 101 BN_CLICKED". One without, from a menu or accelerator, gets the id
    // alone.
    if (msg == WM_COMMAND && lParam)
      line += " " + std::to_string(static_cast<int>(LOWORD(wParam))) + " " +
              CommandCode(ClassOf(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
    else if (msg == WM_COMMAND)
      line += " " + std::to_string(static_cast<int>(LOWORD(wParam)));
    if (msg == WM_NOTIFY) {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      // The sender's id comes first, then the code: "basics WM_NOTIFY 0 PSN_APPLY".
      line += " " + std::to_string(static_cast<int>(nm->idFrom)) + " " + NotifyCode(nm->code);
    }
    // The position is read as a signed 16-bit number, so 0xFFFF prints as -1. It is printed for
    // each scroll code, though it carries a position just for the thumb ones.
    if (msg == WM_HSCROLL || msg == WM_VSCROLL)
      line += " " + ScrollCode(LOWORD(wParam)) + " " + std::to_string(static_cast<short>(HIWORD(wParam)));
    if (msg == WM_DRAWITEM) line += " " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlID);
    lines_.push_back(line);
  }
  std::vector<std::string> Take() {
    auto out = std::move(lines_);
    // A vector that has been moved from is valid but may hold anything, so it is emptied
    // explicitly.
    lines_.clear();
    return out;
  }
  void Clear() { lines_.clear(); }
  // Only lines with one of these words.
  std::vector<std::string> Take(const std::set<std::string>& messages) {
    std::vector<std::string> out;
    // The whole journal is taken, so lines that do not match are dropped and cannot be asked for
    // afterwards.
    for (auto& l : Take()) {
      // Cuts out the second word. In "basics WM_NOTIFY 0 PSN_APPLY" a is 7 and b is 16, which
      // gives the nine letters of WM_NOTIFY. A line with no detail has no second space and is read
      // to its end. A window's name must therefore contain no space.
      size_t a = l.find(' ') + 1, b = l.find(' ', a);
      if (messages.count(l.substr(a, b == std::string::npos ? std::string::npos : b - a))) out.push_back(l);
    }
    return out;
  }

  // SetUp turns this on again for each test, but leaves ignored as it is, so a change to that set
  // lasts into later tests.
  bool on = true;
  // Messages that come with painting, hit-testing and text queries: left out
  // of the order tables unless a table asks for them.
  std::set<UINT> ignored = {WM_NCHITTEST,
                            WM_SETCURSOR,
                            0x007F /*WM_GETICON*/,
                            0x000D,
                            0x000E,
                            WM_PAINT,
                            WM_ERASEBKGND,
                            WM_NCPAINT,
                            WM_CTLCOLORSTATIC,
                            WM_CTLCOLORBTN,
                            WM_CTLCOLORDLG,
                            WM_CTLCOLOREDIT,
                            WM_CTLCOLORLISTBOX,
                            WM_CTLCOLORSCROLLBAR,
                            WM_GETDLGCODE,
                            WM_MOUSEMOVE,
                            WM_GETFONT,
                            WM_NOTIFYFORMAT,
                            WM_MOUSEACTIVATE,
                            WM_STYLECHANGING,
                            WM_STYLECHANGED,
                            WM_CAPTURECHANGED,
                            WM_QUERYUISTATE,
                            0x0128,
                            0x0127};

 private:
  std::map<HWND, std::string> names_;
  std::vector<std::string> lines_;
};

inline LRESULT CALLBACK SpyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Written down before the default handling, so messages that DefWindowProcW sends in turn are
  // listed after the one that caused them.
  Journal::Get().Add(hwnd, msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline INT_PTR CALLBACK SpyDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Journal::Get().Add(hwnd, msg, wParam, lParam);
  // TRUE for WM_INITDIALOG lets the dialog set its default focus; FALSE leaves the other messages
  // to the dialog's own handling.
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Every test leaves as many windows, classes, sheet pages and GDI objects
// as it found, and no queued input.
class UiTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override {
    // The counts are taken first, so whatever the test makes afterwards is measured against them.
    windows_ = winplat::ui::LiveWindows();
    classes_ = winplat::ui::LiveWindowClasses();
    pages_ = winplat::ui::LivePropertySheetPages();
    gdi_ = winplat::test::LiveGdiObjects();
    // Lines left by an earlier test would otherwise stand at the head of this test's first Take.
    Journal::Get().Clear();
    Journal::Get().on = true;
    winplat::ui::ClearOpenRequests();
    // A box left waiting for input no step gives would wait for ever: the
    // test fails and the box is cancelled, a few times at most.
    winplat::ui::WhenStepsRunOut([cancels = 0]() mutable {
      HWND active = GetActiveWindow();
      // The count lives in the closure and starts at 0 for each test. Eight calls cancel a window
      // and the ninth gives up; a call with no active window gives up at once without counting.
      if (!active || ++cancels > 8) return false;
      // Records the failure without leaving the function, so the cancel below is still posted.
      ADD_FAILURE() << "a window waits for input no step gives; last step error: " << winplat::ui::LastStepError();
      // Posted and not sent, so the waiting window's own message loop picks it up as if Cancel had
      // been pressed.
      PostMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
  }
  void TearDown() override {
    // Steps the test did not use are dropped, and so is the handler, before anything is compared.
    winplat::ui::ClearSteps();
    winplat::ui::WhenStepsRunOut(nullptr);
    // These are EXPECTs, so one leak does not hide the others. Each compares with the number at
    // the start and not with zero, since objects may already have been there.
    EXPECT_EQ(winplat::ui::LiveWindows(), windows_) << "windows leaked by this test";
    EXPECT_EQ(winplat::ui::LiveWindowClasses(), classes_) << "window classes leaked by this test";
    EXPECT_EQ(winplat::ui::LivePropertySheetPages(), pages_) << "sheet pages leaked by this test";
    EXPECT_EQ(winplat::test::LiveGdiObjects(), gdi_) << "GDI objects leaked by this test";
  }

  // The module with the test templates (see tests/modules/sheets.rsc).
  HMODULE Templates() {
    // Loaded at the first request and kept. A failed load leaves the handle null, and the next
    // call tries again.
    if (!templates_) templates_ = LoadLibraryW(u"TstSheets.dll");
    return templates_;
  }
  ~UiTest() override {
    // Freed here and not in TearDown, so the templates stay loaded until the derived TearDown and
    // the leak checks are done.
    if (templates_) FreeLibrary(templates_);
  }

  // Where a test's pictures go, to be looked at.
  std::filesystem::path PictureDir() {
    auto dir = std::filesystem::temp_directory_path() / "brnt-ui-pictures";
    // No error if the folder is already there. Nothing here empties it, so pictures stay after the
    // run.
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  int windows_ = 0, classes_ = 0, pages_ = 0, gdi_ = 0;
  HMODULE templates_ = nullptr;
};

// A window class of spy windows, registered for the test's life.
class SpyClass {
 public:
  // Keeps the pointer and not a copy of the name, so the string must outlive this object, as a
  // literal does.
  explicit SpyClass(const char16_t* name = u"Spy", UINT style = 0) : name_(name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = SpyProc;
    // Room for two pointer-sized window longs, at offsets 0 and 8; offset 16 is already past the
    // end.
    wc.cbWndExtra = 16;
    // A class background may be a system colour's index plus one in place of a brush, which leaves
    // no GDI object to free.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    // 0 if the class could not be registered, for instance because the name is taken; atom() lets
    // a test check that.
    atom_ = RegisterClassExW(&wc);
  }
  // Fails while a window of the class is left, so tests destroy their windows before this object
  // goes out of scope. It passes the same null module the class was registered with.
  ~SpyClass() { UnregisterClassW(name_, nullptr); }
  ATOM atom() const { return atom_; }

 private:
  const char16_t* name_;
  ATOM atom_;
};

}  // namespace ui_test
