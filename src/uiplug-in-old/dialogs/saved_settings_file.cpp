// The saved-settings index in the shared INI file and the saved-settings
// files: both are outside input (another user, another version or a damaged
// disk may have written them) and are read within their fixed sizes.
#include "saved_settings.h"

#include "model_cache.h"
#include "model_lookup.h"
#include "model_paths.h"
#include "module_paths.h"
#include "module_state.h"
#include "private_devmode.h"

#include <win/com.h>
#include <win/files.h>
#include <win/nls.h>
#include <win/profile.h>
#include <win/shell.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

// Keeps a user's named saved settings: a numbered index in the shared INI file and one binary file
// per number in the local application data folder. The selected name is looked up in the index
// section for this user and model, and the number found there gives the file's extension. Loading
// checks the file's size, block headers and model name, and falls back to the model's own settings
// if anything does not match. An entry therefore has to be in the index before its file can be
// saved or loaded. The index and the files are changed by separate calls.
constexpr int kEntryTextLength = 63;
// Room for the longest key: "FILE" plus the 11 characters of the lowest int plus the terminator is
// exactly 16.
constexpr int kNumberLength = 16;

// Neither `context`, `params` nor `pOEMDM` is tested here, so callers need a context with its
// private DEVMODE attached.
PrivateDevmode* Part(UiContext* context) { return static_cast<PrivateDevmode*>(context->params->pOEMDM); }

void SelectedName(UiContext* context, LPWSTR name /* 32 */) { lstrcpynW(name, Part(context)->szSavedSettingName, 32); }

void ModelName(UiContext* context, LPWSTR name /* 32 */) {
  // The DEVMODE's model name wins; the driver name stands in only while that one is empty. Both
  // are cut to 31 characters.
  lstrcpynW(name, Part(context)->szModelName[0] ? Part(context)->szModelName : context->driverName, 32);
}

// `numbers` needs room for kMostDriverSettingEntries values, the most the parser stores. A missing
// section or key reads as an empty text and gives 0 entries.
int ReadEntries(LPCWSTR section, int* numbers) {
  WCHAR text[kEntryTextLength + 1] = {};
  GetPrivateProfileStringW(section, u"Entry", u"", text, kEntryTextLength + 1, SharedIniPath());
  return ParseDriverSettingEntries(text, numbers);
}

// Leaves `name` empty when the key is missing, so callers test the first character before they
// compare. A longer name is cut to kDriverSettingNameLength characters.
void ReadEntryName(LPCWSTR section, int number, LPWSTR name /* kDriverSettingNameLength + 1 */) {
  WCHAR key[kNumberLength] = {};
  StringCchPrintfW(key, kNumberLength, u"FILE%d", number);
  GetPrivateProfileStringW(section, key, u"", name, kDriverSettingNameLength + 1, SharedIniPath());
}

// The entry number whose name is `name`; 0 when none is.
int FindEntryNumber(LPCWSTR section, LPCWSTR name) {
  // Only numbers listed under `Entry` are looked up, so a FILE key whose number is not in the list
  // is not found. 0 can mean "none" because the parser lets no number below 1 through.
  int numbers[kMostDriverSettingEntries];
  int count = ReadEntries(section, numbers);
  for (int i = 0; i < count; ++i) {
    WCHAR entry[kDriverSettingNameLength + 1] = {};
    ReadEntryName(section, numbers[i], entry);
    if (entry[0] && lstrcmpW(entry, name) == 0) return numbers[i];
  }
  return 0;
}

// `Entry` and `numDefine` go last in the section: deleted, then written.
void WriteEntries(LPCWSTR section, const int* numbers, int count) {
  LPCWSTR ini = SharedIniPathForWrite();
  if (!ini) return;
  WCHAR text[kEntryTextLength + 1] = {};
  for (int i = 0; i < count; ++i) {
    WCHAR one[kNumberLength] = {};
    StringCchPrintfW(one, kNumberLength, u"%d,", numbers[i]);
    StringCchCatW(text, kEntryTextLength + 1, one);
  }
  WCHAR number[kNumberLength] = {};
  StringCchPrintfW(number, kNumberLength, u"%d", count);
  // A null value deletes the key. Without this, the later writes would replace the values where
  // the keys already stand and not move them behind the FILE keys.
  WritePrivateProfileStringW(section, u"Entry", nullptr, ini);
  WritePrivateProfileStringW(section, u"numDefine", nullptr, ini);
  WritePrivateProfileStringW(section, u"Entry", text, ini);
  WritePrivateProfileStringW(section, u"numDefine", number, ini);
}

// `path` must hold MAX_PATH characters. It is left empty on failure, and the folders are created
// even when the caller only wants to read.
BOOL SavedSettingsFolder(LPWSTR path) {
  path[0] = 0;
  PWSTR local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) || !local) {
    // The shell's buffer is to be freed whether or not the call succeeded; freeing null does
    // nothing.
    CoTaskMemFree(local);
    return FALSE;
  }
  HRESULT hr = StringCchCopyW(path, MAX_PATH, local);
  CoTaskMemFree(local);
  for (LPCWSTR part : {u"\\VelNora", u"\\Drv", u"\\BRNT"}) {
    if (FAILED(hr) || FAILED(hr = StringCchCatW(path, MAX_PATH, part))) break;
    // CreateDirectoryW makes one level at a time, hence a call for each part. Its result is not
    // looked at because the folder usually exists already; if it could not be made, opening the
    // file fails later.
    CreateDirectoryW(path, nullptr);
  }
  if (FAILED(hr)) path[0] = 0;
  return SUCCEEDED(hr);
}

// The state every failed load ends in: the saved set equals the model's own information and
// defaults.
void ResetSavedSet(ModelRecord* record) {
  record->savedInfo = record->info;
  record->savedDefaults = record->defaults;
}

// A loaded block's texts end inside their fields, whatever the file held.
void TerminateTexts(ModelRecord* record) {
  // The blocks are copied in as raw bytes, so a text may fill its whole field without a
  // terminator, and later string calls would run on into the next field.
  record->savedInfo.szModelName[kModelNameLength - 1] = 0;
  record->savedDefaults.szModelName[kModelNameLength - 1] = 0;
  record->savedDefaults.szWatermarkId[19] = 0;
  record->savedDefaults.szWatermarkFace[31] = 0;
}

bool SameModel(LPCWSTR modelName, const WCHAR* blockName) {
  WCHAR name[kModelNameLength] = {};
  // The block's name may lack a terminator. One character less than the buffer is copied, so the
  // last one stays 0 from the initialiser.
  std::memcpy(name, blockName, sizeof name - sizeof(WCHAR));
  return CompareNoCaseAscii(modelName, name) == 0;
}

}  // namespace

// Null text gives null. The terminator itself is never matched, so looking for character 0 also
// gives null.
LPCWSTR FindCharInString(LPCWSTR text, WCHAR c) {
  for (; text && *text; ++text) {
    if (*text == c) return text;
  }
  return nullptr;
}

// "12,3" gives 2; a text without a comma, or a null one, gives -1.
int FindCommaIndex(LPCWSTR text) {
  LPCWSTR comma = FindCharInString(text, u',');
  return comma ? static_cast<int>(comma - text) : -1;
}

// Fields that are not a number from 1 to kMostDriverSettingEntries are dropped without ending the
// parse: of "1,,x,123,2" the values 1 and 2 remain. Order and duplicates are kept, and the loop
// stops once `numbers` is full.
int ParseDriverSettingEntries(LPCWSTR text, int* numbers) {
  int count = 0;
  while (text && *text && count < kMostDriverSettingEntries) {
    int comma = FindCommaIndex(text);
    int length = comma < 0 ? lstrlenW(text) : comma;
    int value = 0;
    // Two digits at most, which also keeps `value` from overflowing on a long run of digits. An
    // empty field fails here too.
    bool digits = length > 0 && length <= 2;
    for (int i = 0; digits && i < length; ++i) {
      digits = text[i] >= u'0' && text[i] <= u'9';
      value = value * 10 + (text[i] - u'0');
    }
    if (digits && value >= 1 && value <= kMostDriverSettingEntries) numbers[count++] = value;
    if (comma < 0) break;
    text += comma + 1;
  }
  return count;
}

// Builds the key shared by index and files. A default file "BASE.DAT" and user "user1" give base
// "BASE" and section "user1, BASE, Driver Setting File". Any change to this format makes existing
// entries unreachable.
void GetDriverSettingSection(UiContext* context, LPWSTR section, LPWSTR base) {
  WCHAR model[32] = {};
  ModelName(context, model);
  WCHAR file[kModelPathLength] = {};
  GetDriverDataFilePath(model, u"DefaultFile", file, kModelPathLength, FALSE);
  int dot = 0;
  while (file[dot] && file[dot] != u'.') ++dot;
  file[dot] = 0;
  // The file name uses the base cut to its buffer, the section a copy cut to
  // kDriverSettingNameLength; the two limits are separate.
  StringCchCopyNW(base, kDriverSettingBaseLength, file, kDriverSettingBaseLength - 1);
  WCHAR shortBase[kDriverSettingNameLength + 1] = {};
  StringCchCopyNW(shortBase, kDriverSettingNameLength + 1, file, kDriverSettingNameLength);
  // The profile folder's name is the user's name on the machines the
  // platform serves; without a name the section is the model's alone.
  WCHAR user[kDriverSettingBaseLength] = {};
  DWORD length = kDriverSettingBaseLength;
  // `length` goes in as the buffer size in characters. A user name too long for the buffer makes
  // the call fail and leads to the section without a user.
  if (GetUserNameW(user, &length) && user[0]) {
    StringCchPrintfW(section, kDriverSettingSectionLength, u"%s, %s, Driver Setting File", user, shortBase);
  } else {
    StringCchPrintfW(section, kDriverSettingSectionLength, u"%s, Driver Setting File", shortBase);
  }
}

// Appends for example "\BASE.B3" for entry number 3. FALSE when no name is selected or the name is
// not in the index; `path` may then already hold the folder, so it must not be used.
BOOL GetDriverSettingFilePath(UiContext* context, LPWSTR path) {
  if (!SavedSettingsFolder(path)) return FALSE;
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  WCHAR name[32] = {};
  SelectedName(context, name);
  int number = name[0] ? FindEntryNumber(section, name) : 0;
  if (!number) return FALSE;
  WCHAR file[kDriverSettingBaseLength + kNumberLength] = {};
  StringCchPrintfW(file, kDriverSettingBaseLength + kNumberLength, u"\\%s.B%d", base, number);
  return SUCCEEDED(StringCchCatW(path, MAX_PATH, file));
}

// The image is a block count, then for each block an id, a byte count and the data. Blocks may
// come in either order, but one refused block discards them all, so settings from a half-valid
// file are not mixed in. Returns 1 when all were taken, otherwise 0 with the saved set reset.
int ReadDriverSettingImage(const BYTE* image, size_t size, LPCWSTR modelName, ModelRecord* record) {
  ResetSavedSet(record);
  if (!image || size != sizeof(DriverSettingFile)) return 0;
  WORD count = 0;
  std::memcpy(&count, image, sizeof count);
  size_t at = sizeof count;
  for (WORD block = 0; block < count; ++block) {
    WORD id = 0;
    WORD bytes = 0;
    // A header beyond the end is not read. Id and size then stay 0, no branch accepts id 0, and so
    // a count larger than the file holds ends in the reset below.
    if (at + 4 <= size) {
      std::memcpy(&id, image + at, 2);
      std::memcpy(&bytes, image + at + 2, 2);
    }
    at += 4;
    bool accepted = false;
    if (at + bytes <= size) {
      if (id == 1 && bytes <= sizeof(PrinterInfoRecord)) {
        // Starting from the model's own record means that a block shorter than the structure
        // leaves the remaining fields at the model's values. The copy goes to a local so that a
        // block for another model does not touch the saved set.
        PrinterInfoRecord info = record->info;
        std::memcpy(&info, image + at, bytes);
        accepted = SameModel(modelName, info.szModelName);
        if (accepted) record->savedInfo = info;
      } else if (id == 2 && bytes <= sizeof(ModelDefaults)) {
        ModelDefaults defaults = record->defaults;
        std::memcpy(&defaults, image + at, bytes);
        accepted = SameModel(modelName, defaults.szModelName);
        if (accepted) record->savedDefaults = defaults;
      }
    }
    if (!accepted) {
      ResetSavedSet(record);
      return 0;
    }
    at += bytes;
  }
  TerminateTexts(record);
  return 1;
}

// Returns 1 only when the whole file was accepted. On failure the saved set still holds usable
// values, the model's own, except when an argument is null and nothing is touched.
int LoadDriverSettingFile(UiContext* context, ModelRecord* record) {
  if (!context || !record) return 0;
  WCHAR path[MAX_PATH] = {};
  BOOL named = GetDriverSettingFilePath(context, path);
  HANDLE file = named ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    ResetSavedSet(record);
    return 0;
  }
  // One byte more than the format: a longer file is not one of ours.
  static thread_local BYTE image[sizeof(DriverSettingFile) + 1];
  DWORD read = 0;
  BOOL ok = ReadFile(file, image, sizeof image, &read, nullptr);
  CloseHandle(file);
  WCHAR model[32] = {};
  ModelName(context, model);
  // A failed read is passed on as size 0, which the size test refuses, so it takes the same reset
  // path as a damaged file.
  return ReadDriverSettingImage(image, ok ? read : 0, model, record);
}

// Reports no failure to the caller. The selected name must already be in the index, or no path is
// found and nothing is written.
void SaveDriverSettingFile(UiContext* context, const ModelRecord* record) {
  if (!context || !record) return;
  WCHAR path[MAX_PATH] = {};
  if (!GetDriverSettingFilePath(context, path)) return;
  DriverSettingFile image{};
  // Count, ids and sizes must agree with what ReadDriverSettingImage expects. The model names
  // inside both records matter as well: the loader compares them with the current model.
  image.wBlockCount = 2;
  image.wInfoId = 1;
  image.wInfoSize = sizeof(PrinterInfoRecord);
  image.info = record->savedInfo;
  image.wDefaultsId = 2;
  image.wDefaultsSize = sizeof(ModelDefaults);
  image.defaults = record->savedDefaults;
  // CREATE_ALWAYS empties an existing file first. If the write is then cut short, the file has the
  // wrong size and the loader turns it down.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, &image, sizeof image, &written, nullptr);
  CloseHandle(file);
}

int FindDriverSettingEntry(UiContext* context, LPCWSTR name) {
  if (!context || !name || !name[0]) return 0;
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  return FindEntryNumber(section, name) ? 1 : 0;
}

// Gives the selected name the lowest free number: with 1, 2 and 4 in use it gets 3. Does nothing
// when the list is full. It does not look for the name first; FindDriverSettingEntry answers that.
void AddDriverSettingEntry(UiContext* context) {
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  int numbers[kMostDriverSettingEntries + 1];
  int count = ReadEntries(section, numbers);
  if (count >= kMostDriverSettingEntries) return;
  // The loop tests the numbers below the highest. If they are all taken, the highest must be free,
  // because the count was found to be below the maximum.
  int number = kMostDriverSettingEntries;
  for (int n = 1; n < kMostDriverSettingEntries; ++n) {
    bool taken = false;
    for (int i = 0; i < count; ++i) taken = taken || numbers[i] == n;
    if (!taken) {
      number = n;
      break;
    }
  }
  LPCWSTR ini = SharedIniPathForWrite();
  if (!ini) return;
  WCHAR key[kNumberLength] = {};
  StringCchPrintfW(key, kNumberLength, u"FILE%d", number);
  WCHAR name[32] = {};
  SelectedName(context, name);
  // The name is written before the number is listed, so a listed number has its name; a FILE key
  // without a list entry is simply not looked up.
  WritePrivateProfileStringW(section, key, name, ini);
  numbers[count++] = number;
  WriteEntries(section, numbers, count);
}

void RemoveDriverSettingEntry(UiContext* context) {
  // Indexes 0 and 1 are not removable entries, so the index stays as it is for them.
  if (Part(context)->sSavedSettingIndex < 2) return;
  WCHAR section[kDriverSettingSectionLength] = {};
  WCHAR base[kDriverSettingBaseLength] = {};
  GetDriverSettingSection(context, section, base);
  WCHAR name[32] = {};
  SelectedName(context, name);
  int number = 0;
  for (int n = 1; n <= kMostDriverSettingEntries && !number; ++n) {
    WCHAR entry[kDriverSettingNameLength + 1] = {};
    ReadEntryName(section, n, entry);
    if (entry[0] && lstrcmpW(entry, name) == 0) number = n;
  }
  if (!number) return;
  int numbers[kMostDriverSettingEntries];
  int count = ReadEntries(section, numbers);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Compacts in place, which works because `kept` never runs ahead of `i`. The FILE key stays
    // behind: taking the number out of `Entry` is what removes the setting, and the key is
    // overwritten when the number is given out again.
    if (numbers[i] != number) numbers[kept++] = numbers[i];
  }
  if (kept != count) WriteEntries(section, numbers, kept);
}
