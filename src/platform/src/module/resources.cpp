// Resource lookups over the compiled resource block of a module. The block
// comes from a library file, so every offset in it is checked before use.
#include "base/faults.h"
#include "files/machine.h"
#include "module/loader.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/resource.h>
#include <winplat/resource_blob.h>

#include <cstring>
#include <optional>
#include <span>
#include <string_view>

using namespace winplat::detail;
namespace blob = winplat::resblob;

namespace {

// Finds resources by walking a module's block through three tables, from types to names to
// language entries, and a language entry locates the bytes. Block does the bounds checks,
// FindLanguages does the walk and Find picks one language. The HRSRC handed out is the address of
// the chosen language entry, and EntryOf checks it against the module's block again before
// LoadResource, SizeofResource or LoadStringW reads through it. LoadResource returns a pointer
// into the block itself, not a copy. A Block must pass Valid before its Types are read.
class Block {
 public:
  explicit Block(const ResourceBlock& b) : data_(b.data), size_(b.size) {}

  // Offsets are checked against the alignment of what they point to, which
  // holds only when the block itself starts aligned, as the compiler puts it.
  bool Valid() const {
    if (reinterpret_cast<uintptr_t>(data_) % blob::kDataAlignment) return false;
    const auto* h = At<blob::Header>(0);
    // At gives null for a block too small for a header. A totalSize above the size at hand means
    // the block was cut short, and it is refused whole.
    return h && std::memcmp(h->magic, blob::kMagic, sizeof(blob::kMagic)) == 0 && h->totalSize <= size_;
  }
  // Call only after Valid has returned true: the header pointer is used here without a null check.
  std::span<const blob::Entry> Types() const {
    const auto* h = At<blob::Header>(0);
    return Array<blob::Entry>(h->typesOffset, h->typeCount);
  }
  // A table that does not fit in the block reads as empty, so a lookup in it ends as "not found"
  // and a loop over it does nothing.
  template <class T>
  std::span<const T> Array(uint32_t offset, uint32_t count) const {
    const T* first = At<T>(offset, count);
    return first ? std::span<const T>(first, count) : std::span<const T>();
  }
  // A name is a 16-bit length in UTF-16 units followed by that many units, so the view has no
  // terminator to rely on.
  std::optional<std::u16string_view> NameAt(uint32_t offset) const {
    const auto* length = At<uint16_t>(offset);
    if (!length) return std::nullopt;
    const auto* chars = At<char16_t>(offset + 2, *length);
    if (!chars) return std::nullopt;
    return std::u16string_view(chars, *length);
  }
  // The resource's bytes, or null when its entry points outside the block or
  // off the alignment every resource is stored at: callers read the data as
  // WCHARs and structures, which a damaged file must not misalign.
  const uint8_t* DataOf(const blob::LanguageEntry& e) const {
    if (e.dataOffset % blob::kDataAlignment) return nullptr;
    return At<uint8_t>(e.dataOffset, e.dataSize);
  }
  // Tests one byte only, so a caller with a larger object must test its last byte too. Subtracting
  // first avoids an end address that could wrap.
  bool Holds(const void* p) const {
    auto at = reinterpret_cast<uintptr_t>(p), first = reinterpret_cast<uintptr_t>(data_);
    return data_ && at >= first && at - first < size_;
  }

 private:
  template <class T>
  const T* At(uint64_t offset, uint64_t count = 1) const {
    // Dividing the remaining size, rather than multiplying count by sizeof(T), keeps a huge count
    // from overflowing past the check. The offset test comes first so that size_ - offset cannot
    // go below zero.
    if (!data_ || offset > size_ || count > (size_ - offset) / sizeof(T) || offset % alignof(T)) return nullptr;
    return reinterpret_cast<const T*>(data_ + offset);
  }
  const uint8_t* data_;
  size_t size_;
};

// A resource id: MAKEINTRESOURCE, "#123" or a name.
struct Id {
  bool byId = false;
  WORD id = 0;
  std::u16string_view name;
};

// "#123" gives the id 123. "#70000" is over 0xFFFF and "#12a" has a letter, so both stay names, as
// does a lone "#".
Id IdOf(LPCWSTR r) {
  if (IS_INTRESOURCE(r)) return {true, LOWORD(r), {}};
  std::u16string_view text(r);
  if (text.size() > 1 && text[0] == u'#') {
    unsigned value = 0;
    // Six characters are enough for "#65535"; the limit also means a value that wrapped in the
    // loop is not used.
    bool digits = text.size() <= 6;
    for (char16_t c : text.substr(1)) {
      digits = digits && c >= u'0' && c <= u'9';
      value = value * 10 + (c - u'0');
    }
    if (digits && value <= 0xFFFF) return {true, static_cast<WORD>(value), {}};
  }
  return {false, 0, text};
}

bool Matches(const Block& b, const blob::Entry& e, const Id& id) {
  // Offset 0 is where the header lies, so it serves as the mark of an entry known by number.
  // Numbers and names do not match each other.
  if (e.nameOffset == 0) return id.byId && e.id == id.id;
  if (id.byId) return false;
  auto name = b.NameAt(e.nameOffset);
  return name && EqualsNoCase(*name, id.name);
}

const blob::Entry* FindEntry(const Block& b, std::span<const blob::Entry> entries, LPCWSTR r) {
  // Null would otherwise pass IS_INTRESOURCE and be looked up as id 0.
  if (!r) return nullptr;
  Id id = IdOf(r);
  for (const auto& e : entries) {
    if (Matches(b, e, id)) return &e;
  }
  return nullptr;
}

// The span points into the module's memory, not into the Block beside it, so the pair can be
// copied and returned freely.
struct Languages {
  Block block;
  std::span<const blob::LanguageEntry> entries;
};

// The languages of one resource; fails with the last error Windows gives.
std::optional<Languages> FindLanguages(HMODULE module, LPCWSTR type, LPCWSTR name) {
  ResourceBlock raw;
  if (!ResourceBlockOf(module, raw)) return std::nullopt;
  Block b(raw);
  if (!b.Valid()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  const blob::Entry* t = FindEntry(b, b.Types(), type);
  if (!t) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  const blob::Entry* n = FindEntry(b, b.Array<blob::Entry>(t->childrenOffset, t->count), name);
  if (!n) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return Languages{b, b.Array<blob::LanguageEntry>(n->childrenOffset, n->count)};
}

const blob::LanguageEntry* WithLanguage(const Languages& l, WORD language) {
  for (const auto& e : l.entries) {
    if (e.language == language) return &e;
  }
  return nullptr;
}

// For a UI language of 0x0C07 the tries are 0x0C07, 0x0407, 0x0007, 0x0000, then the user locale's
// language, then 0x0409. When none is there the first entry is taken, so null comes back only for
// an empty list.
const blob::LanguageEntry* InDefaultOrder(const Languages& l) {
  LANGID ui = UserUILanguage();
  const WORD order[] = {ui,
                        static_cast<WORD>(MAKELANGID(PRIMARYLANGID(ui), SUBLANG_DEFAULT)),
                        static_cast<WORD>(MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL)),
                        static_cast<WORD>(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
                        LANGIDFROMLCID(UserLocale()),
                        static_cast<WORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT))};
  for (WORD language : order) {
    if (const auto* e = WithLanguage(l, language)) return e;
  }
  return l.entries.empty() ? nullptr : &l.entries.front();
}

// The cast drops const because HRSRC is not a const pointer; the entry is not written through it.
// Null stays a null handle.
HRSRC ToHandle(const blob::LanguageEntry* e) { return reinterpret_cast<HRSRC>(const_cast<blob::LanguageEntry*>(e)); }

// The entry behind a handle, when it lies in the module's block.
const blob::LanguageEntry* EntryOf(HMODULE module, HRSRC info, Block* out = nullptr) {
  ResourceBlock raw;
  if (!ResourceBlockOf(module, raw)) return nullptr;
  Block b(raw);
  const auto* e = reinterpret_cast<const blob::LanguageEntry*>(info);
  // The order matters: both ends of the entry must lie in the block before DataOf reads its
  // fields. The second Holds tests the entry's last byte.
  if (!info || !b.Holds(e) || !b.Holds(reinterpret_cast<const uint8_t*>(e + 1) - 1) || !b.DataOf(*e)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (out) *out = b;
  return e;
}

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  auto languages = FindLanguages(module, type, name);
  if (!languages) return nullptr;
  const blob::LanguageEntry* e = nullptr;
  // The neutral language asks for the default search order. Another language is tried exactly and
  // then as its primary language alone, so 0x0C07 falls back to 0x0007 and no further.
  if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) {
    e = InDefaultOrder(*languages);
  } else {
    e = WithLanguage(*languages, language);
    if (!e) e = WithLanguage(*languages, MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL));
  }
  if (!e) SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
  return ToHandle(e);
}

}  // namespace

namespace winplat::detail {

// Returns how many bytes remain from p to the end of the resource holding it, or 0 when p is in
// none. A pointer 30 bytes into a 100-byte resource gives 70.
size_t ResourceBytesFrom(const void* p) {
  auto at = reinterpret_cast<uintptr_t>(p);
  for (const ResourceBlock& raw : AllResourceBlocks()) {
    Block b(raw);
    if (!b.Valid() || !b.Holds(p)) continue;
    for (const auto& type : b.Types())
      for (const auto& name : b.Array<blob::Entry>(type.childrenOffset, type.count))
        for (const auto& lang : b.Array<blob::LanguageEntry>(name.childrenOffset, name.count)) {
          const uint8_t* data = b.DataOf(lang);
          if (!data) continue;
          auto first = reinterpret_cast<uintptr_t>(data);
          // The end is exclusive, so an empty resource matches no pointer.
          if (at >= first && at < first + lang.dataSize) return first + lang.dataSize - at;
        }
  }
  return 0;
}

}  // namespace winplat::detail

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (FailNow("FindResourceW")) return nullptr;
  // This function takes the name before the type, while Find and FindResourceExW take the type
  // first.
  return Find(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (FailNow("FindResourceExW")) return nullptr;
  return Find(hModule, lpType, lpName, wLanguage);
}

BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                   LONG_PTR lParam) {
  if (FailNow("EnumResourceLanguagesW")) return FALSE;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto languages = FindLanguages(hModule, lpType, lpName);
  if (!languages) return FALSE;
  for (const auto& e : languages->entries) {
    // A callback that returns FALSE ends the walk and makes the whole call fail with its own error
    // code. With no entries the callback is not called and the result is TRUE.
    if (!lpEnumFunc(hModule, lpType, lpName, e.language, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (FailNow("LoadResource")) return nullptr;
  // A placeholder that EntryOf replaces on success; it is read only when an entry came back.
  Block b({});
  const auto* e = EntryOf(hModule, hResInfo, &b);
  return e ? const_cast<uint8_t*>(b.DataOf(*e)) : nullptr;
}

// LoadResource already returns the address of the bytes, so there is nothing left to lock.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const auto* e = EntryOf(hModule, hResInfo);
  // An empty resource also gives 0; only a failure sets the last error.
  return e ? e->dataSize : 0;
}

// LoadResource allocates nothing, so there is nothing to free. FALSE is this function's value for
// success.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (FailNow("LoadStringW")) return 0;
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WORD id = LOWORD(uID);
  // Strings are stored in groups of sixteen, numbered from 1. Id 37 is in group (37 >> 4) + 1 = 3,
  // at position 37 & 15 = 5.
  HRSRC info = Find(hInstance, RT_STRING, MAKEINTRESOURCE((id >> 4) + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  Block b({});
  const auto* e = info ? EntryOf(hInstance, info, &b) : nullptr;
  if (!e) return 0;
  DWORD size = e->dataSize;
  const auto* units = reinterpret_cast<const char16_t*>(b.DataOf(*e));
  // Sixteen length-prefixed strings; skip to ours without leaving the block.
  size_t at = 0, count = size / sizeof(char16_t);
  // Each step passes a length unit and its text: after strings of 3 and 0 units, at goes from 0 to
  // 4 to 5. A damaged length can carry it past count, which ends the loop.
  for (unsigned skip = id & 15; skip > 0 && at < count; --skip) at += 1 + units[at];
  size_t length = at < count ? units[at] : 0;
  // Testing at first keeps count - at - 1 from wrapping below zero.
  if (at >= count || length > count - at - 1) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const char16_t* text = units + at + 1;
  // With a size of 0, lpBuffer is taken as the place for a pointer to the text in the block. That
  // text has no terminator, so the caller must use the returned length.
  if (cchBufferMax == 0) {
    *reinterpret_cast<const char16_t**>(lpBuffer) = text;
    return static_cast<int>(length);
  }
  // One unit is kept for the terminator. A size of 5 holds 4 units of a longer string and returns
  // 4; a size of 1 writes only the terminator.
  size_t copied = std::min(length, static_cast<size_t>(cchBufferMax - 1));
  std::memcpy(lpBuffer, text, copied * sizeof(char16_t));
  lpBuffer[copied] = 0;
  return static_cast<int>(copied);
}
