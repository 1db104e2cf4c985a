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
constexpr WCHAR kPaperKey[] = u"Paper%lu";
constexpr WCHAR kWatermarkSection[] = u"Watermark";

constexpr DWORD kListLength = 256;
constexpr DWORD kDefinitionLength = 128;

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

std::u16string NumberedKey(LPCWSTR format, DWORD n) {
  WCHAR key[32];
  StringCchPrintfW(key, 32, format, static_cast<unsigned long>(n));
  return key;
}

// A section of the shared INI file as its lines, "key=value" each, edited in
// memory and written back whole: one write however many keys change, so
// that the file holds the old section or the new one and never a mix.
class SectionLines {
 public:
  SectionLines(LPCWSTR section, LPCWSTR file) : section_(section), file_(file) {
    std::vector<WCHAR> buffer(kSectionStart);
    DWORD n = 0;
    // A list that fills the buffer to its last two characters was cut.
    while ((n = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), file)) ==
               buffer.size() - 2 &&
           buffer.size() < kSectionLimit) {
      buffer.resize(buffer.size() * 2);
    }
    for (DWORD i = 0; i < n && buffer[i];) {
      lines_.emplace_back(buffer.data() + i);
      i += static_cast<DWORD>(lines_.back().size()) + 1;
    }
  }

  // The lines whose key is none of `keys`, in their order.
  std::vector<std::u16string> Without(const std::vector<std::u16string>& keys) const {
    std::vector<std::u16string> kept;
    for (const std::u16string& line : lines_) {
      bool listed = false;
      for (const std::u16string& key : keys) listed = listed || SameKey(line, key);
      if (!listed) kept.push_back(line);
    }
    return kept;
  }
  // Sets a key where it stands, or at the end of the section.
  void Set(const std::u16string& key, const std::u16string& value) {
    for (std::u16string& line : lines_) {
      if (SameKey(line, key)) {
        line = KeyOf(line) + u"=" + value;
        return;
      }
    }
    lines_.push_back(key + u"=" + value);
  }
  void Assign(std::vector<std::u16string> lines) { lines_ = std::move(lines); }

  // Nothing is written when the section already reads so.
  void Write() const {
    std::u16string list;
    for (const std::u16string& line : lines_) {
      list += line;
      list += u'\0';
    }
    list += u'\0';
    WritePrivateProfileSectionW(section_, list.c_str(), file_);
  }

 private:
  // Long enough for a few hundred keys; a longer section doubles it.
  static constexpr size_t kSectionStart = 16384;
  static constexpr size_t kSectionLimit = size_t{1} << 26;

  static std::u16string KeyOf(const std::u16string& line) {
    size_t end = line.find(u'=');
    return line.substr(0, end);
  }
  static bool SameKey(const std::u16string& line, const std::u16string& key) {
    return CompareStringOrdinal(KeyOf(line).c_str(), -1, key.c_str(), -1, TRUE) == CSTR_EQUAL;
  }

  LPCWSTR section_;
  LPCWSTR file_;
  std::vector<std::u16string> lines_;
};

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

  SectionLines section(kUserPaperSection, shared);
  std::vector<DWORD> predefined = ReadNumberList(predefinedText, numDefine);
  WCHAR merged[kListLength] = {};
  int total = 0;
  for (DWORD n : predefined) {
    std::u16string key = NumberedKey(kPaperKey, n);
    WCHAR definition[kDefinitionLength];
    GetPrivateProfileStringW(u"UserDefPaper", key.c_str(), u"", definition, kDefinitionLength, initDataFile3);
    section.Set(key, definition);
    if (AppendNumber(merged, n)) ++total;
  }
  for (DWORD n : ReadNumberList(userText, userCount > 0 ? userCount : 0)) {
    if (Contains(predefined, n)) continue;
    if (!AppendNumber(merged, n)) break;
    ++total;
  }
  section.Set(kPaperEntry, merged);
  WCHAR number[16];
  StringCchPrintfW(number, 16, u"%d", total);
  section.Set(kNumDefine, number);
  section.Write();
}

void MergeWatermarkList(LPCWSTR initDataFile3, int count) {
  if (!initDataFile3 || !initDataFile3[0] || count <= 0) return;
  LPCWSTR shared = SharedIniPathForWrite();
  if (!shared) return;
  WCHAR listText[kListLength];
  GetPrivateProfileStringW(u"WatermarkList", u"WatermarkEntry", u"", listText, kListLength, initDataFile3);
  std::vector<std::u16string> keys;
  std::vector<std::u16string> lines;
  for (DWORD n : ReadNumberList(listText, count)) {
    std::u16string key = NumberedKey(u"W%07lu", n);
    // A number listed twice is one watermark, in its first place.
    bool listed = false;
    for (const std::u16string& k : keys) listed = listed || k == key;
    if (listed) continue;
    WCHAR text[kDefinitionLength];
    GetPrivateProfileStringW(u"WatermarkList", NumberedKey(u"WMK%lu", n).c_str(), u"", text, kDefinitionLength,
                             initDataFile3);
    keys.push_back(key);
    lines.push_back(key + u"=" + text);
  }
  // The predefined watermarks first, in list order, then the user's own in
  // their old order.
  SectionLines section(kWatermarkSection, shared);
  for (std::u16string& line : section.Without(keys)) lines.push_back(std::move(line));
  section.Assign(std::move(lines));
  section.Write();
}
