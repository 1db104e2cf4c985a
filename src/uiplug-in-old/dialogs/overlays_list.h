// The overlay definitions of a sheet and the job's choice among them: the
// definitions as the shared INI file's "Defined Overlay" section keeps them
// (key: the id in decimal; value: name!form numbers!page mode!custom
// pages), and the private part's four in-use slots, filled from the front.
// The file is writable by everyone, so every entry is read within bounds and
// an entry that could not have been written by the dialogs is left out.
#pragma once

#include "global_mem_list.h"
#include "overlay_record.h"

#include <win/types.h>

#include <string>

inline constexpr int kMostOverlayDefinitions = 32;
inline constexpr int kOverlaySlots = 4;
inline constexpr int kOverlayNameLength = 63;
inline constexpr int kOverlayFormNumbersLength = 31;
inline constexpr int kOverlayPagesLength = 255;
inline constexpr int kOverlayValueLength = 511;
inline constexpr DWORD kOverlayCustomPages = 4;
inline constexpr DWORD kLargestFormNumber = 32767;

// Why a text was refused: the id of the message that says so; 0 when the
// text was accepted.
inline constexpr UINT kFormNumbersEmpty = 8704;
inline constexpr UINT kFormNumbersBadCharacter = 8705;
inline constexpr UINT kFormNumberTooLarge = 8706;
inline constexpr UINT kTooManyFormNumbers = 8707;
inline constexpr UINT kNoFormNumber = 8708;
inline constexpr UINT kPagesBadSyntax = 8710;
inline constexpr UINT kPagesTooHigh = 8711;

// One to three numbers 0..32767 separated by blanks or commas, written back
// in decimal joined by commas.
UINT NormalizeFormNumbers(LPCWSTR text, WCHAR (&normalized)[32]);
// A page list of pages 1 to 999 in its normalised form; empty stays empty.
UINT NormalizeOverlayPages(LPCWSTR text, WCHAR (&normalized)[256]);

// The section's name: the plug-in's own string where it has one.
std::u16string OverlaySectionName();

// Replaces the list's nodes with the section's definitions in file order.
// Left out: keys that are not one bit in decimal, ids seen before, empty
// names, form numbers the dialog would refuse; names are cut at 63
// characters, an unknown page mode reads as 0 and custom pages that are no
// page list as none. 0 on success, 1 when memory for a node runs out.
int LoadOverlayList(GlobalMemList* list, LPCWSTR iniPath);
// Deletes the section, then writes one key per definition in list order.
void SaveOverlayList(GlobalMemList* list, LPCWSTR iniPath);

// Fills `record` (links untouched) from one entry; false when the entry is
// one LoadOverlayList leaves out.
bool ParseOverlayEntry(LPCWSTR key, LPCWSTR value, OverlayRecord& record);
// The entry's value; at most kOverlayValueLength characters.
std::u16string FormatOverlayValue(const OverlayRecord& record);

// The node of the definition with this id, or null.
HGLOBAL FindOverlayDefinition(GlobalMemList* list, DWORD id);
// The lowest single bit no definition uses; 0 when all 32 are taken.
DWORD FreeOverlayId(GlobalMemList* list);
// Appends the record's fields under a new id and returns it; 0 when the list
// is full or memory ran out.
DWORD AddOverlayDefinition(GlobalMemList* list, const OverlayRecord& record);
// Replaces the fields of the definition with `id`; false when there is none.
bool ChangeOverlayDefinition(GlobalMemList* list, DWORD id, const OverlayRecord& record);
bool RemoveOverlayDefinition(GlobalMemList* list, DWORD id);

// The in-use slots: an id goes into the first empty slot (false when it is
// already there or no slot is empty); a removed id takes every slot holding
// it out and moves the later slots forward.
bool IsOverlayInUse(const DWORD (&slots)[4], DWORD id);
bool PutOverlayInUse(DWORD (&slots)[4], DWORD id);
void TakeOverlayOutOfUse(DWORD (&slots)[4], DWORD id);
