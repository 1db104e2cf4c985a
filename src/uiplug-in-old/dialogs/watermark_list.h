// The watermark list of a document sheet: the no-watermark entry first,
// the built-in job-information watermark where the model allows it, then
// the user's watermarks from the shared INI file's "Watermark" section.
#pragma once

#include "global_mem_list.h"
#include "watermark_record.h"

#include "private_devmode.h"

// What a load needs besides the file: the model's no-watermark record, and
// the built-in record, which the list holds only while `builtInAllowed`
// (the model offers it and no watermark-information file exists).
struct WatermarkListSource {
  LPCWSTR iniPath;
  WatermarkRecord noWatermark;
  WatermarkRecord builtIn;
  bool builtInAllowed;
};

inline constexpr int kMostWatermarksRead = 16;

// 0 on success, 1 when memory for a node runs out (the records read so far
// stay in the list).
int LoadWatermarkList(GlobalMemList* list, const WatermarkListSource& source);
// Rewrites the section from the list; the no-watermark entry (no id) is
// never written.
void SaveWatermarkList(GlobalMemList* list, LPCWSTR iniPath);
// 1 when the list changed: the record with the same id updated, or, for a
// record without an id, appended under a new one (written into `record`).
int StoreWatermarkRecord(GlobalMemList* list, WatermarkRecord& record);
// A copy of the record at `index` in list order; FALSE past the end.
BOOL GetWatermarkRecordAt(GlobalMemList* list, int index, WatermarkRecord* out);
// Removes the record with this id (exact comparison); FALSE when none has it.
BOOL RemoveWatermarkRecord(GlobalMemList* list, const WCHAR* id);

// The private part's watermark-on bit; bit 1 (first page only) belongs to
// the list dialog's check box and is left alone.
inline constexpr WORD kWatermarkOn = 0x0001;

// Copies the selected record into the private part's watermark fields;
// `first` is the no-watermark entry, which turns the watermark off.
void SelectWatermarkIntoDevmode(const WatermarkRecord& record, bool first, PrivateDevmode& devmode);
