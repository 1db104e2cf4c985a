#include "watermark_list.h"

#include <win/memory.h>
#include <win/profile.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kSection = u"Watermark";
constexpr DWORD kKeyListChars = 4096;

// Copies a record into a node, keeping the node's own links.
void CopyIntoNode(HGLOBAL node, const WatermarkRecord& record) {
  auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
  if (!r) return;
  GlobalMemListLinks links = r->links;
  *r = record;
  r->links = links;
  GlobalUnlock(node);
}

// The node whose record has this id, or null.
HGLOBAL FindById(GlobalMemList* list, const WCHAR* id) {
  for (HGLOBAL node = list->first; node;) {
    auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
    if (!r) return nullptr;
    HGLOBAL next = r->links.next;
    bool same = std::u16string(r->id) == id;
    GlobalUnlock(node);
    if (same) return node;
    node = next;
  }
  return nullptr;
}

std::vector<std::u16string> SectionKeys(LPCWSTR iniPath) {
  std::vector<WCHAR> buffer(kKeyListChars);
  DWORD n = GetPrivateProfileStringW(kSection, nullptr, u"", buffer.data(), kKeyListChars, iniPath);
  std::vector<std::u16string> keys;
  for (DWORD i = 0; i < n && buffer[i];) {
    std::u16string key(buffer.data() + i);
    i += static_cast<DWORD>(key.size()) + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

int StoreWatermarkRecord(GlobalMemList* list, WatermarkRecord& record) {
  if (record.id[0]) {
    HGLOBAL node = FindById(list, record.id);
    if (!node) return 0;
    auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
    bool same = r && SameWatermarkSettings(*r, record);
    if (r) GlobalUnlock(node);
    if (same || !r) return 0;
    CopyIntoNode(node, record);
    return 1;
  }
  unsigned long seed = WatermarkIdSeed(record.text);
  std::u16string id;
  do {
    id = WatermarkId(seed++);
  } while (FindById(list, id.c_str()));
  std::memset(record.id, 0, sizeof record.id);
  std::memcpy(record.id, id.c_str(), std::min<size_t>(id.size(), 63) * sizeof(WCHAR));
  HGLOBAL node = ListAddTail(list);
  if (!node) return 0;
  CopyIntoNode(node, record);
  return 1;
}

BOOL GetWatermarkRecordAt(GlobalMemList* list, int index, WatermarkRecord* out) {
  if (!list || !out || index < 0) return FALSE;
  for (HGLOBAL node = list->first; node;) {
    auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
    if (!r) return FALSE;
    HGLOBAL next = r->links.next;
    if (index-- == 0) *out = *r;
    GlobalUnlock(node);
    if (index < 0) return TRUE;
    node = next;
  }
  return FALSE;
}

BOOL RemoveWatermarkRecord(GlobalMemList* list, const WCHAR* id) {
  HGLOBAL node = list && id ? FindById(list, id) : nullptr;
  return node ? ListRemove(list, node) : FALSE;
}

int LoadWatermarkList(GlobalMemList* list, const WatermarkListSource& source) {
  ListClear(list);
  list->nodeSize = sizeof(WatermarkRecord);
  HGLOBAL keptBuiltIn = nullptr;
  std::vector<std::u16string> keys = SectionKeys(source.iniPath);
  for (size_t k = 0; k < keys.size() && k < size_t(kMostWatermarksRead); ++k) {
    WCHAR value[kWatermarkValueChars + 1] = {};
    GetPrivateProfileStringW(kSection, keys[k].c_str(), u"", value, kWatermarkValueChars + 1, source.iniPath);
    HGLOBAL node = ListAddTail(list);
    if (!node) return 1;
    auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
    ParseWatermarkValue(keys[k].c_str(), value, *r);
    bool builtIn = r->style != 0;
    GlobalUnlock(node);
    if (!builtIn) continue;
    if (source.builtInAllowed && !keptBuiltIn) {
      keptBuiltIn = node;
      ListMoveToHead(list, node);
    } else {
      ListRemove(list, node);
    }
  }
  if (!keptBuiltIn && source.builtInAllowed) {
    WatermarkRecord builtIn = source.builtIn;
    builtIn.id[0] = 0;
    if (!StoreWatermarkRecord(list, builtIn)) return 1;
    ListMoveToHead(list, list->last);
  }
  HGLOBAL none = ListAddTail(list);
  if (!none) return 1;
  CopyIntoNode(none, source.noWatermark);
  ListMoveToHead(list, none);
  return 0;
}

void SaveWatermarkList(GlobalMemList* list, LPCWSTR iniPath) {
  WritePrivateProfileStringW(kSection, nullptr, nullptr, iniPath);
  for (HGLOBAL node = list->first; node;) {
    auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
    if (!r) return;
    HGLOBAL next = r->links.next;
    if (r->id[0]) WritePrivateProfileStringW(kSection, r->id, FormatWatermarkValue(*r).c_str(), iniPath);
    GlobalUnlock(node);
    node = next;
  }
}

namespace {

template <size_t N, size_t M>
void CopyZeroFilled(WCHAR (&to)[N], const WCHAR (&from)[M]) {
  std::memset(to, 0, sizeof to);
  size_t n = 0;
  while (n < M && n < N - 1 && from[n]) ++n;
  std::memcpy(to, from, n * sizeof(WCHAR));
}

}  // namespace

void SelectWatermarkIntoDevmode(const WatermarkRecord& r, bool first, PrivateDevmode& dm) {
  CopyZeroFilled(dm.szWatermarkId, r.id);
  CopyZeroFilled(dm.szWatermarkText, r.text);
  CopyZeroFilled(dm.szWatermarkFace, r.faceName);
  dm.wWatermarkSize = r.fontSize;
  dm.sWatermarkAngle = r.angle;
  dm.crWatermarkColor = r.color;
  dm.wWatermarkAdjustX = static_cast<WORD>(r.xOffset);
  dm.wWatermarkAdjustY = static_cast<WORD>(r.yOffset);
  dm.dwWatermarkWeight = static_cast<DWORD>(r.weight);
  dm.bWatermarkItalic = r.italic;
  dm.bWatermarkCharSet = r.charSet;
  dm.wWatermarkPosition = r.position;
  dm.wWatermarkFrame = r.trim;
  dm.wWatermarkStyle = r.style;
  dm.wWatermarkFlags =
      static_cast<WORD>(first ? (dm.wWatermarkFlags & ~kWatermarkOn) : (dm.wWatermarkFlags | kWatermarkOn));
}
