// Message boxes, popup menus, beeps, and the help and shell stand-ins.
#include "ui_support.h"

#include <win/htmlhelp.h>
#include <win/shellapi.h>

namespace {

using ui_test::Journal;
using ui_test::SpyClass;
using ui_test::UiTest;

// Checks the calls that wait for a person, message boxes and popup menus, and the requests that
// would start another program. A modal call returns only once it is answered, so each test queues
// its key presses, clicks or picks first and then makes the call, which consumes them. Afterwards
// it compares the return value with what the platform layer recorded: the boxes shown, the
// messages the owner window received, the help and shell requests, and the beeps.
class Boxes : public UiTest {};

TEST_F(Boxes, MessageBoxesAnswerWithTheButtonPressed) {
  struct Row {
    const char* what;
    UINT type;
    // Queues the answer; it runs before the box is up and takes effect inside MessageBoxW.
    std::function<void()> answer;
    int result;
  } rows[] = {
      {"OK pressed", MB_OK | MB_ICONEXCLAMATION, [] { winplat::ui::AnswerNextMessageBox(IDOK); }, IDOK},
      {"Escape on a lone OK", MB_OK, [] { winplat::ui::PressKey(VK_ESCAPE); }, IDOK},
      {"Yes pressed", MB_YESNO | MB_ICONQUESTION, [] { winplat::ui::AnswerNextMessageBox(IDYES); }, IDYES},
      {"No clicked", MB_YESNO, [] { winplat::ui::ClickControl(IDNO); }, IDNO},
      {"Enter on the second default", MB_YESNOCANCEL | MB_DEFBUTTON2, [] { winplat::ui::PressKey(VK_RETURN); }, IDNO},
      {"Escape with Cancel", MB_OKCANCEL, [] { winplat::ui::PressKey(VK_ESCAPE); }, IDCANCEL},
      {"Retry pressed", MB_RETRYCANCEL | MB_ICONHAND, [] { winplat::ui::AnswerNextMessageBox(IDRETRY); }, IDRETRY},
      {"Ignore pressed", MB_ABORTRETRYIGNORE, [] { winplat::ui::ClickControl(IDIGNORE); }, IDIGNORE},
  };
  SpyClass spy;
  HWND owner = CreateWindowExW(0, u"Spy", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.answer();
    EXPECT_EQ(MessageBoxW(owner, u"Is this the question?", u"Caption", row.type), row.result);
    // A modal box disables its owner while it is up, so the owner must be usable again after every
    // answer.
    EXPECT_TRUE(IsWindowEnabled(owner));
    auto shown = winplat::ui::MessageBoxesShown();
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, u"Is this the question?");
    EXPECT_EQ(shown.back().type, row.type);
  }
  // The picture of one, to look at.
  auto picture = PictureDir() / "message_box.png";
  // Queued ahead of the click on OK, since that click closes the box; while the step runs, the box
  // is the active window.
  winplat::ui::Step([&] {
    EXPECT_TRUE(winplat::ui::WriteWindowPicture(GetActiveWindow(), picture.string()));
    return true;
  });
  winplat::ui::ClickControl(IDOK);
  MessageBoxW(owner, u"The value must lie between 1 and 99.", u"Number Error", MB_OK | MB_ICONEXCLAMATION);
  // No answer is queued here: a bad owner must make the call return 0 at once instead of showing a
  // box.
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7777), u"x", u"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(owner);
}

TEST_F(Boxes, PopupMenusReturnThePickedCommand) {
  SpyClass spy;
  HWND owner = CreateWindowExW(0, u"Spy", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  // The journal writes this name before each message, which gives entries such as "owner
  // WM_COMMAND 11".
  Journal::Get().Name(owner, "owner");
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 11, u"What's This?"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, u"Greyed"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 13, u"Other"));
  // The separator counts as an item: three commands and one separator make 4.
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  struct Row {
    const char* what;
    std::function<void()> pick;
    // With TPM_RETURNCMD this is the picked command's number, not a truth value; 0 means nothing
    // was picked.
    BOOL result;
  } rows[] = {
      {"an item picked", [] { winplat::ui::PickNextMenuItem(13); }, 13},
      {"a greyed item does nothing, Escape closes", [] { winplat::ui::PickNextMenuItem(12); }, 0},
      {"the keyboard",
       [] {
         // The menu opens with nothing selected, so the first Down lands on item 11 and Return
         // picks it.
         winplat::ui::PressKey(VK_DOWN);
         winplat::ui::PressKey(VK_RETURN);
       },
       11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.pick();
    // Picking a greyed item leaves the menu open, so an Escape must follow the pick or the call
    // would go on waiting. The row is recognised by the word "greyed" in its name.
    if (std::string(row.what).find("greyed") != std::string::npos) winplat::ui::PressKey(VK_ESCAPE);
    // Drops earlier messages, so that the four below belong to this menu. They are expected in
    // this order even when nothing is picked.
    Journal::Get().Clear();
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 50, 0, owner, nullptr), row.result);
    EXPECT_EQ(Journal::Get().Take({"WM_ENTERMENULOOP", "WM_INITMENUPOPUP", "WM_UNINITMENUPOPUP", "WM_EXITMENULOOP"}),
              (std::vector<std::string>{"owner WM_ENTERMENULOOP", "owner WM_INITMENUPOPUP", "owner WM_UNINITMENUPOPUP",
                                        "owner WM_EXITMENULOOP"}));
  }
  // Without TPM_RETURNCMD the pick comes as WM_COMMAND.
  winplat::ui::PickNextMenuItem(11);
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_NONOTIFY, 50, 50, 0, owner, nullptr));
  // The command is read from the journal after the message queue has run, not straight after the
  // call.
  winplat::ui::Run();
  EXPECT_EQ(Journal::Get().Take({"WM_COMMAND"}), std::vector<std::string>{"owner WM_COMMAND 11"});
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  DestroyWindow(owner);
}

TEST_F(Boxes, HelpAndShellRequestsAreRecordedNotStarted) {
  EXPECT_NE(HtmlHelpW(nullptr, u"C:\\Drivers\\help.chm>popup", HH_HELP_CONTEXT, 5029), nullptr);
  // ShellExecuteW reports success as any value above 32; its error codes lie at or below that.
  EXPECT_GT(reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, nullptr, u"https://example.com/tab", nullptr, nullptr, SW_SHOWNORMAL)),
            32);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", u"file.txt", nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
  auto requests = winplat::ui::OpenRequests();
  // Four calls were made but two are recorded: the refused ones leave no request. The count also
  // guards the indexing below.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, "help");
  EXPECT_EQ(requests[0].target, u"C:\\Drivers\\help.chm>popup");
  EXPECT_EQ(requests[0].command, static_cast<UINT>(HH_HELP_CONTEXT));
  EXPECT_EQ(requests[0].data, 5029u);
  EXPECT_EQ(requests[1].kind, "open");
  EXPECT_EQ(requests[1].target, u"https://example.com/tab");
  // The call passed no verb; it is recorded as "open".
  EXPECT_EQ(requests[1].verb, u"open");
  // Compared as a difference, so beeps from before this point do not matter.
  int beeps = winplat::ui::BeepCount();
  MessageBeep(0xFFFFFFFF);
  EXPECT_EQ(winplat::ui::BeepCount(), beeps + 1);
}

}  // namespace
