// Copies the maker's predefined user-defined papers and watermarks into the
// shared INI file, ahead of the user's own.
#include "model_merge.h"

#include "model_cache.h"
#include "module_paths.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <string>
#include <vector>

namespace {

// Key names of the shared INI file's user-paper section, whose name is
// empty, and of its watermark section (the plug-in's own strings 2105,
// 2106, 2107 and 2038).
constexpr WCHAR kUserPaperSection[] = u"";
constexpr WCHAR kNumDefine[] = u"numDefine";
constexpr WCHAR kPaperEntry[] = u"PaperEntry";
constexpr WCHAR kPaperKey[] = u"Paper%d";
constexpr WCHAR kWatermarkSection[] = u"Watermark";

constexpr DWORD kListLength = 256;
constexpr DWORD kDefinitionLength = 128;
// Key names of the watermark section: more than any user keeps.
constexpr DWORD kKeyNamesLength = 32768;

// The numbers of a comma list, at most `limit` of them; a number not
// followed by a comma is the last.
std::vector<DWORD> ReadNumberList(LPCWSTR text, int limit) {
  std::vector<DWORD> numbers;
  LPCWSTR p = text;
  while (*p && static_cast<int>(numbers.size()) < limit) {
    DWORD value = 0;
    bool digits = false;
    while (*p == u' ') ++p;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      digits = true;
      if (value < 100000) value = value * 10 + static_cast<DWORD>(*p - u'0');
    }
    while (*p == u' ') ++p;
    if (digits) numbers.push_back(value);
    if (*p != u',') break;
    ++p;
  }
  return numbers;
}

bool Contains(const std::vector<DWORD>& list, DWORD n) {
  for (DWORD v : list) {
    if (v == n) return true;
  }
  return false;
}

// Appends "n," unless the list would no longer fit its key.
bool AppendNumber(LPWSTR list, DWORD n) {
  WCHAR item[16];
  StringCchPrintfW(item, 16, u"%lu,", static_cast<unsigned long>(n));
  if (wcslen(list) + wcslen(item) >= kListLength) return false;
  StringCchCatW(list, kListLength, item);
  return true;
}

}  // namespace

void MergeUserDefinedPapers(LPCWSTR initDataFile3, int count) {
  if (!initDataFile3 || !initDataFile3[0] || count <= 0) return;
  LPCWSTR shared = SharedIniPathForWrite();
  if (!shared) return;
  INT numDefine = static_cast<INT>(GetPrivateProfileIntW(u"UserDefPaper", kNumDefine, 0, initDataFile3));
  if (numDefine <= 0) return;
  if (numDefine > count) numDefine = count;
  WCHAR predefinedText[kListLength];
  GetPrivateProfileStringW(u"UserDefPaper", kPaperEntry, u"", predefinedText, kListLength, initDataFile3);
  INT userCount = static_cast<INT>(GetPrivateProfileIntW(kUserPaperSection, kNumDefine, 0, shared));
  WCHAR userText[kListLength];
  GetPrivateProfileStringW(kUserPaperSection, kPaperEntry, u"", userText, kListLength, shared);

  std::vector<DWORD> predefined = ReadNumberList(predefinedText, numDefine);
  WCHAR merged[kListLength] = {};
  int total = 0;
  for (DWORD n : predefined) {
    WCHAR key[32];
    StringCchPrintfW(key, 32, kPaperKey, static_cast<int>(n));
    WCHAR definition[kDefinitionLength];
    GetPrivateProfileStringW(u"UserDefPaper", key, u"", definition, kDefinitionLength, initDataFile3);
    WritePrivateProfileStringW(kUserPaperSection, key, definition, shared);
    if (AppendNumber(merged, n)) ++total;
  }
  for (DWORD n : ReadNumberList(userText, userCount > 0 ? userCount : 0)) {
    if (Contains(predefined, n)) continue;
    if (!AppendNumber(merged, n)) break;
    ++total;
  }
  WritePrivateProfileStringW(kUserPaperSection, kPaperEntry, merged, shared);
  WCHAR number[16];
  StringCchPrintfW(number, 16, u"%d", total);
  WritePrivateProfileStringW(kUserPaperSection, kNumDefine, number, shared);
}

void MergeWatermarkList(LPCWSTR initDataFile3, int count) {
  if (!initDataFile3 || !initDataFile3[0] || count <= 0) return;
  LPCWSTR shared = SharedIniPathForWrite();
  if (!shared) return;
  WCHAR listText[kListLength];
  GetPrivateProfileStringW(u"WatermarkList", u"WatermarkEntry", u"", listText, kListLength, initDataFile3);
  std::vector<DWORD> numbers = ReadNumberList(listText, count);
  std::vector<std::u16string> predefinedKeys;
  for (DWORD n : numbers) {
    WCHAR source[32];
    StringCchPrintfW(source, 32, u"WMK%d", static_cast<int>(n));
    WCHAR text[kDefinitionLength];
    GetPrivateProfileStringW(u"WatermarkList", source, u"", text, kDefinitionLength, initDataFile3);
    WCHAR key[32];
    StringCchPrintfW(key, 32, u"W%07lu", static_cast<unsigned long>(n));
    // Deleted first, so that the key moves to the end of the section.
    WritePrivateProfileStringW(kWatermarkSection, key, nullptr, shared);
    WritePrivateProfileStringW(kWatermarkSection, key, text, shared);
    predefinedKeys.emplace_back(key);
  }
  // Every other key moves behind the predefined ones, in its old order.
  std::vector<WCHAR> names(kKeyNamesLength);
  DWORD n = GetPrivateProfileStringW(kWatermarkSection, nullptr, u"", names.data(), kKeyNamesLength, shared);
  std::vector<std::u16string> others;
  for (DWORD i = 0; i < n && names[i];) {
    std::u16string key(names.data() + i);
    i += static_cast<DWORD>(key.size()) + 1;
    bool predefinedKey = false;
    for (const auto& p : predefinedKeys) {
      if (CompareStringOrdinal(p.c_str(), -1, key.c_str(), -1, TRUE) == CSTR_EQUAL) predefinedKey = true;
    }
    if (!predefinedKey) others.push_back(key);
  }
  for (const auto& key : others) {
    std::vector<WCHAR> value(kKeyNamesLength);
    GetPrivateProfileStringW(kWatermarkSection, key.c_str(), u"", value.data(), kKeyNamesLength, shared);
    WritePrivateProfileStringW(kWatermarkSection, key.c_str(), nullptr, shared);
    WritePrivateProfileStringW(kWatermarkSection, key.c_str(), value.data(), shared);
  }
}
