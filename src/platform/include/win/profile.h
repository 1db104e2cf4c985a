// Private profiles: reading and writing INI files.
//
// A file that starts with FF FE is read and written as UTF-16LE; any other
// file is in the ANSI code page (Windows-1252). A file name without a folder
// names a file in the Windows folder. Names of sections and keys match
// without regard to case. Each write replaces the whole file at once and is
// serialised with every other writer of the folder, in any process. A write
// never goes through a symbolic link at the file's name, and never replaces
// one (ERROR_ACCESS_DENIED); only regular files are read.
#pragma once

#include <win/types.h>

// Copies a value, or with a null key the section's key names, or with a null
// section the section names (each ended by a NUL, the list by another).
// What does not fit is cut: the return value is then nSize - 1 for a value
// and nSize - 2 for a list. A missing file, section or key gives lpDefault
// (null means empty) without its trailing blanks, and ERROR_FILE_NOT_FOUND.
WINPLAT_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                           LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
WINPLAT_API DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                           DWORD nSize, LPCSTR lpFileName);

// The leading decimal integer of the value (blanks, an optional sign, digits);
// nDefault when the key is missing or its value empty. A negative value
// comes back as its two's complement.
WINPLAT_API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
WINPLAT_API UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);

// Sets a key, creating the section and the file as needed. A null value
// deletes the key; a null key deletes the section. Names and values that
// would read back as other lines (a line break anywhere, ']' in a section
// name, '=' in a key or a key that starts with '[' or ';') are refused with
// ERROR_INVALID_PARAMETER rather than written.
WINPLAT_API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
WINPLAT_API BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);

// The key lines of a section, "key=value" each (the value as the file holds
// it, quotes kept), each ended by a NUL and the list by another. What does
// not fit is cut, as for a list above (nSize - 2). A missing file or
// section gives an empty list and ERROR_FILE_NOT_FOUND.
WINPLAT_API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                            LPCWSTR lpFileName);
// Replaces everything a section holds with the "key=value" strings of
// lpString (each ended by a NUL, the list by another), in one write; the
// section is made at the end of the file when it is missing, and the file
// when it is. A string that would read back as another line (see above), or
// has no key, is refused with ERROR_INVALID_PARAMETER and nothing is written.
WINPLAT_API BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
