// The layout preview's feeder: the sheet's settings turned into the
// preview's private messages. Every call sends every value, so the preview
// never shows a mixture of old and new settings.
#include "preview_feeders.h"

#include "layout_preview.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "model_userpaper.h"
#include "private_devmode.h"

#include <utility>

namespace {

// Both accessors give null when the context, its params or the settings block is absent. The
// public functions below test the results first; the helpers they call rely on that.
const DEVMODEW* PublicOf(const UiContext* c) { return c && c->params ? c->params->pPublicDM : nullptr; }
PrivateDevmode* PrivateOf(const UiContext* c) {
  return c && c->params ? static_cast<PrivateDevmode*>(c->params->pOEMDM) : nullptr;
}

bool IsLandscape(const DEVMODEW* dm) { return dm->dmOrientation == DMORIENT_LANDSCAPE; }

// Packs two values as low and high word, cutting each to 16 bits: Pair(2, 1) is 0x10002.
LPARAM Pair(DWORD first, DWORD second) { return static_cast<LPARAM>((first & 0xFFFF) | ((second & 0xFFFF) << 16)); }
// Puts the horizontal side in the low word as the sheet is seen: 2100 x 2970 in landscape is sent
// as 2970, 2100.
LPARAM Oriented(const DEVMODEW* dm, DWORD width, DWORD length) {
  return IsLandscape(dm) ? Pair(length, width) : Pair(width, length);
}

bool IsCustomSize(WORD paper) { return paper == 256 || paper == 263 || paper == 264; }

struct Size {
  DWORD width, length;
};

// The job's paper in 0.1 mm: the model's own size for a listed paper, the
// DEVMODE's for the sizes the user gives and for papers the model lacks.
Size JobPaperSize(const UiContext* c, const DEVMODEW* dm) {
  const int index = FindPaperIndex(&c->model, dm->dmPaperSize);
  const CommonPaperTable* table = GetCommonPaperTable();
  // The index is checked against the model's paper count before it is used as a subscript. The
  // casts to WORD keep sizes above 32767 from turning negative, since the DEVMODE fields are
  // signed 16-bit values.
  if (IsCustomSize(dm->dmPaperSize) || index < 0 || index >= c->model.paper.count || !table)
    return Size{static_cast<WORD>(dm->dmPaperWidth), static_cast<WORD>(dm->dmPaperLength)};
  const DWORD row = c->model.paper.index[index];
  // The row comes from the model's data, so it is checked against the common table before use.
  if (row >= kCommonPaperRows) return Size{static_cast<WORD>(dm->dmPaperWidth), static_cast<WORD>(dm->dmPaperLength)};
  const CommonPaperRow& r = table->rows[row];
  // Converts dots at 300 per inch to 0.1 mm, rounding down: 2480 dots become 2099.
  return Size{static_cast<WORD>(r.wWidthDots * 254 / 300), static_cast<WORD>(r.wHeightDots * 254 / 300)};
}

// True when the sheet, seen in its orientation, is wider than it is tall; a square sheet is not
// wide.
bool IsWide(const DEVMODEW* dm, Size s) { return IsLandscape(dm) ? s.width < s.length : s.width > s.length; }

// The page order holds two choices, the low word for upright sheets and the high word for wide
// ones. Both use the same bits, so 0x4 in the low word and 0x40000 in the high word each mean
// order 3.
int OrderCode(const PrivateDevmode* p, bool wide) {
  if (!wide) {
    switch (LOWORD(p->dwPageOrder)) {
      case 2:
        return 2;
      case 4:
        return 3;
      case 8:
        return 4;
      default:  // 1, and words that name no order for this shape
        return 1;
    }
  }
  // With two pages on a wide sheet the stored order is not consulted.
  if (p->dwPagesPerSheet == 2) return 2;
  switch (p->dwPageOrder & 0xFFFF0000) {
    case 0x20000:
      return 2;
    case 0x40000:
      return 3;
    case 0x80000:
      return 4;
    default:
      return 1;
  }
}

// The preview reads the high byte as columns, so the counts are exchanged for an upright job. One
// across and two down is sent as 0x0201, which the preview shows as two columns on a turned sheet.
LPARAM GridAndOrder(const PrivateDevmode* p, bool wide) {
  const DWORD across = p->dwPagesAcross & 0xFF, down = p->dwPagesDown & 0xFF;
  const DWORD grid = wide ? (across << 8 | down) : (down << 8 | across);
  return Pair(grid, static_cast<DWORD>(OrderCode(p, wide)));
}

// The sheet that comes out of the printer: the job paper, or the fit-to
// target turned to the job paper's shape. Also gives the paper id the
// paper kind is judged by.
LPARAM OutputSize(const UiContext* c, const DEVMODEW* dm, const PrivateDevmode* p, WORD* paperId) {
  int index = FindPaperIndex(&c->model, dm->dmPaperSize);
  if (index == kPaperNotFound) index = FindPaperIndex(&c->model, 256);
  const bool fit = (p->dwFitFlags & 0x1) != 0;
  // The job paper is the output only when fitting is off and the source mask lacks 0x200; either
  // condition selects the fit-to paper.
  if (!fit && !(GetPaperSourceTypeMask(&c->model, index) & 0x200)) {
    *paperId = dm->dmPaperSize;
    return Oriented(dm, static_cast<WORD>(dm->dmPaperWidth), static_cast<WORD>(dm->dmPaperLength));
  }
  DWORD w = p->wFitPaperWidth, l = p->wFitPaperLength;
  const bool jobWide = dm->dmPaperWidth > dm->dmPaperLength;
  // Only the shape is matched, and the sizes stay those of the target: 4200 x 2970 for an upright
  // job becomes 2970 x 4200. Orientation is applied afterwards by Oriented.
  if ((w > l) != jobWide) std::swap(w, l);
  *paperId = static_cast<WORD>(p->lFitPaperId);
  return Oriented(dm, w, l);
}

WPARAM PaperKind(WORD id, const PrivateDevmode* p) {
  switch (id) {
    case 20:
    case 27:
    case 28:
    case 37:
      return 1;
    case 43:
      return 2;
    case 82:
      return 3;
    default:  // the envelopes (71-74, 91, 259, 264, 271, 274) are special papers too
      return IsSpecialPaperId(id, p->wPaperKind) ? 4 : 0;
  }
}

WPARAM DuplexCode(const DEVMODEW* dm) {
  return dm->dmDuplex == DMDUP_HORIZONTAL ? 2 : dm->dmDuplex == DMDUP_VERTICAL ? 1 : 0;
}

// Gives the edge in the preview's numbering: 0 none, 1 left, 2 top, 3 right, 4 bottom.
WPARAM BindingCode(const UiContext* c, const PrivateDevmode* p) {
  if (p->dwLayoutType == kLayoutBooklet) return (p->wBindingEdgeBooklet & 0x10) ? 1 : 0;
  const int edge = p->wBindingEdgeNup & 0x1F;
  if (edge < 17 || edge > 20) return 0;
  const int b = edge - 17;
  // Stored edges 17 to 20 become 0 to 3 and are rotated to match the sheet's position. Edge 17
  // gives 1 on an upright sheet, or 3 with the portrait direction set; otherwise it gives 4, or 2
  // when the landscape direction is 1.
  if (TestLayoutOrientation(c)) return ((b + (p->wPortraitDirection ? 2 : 0)) % 4) + 1;
  return ((b + 3 + (p->wLandscapeDirection == 1 ? 2 : 0)) % 4) + 1;
}

// Splits the choice in two: bit 0 gives only a side, while the bits above the low word give a
// position code. Both are turned with the sheet, as the binding edge is.
void StapleCodes(const UiContext* c, const PrivateDevmode* p, WPARAM* code, LPARAM* side) {
  const DWORD choice = p->dwStapleChoice;
  *code = 0;
  *side = 0;
  if (choice == 0) return;
  const bool upright = TestLayoutOrientation(c) != FALSE;
  const bool reversed = p->wPortraitDirection != 0, normal = p->wLandscapeDirection == 1;
  if (choice & 0x1) *side = upright ? (reversed ? 3 : 1) : (normal ? 2 : 4);
  if (!(choice & 0xFFFF0000)) return;
  // The group of four bits that is set selects the hexadecimal digit of the code that receives the
  // position, and the bit within it gives the base. 0x200000 has unit 16 and base 2; upright and
  // reversed that is position 4, so the code is 0x40.
  const DWORD unit = (choice & 0xF0000) ? 1 : (choice & 0xF00000) ? 16 : (choice & 0xF000000) ? 256 : 1;
  const DWORD base = (choice & 0x1110000) ? 1 : (choice & 0x2220000) ? 2 : 0;
  DWORD pos = base + (upright ? (reversed ? 2 : 0) : (normal ? 1 : 3));
  // Positions run from 1 to 4 and wrap round: base 2 turned by 3 is 5, which becomes 1.
  if (pos > 4) pos -= 4;
  *code = pos * unit;
}

LPARAM PosterGrid(const DEVMODEW* dm, const PrivateDevmode* p) {
  switch (p->lPosterPages) {
    case -1:
      return Pair(static_cast<DWORD>(p->lPosterAcross), static_cast<DWORD>(p->lPosterDown));
    case 4:
      return Pair(2, 2);
    case 9:
      return Pair(3, 3);
    default:
      // Two tiles are stacked for a portrait page and side by side otherwise, which matches the
      // extent the poster picture computes.
      return dm->dmOrientation == DMORIENT_PORTRAIT ? Pair(1, 2) : Pair(2, 1);
  }
}

WPARAM Flag(DWORD value, DWORD bit) { return (value & bit) ? 1 : 0; }

// The poster flag 0x2 and the page's radio buttons follow the orientation
// the preview is about to show.
void SyncPosterOrientation(HWND dialog, PrivateDevmode* p, int orientation) {
  // Acts only when flag and orientation disagree, so an update that changes nothing leaves the
  // buttons alone. Afterwards the flag is set exactly when the orientation is 1.
  if ((p->dwPosterFlags & 0x2) && orientation != 1) {
    CheckRadioButton(dialog, 812, 813, 813);
    p->dwPosterFlags &= ~0x2u;
  } else if (!(p->dwPosterFlags & 0x2) && orientation == 1) {
    CheckRadioButton(dialog, 812, 813, 812);
    p->dwPosterFlags |= 0x2;
  }
}

}  // namespace

BOOL TestLayoutOrientation(const UiContext* context) {
  const DEVMODEW* dm = PublicOf(context);
  const PrivateDevmode* p = PrivateOf(context);
  if (!dm || !p) return FALSE;
  const bool square = p->dwPagesAcross == p->dwPagesDown;
  // A grid with unequal counts turns the sheet. Portrait with 2 x 2 is TRUE, portrait with 1 x 2
  // is FALSE and landscape with 1 x 2 is TRUE. Missing settings also give FALSE.
  return (dm->dmOrientation == DMORIENT_PORTRAIT) == square;
}

// Only builds the list and touches no window or setting. Without settings the list is empty;
// otherwise it holds the full sequence, in the order it is to be sent.
std::vector<PreviewMessage> LayoutPreviewMessages(const UiContext* c, int posterOrientation) {
  std::vector<PreviewMessage> out;
  const DEVMODEW* dm = PublicOf(c);
  const PrivateDevmode* p = PrivateOf(c);
  if (!dm || !p) return out;
  auto send = [&](UINT msg, WPARAM w, LPARAM l) { out.push_back(PreviewMessage{msg, w, l}); };
  const Size job = JobPaperSize(c, dm);
  const bool wide = IsWide(dm, job);
  const UserSizeLimits* limits = GetUserSizeLimits(&c->model);
  send(LPV_SETMODE, p->dwLayoutType, 0);
  send(LPV_SETLIMITSIZE, 0, limits ? Oriented(dm, limits->maxWidth, limits->maxHeight) : 0);
  send(LPV_SETORIENTATION, 0, dm->dmOrientation);
  send(LPV_SETPAPERSIZE, 0, Oriented(dm, job.width, job.length));
  send(LPV_SETBORDER, 0, 1);
  send(LPV_SETNUP, 0, GridAndOrder(p, wide));
  WORD outputPaper = 0;
  // This has to come before the paper kind, because OutputSize also fills in outputPaper, which
  // the next message is derived from.
  send(LPV_SETOUTPUTSIZE, 0, OutputSize(c, dm, p, &outputPaper));
  send(LPV_SETPAPERKIND, PaperKind(outputPaper, p), 0);
  send(LPV_SETDUPLEX, DuplexCode(dm), 0);
  send(LPV_SETBINDING, BindingCode(c, p), p->dwLayoutType == kLayoutBooklet ? p->wGutterBooklet : p->wGutterNup);
  WPARAM staple;
  LPARAM side;
  StapleCodes(c, p, &staple, &side);
  send(LPV_SETSTAPLE, staple, side);
  send(LPV_SETRIGHTTOLEFT, Flag(p->dwBookletFlags, 0x2), 0);
  send(LPV_SETTWOPAGES, Flag(p->dwBookletFlags, 0x20), 0);
  // Custom (-1) travels as the preview's 16-bit 0xFFFF.
  send(LPV_SETPOSTER, static_cast<WORD>(p->lPosterPages), PosterGrid(dm, p));
  send(LPV_SETCROPMARKS, Flag(p->dwPosterFlags, 0x4), 0);
  send(LPV_SETOVERLAP, Flag(p->dwPosterFlags, 0x8), 0);
  send(LPV_SETOVERLAPWIDTH, static_cast<WPARAM>(p->lOverlapMargin), 0);
  send(LPV_SETPOSTERORIENT, static_cast<WPARAM>(posterOrientation), 0);
  send(LPV_SETRESOURCES, reinterpret_cast<WPARAM>(c->dialogLibrary), 0);
  send(LPV_SETCOLOR, p->wColorPrinting, 0);
  send(LPV_SETSIGNATURE, 0, static_cast<LPARAM>(p->lBookletSignature));
  send(LPV_SETA3FRAME, 1, 0);
  send(LPV_REPAINT, 1, 0);
  return out;
}

void UpdateLayoutPreview(HWND dialog, UiContext* context) {
  const DEVMODEW* dm = PublicOf(context);
  PrivateDevmode* p = PrivateOf(context);
  if (!dm || !p) return;
  // Any answer other than 1 is treated as 2, so the message, the flag and the buttons work with
  // just two values.
  const int orientation = ChoosePosterOrientation(dm, p, &context->model) == 1 ? 1 : 2;
  // The list is complete before the first message goes out, so the flag that SyncPosterOrientation
  // changes midway cannot alter messages still to be sent.
  for (const PreviewMessage& m : LayoutPreviewMessages(context, orientation)) {
    if (m.message == LPV_SETPOSTERORIENT) SyncPosterOrientation(dialog, p, orientation);
    SendDlgItemMessageW(dialog, kLayoutPreviewItem, m.message, m.wParam, m.lParam);
  }
}
