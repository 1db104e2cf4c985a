/*
 * Converts overlay definitions between INI entries and a linked list of global memory nodes, and
 * edits that list and a job's four in-use slots. Loading parses each entry into a local record and
 * appends a node only when the entry is valid and its id is new; saving rewrites the section from
 * the nodes. The text checks used on loading return message ids, 0 meaning accepted. A node is
 * locked only while it is read or filled, and its next link is fetched before the unlock.
 */
#include "overlays_list.h"

#include "module_paths.h"
#include "page_list.h"

#include <win/memory.h>
#include <win/profile.h>
#include <win/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kSectionNameId = 2044;
constexpr DWORD kKeyListChars = 8192;
constexpr int kMostFormNumbers = 3;

// Zero-fills the whole array, then copies at most N - 1 characters, so the result is terminated
// whatever the length of the source. Into a 32-character array, a 40-character text is cut to 31.
template <size_t N>
void CopyCut(WCHAR (&to)[N], const std::u16string& from) {
  size_t n = std::min(from.size(), N - 1);
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from.data(), n * sizeof(WCHAR));
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// The fields a user sets, copied into a node whose links stay its own.
void CopyFields(OverlayRecord& to, const OverlayRecord& from) {
  // The bounded search for the terminator keeps the read within the field even when the source has
  // no null in it. The id is not copied; callers that fill a new node set it themselves.
  CopyCut(to.name, std::u16string(from.name, std::find(from.name, from.name + kOverlayNameLength, u'\0')));
  CopyCut(to.formNumbers, std::u16string(from.formNumbers, std::find(from.formNumbers, from.formNumbers + 31, u'\0')));
  to.pageMode = from.pageMode;
  CopyCut(to.customPages, std::u16string(from.customPages, std::find(from.customPages, from.customPages + 255, u'\0')));
}

// One bit, written as the dialogs write it: no sign, no leading zero.
DWORD ParseId(LPCWSTR key) {
  // The first digit must be 1 to 9, which turns away an empty key, "0", "-1" and "08" alike.
  if (!key || key[0] < u'1' || key[0] > u'9') return 0;
  unsigned long long v = 0;
  for (LPCWSTR p = key; *p; ++p) {
    // Stops at a twelfth digit, so v stays far below the 64-bit limit and cannot wrap round to a
    // valid id.
    if (*p < u'0' || *p > u'9' || p - key > 10) return 0;
    v = v * 10 + static_cast<unsigned>(*p - u'0');
  }
  // A power of two shares no bit with its predecessor: 8 & 7 is 0, so "8" passes, while 6 & 5 is
  // 4, so "6" is refused. The highest id is 0x80000000, bit 31.
  if (v > 0x80000000ull || (v & (v - 1))) return 0;
  return static_cast<DWORD>(v);
}

std::vector<std::u16string> SectionKeys(LPCWSTR section, LPCWSTR iniPath) {
  std::vector<WCHAR> buffer(kKeyListChars);
  // With a null key name the call returns the section's key names, each ended by a null and the
  // last followed by a second null. The loop below stops at that empty name or at the returned
  // length.
  DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), kKeyListChars, iniPath);
  std::vector<std::u16string> keys;
  for (DWORD i = 0; i < n && buffer[i];) {
    std::u16string key(buffer.data() + i);
    i += static_cast<DWORD>(key.size()) + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<std::u16string> SplitAtMarks(const std::u16string& value) {
  // Starts with one field, so even an empty value yields one. "Logo!5!0!" gives four: "Logo", "5",
  // "0" and an empty one.
  std::vector<std::u16string> fields(1);
  for (char16_t c : value) {
    if (c == u'!')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

}  // namespace

// Checks the characters first, then collects the numbers, and writes the output only on success. "
// 007, 12" becomes "7,12"; a text of blanks and commas alone reaches kNoFormNumber.
UINT NormalizeFormNumbers(LPCWSTR text, WCHAR (&normalized)[32]) {
  if (!text || !text[0]) return kFormNumbersEmpty;
  for (LPCWSTR p = text; *p; ++p)
    if (!(*p >= u'0' && *p <= u'9') && *p != u' ' && *p != u',') return kFormNumbersBadCharacter;
  std::vector<DWORD> numbers;
  for (LPCWSTR p = text; *p;) {
    if (*p < u'0' || *p > u'9') {
      ++p;
      continue;
    }
    DWORD v = 0;
    // Clamping at 32768 after each digit keeps a long run of digits from overflowing while still
    // marking it as too large: "99999" ends at 32768 and is refused below.
    for (; *p >= u'0' && *p <= u'9'; ++p) v = std::min<DWORD>(v * 10 + (*p - u'0'), kLargestFormNumber + 1);
    if (v > kLargestFormNumber) return kFormNumberTooLarge;
    numbers.push_back(v);
  }
  if (numbers.size() > size_t(kMostFormNumbers)) return kTooManyFormNumbers;
  if (numbers.empty()) return kNoFormNumber;
  std::u16string out;
  for (DWORD v : numbers) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%s%lu", out.empty() ? "" : ",", static_cast<unsigned long>(v));
    out += Ascii(digits);
  }
  CopyCut(normalized, out);
  return 0;
}

UINT NormalizeOverlayPages(LPCWSTR text, WCHAR (&normalized)[256]) {
  std::u16string given = text ? text : u"";
  // An overlong text is refused here because CopyCut would otherwise cut it silently into a
  // different page list.
  if (given.size() > size_t(kOverlayPagesLength)) return kPagesBadSyntax;
  WCHAR work[kPageListTextLength] = {};
  CopyCut(work, given);
  // NormalizePageList works in place on the larger work buffer. Empty text bypasses it and counts
  // as accepted.
  SHORT result = work[0] ? NormalizePageList(work) : kPageListOk;
  if (result == kPageListOutOfRange) return kPagesTooHigh;
  if (result != kPageListOk) return kPagesBadSyntax;
  CopyCut(normalized, work);
  return 0;
}

std::u16string OverlaySectionName() {
  WCHAR name[64] = {};
  if (LoadStringW(GetPluginModule(), kSectionNameId, name, 64) > 0) return name;
  return u"Defined Overlay";
}

bool ParseOverlayEntry(LPCWSTR key, LPCWSTR value, OverlayRecord& r) {
  // The reset below would wipe the links too, so they are saved and put back. After a false return
  // the record's other fields may be partly filled.
  GlobalMemListLinks links = r.links;
  r = OverlayRecord{};
  r.links = links;
  r.id = ParseId(key);
  std::u16string text = value ? value : u"";
  text.resize(std::min(text.size(), size_t(kOverlayValueLength)));
  std::vector<std::u16string> fields = SplitAtMarks(text);
  if (!r.id || fields.size() < 3 || fields[0].empty()) return false;
  CopyCut(r.name, fields[0]);
  if (NormalizeFormNumbers(fields[1].c_str(), r.formNumbers) != 0) return false;
  const std::u16string& mode = fields[2];
  // Only a single digit 0 to 4 counts as a mode; "12" or "7" becomes 0.
  r.pageMode = mode.size() == 1 && mode[0] >= u'0' && mode[0] <= u'4' ? DWORD(mode[0] - u'0') : 0;
  WCHAR pages[256] = {};
  // Custom pages count only with exactly four fields, so a further mark inside the pages
  // disqualifies them. Key "4" with "Logo!5!4!" has mode 4 but empty pages, and so ends with mode
  // 0.
  bool goodPages = fields.size() == 4 && NormalizeOverlayPages(fields[3].c_str(), pages) == 0 && pages[0];
  if (r.pageMode == kOverlayCustomPages && goodPages)
    CopyCut(r.customPages, pages);
  else if (r.pageMode == kOverlayCustomPages)
    r.pageMode = 0;
  return true;
}

std::u16string FormatOverlayValue(const OverlayRecord& r) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "!%lu!", static_cast<unsigned long>(r.pageMode));
  std::u16string v = std::u16string(r.name) + u"!" + std::u16string(r.formNumbers) + Ascii(mode) + r.customPages;
  // With fields at their limits and a one-digit mode the value has 63 + 1 + 31 + 3 + 255 = 353
  // characters, well under the 511 kept here.
  if (v.size() > size_t(kOverlayValueLength)) v.resize(kOverlayValueLength);
  return v;
}

int LoadOverlayList(GlobalMemList* list, LPCWSTR iniPath) {
  ListClear(list);
  // Set before the first ListAddTail, which is given no size of its own.
  list->nodeSize = sizeof(OverlayRecord);
  std::u16string section = OverlaySectionName();
  for (const std::u16string& key : SectionKeys(section.c_str(), iniPath)) {
    WCHAR value[kOverlayValueLength + 1] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, kOverlayValueLength + 1, iniPath);
    OverlayRecord entry{};
    // The first entry with an id wins; later ones are skipped before a node is allocated for them.
    if (!ParseOverlayEntry(key.c_str(), value, entry) || FindOverlayDefinition(list, entry.id)) continue;
    HGLOBAL node = ListAddTail(list);
    if (!node) return 1;
    auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
    if (!r) return 1;
    r->id = entry.id;
    CopyFields(*r, entry);
    GlobalUnlock(node);
  }
  return 0;
}

void SaveOverlayList(GlobalMemList* list, LPCWSTR iniPath) {
  std::u16string section = OverlaySectionName();
  // A null key deletes the whole section, so keys of removed definitions do not survive the
  // rewrite.
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, iniPath);
  for (HGLOBAL node = list->first; node;) {
    auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
    if (!r) return;
    HGLOBAL next = r->links.next;
    char key[16];
    std::snprintf(key, sizeof key, "%lu", static_cast<unsigned long>(r->id));
    WritePrivateProfileStringW(section.c_str(), Ascii(key).c_str(), FormatOverlayValue(*r).c_str(), iniPath);
    GlobalUnlock(node);
    node = next;
  }
}

HGLOBAL FindOverlayDefinition(GlobalMemList* list, DWORD id) {
  // Id 0 ends the loop at once, since 0 stands for "no overlay". The node is returned unlocked,
  // and callers lock it again to use it.
  for (HGLOBAL node = list->first; node && id;) {
    auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
    if (!r) return nullptr;
    HGLOBAL next = r->links.next;
    bool same = r->id == id;
    GlobalUnlock(node);
    if (same) return node;
    node = next;
  }
  return nullptr;
}

DWORD FreeOverlayId(GlobalMemList* list) {
  // With ids 1, 2 and 8 taken, bit 2 is the first miss and 4 is returned.
  for (int bit = 0; bit < kMostOverlayDefinitions; ++bit)
    if (!FindOverlayDefinition(list, DWORD(1) << bit)) return DWORD(1) << bit;
  return 0;
}

DWORD AddOverlayDefinition(GlobalMemList* list, const OverlayRecord& record) {
  DWORD id = FreeOverlayId(list);
  if (!id) return 0;
  HGLOBAL node = ListAddTail(list);
  auto* r = node ? static_cast<OverlayRecord*>(GlobalLock(node)) : nullptr;
  if (!r) {
    // Takes the fresh node out again when it cannot be locked, so no node without an id stays in
    // the list.
    if (node) ListRemove(list, node);
    return 0;
  }
  r->id = id;
  CopyFields(*r, record);
  GlobalUnlock(node);
  return id;
}

bool ChangeOverlayDefinition(GlobalMemList* list, DWORD id, const OverlayRecord& record) {
  HGLOBAL node = FindOverlayDefinition(list, id);
  auto* r = node ? static_cast<OverlayRecord*>(GlobalLock(node)) : nullptr;
  if (!r) return false;
  // Id and links are left as they are, so slots naming this id now refer to the new fields.
  CopyFields(*r, record);
  GlobalUnlock(node);
  return true;
}

bool RemoveOverlayDefinition(GlobalMemList* list, DWORD id) {
  HGLOBAL node = FindOverlayDefinition(list, id);
  return node && ListRemove(list, node);
}

bool IsOverlayInUse(const DWORD (&slots)[4], DWORD id) {
  return id && std::find(std::begin(slots), std::end(slots), id) != std::end(slots);
}

bool PutOverlayInUse(DWORD (&slots)[4], DWORD id) {
  // Keeps an id from filling two slots. The id must not be 0, which marks an empty slot.
  if (IsOverlayInUse(slots, id)) return false;
  for (DWORD& slot : slots)
    if (!slot) {
      slot = id;
      return true;
    }
  return false;
}

void TakeOverlayOutOfUse(DWORD (&slots)[4], DWORD id) {
  if (!id) return;
  // Closes the gap, then clears the tail: taking 4 out of {1, 4, 2, 8} first leaves {1, 2, 8, 8},
  // and the fill makes it {1, 2, 8, 0}.
  DWORD* end = std::remove(std::begin(slots), std::end(slots), id);
  std::fill(end, std::end(slots), DWORD{0});
}
