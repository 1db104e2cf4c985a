// ChooseFontW as the plug-in calls it: the machine's font families, the four
// styles GDI makes of each, the point sizes (inside the caller's limits),
// and a sample in the font chosen. The three lists are drop-down combo
// boxes; the size's can be typed into, and a size that is not a number or
// lies outside the limits is refused with a message box, the dialog staying
// up.
#include "shell/common_dialog.h"
#include "user/template_writer.h"

#include <win/commdlg.h>
#include <win/process.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace winplat::shell {

namespace {

using user::TemplateWriter;

constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Without limits from the caller a size runs from 1 to this many points.
constexpr int kLargestSize = 1638;

struct Style {
  const char16_t* name;
  LONG weight;
  BYTE italic;
};
// The order matters: Fill works out an index as 2 for bold plus 1 for italic, and ChosenStyle uses
// the style box's selection as an index here. Bold and italic together give 3, the last entry.
constexpr Style kStyles[] = {
    {u"Regular", FW_NORMAL, 0}, {u"Italic", FW_NORMAL, 1}, {u"Bold", FW_BOLD, 0}, {u"Bold Italic", FW_BOLD, 1}};

struct Family {
  std::u16string face;
  BYTE charSet;
  BYTE pitchAndFamily;
};

// State of one run. ChooseFontW keeps it on its stack and passes its address as the dialog's
// lParam, and ChooserProc stores that in DWLP_USER, so it must outlive the window. ShowSample
// replaces `sample`, and WM_DESTROY deletes the last one.
struct Chooser {
  CHOOSEFONTW* cf = nullptr;
  Hook hook;
  std::vector<Family> families;
  int minSize = 1, maxSize = kLargestSize;
  LOGFONTW start{};
  HFONT sample = nullptr;
};

// GDI calls this for each font found; returning 1 keeps the enumeration going, also past a font
// that is skipped. A face is reported once for each character set it supports, so a name already
// kept is dropped, or the list would show it several times.
int CALLBACK AddFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* c = reinterpret_cast<Chooser*>(param);
  if ((c->cf->Flags & CF_TTONLY) && !(type & TRUETYPE_FONTTYPE)) return 1;
  for (const Family& f : c->families)
    if (f.face == lf->lfFaceName) return 1;
  c->families.push_back({lf->lfFaceName, lf->lfCharSet, lf->lfPitchAndFamily});
  return 1;
}

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Positions are in dialog units. The face box has CBS_SORT, so its indexes do not match
// Chooser::families and ChosenFamily compares names instead. The style box must stay unsorted,
// because its index is used directly. CBS_DROPDOWN gives the size box an edit field.
std::vector<BYTE> Template() {
  TemplateWriter t(DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 282, 104,
                   u"Font");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.Item(child | SS_LEFT, 0, 7, 7, 98, 9, stc1, u"Static", u"&Font:");
  t.Item(child | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 7, 17, 98, 120, cmb1, u"ComboBox",
         u"");
  t.Item(child | SS_LEFT, 0, 112, 7, 64, 9, stc2, u"Static", u"Font st&yle:");
  t.Item(child | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 112, 17, 64, 80, cmb2, u"ComboBox", u"");
  t.Item(child | SS_LEFT, 0, 183, 7, 36, 9, stc3, u"Static", u"&Size:");
  t.Item(child | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 183, 17, 36, 120, cmb3,
         u"ComboBox", u"");
  t.Item(child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 226, 17, 50, 14, IDOK, u"Button", u"OK");
  t.Item(child | WS_TABSTOP | BS_PUSHBUTTON, 0, 226, 34, 50, 14, IDCANCEL, u"Button", u"Cancel");
  t.Item(child | BS_GROUPBOX, 0, 7, 40, 212, 58, grp2, u"Button", u"Sample");
  t.Item(child | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, 13, 52, 200, 40, stc5, u"Static", u"AaBbYyZz");
  return std::vector<BYTE>(t.Data(), t.Data() + t.Size());
}

// CB_GETLBTEXT also writes a terminating zero, hence one unit more than the reported length, cut
// off again afterwards. A bad index gives a negative length and so an empty string.
std::u16string ItemText(HWND combo, LRESULT index) {
  LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return u"";
  std::u16string text(static_cast<size_t>(len) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(len));
  return text;
}

// The size box's text in tenths of a point; 0 when it is not a number.
int TenthsTyped(HWND dlg) {
  WCHAR buf[32] = {};
  GetDlgItemTextW(dlg, cmb3, buf, 32);
  std::string text;
  for (const WCHAR* p = buf; *p; ++p) {
    if (*p > 0x7F) return 0;
    text.push_back(static_cast<char>(*p));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  if (text.empty()) return 0;
  char* end = nullptr;
  double points = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so for "12pt" *end is 'p' and the whole
  // text is refused. Rounding is to the nearest tenth: "10.5" gives 105 and "10.26" gives 103.
  if (*end || points <= 0 || points > 100000) return 0;
  return static_cast<int>(points * 10 + 0.5);
}

const Family* ChosenFamily(HWND dlg, const Chooser& c) {
  HWND combo = GetDlgItem(dlg, cmb1);
  LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return nullptr;
  std::u16string face = ItemText(combo, sel);
  for (const Family& f : c.families)
    if (f.face == face) return &f;
  return nullptr;
}

const Style& ChosenStyle(HWND dlg) {
  LRESULT sel = SendDlgItemMessageW(dlg, cmb2, CB_GETCURSEL, 0, 0);
  return kStyles[sel >= 0 && sel < 4 ? sel : 0];
}

// What the dialog shows as a LOGFONTW, starting from the caller's.
LOGFONTW Chosen(HWND dlg, const Chooser& c, int tenths) {
  LOGFONTW lf = c.start;
  if (const Family* f = ChosenFamily(dlg, c)) {
    std::u16string face = f->face.substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    // A definite character set from the caller is kept; DEFAULT_CHARSET, which ChooseFontW also
    // sets when there is no starting font, gives way to the family's.
    if (lf.lfCharSet == DEFAULT_CHARSET) lf.lfCharSet = f->charSet;
    lf.lfPitchAndFamily = f->pitchAndFamily;
  }
  const Style& s = ChosenStyle(dlg);
  lf.lfWeight = s.weight;
  lf.lfItalic = s.italic;
  // A negative height asks GDI for the character height without internal leading, which is what a
  // point size measures. An inch has 720 tenths of a point: 10 points at 96 pixels per inch is 100
  // * 96 / 720, rounded to 13, so -13.
  lf.lfHeight = -MulDiv(tenths, ScreenPixelsPerInch(), 720);
  lf.lfWidth = 0;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  return lf;
}

void ShowSample(HWND dlg, Chooser& c) {
  int tenths = TenthsTyped(dlg);
  if (tenths <= 0) return;  // the old sample stays while a size is being typed
  LOGFONTW lf = Chosen(dlg, c, tenths);
  // The static gets the new font before the old one is deleted, so it is not left holding a
  // deleted handle. If creation fails, the old sample stays.
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return;
  SendDlgItemMessageW(dlg, stc5, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (c.sample) DeleteObject(c.sample);
  c.sample = font;
}

void SetSizeText(HWND dlg, int tenths) {
  std::u16string text;
  for (char ch : std::to_string(tenths / 10)) text.push_back(static_cast<char16_t>(ch));
  if (tenths % 10) {
    text.push_back(u'.');
    text.push_back(static_cast<char16_t>(u'0' + tenths % 10));
  }
  HWND combo = GetDlgItem(dlg, cmb3);
  LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0)
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  else
    SetWindowTextW(combo, text.c_str());
}

// The lists are filled before anything is selected, and ShowSample comes last because it reads the
// selections and the size text. CB_SETCURSEL sends no CBN_SELCHANGE, so without that call no
// sample would appear at first.
void Fill(HWND dlg, Chooser& c) {
  HWND faces = GetDlgItem(dlg, cmb1);
  for (const Family& f : c.families) SendMessageW(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.face.c_str()));
  for (const Style& s : kStyles) SendDlgItemMessageW(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name));
  for (int size : kSizes) {
    if (size < c.minSize || size > c.maxSize) continue;
    std::u16string text;
    for (char ch : std::to_string(size)) text.push_back(static_cast<char16_t>(ch));
    SendDlgItemMessageW(dlg, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The caller's font, when asked for; else the first face, regular, 10 points.
  LRESULT face = 0;
  int style = 0;
  int tenths = 100;
  if (c.cf->Flags & CF_INITTOLOGFONTSTRUCT) {
    face =
        SendMessageW(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.start.lfFaceName));
    if (face < 0) face = 0;
    style = (c.start.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (c.start.lfItalic ? 1 : 0);
    // Height back to tenths of a point: -13 at 96 pixels per inch is 13 * 720 / 96 = 97.5, rounded
    // to 98. The next step makes whole points of it, 100; without it the box would show 9.8. A
    // height of zero keeps the 10 points set above.
    if (c.start.lfHeight != 0)
      tenths = MulDiv(std::abs(static_cast<int>(c.start.lfHeight)), 720, ScreenPixelsPerInch());
    tenths = (tenths + 5) / 10 * 10;
    tenths = std::clamp(tenths, c.minSize * 10, c.maxSize * 10);
  }
  SendMessageW(faces, CB_SETCURSEL, static_cast<WPARAM>(face), 0);
  SendDlgItemMessageW(dlg, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
  SetSizeText(dlg, tenths);
  ShowSample(dlg, c);
}

// OK: the size is checked, then the caller's structure is filled.
void Accept(HWND dlg, Chooser& c) {
  int tenths = TenthsTyped(dlg);
  if (tenths <= 0) {
    MessageBoxW(dlg, u"Size must be a number.", u"Font", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dlg, cmb3));
    return;
  }
  // Compared in tenths: with a maximum of 72 points, 72 (720) passes and 72.1 (721) does not.
  // Returning without EndDialog keeps the dialog up.
  if (tenths < c.minSize * 10 || tenths > c.maxSize * 10) {
    std::u16string text = u"Size must be between ";
    for (char ch : std::to_string(c.minSize)) text.push_back(static_cast<char16_t>(ch));
    text += u" and ";
    for (char ch : std::to_string(c.maxSize)) text.push_back(static_cast<char16_t>(ch));
    text += u" points.";
    MessageBoxW(dlg, text.c_str(), u"Font", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dlg, cmb3));
    return;
  }
  const Style& s = ChosenStyle(dlg);
  *c.cf->lpLogFont = Chosen(dlg, c, tenths);
  c.cf->iPointSize = tenths;
  c.cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (s.weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                      (s.italic ? ITALIC_FONTTYPE : 0));
  // RunChooser takes a result above zero as OK, so TRUE here, and FALSE for Cancel and close,
  // become the caller's return value.
  EndDialog(dlg, TRUE);
}

INT_PTR CALLBACK ChooserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so messages that arrive while the window is
  // being created do not reach the hook.
  auto* c = reinterpret_cast<Chooser*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (c && c->hook.Takes(dlg, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      c = reinterpret_cast<Chooser*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      Fill(dlg, *c);
      // Hook::Takes leaves this message out, so it is passed on here, after Fill, and the hook can
      // change what has been set up. Its answer is not used.
      if (c->hook.proc) c->hook.proc(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(c->cf));
      return TRUE;
    case WM_COMMAND: {
      if (!c) return TRUE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if ((id == cmb1 || id == cmb2 || id == cmb3) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        // A size picked from the list is in the edit only after the change.
        if (id == cmb3 && code == CBN_SELCHANGE) {
          HWND sizes = GetDlgItem(dlg, cmb3);
          LRESULT sel = SendMessageW(sizes, CB_GETCURSEL, 0, 0);
          if (sel >= 0) SetWindowTextW(sizes, ItemText(sizes, sel).c_str());
        }
        ShowSample(dlg, *c);
      } else if (id == IDOK) {
        Accept(dlg, *c);
      } else if (id == IDCANCEL) {
        EndDialog(dlg, FALSE);
      }
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dlg, FALSE);
      return TRUE;
    case WM_DESTROY:
      // The sample's font outlives its static only until here.
      if (c && c->sample) {
        SendDlgItemMessageW(dlg, stc5, WM_SETFONT, 0, FALSE);
        DeleteObject(c->sample);
        c->sample = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

}  // namespace winplat::shell

using namespace winplat::shell;

BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf) {
  // Nothing past lStructSize is read until the size is known to match, which is why the later
  // arguments are guarded by `sized`.
  bool sized = lpcf && lpcf->lStructSize == sizeof(CHOOSEFONTW);
  if (!UsableRequest(sized, sized && lpcf->lpLogFont, sized ? lpcf->hwndOwner : nullptr)) return FALSE;
  Chooser c;
  c.cf = lpcf;
  if (lpcf->Flags & CF_ENABLEHOOK) c.hook.proc = lpcf->lpfnHook;
  if (lpcf->Flags & CF_INITTOLOGFONTSTRUCT)
    c.start = *lpcf->lpLogFont;
  else
    c.start.lfCharSet = DEFAULT_CHARSET;
  if (lpcf->Flags & CF_LIMITSIZE) {
    if (lpcf->nSizeMin < 1 || lpcf->nSizeMax < lpcf->nSizeMin) {
      // UsableRequest has set the error to 0, so a refusal after it must set its own.
      SetCommonDialogError(CDERR_INITIALIZATION);
      return FALSE;
    }
    c.minSize = lpcf->nSizeMin;
    c.maxSize = lpcf->nSizeMax;
  }
  {
    HDC dc = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, AddFamily, reinterpret_cast<LPARAM>(&c), 0);
    ReleaseDC(nullptr, dc);
  }
  // Fill selects entry 0 when it has no better choice, so there must be one; CF_TTONLY can filter
  // out the whole list.
  if (c.families.empty()) {
    SetCommonDialogError(CFERR_NOFONTS);
    return FALSE;
  }
  return RunChooser(Template(), lpcf->hwndOwner, ChooserProc, reinterpret_cast<LPARAM>(&c));
}
