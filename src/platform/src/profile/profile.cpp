/*
 * Answers the private-profile calls: it reads single values, name lists and whole sections of INI
 * files and writes them back. Each entry point turns its raw strings into optional names, so that
 * a null argument stays distinct from an empty one, and the file name into a host path. A read
 * gathers an Answer, which is then cut to the caller's buffer; a write checks its text first and
 * then hands an edit to UpdateIniFile. The W and A calls share templates and work in UTF-16,
 * converting only on the way in and out. Errors travel through the last error, beside the returned
 * count, number or FALSE.
 */
#include "base/faults.h"
#include "files/machine.h"
#include "profile/ini_file.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/profile.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using winplat::detail::IniDocument;

namespace {

using Name = std::optional<std::u16string>;

// Null must survive as nullopt: Query lists sections or keys for a null name, and WriteString
// deletes for one, while an empty string is an ordinary name.
Name NameOf(LPCWSTR text) { return text ? Name(std::u16string(text)) : std::nullopt; }
Name NameOf(LPCSTR text) { return text ? Name(winplat::detail::AnsiToUtf16(text)) : std::nullopt; }

// Names are looked up and written without their surrounding blanks, since
// those are not part of a name once it is in the file.
Name Trimmed(Name name) {
  if (name) name = std::u16string(winplat::detail::TrimBlanks(*name));
  return name;
}

struct HostFile {
  fs::path path;
  DWORD error = 0;
};

// A name without a folder is in the Windows folder, which a write creates
// when the machine does not have it yet (Windows always has it).
HostFile ResolveProfilePath(const Name& fileName, bool forWrite) {
  // There is no fallback file: a null or empty name fails both reads and writes.
  if (!fileName || fileName->empty()) return {{}, ERROR_INVALID_PARAMETER};
  std::u16string windowsPath = *fileName;
  // "app.ini" becomes "C:\Windows\app.ini", while "sub\app.ini" and "C:app.ini" go on to
  // ResolveWindowsPath as they are.
  if (windowsPath.find_first_of(u"\\/:") == std::u16string::npos) {
    if (forWrite) {
      auto folder = winplat::detail::ResolveWindowsPath(u"C:\\Windows");
      std::error_code ec;
      // The error code keeps create_directories from throwing. A folder that could not be made
      // shows up later, when UpdateIniFile opens it.
      if (folder) fs::create_directories(folder.path, ec);
    }
    windowsPath = u"C:\\Windows\\" + windowsPath;
  }
  auto resolved = winplat::detail::ResolveWindowsPath(windowsPath);
  if (!resolved) return {{}, resolved.error};
  return {resolved.path, 0};
}

// What a read produced: one string, or a list of strings.
struct Answer {
  // When this is false, items must hold exactly one string, because CopyAnswer takes the front
  // without looking.
  bool isList = false;
  std::vector<std::u16string> items;
  DWORD error = 0;
};

// A default also comes with an error, so the caller gets usable text and the reason together. A
// null default becomes the empty string, and "abc  " becomes "abc". The copy is made within this
// expression because value_or returns a temporary.
Answer DefaultAnswer(const Name& defaultValue, DWORD error) {
  return {false, {std::u16string(winplat::detail::TrimTrailingBlanks(defaultValue.value_or(u"")))}, error};
}

// The null arguments pick the kind of answer: section and key give one value, a section alone
// gives its key names, and no section gives the section names, whatever the key is.
Answer Query(const Name& section, const Name& key, const Name& defaultValue, const Name& fileName) {
  HostFile file = ResolveProfilePath(fileName, false);
  // One value needs no whole document: most files are asked for one key.
  if (section && key) {
    if (file.error) return DefaultAnswer(defaultValue, file.error);
    auto read = winplat::detail::ReadIniValue(file.path, *section, *key);
    if (read.error) return DefaultAnswer(defaultValue, read.error);
    // The file was read but has no such section or key. That gives the same error code as a
    // missing file, along with the default.
    if (!read.value) return DefaultAnswer(defaultValue, ERROR_FILE_NOT_FOUND);
    return {false, {std::move(*read.value)}, 0};
  }
  auto loaded =
      file.error ? winplat::detail::IniLoadResult{nullptr, file.error} : winplat::detail::LoadIniFile(file.path);
  if (!section) {
    // A missing file has no sections: the list is empty.
    return {true, loaded.document ? loaded.document->SectionNames() : std::vector<std::u16string>{}, loaded.error};
  }
  if (!loaded.document) return DefaultAnswer(defaultValue, loaded.error);
  auto keys = loaded.document->KeyNames(*section);
  if (!keys) return DefaultAnswer(defaultValue, ERROR_FILE_NOT_FOUND);
  return {true, std::move(*keys), 0};
}

// Cuts the text to the buffer and always ends it with a NUL, which the result does not count:
// "hello" in a buffer of 4 leaves "hel" and returns 3. A size of 0 has to leave first, since size
// - 1 would wrap.
template <class Char>
DWORD CopyString(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t length = std::min<size_t>(text.size(), size - 1);
  text.copy(buffer, length);
  buffer[length] = 0;
  return static_cast<DWORD>(length);
}

// Each item ends with a NUL and the list with another; a list that does not
// fit is cut and still ends with two NULs.
template <class Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // There is room for one NUL only, and size - 2 further down would wrap.
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::basic_string<Char> joined;
  for (const auto& item : items) {
    joined += item;
    joined += Char(0);
  }
  // The items "a" and "bc" join to 5 characters with their NULs, so they need a buffer of 6, and 5
  // is returned.
  if (joined.size() + 1 <= size) {
    joined.copy(buffer, joined.size());
    buffer[joined.size()] = 0;
    // An empty list has no item NUL to stand before the final one, so the second is written here.
    // The size is at least 2 by now.
    if (joined.empty()) buffer[1] = 0;
    return static_cast<DWORD>(joined.size());
  }
  // The same 5 characters in a buffer of 5 are cut to the first 3, followed by two NULs, and 3 is
  // returned. A caller recognises a cut list by a result of size - 2.
  joined.copy(buffer, size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

DWORD CopyAnswer(const Answer& answer, LPWSTR buffer, DWORD size) {
  return answer.isList ? CopyList(answer.items, buffer, size) : CopyString(answer.items.front(), buffer, size);
}

// Items are converted before they are measured, so the size and the returned count are in ANSI
// bytes, not UTF-16 units.
DWORD CopyAnswer(const Answer& answer, LPSTR buffer, DWORD size) {
  std::vector<std::string> narrow;
  for (const auto& item : answer.items) narrow.push_back(winplat::detail::Utf16ToAnsi(item));
  return answer.isList ? CopyList(narrow, buffer, size) : CopyString(narrow.front(), buffer, size);
}

template <class Char>
DWORD GetString(const char* function, const Char* app, const Char* key, const Char* def, Char* buffer, DWORD size,
                const Char* file) {
  // An injected fault leaves its code in the last error; it is read back here so that the caller
  // gets the default, as after a real failed read.
  Answer answer = winplat::detail::FailNow(function)
                      ? DefaultAnswer(NameOf(def), GetLastError())
                      : Query(Trimmed(NameOf(app)), Trimmed(NameOf(key)), NameOf(def), NameOf(file));
  DWORD copied = CopyAnswer(answer, buffer, size);
  // Set after the copy, so that nothing done while converting can replace it. A successful read
  // does not reset the last error.
  if (answer.error) SetLastError(answer.error);
  return copied;
}

// Blanks, a sign and decimal digits; the rest of the text does not count.
UINT ParseLeadingInt(std::u16string_view text) {
  // "12abc" gives 12, "abc" and a lone sign give 0, and "-5" gives 4294967291, which a caller
  // reads as -5 once it is cast to INT.
  text = winplat::detail::TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  UINT value = 0;  // wraps on overflow, as the unsigned result type does
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<UINT>(c - u'0');
  }
  return negative ? 0u - value : value;
}

// The number to fall back on never goes through Query: a missing key comes back as an empty
// string, and that selects nDefault. A key that is present with an empty value therefore gives
// nDefault too, while text without digits gives 0.
template <class Char>
UINT GetInt(const char* function, const Char* app, const Char* key, INT nDefault, const Char* file) {
  if (winplat::detail::FailNow(function)) return static_cast<UINT>(nDefault);
  Answer answer = Query(Trimmed(NameOf(app)), Trimmed(NameOf(key)), std::nullopt, NameOf(file));
  if (answer.error) SetLastError(answer.error);
  if (answer.items.empty() || answer.items.front().empty()) return static_cast<UINT>(nDefault);
  return ParseLeadingInt(answer.items.front());
}

bool HasLineBreak(const Name& text) { return text && text->find_first_of(u"\r\n") != std::u16string::npos; }

// What would not read back as written, and could change other keys.
bool IsWritable(const Name& section, const Name& key, const Name& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section && section->find(u']') != std::u16string::npos) return false;
  // Only the first character is tested for '[' and ';', so the key must already be trimmed. A
  // value may contain '=', since a line is split at its first one.
  if (key && (key->find(u'=') != std::u16string::npos || key->starts_with(u'[') || key->starts_with(u';')))
    return false;
  return true;
}

// Returns false so that a caller can set the error and leave in one statement; it converts to
// FALSE in the BOOL functions.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

template <class Char>
BOOL WriteString(const char* function, const Char* app, const Char* key, const Char* value, const Char* fileName) {
  if (winplat::detail::FailNow(function)) return FALSE;
  // With everything null Windows flushes its cache; writes here are never
  // cached.
  if (!app && !key && !value) return TRUE;
  Name section = Trimmed(NameOf(app)), keyName = Trimmed(NameOf(key)), text = NameOf(value);
  // Checked before the path is resolved, because resolving for a write may create the Windows
  // folder.
  if (!section || !IsWritable(section, keyName, text)) return Fail(ERROR_INVALID_PARAMETER);
  HostFile file = ResolveProfilePath(NameOf(fileName), true);
  if (file.error) return Fail(file.error);
  // A null key deletes the section even when a value is given, and a null value deletes the key.
  // The edit may run more than once, so it must not move from the captured strings. An edit that
  // reports no change returns 0 and counts as success.
  DWORD error = winplat::detail::UpdateIniFile(file.path, [&](IniDocument& doc) {
    if (!keyName) return doc.DeleteSection(*section);
    if (!text) return doc.DeleteKey(*section, *keyName);
    return doc.SetValue(*section, *keyName, *text);
  });
  return error ? Fail(error) : TRUE;
}

// The key lines of a section; an empty list when the file or the section is
// missing.
Answer QueryEntries(const Name& section, const Name& fileName) {
  // The section must not be null here; GetPrivateProfileSectionW rejects that before calling.
  HostFile file = ResolveProfilePath(fileName, false);
  auto loaded =
      file.error ? winplat::detail::IniLoadResult{nullptr, file.error} : winplat::detail::LoadIniFile(file.path);
  if (!loaded.document) return {true, {}, loaded.error};
  auto entries = loaded.document->Entries(*section);
  if (!entries) return {true, {}, ERROR_FILE_NOT_FOUND};
  return {true, std::move(*entries), 0};
}

// The lines of a section's new content, each ended by a NUL and the list by
// another; nullopt when one would read back as something else than a key.
std::optional<std::vector<std::u16string>> SectionLines(const Name& section, LPCWSTR list) {
  std::vector<std::u16string> lines;
  // Steps over each item and its NUL: in "a=1", "b=2" the second item starts 4 characters after
  // the first. An empty item ends the list, so the caller's text must close with two NULs.
  for (LPCWSTR item = list; *item; item += lines.back().size() + 1) {
    lines.emplace_back(item);
    // This view points into the vector's last string and holds only until the next emplace_back.
    std::u16string_view line = lines.back();
    size_t eq = line.find(u'=');
    // Without '=' the whole line is the key and there is no value. The trimmed key is for checking
    // only; the line is kept as the caller wrote it.
    Name key = std::u16string(winplat::detail::TrimBlanks(line.substr(0, eq)));
    Name value = eq == std::u16string_view::npos ? Name() : Name(std::u16string(line.substr(eq + 1)));
    // One bad line, such as "=x" or ";note", rejects the whole list, so a section is never
    // replaced in part.
    if (key->empty() || !IsWritable(section, key, value)) return std::nullopt;
  }
  return lines;
}

}  // namespace

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (winplat::detail::FailNow("GetPrivateProfileSectionW")) return CopyList<WCHAR>({}, lpReturnedString, nSize);
  Name section = Trimmed(NameOf(lpAppName));
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CopyList<WCHAR>({}, lpReturnedString, nSize);
  }
  Answer answer = QueryEntries(section, NameOf(lpFileName));
  DWORD copied = CopyAnswer(answer, lpReturnedString, nSize);
  if (answer.error) SetLastError(answer.error);
  return copied;
}

// A null list is refused, not taken as a request to delete the section. Names and lines are all
// checked before the file is touched.
BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (winplat::detail::FailNow("WritePrivateProfileSectionW")) return FALSE;
  Name section = Trimmed(NameOf(lpAppName));
  if (!section || !lpString || !IsWritable(section, std::nullopt, std::nullopt)) return Fail(ERROR_INVALID_PARAMETER);
  auto lines = SectionLines(section, lpString);
  if (!lines) return Fail(ERROR_INVALID_PARAMETER);
  HostFile file = ResolveProfilePath(NameOf(lpFileName), true);
  if (file.error) return Fail(file.error);
  DWORD error =
      winplat::detail::UpdateIniFile(file.path, [&](IniDocument& doc) { return doc.ReplaceSection(*section, *lines); });
  return error ? Fail(error) : TRUE;
}

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  return GetString("GetPrivateProfileStringW", lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  return GetString("GetPrivateProfileStringA", lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  return GetInt("GetPrivateProfileIntW", lpAppName, lpKeyName, nDefault, lpFileName);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  return GetInt("GetPrivateProfileIntA", lpAppName, lpKeyName, nDefault, lpFileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return WriteString("WritePrivateProfileStringW", lpAppName, lpKeyName, lpString, lpFileName);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return WriteString("WritePrivateProfileStringA", lpAppName, lpKeyName, lpString, lpFileName);
}
