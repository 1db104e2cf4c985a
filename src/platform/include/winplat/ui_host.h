// For tests and hosts only: input as a person gives it, and pictures of
// windows. Input is queued as steps; each step runs when the thread has no
// message waiting (inside a modal loop as well as in Run), so a click that
// opens a dialog is followed by steps that work in that dialog. Controls
// are named by id and found, when the step runs, among the visible windows
// of the active top-level window. No deliverable calls this.
#pragma once

#include <win/prsht.h>
#include <win/user.h>

#include <functional>
#include <string>
#include <vector>

namespace winplat::ui {

enum Modifiers : UINT { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };

// Queued steps.
WINPLAT_API void ClickAt(POINT screen);
WINPLAT_API void RightClickAt(POINT screen);
WINPLAT_API void ClickControl(int id);
// The modifiers are held through both clicks (MK_SHIFT, MK_CONTROL).
WINPLAT_API void DoubleClickControl(int id, UINT modifiers = kNone);
WINPLAT_API void ClickWindow(HWND hwnd);
// Moves the pointer to the centre of the control (or off every window when
// id is 0).
WINPLAT_API void HoverControl(int id);
// WM_CHAR for each character, to the window with the focus.
WINPLAT_API void TypeText(const std::u16string& text);
// Key down and up (through TranslateMessage), with the modifiers held.
WINPLAT_API void PressKey(UINT vk, UINT modifiers = kNone);
// Drops the combo box and clicks its item `index`.
WINPLAT_API void PickComboItem(int id, int index);
// Clicks item `index` of a list box.
WINPLAT_API void PickListItem(int id, int index);
// Clicks row `index` of a list view, the modifiers held (MK_SHIFT,
// MK_CONTROL).
WINPLAT_API void PickListViewItem(int id, int index, UINT modifiers = kNone);
// Clicks tab `index` of a tab control (id 0: the first tab control found).
WINPLAT_API void PickTab(int id, int index);
// Runs `step` at its turn; false stops the rest of the queue.
WINPLAT_API void Step(std::function<bool()> step);
// Steps not yet run are dropped.
WINPLAT_API void ClearSteps();
// Runs when the thread waits with no step left and no timer set (all done,
// or the rest dropped after a step failed): a host closes what would
// otherwise wait for a person for ever. True when it did something; null
// removes it.
WINPLAT_API void WhenStepsRunOut(std::function<bool()> work);
WINPLAT_API bool StepsPending();
// The last step that could not run (its control was not found), or "".
WINPLAT_API std::string LastStepError();

// Runs queued steps and messages on this thread until neither is left.
WINPLAT_API void Run();

// Answers for boxes that wait for a person: the button id the next message
// box is closed with, and the item the next popup menu picks (0: none).
WINPLAT_API void AnswerNextMessageBox(int id);
WINPLAT_API void PickNextMenuItem(UINT id);
struct MessageBoxSeen {
  std::u16string text;
  std::u16string caption;
  UINT type;
  int result;
};
WINPLAT_API std::vector<MessageBoxSeen> MessageBoxesShown();
WINPLAT_API int BeepCount();

// The control with this id among the visible windows of the active
// top-level window (or of `root`), searched depth first; null if none.
WINPLAT_API HWND FindControl(int id, HWND root = nullptr);
// The window a click at the screen point goes to.
WINPLAT_API HWND WindowAt(POINT screen);
// Writes the window, with its children and frame, painted up to date, as a
// PNG at the host path.
WINPLAT_API bool WriteWindowPicture(HWND hwnd, const std::string& hostPath);

// What the help and shell calls were asked to open, oldest first: kind
// "help" (HtmlHelpW: target the file with any ">window" suffix, data the
// command's value) or "open" (ShellExecuteW: target the file, verb the
// operation). A listener, when set, hears each one as it comes.
struct OpenRequest {
  std::string kind;
  std::u16string target;
  std::u16string verb;
  UINT command;
  ULONG_PTR data;
};
WINPLAT_API std::vector<OpenRequest> OpenRequests();
WINPLAT_API void ClearOpenRequests();
WINPLAT_API void SetOpenRequestListener(std::function<void(const OpenRequest&)> listener);

// Live windows and registered (non-system) classes, for leak checks.
WINPLAT_API int LiveWindows();
WINPLAT_API int LiveWindowClasses();
// Property-sheet pages made and not yet destroyed.
WINPLAT_API int LivePropertySheetPages();
// What a page was made from: its PROPSHEETPAGEW as given (at least the
// current record's size) and the title it shows when it has one. False for
// a null page.
WINPLAT_API bool PropertySheetPageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record, std::u16string* title);

}  // namespace winplat::ui
