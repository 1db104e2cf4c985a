/*
 * Edits the sheet's DEVMODEs directly while the dialog is open. WM_INITDIALOG saves the old values
 * in the UiContext and then fills the controls; after that a WM_COMMAND is bundled into a Dialog
 * and goes through OnCommand to one handler. Settings that can clash with others are proposed
 * through Accept and kept only when the conflict check agrees, while plain switches flip at once.
 * An accepted change is followed by a refill of the controls, so the stored values are the truth.
 * Cancel copies the saved values back, which relies on the save having come before the first edit.
 */
#include "paper_options.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "private_devmode.h"
#include "restore_groups.h"
#include "setting_conflicts.h"
#include "setup_page_combos.h"

#include <win/devmode.h>

#include <cstring>

namespace {

enum : int {
  kRestoreFeed = 20,
  kHelpButton = 50,
  kFitBox = 611,
  kCoverBox = 621,
  kCoverSourceLabel = 622,
  kCoverMediaLabel = 624,
  kAutoTrayBox = 631,
  kMediaCheckBox = 632,
  // These two boxes stand for the same feed bit. InitFeedSwitches shows one of them and hides the
  // other, depending on whether the model's MPT is manual.
  kMptMediaCheckBox = 635,
  kMptMediaCheckFixed = 636,
  kManualFeedGroup = 640,
  kManualFeedBox = 641,
  kLongEdgeBox = 642,
  kOverwriteBox = 643,
  kHiddenNote = 650,
};

constexpr UINT kCaptionString = 9701;
constexpr int kCaptionLength = 512;
constexpr UINT kHelpTopic = 5023;
constexpr DWORD kFitToPage = 0x1;
constexpr DWORD kFitSpecialPaper = 0x10;
constexpr WORD kFeedMediaCheck = 0x1;
constexpr WORD kFeedLongEdge = 0x2;
constexpr WORD kFeedOverwrite = 0x4;
constexpr WORD kFeedMptMediaCheck = 0x8;
// Byte offset in PrivateDevmode at which the block kept for Cancel starts; its length is the size
// of saved.privatePart. A change to the struct's layout before or inside the block changes which
// fields it covers.
constexpr size_t kSavedBlockOffset = 20;

// SetDialogItemTexts is given no count, so the kDialogItemTextEnd row has to stay last.
constexpr DialogItemTextTable kItemTexts[] = {{610, 4800},
                                              {611, 4801},
                                              {612, 5307},
                                              {620, 4400},
                                              {621, 4213},
                                              {622, 2317},
                                              {624, 2306},
                                              {634, 4802},
                                              {631, 4002},
                                              {633, 9703},
                                              {635, 4803},
                                              {636, 4804},
                                              {632, 7808},
                                              {643, 10902},
                                              {640, 10900},
                                              {642, 2313},
                                              {641, 10901},
                                              {650, 10003},
                                              {2, 2211},
                                              {1, 2210},
                                              {50, 2209},
                                              {20, 2207},
                                              {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {
    {610, 5040}, {611, 5040}, {612, 5040}, {613, 5040}, {620, 5048}, {621, 5048}, {622, 5021}, {623, 5021}, {624, 5022},
    {625, 5022}, {631, 5042}, {634, 5042}, {632, 5043}, {633, 5043}, {635, 5050}, {636, 5050}, {643, 5049}, {640, 5045},
    {641, 5045}, {642, 5044}, {650, 5046}, {20, 5027},  {50, 5047},  {1, 5011},   {2, 5012},   {0, 0}};

// What a handler needs for one message, built afresh in the dialog procedure. The pointers are
// borrowed from the context and were tested for null there, so handlers use them without a test.
struct Dialog {
  HWND dialog;
  UiContext* context;
  DEVMODEW* dm;
  PrivateDevmode* part;
};

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool MptIsManual(const UiContext* context) { return (context->model.dwCapabilityFlags & kCapMptIsManual) != 0; }

// The chosen cover source's id; the saved one when nothing is chosen.
SHORT ChosenCoverSource(const Dialog& d) {
  // The item data is an index into the model's sources, not a source id, and is negative when
  // nothing is selected.
  LRESULT index = SelectedItemData(d.dialog, kCoverSourceCombo);
  if (index < 0) return static_cast<SHORT>(d.part->wCoverSource);
  return GetSourceIdAt(&d.context->model, static_cast<int>(index));
}
// The item data is a position in selectableMedia, whose entry is in turn a row number in the
// model's media table: position 2 with selectableMedia[2] equal to 5 yields the wMediaId of row 5.
// No selection, a position out of range or a missing row falls back to the stored wCoverThick.
WORD ChosenCoverMedia(const Dialog& d) {
  LRESULT position = SelectedItemData(d.dialog, kCoverMediaCombo);
  if (position < 0 || static_cast<DWORD>(position) >= d.context->selectableMediaCount) return d.part->wCoverThick;
  const MediaTypeRow* row = GetMediaTypeRow(&d.context->model, static_cast<int>(d.context->selectableMedia[position]));
  return row ? row->wMediaId : d.part->wCoverThick;
}

// The part of the conflict check's input that a handler may replace with a proposed value. Accept
// takes the rest, such as duplex and output bin, from the DEVMODEs.
struct CheckArgs {
  int paperIndex;
  SHORT source;
  WORD media;
  DWORD feedBits;
};

CheckArgs CurrentArgs(const Dialog& d) {
  return {
      GetSelectedPaperIndex(d.context, static_cast<WORD>(d.dm->dmPaperSize), static_cast<WORD>(d.part->lFitPaperId)),
      d.dm->dmDefaultSource, d.part->bMediaType, d.part->wFeedFlags};
}

// Asks whether `value` may be stored for the setting `kind`; any answer but kStoreChange counts as
// a refusal. The check can resolve a clash by changing other settings, so a caller that gets true
// refills the whole dialog and not just its own control.
bool Accept(const Dialog& d, WORD kind, WORD value, const CheckArgs& a) {
  d.context->conflictRequest = ConflictRequest(kind, value);
  return CheckSettingConflicts(d.dialog, d.context, a.paperIndex, a.source, a.media, d.dm->dmDuplex, d.part->sOutputBin,
                               d.part->dwLayoutType, d.part->wDeviceOption, a.feedBits,
                               d.part->dwStapleChoice) == kStoreChange;
}

// Flips the bit before asking, so that the check works from the part as it would be afterwards,
// and flips it back on refusal. The paper to check is the output paper when fitting is turned on
// and the document's own paper when it is turned off.
void OnFitToPage(const Dialog& d) {
  d.part->dwFitFlags ^= kFitToPage;
  const bool on = (d.part->dwFitFlags & kFitToPage) != 0;
  const WORD value = static_cast<WORD>(on ? d.part->lFitPaperId : d.dm->dmPaperSize);
  if (Accept(d, kChangePaper, value, CurrentArgs(d)))
    InitPaperOptionsDialog(d.dialog, d.context);
  else
    d.part->dwFitFlags ^= kFitToPage;
  Check(d.dialog, kFitBox, (d.part->dwFitFlags & kFitToPage) != 0);
}

void OnOutputSize(const Dialog& d) {
  LRESULT paper = SelectedItemData(d.dialog, kOutputSizeCombo);
  if (paper < 0) return;
  CheckArgs a = CurrentArgs(d);
  // The newly chosen output paper replaces the paper index only while fit-to-page is on; otherwise
  // the one from CurrentArgs stays.
  if (d.part->dwFitFlags & kFitToPage)
    a.paperIndex = GetSelectedPaperIndex(d.context, static_cast<WORD>(d.dm->dmPaperSize), static_cast<WORD>(paper));
  if (Accept(d, kChangePaper, static_cast<WORD>(paper), a)) {
    d.part->lFitPaperId = static_cast<LONG>(paper);
    InitPaperOptionsDialog(d.dialog, d.context);
  } else {
    // This handler has not stored the refused paper, so refilling the combo from the part takes
    // the choice back on screen.
    FillOutputSizeCombo(d.dialog, d.context);
  }
}

// The cover page's own source and media, as chosen in the dialog.
CheckArgs CoverArgs(const Dialog& d, SHORT source, WORD media) {
  CheckArgs a = CurrentArgs(d);
  a.source = source;
  a.media = media;
  return a;
}

// Turning the cover page off needs no check; turning it on checks the source and media held by the
// cover combos, not those of the document. The refill runs either way, so a refused tick
// disappears because wCoverPrint is still 0.
void OnCoverBox(const Dialog& d) {
  if (d.part->wCoverPrint) {
    d.part->wCoverPrint = 0;
  } else {
    const SHORT source = ChosenCoverSource(d);
    if (Accept(d, kChangeCoverPage, static_cast<WORD>(source), CoverArgs(d, source, ChosenCoverMedia(d))))
      d.part->wCoverPrint = 1;
  }
  InitPaperOptionsDialog(d.dialog, d.context);
}

void OnCoverSource(const Dialog& d) {
  const SHORT source = ChosenCoverSource(d);
  if (Accept(d, kChangeCoverSource, static_cast<WORD>(source), CoverArgs(d, source, ChosenCoverMedia(d)))) {
    d.part->wCoverSource = static_cast<WORD>(source);
    InitPaperOptionsDialog(d.dialog, d.context);
  } else {
    FillPaperSourceCombo(d.dialog, d.context, kCoverSourceCombo);
  }
}

void OnCoverMedia(const Dialog& d) {
  const WORD media = ChosenCoverMedia(d);
  if (Accept(d, kChangeCoverMedia, media, CoverArgs(d, ChosenCoverSource(d), media))) {
    d.part->wCoverThick = media;
    InitPaperOptionsDialog(d.dialog, d.context);
  } else {
    FillMediaTypeCombo(d.dialog, d.context, kCoverMediaCombo);
  }
}

// Proposes the word with the long-edge bit flipped, for example 0x5 becomes 0x7, without storing
// it. After acceptance only that bit is flipped in the part, so the other bits keep whatever value
// they hold by then.
void OnLongEdge(const Dialog& d) {
  CheckArgs a = CurrentArgs(d);
  a.feedBits = d.part->wFeedFlags ^ kFeedLongEdge;
  if (Accept(d, kChangeLongEdgeFeed, static_cast<WORD>(a.feedBits), a)) d.part->wFeedFlags ^= kFeedLongEdge;
  InitPaperOptionsDialog(d.dialog, d.context);
}

// The output paper's size for the filters; 0 x 0 for a paper of neither list.
void StoreFitPaperSize(const Dialog& d) {
  const WORD paper = static_cast<WORD>(d.part->lFitPaperId);
  WORD width = 0, length = 0;
  // A custom size comes first, as its dimensions are in the part itself; then the model's papers
  // are tried, and last the user-defined ones. A failed size lookup resets both values, so a
  // half-filled size is not stored.
  if (IsCustomSizePaperId(paper)) {
    width = d.part->wCustomShortEdge;
    length = d.part->wCustomLongEdge;
  } else if (int index = FindPaperIndex(&d.context->model, paper); index >= 0) {
    if (!GetPaperPhysicalSize(&d.context->model, index, &width, &length)) width = length = 0;
  } else if (!GetUserPaperSize(paper, &width, &length)) {
    width = length = 0;
  }
  d.part->wFitPaperWidth = width;
  d.part->wFitPaperLength = length;
  if (IsSpecialPaperId(paper, d.part->wPaperKind))
    d.part->dwFitFlags |= kFitSpecialPaper;
  else
    d.part->dwFitFlags &= ~kFitSpecialPaper;
}

// lFitPaperId has to be final before StoreFitPaperSize, which derives the stored size and the
// special-paper bit from it. Where a combo has no selection the stored value is kept. Cover source
// and media are written even while the cover page is off.
void OnOk(const Dialog& d) {
  LRESULT paper = SelectedItemData(d.dialog, kOutputSizeCombo);
  if (paper >= 0) d.part->lFitPaperId = static_cast<LONG>(paper);
  StoreFitPaperSize(d);
  SelectCurrentDriverSetting(GetParent(d.dialog), d.context);
  d.part->wCoverSource = static_cast<WORD>(ChosenCoverSource(d));
  d.part->wCoverThick = ChosenCoverMedia(d);
  EndDialog(d.dialog, IDOK);
}

// The switches that need no check; TRUE when `id` was one.
BOOL OnSwitch(const Dialog& d, int id) {
  switch (id) {
    case kAutoTrayBox:
      d.part->wAutoTray = d.part->wAutoTray ? 0 : 1;
      return TRUE;
    case kMediaCheckBox:
      d.part->wFeedFlags ^= kFeedMediaCheck;
      return TRUE;
    case kMptMediaCheckBox:
    case kMptMediaCheckFixed:
      d.part->wFeedFlags ^= kFeedMptMediaCheck;
      return TRUE;
    case kOverwriteBox:
      d.part->wFeedFlags ^= kFeedOverwrite;
      return TRUE;
    case kManualFeedBox:
      d.part->wMpfManual = d.part->wMpfManual ? 0 : 1;
      return TRUE;
  }
  return FALSE;
}

// Combo boxes also report focus and list events, so they act on CBN_SELCHANGE alone. Windows sends
// that for the user's own choice, not when code sets the selection, so refilling a combo does not
// start another check.
void OnCommand(const Dialog& d, int id, UINT notification) {
  const bool selChange = notification == CBN_SELCHANGE;
  switch (id) {
    case kFitBox:
      return OnFitToPage(d);
    case kOutputSizeCombo:
      if (selChange) OnOutputSize(d);
      return;
    case kCoverBox:
      return OnCoverBox(d);
    case kCoverSourceCombo:
      if (selChange) OnCoverSource(d);
      return;
    case kCoverMediaCombo:
      if (selChange) OnCoverMedia(d);
      return;
    case kLongEdgeBox:
      return OnLongEdge(d);
    case kRestoreFeed:
      // RestoreFeedDefaults is given the context but not the dialog, so the controls have to be
      // refilled here.
      RestoreFeedDefaults(d.context, FALSE);
      return InitPaperOptionsDialog(d.dialog, d.context);
    case kHelpButton:
      ShowHelpTopic(d.dialog, d.context->helpFile, kHelpTopic);
      return;
    case IDOK:
      return OnOk(d);
    case IDCANCEL:
      RestorePaperOptionValues(d.context);
      EndDialog(d.dialog, IDCANCEL);
      return;
  }
  if (OnSwitch(d, id)) InitPaperOptionsDialog(d.dialog, d.context);
}

void InitFeedSwitches(HWND dialog, const UiContext* context, const PrivateDevmode* part) {
  Check(dialog, kAutoTrayBox, part->wAutoTray != 0);
  Check(dialog, kMediaCheckBox, (part->wFeedFlags & kFeedMediaCheck) != 0);
  // With a manual MPT the fixed box is shown with its tick but disabled, so the bit can be seen
  // and not changed. The other box of the pair is hidden and disabled in both cases.
  const bool manualMpt = MptIsManual(context);
  const int shownBox = manualMpt ? kMptMediaCheckFixed : kMptMediaCheckBox;
  const int hiddenBox = manualMpt ? kMptMediaCheckBox : kMptMediaCheckFixed;
  Check(dialog, shownBox, (part->wFeedFlags & kFeedMptMediaCheck) != 0);
  ShowDialogItem(dialog, shownBox, TRUE);
  EnableDialogItem(dialog, shownBox, !manualMpt);
  ShowDialogItem(dialog, hiddenBox, FALSE);
  EnableDialogItem(dialog, hiddenBox, FALSE);
  Check(dialog, kOverwriteBox, (part->wFeedFlags & kFeedOverwrite) != 0);
  const bool a3 = (context->model.dwCapabilityFlags & kCapA3Printer) != 0;
  if (a3) Check(dialog, kLongEdgeBox, (part->wFeedFlags & kFeedLongEdge) != 0);
  ShowDialogItem(dialog, kLongEdgeBox, a3);
  EnableDialogItem(dialog, kLongEdgeBox, a3);
  Check(dialog, kManualFeedBox, part->wMpfManual != 0);
  for (int id : {kManualFeedGroup, kManualFeedBox}) {
    ShowDialogItem(dialog, id, !manualMpt);
    EnableDialogItem(dialog, id, !manualMpt);
  }
}

}  // namespace

void SavePaperOptionValues(UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  if (!part || !dm) return;
  DialogSavedValues& saved = context->saved;
  std::memcpy(saved.privatePart, reinterpret_cast<const BYTE*>(part) + kSavedBlockOffset, sizeof saved.privatePart);
  // RestorePaperOptionValues reads these words back by index, so w[6] must stay wFeedFlags. An
  // entry added here needs its counterpart there and room in saved.paperOptions.
  const WORD words[7] = {part->wCoverPrint,   part->wCoverSource, part->wCoverThick, part->wAutoTray,
                         part->wDeviceOption, part->wMpfManual,   part->wFeedFlags};
  std::memcpy(saved.paperOptions, words, sizeof words);
  // Signed DEVMODE fields travel as WORDs and are cast back on restore: -1 is kept as 0xFFFF and
  // comes back as -1.
  const WORD devmode[6] = {static_cast<WORD>(dm->dmDefaultSource), static_cast<WORD>(dm->dmPaperSize),
                           static_cast<WORD>(dm->dmPaperWidth),    static_cast<WORD>(dm->dmPaperLength),
                           static_cast<WORD>(dm->dmDuplex),        part->bMediaType};
  std::memcpy(saved.paperOptionsDevmode, devmode, sizeof devmode);
  context->paperOptionsConflict = {part->sOutputBin, part->dwStapleChoice, part->wColorDensity, part->wLumakrom};
}

void RestorePaperOptionValues(UiContext* context) {
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  if (!part || !dm) return;
  const DialogSavedValues& saved = context->saved;
  // The block goes back first and the single fields after it, so for a field held in both the
  // separate copy decides.
  std::memcpy(reinterpret_cast<BYTE*>(part) + kSavedBlockOffset, saved.privatePart, sizeof saved.privatePart);
  const WORD* w = saved.paperOptions;
  part->wCoverPrint = w[0];
  part->wCoverSource = w[1];
  part->wCoverThick = w[2];
  part->wAutoTray = w[3];
  part->wDeviceOption = w[4];
  part->wMpfManual = w[5];
  part->wFeedFlags = w[6];
  const WORD* v = saved.paperOptionsDevmode;
  dm->dmDefaultSource = static_cast<short>(v[0]);
  dm->dmPaperSize = static_cast<short>(v[1]);
  dm->dmPaperWidth = static_cast<short>(v[2]);
  dm->dmPaperLength = static_cast<short>(v[3]);
  dm->dmDuplex = static_cast<short>(v[4]);
  part->bMediaType = static_cast<BYTE>(v[5]);
  const ConflictSavedValues& other = context->paperOptionsConflict;
  part->sOutputBin = other.outputBin;
  part->dwStapleChoice = other.stapleChoice;
  part->wColorDensity = other.colorDensity;
  part->wLumakrom = other.lumakrom;
}

void InitPaperOptionsDialog(HWND dialog, UiContext* context) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!part || !PublicPartOf(context)) return;
  Check(dialog, kFitBox, (part->dwFitFlags & kFitToPage) != 0);
  FillOutputSizeCombo(dialog, context);
  const bool cover = part->wCoverPrint != 0;
  Check(dialog, kCoverBox, cover);
  for (int id : {int{kCoverSourceLabel}, int{kCoverSourceCombo}, int{kCoverMediaLabel}, int{kCoverMediaCombo}}) {
    ShowDialogItem(dialog, id, cover);
    EnableDialogItem(dialog, id, cover);
  }
  // ChosenCoverMedia reads the combo's item data as positions in this list, so the list is rebuilt
  // before the combo is filled. The cover combos are filled even while hidden, so OnCoverBox can
  // read a choice from them.
  BuildSelectableMediaList(context);
  FillPaperSourceCombo(dialog, context, kCoverSourceCombo);
  FillMediaTypeCombo(dialog, context, kCoverMediaCombo);
  InitFeedSwitches(dialog, context, part);
}

INT_PTR CALLBACK PaperOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; Windows sends other messages before that,
  // such as WM_SETFONT, so the cases below test it.
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      context = reinterpret_cast<UiContext*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!context) return TRUE;
      WCHAR caption[kCaptionLength] = {};
      if (LoadLocalizedString(context->stringLibrary, kCaptionString, caption, kCaptionLength) > 0)
        SetWindowTextW(dialog, caption);
      SetDialogFont(dialog, context->sheetFont);
      SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
      // From here on edits go straight into the DEVMODEs, and this copy is all that Cancel has to
      // go back to.
      SavePaperOptionValues(context);
      InitPaperOptionsDialog(dialog, context);
      ShowDialogItem(dialog, kHiddenNote, FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (context && PrivatePartOf(context) && PublicPartOf(context)) {
        OnCommand({dialog, context, PublicPartOf(context), PrivatePartOf(context)}, LOWORD(wParam), HIWORD(wParam));
      } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Without DEVMODEs there is nothing to edit or restore, but OK and Cancel must still close
        // the dialog.
        EndDialog(dialog, LOWORD(wParam));
      }
      return TRUE;
    case WM_CONTEXTMENU:
      if (context) ShowContextHelp(reinterpret_cast<HWND>(wParam), context->helpFile, kHelp);
      return TRUE;
  }
  return FALSE;
}
