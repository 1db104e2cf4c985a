// The GDI path's table of a printer's device contexts in this process. The
// table lives between events in a named file mapping (per printer and
// process, since the handles and pointers in it mean something only here),
// guarded by a named mutex; each event loads its own copy into a movable
// global-memory block and publishes every change at once.
#pragma once

#include <win/devmode.h>
#include <win/types.h>

#include <cstddef>

// The table's bytes: this header, then `count` entries.
struct DocEventTableHeader {
  DWORD count;
  DWORD reserved;
  HANDLE mapping;  // the mapping this process created for the table
};
struct DocEventEntry {
  HDC dc;
  PDEVMODEW devmode;  // this process's copy, in a locked movable block
};
static_assert(sizeof(DocEventTableHeader) == 16 && sizeof(DocEventEntry) == 16);

// One event's view of the table: the printer, and the locked block (null
// until loaded, and while the table is empty and unpublished).
struct DocEventTable {
  HANDLE printer = nullptr;
  HGLOBAL block = nullptr;
  DocEventTableHeader* header = nullptr;
  bool loaded = false;

  DWORD Count() const { return header ? header->count : 0; }
  DocEventEntry* Entries() const {
    return header ? reinterpret_cast<DocEventEntry*>(reinterpret_cast<BYTE*>(header) + sizeof *header) : nullptr;
  }
};

// Bytes of a table of `count` entries: 16 x (count + 1), never below 32.
inline size_t DocEventTableBytes(DWORD count) {
  size_t bytes = sizeof(DocEventTableHeader) + sizeof(DocEventEntry) * static_cast<size_t>(count);
  return bytes < 32 ? 32 : bytes;
}

// The names of the printer's mapping and mutex in this process, from the
// printer's name with \ / : * ? " < > | turned into 0. FALSE without the
// printer's name. Both buffers hold kDocEventNameLength characters.
inline constexpr size_t kDocEventNameLength = 323;
BOOL GetDocEventObjectNames(HANDLE printer, LPWSTR mappingName, LPWSTR mutexName);

// Copies the published table into a new block; FALSE (no table) when there
// is none or it cannot be read.
BOOL LoadDocEventTable(DocEventTable* table);
// Writes the whole table into the mapping, creating or enlarging it.
BOOL PublishDocEventTable(DocEventTable* table);
// Unlocks and frees the event's block; the DEVMODE copies stay.
void ReleaseDocEventTable(DocEventTable* table);

// The operations of the events; each loads the table on first use and
// publishes what it changed.
DocEventEntry* DocEventTableFind(DocEventTable* table, HDC dc);
BOOL DocEventTableAdd(DocEventTable* table, HDC dc, const DEVMODEW* devmode);
BOOL DocEventTableUpdate(DocEventTable* table, HDC dc, const DEVMODEW* devmode);
BOOL DocEventTableRemove(DocEventTable* table, HDC dc);
// Removes, from index `first` on, every entry whose device context no
// longer answers the escape query.
void DocEventTablePurge(DocEventTable* table, DWORD first);

// A copy of the DEVMODE (public part and driver-extra bytes) in a locked
// movable block, and its release.
PDEVMODEW CopyDocEventDevmode(const DEVMODEW* devmode);
void FreeDocEventDevmode(PDEVMODEW copy);
