// Where the plug-in lives and keeps its data: its own folder, the machine-wide
// data folder and the shared INI file's path, and the check that a name taken
// from a data file is a plain file name.
#pragma once

#include <win/types.h>

inline constexpr DWORD kPathLength = 260;
// The driver data file's path buffer (see GetDriverDataFileString).
inline constexpr DWORD kDriverDataPathLength = 512;

// The plug-in's module handle, kept at process attach.
void SetPluginModule(HINSTANCE module);
HINSTANCE GetPluginModule();

// The plug-in's full file name. FALSE when it does not fit.
BOOL GetPluginFileName(LPWSTR output, DWORD length);
// The plug-in's folder with its trailing backslash. FALSE, with the output
// emptied, when it does not fit or length is 0.
BOOL GetModuleDirectory(LPWSTR output, DWORD length);
// The plug-in's folder followed by fileName, within sizeBytes / 2 characters.
// FALSE when it does not fit.
BOOL GetModuleFilePath(LPCWSTR fileName, LPWSTR output, DWORD sizeBytes);
// The common application-data folder's VelNora\Drv\BRNT (not created here).
// TRUE; FALSE only for a buffer that cannot hold the folder.
BOOL GetDriverDataFolder(LPWSTR output, DWORD length);
// Builds the shared INI file's path once per process; SharedIniPath gives
// it (empty when the module's name or the data folder was not available).
void InitIniFilePath();
LPCWSTR SharedIniPath();
// Creates the shared INI file with its byte order mark when it does not
// exist yet: the profile writer keeps a file's encoding, and would make a
// new one in the ANSI code page. FALSE when there is no path, the file
// could not be made (its folder missing, say), or what has its name is a
// link or a folder, which nothing may write through.
BOOL EnsureSharedIniFile();
// The path that every writer of the shared INI file uses: the file exists,
// as a plain file, once this returns; null when it could not be made.
LPCWSTR SharedIniPathForWrite();

// TRUE for a name that the system may be asked to load or open inside a
// folder of our choosing: not empty, no folder separator, no drive, not "."
// or "..", no control characters.
BOOL IsPlainFileName(LPCWSTR name);
