// The process-wide block of custom papers (the printer's papers that match
// no model paper), as the user-paper queries read it.
#pragma once

#include <win/types.h>

#include <cstddef>

#pragma pack(push, 2)
struct CustomFormHeader {
  WORD wHighestId;  // 356 when there is none
  WORD wCount;
};
struct CustomFormRecord {
  WORD wPaperId;  // 356 and above
  WCHAR szName[64];
  WORD wWidth;  // 0.1 mm
  WORD wHeight;
  WORD wFlags;
  WORD wKind;  // 2 plain name, 1 name with a size in inches, else in millimetres
};
#pragma pack(pop)
static_assert(sizeof(CustomFormHeader) == 4);
static_assert(sizeof(CustomFormRecord) == 138);
static_assert(offsetof(CustomFormRecord, wWidth) == 130);

// Held while the block is read or replaced: a reader on one property sheet
// must never lock a block that another sheet has just freed.
class CustomFormBlockLock {
 public:
  CustomFormBlockLock();
  ~CustomFormBlockLock();
  CustomFormBlockLock(const CustomFormBlockLock&) = delete;
  CustomFormBlockLock& operator=(const CustomFormBlockLock&) = delete;
};

// The block's global-memory handle (shareable, movable), or null; use it
// only while holding a CustomFormBlockLock.
HGLOBAL GetCustomFormBlock();
// Replaces the block, made from the papers of the printer named, if said;
// the old one is freed. Null leaves no block.
void SetCustomFormBlock(HGLOBAL block, LPCWSTR printerName = nullptr);
// TRUE when the block in place holds the papers of the printer named.
BOOL IsCustomFormBlockOf(LPCWSTR printerName);
