// The user-defined papers of the process-wide custom-form block, and the
// custom-size limits they are checked against.
#pragma once

#include "model_records.h"

#include <win/types.h>

const UserSizeLimits* GetUserSizeLimits(const PrinterInfoRecord* info);
// Modes of QueryUserPaperList: the low byte selects what is written.
enum : WORD {
  kUserPaperListAll = 0x100,
  kUserPaperListOutside = 0x200,
  kUserPaperOutsideFlag = 0x8000,
};
// Lists the user-defined papers into `output`, which holds `outputBytes`;
// listing stops at the first entry that does not fit.
SHORT QueryUserPaperList(const PrinterInfoRecord* info, WORD mode, LPVOID output, DWORD outputBytes, WORD paperId);

// TRUE for the paper ids that need handling of their own: a fixed set of
// sizes, 256 (the size the user gives) when `accept256` is set, and the
// user-defined papers whose custom-form record is flagged.
BOOL IsSpecialPaperId(WORD paperId, BOOL accept256);
// The size (0.1 mm) of the user-defined paper's custom-form record; FALSE,
// nothing written, when the block holds no record of that id.
BOOL GetUserPaperSize(WORD paperId, WORD* width, WORD* height);
