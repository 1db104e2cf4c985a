// The conflict bits the check finds and the dialog resolves, and the steps
// the check and the dialog share.
#pragma once

#include "setting_conflicts.h"

#include "model_custom_forms.h"

inline constexpr DWORD kConflictPaperSource = 0x1;  // or its size is outside the source's limits
inline constexpr DWORD kConflictPaperDuplex = 0x4;
inline constexpr DWORD kConflictPaperBin = 0x8;
inline constexpr DWORD kConflictPaperBooklet = 0x10;
inline constexpr DWORD kConflictMediaSource = 0x20;
inline constexpr DWORD kConflictSourceDuplex = 0x40;
inline constexpr DWORD kConflictPaperTypeBin = 0x80;
inline constexpr DWORD kConflictManualBooklet = 0x100;
inline constexpr DWORD kConflictMediaDuplex = 0x200;
inline constexpr DWORD kConflictMediaBin = 0x400;
inline constexpr DWORD kConflictMediaBooklet = 0x800;
inline constexpr DWORD kConflictPaperFinishing = 0x8000;
inline constexpr DWORD kConflictMediaFinishing = 0x10000;
inline constexpr DWORD kConflictManualFinishing = 0x20000;
inline constexpr DWORD kConflictFinishingBin = 0x40000;
inline constexpr DWORD kConflictManualFinisherFaceDown = 0x80000;
inline constexpr DWORD kConflictPaperSecondStaple = 0x100000;
inline constexpr DWORD kConflictBookletFinishing = 0x200000;
inline constexpr DWORD kConflictFinisherPaper = 0x400000;
inline constexpr DWORD kConflictPosterPaper = 0x800000;
inline constexpr DWORD kConflictPosterFinishing = 0x2000000;
inline constexpr DWORD kConflictDensityAndLumakrom = 0x8000000;
inline constexpr ULONGLONG kConflictCoverPaperSource = ULONGLONG{1} << 32;
inline constexpr ULONGLONG kConflictCoverMediaSource = ULONGLONG{1} << 34;
inline constexpr ULONGLONG kConflictCoverSourceDuplex = ULONGLONG{1} << 35;
inline constexpr ULONGLONG kConflictCoverManualBooklet = ULONGLONG{1} << 36;
inline constexpr ULONGLONG kConflictCoverMediaDuplex = ULONGLONG{1} << 37;
inline constexpr ULONGLONG kConflictCoverMediaBooklet = ULONGLONG{1} << 38;
inline constexpr ULONGLONG kConflictPaperNotAutomatic = ULONGLONG{1} << 41;

// The user paper's record from the process-wide block; false when the
// block holds no paper of that id.
bool FindUserPaper(const PrinterInfoRecord* info, WORD paperId, CustomFormRecord& form);

// Runs the conflict dialog over the context's conflict bits: 1 when the
// user confirmed (the changes are made), 2 otherwise, also when the dialog
// cannot be shown.
int RunConflictDialog(HWND page, UiContext* context);

// The dialog's list: its three columns (unless the template gave them),
// then one row per planned change.
void InitConflictListColumns(HWND list, const UiContext* context);
void AddConflictListRows(HWND list, const UiContext* context, ConflictPlan plan);
