// The settings-conflict check: before a page or dialog stores a changed
// paper, source, media, two-sided, layout, output-bin, finishing or
// cover-page setting it asks whether the new combination can be printed,
// and the conflict dialog offers to change the other settings that clash.
#pragma once

#include "ui_context.h"

#include <private_devmode.h>

#include <win/types.h>

// Kinds of change, the low word of the context's conflict request.
enum ConflictChange : WORD {
  kChangePaper = 1,
  kChangeSource = 2,
  kChangeMedia = 3,
  kChangeDuplex = 4,
  kChangeOutputBin = 5,
  kChangeBooklet = 6,
  kChangeResolution = 7,
  kChangeColor = 8,
  kChangeLongEdgeFeed = 9,
  kChangeFinishing = 10,
  kChangePoster = 11,
  kChangeColorDensity = 12,
  kChangeLumakrom = 13,
  kChangeCoverSource = 14,
  kChangeCoverMedia = 15,
  kChangeCoverPage = 16,
  kChangeLongEdgeFeedToo = 17,
  kChangeNup = 18,
};

inline constexpr DWORD ConflictRequest(WORD kind, WORD value) { return (DWORD{value} << 16) | kind; }

// What the check answers.
inline constexpr int kStoreChange = 1;
inline constexpr int kTakeChangeBack = 2;

inline constexpr int kConflictDialogTemplate = 2200;

// The settings one pass tests, as the caller passes them. Device options
// and feed bits count by their low byte only.
struct ConflictSettings {
  int paperIndex;  // in the model's paper list
  SHORT source;
  WORD media;
  SHORT duplex;  // dmDuplex
  SHORT outputBin;
  DWORD layout;  // layout type, or the layout list's value 3-8 for N-up
  DWORD deviceOptions;
  DWORD feedBits;
  DWORD finishing;
};

// 1 when the change may be stored (nothing clashes, or the user confirmed
// the changes the dialog proposed, which are then made), 2 when the caller
// must take its change back. The context's conflict request names the
// change; its conflict bits are left holding what the check found. A
// context without its DEVMODEs gets 2.
int CheckSettingConflicts(HWND page, UiContext* context, int paperIndex, SHORT source, WORD media, SHORT duplex,
                          SHORT outputBin, DWORD layout, DWORD deviceOptions, DWORD feedBits, DWORD finishing);
// The conflict bits of all passes, without a dialog.
ULONGLONG FindSettingConflicts(UiContext* context, const ConflictSettings& settings);
// For the job-options page: an output-bin change with its finishing word.
int CheckConflictsForPage(HWND page, UiContext* context, SHORT outputBin, DWORD finishing);
// Two settings that exclude each other: with both on, the dialog offers to
// turn both off; otherwise 1 without a dialog.
int ShowConflictDialogWithFlag(HWND page, UiContext* context, DWORD first, DWORD second);

// The model paper index of the paper (of the fit-to paper with fit-to on);
// user papers (356 and up) count as 256; the default paper's index when
// the model has neither.
int GetSelectedPaperIndex(const UiContext* context, WORD paperId, WORD fitPaperId);
// 1 when the paper fits the source's size limits, 0 when it does not.
int CheckPaperFitsSource(const UiContext* context, WORD paperId, SHORT source);
int GetSourcePaperSizeLimits(const UiContext* context, WORD width, WORD length, SHORT source, BOOL inch);
// ORs the cover page's bits into `accumulator`, moving those that have a
// cover-page meaning of their own to bits 32-39.
void MapConflictFlags(ULONGLONG bits, ULONGLONG& accumulator);

// The conflict dialog (template 2200, the context as its parameter).
INT_PTR CALLBACK ConflictDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The dialog's plan: changes to the document settings (A) and to the cover
// page and the two colour-page switches (B), by the conflict bits and the
// request, never undoing the user's own change.
struct ConflictPlan {
  DWORD a;
  DWORD b;
};
ConflictPlan BuildConflictPlan(const UiContext* context, ULONGLONG bits);
void ApplyConflictPlan(UiContext* context, ConflictPlan plan);

inline PrivateDevmode* PrivatePartOf(const UiContext* context) {
  return context && context->params ? static_cast<PrivateDevmode*>(context->params->pOEMDM) : nullptr;
}
inline DEVMODEW* PublicPartOf(const UiContext* context) {
  return context && context->params ? context->params->pPublicDM : nullptr;
}
