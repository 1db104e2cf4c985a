// The range message boxes, the What's-this popups and the tab link.
#include "dialog_helpers.h"

#include "driver_data.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "number_text.h"

#include <win/gdi.h>
#include <win/htmlhelp.h>
#include <win/shellapi.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <string>

namespace {

// Used whole when the library has no format string. The label is then left empty, so limits 1 and
// 999 read "Number Error", and on the next line " 1 -- 999".
constexpr WCHAR kNumberErrorFallback[] = u"Number Error\n %s%s -- %s";
constexpr int kLinkNameLength = 260;

// Shared by every sheet of the process and unlocked: a second sheet open at
// the same time replaces them, and each page remakes the font when it is
// activated.
HFONT g_linkFont = nullptr;
// Null until InitTabLink has run; TabLinkSetCursor loads the hand itself in that case. Cursors
// loaded from the system are shared, so nothing has to destroy this one.
HCURSOR g_linkCursor = nullptr;

// An integer with `decimals` decimals; negative values keep their sign.
std::u16string FormatNumber(int value, int decimals) {
  // Negating as unsigned also works for the lowest int: -2147483648 gives 2147483648, where a
  // plain minus would overflow.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  WCHAR text[kFixedPointTextLength] = {};
  std::u16string out = value < 0 ? u"-" : u"";
  if (FormatFixedPointNumber(text, kFixedPointTextLength, magnitude, decimals)) return out + text;
  // Beyond what the fixed-point writer takes: the plain digits.
  WCHAR digits[16];
  StringCchPrintfW(digits, 16, u"%u", magnitude);
  return out + digits;
}

// The format with its %s marks filled in order and %% kept as one %. The
// format comes from a resource library, so nothing else in it is taken as
// a conversion: a damaged library cannot make the box read past its
// arguments.
std::u16string FillFormat(const std::u16string& format, const std::u16string (&args)[3]) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u's') {
        // A fourth %s is swallowed and prints nothing, since the array ends at three.
        if (next < 3) out += args[next++];
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    // A % before any other character, or at the very end, lands here and is copied as it stands:
    // "%d" stays "%d" in the box.
    out += format[i];
  }
  return out;
}

int ShowRangeBox(const UiContext* context, HWND owner, UINT labelStringId, const std::u16string& low,
                 const std::u16string& high) {
  HMODULE strings = context ? context->stringLibrary : nullptr;
  WCHAR format[kNumberMessageLength + 1] = {};
  WCHAR label[kNumberMessageLength + 1] = {};
  std::u16string pattern = kNumberErrorFallback;
  // The label is looked up only when the library supplied the format; otherwise it stays empty and
  // the fallback's first %s vanishes.
  if (LoadLocalizedString(strings, kNumberErrorFormatString, format, kNumberMessageLength + 1) > 0) {
    pattern = format;
    LoadLocalizedString(strings, labelStringId, label, kNumberMessageLength + 1);
  }
  std::u16string text = FillFormat(pattern, {label, low, high});
  // The format and the label may each fill the limit alone, so the joined text is cut again here.
  if (text.size() > static_cast<size_t>(kNumberMessageLength)) text.resize(kNumberMessageLength);
  WCHAR caption[kNumberMessageLength + 1] = {};
  LoadLocalizedString(strings, kMessageCaptionString, caption, kNumberMessageLength + 1);
  return MessageBoxW(owner, text.c_str(), caption, MB_ICONEXCLAMATION);
}

}  // namespace

int ShowNumberError(const UiContext* context, HWND owner, UINT labelStringId, int minimum, int maximum) {
  return ShowRangeBox(context, owner, labelStringId, FormatNumber(minimum, 0), FormatNumber(maximum, 0));
}

int ShowNumberRangeError(const UiContext* context, HWND owner, UINT labelStringId, int maximum, BOOL inch,
                         int decimals) {
  // The limit comes in tenths of a millimetre and is shown in hundredths of an inch, with the
  // fraction dropped: 2100 * 100 / 254 gives 826, or 8.26 with two decimals. The product is taken
  // in 64 bits so that a large limit cannot overflow.
  if (inch) maximum = static_cast<int>(static_cast<long long>(maximum) * 100 / 254);
  return ShowRangeBox(context, owner, labelStringId, FormatNumber(0, decimals), FormatNumber(maximum, decimals));
}

// Walks the table until the control's ID or a row with ID 0, so a table without that closing row
// would be read past its end. A control that has no row gets null back and no help window opens.
HWND ShowContextHelp(HWND control, LPCWSTR helpFile, const ContextHelpTable* table) {
  if (!control || !table) return nullptr;
  int id = GetDlgCtrlID(control);
  const ContextHelpTable* row = table;
  while (row->controlId != 0 && row->controlId != static_cast<UINT>(id)) ++row;
  if (row->controlId == 0) return nullptr;
  WCHAR target[kPathLength] = {};
  StringCchCopyW(target, kPathLength, helpFile ? helpFile : u"");
  // HTML Help takes the name of the window to use after a ">" behind the file name. It must go
  // into the copy, as the caller's string is constant.
  StringCchCatW(target, kPathLength, u">popup");
  return HtmlHelpW(GetDesktopWindow(), target, HH_HELP_CONTEXT, row->helpId);
}

HWND ShowHelpTopic(HWND owner, LPCWSTR helpFile, UINT helpId) {
  return HtmlHelpW(owner, helpFile, HH_HELP_CONTEXT, helpId);
}

// Takes over only the size of the sheet's font; the style and face are overwritten below. The
// result replaces the shared font, so a handle fetched earlier through CurrentLinkFont is dead
// after this call.
HFONT CreateLinkFont(HWND page) {
  LOGFONTW font = {};
  HWND sheet = page ? GetParent(page) : nullptr;
  auto sheetFont = reinterpret_cast<HFONT>(sheet ? SendMessageW(sheet, WM_GETFONT, 0, 0) : 0);
  // A failed or partial read is thrown away whole. The zeroed structure has height 0, for which
  // GDI picks its default size.
  if (!sheetFont || GetObjectW(sheetFont, sizeof font, &font) != sizeof font) font = LOGFONTW{};
  font.lfEscapement = 0;
  font.lfOrientation = 0;
  font.lfWeight = FW_NORMAL;
  font.lfItalic = FALSE;
  font.lfUnderline = TRUE;
  font.lfStrikeOut = FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = 0;
  font.lfClipPrecision = 0;
  font.lfQuality = 0;
  font.lfPitchAndFamily = 0;
  StringCchCopyW(font.lfFaceName, LF_FACESIZE, u"Verdana");
  DeleteLinkFont();
  g_linkFont = CreateFontIndirectW(&font);
  return g_linkFont;
}

// Clearing the handle lets this be called twice in a row, as happens when a page is left and then
// destroyed.
void DeleteLinkFont() {
  if (g_linkFont) DeleteObject(g_linkFont);
  g_linkFont = nullptr;
}

HFONT CurrentLinkFont() { return g_linkFont; }

// Prepares the link for a page: cursor, font if none exists, text and visibility. The control's
// enabled state is also what the job page's command handler asks before it opens the address.
void InitTabLink(HWND page, HANDLE printer, LPCWSTR model) {
  g_linkCursor = LoadCursorW(nullptr, IDC_HAND);
  if (!g_linkCursor) g_linkCursor = LoadCursorW(nullptr, IDC_ARROW);
  if (!g_linkFont) CreateLinkFont(page);
  WCHAR name[kLinkNameLength] = {};
  WCHAR url[kPathLength] = {};
  // Both a name and a non-empty address are needed; with only one of them the link is hidden and
  // disabled.
  bool shown = GetCapabilityString(printer, model, u"TabLinkName", name, kLinkNameLength) > 0 &&
               GetTabURL(printer, model, url) && url[0];
  HWND link = GetDlgItem(page, kTabLinkItem);
  if (!link) return;
  if (shown) SetWindowTextW(link, name);
  ShowWindow(link, shown ? SW_SHOW : SW_HIDE);
  EnableWindow(link, shown);
}

void OpenTabLink(HWND page, HANDLE printer, LPCWSTR model) {
  WCHAR url[kPathLength] = {};
  if (GetTabURL(printer, model, url) && url[0]) ShellExecuteW(page, nullptr, url, nullptr, nullptr, SW_SHOWNORMAL);
}

// Answers WM_CTLCOLORSTATIC for the link. With a transparent text background and the null brush
// the page shows through behind the letters. The brush is a stock object, so nobody has to delete
// it.
HBRUSH TabLinkCtlColor(HDC dc) {
  if (g_linkFont) SelectObject(dc, g_linkFont);
  SetTextColor(dc, RGB(0, 0, 0xFF));
  SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// FALSE means the cursor was left alone, which happens without a context or an address to open;
// the pointer then does not promise a link.
BOOL TabLinkSetCursor(HWND page) {
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(page, DWLP_USER));
  if (!context) return FALSE;
  WCHAR url[kPathLength] = {};
  HANDLE printer = context->params ? context->params->hPrinter : nullptr;
  if (!GetTabURL(printer, context->driverName, url) || !url[0]) return FALSE;
  SetCursor(g_linkCursor ? g_linkCursor : LoadCursorW(nullptr, IDC_HAND));
  // A dialog procedure hands back a message's result through this slot. TRUE here ends the cursor
  // handling, which would otherwise put the arrow back.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

// The return value says whether the message concerned a link; only then is the result written, so
// callers must not read it after false.
bool AnswerTabLinkMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_SETCURSOR) {
    HWND over = reinterpret_cast<HWND>(wParam);
    // GetDlgItem gives null for a control the template lacks. Without the null test such a page
    // would take a null window for its link; the static colour test below guards lParam for the
    // same reason.
    if (!over || (over != GetDlgItem(page, kPageLinkItem) && over != GetDlgItem(page, kTabLinkItem))) return false;
    *result = TabLinkSetCursor(page);
    return true;
  }
  if (message == WM_CTLCOLORSTATIC && lParam && reinterpret_cast<HWND>(lParam) == GetDlgItem(page, kTabLinkItem)) {
    *result = reinterpret_cast<INT_PTR>(TabLinkCtlColor(reinterpret_cast<HDC>(wParam)));
    return true;
  }
  return false;
}
