// Private profiles from outside bytes. The input is written as an INI file
// as it is and, re-encoded, as UTF-16; both must read alike (same sections,
// keys, values and numbers), reads into short buffers must stay inside them,
// and writing one key must change that key only.
#include "fuzz_support.h"

#include <win/codepage.h>
#include <win/errors.h>
#include <win/profile.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

using fuzz::Machine;

constexpr size_t kMaxSections = 8, kMaxKeys = 16;
constexpr DWORD kBig = 1 << 14;  // longer answers are cut alike in every reading

struct Reading {
  std::vector<std::u16string> sections;
  // (section, key) -> (value, number); first of each name only.
  std::map<std::pair<std::u16string, std::u16string>, std::pair<std::u16string, UINT>> values;
  bool operator==(const Reading&) const = default;
};

std::vector<std::u16string> SplitList(const WCHAR* buffer, DWORD length) {
  std::vector<std::u16string> items;
  std::u16string current;
  for (DWORD i = 0; i < length; ++i) {
    if (buffer[i]) {
      current += buffer[i];
    } else {
      items.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

std::vector<std::u16string> List(const WCHAR* section, const WCHAR* file) {
  std::vector<WCHAR> buffer(kBig);
  DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), kBig, file);
  FUZZ_CHECK(n <= kBig - 2);
  FUZZ_CHECK(buffer[n] == 0 && (n == 0 || buffer[n - 1] == 0));
  return SplitList(buffer.data(), n);
}

std::u16string Value(const std::u16string& section, const std::u16string& key, const WCHAR* file) {
  std::vector<WCHAR> buffer(kBig);
  DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x1F", buffer.data(), kBig, file);
  FUZZ_CHECK(n < kBig && buffer[n] == 0);
  return std::u16string(buffer.data(), n);
}

// A short buffer gets a cut, terminated answer and nothing past its end.
void ShortReads(const std::u16string& section, const std::u16string& key, const WCHAR* file) {
  for (DWORD size : {1u, 2u, 3u, 5u}) {
    std::vector<WCHAR> buffer(size + 4, 0xABCD);
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.empty() ? nullptr : key.c_str(), u"default", buffer.data(),
                                       size, file);
    FUZZ_CHECK(n <= size - 1);
    FUZZ_CHECK(buffer[n] == 0);
    for (DWORD i = size; i < size + 4; ++i) FUZZ_CHECK(buffer[i] == 0xABCD);
  }
}

Reading Read(const WCHAR* file) {
  Reading r;
  r.sections = List(nullptr, file);
  for (size_t s = 0; s < r.sections.size() && s < kMaxSections; ++s) {
    const std::u16string& section = r.sections[s];
    if (s < 2) ShortReads(section, u"", file);
    std::vector<std::u16string> keys = List(section.c_str(), file);
    for (size_t k = 0; k < keys.size() && k < kMaxKeys; ++k) {
      auto at = std::make_pair(section, keys[k]);
      if (r.values.count(at)) continue;
      UINT number = GetPrivateProfileIntW(section.c_str(), keys[k].c_str(), -7, file);
      r.values[at] = {Value(section, keys[k], file), number};
      if (s < 2 && k < 2) ShortReads(section, keys[k], file);
    }
  }
  return r;
}

std::u16string FromAnsi(const uint8_t* data, size_t size) {
  if (!size) return {};
  const auto* text = reinterpret_cast<const char*>(data);
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0);
  FUZZ_CHECK(n == static_cast<int>(size));
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), out.data(), n);
  return out;
}

std::string AsUtf16File(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

bool HasLineBreak(const std::u16string& s) { return s.find_first_of(u"\r\n") != std::u16string::npos; }

// Names as they come back from the list may not be writable (a NUL cut them,
// or they hold characters a write refuses); those are left alone.
bool Writable(const std::u16string& section) {
  return !section.empty() && !HasLineBreak(section) && section.find(u']') == std::u16string::npos &&
         section.front() != u' ' && section.back() != u' ' && section.front() != u'\t' && section.back() != u'\t';
}

// One new key in the first section (or a new section): every other value
// reads back as before.
void WriteOneKey(const WCHAR* file, const Reading& before) {
  std::u16string section = before.sections.empty() ? u"FuzzSection" : before.sections.front();
  if (!Writable(section)) return;
  const std::u16string key = u"FuzzKey", value = u"written value";
  FUZZ_CHECK(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file));
  FUZZ_CHECK(Value(section, key, file) == value);
  Reading after = Read(file);
  for (const auto& [at, old] : before.values) {
    if (SameName(at.first, section) && SameName(at.second, key)) continue;
    auto now = after.values.find(at);
    // Beyond the limits the reading stops, so a shifted key may fall out.
    if (now == after.values.end()) continue;
    FUZZ_CHECK(now->second == old);
  }
}

// The first question to a file's bytes reads only as far as its answer; it
// must be the answer of the parsed file.
void FirstQuestions(const fuzz::fs::path& folder, std::string_view bytes, const Reading& parsed) {
  const WCHAR* file = u"C:\\Fuzz\\first.ini";
  size_t asked = 0;
  for (const auto& [at, answer] : parsed.values) {
    if (asked++ == 4) break;
    // Other bytes in between, so that these are new to the reader again.
    fuzz::WriteHostFile(folder / "first.ini", "");
    FUZZ_CHECK(List(nullptr, file).empty());
    fuzz::WriteHostFile(folder / "first.ini", bytes);
    FUZZ_CHECK(Value(at.first, at.second, file) == answer.first);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Machine& machine = Machine::Get();
  const fuzz::fs::path folder = machine.drive() / "Fuzz";
  const WCHAR* asIs = u"C:\\Fuzz\\as-is.ini";
  const WCHAR* wide = u"C:\\Fuzz\\wide.ini";
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteHostFile(folder / "as-is.ini", bytes);
  Reading plain = Read(asIs);
  FirstQuestions(folder, bytes, plain);
  bool marked = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  if (!marked) {
    // The same text in the other encoding reads the same.
    fuzz::WriteHostFile(folder / "wide.ini", AsUtf16File(FromAnsi(data, size)));
    FUZZ_CHECK(Read(wide) == plain);
    WriteOneKey(wide, plain);
  }
  WriteOneKey(asIs, plain);
  return 0;
}
