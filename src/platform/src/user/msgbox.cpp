// Message boxes: a dialog the window manager lays out itself, with the
// icon, the text and the button set of the box's type. An answer the host
// arranged presses its button as soon as the box is up.
#include "user/answers.h"
#include "user/dialogs.h"
#include "user/frame.h"
#include "user/template_writer.h"
#include "user/wm.h"

#include <win/process.h>

namespace winplat::user {

namespace {

// Neither id matches a button id in ButtonsOf, so HasButton turns away a command from the text or
// the icon.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct Button {
  int id;
  const char16_t* label;
};

// The order is both the order on screen from left to right and the index that the MB_DEFMASK bits
// choose from. MB_OK and unknown types fall through to the lone OK button.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
      return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
  }
  return {{IDOK, u"OK"}};
}

// Null means no icon, and MessageBoxW then starts the text at 10 dialog units instead of 39.
LPCWSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
  }
  return nullptr;
}

// Lives in MessageBoxW's stack frame while the box runs; the dialog keeps only a pointer to it in
// DWLP_USER.
struct BoxContext {
  UINT type;
  HWND owner;
  std::vector<Button> buttons;
  std::optional<int> answer;
  HICON icon;
};

bool HasButton(const BoxContext& box, int id) {
  for (const Button& b : box.buttons)
    if (b.id == id) return true;
  return false;
}

// The context is stored on WM_INITDIALOG, so a message that comes earlier finds a null pointer and
// must not use it.
INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* box = reinterpret_cast<BoxContext*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      box = reinterpret_cast<BoxContext*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      if (box->icon) SendDlgItemMessageW(dlg, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(box->icon), 0);
      // The press is posted, not sent, so it waits in the queue until the box is created and takes
      // messages. An answer without a button of its own goes in as a command, which lets IDCANCEL
      // close a lone OK box.
      if (box->answer) {
        HWND button = GetDlgItem(dlg, *box->answer);
        if (button)
          PostMessageW(button, BM_CLICK, 0, 0);
        else
          PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(*box->answer, BN_CLICKED), 0);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (!box) return FALSE;
      // Help keeps the box open and only tells the owner, if there is one.
      if (id == IDHELP) {
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, IDHELP, dlg, 0, {}};
        if (box->owner) SendMessageW(box->owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return TRUE;
      }
      // Escape closes a box with a Cancel button, and a lone OK box.
      if (id == IDCANCEL && !HasButton(*box, IDCANCEL)) {
        // The result is IDOK, not IDCANCEL, so the caller gets an id that the box offered.
        if (box->buttons.size() == 1 && box->buttons[0].id == IDOK) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (HasButton(*box, id)) EndDialog(dlg, id);
      return TRUE;
    }
  }
  return FALSE;
}

// Measures without drawing: DT_CALCRECT wraps the text at 320 pixels and sets the rectangle to the
// space it needs. The font must be the one that MessageBoxW measures for its dialog units, or the
// converted size will not fit.
SIZE TextSize(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateCaptionFont(false);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 320, 0};
  std::u16string copy = text;
  DrawTextW(dc, copy.data(), static_cast<int>(copy.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // A font must be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::u16string text = lpText ? lpText : u"";
  std::u16string caption = lpCaption ? lpCaption : u"Error";
  // Taken after the owner check, so a call with a dead owner leaves the arranged answer in place.
  BoxContext box{uType, hWnd, ButtonsOf(uType), TakeMessageBoxAnswer(), nullptr};
  if (LPCWSTR icon = IconOf(uType)) box.icon = LoadIconW(nullptr, icon);
  // Appended last, so the default button's index still counts from the type's own buttons.
  if (uType & MB_HELP) box.buttons.push_back({IDHELP, u"Help"});
  // Laid out in dialog units of the box's font (about 6 x 13 pixels each).
  SIZE px = TextSize(text);
  int baseX = 6, baseY = 13;
  {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateCaptionFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE s{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    // Average letter width, rounded: a width of 312 for the 52 letters gives 312 / 26 = 12, and
    // (12 + 1) / 2 = 6.
    baseX = std::max(1, (s.cx / 26 + 1) / 2);
    baseY = std::max(1, static_cast<int>(tm.tmHeight));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
  }
  // A dialog unit is a quarter of baseX across and an eighth of baseY down. At baseX 6, 320 pixels
  // become 213 units, and 4 more keep rounding from wrapping the text again.
  short textW = static_cast<short>(MulDiv(px.cx, 4, baseX) + 4);
  short textH = static_cast<short>(std::max(MulDiv(px.cy, 8, baseY) + 2, box.icon ? 20 : 8));
  short left = box.icon ? 39 : 10;
  short buttons = static_cast<short>(box.buttons.size());
  // Buttons are 50 wide with gaps of 4, hence the step of 54 below. Three buttons take 158 units,
  // so the box is at least 178 wide.
  short rowW = static_cast<short>(buttons * 50 + (buttons - 1) * 4);
  short cx = static_cast<short>(std::max<int>(left + textW + 10, rowW + 20));
  short cy = static_cast<short>(textH + 14 + 14 + 10);
  TemplateWriter t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 0, cx, cy,
                   caption);
  if (box.icon) t.Item(WS_CHILD | WS_VISIBLE | SS_ICON, 0, 10, 7, 21, 20, kIconId, u"Static", u"");
  t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, left, 10, textW, textH, kTextId, u"Static", text);
  // MB_DEFBUTTON2 is 0x100 and gives index 1.
  int defIndex = static_cast<int>((uType & MB_DEFMASK) >> 8);
  short x = static_cast<short>((cx - rowW) / 2);
  for (int i = 0; i < buttons; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    t.Item(style, 0, static_cast<short>(x + i * 54), static_cast<short>(textH + 14), 50, 14, box.buttons[i].id,
           u"Button", box.buttons[i].label);
  }
  HWND owner = ModalOwner(hWnd);
  HWND dlg = CreateDialogFromTemplate(nullptr, t.Data(), t.Size(), owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  if (!dlg) return 0;
  // The index is held to the last button, since the type can ask for a fourth button in a box with
  // fewer.
  if (HWND def = GetDlgItem(dlg, box.buttons[std::min<int>(defIndex, buttons - 1)].id)) SetFocus(def);
  int result = static_cast<int>(RunModal(dlg, owner));
  // Recorded once the box has closed and its result is known; a box that could not be created
  // leaves no record.
  RecordMessageBox(MessageBoxRecord{text, caption, uType, result});
  return result;
}
