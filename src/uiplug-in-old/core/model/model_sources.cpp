// Lookups of sources, paper types and media types, and their names.
#include "model_sources.h"

#include "localized_resources.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "module_state.h"

#include <win/memory.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kSourceNameLength = 24;  // 23 characters
constexpr UINT kMillimetreUnitString = 700;

struct SourceNames {
  WCHAR rows[kSourceRows][kTableNameLength];
  WCHAR millimetreUnit[kUnitTextLength];
};
struct PaperTypeNames {
  WCHAR rows[kPaperTypeRows][kTableNameLength];
};

// Names that every thread of the process reads without a lock. A load
// builds a whole table and publishes it, under the module lock, only when it
// differs from the current one; tables that were current stay allocated
// until the cache is freed, since a reader may still be copying from one.
template <typename Names>
class PublishedNames {
 public:
  constexpr explicit PublishedNames(const Names& empty) : empty_(empty) {}
  const Names& Current() const {
    const Node* node = current_.load(std::memory_order_acquire);
    return node ? node->names : empty_;
  }
  void Publish(const Names& names) {
    if (std::memcmp(&Current(), &names, sizeof(Names)) == 0) return;
    auto* node = static_cast<Node*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Node)));
    if (!node) return;  // the names shown so far stay
    std::memcpy(&node->names, &names, sizeof(Names));
    node->previous = current_.load(std::memory_order_relaxed);
    current_.store(node, std::memory_order_release);
  }
  void Free() {
    for (Node* node = current_.exchange(nullptr, std::memory_order_acq_rel); node;) {
      Node* previous = node->previous;
      HeapFree(GetProcessHeap(), 0, node);
      node = previous;
    }
  }

 private:
  struct Node {
    Names names;
    Node* previous;
  };
  std::atomic<Node*> current_{nullptr};
  const Names empty_;
};

constexpr SourceNames kNoSourceNames = {{}, u"mm"};
constexpr PaperTypeNames kNoPaperTypeNames = {};
PublishedNames<SourceNames> g_sourceNames(kNoSourceNames);
PublishedNames<PaperTypeNames> g_paperTypeNames(kNoPaperTypeNames);

int ShortIndexOrDefault(const ShortList& list, int index) {
  if (index >= 0 && index < list.count) return index;
  return list.order < list.count ? static_cast<int>(list.order) : -1;
}

// The table row of the source or paper type at `index` in the source index
// space, or -1.
int SourceRowAt(const PrinterInfoRecord* info, int index) {
  int i = ShortIndexOrDefault(info->source, index);
  if (i < 0) return -1;
  DWORD row = info->source.index[i];
  return row < kSourceRows ? static_cast<int>(row) : -1;
}

int PaperTypeRowAt(const PrinterInfoRecord* info, int position) {
  int i = ShortIndexOrDefault(info->paperType, position);
  if (i < 0) return -1;
  DWORD row = info->paperType.index[i];
  return row < kPaperTypeRows ? static_cast<int>(row) : -1;
}

BOOL CopyName(const WCHAR* name, LPWSTR output, int sizeBytes) {
  int length = sizeBytes / static_cast<int>(sizeof(WCHAR));
  if (!output || length <= 0) return FALSE;
  StringCchCopyNW(output, static_cast<size_t>(length), name, kTableNameLength - 1);
  return TRUE;
}

}  // namespace

int FindSourceIndex(const PrinterInfoRecord* info, SHORT sourceId) {
  if (!info) return kIndexNotFound;
  for (int i = 0; i < info->source.count && i < kShortListCapacity; ++i) {
    DWORD row = info->source.index[i];
    if (row < kSourceRows && kSourceTableIds[row].sourceId == sourceId) return i;
  }
  return kIndexNotFound;
}

int FindPaperTypeIndex(const PrinterInfoRecord* info, WORD paperTypeId) {
  if (!info) return kIndexNotFound;
  for (int i = 0; i < info->paperType.count && i < kShortListCapacity; ++i) {
    DWORD row = info->paperType.index[i];
    if (row < kPaperTypeRows && kPaperTypeTableIds[row].paperTypeId == paperTypeId) return i;
  }
  return kIndexNotFound;
}

BOOL GetSourceName(const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes) {
  if (!info) return FALSE;
  if (index >= kPaperTypeIndexBase) return GetPaperTypeName(info, index, output, sizeBytes);
  int row = SourceRowAt(info, index);
  return row >= 0 && CopyName(g_sourceNames.Current().rows[row], output, sizeBytes);
}

BOOL GetPaperTypeName(const PrinterInfoRecord* info, int index, LPWSTR output, int sizeBytes) {
  if (!info) return FALSE;
  int row = PaperTypeRowAt(info, index >= kPaperTypeIndexBase ? index - kPaperTypeIndexBase : index);
  return row >= 0 && CopyName(g_paperTypeNames.Current().rows[row], output, sizeBytes);
}

SHORT GetSourceIdAt(const PrinterInfoRecord* info, int index) {
  if (!info) return 0;
  if (index >= kPaperTypeIndexBase) return static_cast<SHORT>(GetPaperTypeIdAt(info, index));
  int row = SourceRowAt(info, index);
  return row >= 0 ? kSourceTableIds[row].sourceId : 0;
}

WORD GetPaperTypeIdAt(const PrinterInfoRecord* info, int index) {
  if (!info) return 0;
  int row = PaperTypeRowAt(info, index - kPaperTypeIndexBase);
  return row >= 0 ? kPaperTypeTableIds[row].paperTypeId : 0;
}

void LoadSourceNames(HMODULE stringLibrary) {
  if (!stringLibrary) return;
  EnterCriticalSection(ModuleLock());
  SourceNames names = g_sourceNames.Current();
  for (int row = 0; row < kSourceRows; ++row) {
    if (!kSourceTableIds[row].stringId) continue;
    WCHAR name[kSourceNameLength] = {};
    LoadLocalizedString(stringLibrary, kSourceTableIds[row].stringId, name, kSourceNameLength);
    std::memcpy(names.rows[row], name, sizeof(name));
  }
  WCHAR unit[kUnitTextLength] = {};
  if (LoadLocalizedString(stringLibrary, kMillimetreUnitString, unit, kUnitTextLength) > 0) {
    std::memcpy(names.millimetreUnit, unit, sizeof(unit));
  }
  g_sourceNames.Publish(names);
  LeaveCriticalSection(ModuleLock());
}

void LoadPaperTypeNames(HMODULE stringLibrary) {
  if (!stringLibrary) return;
  EnterCriticalSection(ModuleLock());
  PaperTypeNames names = g_paperTypeNames.Current();
  for (int row = 0; row < kPaperTypeRows; ++row) {
    WCHAR name[kTableNameLength] = {};
    LoadLocalizedString(stringLibrary, kPaperTypeTableIds[row].stringId, name, kTableNameLength);
    std::memcpy(names.rows[row], name, sizeof(name));
  }
  g_paperTypeNames.Publish(names);
  LeaveCriticalSection(ModuleLock());
}

LPCWSTR GetMillimetreUnitText() { return g_sourceNames.Current().millimetreUnit; }

void FreeSourceAndPaperTypeNames() {
  g_sourceNames.Free();
  g_paperTypeNames.Free();
}

int FindMediaTypeIndex(const PrinterInfoRecord* info, WORD mediaId) {
  const ModelRecord* record = info ? FindModelRecord(info->szModelName) : nullptr;
  if (!record) return kIndexNotFound;
  for (int i = 0; i < info->media.count && i < kShortListCapacity; ++i) {
    DWORD row = info->media.index[i];
    if (row < record->wMediaCount && row < kMediaTypeRowCapacity && record->media[row].wMediaId == mediaId) return i;
  }
  return kIndexNotFound;
}

const MediaTypeRow* GetMediaTypeRow(const PrinterInfoRecord* info, int index) {
  const ModelRecord* record = info ? FindModelRecord(info->szModelName) : nullptr;
  if (!record) return nullptr;
  int i = ShortIndexOrDefault(info->media, index);
  if (i < 0) return nullptr;
  DWORD row = info->media.index[i];
  return row < record->wMediaCount && row < kMediaTypeRowCapacity ? &record->media[row] : nullptr;
}
