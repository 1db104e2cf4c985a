// The summary texts beside the setup page's controls: paper, cover-page
// source and the multi-line settings summary, in the user's language and
// in the paper's own unit for the sizes the user gives.
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "preview_feeders.h"
#include "private_devmode.h"

#include <win/strsafe.h>

#include <cstdio>
#include <utility>

namespace {

// Builds the paper, cover-page source and settings summaries and writes them to their dialog
// items. Each Format function wraps the caller's buffer in a Text, which empties it at once, then
// reads the public and private devmodes through the UiContext; if either is missing, the text
// stays empty. Small chooser functions turn devmode values into string ids, which Text loads from
// the context's string library and appends. The Update functions run the matching Format function
// on a stack buffer and hand the result to the dialog.
constexpr int kShortSummary = 64;  // 63 characters and the terminator
constexpr int kLongSummary = 769;  // 768 characters and the terminator
constexpr int kPaperNameLength = 64;

// A bounded text that every piece is cut to fit.
class Text {
 public:
  // With a positive length the buffer is terminated from here on and after each Add, and used_
  // stays below length_. A length of 0 or less makes every Add do nothing, so such a buffer is
  // never written.
  Text(LPWSTR buffer, int length) : buffer_(buffer), length_(length) {
    if (length_ > 0) buffer_[0] = 0;
  }
  void Add(LPCWSTR piece) {
    for (; piece && *piece && used_ + 1 < length_; ++piece) buffer_[used_++] = *piece;
    if (length_ > 0) buffer_[used_] = 0;
  }
  // Widens byte by byte, so it suits plain ASCII only. Unlike Add, it does not accept a null
  // piece.
  void AddAscii(const char* piece) {
    for (; *piece && used_ + 1 < length_; ++piece) buffer_[used_++] = static_cast<WCHAR>(*piece);
    if (length_ > 0) buffer_[used_] = 0;
  }
  // The string is loaded into a zeroed local buffer first, so a null library adds nothing and a
  // long string is cut by Add to the room left.
  void AddString(HMODULE library, UINT id) {
    WCHAR s[kLongSummary] = {};
    if (library) LoadLocalizedString(library, id, s, kLongSummary);
    Add(s);
  }

 private:
  LPWSTR buffer_;
  int length_;
  int used_ = 0;
};

const DEVMODEW* PublicOf(const UiContext* c) { return c && c->params ? c->params->pPublicDM : nullptr; }
const PrivateDevmode* PrivateOf(const UiContext* c) {
  return c && c->params ? static_cast<const PrivateDevmode*>(c->params->pOEMDM) : nullptr;
}

// A user-defined paper's name by `mode` of the user list (3 display name,
// 14 the name cut to 12 characters); empty when the list has no such paper.
void UserPaperName(const UiContext* c, WORD mode, WORD paperId, LPWSTR name) {
  WCHAR entry[kPaperNameLength] = {};
  name[0] = 0;
  // The size goes to the query in bytes: 16 characters for mode 14, the full 64 otherwise.
  const DWORD bytes = (mode == 14 ? 16 : kPaperNameLength) * sizeof(WCHAR);
  if (QueryUserPaperList(&c->model, mode, entry, bytes, paperId) == -1) return;
  // Forces a terminator, so the copy below stops inside `entry` even if the query fills all of it.
  entry[kPaperNameLength - 1] = 0;
  StringCchCopyW(name, kPaperNameLength, entry);
}

// Both `name` buffers here and in UserPaperName must hold kPaperNameLength characters. An index
// that is neither kPaperNotFound nor a row of the paper table leaves the name empty.
void LongPaperName(const UiContext* c, int index, WORD paperId, LPWSTR name) {
  name[0] = 0;
  if (index == kPaperNotFound) {
    UserPaperName(c, 14, paperId, name);
  } else if (index >= 0 && index < c->model.paper.count) {
    LoadPaperName(c->stringLibrary, &c->model, index, name, kPaperNameLength * sizeof(WCHAR));
  }
}

// The scale from the job paper to the fit-to target, in percent; -1 when
// a length is 0 and there is no scale to tell.
int FitPercent(const DEVMODEW* dm, const PrivateDevmode* p) {
  // The devmode holds signed shorts; going through WORD keeps a length above 32767 positive
  // instead of sign-extending it into a huge DWORD.
  DWORD sw = static_cast<WORD>(dm->dmPaperWidth), sl = static_cast<WORD>(dm->dmPaperLength);
  DWORD tw = p->wFitPaperWidth, tl = p->wFitPaperLength;
  if (sw == 0 || sl == 0 || tw == 0 || tl == 0) return -1;
  const DWORD source = sw * 100 / sl, target = tw * 100 / tl;
  // If one paper is upright and the other lies on its side, the target is turned to match. 2100 x
  // 2970 onto 4200 x 2970 gives ratios 70 and 141, so the target becomes 2970 x 4200 and the
  // result is 141; unturned it would be 100. A ratio that truncates to 100 counts as square and is
  // not turned.
  if ((source > 100 && target < 100) || (source < 100 && target > 100)) std::swap(tw, tl);
  const DWORD byLength = tl * 100 / sl, byWidth = tw * 100 / sw;
  // The smaller factor is the one at which both sides still fit the target.
  return static_cast<int>(byLength < byWidth ? byLength : byWidth);
}

// The paper text of the paper summary and of the settings summary's paper
// line; they differ in what a paper id of 0 stands for and in whether the
// fit-to form tells the scale.
void PaperText(const UiContext* c, bool summaryLine, Text& out) {
  // Neither devmode is tested for null here, so callers must check Ready first.
  const DEVMODEW* dm = PublicOf(c);
  const PrivateDevmode* p = PrivateOf(c);
  int i = FindPaperIndex(&c->model, dm->dmPaperSize);
  // An id without a table row falls back to the row numbered by paper.order in the settings line,
  // and to row 0 in the paper summary.
  if (i == kIndexNotFound) i = summaryLine ? static_cast<int>(c->model.paper.order) : 0;
  // A user-defined paper has no row of its own, so its source mask is read from the row of id 256,
  // DMPAPER_USER.
  const int maskIndex = i == kPaperNotFound ? FindPaperIndex(&c->model, 256) : i;
  const bool fit = (p->dwFitFlags & 0x1) != 0;
  WCHAR name[kPaperNameLength] = {};
  // The plain name is used only when fit-to is off and the mask lacks bit 0x200; either one alone
  // leads to the "from -> to" form below.
  if (!fit && !(GetPaperSourceTypeMask(&c->model, maskIndex) & 0x200)) {
    if (i == kPaperNotFound) {
      UserPaperName(c, 3, dm->dmPaperSize, name);
    } else {
      GetPaperDisplayName(&c->model, i, name, p->wCustomShortEdge, p->wCustomLongEdge, p->wDispType != 0);
    }
    out.Add(name);
    return;
  }
  LongPaperName(c, i, dm->dmPaperSize, name);
  out.Add(name);
  out.AddAscii(" -> ");
  // Only the low 16 bits of the target id take part in the lookup. `name` is reused for the
  // target, which works because Text has already copied the first name.
  const WORD target = static_cast<WORD>(p->lFitPaperId);
  int t = FindPaperIndex(&c->model, target);
  if (t == kIndexNotFound) t = static_cast<int>(c->model.paper.order);
  LongPaperName(c, t, target, name);
  out.Add(name);
  if (summaryLine) return;
  const int percent = FitPercent(dm, p);
  // Without a usable scale the text ends after the target's name. Otherwise it ends like " ( 141%
  // ) ", as far as the buffer has room.
  if (percent < 0) return;
  char scale[16];
  std::snprintf(scale, sizeof scale, "%d%%", percent);
  out.AddAscii(" ( ");
  out.AddAscii(scale);
  out.AddAscii(" ) ");
}

// Sources 512-519 map straight onto string ids, so 515 gives 9803. The range is shorter than in
// DefaultSourceString: 520 gives 2112 here but 9808 there. The two also differ for 4, 7 and 258,
// so they can't be merged as they stand.
UINT CoverSourceString(WORD source) {
  if (source >= 512 && source <= 519) return 9800u + (source - 512u);
  switch (source) {
    case 1:
      return 206;
    case 4:
    case 257:
    case 258:
      return 2108;
    case 259:
      return 2104;
    case 260:
      return 2107;
    case 261:
      return 2110;
    case 262:
      return 2111;
    default:
      return 2112;
  }
}

UINT DefaultSourceString(short source) {
  if (source >= 512 && source <= 525) return 9800u + (source - 512u);
  switch (source) {
    case 1:
      return 206;
    case 4:
    case 258:
      return 2105;
    case 7:
      return 2112;
    case 257:
      return 2108;
    case 259:
      return 2104;
    case 260:
      return 2107;
    case 261:
      return 2110;
    case 262:
      return 2111;
    default:  // every other tray, and sources past the paper types
      return 2103;
  }
}

// The colour mode counts only when colour printing is on; with it off the result is 5901 whatever
// wColorMode holds.
UINT ColorString(const PrivateDevmode* p) {
  if (!p->wColorPrinting) return 5901;
  switch (p->wColorMode) {
    case 0:
      return 5900;
    case 1:
      return 5902;
    case 2:
      return 5903;
    default:
      return 5904;
  }
}

UINT QualityString(const UiContext* c, const PrivateDevmode* p) {
  const WORD dpi = GetResolutionDpi(&c->model, p->sResolution);
  const WORD flags = GetResolutionFlags(&c->model, p->sResolution, p->sUiQuality);
  // At 300 dpi the second string needs both the model's kCapFast600 capability and flag 0x20.
  if (dpi == 300) return ((c->model.dwCapabilityFlags & kCapFast600) && (flags & 0x20)) ? 8006 : 2402;
  if (dpi != 600 && dpi != 1200) return 2404;
  // Several flags may be set at once and the first test that matches wins, so the order matters:
  // at 600 dpi, flags 0x21 give 8001, not 8002.
  if (flags & 0x40) return 8300;
  if (flags & 0x20) return 8001;
  if (flags & 0x2) return 8302;
  if (flags & 0x1) return 8002;
  return 2404;
}

// Returns 0 when the media type has no row; the settings summary then leaves the value blank after
// its label.
UINT MediaString(const UiContext* c, const PrivateDevmode* p) {
  const MediaTypeRow* row = GetMediaTypeRow(&c->model, FindMediaTypeIndex(&c->model, p->bMediaType));
  return row ? row->wStringId : 0;
}

bool Ready(const UiContext* c) { return PublicOf(c) && PrivateOf(c); }

}  // namespace

void FormatPaperSummary(const UiContext* context, LPWSTR text, int length) {
  // The text is cut to 63 characters even if the caller's buffer is larger.
  Text out(text, length < kShortSummary ? length : kShortSummary);
  if (Ready(context)) PaperText(context, false, out);
}

void FormatSourceSummary(const UiContext* context, LPWSTR text, int length) {
  Text out(text, length < kShortSummary ? length : kShortSummary);
  const PrivateDevmode* p = PrivateOf(context);
  // Ready comes first in the test, so `p` is not read when it is null. The text was already
  // emptied above, so a job without a cover page clears the old summary.
  if (!Ready(context) || !p->wCoverPrint) return;
  out.AddString(context->stringLibrary, 4400);
  out.AddAscii(" : ");
  out.AddString(context->stringLibrary, CoverSourceString(p->wCoverSource));
}

// Sections appear in a fixed order whatever the caller combines. Each line of the paper and colour
// sections ends with a line break; the quality line does not.
void FormatSettingsSummary(const UiContext* context, DWORD sections, LPWSTR text, int length) {
  Text out(text, length < kLongSummary ? length : kLongSummary);
  if (!Ready(context)) return;
  const DEVMODEW* dm = PublicOf(context);
  const PrivateDevmode* p = PrivateOf(context);
  HMODULE strings = context->stringLibrary;
  if (sections & kSummaryPaper) {
    out.AddString(strings, 9100);
    PaperText(context, true, out);
    out.AddAscii("\r\n");
    out.AddString(strings, 9101);
    out.AddString(strings, DefaultSourceString(dm->dmDefaultSource));
    out.AddAscii("\r\n");
    out.AddString(strings, 9102);
    if (UINT media = MediaString(context, p)) out.AddString(strings, media);
    out.AddAscii("\r\n");
  }
  if (sections & kSummaryColor) {
    out.AddString(strings, 9103);
    out.AddString(strings, ColorString(p));
    out.AddAscii("\r\n");
  }
  if (sections & kSummaryQuality) {
    out.AddString(strings, 9104);
    out.AddString(strings, QualityString(context, p));
  }
}

// Takes a sections argument like UpdateSettingsSummary but has no use for it.
void UpdatePaperSummary(HWND dialog, UiContext* context, DWORD) {
  WCHAR text[kShortSummary];
  FormatPaperSummary(context, text, kShortSummary);
  SetDlgItemTextW(dialog, kPaperSummaryItem, text);
}

void UpdateSourceSummary(HWND dialog, UiContext* context, DWORD) {
  WCHAR text[kShortSummary];
  FormatSourceSummary(context, text, kShortSummary);
  SetDlgItemTextW(dialog, kCoverSummaryItem, text);
}

void UpdateSettingsSummary(HWND dialog, UiContext* context, DWORD sections) {
  WCHAR text[kLongSummary];
  FormatSettingsSummary(context, sections, text, kLongSummary);
  SetDlgItemTextW(dialog, kSettingsSummaryItem, text);
}
