// The saved-settings list of the setup page: the model defaults, the
// current settings and up to fourteen sets the user saved under a name. The
// list is kept per user and model in the shared INI file; each set is a
// small file in the user's local application-data folder holding a
// printer information record and a user-defaults block.
#pragma once

#include "model_records.h"
#include "private_devmode.h"
#include "ui_context.h"

#include <win/devmode.h>
#include <win/types.h>
#include <win/user.h>

#include <cstddef>

// The saved-settings file. Its bytes are written and read by every version
// of the driver, so every offset is pinned.
#pragma pack(push, 2)
struct DriverSettingFile {
  WORD wBlockCount;  // 2
  WORD wInfoId;      // 1
  WORD wInfoSize;    // sizeof(PrinterInfoRecord)
  PrinterInfoRecord info;
  WORD wDefaultsId;    // 2
  WORD wDefaultsSize;  // sizeof(ModelDefaults)
  ModelDefaults defaults;
};
#pragma pack(pop)
static_assert(sizeof(DriverSettingFile) == 4414);
static_assert(offsetof(DriverSettingFile, wBlockCount) == 0);
static_assert(offsetof(DriverSettingFile, wInfoId) == 2);
static_assert(offsetof(DriverSettingFile, wInfoSize) == 4);
static_assert(offsetof(DriverSettingFile, info) == 6);
static_assert(offsetof(DriverSettingFile, wDefaultsId) == 1990);
static_assert(offsetof(DriverSettingFile, wDefaultsSize) == 1992);
static_assert(offsetof(DriverSettingFile, defaults) == 1994);

inline constexpr int kMostDriverSettingEntries = 16;  // the two fixed ones included
inline constexpr int kDriverSettingNameLength = 31;
inline constexpr int kDriverSettingSectionLength = 256;
inline constexpr int kDriverSettingBaseLength = 64;
inline constexpr int kSaveSettingsNameTemplate = 2100;

// Entries of the combo: 0 model defaults, 1 current settings, 2.. saved sets.
inline constexpr int kModelDefaultsEntry = 0;
inline constexpr int kCurrentSettingsEntry = 1;

// Page handlers, given the setup page and its context.
void FillDriverSettingList(HWND page, UiContext* context);
// 1 when the choice loaded settings into the DEVMODEs.
int OnDriverSettingSelChange(HWND page, UiContext* context);
void OnDriverSettingSave(HWND page, UiContext* context);
void OnDriverSettingDelete(HWND page, UiContext* context);
// Whether the selected entry carries paper info: 1 for the model
// defaults, 0 for the current settings.
int QueryDriverSettingFlag(UiContext* context);

// The section of the shared INI file and the base of the file names.
void GetDriverSettingSection(UiContext* context, LPWSTR section /* kDriverSettingSectionLength */,
                             LPWSTR base /* kDriverSettingBaseLength */);
// The file of the selected entry; FALSE, with only the folder (created)
// written, when no entry has the selected name.
BOOL GetDriverSettingFilePath(UiContext* context, LPWSTR path /* MAX_PATH */);
// 1 when the selected entry's file was read whole and is for this model;
// otherwise 0 and the record's saved set is the model's own.
int LoadDriverSettingFile(UiContext* context, ModelRecord* record);
// Reads a file image of `size` bytes into the record's saved set by the
// rules of LoadDriverSettingFile; `modelName` is the sheet's model.
int ReadDriverSettingImage(const BYTE* image, size_t size, LPCWSTR modelName, ModelRecord* record);
void SaveDriverSettingFile(UiContext* context, const ModelRecord* record);
// Fills the record's saved set from the sheet's settings.
void CaptureDriverSettings(UiContext* context, ModelRecord* record);
// The capture over the given blocks: the fields a saved set takes from the
// settings are written, the others are left as they are.
void CaptureSettingsInto(const DEVMODEW& devmode, const PrivateDevmode& part, PrinterInfoRecord& info,
                         ModelDefaults& defaults);
// Non-zero when the settings differ from what the selected entry would
// restore (always for the current-settings entry).
int DriverSettingsDiffer(UiContext* context);
int FindDriverSettingEntry(UiContext* context, LPCWSTR name);
void AddDriverSettingEntry(UiContext* context);
void RemoveDriverSettingEntry(UiContext* context);

// The entry numbers of an `Entry` value in list order: at most
// kMostDriverSettingEntries, each 1..16; anything else in the text is
// skipped. Returns how many were written.
int ParseDriverSettingEntries(LPCWSTR text, int* numbers);
LPCWSTR FindCharInString(LPCWSTR text, WCHAR c);
int FindCommaIndex(LPCWSTR text);

// The name dialog (template 2100); its parameter is the context.
INT_PTR CALLBACK SaveSettingsNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
